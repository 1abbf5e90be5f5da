/*
 * Runs "inspect" on a single book file. The file is first probed read-only for its key, its tables
 * and its integrity. It is then copied and opened through DbBookManager, so the reader's first
 * open works on the copy and never on the original. The recorded index version is read from the
 * copy before DbBookManager opens it, because that open may renew the index. Counts, one hadith
 * and one search page are then printed from the manager. Requests with "--all-books" are handed to
 * allbooksinspect before anything else runs.
 */
#include "inspectcommand.h"

#include "allbooksinspect.h"
#include "bookprobe.h"
#include "commandline.h"
#include "console.h"
#include "dbbookmanager.h"
#include "paths.h"
#include "scratchlocation.h"
#include "searchindex.h"
#include "sqlcipher/sqlcipherdriver.h"
#include "storedstatement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace inspectcommand {

namespace {

    QString tr(const char* text)
    {
        return QCoreApplication::translate("inspect", text);
    }

    void print(const QString& line)
    {
        console::writeOutput((line + QLatin1Char('\n')).toUtf8());
    }

    // The version of the search index definition recorded in a book file, read
    // before the reader's open renews an older one; 0 when none is recorded.
    int recordedIndexVersion(const QString& path, const QByteArray& key)
    {
        registerSqlCipherDriver();
        const QString name = QUuid::createUuid().toString();
        // -1 marks a file that could not be opened or keyed, as distinct from 0 for a file with no
        // recorded version.
        int version = -1;
        {
            QSqlDatabase book = QSqlDatabase::addDatabase(QStringLiteral("QSQLITECIPHER"), name);
            book.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            book.setDatabaseName(path);
            if (book.open()) {
                QSqlQuery keyQuery(book);
                const QString keyStatement = StoredStatement::keyStatement(key);
                // An empty key statement is treated the same as a key that failed.
                if (!keyStatement.isEmpty() && keyQuery.exec(keyStatement)) {
                    // The key query is finished before SearchIndex reads through the same
                    // connection.
                    keyQuery.finish();
                    version = SearchIndex::recordedVersion(book);
                }
            }
            book.close();
        }
        // The block above has already destroyed the handle, as Qt requires before a connection is
        // removed.
        QSqlDatabase::removeDatabase(name);
        return version;
    }

    int countRows(DbBookManager& db, const QString& table)
    {
        QSqlRecord record;
        // The table name is pasted into the SQL, and only this file's fixed table names are
        // passed; -1 marks a failed count.
        if (!db.execQuerySync(record, QStringLiteral("SELECT count(*) AS total FROM %1").arg(table)))
            return -1;
        return record.value(QStringLiteral("total")).toInt();
    }

    void printCounts(DbBookManager& db)
    {
        // The manager returns heap objects that the caller owns; each list is freed with
        // qDeleteAll once its last use is over.
        const QList<Kitaab*> kitaabs = db.getKitaabList();
        int baabs = 0;
        // Baabs are counted through the reader's per-kitaab lists, so the figure is what the
        // reader reaches from the listed kitaabs.
        for (const Kitaab* kitaab : kitaabs) {
            const QList<Baab*> list = db.getBaabList(kitaab->id());
            baabs += list.size();
            qDeleteAll(list);
        }
        print(tr("kitaabs: %1").arg(kitaabs.size()));
        qDeleteAll(kitaabs);
        print(tr("baabs: %1").arg(baabs));
        print(tr("hadiths: %1").arg(countRows(db, QStringLiteral("ravsal_hadith"))));
        const QList<Appendix*> appendices = db.getAppendixList();
        // Two figures: all rows of ravsal_appendix, and the number of entries getAppendixList
        // returns, which the text calls titles.
        print(tr("appendices: %1 entries, %2 titles")
                  .arg(countRows(db, QStringLiteral("ravsal_appendix")))
                  .arg(appendices.size()));
        qDeleteAll(appendices);
        // The introductions table may be absent; asking for it only when it exists keeps the
        // report going.
        if (db.existBookMuqaddima()) {
            const QList<BookMuqaddima*> introductions = db.getBookMuqaddimaList();
            print(tr("introductions: %1").arg(introductions.size()));
            qDeleteAll(introductions);
        } else {
            print(tr("introductions: none (the book has no introductions table)"));
        }
    }

    bool printHadith(DbBookManager& db, quint32 id)
    {
        // Only the first entry is printed; the list is freed at the end, after the last use of
        // hadith, which points into it.
        const QList<Hadith*> list = db.getHadithListByHadith(id);
        if (list.isEmpty()) {
            commandline::error(tr("hadith %1 is not in the book").arg(id));
            return false;
        }
        const Hadith* hadith = list.first();
        const Bookmark place = db.getBookmarkInfoByHadith(id);
        print(tr("hadith %1 (number %2), kitaab %3 \"%4\", baab %5")
                  .arg(hadith->id())
                  .arg(hadith->orderNumber())
                  .arg(place.kitaabOrderNumber())
                  .arg(place.kitaabName())
                  .arg(place.baabOrderNumber()));
        print(tr("uz: %1").arg(hadith->uzContent()));
        print(tr("ar: %1").arg(hadith->arContent()));
        qDeleteAll(list);
        return true;
    }

    void printSearch(DbBookManager& db, const QString& words)
    {
        // The total comes from its own call; only page 1 is fetched, so at most one page of the
        // hits is printed.
        const int total = db.getSearchedHadithRows(words);
        print(tr("search \"%1\": %2 hits").arg(words).arg(total));
        const QList<SearchedHadith*> page = db.getSearchedHadithList(words, 1);
        for (const SearchedHadith* hit : page)
            print(tr("  hadith %1, kitaab %2, baab %3: %4")
                      .arg(hit->hadithId())
                      .arg(hit->kitaabOrder())
                      .arg(hit->baabOrder())
                      .arg(hit->hadithName()));
        qDeleteAll(page);
    }

} // namespace

