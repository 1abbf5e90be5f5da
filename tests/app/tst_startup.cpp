// First and later starts: folders, the intro database copy, the application
// database and the network thread's life.
#include "dbmanager.h"
#include "logger.h"
#include "manager.h"
#include "paths.h"
#include "testsupport.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using TestSupport::LogCapture;

namespace {
// On failure QVERIFY returns from this helper only, so the calling test carries on without the
// file.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // An unopenable or missing file reads as empty, so "no copy" compares equal to an empty
    // expected copy.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}

class TestStartup : public QObject
{
    Q_OBJECT

    QString m_location;
    // A fresh temporary folder for each test; init makes it the current directory, and the
    // template is written into it.
    std::unique_ptr<QTemporaryDir> m_installDir;

    QString templatePath() const { return m_installDir->filePath(QStringLiteral("muqaddima.db")); }
    QString copyPath() const { return m_location + QStringLiteral("/data/books/muqaddima.db"); }

private slots:
    void init()
    {
        // The location does not exist yet; pathsOnAFirstStart relies on that.
        m_location = TestSupport::freshAppDataLocation();
        m_installDir = std::make_unique<QTemporaryDir>();
        QDir::setCurrent(m_installDir->path());
    }

    void pathsOnAFirstStart()
    {
        // The path functions create their folders as they are asked for, which the loop below then
        // checks.
        QVERIFY(!QDir(m_location).exists());
        QCOMPARE(dataPath(), m_location + QStringLiteral("/data/"));
        QVERIFY(QDir(m_location + QStringLiteral("/data")).exists());
        QCOMPARE(logsPath(), m_location + QStringLiteral("/logs/"));
        QCOMPARE(booksPath(), m_location + QStringLiteral("/data/books/"));
        QCOMPARE(bookImagePath(), m_location + QStringLiteral("/data/book_image/"));
        QCOMPARE(newsImagePath(), m_location + QStringLiteral("/data/news_image/"));
        for (const char* folder : { "data/books", "data/book_image", "data/news_image", "logs" })
            QVERIFY2(QDir(m_location + QLatin1Char('/') + QLatin1String(folder)).exists(), folder);
    }

    void subFoldersNeedTheDataFolder()
    {
        QDir().mkpath(m_location);
        // A plain file takes the place of the data folder, so no sub-folder can be created under
        // it.
        writeFile(m_location + QStringLiteral("/data"), "a file where the folder belongs");
        LogCapture log;
        QCOMPARE(booksPath(), QString());
        QCOMPARE(bookImagePath(), QString());
        // One critical message for each of the two failed calls.
        QCOMPARE(log.criticalTexts().size(), 2);
        QVERIFY(log.criticalTexts().first().startsWith(QLatin1String("data directory doesn't exists:")));
    }

    void firstStartBuildsEverything()
    {
        writeFile(templatePath(), QByteArray(5000, 'm'));
        LogCapture log;
        {
            Manager manager;
            QCOMPARE(readFile(copyPath()), QByteArray(5000, 'm'));
            QVERIFY(QFile::exists(m_location + QStringLiteral("/data/db/ravsal.db")));
            // The network thread has started its worker.
            QTRY_VERIFY(log.texts(QStringLiteral("networkTaskWorkerLogCat"))
                            .join(QLatin1Char('|'))
                            .contains(QLatin1String("Extra task worker started")));
        }
        QVERIFY(log.texts(QStringLiteral("Manager")).contains(QStringLiteral("updating muqaddima db")));
        QVERIFY(log.criticalTexts().isEmpty());
        DbManager db;
        bool ok = false;
        // A newly created application database reports version 14, and ok must be set.
        QCOMPARE(db.getDbVersion(ok), 14);
        QVERIFY(ok);
    }

