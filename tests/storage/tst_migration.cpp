// Creating and upgrading the application database's schema.
#include "dbmanager.h"
#include "encryptedconnection.h"
#include "paths.h"
#include "sqlcipher/sqlcipherdriver.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

using TestSupport::LogCapture;

namespace {
// Creates the "db" directory under dataPath() before returning the file path, so tests that write
// the file directly (the garbage case) have a directory to write into.
QString appDbPath()
{
    QDir(dataPath()).mkpath(QStringLiteral("db"));
    return dataPath() + QStringLiteral("db/ravsal.db");
}

// SHA-256 of the whole file's bytes, used to prove that a file kept aside is identical to the file
// before the run.
QByteArray fileHash(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Keeps, in their logged order, the lines of the "dbManager" category that contain "Migration",
// including the "[BEGIN]" and "[END]" markers.
QStringList migrationLines(const LogCapture& log)
{
    QStringList lines;
    for (const QString& text : log.texts(QStringLiteral("dbManager"))) {
        if (text.contains(QLatin1String("Migration")))
            lines << text;
    }
    return lines;
}

// Joins every settings row as key=value with ';', ordered by key; for example,
// "mark=log;version=9". Index 0 of execQuerySync's rows is skipped, as every loop over those rows
// in this file does.
QString versionRows(DbManager& db)
{
    QList<QSqlRecord> rows;
    db.execQuerySync(rows, QStringLiteral("SELECT key, value FROM settings ORDER BY key"));
    QStringList out;
    for (int i = 1; i < rows.size(); ++i)
        out << rows.at(i).value(0).toString() + QLatin1Char('=') + rows.at(i).value(1).toString();
    return out.join(QLatin1Char(';'));
}

QString schemaOf(DbManager& db)
{
    QList<QSqlRecord> rows;
    db.execQuerySync(rows,
        QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                       "'sqlite_%' ORDER BY name"));
    QStringList tables;
    for (int i = 1; i < rows.size(); ++i) {
        const QString table = rows.at(i).value(0).toString();
        QList<QSqlRecord> columns;
        db.execQuerySync(columns, QStringLiteral("PRAGMA table_info(%1)").arg(table));
        QStringList names;
        for (int c = 1; c < columns.size(); ++c)
            names << columns.at(c).value(QStringLiteral("name")).toString();
        tables << table + QLatin1Char('(') + names.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    return tables.join(QLatin1Char(' '));
}

// Builds a database at the given version by running the stored history up to it.
void prepareAtVersion(int version, bool withVersionRow = true)
{
    DbManager db;
    // The array is indexed by version number, and each entry holds that version's statements under
    // "queries"/"sql".
    const QJsonArray versions = db.loadMigrations().array();
    // The bound is inclusive: version 9 runs entries 0 through 9. The statements run directly, so
    // nothing is logged and no version row is written here.
    for (int i = 0; i <= version; ++i) {
        const QJsonArray queries = versions.at(i).toObject().value(QStringLiteral("queries")).toArray();
        for (const QJsonValue& query : queries) {
            QList<QSqlRecord> rows;
            QVERIFY(db.execQuerySync(rows, query.toObject().value(QStringLiteral("sql")).toString()));
        }
    }
    // Without the version row, settings exists but holds no 'version' key, which is the state the
    // missing-row tests start from.
    if (withVersionRow) {
        QList<QSqlRecord> rows;
        QVERIFY(db.execQuerySync(
            rows, QStringLiteral("INSERT INTO settings (key, value) VALUES ('version', '%1')").arg(version)));
    }
}

// Runs each statement through its own manager; a failing statement's text becomes the failure
// message.
void execAll(const QStringList& statements)
{
    DbManager db;
    for (const QString& sql : statements) {
        QList<QSqlRecord> rows;
        QVERIFY2(db.execQuerySync(rows, sql), qPrintable(sql));
    }
}

// Profile names in id order, joined by commas; a surviving single profile yields just its name.
QString profileNames(DbManager& db)
{
    QList<QSqlRecord> rows;
    db.execQuerySync(rows, QStringLiteral("SELECT name FROM profile ORDER BY id"));
    QStringList names;
    for (int i = 1; i < rows.size(); ++i)
        names << rows.at(i).value(0).toString();
    return names.join(QLatin1Char(','));
}

// The copy of the database that migration keeps beside it while a version fails.
QString copyPath()
{
    return appDbPath() + QStringLiteral(".before-migration");
}

// The schema after version 14. Every path, whether a fresh file, a resumed migration or a damaged
// version row, must end with exactly these tables and columns.
const QString finalSchema = QStringLiteral(
    "account_books(user_id,book_id,token,db_version,name) "
    "book_mark(id,hadith_id,book_id) "
    "books(id,name,price,description,purchased,downloaded,token,is_ready,content,current_db_version,last_db_version) "
    "news(id,title,content,add_on,expire_on) "
    "notes(book_id,hadith_id,text) "
    "places(book_id,baab_id,hadith_id) "
    "profile(id,name,surname,phone,login,session_id,city_id,region_id,private_key,public_key,password) "
    "settings(id,key,value) "
    "sync_known(kind,book_id,hadith_id,seq) "
    "sync_pending(change_id,user_id,kind,book_id,hadith_id,value,removed,base_seq,sent,after_sent) "
    "sync_state(user_id,cursor,synced_at)");
}

class TestMigration : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function and each data row, so every case starts without a database
    // file from an earlier one.
    void init() { TestSupport::freshAppDataLocation(); }

