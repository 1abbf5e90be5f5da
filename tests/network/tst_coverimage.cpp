// Covers bounded before they are decoded: where they may come from, what their
// header may declare, what is stored, and what a stored cover must still be.
#include "coverfixtures.h"
#include "coverimage.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

class TestCoverImage : public QObject
{
    Q_OBJECT

private slots:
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
        QTest::newRow("loopback http server")
            << QStringLiteral("http://127.0.0.1:8080") << QStringLiteral("http://127.0.0.1:8080/c/3") << true;
        QTest::newRow("remote http server")
            << QStringLiteral("http://books.ravsal.uz") << QStringLiteral("http://books.ravsal.uz/c/3") << false;
    }
    void addresses()
    {
        QFETCH(QString, server);
        QFETCH(QString, cover);
        QFETCH(bool, allowed);
        QCOMPARE(CoverImage::isAllowedAddress(QUrl(cover), QUrl(server)), allowed);
    }

    void refusedBeforeDecoding_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("40000×40000 header") << CoverFixtures::pngDeclaring(40000, 40000);
        QTest::newRow("wide strip") << CoverFixtures::pngDeclaring(100000, 10);
        QTest::newRow("too many pixels") << CoverFixtures::pngDeclaring(5999, 5999);
        QTest::newRow("not a picture") << QByteArray("<html>not an image</html>");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("too many bytes") << QByteArray(CoverImage::maxBytes + 1, 'x');
    }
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
    // is refused by its header: the process's peak memory does not move.
    void aRealBombIsRefusedWithoutDecoding()
    {
        const QByteArray bomb = CoverFixtures::grayBomb(20000);
        QVERIFY(bomb.size() < CoverImage::maxBytes);
        const qint64 before = TestSupport::peakResidentKilobytes();
        QByteArray stored;
        QString why;
        QVERIFY(!CoverImage::prepare(bomb, stored, why));
        QCOMPARE(why, QStringLiteral("20000×20000 pixels"));
        const qint64 grown = TestSupport::peakResidentKilobytes() - before;
        QVERIFY2(grown < 64 * 1024, qPrintable(QStringLiteral("peak grew by %1 kB").arg(grown)));
    }

    // A large cover is stored at the size shown, a small one as it is.
    void storedScaledToTheShownSize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QSize>("stored");
        QTest::newRow("large") << 2400 << 3200 << QSize(600, 800);
        QTest::newRow("wide") << 3000 << 1000 << QSize(600, 200);
        QTest::newRow("small") << 120 << 160 << QSize(120, 160);
    }
    void storedScaledToTheShownSize()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QSize, stored);
        QByteArray png;
        QString why;
        QVERIFY2(CoverImage::prepare(CoverFixtures::png(width, height), png, why), qPrintable(why));
        QCOMPARE(QImage::fromData(png, "PNG").size(), stored);
    }

    // At start, stored covers beyond the limits go; good ones and links stay.
    void sweepRemovesWhatBreaksTheLimits()
    {
        QTemporaryDir dir;
        const auto write = [&](const QString& name, const QByteArray& bytes) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        write(QStringLiteral("1"), CoverFixtures::png(300, 400));
        write(QStringLiteral("2"), CoverFixtures::pngDeclaring(40000, 40000));
        write(QStringLiteral("3"), QByteArray("garbage"));
        QTemporaryDir outside;
        const QString target = outside.filePath(QStringLiteral("keep"));
        {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a cover, not ours");
        }
        QVERIFY(QFile::link(target, dir.filePath(QStringLiteral("4"))));
        QCOMPARE(CoverImage::sweepFolder(dir.path()), 2);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("1"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("2"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("3"))));
        QVERIFY(QFile::exists(target));
        QCOMPARE(CoverImage::sweepFolder(QString()), 0);
    }
};

QTEST_MAIN(TestCoverImage)
#include "tst_coverimage.moc"
