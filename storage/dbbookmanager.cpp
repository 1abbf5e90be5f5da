/*
 * Opens encrypted book databases and reads them through named statements that StoredStatement
 * looks up by document and id. openFile opens a second connection beside the current one and swaps
 * it in only once openDb has accepted it. openDb checks the search index's presence and version,
 * quick-checks the pages before any index write, and then builds the index or marks it pending.
 * Every read goes through run, which binds, executes, hands the query to a reader lambda and sends
 * any error to checkError. checkError feeds reportIfDamage, which marks the book Damaged and emits
 * damaged() once per opened book.
 */
#include "dbbookmanager.h"
#include "databasefiles.h"
#include "encryptedconnection.h"
#include "hadithsearch.h"
#include "logmacros.h"
#include "paths.h"
#include "searchindex.h"
#include "sqlcipher/sqlcipherdriver.h"
#include "sqlmap.h"
#include "storagelogging.h"
#include "storedstatement.h"
#include "textformat.h"
#include "uilanguage.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {
const char kitabDoc[] = "kitab";
const char baabDoc[] = "baab";
const char hadithDoc[] = "hadith";
const char appendixDoc[] = "appendix";
const char muqaddimaDoc[] = "book_muqaddima";

// Passed to checkError as the logged function name, like the literal signatures the other methods
// pass inline.
const char insertFtsSignature[] = "bool DbBookManager::insertFtsTable(int, const QString&, const QString&)";

QString insertFtsStatement()
{
    return QStringLiteral(
        "INSERT INTO fts_hadith(rowid, uz_content, ar_content) VALUES (:rowid, :uz_content, :ar_content)");
}

// Binds the three named placeholders of insertFtsStatement; it must follow a successful prepare of
// that text.
bool bindAndInsert(QSqlQuery& query, int rowid, const QString& uzContent, const QString& arContent)
{
    query.bindValue(QStringLiteral(":rowid"), rowid);
    query.bindValue(QStringLiteral(":uz_content"), uzContent);
    query.bindValue(QStringLiteral(":ar_content"), arContent);
    return query.exec();
}

// Fills the kitaab and baab columns that the bookmark statements share; the callers add the hadith
// columns each of them selects.
Bookmark readBookmark(const QSqlQuery& query)
{
    Bookmark bookmark;
    bookmark.setKitaabId(query.value(QStringLiteral("kitaab_id")).toUInt());
    bookmark.setKitaabName(query.value(QStringLiteral("kitaab_name")).toString());
    bookmark.setKitaabOrderNumber(query.value(QStringLiteral("kitaab_number")).toUInt());
    bookmark.setBaabId(query.value(QStringLiteral("baab_id")).toUInt());
    bookmark.setBaabOrderNumber(query.value(QStringLiteral("baab_number")).toUInt());
    return bookmark;
}
}

DbBookManager::DbBookManager(QObject* parent)
    : QObject(parent)
{
}

DbBookManager::~DbBookManager()
{
    // Releases the connection and its registration, so that no named connection outlives the
    // object.
    close();
}

bool DbBookManager::setDbName(quint32 bookId, const QByteArray& key)
{
    // The path comes from bookFilePath, and all the checks are done by openFile.
    return openFile(bookFilePath(bookId), key);
}

bool DbBookManager::openFile(const QString& path, const QByteArray& key)
{
    // Nothing is touched when the file is absent, so the book already open keeps working.
    if (!QFile::exists(path)) {
        lWarning(dbBookManagerLog) << "db not exsit:" << path; // kept as written: logs and tests match this text
        m_openState = OpenState::Missing;
        return false;
    }
    // The book that is open stays open until the new one has opened.
    QSqlDatabase previous = m_db;
    const bool previousPending = m_indexPending;
    // Cleared so that openDb registers a fresh connection instead of reusing the one still open;
    // `previous` keeps the old handle alive for the restore below.
    m_db = QSqlDatabase();
    // On failure openDb has already closed and removed its own connection and set m_openState. The
    // old book is put back, but openState() then describes the attempt that failed, not the book
    // still open.
    if (!openDb(m_db, path, key)) {
        m_db = previous;
        m_indexPending = previousPending;
        return false;
    }
    // The old connection goes only after the new one is in m_db, so there is never a moment with
    // no readable book.
    closeConnection(previous);
    return true;
}