    // Fifteen versions, with ids "0" to "14" as strings. The counts add up to
    // 1+1+1+2+1+3+1+1+2+2+1+1+1+5+3 = 26 statements, the number of per-statement log lines a fresh
    // database produces.
    void historyIsLoadedCompletely()
    {
        DbManager db;
        const QJsonArray versions = db.loadMigrations().array();
        QCOMPARE(versions.size(), 15);
        QStringList counts;
        for (int i = 0; i < versions.size(); ++i) {
            const QJsonObject version = versions.at(i).toObject();
            QCOMPARE(version.value(QStringLiteral("id")).toString(), QString::number(i));
            counts << QString::number(version.value(QStringLiteral("queries")).toArray().size());
        }
        QCOMPARE(counts.join(QLatin1Char(',')), QStringLiteral("1,1,1,2,1,3,1,1,2,2,1,1,1,5,3"));
        // Multi-line statements arrive on one line.
        const QString recreate = versions.at(3)
                                     .toObject()
                                     .value(QStringLiteral("queries"))
                                     .toArray()
                                     .at(1)
                                     .toObject()
                                     .value(QStringLiteral("sql"))
                                     .toString();
        // Statements written over several lines in the history are loaded as one line each; the
        // second statement of version 3 is one such statement.
        QVERIFY(!recreate.contains(QLatin1Char('\n')));
        QVERIFY(recreate.startsWith(QLatin1String("CREATE TABLE profile (")));
    }

    // A fresh file runs the whole history: 26 statement lines plus the BEGIN and END markers make
    // 28 lines. The first statement line names version 0 and its first statement.
    void freshDatabaseEndsAtVersion14()
    {
        LogCapture log;
        DbManager db;
        db.initDb();
        QCOMPARE(schemaOf(db), finalSchema);
        QCOMPARE(versionRows(db), QStringLiteral("version=14"));
        const QStringList lines = migrationLines(log);
        QCOMPARE(lines.first(), QStringLiteral("Migration [BEGIN]"));
        QCOMPARE(lines.at(1), QStringLiteral("Migration (0): createTableSettings"));
        QCOMPARE(lines.last(), QStringLiteral("Migration [END]"));
        QCOMPARE(lines.size(), 2 + 26);
        QVERIFY(log.criticalTexts().isEmpty());
        QVERIFY(log.texts().contains(QStringLiteral("Init DB [BEGIN]")));
        QVERIFY(log.texts().contains(QStringLiteral("Init DB [END]")));
    }

