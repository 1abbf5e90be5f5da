/*
 * Opens the encrypted muqaddima.db from the books folder under the data path on first use and
 * reads its articles through stored statements of the "muqaddima" document. ensureOpen runs before
 * each read and retries the open for as long as the connection stays closed; the mutex then
 * serializes the query itself. A search binds the keyword escaped by likeLiteral, and getIntroItem
 * passes the formatted article through highlightOutsideTags, so only the text between tags and
 * entities is marked. The destructor unregisters the named connection so that QSqlDatabase's
 * registry does not keep it.
 */
#include "dbintromanager.h"
#include "dbmanager.h"
#include "encryptedconnection.h"
#include "logmacros.h"
#include "paths.h"
#include "sqlcipher/sqlcipherdriver.h"
#include "storagelogging.h"
#include "storedstatement.h"
#include "textformat.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

DbIntroManager::DbIntroManager(QObject* parent)
    : QObject(parent)
{
}

DbIntroManager::~DbIntroManager()
{
    // The name is read before m_db is emptied, so removeDatabase runs only once no handle here
    // still refers to the connection; otherwise Qt reports the connection as still in use.
    const QString name = m_db.connectionName();
    m_db.close();
    m_db = QSqlDatabase();
    if (!name.isEmpty())
        QSqlDatabase::removeDatabase(name);
}

bool DbIntroManager::openDb(QSqlDatabase& connection, const QString& fileName)
{
    lDebug(dbIntroManagerLog) << "opened intro DB [BEGIN]";
    const QString data = dataPath();
    // mkdir does nothing when the folder already exists. The path below appends "books/" straight
    // to dataPath() and adds no separator of its own.
    QDir(data).mkdir(QStringLiteral("books"));

    // A connection left by an earlier call is dropped and unregistered before a new one is added,
    // so repeated calls do not pile up connections.
    const QString previous = connection.connectionName();
    connection = QSqlDatabase();
    if (!previous.isEmpty())
        QSqlDatabase::removeDatabase(previous);
    const QString path = QStringLiteral("%1books/%2").arg(data, fileName);
    // The connection is registered before the existence check. On a missing file m_db therefore
    // stays closed, and ensureOpen tries again on the next read.
    connection = addEncryptedConnection(path);
    if (!QFile::exists(path)) {
        lWarning(dbIntroManagerLog) << "db not exsit:" << path; // kept as written: logs and tests match this text
        return false;
    }
    const EncryptedOpen opened = openEncrypted(connection, QByteArray(appDbKey));
    // Only a failed open returns false here; a Key failure is logged below and the method still
    // returns true.
    if (opened.failed == EncryptedOpen::Step::Open) {
        lCritical(dbIntroManagerLog) << opened.error.text() << path;
        return false;
    }
    if (opened.failed == EncryptedOpen::Step::Key)
        lCritical(dbIntroManagerLog) << QStringLiteral("bool DbIntroManager::openDb(QSqlDatabase&, const QString&)")
                                     << ";" << opened.error << ";" << opened.statement;
    lDebug(dbIntroManagerLog) << "database:" << path;
    lDebug(dbIntroManagerLog) << "open intro DB [END]";
    return true;
}

void DbIntroManager::ensureOpen()
{
    if (!m_db.isOpen())
        openDb(m_db, QStringLiteral("muqaddima.db"));
}

void DbIntroManager::checkError(bool ok, const QString& functionSignature, const QSqlQuery& query) const
{
    if (ok)
        return;
    lCritical(dbIntroManagerLog) << functionSignature << ";" << query.lastError() << ";" << query.lastQuery();
}

// The keyword is matched as typed: "%" and "_" are not LIKE's wildcards here.
QString DbIntroManager::likeLiteral(QString keyword)
{
    // Backslashes are escaped first; escaping them after "%" and "_" would double the backslashes
    // just added. For example, 50%_a\b becomes 50\%\_a\\b.
    keyword.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    keyword.replace(QLatin1Char('%'), QLatin1String("\\%"));
    keyword.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return keyword;
}