bool DbBookManager::openDb(QSqlDatabase& connection, const QString& path, const QByteArray& key)
{
    lDebug(dbBookManagerLog) << "open DB [BEGIN]";
    // Opening happens in two steps: the open itself, and the key. A failure at the Open step
    // leaves nothing to read and ends the open here.
    connection = addEncryptedConnection(path);
    const EncryptedOpen opened = openEncrypted(connection, key);
    if (opened.failed == EncryptedOpen::Step::Open) {
        lCritical(dbBookManagerLog) << "Could not open database: " << opened.error.text() << path;
        closeConnection(connection);
        m_openState = OpenState::Unreadable;
        return false;
    }
    // A key of any other form never reaches the SQL text; the book then reads as locked.
    if (opened.failed == EncryptedOpen::Step::Key)
        lCritical(dbBookManagerLog) << QStringLiteral(
            "bool DbBookManager::openDb(QSqlDatabase&, const QString&, const QByteArray&)")
                                    << ";" << opened.error << ";" << opened.statement;

    // tableExists and createFtsTable run on m_db, so these checks read the new book only when
    // `connection` is m_db, as it is when openFile calls. first is whether the lookup ran, second
    // is whether the table is there.
    const auto fts = tableExists(QStringLiteral("fts_hadith"));
    // -1 stands for "could not read" both when the lookup failed and when recordedVersion reports
    // it could not read the version. Both then take the Unreadable branch.
    const int indexVersion = fts.first ? SearchIndex::recordedVersion(connection) : -1;
    if (!fts.first || indexVersion < 0) {
        // A wrong key or a file that is no database: nothing can be read.
        lCritical(dbBookManagerLog) << "Book cannot be read:" << path;
        closeConnection(connection);
        m_openState = OpenState::Unreadable;
        return false;
    }
    // No index yet, or one an older definition built: (re)build it. A failed
    // build leaves the book as it was, readable, and the next open tries again.
    m_indexPending = false;
    if (!fts.second || indexVersion < SearchIndex::currentVersion) {
        // The index is the only write to a book: check the pages first, so a
        // damaged file is never written to.
        if (!passesQuickCheck(connection)) {
            lCritical(dbBookManagerLog) << "Book is damaged and is not written to:" << path;
            closeConnection(connection);
            m_openState = OpenState::Damaged;
            return false;
        }
        // When builds are deferred the pages are still checked first, so a pending book is known
        // to be sound before SearchIndexBuilder writes to it.
        if (m_deferIndexBuilds) {
            m_indexPending = true;
        } else if (!createFtsTable()) {
            lCritical(dbBookManagerLog) << "Could not create fts table of hadith";
            // A failed build still opens the book. Only its search waits, and the next open tries
            // the build again.
            m_indexPending = true;
        }
    }
    m_openState = OpenState::Opened;
    // A newly opened book may report damage again, even when the previous book already did.
    m_damageReported = false;
    lDebug(dbBookManagerLog) << "database:" << path;
    lDebug(dbBookManagerLog) << "open DB [END]";
    return true;
}

bool DbBookManager::passesQuickCheck(const QSqlDatabase& connection)
{
    // Runs on the connection being opened, which is not m_db yet; that is why errors are logged
    // here by hand.
    QSqlQuery query(connection);
    QList<QSqlRecord> rows;
    const bool ok
        = StoredStatement::execRaw(query, rows, getSqlQuery(QStringLiteral("schema"), QStringLiteral("quickCheck")));
    // Logged here, not through checkError: this is a book being opened, not the open one.
    if (!ok)
        lCritical(dbManagerLog) << QStringLiteral("bool DbBookManager::passesQuickCheck(const QSqlDatabase&)") << ";"
                                << query.lastError() << ";" << query.lastQuery();
    // One row "ok" after the rowid record, or rows that name the damage.
    if (ok && rows.size() == 2 && rows.at(1).value(0).toString() == QLatin1String("ok"))
        return true;
    // Row 0 is skipped as in the test above. Each later row is one problem the check found, and
    // each is logged.
    for (int i = 1; i < rows.size(); ++i)
        lWarning(dbBookManagerLog) << "quick check:" << rows.at(i).value(0).toString();
    return false;
}

