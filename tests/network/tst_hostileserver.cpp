// The reader against a hostile publisher server over HTTPS: the server answers
// the reader's own cover requests with a decompression bomb, other schemes and
// hosts, a redirect and an endless answer. Asserted by what is stored, by the
// test process's peak memory, and by what the user would see (no cover).
#include "cannedserver.h"
#include "coverfixtures.h"
#include "imagedownloader.h"
#include "paths.h"
#include "serverconfig.h"
#include "testsupport.h"

#include <QFile>
#include <QImageReader>
#include <QSignalSpy>
#include <QTest>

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
        // The bomb alone would take 400 MB once decoded. AddressSanitizer's own
        // bookkeeping of the answers' copies takes more room than the plain build's.
#if defined(__SANITIZE_ADDRESS__)
        const qint64 limit = 300 * 1024;
#else
        const qint64 limit = 96 * 1024;
#endif
        const qint64 grown = TestSupport::peakResidentKilobytes() - before;
        QVERIFY2(grown < limit, qPrintable(QStringLiteral("peak grew by %1 kB").arg(grown)));
    }
};

QTEST_MAIN(TestHostileServer)
#include "tst_hostileserver.moc"
