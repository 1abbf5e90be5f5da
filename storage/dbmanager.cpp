/*
 * Owns the application database ravsal.db in the db folder under the data path. The constructor
 * opens it with the shared key; initDb checks and upgrades it; the typed operations read and write
 * bookmarks, the profile, books and news. initDb sets a damaged file aside and reopens a fresh
 * one. migrate then applies the versions loaded from the migration XML resource, one transaction
 * each, starting after the stored or schema-derived version, and keeps a copy of the file until
 * all of them succeed. Every typed operation goes through run, which names a stored statement by
 * document and id, binds values, optionally wraps the statement in a transaction and hands the
 * result to a reader.
 */
#include "dbmanager.h"
#include "accountsyncstore.h"
#include "databasefiles.h"
#include "encryptedconnection.h"
#include "logmacros.h"
#include "paths.h"
#include "sqlcipher/sqlcipherdriver.h"
#include "sqlmap.h"
#include "storagelogging.h"
#include "storedstatement.h"

#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

// This is passed as the key to openEncrypted here and in DbIntroManager::openDb, so both files are
// opened with it.
const char appDbKey[] = "9C8E37E0D76D50E08F1A1B0B19A17D0B4E36D271D8E95A6EF124C8E21A8F4C58";

namespace {

// These are document names of the stored statements that run looks up, one per area of the typed
// operations.
const char bookmarkDoc[] = "bookmark";
const char profileDoc[] = "profile";
const char booksDoc[] = "books";
const char newsDoc[] = "news";
}

DbManager::DbManager(QObject* parent)
    : QObject(parent)
{
    // Only the connection is opened here; the schema is checked and upgraded only when initDb is
    // called.
    if (openDb(m_db, QStringLiteral("ravsal.db")))
        lDebug(dbManagerLog) << "DB is opened:";
    else
        lCritical(dbManagerLog) << "Failed to open DB" << QStringLiteral("ravsal.db");
}

DbManager::~DbManager()
{
    // As in DbIntroManager's destructor, the handle is emptied before removeDatabase so that no
    // copy of the connection is still in use.
    const QString name = m_db.connectionName();
    m_db.close();
    m_db = QSqlDatabase();
    if (!name.isEmpty())
        QSqlDatabase::removeDatabase(name);
}

bool DbManager::openDb(QSqlDatabase& connection, const QString& fileName)
{
    lDebug(dbManagerLog) << "open DB [BEGIN]";
    const QString data = dataPath();
    // mkdir leaves an existing folder alone; "db" and the file name are appended directly to
    // dataPath().
    QDir(data).mkdir(QStringLiteral("db"));

    const QString path = QStringLiteral("%1%2/%3").arg(data, QStringLiteral("db"), fileName);
    // The size is read before the connection is added. A missing or zero-length file counts as new
    // and gets the write-ahead log at once.
    const bool existing = QFileInfo(path).size() > 0;
    connection = addEncryptedConnection(path);
    const EncryptedOpen opened = openEncrypted(connection, QByteArray(appDbKey));
    if (opened.failed == EncryptedOpen::Step::Open) {
        lCritical(dbManagerLog) << opened.error.text() << path;
        return false;
    }
    if (opened.failed == EncryptedOpen::Step::Key)
        lCritical(dbManagerLog) << QStringLiteral("bool DbManager::openDb(QSqlDatabase&, const QString&)") << ";"
                                << opened.error << ";" << opened.statement;
    // The journal is chosen only when opened.ok() holds. A Key failure is logged above, and the
    // method still returns true.
    if (opened.ok())
        chooseJournal(connection, existing);
    lDebug(dbManagerLog) << "database:" << path;
    lDebug(dbManagerLog) << "open DB [END]";
    return true;
}