void DbBookManager::closeConnection(QSqlDatabase& connection)
{
    // The name is read before the handle is reset, since a default QSqlDatabase has no name to
    // remove.
    const QString name = connection.connectionName();
    if (connection.isOpen())
        connection.close();
    // The reference is dropped before removeDatabase; Qt warns that the connection is still in use
    // while any QSqlDatabase copy of it lives. A default-constructed connection has an empty name,
    // and nothing is removed for it.
    connection = QSqlDatabase();
    if (!name.isEmpty())
        QSqlDatabase::removeDatabase(name);
}

bool DbBookManager::isOpen() const
{
    return m_db.isOpen();
}

bool DbBookManager::checkpoint()
{
    // A closed book has nothing to checkpoint and reports false, the same as a checkpoint blocked
    // by another reader.
    return m_db.isOpen() && DatabaseFiles::checkpoint(m_db);
}

void DbBookManager::close()
{
    closeConnection(m_db);
}

void DbBookManager::checkError(bool ok, const QString& functionSignature, const QSqlQuery& query)
{
    if (ok)
        return;
    // Every failed statement is logged, but only damage codes go on to mark the book and emit
    // damaged().
    lCritical(dbManagerLog) << functionSignature << ";" << query.lastError() << ";" << query.lastQuery();
    reportIfDamage(query.lastError());
}

bool DbBookManager::reportIfDamage(const QSqlError& error)
{
    if (!isDamage(error))
        return false;
    // Later damage on the same book still returns true to its caller, without a second signal or
    // log line.
    if (!m_damageReported) {
        m_damageReported = true;
        m_openState = OpenState::Damaged;
        lCritical(dbBookManagerLog) << "Book is damaged:" << m_db.databaseName();
        emit damaged();
    }
    return true;
}

bool DbBookManager::isDamage(const QSqlError& error)
{
    bool number = false;
    // Masking keeps the primary code of an extended one. For example, 267 & 0xff = 11, which
    // counts as corrupt. An error with no native code (an invalid QSqlError) does not parse, so
    // `number` stays false and it never counts as damage.
    const int code = error.nativeErrorCode().toInt(&number) & 0xff;
    return number && (code == 11 /* SQLITE_CORRUPT */ || code == 26 /* SQLITE_NOTADB */);
}

bool DbBookManager::run(const char* document, const char* id, const char* signature, const Binder& bind,
    const Reader& read, const QString& idList)
{
    QSqlQuery query(m_db);
    // The statement text is found by document and id. idList, when not empty, goes to
    // StoredStatement::run with the binder.
    const bool ok = StoredStatement::run(query, QLatin1String(document), QLatin1String(id), bind, idList);
    checkError(ok, QLatin1String(signature), query);
    // The reader runs only after a successful exec. The result reports the exec only, so a read
    // cut short is logged and reported but still returns true.
    if (ok && read) {
        read(query);
        // A row that fails to come back ends the read early: say so.
        checkError(!query.lastError().isValid(), QLatin1String(signature), query);
    }
    return ok;
}

uint DbBookManager::readFirstId(const char* document, const char* id, const char* signature, const Binder& bind)
{
    // 0 when the statement fails or returns no row, so callers cannot tell "none" from an error.
    uint first = 0;
    run(document, id, signature, bind, [&](QSqlQuery& query) {
        if (query.next())
            first = query.value(QStringLiteral("id")).toUInt();
    });
    return first;
}

// ------------------------------------------------------------------ lists ---

QList<Kitaab*> DbBookManager::getKitaabList()
{
    // Each item is allocated here with no parent and handed to the caller in the list; an error
    // leaves the list empty or partly filled.
    QList<Kitaab*> list;
    run(kitabDoc, "selectAll", "QList<Kitaab*> DbBookManager::getKitaabList()", {}, [&](QSqlQuery& query) {
        while (query.next()) {
            auto* kitaab = new Kitaab;
            kitaab->setId(query.value(QStringLiteral("id")).toUInt());
            kitaab->setUzTitlePlain(query.value(QStringLiteral("uz_title_plain")).toString());
            kitaab->setArTitle(query.value(QStringLiteral("ar_title")).toString());
            kitaab->setBaabCount(query.value(QStringLiteral("baab_count")).toUInt());
            kitaab->setOrderNumber(query.value(QStringLiteral("kitaab_number")).toUInt());
            kitaab->setContent(formatRichContent(query.value(QStringLiteral("content")).toString()));
            list.append(kitaab);
        }
    });
    return list;
}

