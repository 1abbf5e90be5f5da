// Covers bounded before they are decoded: where they may come from, what their
// header may declare, what is stored, and what a stored cover must still be.
#include "coverfixtures.h"
#include "coverheader.h"
#include "coverimage.h"
#include "refusedcovers.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

// QTest::addColumn and QFETCH need the enum registered as a meta-type before it can be a data
// column, as the format column of headerDeclares is.
Q_DECLARE_METATYPE(CoverHeader::Format)

class TestCoverImage : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs the configured server with a cover address and whether isAllowedAddress must
    // accept it. Matching goes by scheme, host, port and user info, not by text prefix: "host
    // case" passes because hosts compare without case, an explicit 443 equals the https default,
    // and the look-alike host is refused though its name begins with the server's.
    void addresses_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("cover");
        QTest::addColumn<bool>("allowed");
        const QString server = QStringLiteral("https://books.ravsal.uz");
        QTest::newRow("same host") << server << QStringLiteral("https://books.ravsal.uz/newapi/cover/3.png") << true;
        QTest::newRow("host case") << server << QStringLiteral("https://BOOKS.ravsal.uz/c/3") << true;
        QTest::newRow("explicit default port") << server << QStringLiteral("https://books.ravsal.uz:443/c/3") << true;
        QTest::newRow("plain http") << server << QStringLiteral("http://books.ravsal.uz/c/3") << false;
        QTest::newRow("local file") << server << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("other host") << server << QStringLiteral("https://evil.example/c.png") << false;
        QTest::newRow("look-alike host") << server << QStringLiteral("https://books.ravsal.uz.evil.example/c") << false;
        QTest::newRow("other port") << server << QStringLiteral("https://books.ravsal.uz:8443/c/3") << false;
        QTest::newRow("user info") << server << QStringLiteral("https://x@books.ravsal.uz/c/3") << false;
        QTest::newRow("relative") << server << QStringLiteral("/c/3") << false;
        // Plain http is accepted only when the server itself is a loopback http address with the
        // same port; the next row refuses the same pairing for a remote server.
        QTest::newRow("loopback http server")
            << QStringLiteral("http://127.0.0.1:8080") << QStringLiteral("http://127.0.0.1:8080/c/3") << true;
        QTest::newRow("remote http server")
            << QStringLiteral("http://books.ravsal.uz") << QStringLiteral("http://books.ravsal.uz/c/3") << false;
    }
    // A relative cover such as "/c/3" has no scheme or host of its own, so it must be refused
    // rather than resolved against the server.
    void addresses()
    {
        QFETCH(QString, server);
        QFETCH(QString, cover);
        QFETCH(bool, allowed);
        QCOMPARE(CoverImage::isAllowedAddress(QUrl(cover), QUrl(server)), allowed);
    }

    // The size a cover's own header declares, found by its bytes alone.
    void headerDeclares_data()
    {
        using namespace CoverFixtures;
        using F = CoverHeader::Format;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<CoverHeader::Format>("format");
        // An invalid QSize marks a row whose header must be refused; headerDeclares then expects
        // ok() false and a non-empty problem.
        QTest::addColumn<QSize>("size"); // invalid: the header is refused
        QTest::newRow("PNG") << png(30, 40) << F::Png << QSize(30, 40);
        // Only the header is read here, so a huge declared size is still reported; refusing it by
        // size is prepare's job, checked in refusedBeforeDecoding.
        QTest::newRow("PNG declaring 40000×40000") << pngDeclaring(40000, 40000) << F::Png << QSize(40000, 40000);
        // left(20) keeps the 8-byte signature, the IHDR length and type and the width, but cuts
        // the height.
        QTest::newRow("PNG cut in its IHDR") << png(30, 40).left(20) << F::Png << QSize();
        // A zero width is refused, not reported as a 0×40 picture.
        QTest::newRow("PNG declaring no width") << pngDeclaring(0, 40) << F::Png << QSize();
        QTest::newRow("JPEG") << jpeg(30, 40) << F::Jpeg << QSize(30, 40);
        QTest::newRow("JPEG declaring 40000×40000") << jpegDeclaring(40000, 40000) << F::Jpeg << QSize(40000, 40000);
        // The row expects 30×40, not 9×9, so the size must come from the main picture's frame
        // header and not from the thumbnail's.
        QTest::newRow("JPEG with a 9×9 thumbnail first") << jpegWithThumbnail(30, 40) << F::Jpeg << QSize(30, 40);
        QTest::newRow("JPEG with two frame headers") << jpegWithTwoFrames(30, 40) << F::Jpeg << QSize();
        // The bytes end where jpegSegment finds marker 0xC0, so no frame header is present at all.
        QTest::newRow("JPEG cut before its frame header")
            << jpeg(30, 40).left(jpegSegment(jpeg(30, 40), 0xC0)) << F::Jpeg << QSize();
        // A zero height would be given by a later marker; the row expects refusal instead of a
        // search for it.
        QTest::newRow("JPEG height left to a later marker") << jpegDeclaring(30, 0) << F::Jpeg << QSize();
        QTest::newRow("WebP lossy") << webp({ { "VP8 ", vp8(30, 40) } }) << F::WebP << QSize(30, 40);
        QTest::newRow("WebP lossless") << webp({ { "VP8L", vp8l(30, 40) } }) << F::WebP << QSize(30, 40);
        // The frame comes after an unrelated ALPH chunk, so the reader must step over chunks by
        // their declared lengths to reach it.
        QTest::newRow("WebP extended, frame after other chunks")
            << webp({ { "VP8X", vp8x(0x10, 30, 40) }, { "ALPH", QByteArray(5, 'a') }, { "VP8L", vp8l(30, 40) } })
            << F::WebP << QSize(30, 40);
        // The canvas declares 30×40 but the frame 12000×12000; the mismatch is refused, not
        // settled by trusting the smaller canvas.
        QTest::newRow("WebP canvas smaller than its frame")
            << webp({ { "VP8X", vp8x(0, 30, 40) }, { "VP8 ", vp8(12000, 12000) } }) << F::WebP << QSize();
        QTest::newRow("WebP animated") << webp({ { "VP8X", vp8x(0x02, 30, 40) }, { "ANIM", QByteArray(6, '\0') } })
                                       << F::WebP << QSize();
        // The appended ICCP chunk declares a length beyond the end of the data, so the chunk walk
        // must end in a refusal and not read past the bytes.
        QTest::newRow("WebP chunk longer than the file")
            << webp({ { "VP8X", vp8x(0, 30, 40) } }).append("ICCP\xff\xff\xff\x7f") << F::WebP << QSize();
        // The ICO container is Unknown even with a PNG inside, so the inner header is never
        // consulted.
        QTest::newRow("ICO around a PNG") << icoAround(png(30, 40)) << F::Unknown << QSize();
        QTest::newRow("GIF") << gif() << F::Unknown << QSize();
        QTest::newRow("BMP") << bmp(30, 40) << F::Unknown << QSize();
        QTest::newRow("HTML") << QByteArray("<html>not an image</html>") << F::Unknown << QSize();
        QTest::newRow("empty") << QByteArray() << F::Unknown << QSize();
    }
    // ok() must agree with the row's size being valid; width and height are cast to int before the
    // comparison.
    void headerDeclares()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(CoverHeader::Format, format);
        QFETCH(QSize, size);
        const CoverHeader::Header header = CoverHeader::read(bytes);
        QCOMPARE(header.format, format);
        QCOMPARE(header.ok(), size.isValid());
        if (header.ok())
            QCOMPARE(QSize(int(header.width), int(header.height)), size);
        else
            QVERIFY(!header.problem.isEmpty());
    }

    // Every row must fail prepare, whether by declared size, format, pixel count or byte length.
    void refusedBeforeDecoding_data()
    {
        using namespace CoverFixtures;
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("40000×40000 header") << CoverFixtures::pngDeclaring(40000, 40000);
        QTest::newRow("JPEG declaring 40000×40000") << jpegDeclaring(40000, 40000);
        // Neither side is extreme, yet refusal is expected, as for 5999×5999 below, while
        // 1800×2400 is accepted in storedScaledToTheShownSize.
        QTest::newRow("JPEG declaring 6000×5000") << jpegDeclaring(6000, 5000);
        QTest::newRow("JPEG with a second frame header") << jpegWithTwoFrames(30, 40);
        // Formats a cover never has, whatever the address or Content-Type says.
        QTest::newRow("ICO saying 256×256 around a 40000×40000 PNG") << icoAround(pngDeclaring(40000, 40000));
        QTest::newRow("ICO around a small PNG") << icoAround(png(30, 40));
        QTest::newRow("GIF") << gif();
        QTest::newRow("BMP") << bmp(30, 40);
        // 100000×10 is one million pixels, fewer than the accepted 2400×3200 (7,680,000), so its
        // refusal must rest on a limit other than the pixel count.
        QTest::newRow("wide strip") << CoverFixtures::pngDeclaring(100000, 10);
        QTest::newRow("too many pixels") << CoverFixtures::pngDeclaring(5999, 5999);
        QTest::newRow("not a picture") << QByteArray("<html>not an image</html>");
        QTest::newRow("empty") << QByteArray();
        // One byte past CoverImage::maxBytes exercises the boundary of the byte limit.
        QTest::newRow("too many bytes") << QByteArray(CoverImage::maxBytes + 1, 'x');
    }
    // On refusal prepare must leave the output empty and give a reason; stored starts empty, so
    // any write to it would show.
    void refusedBeforeDecoding()
    {
        QFETCH(QByteArray, answer);
        QByteArray stored;
        QString why;
        QVERIFY(!CoverImage::prepare(answer, stored, why));
        QVERIFY(stored.isEmpty());
        QVERIFY(!why.isEmpty());
    }

    // A real bomb (20000×20000 grey: 400 MB once decoded, a few hundred KB sent)
    // is refused by its header: the process's peak memory does not move. In an
    // ICO whose directory says 256×256 it is refused by its bytes.
    void aRealBombIsRefusedWithoutDecoding_data()
    {
        QTest::addColumn<QByteArray>("bomb");
        QTest::addColumn<QString>("why");
        const QByteArray png = CoverFixtures::grayBomb(20000);
        QTest::newRow("PNG") << png << QStringLiteral("20000×20000 pixels");
        // The reasons are compared as exact strings, so changing prepare's wording breaks these
        // rows.
        QTest::newRow("ICO around it") << CoverFixtures::icoAround(png)
                                       << QStringLiteral("not a PNG, JPEG or WebP picture");
    }
    void aRealBombIsRefusedWithoutDecoding()
    {
        QFETCH(QByteArray, bomb);
        QFETCH(QString, why);
        // The bomb must fit under the byte limit, or it would be refused by length and the header
        // check would go untested.
        QVERIFY(bomb.size() < CoverImage::maxBytes);
        // Peak resident size is a high-water mark, so any allocation during prepare shows even if
        // freed before it returns.
        const qint64 before = TestSupport::peakResidentKilobytes();
        QByteArray stored;
        QString refusal;
        QVERIFY(!CoverImage::prepare(bomb, stored, refusal));
        QCOMPARE(refusal, why);
        const qint64 grown = TestSupport::peakResidentKilobytes() - before;
        // 64 × 1024 kB is far below the 400 MB a decode would need, yet leaves room for ordinary
        // allocations.
        QVERIFY2(grown < 64 * 1024, qPrintable(QStringLiteral("peak grew by %1 kB").arg(grown)));
    }

    // A large cover is stored at the size shown, a small one as it is; always as PNG.
    void storedScaledToTheShownSize_data()
    {
        using namespace CoverFixtures;
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QSize>("stored");
        // 2400×3200 scales by 1/4 to 600×800; 3000×1000 scales by 1/5 to 600×200, so the width
        // sets the factor there and the aspect ratio is kept.
        QTest::newRow("large PNG") << png(2400, 3200) << QSize(600, 800);
        QTest::newRow("wide PNG") << png(3000, 1000) << QSize(600, 200);
        // 120×160 already fits within 600×800 and is stored unscaled, not enlarged.
        QTest::newRow("small PNG") << png(120, 160) << QSize(120, 160);
        QTest::newRow("large JPEG") << jpeg(1800, 2400) << QSize(600, 800);
        QTest::newRow("small JPEG") << jpeg(120, 160) << QSize(120, 160);
        QTest::newRow("JPEG with a thumbnail") << jpegWithThumbnail(300, 400) << QSize(300, 400);
    }
    void storedScaledToTheShownSize()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QSize, stored);
        QByteArray png;
        QString why;
        // Whatever came in, the stored bytes must carry a PNG header and decode as PNG at the
        // expected size.
        QVERIFY2(CoverImage::prepare(answer, png, why), qPrintable(why));
        QCOMPARE(CoverHeader::read(png).format, CoverHeader::Format::Png);
        QCOMPARE(QImage::fromData(png, "PNG").size(), stored);
    }

    // WebP is stored where Qt's plug-in reads it, and refused, not guessed at, where none does.
    void webPWhereQtReadsIt()
    {
        QImage picture(900, 1200, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        // With a WebP plug-in a real WebP is encoded and stored 900×1200 → 600×800 (factor 2/3);
        // without one, a bare VP8L header that CoverHeader accepts must still be refused with the
        // exact reason.
        const bool readable = QImageReader::supportedImageFormats().contains("webp");
        const QByteArray answer = readable ? CoverFixtures::encoded(picture, "WEBP")
                                           : CoverFixtures::webp({ { "VP8L", CoverFixtures::vp8l(900, 1200) } });
        QByteArray png;
        QString why;
        QCOMPARE(CoverImage::prepare(answer, png, why), readable);
        if (readable)
            QCOMPARE(QImage::fromData(png, "PNG").size(), QSize(600, 800));
        else
            QCOMPARE(why, QStringLiteral("no reader for webp here"));
    }

    // At start, stored covers beyond the limits go; good ones and links stay.
    void sweepRemovesWhatBreaksTheLimits()
    {
        QTemporaryDir dir;
        // Each fixture is written under a book-id file name; a QVERIFY failing inside the lambda
        // returns only from the lambda, so the test goes on after recording it.
        const auto write = [&](const QString& name, const QByteArray& bytes) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        write(QStringLiteral("1"), CoverFixtures::png(300, 400));
        // Files 2, 3 and 5 break the limits by declared size, content and format; 1 and 6 stay
        // within them.
        write(QStringLiteral("2"), CoverFixtures::pngDeclaring(40000, 40000));
        write(QStringLiteral("3"), QByteArray("garbage"));
        write(QStringLiteral("5"), CoverFixtures::icoAround(CoverFixtures::pngDeclaring(40000, 40000)));
        write(QStringLiteral("6"), CoverFixtures::jpeg(300, 400));
        QTemporaryDir outside;
        const QString target = outside.filePath(QStringLiteral("keep"));
        {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a cover, not ours");
        }
        // File 4 links to a file in another folder; that target must survive the sweep.
        QVERIFY(QFile::link(target, dir.filePath(QStringLiteral("4"))));
        // A refused address is remembered beside the covers, not taken for one.
        QVERIFY(RefusedCovers::remember(dir.path(), 7, QUrl(QStringLiteral("https://books.ravsal.uz/c/7"))));
        // The count covers only 2, 3 and 5; the link, the good covers and the remembered refusal
        // are not removed.
        QCOMPARE(CoverImage::sweepFolder(dir.path()), 3);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("1"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("2"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("3"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("5"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("6"))));
        QVERIFY(RefusedCovers::contains(dir.path(), 7, QUrl(QStringLiteral("https://books.ravsal.uz/c/7"))));
        QVERIFY(QFile::exists(target));
        // An empty folder path removes nothing and returns 0.
        QCOMPARE(CoverImage::sweepFolder(QString()), 0);
    }

    // A refused address is remembered for its book alone, until the book's
    // cover is stored; another address is fetched.
    void refusedAddressesPerBook()
    {
        QTemporaryDir dir;
        const QUrl refused(QStringLiteral("https://books.ravsal.uz/c/7.ico"));
        const QUrl renamed(QStringLiteral("https://books.ravsal.uz/c/7.png"));
        QVERIFY(!RefusedCovers::contains(dir.path(), 7, refused));
        QVERIFY(RefusedCovers::remember(dir.path(), 7, refused));
        QVERIFY(RefusedCovers::contains(dir.path(), 7, refused));
        // Refusals are kept per book and per exact address: the .png address for book 7 and the
        // .ico address for book 8 are both unknown.
        QVERIFY(!RefusedCovers::contains(dir.path(), 7, renamed));
        QVERIFY(!RefusedCovers::contains(dir.path(), 8, refused));
        RefusedCovers::forget(dir.path(), 7);
        QVERIFY(!RefusedCovers::contains(dir.path(), 7, refused));
        // Without a folder, remember reports failure.
        QVERIFY(!RefusedCovers::remember(QString(), 7, refused));
    }
};

// QTEST_MAIN supplies main, which runs every private slot, each _data slot feeding its namesake
// row by row.
QTEST_MAIN(TestCoverImage)
#include "tst_coverimage.moc"