void DbManager::chooseJournal(QSqlDatabase& connection, bool existing)
{
    // A write-ahead log: the window's and the network thread's connections read
    // while the other writes, and writers wait for each other inside SQLite (the
    // busy time-out). A commit appends to the log instead of writing a journal
    // and the file: a sync page costs one write. A new file has it from the
    // start; a file of a version before is switched by initDb once it has passed
    // its check (the switch writes the file, and a damaged one is set aside as it
    // was). Until then its journal is emptied at each commit rather than deleted.
    QSqlQuery journal(connection);
    // Example: an existing file whose mode reads "delete" is set to TRUNCATE, a file already in
    // "wal" stays in WAL, and a new file goes to WAL straight away.
    bool logged = !existing;
    if (existing && journal.exec(QStringLiteral("PRAGMA journal_mode")) && journal.next())
        logged = journal.value(0).toString() == QLatin1String("wal");
    journal.finish();
    const QString statement
        = logged ? QStringLiteral("PRAGMA journal_mode=WAL") : QStringLiteral("PRAGMA journal_mode=TRUNCATE");
    // A refused change is logged only at debug level, and the file keeps its previous mode.
    if (!journal.exec(statement))
        lDebug(dbManagerLog) << "journal mode unchanged:" << journal.lastError().text();
}

void DbManager::checkError(bool ok, const QString& functionSignature, const QSqlQuery& query) const
{
    if (ok)
        return;
    lCritical(dbManagerLog) << functionSignature << ";" << query.lastError() << ";" << query.lastQuery();
}

// ---------------------------------------------------------------- schema ---

void DbManager::initDb()
{
    lDebug(dbManagerLog) << "Init DB [BEGIN]";
    // A file that passes the check is switched to WAL in the else branch, because existing=false
    // forces it. A damaged file is moved away, and the fresh file that openDb reopens is new, so
    // it already gets WAL there.
    if (isDamagedFile())
        m_setAsidePath = setAsideDamagedFile();
    else if (m_db.isOpen())
        chooseJournal(m_db, false);
    migrate();
    lDebug(dbManagerLog) << "Init DB [END]";
}

bool DbManager::isDamagedFile()
{
    // A closed connection or an empty (new) file is not checked and counts as sound.
    if (!m_db.isOpen() || QFileInfo(m_db.databaseName()).size() == 0)
        return false;
    QSqlQuery query(m_db);
    QList<QSqlRecord> rows;
    // Noise, another key or a foreign file fail here; damaged pages in the check.
    const bool ok = StoredStatement::execRaw(query, rows, QStringLiteral("PRAGMA quick_check"));
    if (ok && rows.size() == 2 && rows.at(1).value(0).toString() == QLatin1String("ok"))
        return false;
    lCritical(dbManagerLog) << "The application database cannot be read:"
                            << (ok ? rows.value(1).value(0).toString() : query.lastError().text());
    return true;
}

QString DbManager::setAsideDamagedFile()
{
    const QString path = m_db.databaseName();
    const QString name = m_db.connectionName();
    // Kept as they are: closing would otherwise move the log into the damaged file.
    if (auto* driver = qobject_cast<SqlCipherDriver*>(m_db.driver()))
        driver->leaveLogOnClose();
    m_db.close();
    // The handle is emptied before removeDatabase so that the connection is no longer in use when
    // it is removed and the file is moved.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    const QString kept
        = path + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The journal and log go with it: a log left beside the fresh file would be applied to it.
    QString error;
    const bool moved = DatabaseFiles::setAside(path, kept, error);
    // error can hold a message even when the move succeeded, so it is logged independently of
    // moved.
    if (!error.isEmpty())
        lWarning(dbManagerLog) << error;
    if (!moved)
        lCritical(dbManagerLog) << "The damaged application database could not be set aside:" << path;
    else
        lWarning(dbManagerLog) << "The damaged application database is kept as" << kept << "; a new one is made";
    // The file is reopened under the same name in the db folder where openDb first opened it. The
    // file is new now, so it starts in WAL.
    openDb(m_db, QFileInfo(path).fileName());
    // An empty string tells initDb that nothing was set aside.
    return moved ? kept : QString();
}

