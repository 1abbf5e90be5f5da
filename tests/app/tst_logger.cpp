// Log lines, daily files, archives and pruning.
#include "logfiles.h"
#include "logger.h"

#include <JlCompress.h>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

Q_LOGGING_CATEGORY(testDbLog, "dbManager")

namespace {
// Returns the given day at a fixed time of day. The default time is the one stamped on every
// expected line below, so a test that only moves the day still matches "[10:15:02.345/...".
QDateTime at(const QDate& date, const QTime& time = QTime(10, 15, 2, 345))
{
    return QDateTime(date, time);
}

// Creates or truncates the file and fills it with whole copies of fill, size / fill.size() of
// them, so 10 bytes of "zero" give two copies, which is eight bytes. A QVERIFY failing here
// returns only from this helper; the test goes on but is still marked failed.
void touch(const QString& path, qint64 size = 10, const QByteArray& fill = "x")
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Up to one mebibyte the bytes are really written. Larger sizes only set the length, which is
    // all that the size checks of pruning and rollover read.
    if (size <= 1024 * 1024)
        file.write(fill.repeated(int(size / fill.size())));
    else
        QVERIFY(file.resize(size)); // sparse: big on paper, nothing on disk
}

// Lists plain files only, sorted by name, so the expected lists can be written in a fixed order.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}
}

class TestLogger : public QObject
{
    Q_OBJECT

    QTemporaryDir* m_dir = nullptr;
    // One fixed day for every test, so the date part of each expected file name never changes; the
    // day before and the day after are derived from it with addDays.
    QDate m_today { 2026, 12, 12 };
    // Ends in a slash because callers append file names to it directly and also pass it to
    // LogFiles as the folder.
    QString folder() const { return m_dir->path() + QLatin1Char('/'); }

    // The clock and the folder have to be set before install, because install already acts on the
    // folder at that moment: the start-of-day tests show it zipping and numbering earlier logs.
    // The lambda copies now, so the clock stays pinned.
    void installAt(const QDateTime& now)
    {
        Logger::setClockForTesting([now] { return now; });
        Logger::setLogFolderForTesting(folder());
        Logger::install(Logger::Client);
    }

private slots:
    // Makes a new temporary folder for each test, so each listing starts empty.
    void init() { m_dir = new QTemporaryDir; }
    void cleanup()
    {
        // Puts Qt's default handler back before the folder is deleted, so a logger installed by
        // this test does not go on writing into a removed folder during the next test.
        qInstallMessageHandler(nullptr);
        delete m_dir;
    }

