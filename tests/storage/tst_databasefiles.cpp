// A database and the files beside it (write-ahead log, its index, journal):
// replaced, removed, copied and closed so that no log is ever applied to a file
// it does not belong to.
#include "databasefiles.h"
#include "encryptedconnection.h"
#include "sqlcipher/sqlcipherdriver.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {
const QByteArray key = QByteArray("3C").repeated(32);

// One connection as the program makes them, with the log on.
class Connection
{
public:
    explicit Connection(const QString& path)
        : m_db(addEncryptedConnection(path))
    {
        m_ok = openEncrypted(m_db, key).ok() && exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool ok() const { return m_ok; }
    QSqlDatabase& db() { return m_db; }
    bool exec(const QString& sql)
    {
        QSqlQuery query(m_db);
        if (query.exec(sql))
            return true;
        qWarning() << sql << query.lastError().text();
        return false;
    }
    // The words of table t, in order; "-" when it cannot be read.
    QString words()
    {
        QSqlQuery query(m_db);
        if (!query.exec(QStringLiteral("SELECT word FROM t ORDER BY rowid")))
            return QStringLiteral("-");
        QStringList words;
        while (query.next())
            words << query.value(0).toString();
        return words.join(QLatin1Char(' '));
    }
    bool sound()
    {
        QSqlQuery query(m_db);
        return query.exec(QStringLiteral("PRAGMA quick_check")) && query.next()
            && query.value(0).toString() == QLatin1String("ok");
    }
    // The statement stays at its first row: the read holds its snapshot.
    bool startRead()
    {
        m_read = std::make_unique<QSqlQuery>(m_db);
        return m_read->exec(QStringLiteral("SELECT word FROM t ORDER BY rowid")) && m_read->next();
    }
    QString readOn()
    {
        QStringList words { m_read->value(0).toString() };
        while (m_read->next())
            words << m_read->value(0).toString();
        m_read.reset();
        return words.join(QLatin1Char(' '));
    }
    void close()
    {
        m_read.reset();
        if (!m_db.isValid())
            return;
        const QString name = m_db.connectionName();
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }

private:
    QSqlDatabase m_db;
    std::unique_ptr<QSqlQuery> m_read;
    bool m_ok = false;
};

// A database of words, written and closed: no log beside it.
bool writeWords(const QString& path, const QStringList& words)
{
    Connection c(path);
    bool ok = c.ok() && c.exec(QStringLiteral("CREATE TABLE t (word TEXT)"));
    for (const QString& word : words)
        ok = ok && c.exec(QStringLiteral("INSERT INTO t VALUES ('%1')").arg(word));
    return ok;
}

// A log with pages in it, of a database of its own, as a run that broke off leaves one.
QByteArray foreignLog(const QString& folder)
{
    const QString path = folder + QStringLiteral("/foreign.db");
    Connection c(path);
    c.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
    c.exec(QStringLiteral("CREATE TABLE t (word TEXT)"));
    for (int i = 0; i < 50; ++i)
        c.exec(QStringLiteral("INSERT INTO t VALUES ('%1')").arg(QStringLiteral("бегона").repeated(40)));
    QFile log(path + QStringLiteral("-wal"));
    log.open(QIODevice::ReadOnly);
    return log.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

qint64 logSize(const QString& path)
{
    return QFileInfo(path + QStringLiteral("-wal")).size();
}
}

class TestDatabaseFiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString& name) const { return m_dir->filePath(name); }