    void introCopyFollowsTheTemplateSize_data()
    {
        QTest::addColumn<QByteArray>("templateContent");
        QTest::addColumn<QByteArray>("existingCopy");
        QTest::addColumn<QByteArray>("expectedCopy");
        QTest::addColumn<QString>("expectedMessage");
        // Both contents are four bytes long, so the copy is kept even though it differs from the
        // template.
        QTest::addRow("same size stays untouched")
            << QByteArray("new!") << QByteArray("old!") << QByteArray("old!") << QString();
        // The sizes are five and three bytes, so the old copy is removed and the template is
        // copied in.
        QTest::addRow("other size is replaced") << QByteArray("newer") << QByteArray("old") << QByteArray("newer")
                                                << QStringLiteral("removing old muqaddima.db");
        QTest::addRow("copy without a template stays")
            << QByteArray() << QByteArray("old") << QByteArray("old") << QString();
        QTest::addRow("no template, no copy: warned")
            << QByteArray() << QByteArray() << QByteArray() << QStringLiteral("muqaddima.db copy error: ");
    }

    void introCopyFollowsTheTemplateSize()
    {
        QFETCH(QByteArray, templateContent);
        QFETCH(QByteArray, existingCopy);
        QFETCH(QByteArray, expectedCopy);
        QFETCH(QString, expectedMessage);
        if (!templateContent.isEmpty())
            writeFile(templatePath(), templateContent);
        // Called to create data/books, because writeFile cannot create the folder for the existing
        // copy.
        booksPath();
        if (!existingCopy.isEmpty())
            writeFile(copyPath(), existingCopy);
        LogCapture log;
        {
            Manager manager;
        }
        QCOMPARE(readFile(copyPath()), expectedCopy);
        const QStringList texts = log.texts(QStringLiteral("Manager"));
        if (!expectedMessage.isEmpty()) {
            QVERIFY2(std::any_of(texts.begin(), texts.end(),
                         [&](const QString& text) { return text.startsWith(expectedMessage); }),
                qPrintable(texts.join(QLatin1Char('|'))));
        } else {
            // Rows with no expected message only require that no update was logged.
            QVERIFY(!texts.contains(QStringLiteral("updating muqaddima db")));
        }
    }

    void secondStartReusesEverything()
    {
        writeFile(templatePath(), QByteArray("intro"));
        {
            Manager first;
            DbManager db;
            // Stored while the first Manager is alive; the second start must find it unchanged.
            QVERIFY(db.updateDefaultTextSize(21));
        }
        LogCapture log;
        {
            Manager second;
        }
        QVERIFY(!log.texts(QStringLiteral("Manager")).contains(QStringLiteral("updating muqaddima db")));
        // A second start runs no migration step on the existing database.
        QCOMPARE(log.texts(QStringLiteral("dbManager")).filter(QStringLiteral("Migration (")).size(), 0);
        DbManager db;
        QCOMPARE(db.getDefaultTextSize(), 21);
    }

    void shutdownStopsAndJoinsTheNetworkThreadIntoTheLog()
    {
        QTemporaryDir logs;
        auto* manager = new Manager;
        // The logger is installed after the Manager exists but before it is deleted, so only the
        // shutdown messages reach the temporary log file.
        Logger::setLogFolderForTesting(logs.path() + QLatin1Char('/'));
        Logger::install(Logger::Client);
        delete manager;
        // Restores Qt's default message handler so later tests do not write into the removed
        // folder.
        qInstallMessageHandler(nullptr);
        const QStringList files = QDir(logs.path()).entryList({ QStringLiteral("ravsal_client_*.log") });
        QCOMPARE(files.size(), 1);
        const QString text = QString::fromUtf8(readFile(logs.filePath(files.first())));
        QVERIFY(text.contains(QLatin1String("[Manager]  [stopExtraTaskThread] Stopping background task thread\n")));
        QVERIFY(text.contains(QLatin1String("[Manager]  [stopExtraTaskThread] Stopped: background task thread\n")));
        // The stop is logged as begun before it is logged as finished.
        QVERIFY(text.indexOf(QLatin1String("Stopping")) < text.indexOf(QLatin1String("Stopped:")));
    }

    void unusableDataFolderDoesNotStopTheStart()
    {
        QDir().mkpath(m_location);
        writeFile(m_location + QStringLiteral("/data"), "not a folder");
        LogCapture log;
        {
            Manager manager;
        }
        // The start finishes even though the database could not be opened, and the failure is
        // logged as critical.
        QVERIFY(log.criticalTexts().contains(QStringLiteral("Failed to open DB \"ravsal.db\"")));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