    void startsAfterTheStoredVersion_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QStringList>("expected");
        // The log lines of the later versions, written out once; each row expects those after its start.
        const QStringList later { QStringLiteral("Migration (10): alterTableBooks"),
            QStringLiteral("Migration (11): createTableNews"),
            QStringLiteral("Migration (12): createTableAccountBooks"),
            QStringLiteral("Migration (13): createTableNotes"), QStringLiteral("Migration (13): createTablePlaces"),
            QStringLiteral("Migration (13): createTableSyncPending"),
            QStringLiteral("Migration (13): createTableSyncKnown"),
            QStringLiteral("Migration (13): createTableSyncState"),
            QStringLiteral("Migration (14): createIndexBookmarkItem"),
            QStringLiteral("Migration (14): createIndexSyncPendingOrder"),
            QStringLiteral("Migration (14): createIndexSyncPendingFollowing") };
        // mid(11, 2) reads the two version digits after "Migration (", which is 11 characters
        // long. From 12, only the five (13) lines and the three (14) lines stay; from 14, only the
        // BEGIN and END markers remain.
        const auto after = [&later](int version) {
            QStringList lines { QStringLiteral("Migration [BEGIN]") };
            for (const QString& line : later) {
                if (line.mid(11, 2).toInt() > version)
                    lines << line;
            }
            return lines << QStringLiteral("Migration [END]");
        };
        // From 14, nothing runs, yet the markers are still expected, so migrate() logs BEGIN and
        // END even with nothing to do.
        for (const int version : { 9, 11, 12, 13, 14 })
            QTest::addRow("from %d", version) << version << after(version);
    }

    // Migration resumes right after the stored version and still reaches the same schema and
    // version row as a fresh file.
    void startsAfterTheStoredVersion()
    {
        QFETCH(int, version);
        QFETCH(QStringList, expected);
        prepareAtVersion(version);
        LogCapture log;
        DbManager db;
        db.migrate();
        QCOMPARE(migrationLines(log), expected);
        QVERIFY(log.criticalTexts().isEmpty());
        QCOMPARE(schemaOf(db), finalSchema);
        QCOMPARE(versionRows(db), QStringLiteral("version=14"));
    }

    // A settings table without a version row reads as version 0 with ok set, so migration starts
    // at version 1 and does not create settings again.
    void settingsTableWithoutVersionRowStartsAtOne()
    {
        prepareAtVersion(0, false);
        {
            DbManager db;
            // Stored in its own scope, so that manager is gone before the migrating one opens. The
            // text size surviving migration proves the settings table was kept.
            QVERIFY(db.updateDefaultTextSize(22));
        }
        LogCapture log;
        DbManager db;
        bool ok = false;
        QCOMPARE(db.getDbVersion(ok), 0);
        QVERIFY(ok);
        db.migrate();
        const QStringList lines = migrationLines(log);
        QCOMPARE(lines.at(1), QStringLiteral("Migration (1): createTableBookmark"));
        QVERIFY(log.criticalTexts().isEmpty());
        QCOMPARE(db.getDefaultTextSize(), 22); // the settings table was not recreated
        QCOMPARE(schemaOf(db), finalSchema);
    }

    // A lost or damaged version row must not run the history again from the
    // start: version 3 would drop the profile, the user's account.
    void damagedVersionRowIsDerivedFromTheSchema_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("firstLine");
        const QString remove = QStringLiteral("DELETE FROM settings WHERE key = 'version'");
        const QString setNull = QStringLiteral("UPDATE settings SET value = NULL WHERE key = 'version'");
        const QString text = QStringLiteral("UPDATE settings SET value = 'x7' WHERE key = 'version'");
        const QString negative = QStringLiteral("UPDATE settings SET value = '-4' WHERE key = 'version'");
        const QString empty = QStringLiteral("UPDATE settings SET value = '' WHERE key = 'version'");
        // Indexes leave no trace the schema check reads: version 14 is made again, harmlessly.
        const QString indexes = QStringLiteral("Migration (14): createIndexBookmarkItem");
        QTest::addRow("row missing at 14") << 14 << remove << indexes;
        QTest::addRow("NULL at 14") << 14 << setNull << indexes;
        QTest::addRow("text at 14") << 14 << text << indexes;
        QTest::addRow("negative at 14") << 14 << negative << indexes;
        QTest::addRow("empty at 14") << 14 << empty << indexes;
        QTest::addRow("row missing at 13") << 13 << remove << indexes;
        QTest::addRow("row missing at 12") << 12 << remove << QStringLiteral("Migration (13): createTableNotes");
        QTest::addRow("row missing at 11") << 11 << remove << QStringLiteral("Migration (12): createTableAccountBooks");
        // With the row gone at 3, the start is derived from the schema and migration resumes at 4;
        // a start at 0 would run version 3 again.
        QTest::addRow("row missing at 3") << 3 << remove << QStringLiteral("Migration (4): createTableBooks");
        QTest::addRow("NULL at 5") << 5 << setNull << QStringLiteral("Migration (6): alterTableBooks");
        QTest::addRow("text at 9") << 9 << text << QStringLiteral("Migration (10): alterTableBooks");
        // With the settings table itself gone, the whole history runs from 0, and the test still
        // requires the profile row to survive.
        QTest::addRow("settings table gone at 10")
            << 10 << QStringLiteral("DROP TABLE settings") << QStringLiteral("Migration (0): createTableSettings");
    }

    // The profile row inserted before the damage must still be there after migration, with no
    // critical log line and the full final schema.
    void damagedVersionRowIsDerivedFromTheSchema()
    {
        QFETCH(int, version);
        QFETCH(QString, damage);
        QFETCH(QString, firstLine);
        prepareAtVersion(version);
        // The profile row is inserted first and the damage applied last, in one run of statements.
        execAll({ QStringLiteral("INSERT INTO profile (id, name, session_id) VALUES (7, 'Aziz', 's')"), damage });

        LogCapture log;
        DbManager db;
        db.migrate();
        QCOMPARE(migrationLines(log).at(1), firstLine);
        QVERIFY2(log.criticalTexts().isEmpty(), qPrintable(log.criticalTexts().join(QLatin1Char('\n'))));
        QCOMPARE(profileNames(db), QStringLiteral("Aziz"));
        QCOMPARE(schemaOf(db), finalSchema);
        QCOMPARE(versionRows(db), QStringLiteral("version=14"));
    }

    // A version whose statements do not all succeed leaves no trace: its
    // changes are rolled back, its number is not written, later versions wait,
    // and the file as it was before stays beside it until a later run succeeds.
    void failedVersionIsRolledBackAndTheOldFileKept()
    {
        // The trigger below makes only the version row '10' fail, after version 10's own statement
        // has already succeeded.
        prepareAtVersion(9);
        // The version row of 10 cannot be written, after its ALTER succeeded.
        execAll({ QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON settings WHEN NEW.key = 'version' "
                                 "AND NEW.value = '10' BEGIN SELECT RAISE(ABORT, 'refused'); END") });
        // Hashed before migrate() runs, to compare with the copy it leaves beside the file.
        const QByteArray before = fileHash(appDbPath());
        {
            LogCapture log;
            DbManager db;
            db.migrate();
            // Version 10 is reported as rolled back, and version 11 is never attempted.
            QVERIFY(log.criticalTexts().contains(QStringLiteral("Version 10 failed and was rolled back")));
            QVERIFY(!migrationLines(log).contains(QStringLiteral("Migration (11): createTableNews")));
            QCOMPARE(versionRows(db), QStringLiteral("version=9"));
            // book_mark still lacks book_id, so the ALTER of version 10 was undone with its
            // version row.
            QVERIFY(!schemaOf(db).contains(QLatin1String("book_mark(id,hadith_id,book_id)")));
            QVERIFY(!schemaOf(db).contains(QLatin1String("news(")));
        }
        // The kept copy is byte for byte the file as it was before the run.
        QCOMPARE(fileHash(copyPath()), before);

        // Once the trigger is gone, the next run completes to 14 and removes the kept copy.
        execAll({ QStringLiteral("DROP TRIGGER refuse") });
        DbManager db;
        db.migrate();
        QCOMPARE(versionRows(db), QStringLiteral("version=14"));
        QCOMPARE(schemaOf(db), finalSchema);
        QVERIFY(!QFile::exists(copyPath()));
    }

    void noCopyIsLeftWhenNothingFails_data()
    {
        QTest::addColumn<int>("version");
        // -1 skips preparing, so initDb() starts from no file at all.
        QTest::addRow("new file") << -1;
        QTest::addRow("from 4") << 4;
        QTest::addRow("up to date") << 11;
    }

    void noCopyIsLeftWhenNothingFails()
    {
        QFETCH(int, version);
        if (version >= 0)
            prepareAtVersion(version);
        DbManager db;
        db.initDb();
        QCOMPARE(versionRows(db), QStringLiteral("version=14"));
        QVERIFY(!QFile::exists(copyPath()));
    }

    // Here the ALTER of version 10 fails because its column already exists. The failure is logged
    // once as critical, and later versions still run to version 14.
    void failingAlterIsLoggedAndLaterVersionsRun()
    {
        prepareAtVersion(9);
        {
            DbManager db;
            QList<QSqlRecord> rows;
            // Someone already added the column of version 10.
            QVERIFY(db.execQuerySync(rows, QStringLiteral("ALTER TABLE book_mark ADD COLUMN book_id INTEGER")));
        }
        LogCapture log;
        DbManager db;
        db.migrate();
        QCOMPARE(log.criticalTexts().size(), 1);
        QVERIFY(log.criticalTexts().first().contains(QLatin1String("duplicate column name")));
        QCOMPARE(schemaOf(db), finalSchema);
        QCOMPARE(versionRows(db), QStringLiteral("version=14"));
    }

    // An INSERT returns one record holding "rowid", which is 1 even though news.id is 5. A
    // single-record query with no match gives two fields, with "title" at index 1 and a null
    // value; a matching row gives three fields, readable by name. tableExists() returns (query
    // succeeded, table exists).
    void rawQueryResultForms()
    {
        DbManager db;
        db.initDb();
        QList<QSqlRecord> rows;
        QVERIFY(db.execQuerySync(rows, QStringLiteral("INSERT INTO news (id, title) VALUES (5, 'x')")));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().fieldName(0), QStringLiteral("rowid"));
        QCOMPARE(rows.first().value(0).toInt(), 1); // news.id is not the rowid

        QSqlRecord one;
        QVERIFY(db.execQuerySync(one, QStringLiteral("SELECT title, id FROM news WHERE id = 6")));
        QCOMPARE(one.count(), 2);
        QCOMPARE(one.fieldName(1), QStringLiteral("title"));
        QVERIFY(one.value(1).isNull());

        QVERIFY(db.execQuerySync(one, QStringLiteral("SELECT title, id FROM news WHERE id = 5")));
        QCOMPARE(one.count(), 3);
        QCOMPARE(one.value(QStringLiteral("title")).toString(), QStringLiteral("x"));

        QCOMPARE(db.tableExists(QStringLiteral("news")), std::make_pair(true, true));
        QCOMPARE(db.tableExists(QStringLiteral("nothing")), std::make_pair(true, false));
    }

    // A file that is not ours (wrong key, plain SQLite, garbage) is logged and
    // kept aside exactly as it was; a fresh database takes its place.
    void foreignFileIsKeptAsideAndReplaced_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addRow("other key") << "other key";
        QTest::addRow("plain SQLite") << "plain";
        QTest::addRow("garbage") << "garbage";
    }

    // Three foreign files: 8192 bytes of filler, a plain SQLite database, or one encrypted under a
    // raw key that is not the application's. Each must be kept aside unchanged while a usable
    // database replaces it.
    void foreignFileIsKeptAsideAndReplaced()
    {
        QFETCH(QString, kind);
        const QString path = appDbPath();
        if (kind == QLatin1String("garbage")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(8192, '\x5a'));
        } else {
            registerSqlCipherDriver();
            const QString name = QUuid::createUuid().toString();
            {
                // A unique connection name avoids clashing with other connections. removeDatabase
                // is called only after the inner block has released every handle to it.
                QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITECIPHER"), name);
                other.setDatabaseName(path);
                QVERIFY(other.open());
                QSqlQuery query(other);
                if (kind == QLatin1String("other key"))
                    QVERIFY(query.exec(QStringLiteral("PRAGMA key=\"x'%1'\"").arg(QStringLiteral("AB").repeated(32))));
                QVERIFY(query.exec(QStringLiteral("CREATE TABLE settings (key, value)")));
                QVERIFY(query.exec(QStringLiteral("INSERT INTO settings VALUES ('keep', 'me')")));
                other.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
        const QByteArray before = fileHash(path);

        LogCapture log;
        QString kept;
        {
            DbManager db;
            db.initDb();
            // The path the foreign file was moved to, ending in ".damaged-" followed by a suffix.
            kept = db.setAsidePath();
            // A fresh database in its place: the reader can store again.
            QVERIFY(db.isReadable());
            QVERIFY(db.updateDefaultTextSize(14));
            QCOMPARE(db.getDefaultTextSize(), 14);
        }
        // The foreign file is kept aside, byte for byte, never written to.
        QVERIFY(log.criticalTexts().first().startsWith(QLatin1String("The application database cannot be read:")));
        QVERIFY(kept.startsWith(path + QStringLiteral(".damaged-")));
        QCOMPARE(fileHash(kept), before);
        // The path now holds a different, fresh database.
        QVERIFY(fileHash(path) != before);
    }

    // The program stopped with pages in the log, and the file then took damage
    // where the log does not cover it. The file is set aside with its log, both
    // as they were; the fresh file beside them gets no page of that log.
    void damagedFileIsKeptAsideWithItsLog()
    {
        // Sixty news items of long text make the file many pages long, so the damage written later
        // lies in pages of the main file.
        const QString path = appDbPath();
        {
            DbManager db;
            db.initDb();
            for (uint id = 1; id <= 60; ++id) {
                NewsItem item;
                item.setId(id);
                item.setTitle(QStringLiteral("Янгилик %1").arg(id));
                item.setContent(QStringLiteral("матн ").repeated(200));
                QVERIFY(db.saveNews(item));
            }
        }
        {
            // The last run's page, in the log only: the connection ends as a crash would leave it.
            QSqlDatabase last = addEncryptedConnection(path);
            // Opened with the application's key. The REPLACE then lands in the write-ahead log,
            // and leaveLogOnClose keeps that log in place when the connection closes.
            QVERIFY(openEncrypted(last, QByteArray(appDbKey)).ok());
            QSqlQuery query(last);
            QVERIFY(query.exec(QStringLiteral("REPLACE INTO settings (key, value) VALUES ('text_size', '19')")));
            query.finish();
            qobject_cast<SqlCipherDriver*>(last.driver())->leaveLogOnClose();
            const QString name = last.connectionName();
            last.close();
            last = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
        }
        const QString logPath = path + QStringLiteral("-wal");
        // The log must hold pages, or the case would not cover a file with a pending log.
        QVERIFY(QFileInfo(logPath).size() > 0);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Seeks three pages before the end and overwrites two pages with filler, leaving the
            // last page intact.
            QVERIFY(file.seek(file.size() - 3 * 4096));
            file.write(QByteArray(2 * 4096, '\x33'));
        }
        const QByteArray before = fileHash(path);
        const QByteArray logBefore = fileHash(logPath);

        LogCapture log;
        QString kept;
        {
            DbManager db;
            db.initDb();
            kept = db.setAsidePath();
            QVERIFY(db.isReadable());
            // The fresh file starts with no text size and no news: neither the 19 in the old log
            // nor the old rows reach it.
            QCOMPARE(db.getDefaultTextSize(), 0);
            QVERIFY(db.updateDefaultTextSize(14));
            const QList<NewsItem*> news = db.getNewsList();
            QVERIFY(news.isEmpty());
        }
        QVERIFY(log.criticalTexts().first().startsWith(QLatin1String("The application database cannot be read:")));
        QVERIFY(kept.startsWith(path + QStringLiteral(".damaged-")));
        QCOMPARE(fileHash(kept), before);
        // The log is kept beside the set-aside file under the same name plus "-wal", identical to
        // before.
        QCOMPARE(fileHash(kept + QStringLiteral("-wal")), logBefore);
        // A later start finds nothing to set aside, keeps the size stored in the fresh file, and
        // passes quick_check. Row 1 is the first result row.
        DbManager db;
        db.initDb();
        QVERIFY(db.setAsidePath().isEmpty());
        QCOMPARE(db.getDefaultTextSize(), 14);
        QList<QSqlRecord> check;
        QVERIFY(db.execQuerySync(check, QStringLiteral("PRAGMA quick_check")));
        QCOMPARE(check.value(1).value(0).toString(), QStringLiteral("ok"));
    }

    // A file of a version before has a rollback journal. Sound, it switches to
    // the write-ahead log at the start's check; damaged, it is set aside byte
    // for byte: the switch, a write, never reaches it.
    void aFileOfAVersionBeforeSwitchesToTheLogOnlyWhenSound_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::addRow("sound") << false;
        QTest::addRow("damaged page") << true;
    }

    // The file is switched to a TRUNCATE journal and optionally damaged one page, two pages before
    // its end. Merely constructing a manager must neither change the mode nor alter the bytes;
    // only initDb() does.
    void aFileOfAVersionBeforeSwitchesToTheLogOnlyWhenSound()
    {
        QFETCH(bool, damaged);
        const QString path = appDbPath();
        {
            DbManager db;
            db.initDb();
            for (uint id = 1; id <= 40; ++id) {
                NewsItem item;
                item.setId(id);
                item.setContent(QStringLiteral("матн ").repeated(200));
                QVERIFY(db.saveNews(item));
            }
            QList<QSqlRecord> rows;
            QVERIFY(db.execQuerySync(rows, QStringLiteral("PRAGMA journal_mode=TRUNCATE")));
        }
        if (damaged) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(file.size() - 2 * 4096));
            file.write(QByteArray(4096, '\x33'));
        }
        const QByteArray before = fileHash(path);
        // Reads the journal mode from result row 1.
        const auto journalMode = [](DbManager& db) {
            QList<QSqlRecord> rows;
            db.execQuerySync(rows, QStringLiteral("PRAGMA journal_mode"));
            return rows.value(1).value(0).toString();
        };
        DbManager db;
        QCOMPARE(journalMode(db), QStringLiteral("truncate"));
        QCOMPARE(fileHash(path), before);
        db.initDb();
        // The mode is "wal" in both cases: the sound file was switched, and in the damaged case a
        // fresh file took the old one's place.
        QCOMPARE(journalMode(db), QStringLiteral("wal"));
        QCOMPARE(db.setAsidePath().isEmpty(), !damaged);
        if (damaged)
            QCOMPARE(fileHash(db.setAsidePath()), before);
    }

    // The copy kept during a migration is the whole database, also when the
    // last changes are still in the log (another connection is open).
    void theKeptCopyHoldsThePagesOfTheLog()
    {
        prepareAtVersion(9);
        DbManager open;
        QList<QSqlRecord> rows;
        QVERIFY(open.execQuerySync(rows, QStringLiteral("INSERT INTO settings (key, value) VALUES ('mark', 'log')")));
        QVERIFY(QFileInfo(appDbPath() + QStringLiteral("-wal")).size() > 0);
        execAll({ QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON settings WHEN NEW.key = 'version' "
                                 "AND NEW.value = '10' BEGIN SELECT RAISE(ABORT, 'refused'); END") });
        {
            DbManager db;
            db.migrate();
            // The failed version 10 leaves the mark row and version 9 as they were.
            QCOMPARE(versionRows(db), QStringLiteral("mark=log;version=9"));
        }
        QVERIFY(QFile::exists(copyPath()));
        // Reading 'mark' from the copy proves the copy includes the pages that were still in the
        // log.
        QSqlDatabase copy = addEncryptedConnection(copyPath());
        QVERIFY(openEncrypted(copy, QByteArray(appDbKey)).ok());
        {
            QSqlQuery query(copy);
            QVERIFY(query.exec(QStringLiteral("SELECT value FROM settings WHERE key = 'mark'")));
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toString(), QStringLiteral("log"));
        }
        // The handle is released before removeDatabase, so the named connection can be removed.
        const QString name = copy.connectionName();
        copy.close();
        copy = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
};

// Runs the test class without a GUI application object.
QTEST_GUILESS_MAIN(TestMigration)
#include "tst_migration.moc"