private slots:
    void init()
    {
        registerSqlCipherDriver();
        m_dir = std::make_unique<QTemporaryDir>();
    }

    // A book is installed over the one the window reads: the old file's log
    // still holds pages and a read of it is open. The new file reads as itself,
    // the open read ends in the old file, and when the old file's connections
    // close afterwards they leave the new file's log (and what it holds) alone:
    // SQLite checkpoints and deletes a log at close only while the path still
    // names the file it belongs to.
    void aFileReplacedWhileOpenWithPagesInItsLog()
    {
        const QString book = path(QStringLiteral("7.db"));
        const QString download = path(QStringLiteral("7.dbtmp"));
        QVERIFY(writeWords(book, { QStringLiteral("эски") }));
        Connection window(book);
        QVERIFY(window.ok());
        QVERIFY(window.exec(QStringLiteral("INSERT INTO t VALUES ('китоб')")));
        QVERIFY(logSize(book) > 0);
        Connection reading(book);
        QVERIFY(reading.startRead());
        QVERIFY(writeWords(download, { QStringLiteral("янги"), QStringLiteral("нашр") }));

        QString error;
        QVERIFY2(DatabaseFiles::replace(download, book, error), qPrintable(error));
        QVERIFY(!QFile::exists(download));

        Connection fresh(book);
        QCOMPARE(fresh.words(), QStringLiteral("янги нашр"));
        QVERIFY(fresh.sound());
        QCOMPARE(reading.readOn(), QStringLiteral("эски китоб"));
        QCOMPARE(window.words(), QStringLiteral("эски китоб"));
        // The new file's own pages wait in its log when the old connections close.
        QVERIFY(fresh.exec(QStringLiteral("INSERT INTO t VALUES ('қўшимча')")));
        const qint64 pending = logSize(book);
        QVERIFY(pending > 0);
        reading.close();
        window.close();
        QCOMPARE(logSize(book), pending);
        fresh.close();
        Connection again(book);
        QCOMPARE(again.words(), QStringLiteral("янги нашр қўшимча"));
        QVERIFY(again.sound());
    }

    // Moving a file whose log still holds pages would lose them: refused, and
    // both files stay as they were.
    void aSourceWithPagesInItsLogIsNotMoved()
    {
        const QString book = path(QStringLiteral("7.db"));
        const QString download = path(QStringLiteral("7.dbtmp"));
        QVERIFY(writeWords(book, { QStringLiteral("эски") }));
        QVERIFY(writeWords(download, { QStringLiteral("янги") }));
        Connection writing(download);
        QVERIFY(writing.exec(QStringLiteral("INSERT INTO t VALUES ('нашр')")));
        QString error;
        QVERIFY(!DatabaseFiles::replace(download, book, error));
        QVERIFY(error.contains(QLatin1String("write-ahead log")));
        QVERIFY(DatabaseFiles::checkpoint(writing.db()));
        QCOMPARE(Connection(book).words(), QStringLiteral("эски"));
        writing.close();
        QVERIFY2(DatabaseFiles::replace(download, book, error), qPrintable(error));
        QCOMPARE(Connection(book).words(), QStringLiteral("янги нашр"));
    }

    // A database removed goes with its log, index and journal; a new file made
    // at its path later is not ruined by a log of someone else's.
    void removedWithWhatLiesBesideIt_data()
    {
        QTest::addColumn<bool>("withFile");
        QTest::addRow("the file and its companions") << true;
        QTest::addRow("the companions before a new file") << false;
    }

    void removedWithWhatLiesBesideIt()
    {
        QFETCH(bool, withFile);
        const QString download = path(QStringLiteral("7.dbtmp"));
        QVERIFY(writeFile(download, "half a book"));
        QVERIFY(writeFile(download + QStringLiteral("-wal"), foreignLog(m_dir->path())));
        QVERIFY(writeFile(download + QStringLiteral("-shm"), QByteArray(32768, '\0')));
        QVERIFY(writeFile(download + QStringLiteral("-journal"), QByteArray(512, '\x11')));
        QString error;
        QVERIFY2(DatabaseFiles::remove(download, error, withFile), qPrintable(error));
        QCOMPARE(QFile::exists(download), !withFile);
        for (const QString& suffix : DatabaseFiles::companionSuffixes())
            QVERIFY2(!QFile::exists(download + suffix), qPrintable(suffix));
        QFile::remove(download);
        QVERIFY(writeWords(download, { QStringLiteral("янги") }));
        Connection fresh(download);
        QCOMPARE(fresh.words(), QStringLiteral("янги"));
        QVERIFY(fresh.sound());
    }

    // Without the removal the same new file is ruined: the fixture shows the fault.
    void aForeignLogBesideANewFileRuinsIt()
    {
        const QString download = path(QStringLiteral("7.dbtmp"));
        const QByteArray log = foreignLog(m_dir->path());
        QVERIFY(writeWords(download, { QStringLiteral("янги") }));
        QVERIFY(writeFile(download + QStringLiteral("-wal"), log));
        Connection ruined(download);
        QVERIFY(ruined.words() != QStringLiteral("янги") || !ruined.sound());
    }

    // A copy is the whole database: the pages still in the log go with it.
    void aCopyTakesThePagesOfTheLog()
    {
        const QString source = path(QStringLiteral("ravsal.db"));
        const QString copy = path(QStringLiteral("ravsal.db.before-migration"));
        QVERIFY(writeWords(source, { QStringLiteral("биринчи") }));
        Connection open(source);
        QVERIFY(open.exec(QStringLiteral("INSERT INTO t VALUES ('иккинчи')")));
        QVERIFY(logSize(source) > 0);
        QString error;
        QVERIFY2(DatabaseFiles::copy(source, copy, error), qPrintable(error));
        QCOMPARE(Connection(copy).words(), QStringLiteral("биринчи иккинчи"));

        QVERIFY(DatabaseFiles::checkpoint(open.db()));
        QCOMPARE(logSize(source), 0);
        QVERIFY2(DatabaseFiles::copy(source, copy, error), qPrintable(error));
        QVERIFY(!QFile::exists(copy + QStringLiteral("-wal")));
        QCOMPARE(Connection(copy).words(), QStringLiteral("биринчи иккинчи"));
    }

    // A file set aside keeps its log beside it under the new name, exactly as
    // it was; nothing of it is left at the old path.
    void setAsideTakesTheLogAlong()
    {
        const QString file = path(QStringLiteral("ravsal.db"));
        const QString kept = path(QStringLiteral("ravsal.db.damaged-1"));
        const QByteArray log = foreignLog(m_dir->path());
        QVERIFY(writeFile(file, QByteArray(8192, '\x5a')));
        QVERIFY(writeFile(file + QStringLiteral("-wal"), log));
        QString error;
        QVERIFY2(DatabaseFiles::setAside(file, kept, error), qPrintable(error));
        QVERIFY(error.isEmpty());
        QVERIFY(!QFile::exists(file));
        QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));
        QFile keptLog(kept + QStringLiteral("-wal"));
        QVERIFY(keptLog.open(QIODevice::ReadOnly));
        QCOMPARE(keptLog.readAll(), log);
    }
};

QTEST_GUILESS_MAIN(TestDatabaseFiles)
#include "tst_databasefiles.moc"