QList<Baab*> DbBookManager::getBaabList(uint kitaabId)
{
    QList<Baab*> list;
    // The kitaab id is bound to :id_kitaab; every baab row of the result goes into the list in the
    // order the statement returns them.
    run(
        baabDoc, "selectAll", "QList<Baab*> DbBookManager::getBaabList(uint)",
        [&](QSqlQuery& query) { query.bindValue(QStringLiteral(":id_kitaab"), kitaabId); },
        [&](QSqlQuery& query) {
            while (query.next()) {
                auto* baab = new Baab;
                baab->setId(query.value(QStringLiteral("id")).toUInt());
                baab->setUzTitlePlain(query.value(QStringLiteral("uz_title_plain")).toString());
                baab->setArTitle(query.value(QStringLiteral("ar_title")).toString());
                baab->setOrderNumber(query.value(QStringLiteral("baab_number")).toUInt());
                list.append(baab);
            }
        });
    return list;
}

// The header of a single kitaab or baab: titles as paragraphs, in the reader's alphabet.
Baab DbBookManager::readHeader(QSqlQuery& query, const QString& numberColumn) const
{
    // With no row, a default Baab is returned; its id is whatever Baab sets by default.
    Baab header;
    if (!query.next())
        return header;
    const bool latin = UiLanguage::isLatin();
    header.setId(query.value(QStringLiteral("id")).toUInt());
    QString uzTitle = query.value(QStringLiteral("uz_title")).toString();
    // Line breaks are dropped from the stored title before titleToHtml turns it into paragraphs.
    uzTitle.remove(QLatin1String("<br>"));
    uzTitle = titleToHtml(uzTitle);
    // Transliteration runs on the finished HTML, so the tags pass through it along with the text.
    header.setUzTitle(latin ? m_cyr2lat.transliterate(uzTitle) : uzTitle);
    // The setter formats once more after the title became paragraphs.
    header.setArTitle(titleToHtml(formatArabicSpan(query.value(QStringLiteral("ar_title")).toString())));
    header.setUzTitlePlain(query.value(QStringLiteral("uz_title_plain")).toString());
    header.setOrderNumber(query.value(numberColumn).toUInt());
    const QString content = formatRichContent(query.value(QStringLiteral("content")).toString());
    // The content gets the same choice of alphabet as the title; the Arabic title is never
    // transliterated.
    header.setContent(latin ? m_cyr2lat.transliterate(content) : content);
    return header;
}

Baab DbBookManager::getKitaab(uint kitaabId)
{
    // getKitaab and getBaab share readHeader and differ only in the statement and in the column
    // that holds the order number.
    Baab kitaab;
    run(
        kitabDoc, "selectOne", "Baab DbBookManager::getKitaab(uint)",
        [&](QSqlQuery& query) { query.bindValue(QStringLiteral(":id"), kitaabId); },
        [&](QSqlQuery& query) { kitaab = readHeader(query, QStringLiteral("kitaab_number")); });
    return kitaab;
}

Baab DbBookManager::getBaab(uint baabId)
{
    Baab baab;
    run(
        baabDoc, "selectOneBaab", "Baab DbBookManager::getBaab(uint)",
        [&](QSqlQuery& query) { query.bindValue(QStringLiteral(":id"), baabId); },
        [&](QSqlQuery& query) { baab = readHeader(query, QStringLiteral("baab_number")); });
    return baab;
}

uint DbBookManager::getFirstBaabId(uint kitaabId)
{
    // Bound to :id_kitaab; the first row's "id" column is the result, and 0 means none was found.
    return readFirstId(baabDoc, "selectFirstHadith", "uint DbBookManager::getFirstBaabId(uint)",
        [&](QSqlQuery& query) { query.bindValue(QStringLiteral(":id_kitaab"), kitaabId); });
}