QJsonDocument DbManager::loadMigrations() const
{
    initSqlMaps();
    // This reads :/resources/xml/migration.xml. A missing or unparsable file yields an empty
    // document whose array is empty, so migrate applies nothing.
    QFile file(QStringLiteral(":/resources/xml/%1.%2").arg(QStringLiteral("migration"), QStringLiteral("xml")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QJsonDocument();
    QDomDocument document(QStringLiteral("migration"));
    if (!document.setContent(&file))
        return QJsonDocument();

    QJsonArray versions;
    // Each element child of the root is one version, in document order. firstVersionToApply and
    // migrate count versions by their index in the returned array.
    for (QDomNode node = document.documentElement().firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (!node.isElement())
            continue;
        const QDomElement version = node.toElement();
        QJsonArray queries;
        for (QDomNode child = version.firstChild(); !child.isNull(); child = child.nextSibling()) {
            const QDomElement statement = child.toElement();
            QString sql = child.toElement().text().trimmed();
            // Newlines become spaces, so a multi-line statement reaches execQuerySync as one line.
            sql.replace(QLatin1Char('\n'), QLatin1Char(' '));
            queries.append(QJsonObject {
                { QStringLiteral("id"), statement.attribute(QStringLiteral("id")) },
                { QStringLiteral("sql"), sql },
            });
        }
        versions.append(QJsonObject {
            { QStringLiteral("id"), version.attribute(QStringLiteral("id")) },
            { QStringLiteral("queries"), queries },
        });
    }
    return QJsonDocument(versions);
}

bool DbManager::execQuerySync(QList<QSqlRecord>& records, const QString& sql)
{
    QSqlQuery query(m_db);
    const bool ok = StoredStatement::execRaw(query, records, sql);
    checkError(ok, QStringLiteral("bool DbManager::execQuerySync(QList<QSqlRecord>&, const QString&)"), query);
    return ok;
}

bool DbManager::execQuerySync(QSqlRecord& record, const QString& sql)
{
    QSqlQuery query(m_db);
    const bool ok = StoredStatement::execRaw(query, record, sql);
    checkError(ok, QStringLiteral("bool DbManager::execQuerySync(QSqlRecord&, const QString&)"), query);
    return ok;
}

std::pair<bool, bool> DbManager::tableExists(const QString& name)
{
    QSqlRecord record;
    if (!execQuerySync(record, StoredStatement::tableExistsSql(name)))
        return { false, false };
    return { true, !record.value(QStringLiteral("name")).isNull() };
}

// This returns false when settings is missing or the query fails. It returns true with value left
// empty when the last record has no value column. The value comes from records.last(), so if there
// are several version rows the last one wins.
bool DbManager::readVersionRow(std::optional<QVariant>& value)
{
    value.reset();
    const auto settings = tableExists(QStringLiteral("settings"));
    if (!settings.first || !settings.second)
        return false;
    QList<QSqlRecord> records;
    if (!execQuerySync(records, QStringLiteral("SELECT value FROM settings WHERE key = 'version'")))
        return false;
    const QSqlRecord last = records.last();
    if (last.contains(QStringLiteral("value")))
        value = last.value(QStringLiteral("value"));
    return true;
}

// The value is converted with toInt, so a non-numeric text also reads as 0 while ok stays true;
// storedVersion is stricter.
int DbManager::getDbVersion(bool& ok)
{
    std::optional<QVariant> value;
    ok = readVersionRow(value);
    // A readable table without the row reads as version 0.
    if (!ok || !value)
        return 0;
    ok = !value->isNull();
    return value->toInt();
}

bool DbManager::isReadable()
{
    // Readable means open and holding the settings table; a failed lookup counts as unreadable.
    if (!m_db.isOpen())
        return false;
    const auto settings = tableExists(QStringLiteral("settings"));
    return settings.first && settings.second;
}

SchemaHistory::Schema DbManager::readSchema()
{
    // Maps each lower-cased table name to its lower-cased column names, for SchemaHistory to
    // compare against migration statements.
    SchemaHistory::Schema schema;
    QList<QSqlRecord> tables;
    if (!execQuerySync(tables, getSqlQuery(QStringLiteral("schema"), QStringLiteral("selectTables"))))
        return schema;
    // Record 0 is skipped here and in the column loop, matching isDamagedFile's use of rows.at(1).
    for (int i = 1; i < tables.size(); ++i) {
        const QString table = tables.at(i).value(QStringLiteral("name")).toString();
        QString quoted = table;
        // Single quotes are doubled before the name is put into selectColumns with arg; a table
        // named o'k becomes o''k.
        quoted.replace(QLatin1Char('\''), QLatin1String("''"));
        QList<QSqlRecord> columns;
        execQuerySync(columns, getSqlQuery(QStringLiteral("schema"), QStringLiteral("selectColumns")).arg(quoted));
        // operator[] creates the entry, so a table whose columns fail to load still appears, with
        // no columns.
        QSet<QString>& names = schema[table.toLower()];
        for (int c = 1; c < columns.size(); ++c)
            names.insert(columns.at(c).value(QStringLiteral("name")).toString().toLower());
    }
    return schema;
}

std::optional<int> DbManager::storedVersion()
{
    std::optional<QVariant> value;
    if (!readVersionRow(value) || !value || value->isNull())
        return std::nullopt;
    bool isNumber = false;
    // The text must be a whole non-negative number: " 7 " reads as 7, while "7a", "" and "-1" give
    // nullopt.
    const int version = value->toString().trimmed().toInt(&isNumber);
    if (!isNumber || version < 0)
        return std::nullopt;
    return version;
}

bool DbManager::writeVersionRow(int number)
{
    QList<QSqlRecord> records;
    // The number is stored as text; storedVersion trims and parses it back.
    return execQuerySync(
        records, QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES ('version', '%1');").arg(number));
}

bool DbManager::applyVersion(const QJsonObject& version)
{
    // The id attribute is text, so a missing or non-numeric id gives version 0.
    const int number = version.value(QStringLiteral("id")).toString().toInt();
    // All statements of a version share one transaction with its version row, so a version is
    // either fully in place or rolled back.
    if (!m_db.transaction()) {
        lCritical(dbManagerLog) << "No transaction for the schema update:" << m_db.lastError().text();
        return false;
    }
    bool ok = true;
    const QJsonArray queries = version.value(QStringLiteral("queries")).toArray();
    for (const QJsonValue& entry : queries) {
        const QJsonObject query = entry.toObject();
        lDebug(dbManagerLog).noquote()
            << QStringLiteral("Migration (%1): %2").arg(number).arg(query.value(QStringLiteral("id")).toString());
        const QString sql = query.value(QStringLiteral("sql")).toString();
        QList<QSqlRecord> records;
        if (execQuerySync(records, sql))
            continue;
        // A table or column that is already there (added by hand or by an
        // earlier run that lost its version row) is what the step wanted.
        if (SchemaHistory::effectPresent(sql, readSchema())) {
            lWarning(dbManagerLog).noquote() << QStringLiteral("Version %1: already in place").arg(number);
            continue;
        }
        ok = false;
        break;
    }
    // The version row is written only if every statement passed or was already in place, and
    // inside the same transaction.
    ok = ok && writeVersionRow(number);
    ok = ok && m_db.commit();
    if (!ok) {
        // Rollback also runs after a failed commit, so no transaction stays open for the next
        // version.
        m_db.rollback();
        lCritical(dbManagerLog).noquote() << QStringLiteral("Version %1 failed and was rolled back").arg(number);
    }
    return ok;
}

int DbManager::firstVersionToApply(const QJsonArray& versions)
{
    // A valid stored version n means versions up to index n are in place, so the next index is
    // n+1; for example, stored 3 starts at 4.
    if (const std::optional<int> stored = storedVersion())
        return *stored + 1;
    const SchemaHistory::Schema schema = readSchema();
    // No table at all: a new file (or one we cannot read) starts from the beginning.
    if (schema.isEmpty())
        return 0;
    // Tables without the settings table that holds the version row: the first
    // version creates it, the rest is read from the schema below.
    if (!schema.contains(QStringLiteral("settings"))
        && !(versions.at(0).isObject() && applyVersion(versions.at(0).toObject())))
        return 0;
    // The version row is missing or damaged but the tables are there: running
    // the history from the start would drop the profile (version 3).
    const int derived = SchemaHistory::derivedVersion(versions, schema);
    lWarning(dbManagerLog) << "The version row is missing or damaged; the schema says version" << derived;
    // The derived number is written in its own transaction. A value below 0 writes nothing and
    // returns 0, so everything runs. Example: derived 4 writes '4', and migration continues at
    // index 5.
    if (derived >= 0 && m_db.transaction()) {
        if (!(writeVersionRow(derived) && m_db.commit()))
            m_db.rollback();
    }
    return derived + 1;
}

QString DbManager::migrationCopyPath() const
{
    // The copy sits beside the database file, for example ravsal.db.before-migration.
    return m_db.databaseName() + QStringLiteral(".before-migration");
}

void DbManager::migrate()
{
    lDebug(dbManagerLog) << "Migration [BEGIN]";
    const QJsonArray versions = loadMigrations().array();
    const int first = firstVersionToApply(versions);

    // Keep the file as it was until every version is in. A copy left by an
    // earlier failed run is older and stays. The log is moved into the file
    // first, so that the copy is the whole database.
    const QString copy = migrationCopyPath();
    const bool existingFile = QFileInfo(m_db.databaseName()).size() > 0;
    QString copyError;
    // A copy is made only when something will be applied, the file has content and no older copy
    // exists; a new empty file needs none.
    if (first < versions.size() && existingFile && !QFile::exists(copy)) {
        DatabaseFiles::checkpoint(m_db);
        if (!DatabaseFiles::copy(m_db.databaseName(), copy, copyError))
            lWarning(dbManagerLog) << "Could not keep a copy of the database at" << copy;
    }

    // lastGood is the index of the last version known to be in place, which is reported if a later
    // one fails. With first 5 and version 6 failing, it reads 5.
    int lastGood = first - 1;
    bool complete = true;
    for (int i = first; i < versions.size(); ++i) {
        // Entries that are not objects are skipped without stopping the run.
        if (!versions.at(i).isObject())
            continue;
        if (!applyVersion(versions.at(i).toObject())) {
            lCritical(dbManagerLog) << "Schema update stopped; the database stays at version" << lastGood
                                    << "and its earlier state is kept in" << copy;
            complete = false;
            break;
        }
        lastGood = i;
    }
    // Any copy, including one left by an earlier failed run, is removed once a run finishes
    // without failure, even if nothing was applied.
    if (complete && QFile::exists(copy))
        DatabaseFiles::remove(copy, copyError);
    lDebug(dbManagerLog) << "Migration [END]";
}

// ------------------------------------------------------ typed operations ---

bool DbManager::run(const Statement& statement, const Binder& bind, const Reader& read, const QString& idList)
{
    // statement carries the document, the statement id, whether to wrap it in a transaction, and
    // the signature used in error logs. bind fills the values and read consumes the rows.
    QSqlQuery query(m_db);
    if (statement.transaction)
        m_db.transaction();
    // idList goes to StoredStatement::run along with the statement; setBookmark passes its
    // comma-joined hadith ids this way.
    bool ok = StoredStatement::run(query, QLatin1String(statement.document), QLatin1String(statement.id), bind, idList);
    if (statement.transaction) {
        // A failed COMMIT would leave the transaction open for every later call.
        ok = ok && m_db.commit();
        if (!ok)
            m_db.rollback();
    }
    checkError(ok, QLatin1String(statement.signature), query);
    // read runs only after success and after the commit, so a reader never sees a statement that
    // was rolled back.
    if (ok && read) {
        read(query);
        // A row that fails to come back ends the read early: say so.
        checkError(!query.lastError().isValid(), QLatin1String(statement.signature), query);
    }
    return ok;
}

void DbManager::insertHadith_Bookmark(uint hadithId, uint bookId)
{
    run({ bookmarkDoc, "insertBookmark", true, "void DbManager::insertHadith_Bookmark(uint, uint)" },
        [&](QSqlQuery& query) {
            query.bindValue(QStringLiteral(":hadith_id"), hadithId);
            query.bindValue(QStringLiteral(":book_id"), bookId);
        });
}

void DbManager::deleteHadith_Bookmark(uint hadithId, uint bookId)
{
    run({ bookmarkDoc, "deleteBookmark", true, "void DbManager::deleteHadith_Bookmark(uint, uint)" },
        [&](QSqlQuery& query) {
            query.bindValue(QStringLiteral(":hadith_id"), hadithId);
            query.bindValue(QStringLiteral(":book_id"), bookId);
        });
}

QString DbManager::getBookmarkList(uint bookId)
{
    QStringList ids;
    run(
        { bookmarkDoc, "selectBookmark", false, "QString DbManager::getBookmarkList(uint)" },
        [&](QSqlQuery& query) { query.bindValue(QStringLiteral(":book_id"), bookId); },
        [&](QSqlQuery& query) {
            while (query.next())
                ids << QString::number(query.value(QStringLiteral("hadith_id")).toUInt());
        });
    // The result is comma-joined hadith ids, for example "3,7,12". It is empty when the book has
    // no bookmarks or the query fails.
    return ids.join(QLatin1Char(','));
}

QList<Hadith*> DbManager::setBookmark(QList<Hadith*> hadiths, uint bookId)
{
    QStringList ids;
    ids.reserve(hadiths.size());
    // The ids of the given hadiths travel as the idList, for example "4,9".
    for (const Hadith* hadith : qAsConst(hadiths))
        ids << QString::number(hadith->id());
    run(
        { bookmarkDoc, "selectBookmarkIfExist", false, "QList<Hadith*> DbManager::setBookmark(QList<Hadith*>, uint)" },
        [&](QSqlQuery& query) { query.bindValue(QStringLiteral(":book_id"), bookId); },
        [&](QSqlQuery& query) {
            while (query.next()) {
                const uint id = query.value(QStringLiteral("hadith_id")).toUInt();
                for (Hadith* hadith : qAsConst(hadiths)) {
                    // Only matches are set, so a hadith that is not returned keeps its current
                    // flag and a true is never cleared here. The same pointers are returned.
                    if (hadith->id() == id)
                        hadith->setIsBookmarked(true);
                }
            }
        },
        ids.join(QLatin1Char(',')));
    return hadiths;
}

bool DbManager::isUserRegistered()
{
    bool registered = false;
    run({ profileDoc, "selectRegistered", false, "bool DbManager::isUserRegistered()" }, {}, [&](QSqlQuery& query) {
        if (query.next())
            registered = query.value(QStringLiteral("total")).toInt() > 0;
    });
    return registered;
}

Profile DbManager::getProfile(bool& ok)
{
    Profile profile;
    // ok reports only whether the query ran. With no profile row it is true, and the returned
    // profile stays default-constructed.
    ok = run({ profileDoc, "selectProfile", false, "Profile DbManager::getProfile(bool&)" }, {}, [&](QSqlQuery& query) {
        if (!query.next())
            return;
        profile.setId(query.value(QStringLiteral("id")).toULongLong());
        profile.setName(query.value(QStringLiteral("name")).toString());
        profile.setSurname(query.value(QStringLiteral("surname")).toString());
        profile.setPhone(query.value(QStringLiteral("phone")).toString());
        profile.setLogin(query.value(QStringLiteral("login")).toString());
        profile.setRegionId(query.value(QStringLiteral("region_id")).toInt());
        profile.setCityId(query.value(QStringLiteral("city_id")).toInt());
        profile.setSessionId(query.value(QStringLiteral("session_id")).toString());
        profile.setPassword(query.value(QStringLiteral("password")).toString());
    });
    return profile;
}

bool DbManager::saveProfile(const Profile& profile)
{
    return run(
        { profileDoc, "replaceProfile", true, "bool DbManager::saveProfile(const Profile&)" }, [&](QSqlQuery& query) {
            query.bindValue(QStringLiteral(":id"), profile.id());
            query.bindValue(QStringLiteral(":name"), profile.name());
            query.bindValue(QStringLiteral(":surname"), profile.surname());
            query.bindValue(QStringLiteral(":phone"), profile.phone());
            query.bindValue(QStringLiteral(":login"), profile.login());
            query.bindValue(QStringLiteral(":session_id"), profile.sessionId());
            query.bindValue(QStringLiteral(":region_id"), profile.regionId());
            query.bindValue(QStringLiteral(":city_id"), profile.cityId());
            query.bindValue(QStringLiteral(":private_key"), profile.privateKey());
            query.bindValue(QStringLiteral(":public_key"), profile.publicKey());
            query.bindValue(QStringLiteral(":password"), profile.password());
        });
}

bool DbManager::deleteProfile()
{
    return run({ profileDoc, "deleteProfile", true, "bool DbManager::deleteProfile()" }, {});
}

bool DbManager::saveBook(const Book& book)
{
    return run({ booksDoc, "insertBook", true, "bool DbManager::saveBook(const Book&)" }, [&](QSqlQuery& query) {
        query.bindValue(QStringLiteral(":id"), book.id());
        query.bindValue(QStringLiteral(":name"), book.name());
        query.bindValue(QStringLiteral(":price"), book.price());
        query.bindValue(QStringLiteral(":description"), book.description());
        query.bindValue(QStringLiteral(":purchased"), book.purchased());
        query.bindValue(QStringLiteral(":downloaded"), book.downloaded());
        query.bindValue(QStringLiteral(":token"), book.token());
        query.bindValue(QStringLiteral(":is_ready"), book.isReady());
        query.bindValue(QStringLiteral(":content"), book.content());
        query.bindValue(QStringLiteral(":last_db_version"), book.lastDbVersion());
        query.bindValue(QStringLiteral(":current_db_version"), book.currentDbVersion());
    });
}

bool DbManager::deleteBooks()
{
    return run({ booksDoc, "deleteBook", true, "bool DbManager::deleteBooks()" }, {});
}

QList<Book*> DbManager::getBookList()
{
    QList<Book*> books;
    run({ booksDoc, "selectAllBook", false, "QList<Book*> DbManager::getBookList()" }, {}, [&](QSqlQuery& query) {
        while (query.next()) {
            auto* book = new Book;
            book->setId(query.value(QStringLiteral("id")).toUInt());
            book->setName(query.value(QStringLiteral("name")).toString());
            book->setPrice(query.value(QStringLiteral("price")).toUInt());
            book->setDescription(query.value(QStringLiteral("description")).toString());
            book->setPurchased(query.value(QStringLiteral("purchased")).toBool());
            book->setIsReady(query.value(QStringLiteral("is_ready")).toBool());
            book->setContent(query.value(QStringLiteral("content")).toString());
            book->setCurrentDbVersion(query.value(QStringLiteral("current_db_version")).toUInt());
            book->setLastDbVersion(query.value(QStringLiteral("last_db_version")).toUInt());
            // Downloaded means the file is there too: the shelf labels the book by it.
            book->setDownloaded(
                query.value(QStringLiteral("downloaded")).toBool() && QFile::exists(bookFilePath(book->id())));
            books.append(book);
        }
    });
    return books;
}

Book DbManager::getBook(quint32 id)
{
    Book book;
    run(
        { booksDoc, "selectBook", false, "Book DbManager::getBook(quint32)" },
        [&](QSqlQuery& query) { query.bindValue(QStringLiteral(":id"), id); },
        [&](QSqlQuery& query) {
            if (!query.next())
                return;
            book.setId(query.value(QStringLiteral("id")).toUInt());
            book.setName(query.value(QStringLiteral("name")).toString());
            book.setPrice(query.value(QStringLiteral("price")).toUInt());
            book.setLastDbVersion(query.value(QStringLiteral("last_db_version")).toUInt());
            book.setCurrentDbVersion(query.value(QStringLiteral("current_db_version")).toUInt());
            book.setPurchased(query.value(QStringLiteral("purchased")).toBool());
            book.setIsReady(query.value(QStringLiteral("is_ready")).toBool());
            book.setToken(query.value(QStringLiteral("token")).toByteArray());
            const QString content = query.value(QStringLiteral("content")).toString();
            book.setContent(content);
            // The description becomes HTML: the stored description, a bold translated heading,
            // then the content as stored.
            book.setDescription(
                QStringLiteral("<p style='text-indent: 30px'>%1</p><p style='text-indent: "
                               "30px'><b>%2</b></p>%3")
                    .arg(query.value(QStringLiteral("description")).toString(), tr("Мундарижа"), content));
            const bool fileExists = QFile::exists(bookFilePath(book.id()));
            book.setDownloaded(fileExists && query.value(QStringLiteral("downloaded")).toBool());
            book.setImagePath(shownCoverUrl(book.id()));
        });
    return book;
}

bool DbManager::saveBookToken(quint32 id, const QByteArray& token)
{
    return run({ booksDoc, "updateBookToken", true, "bool DbManager::saveBookToken(quint32, const QByteArray&)" },
        [&](QSqlQuery& query) {
            query.bindValue(QStringLiteral(":id"), id);
            query.bindValue(QStringLiteral(":token"), token);
        });
}

bool DbManager::saveBookCurrentVersion(quint32 id, quint32 version)
{
    return run(
        { booksDoc, "updateBookCurrentVersion", true, "bool DbManager::saveBookCurrentVersion(quint32, quint32)" },
        [&](QSqlQuery& query) {
            query.bindValue(QStringLiteral(":id"), id);
            query.bindValue(QStringLiteral(":current_db_version"), version);
        });
}

bool DbManager::setBookDownloadStatus(quint32 id, bool downloaded)
{
    // Unlike the other book writes, this one runs without a transaction of its own.
    return run({ booksDoc, "updateBookDownload", false, "bool DbManager::setBookDownloadStatus(quint32, bool)" },
        [&](QSqlQuery& query) {
            query.bindValue(QStringLiteral(":id"), id);
            query.bindValue(QStringLiteral(":downloaded"), downloaded);
        });
}

bool DbManager::keepAccountBooks(quint64 userId)
{
    return run({ booksDoc, "keepAccountBooks", true, "bool DbManager::keepAccountBooks(quint64)" },
        [&](QSqlQuery& query) { query.bindValue(QStringLiteral(":user_id"), userId); });
}

bool DbManager::restoreAccountBooks(quint64 userId)
{
    return run({ booksDoc, "restoreAccountBooks", true, "bool DbManager::restoreAccountBooks(quint64)" },
        [&](QSqlQuery& query) { query.bindValue(QStringLiteral(":user_id"), userId); });
}

bool DbManager::keepSignedInAccountBooks()
{
    bool ok = false;
    const quint64 userId = getProfile(ok).id();
    // A failed profile read or an id of 0 keeps nothing and returns false.
    return ok && userId != 0 && keepAccountBooks(userId);
}

void DbManager::signOutAccount()
{
    // Bookmarks, notes and places stay shown. Should another account sign in
    // here, they are put away for this one then (AccountSyncStore::beginAccount).
    keepSignedInAccountBooks();
    deleteProfile();
    deleteBooks();
}

bool DbManager::endSession()
{
    // Books are kept before the session ends; whether keeping succeeds does not affect the
    // returned value.
    keepSignedInAccountBooks();
    return run({ profileDoc, "endSession", true, "bool DbManager::endSession()" }, {});
}

bool DbManager::putAsideShelf(quint64 userId)
{
    // Books are deleted only after they were kept for userId.
    return keepAccountBooks(userId) && deleteBooks();
}

bool DbManager::saveNews(const NewsItem& news)
{
    return run({ newsDoc, "insertNews", false, "bool DbManager::saveNews(const NewsItem&)" }, [&](QSqlQuery& query) {
        query.bindValue(QStringLiteral(":id"), news.id());
        query.bindValue(QStringLiteral(":title"), news.title());
        query.bindValue(QStringLiteral(":content"), news.content());
        query.bindValue(QStringLiteral(":add_on"), news.addOn());
        query.bindValue(QStringLiteral(":expire_on"), news.expireOn());
    });
}

QList<NewsItem*> DbManager::getNewsList()
{
    QList<NewsItem*> items;
    run({ newsDoc, "selectAllNews", false, "QList<NewsItem*> DbManager::getNewsList()" }, {}, [&](QSqlQuery& query) {
        while (query.next()) {
            auto* item = new NewsItem;
            item->setId(query.value(QStringLiteral("id")).toUInt());
            item->setTitle(query.value(QStringLiteral("title")).toString());
            // Content is not loaded with the list; getNewsContent reads it per id.
            item->setAddOn(query.value(QStringLiteral("add_on")).toULongLong());
            item->setExpireOn(query.value(QStringLiteral("expire_on")).toULongLong());
            items.append(item);
        }
    });
    return items;
}

QString DbManager::getNewsContent(quint32 id)
{
    QString content;
    run(
        { newsDoc, "selectOneNews", false, "QString DbManager::getNewsContent(quint32)" },
        [&](QSqlQuery& query) { query.bindValue(QStringLiteral(":id"), id); },
        [&](QSqlQuery& query) {
            // An unknown id or a failed query gives an empty string.
            if (query.next())
                content = query.value(QStringLiteral("content")).toString();
        });
    return content;
}