QString summary()
{
    return tr("show what the reader reads from a book database");
}

QString usage()
{
    return tr("Usage: ravsal-book inspect BOOK.db --key HEX64 [--hadith ID] [--search WORDS]\n"
              "Reads the book as the reader does and prints the number of kitaabs, baabs,\n"
              "hadiths, appendices and introductions. The file itself is never changed: the\n"
              "reader's first open (which builds the search index) runs on a copy.\n"
              "  --key HEX64      the book's key: 64 hexadecimal digits\n"
              "  --hadith ID      also print hadith ID as the reader formats it\n"
              "  --search WORDS   also print the number of hits and the first page of a search\n"
              "The whole file passes SQLite's integrity check first.\n"
              "Exit codes: 0 read, 1 the file cannot be read as a book or is damaged, 2 wrong arguments.\n"
              "Every book of a reader's data folder: inspect --search WORDS --all-books FOLDER\n"
              "(inspect --all-books --help tells more).\n");
}

int run(const QStringList& arguments)
{
    using namespace commandline;
    // This is checked before help, so that "inspect --all-books --help" shows the all-books usage.
    if (allbooksinspect::wanted(arguments))
        return allbooksinspect::run(arguments);
    if (printedHelp(arguments, usage()))
        return Success;
    Arguments args;
    QString error;
    if (!parse(arguments, { QStringLiteral("--key"), QStringLiteral("--hadith"), QStringLiteral("--search") }, {}, args,
            error))
        return usageError(error, usage());
    if (args.positional.size() != 1)
        return usageError(tr("inspect needs one BOOK.db"), usage());
    if (!args.has(QStringLiteral("--key")))
        return usageError(tr("inspect needs --key"), usage());
    // The key is converted once to the byte form that the probes and DbBookManager take; the round
    // trip through fromLatin1 lets isHexKey check it.
    const QByteArray key = args.value(QStringLiteral("--key")).toLatin1();
    if (!isHexKey(QString::fromLatin1(key)))
        return usageError(tr("the key must be 64 hexadecimal digits"), usage());
    // 0 stands for "no hadith asked for", since an id that is given must be at least 1.
    quint32 hadithId = 0;
    if (args.has(QStringLiteral("--hadith")) && !toUInt(args.value(QStringLiteral("--hadith")), hadithId, 1))
        return usageError(tr("--hadith needs a hadith id (a whole number from 1)"), usage());

    const QString path = args.positional.first();
    // Checked first, so a mistyped path gets a plain message rather than a database error.
    if (!QFileInfo::exists(path)) {
        commandline::error(tr("%1: no such file").arg(path));
        return Failure;
    }
    // Database classes run from here on, so their debug and info lines are held back.
    quietDatabaseLogging();
    QStringList tables;
    if (!bookprobe::readTables(path, key, tables, error)) {
        // A leftover non-empty journal makes a read-only open fail whatever the key, so it is
        // reported instead of the key being blamed.
        const QString journal = bookprobe::leftoverJournal(path);
        if (!journal.isEmpty())
            commandline::error(tr("%1 cannot be read: a write to it was interrupted and its journal %2 is still "
                                  "there (not a key problem); open it once with write access or build it again (%3)")
                                   .arg(path, journal, error));
        else
            commandline::error(
                tr("%1 cannot be read with this key, or it is not a book database (%2)").arg(path, error));
        return Failure;
    }
    const QString missing = bookprobe::missingBookTable(tables);
    if (!missing.isEmpty()) {
        commandline::error(tr("%1 is not a book database: it has no table %2").arg(path, missing));
        return Failure;
    }

    QStringList problems;
    if (!bookprobe::checkIntegrity(path, key, problems)) {
        // At most the first three problems are shown, joined on one line.
        commandline::error(tr("%1 is damaged: %2").arg(path, problems.mid(0, 3).join(QStringLiteral("; "))));
        return Failure;
    }

    // scratch is created before booksPath() is read and, as a local, lasts until run returns,
    // which covers the copy and every use of db below.
    ScratchLocation scratch(QStringLiteral("ravsal-book-inspect-"));
    // The copy's name 1.db goes with the book id 1 that is given to setDbName below.
    const QString copy = booksPath() + QStringLiteral("1.db");
    if (!QFile::copy(path, copy)) {
        commandline::error(tr("cannot copy %1 to %2").arg(path, copy));
        return Failure;
    }
    // The version is read before setDbName, because that open may renew an older index and record
    // a newer version.
    const int indexVersion = recordedIndexVersion(copy, key);
    DbBookManager db;
    if (!db.setDbName(1, key)) {
        commandline::error(tr("%1 cannot be opened as a book").arg(path));
        return Failure;
    }
    print(tr("book: %1").arg(path));
    // Whether an index exists comes from the original's tables, and its age from the version read
    // off the copy; a version of -1 also counts as older than currentVersion.
    if (!tables.contains(QStringLiteral("fts_hadith")))
        print(tr("search index: not in the file (the reader builds it)"));
    else if (indexVersion < SearchIndex::currentVersion)
        print(tr("search index: in the file, built by an older definition (the reader rebuilds it)"));
    else
        print(tr("search index: in the file"));
    printCounts(db);
    bool ok = true;
    // Only a missing hadith makes the exit code Failure; a search with no hits still succeeds.
    if (hadithId)
        ok = printHadith(db, hadithId);
    if (args.has(QStringLiteral("--search")))
        printSearch(db, args.value(QStringLiteral("--search")));
    db.close();
    return ok ? Success : Failure;
}

} // namespace inspectcommand
