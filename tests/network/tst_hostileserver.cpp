// The reader against a hostile publisher server over HTTPS: the server answers
// the reader's own cover requests with a decompression bomb, other schemes and
// hosts, a redirect and an endless answer. Asserted by what is stored, by the
// test process's peak memory, and by what the user would see (no cover).
#include "cannedserver.h"
#include "coverfixtures.h"
#include "coverimage.h"
#include "imagedownloader.h"
#include "paths.h"
#include "refusedcovers.h"
#include "serverconfig.h"
#include "testsupport.h"

#include <QFile>
#include <QImageReader>
#include <QSignalSpy>
#include <QTest>

namespace {
// How far the peak memory may grow while covers are refused, in KiB.
// AddressSanitizer's own bookkeeping of the answers' copies takes more room
// than the plain build's.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 peakGrowthLimit = 300 * 1024;
#else
constexpr qint64 peakGrowthLimit = 96 * 1024;
#endif
}

class TestHostileServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::freshAppDataLocation(); }

    void coversFromAHostileServer()
    {
        CannedServer server(CannedServer::Transport::Tls);
        QVERIFY(!server.caFile().isEmpty());
        ServerConfig::setCurrent(ServerConfig(server.url(), server.caFile()));
        server.set(QStringLiteral("/cover/1"), 200, CoverFixtures::grayBomb(20000));
        server.set(QStringLiteral("/cover/2"), 200, QByteArray(8 * 1024 * 1024, 'x'));
        CannedServer::Answer redirect;
        redirect.status = 302;
        redirect.headers << qMakePair(QByteArray("Location"), QByteArray("file:///etc/passwd"));
        server.set(QStringLiteral("/cover/3"), redirect);
        server.set(QStringLiteral("/cover/4"), 200, CoverFixtures::png(1800, 2400));
        const qint64 before = TestSupport::peakResidentKilobytes();

        ImageDownloader images;
        QSignalSpy finished(&images, &ImageDownloader::downloadImageFinished);
        const auto on = [&](const char* path) { return server.url().resolved(QUrl(QLatin1String(path))); };
        QUrl plain = on("/cover/4");
        plain.setScheme(QStringLiteral("http"));
        QUrl elsewhere = on("/cover/4");
        elsewhere.setHost(QStringLiteral("localhost"));
        // Refused before any traffic: another scheme, a local file, another host.
        images.requestFileDownload(plain, 11);
        images.requestFileDownload(QUrl(QStringLiteral("file:///etc/passwd")), 12);
        images.requestFileDownload(elsewhere, 13);
        QCOMPARE(images.queuedCount(), 0);
        for (uint id : { 1u, 2u, 3u, 4u })
            images.requestFileDownload(on(qPrintable(QStringLiteral("/cover/%1").arg(id))), id);
        QVERIFY(finished.wait(20000));
        QTRY_COMPARE(images.queuedCount(), 0);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toUInt(), 4u);
        for (uint id : { 1u, 2u, 3u, 11u, 12u, 13u })
            QVERIFY2(!QFile::exists(bookCoverPath(id)), qPrintable(QString::number(id)));
        QCOMPARE(QImageReader(bookCoverPath(4)).size(), QSize(600, 800));
        QCOMPARE(server.requests().size(), 4);
        // The bomb alone would take 400 MB once decoded.
        const qint64 grown = TestSupport::peakResidentKilobytes() - before;
        QVERIFY2(grown < peakGrowthLimit, qPrintable(QStringLiteral("peak grew by %1 kB").arg(grown)));
    }

    // An ICO whose directory says 256×256 around a 40000×40000 PNG, and other
    // pictures no cover has, all named .png and sent as image/png: refused by
    // their bytes without a large allocation, and not fetched again at the next
    // start, until the book list names another address. PNG and JPEG still pass.
    void coversRefusedByTheirBytesAreNotFetchedAgain()
    {
        CannedServer server(CannedServer::Transport::Tls);
        QVERIFY(!server.caFile().isEmpty());
        ServerConfig::setCurrent(ServerConfig(server.url(), server.caFile()));
        const auto asPng = [&](const char* path, const QByteArray& body) {
            CannedServer::Answer answer;
            answer.body = body;
            answer.headers << qMakePair(QByteArray("Content-Type"), QByteArray("image/png"));
            server.set(QLatin1String(path), answer);
        };
        const QByteArray bomb = CoverFixtures::icoAround(CoverFixtures::grayBomb(40000));
        QVERIFY(bomb.size() < CoverImage::maxBytes);
        asPng("/c/ico-bomb.png", bomb);
        asPng("/c/gif.png", CoverFixtures::gif());
        asPng("/c/bmp.png", CoverFixtures::bmp(300, 400));
        asPng("/c/png.png", CoverFixtures::png(300, 400));
        asPng("/c/jpeg.png", CoverFixtures::jpeg(1200, 1600));
        asPng("/c/new-cover.png", CoverFixtures::png(30, 40));
        const auto on = [&](const char* path) { return server.url().resolved(QUrl(QLatin1String(path))); };
        const QList<QPair<uint, QUrl>> covers { { 31, on("/c/ico-bomb.png") }, { 32, on("/c/gif.png") },
            { 33, on("/c/bmp.png") }, { 34, on("/c/png.png") }, { 35, on("/c/jpeg.png") } };
        const qint64 before = TestSupport::peakResidentKilobytes();
        {
            ImageDownloader images;
            QSignalSpy finished(&images, &ImageDownloader::downloadImageFinished);
            for (const auto& cover : covers)
                images.requestFileDownload(cover.second, cover.first);
            QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 20000);
            QTRY_COMPARE(images.queuedCount(), 0);
        }
        QCOMPARE(server.requests().size(), 5);
        for (uint id : { 31u, 32u, 33u })
            QVERIFY2(!QFile::exists(bookCoverPath(id)), qPrintable(QString::number(id)));
        QCOMPARE(QImageReader(bookCoverPath(34)).size(), QSize(300, 400));
        QCOMPARE(QImageReader(bookCoverPath(35)).size(), QSize(600, 800));
        QCOMPARE(QImageReader(bookCoverPath(35)).format(), QByteArray("png"));
        const qint64 grown = TestSupport::peakResidentKilobytes() - before;
        QVERIFY2(grown < peakGrowthLimit, qPrintable(QStringLiteral("peak grew by %1 kB").arg(grown)));

        // The next start: the same book list fetches nothing, a new address for
        // the bomb's book is fetched and its cover stored.
        ImageDownloader images;
        QSignalSpy finished(&images, &ImageDownloader::downloadImageFinished);
        for (const auto& cover : covers)
            images.requestFileDownload(cover.second, cover.first);
        QCOMPARE(images.queuedCount(), 0);
        QCOMPARE(finished.count(), 2); // the stored ones, without traffic
        images.requestFileDownload(on("/c/new-cover.png"), 31);
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.last().first().toUInt(), 31u);
        QCOMPARE(QImageReader(bookCoverPath(31)).size(), QSize(30, 40));
        QCOMPARE(server.requests().size(), 6);
        // A cover stored for the book ends what was remembered of it.
        QVERIFY(!RefusedCovers::contains(bookImagePath(), 31, on("/c/ico-bomb.png")));
        QVERIFY(RefusedCovers::contains(bookImagePath(), 32, on("/c/gif.png")));
    }
};

QTEST_MAIN(TestHostileServer)
#include "tst_hostileserver.moc"