QString DbBookManager::getContent(uint baabId)
{
    QString content;
    // Only the first row counts, and it goes through formatBaabContent rather than the rich
    // formatting used for headers.
    run(
        baabDoc, "selectContent", "QString DbBookManager::getContent(uint)",
        [&](QSqlQuery& query) { query.bindValue(QStringLiteral(":id_baab"), baabId); },
        [&](QSqlQuery& query) {
            if (query.next())
                content = formatBaabContent(query.value(QStringLiteral("content")).toString());
        });
    return content;
}

QList<Hadith*> DbBookManager::readHadiths(QSqlQuery& query, bool justifyArabic) const
{
    QList<Hadith*> list;
    while (query.next()) {
        auto* hadith = new Hadith;
        hadith->setId(query.value(QStringLiteral("id")).toUInt());
        // The Uzbek text is always justified; only the Arabic depends on justifyArabic.
        hadith->setUzContent(justifyParagraphs(query.value(QStringLiteral("uz_content")).toString()));
        const QString arabic = query.value(QStringLiteral("ar_content")).toString();
        // Justified after formatting, so that the digits of the paragraph style
        // are not turned into Arabic-Indic ones ("30px" must stay readable to Qt).
        if (justifyArabic)
            hadith->setFormattedArContent(justifyParagraphs(formatArabicSpan(arabic)));
        else
            hadith->setArContent(arabic);
        // Items come out in the order the statement returns them; each is new and handed to the
        // caller.
        hadith->setOrderNumber(query.value(QStringLiteral("hadis_nr")).toUInt());
        list.append(hadith);
    }
    return list;
}

QList<Hadith*> DbBookManager::getHadithListByBaab(uint baabId)
{
    QList<Hadith*> list;
    run(
        hadithDoc, "selectAll", "QList<Hadith*> DbBookManager::getHadithListByBaab(uint)",
        [&](QSqlQuery& query) { query.bindValue(QStringLiteral(":id_baab"), baabId); },
        [&](QSqlQuery& query) { list = readHadiths(query, false); });
    return list;
}

QList<Hadith*> DbBookManager::getHadithListByHadith(uint hadithId)
{
    QList<Hadith*> list;
    run(
        hadithDoc, "selectOneHadith", "QList<Hadith*> DbBookManager::getHadithListByHadith(uint)",
        [&](QSqlQuery& query) { query.bindValue(QStringLiteral(":id"), hadithId); },
        [&](QSqlQuery& query) { list = readHadiths(query, true); });
    return list;
}

// ----------------------------------------------------------------- search ---

QString DbBookManager::ftsQuery(const QString& word)
{
    return HadithSearch::ftsQuery(word);
}

int DbBookManager::getSearchedHadithRows(const QString& word, bool* damaged)
{
    QSqlError error;
    // An error left invalid by HadithSearch reports no damage; see isDamage.
    const int rows = HadithSearch::count(m_db, word, &error);
    const bool damage = reportIfDamage(error);
    if (damaged)
        *damaged = damage;
    return rows;
}

QList<SearchedHadith*> DbBookManager::getSearchedHadithList(const QString& word, int page, bool* damaged)
{
    QSqlError error;
    QList<SearchedHadith*> list;
    // Copies each hit into a new object, because the list hands out pointers the caller keeps.
    for (const SearchedHadith& hit : HadithSearch::page(m_db, word, page, &error))
        list.append(new SearchedHadith(hit));
    const bool damage = reportIfDamage(error);
    if (damaged)
        *damaged = damage;
    return list;
}

bool DbBookManager::createFtsTable()
{
    // Always on m_db, whatever connection openDb was given.
    return SearchIndex::build(m_db);
}

bool DbBookManager::insertFtsTable(int rowid, const QString& uzContent, const QString& arContent)
{
    QSqlQuery query(m_db);
    // The insert runs only if prepare succeeded; a failure at either step is logged under the same
    // signature.
    const bool ok = query.prepare(insertFtsStatement()) && bindAndInsert(query, rowid, uzContent, arContent);
    checkError(ok, QLatin1String(insertFtsSignature), query);
    return ok;
}

// -------------------------------------------------------------- bookmarks ---