QList<IntroItem*> DbIntroManager::getIntroItemList(const QString& keyword)
{
    ensureOpen();
    QMutexLocker lock(&m_mutex);
    QList<IntroItem*> list;
    QSqlQuery query(m_db);
    // An empty keyword selects the unfiltered statement, which takes no bound value.
    const bool search = !keyword.isEmpty();
    const bool ok = StoredStatement::run(query, QStringLiteral("muqaddima"),
        search ? QStringLiteral("selectItemListSearch") : QStringLiteral("selectItemList"), [&](QSqlQuery& q) {
            if (search)
                q.addBindValue(likeLiteral(keyword));
        });
    checkError(ok, QStringLiteral("QList<IntroItem*> DbIntroManager::getIntroItemList(const QString&)"), query);
    while (ok && query.next()) {
        // Items are allocated with new and given no parent here.
        auto* item = new IntroItem;
        item->setId(query.value(QStringLiteral("id")).toUInt());
        item->setTitle(query.value(QStringLiteral("uz_title")).toString());
        list.append(item);
    }
    return list;
}

QString DbIntroManager::getIntroItem(quint32 id, const QString& keyword)
{
    ensureOpen();
    QMutexLocker lock(&m_mutex);
    QSqlQuery query(m_db);
    const bool ok = StoredStatement::run(query, QStringLiteral("muqaddima"), QStringLiteral("selectItemContent"),
        [&](QSqlQuery& q) { q.bindValue(QStringLiteral(":id"), id); });
    checkError(ok, QStringLiteral("QString DbIntroManager::getIntroItem(quint32, const QString&)"), query);
    // A failed query or an unknown id gives an empty string.
    if (!ok || !query.next())
        return QString();
    const QString text = formatTitledText(
        query.value(QStringLiteral("uz_title")).toString(), query.value(QStringLiteral("content")).toString());
    return keyword.isEmpty() ? text : highlightOutsideTags(text, keyword);
}

// Markup stays intact: a keyword such as "p" or "font" is only marked in the
// reader's text, never inside a tag.
QString DbIntroManager::highlightOutsideTags(const QString& html, const QString& keyword)
{
    if (keyword.isEmpty())
        return html;
    // The highlight wraps the keyword exactly as given. QString::replace below is case-sensitive
    // by default, so "Kitob" does not mark "kitob".
    const QString marked = QStringLiteral("<font color='red'><b>%1</b></font>").arg(keyword);
    // Tags and character entities ("&nbsp;") pass unchanged; the text between them is marked.
    thread_local const QRegularExpression markup(QStringLiteral("<[^>]*>?|&#?\\w+;"));
    QString result;
    // This reserves one eighth extra room for the added markup; the string still grows past it
    // when there are many matches.
    result.reserve(html.size() + html.size() / 8);
    int pos = 0;
    QRegularExpressionMatchIterator it = markup.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // Example: for "<p>pa</p>" with keyword "p", the segment before "<p>" is empty, "pa"
        // becomes the marked p followed by "a", and both tags are copied unchanged.
        QString text = html.mid(pos, match.capturedStart() - pos);
        result += text.replace(keyword, marked);
        result += match.capturedRef();
        pos = match.capturedEnd();
    }
    // This is the text after the last tag or entity, or all of html when it contains none.
    QString rest = html.mid(pos);
    result += rest.replace(keyword, marked);
    return result;
}

bool DbIntroManager::execQuerySync(QSqlRecord& record, const QString& sql)
{
    QSqlQuery query(m_db);
    const bool ok = StoredStatement::execRaw(query, record, sql);
    checkError(ok, QStringLiteral("bool DbIntroManager::execQuerySync(QSqlRecord&, const QString&)"), query);
    return ok;
}

bool DbIntroManager::execQuerySync(QList<QSqlRecord>& records, const QString& sql)
{
    QSqlQuery query(m_db);
    const bool ok = StoredStatement::execRaw(query, records, sql);
    checkError(ok, QStringLiteral("bool DbIntroManager::execQuerySync(QList<QSqlRecord>&, const QString&)"), query);
    return ok;
}

// The first value tells whether the lookup ran and the second whether the table exists; a failed
// query gives {false, false}.
std::pair<bool, bool> DbIntroManager::tableExists(const QString& name)
{
    QSqlRecord record;
    if (!execQuerySync(record, StoredStatement::tableExistsSql(name)))
        return { false, false };
    return { true, !record.value(QStringLiteral("name")).isNull() };
}