    void lineFormat_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("expected");
        QTest::addRow("category and function") << int(QtDebugMsg) << "dbManager"
                                               << "initDb"
                                               << "[10:15:02.345/D] [dbManager]  [initDb] Init DB [BEGIN]\n";
        // Only the return type and the class prefix are dropped; the parameter list stays inside
        // the brackets.
        QTest::addRow("qualified function keeps its last segment")
            << int(QtCriticalMsg) << "dbManager"
            << "bool DbManager::openDb(QSqlDatabase&, const QString&)"
            << "[10:15:02.345/C] [dbManager]  [openDb(QSqlDatabase&, const QString&)] Init DB [BEGIN]\n";
        QTest::addRow("default category without function") << int(QtWarningMsg) << "default"
                                                           << ""
                                                           << "[10:15:02.345/W] [default]  []Init DB [BEGIN]\n";
        QTest::addRow("empty category") << int(QtInfoMsg) << ""
                                        << "f"
                                        << "[10:15:02.345/I] [] [f] Init DB [BEGIN]\n";
        QTest::addRow("fatal") << int(QtFatalMsg) << "Manager"
                               << "x"
                               << "[10:15:02.345/F] [Manager]  [x] Init DB [BEGIN]\n";
    }

    // An empty function is passed as nullptr, the way Qt passes a context without one. The Latin-1
    // arrays are kept in locals so the pointers handed to formatLine stay valid for the call.
    void lineFormat()
    {
        QFETCH(int, type);
        QFETCH(QString, category);
        QFETCH(QString, function);
        QFETCH(QString, expected);
        const QByteArray categoryBytes = category.toLatin1();
        const QByteArray functionBytes = function.toLatin1();
        QCOMPARE(Logger::formatLine(QtMsgType(type), categoryBytes.constData(),
                     function.isEmpty() ? nullptr : functionBytes.constData(), QStringLiteral("Init DB [BEGIN]"),
                     QTime(10, 15, 2, 345)),
            expected);
    }

    // A one-time code or a session in an address never reaches the log; the rest of the line stays.
    void secretsInAddressesAreHidden_data()
    {
        // Each row masks only the value of a named field (code, sessionID, password, token), up to
        // the next ampersand or quote. Field names and the other fields, such as username, stay as
        // they were.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::addRow("purchase address")
            << QStringLiteral("Unable to open https://vadrix.uz/newapi/site/payment?id=2&code=8f3a9c1d")
            << QStringLiteral("Unable to open https://vadrix.uz/newapi/site/payment?id=2&code=***");
        QTest::addRow("session in a query") << QStringLiteral("GET /newapi/ravsal?sessionID=abc123&x=1")
                                            << QStringLiteral("GET /newapi/ravsal?sessionID=***&x=1");
        QTest::addRow("form fields") << QStringLiteral("body: username=998901112233&password=Sabr-2026")
                                     << QStringLiteral("body: username=998901112233&password=***");
        QTest::addRow("quoted address") << QStringLiteral("QUrl(\"https://h/p?token=t0k3n\")")
                                        << QStringLiteral("QUrl(\"https://h/p?token=***\")");
        // A key that merely ends in "code" is left alone, so the match is on the whole field name.
        QTest::addRow("words that only look alike")
            << QStringLiteral("errcode=3 zipcode=100000 Init DB") << QStringLiteral("errcode=3 zipcode=100000 Init DB");
    }

    void secretsInAddressesAreHidden()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(Logger::withoutSecrets(message), shown);
        // Checks that formatLine masks on its own, since the masked text is what ends the written
        // line.
        QVERIFY(Logger::formatLine(QtWarningMsg, "qt", nullptr, message, QTime(1, 2, 3))
                    .endsWith(shown + QLatin1Char('\n')));
    }

    // The explicit QMessageLogger supplies the function and category that a categorised debug call
    // would carry. The plain qWarning line lands in the default category with empty function
    // brackets. Reading the file back with fromUtf8 shows that the Cyrillic text was stored as
    // UTF-8.
    void messagesGoToTodaysFileAsUtf8()
    {
        installAt(at(m_today));
        QMessageLogger(nullptr, 0, "initDb", "dbManager").debug() << "Init DB [BEGIN]";
        qWarning("ҳадис %d", 7);
        QFile file(LogFiles::logFileName(folder(), QStringLiteral("client"), m_today));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()),
            QStringLiteral("[10:15:02.345/D] [dbManager]  [initDb] Init DB [BEGIN]\n"
                           "[10:15:02.345/W] [default]  []ҳадис 7\n"));
    }

    // When the client logger starts, the previous day's logs of both contexts are zipped as
    // archive number 0 and the plain logs are gone. The zip holds the log under its own name,
    // without the number.
    void yesterdaysLogIsZippedAtStart()
    {
        const QDate yesterday = m_today.addDays(-1);
        touch(LogFiles::logFileName(folder(), QStringLiteral("client"), yesterday), 100, "line\n");
        touch(LogFiles::logFileName(folder(), QStringLiteral("service"), yesterday), 100, "svc\n");
        installAt(at(m_today));
        QCOMPARE(filesIn(folder()),
            (QStringList { QStringLiteral("ravsal_client_20261211_0.log.zip"),
                QStringLiteral("ravsal_service_20261211_0.log.zip") }));
        const QStringList inside
            = JlCompress::getFileList(folder() + QStringLiteral("ravsal_client_20261211_0.log.zip"));
        QCOMPARE(inside, QStringList { QStringLiteral("ravsal_client_20261211.log") });
    }

    // Each install on a day that already has a log archives that log with the next number. The
    // first run only creates the log, the second zips it as 0 and the third as 1, leaving one live
    // log and two archives.
    void everyStartOfTheDayGetsTheNextSequenceNumber()
    {
        for (int run = 0; run < 3; ++run) {
            installAt(at(m_today));
            qInfo("run %d", run);
        }
        QCOMPARE(filesIn(folder()),
            (QStringList { QStringLiteral("ravsal_client_20261212.log"),
                QStringLiteral("ravsal_client_20261212_0.log.zip"),
                QStringLiteral("ravsal_client_20261212_1.log.zip") }));
    }

    void archivesOlderThanFourDaysAreDeleted()
    {
        // Ages of 5, 4 and 0 days: only the five-day-old archive goes, so one of four days is
        // still kept.
        for (int age : { 5, 4, 0 })
            touch(LogFiles::archiveFileName(folder(), QStringLiteral("client"), m_today.addDays(-age), 0));
        // A name with no readable date is never removed by age.
        touch(folder() + QStringLiteral("ravsal_client_nodate.log.zip"));
        // The nine-day-old service archive is removed as well, because archiveLogs prunes by age
        // in every context, whereas removeOldArchives below acts on one context only.
        touch(LogFiles::archiveFileName(folder(), QStringLiteral("service"), m_today.addDays(-9), 0));
        LogFiles::archiveLogs(folder(), m_today);
        QCOMPARE(filesIn(folder()),
            (QStringList { QStringLiteral("ravsal_client_20261208_0.log.zip"),
                QStringLiteral("ravsal_client_20261212_0.log.zip"), QStringLiteral("ravsal_client_nodate.log.zip") }));
    }

    void archivesOverOneGibibyteArePrunedOldestFirst()
    {
        // Each archive is 400 MiB by its reported length only (see touch), so the test costs no
        // real disk space.
        const qint64 part = 400 * 1024 * 1024;
        touch(LogFiles::archiveFileName(folder(), QStringLiteral("client"), m_today.addDays(-3), 0), part);
        touch(LogFiles::archiveFileName(folder(), QStringLiteral("client"), m_today.addDays(-2), 0), part);
        touch(LogFiles::archiveFileName(folder(), QStringLiteral("client"), m_today.addDays(-2), 1), part);
        touch(LogFiles::archiveFileName(folder(), QStringLiteral("client"), m_today, 0), part);
        touch(LogFiles::archiveFileName(folder(), QStringLiteral("service"), m_today, 0), part);
        // Archives are removed until the total is no longer over one gibibyte. Dropping the oldest
        // leaves 1200 MiB, still too much, and dropping the second leaves 800 MiB. Within the same
        // day, the lower number counts as older. The service archive is not counted.
        LogFiles::removeOldArchives(folder(), QStringLiteral("client"), m_today);
        // 1600 MiB -> drop the two oldest -> 800 MiB; the other context is untouched.
        QCOMPARE(filesIn(folder()),
            (QStringList { QStringLiteral("ravsal_client_20261210_1.log.zip"),
                QStringLiteral("ravsal_client_20261212_0.log.zip"),
                QStringLiteral("ravsal_service_20261212_0.log.zip") }));
    }

    // An archive deleted by hand leaves a gap; the next archive takes the
    // number after the highest and never replaces an existing one.
    void archiveAfterAGapTakesTheNextFreeNumber()
    {
        // Asks for archive numbers 0 and 2 directly, which leaves 1 free.
        const QString archive0 = LogFiles::archiveFileName(folder(), QStringLiteral("client"), m_today, 0);
        const QString archive2 = LogFiles::archiveFileName(folder(), QStringLiteral("client"), m_today, 2);
        touch(archive0, 10, "zero");
        touch(archive2, 10, "kept");
        touch(LogFiles::logFileName(folder(), QStringLiteral("client"), m_today), 100, "line\n");
        // Zips today's plain log. The gap at 1 is not reused, so the new archive becomes number 3.
        LogFiles::archiveLogFile(folder(), m_today, QStringLiteral("client"));
        QCOMPARE(filesIn(folder()),
            (QStringList { QStringLiteral("ravsal_client_20261212_0.log.zip"),
                QStringLiteral("ravsal_client_20261212_2.log.zip"),
                QStringLiteral("ravsal_client_20261212_3.log.zip") }));
        QFile kept(archive2);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // Ten bytes of a four-byte fill make two copies, so the untouched archive still reads as
        // "kept" twice.
        QCOMPARE(kept.readAll(), QByteArray("keptkept"));
    }

    // Pruning goes by date, then by number: "_10" is newer than "_2".
    void pruningOrdersByDateThenNumber()
    {
        const qint64 part = 400 * 1024 * 1024;
        // Three 400 MiB archives of one day make 1200 MiB, and one removal brings that to 800 MiB.
        // Compared as text, "_10" would sort before "_2" and go first; compared as numbers, 2 is
        // the oldest.
        for (int sequence : { 2, 10, 11 })
            touch(LogFiles::archiveFileName(folder(), QStringLiteral("client"), m_today.addDays(-1), sequence), part);
        LogFiles::removeOldArchives(folder(), QStringLiteral("client"), m_today);
        QCOMPARE(filesIn(folder()),
            (QStringList { QStringLiteral("ravsal_client_20261211_10.log.zip"),
                QStringLiteral("ravsal_client_20261211_11.log.zip") }));
    }

    void fullLogFileIsArchivedBeforeTheNextLine()
    {
        installAt(at(m_today));
        // The live log is replaced by a file exactly at the size limit, either written out or only
        // lengthened by touch.
        touch(LogFiles::logFileName(folder(), QStringLiteral("client"), m_today), LogFiles::maxLogFileSize);
        // Reaching the limit is enough. This line makes the logger archive the full file as number
        // 0 and start a fresh file under the same name, which ends with this line.
        qDebug("after the limit");
        QCOMPARE(filesIn(folder()),
            (QStringList {
                QStringLiteral("ravsal_client_20261212.log"), QStringLiteral("ravsal_client_20261212_0.log.zip") }));
        QFile file(LogFiles::logFileName(folder(), QStringLiteral("client"), m_today));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().endsWith("[]after the limit\n"));
    }

    void firstMessageAfterMidnightStartsANewFile()
    {
        QDateTime now = at(m_today, QTime(23, 59, 59, 990));
        // The clock captures now by reference, so assigning to it below moves the logger's time
        // without a new install.
        Logger::setClockForTesting([&now] { return now; });
        Logger::setLogFolderForTesting(folder());
        Logger::install(Logger::Client);
        qDebug("before midnight");
        // The first message of the new day zips the previous day's log as number 0 and opens a
        // file named for the new day. That file holds only this line, with its own time stamp.
        now = at(m_today.addDays(1), QTime(0, 0, 0, 5));
        qDebug("after midnight");
        QCOMPARE(filesIn(folder()),
            (QStringList {
                QStringLiteral("ravsal_client_20261212_0.log.zip"), QStringLiteral("ravsal_client_20261213.log") }));
        QFile file(LogFiles::logFileName(folder(), QStringLiteral("client"), m_today.addDays(1)));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("[00:00:00.005/D] [default]  []after midnight\n"));
    }

    void serviceContextWritesItsOwnFile()
    {
        // The Service context writes a file whose name carries "service" where the client's name
        // carries "client".
        Logger::setClockForTesting([this] { return at(m_today); });
        Logger::setLogFolderForTesting(folder());
        Logger::install(Logger::Service);
        qDebug("service line");
        QCOMPARE(filesIn(folder()), QStringList { QStringLiteral("ravsal_service_20261212.log") });
    }

    void unwritableFolderLosesLinesSilently()
    {
        Logger::setClockForTesting([this] { return at(m_today); });
        // The folder does not exist. The logger neither creates it nor fails the call, and the
        // line is dropped.
        Logger::setLogFolderForTesting(folder() + QStringLiteral("missing/"));
        Logger::install(Logger::Client);
        qDebug("nowhere to go");
        QVERIFY(!QDir(folder() + QStringLiteral("missing")).exists());
    }

    // A fatal message aborts the process, so it is sent from a child program built next to this
    // test, which gets the folder as its argument. CrashExit confirms the abort, and both the
    // standard output and the file must already hold the line.
    void fatalMessageIsWrittenBeforeAbort()
    {
        QProcess child;
        child.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/logger_fatal_child"));
        child.setArguments({ folder() });
        child.start();
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY(child.readAllStandardOutput().contains("[Manager]  [main] the end"));
        // The child's clock is not pinned, so the day in the file name is unknown; only the number
        // of client logs is checked.
        const QStringList logs = QDir(folder()).entryList({ QStringLiteral("ravsal_client_*.log") });
        QCOMPARE(logs.size(), 1);
        QFile file(folder() + logs.first());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().endsWith("/F] [Manager]  [main] the end\n"));
    }
};

// Runs the tests under a core application without a GUI.
QTEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