HadithPlace DbBookManager::findHadith(const HadithAddress& address)
{
    HadithPlace place;
    // An invalid address or a closed book returns the default HadithPlace without running any
    // statement.
    if (!address.isValid() || !isOpen())
        return place;
    // Two statements: findByPlace binds the kitaab, baab and hadith numbers, findByNumber binds
    // the hadith number alone.
    const bool withPlace = address.hasPlace();
    run(
        "hadith_address", withPlace ? "findByPlace" : "findByNumber",
        "HadithPlace DbBookManager::findHadith(const HadithAddress&)",
        [&](QSqlQuery& query) {
            query.bindValue(QStringLiteral(":hadith"), address.hadith);
            if (withPlace) {
                query.bindValue(QStringLiteral(":kitaab"), address.kitaab);
                query.bindValue(QStringLiteral(":baab"), address.baab);
            }
        },
        [&](QSqlQuery& query) {
            // Only the first row is read, so a hadith number found in several places gives the one
            // the statement puts first.
            if (!query.next())
                return;
            place.hadithId = query.value(QStringLiteral("hadith_id")).toUInt();
            place.kitaabOrder = query.value(QStringLiteral("kitaab_order")).toUInt();
            place.baabOrder = query.value(QStringLiteral("baab_order")).toUInt();
            place.kitaabId = query.value(QStringLiteral("kitaab_id")).toUInt();
            place.baabId = query.value(QStringLiteral("baab_id")).toUInt();
            place.kitaabName = query.value(QStringLiteral("kitaab_name")).toString();
        });
    return place;
}

QList<Bookmark*> DbBookManager::getBookmarkList(const QString& ids)
{
    QList<Bookmark*> list;
    // The binder is empty: the ids go to StoredStatement::run as its id list, not as a bound
    // value.
    run(
        hadithDoc, "selectById", "QList<Bookmark*> DbBookManager::getBookmarkList(const QString&)", {},
        [&](QSqlQuery& query) {
            while (query.next()) {
                auto* bookmark = new Bookmark(readBookmark(query));
                bookmark->setHadithId(query.value(QStringLiteral("hadith_id")).toUInt());
                bookmark->setHadith(query.value(QStringLiteral("hadith")).toString());
                bookmark->setHadithOrderNumber(query.value(QStringLiteral("hadis_nr")).toUInt());
                list.append(bookmark);
            }
        },
        ids);
    return list;
}

Bookmark DbBookManager::getBookmarkInfoByHadith(uint hadithId)
{
    Bookmark bookmark;
    run(
        hadithDoc, "selectByHadithId", "Bookmark DbBookManager::getBookmarkInfoByHadith(uint)",
        [&](QSqlQuery& query) { query.bindValue(QStringLiteral(":hadith_id"), hadithId); },
        [&](QSqlQuery& query) {
            // With no row the default Bookmark is returned unchanged.
            if (!query.next())
                return;
            bookmark = readBookmark(query);
            bookmark.setHadithId(query.value(QStringLiteral("hadith_id")).toUInt());
            bookmark.setHadithOrderNumber(query.value(QStringLiteral("hadis_nr")).toUInt());
        });
    return bookmark;
}

Bookmark DbBookManager::getBookmarkInfoByBaab(uint baabId)
{
    lDebug(dbBookManagerLog) << "getBookmarkByBaab baabId: " << baabId;
    Bookmark bookmark;
    run(
        hadithDoc, "selectByBaabId", "Bookmark DbBookManager::getBookmarkInfoByBaab(uint)",
        [&](QSqlQuery& query) { query.bindValue(QStringLiteral(":baab_id"), baabId); },
        [&](QSqlQuery& query) {
            // Only the kitaab and baab fields are filled; the hadith fields keep their defaults.
            if (query.next())
                bookmark = readBookmark(query);
        });
    return bookmark;
}

// -------------------------------------------- appendices and introductions ---

QList<Appendix*> DbBookManager::getAppendixList()
{
    QList<Appendix*> list;
    run(appendixDoc, "selectAll", "QList<Appendix*> DbBookManager::getAppendixList()", {}, [&](QSqlQuery& query) {
        while (query.next()) {
            auto* appendix = new Appendix;
            appendix->setId(query.value(QStringLiteral("id")).toUInt());
            appendix->setTitle(query.value(QStringLiteral("title")).toString());
            list.append(appendix);
        }
    });
    lDebug(dbBookManagerLog) << "chapter num:" << list.size();
    return list;
}

