// "ravsal-book use-server": the reader started afterwards, with no arguments (as
// the updater starts it), talks to the server written into its settings; its own
// flags still win; bad input is refused and leaves the settings as they were.
#include "serverconfig.h"
#include "testsupport.h"
#include "toolrunner.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The file the reader opens at start (app/main.cpp), under this test's identity.
QString readerSettingsFile()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vadrix"), QStringLiteral("Ravsal"))
        .fileName();
}

// The server the reader would take with these command-line arguments.
ServerConfig readerStart(const QStringList& arguments = {})
{
    QSettings settings(readerSettingsFile(), QSettings::IniFormat);
    return ServerConfig::fromSettingsAndArguments(settings, QStringList { QStringLiteral("ravsal") } + arguments);
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

ToolRunner::Result useServer(const QStringList& arguments)
{
    return ToolRunner::run(
        QStringList { QStringLiteral("use-server") } + arguments + QStringList { QStringLiteral("--test-mode") });
}

} // namespace

class TestRavsalBookUseServer : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    const QString m_authority = QStringLiteral(AUTHORITY_PEM);

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The tool and this test share a home of their own, and the reader's identity in it.
        qputenv("HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("home"))));
        QCoreApplication::setOrganizationName(QStringLiteral("Vadrix"));
        QCoreApplication::setApplicationName(QStringLiteral("Ravsal"));
        TestSupport::freshAppDataLocation();
        QVERIFY(readerSettingsFile().startsWith(m_dir.path()));
    }

    void everyStartTakesTheWrittenServer()
    {
        // Another key of the reader's file stays as it is.
        QDir().mkpath(QFileInfo(readerSettingsFile()).path());
        {
            QSettings settings(readerSettingsFile(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("window/width"), 1200);
        }
        const QString server = QStringLiteral("https://127.0.0.1:4443/");
        ToolRunner::Result r
            = useServer({ QStringLiteral("--server"), server, QStringLiteral("--ca-file"), m_authority });
        QVERIFY2(r.exitCode == 0, r.err.constData());
        ServerConfig config = readerStart();
        QCOMPARE(config.server(), QUrl(server));
        QCOMPARE(config.caFile(), m_authority);
        QCOMPARE(config.extraAuthorities().size(), 1);
        QCOMPARE(
            QSettings(readerSettingsFile(), QSettings::IniFormat).value(QStringLiteral("window/width")).toInt(), 1200);

        // The reader's own flags still override the settings.
        const QString other = QStringLiteral("https://localhost:8443/");
        config = readerStart({ QStringLiteral("--server"), other });
        QCOMPARE(config.server(), QUrl(other));

        // Another server without an authority of its own drops the old one.
        r = useServer({ QStringLiteral("--server"), other });
        QVERIFY2(r.exitCode == 0, r.err.constData());
        config = readerStart();
        QCOMPARE(config.server(), QUrl(other));
        QVERIFY(config.caFile().isEmpty());

        r = useServer({ QStringLiteral("--production") });
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QVERIFY(readerStart().isProduction());
        QCOMPARE(
            QSettings(readerSettingsFile(), QSettings::IniFormat).value(QStringLiteral("window/width")).toInt(), 1200);
    }

    void badInputChangesNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("reason");
        const QString server = QStringLiteral("https://127.0.0.1:4443/");
        const QString ca = QStringLiteral("--ca-file");
        QTest::addRow("plain http") << QStringList { QStringLiteral("--server"),
            QStringLiteral("http://127.0.0.1:4443/") }
                                    << 2 << QByteArray("no https address");
        QTest::addRow("host and port alone")
            << QStringList { QStringLiteral("--server"), QStringLiteral("127.0.0.1:4443") } << 2
            << QByteArray("no https address");
        QTest::addRow("missing CA file") << QStringList { QStringLiteral("--server"), server, ca,
            m_dir.filePath(QStringLiteral("none.pem")) }
                                         << 2 << QByteArray("none.pem");
        QTest::addRow("CA file without a certificate")
            << QStringList { QStringLiteral("--server"), server, ca, QStringLiteral(DEMO_DIR "/demo-book.json") } << 2
            << QByteArray("no certificate could be read");
        QTest::addRow("no server") << QStringList { ca, m_authority } << 2
                                   << QByteArray("either --server or --production");
        QTest::addRow("production and a server")
            << QStringList { QStringLiteral("--production"), QStringLiteral("--server"), server } << 2
            << QByteArray("either --server or --production");
    }
    void badInputChangesNothing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, reason);
        const ToolRunner::Result set = useServer({ QStringLiteral("--server"),
            QStringLiteral("https://127.0.0.1:4443/"), QStringLiteral("--ca-file"), m_authority });
        QCOMPARE(set.exitCode, 0);
        const QByteArray before = fileBytes(readerSettingsFile());
        const ToolRunner::Result r = useServer(arguments);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(reason), r.err.constData());
        QCOMPARE(fileBytes(readerSettingsFile()), before);
    }
};

QTEST_GUILESS_MAIN(TestRavsalBookUseServer)
#include "tst_ravsalbook_useserver.moc"