uint DbBookManager::getFirstAppendix()
{
    // No binder: the statement takes no parameters, and 0 means none was found or the query
    // failed.
    return readFirstId(appendixDoc, "selectFirstAppendix", "uint DbBookManager::getFirstAppendix()");
}

QString DbBookManager::getAppendix(uint id)
{
    QString text;
    run(
        appendixDoc, "selectDetail", "QString DbBookManager::getAppendix(uint)",
        [&](QSqlQuery& query) { query.bindValue(QStringLiteral(":id"), id); },
        [&](QSqlQuery& query) {
            if (query.next()) {
                // Title and content are joined by formatTitledText; with no row the text stays
                // empty.
                text = formatTitledText(
                    query.value(QStringLiteral("title")).toString(), query.value(QStringLiteral("content")).toString());
            }
        });
    return text;
}

QList<BookMuqaddima*> DbBookManager::getBookMuqaddimaList()
{
    QList<BookMuqaddima*> list;
    run(muqaddimaDoc, "selectAllMuqaddima", "QList<BookMuqaddima*> DbBookManager::getBookMuqaddimaList()", {},
        [&](QSqlQuery& query) {
            while (query.next()) {
                auto* item = new BookMuqaddima;
                item->setId(query.value(QStringLiteral("id")).toUInt());
                item->setTitle(query.value(QStringLiteral("uz_title")).toString());
                list.append(item);
            }
        });
    return list;
}

uint DbBookManager::getFirstBookMuqaddima()
{
    return readFirstId(muqaddimaDoc, "selectFirstMuqaddima", "uint DbBookManager::getFirstBookMuqaddima()");
}

QString DbBookManager::getBookMuqaddima(uint id)
{
    QString text;
    run(
        muqaddimaDoc, "selectDetailMuqaddima", "QString DbBookManager::getBookMuqaddima(uint)",
        [&](QSqlQuery& query) { query.bindValue(QStringLiteral(":id"), id); },
        [&](QSqlQuery& query) {
            if (query.next()) {
                // Same as getAppendix, except that the title comes from the uz_title column.
                text = formatTitledText(query.value(QStringLiteral("uz_title")).toString(),
                    query.value(QStringLiteral("content")).toString());
            }
        });
    return text;
}

bool DbBookManager::existBookMuqaddima()
{
    // Checked before tableExists, which would otherwise run a query on a closed connection.
    if (!m_db.isOpen()) {
        lDebug(dbBookManagerLog) << "db is not open";
        return false;
    }
    const auto exists = tableExists(QStringLiteral("ravsal_muqaddima"));
    lDebug(dbBookManagerLog) << exists.first << exists.second;
    // True only when the lookup ran and the table was found; a failed lookup reads as "no
    // introduction".
    return exists.first && exists.second;
}

// ------------------------------------------------------------- raw queries ---

bool DbBookManager::execQuerySync(QSqlRecord& record, const QString& sql)
{
    QSqlQuery query(m_db);
    // Runs the given SQL text as it is. Any failure goes through checkError, so damage found here
    // marks the book too.
    const bool ok = StoredStatement::execRaw(query, record, sql);
    checkError(ok, QStringLiteral("bool DbBookManager::execQuerySync(QSqlRecord&, const QString&)"), query);
    return ok;
}

bool DbBookManager::execQuerySync(QList<QSqlRecord>& records, const QString& sql)
{
    QSqlQuery query(m_db);
    const bool ok = StoredStatement::execRaw(query, records, sql);
    checkError(ok, QStringLiteral("bool DbBookManager::execQuerySync(QList<QSqlRecord>&, const QString&)"), query);
    return ok;
}

std::pair<bool, bool> DbBookManager::tableExists(const QString& name)
{
    QSqlRecord record;
    // A failed lookup returns {false, false}, which callers keep apart from {true, false}, a table
    // that is not there.
    if (!execQuerySync(record, StoredStatement::tableExistsSql(name)))
        return { false, false };
    // A null "name" means the lookup found no such table.
    return { true, !record.value(QStringLiteral("name")).isNull() };
}
