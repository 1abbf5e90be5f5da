#include "allbooksinspect.h"

#include "allbookssearch.h"
#include "commandline.h"
#include "console.h"
#include "dbmanager.h"
#include "paths.h"
#include "scratchlocation.h"
#include "searchscope.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace allbooksinspect {

namespace {

    const QString allBooksOption = QStringLiteral("--all-books");

    QString tr(const char* text)
    {
        return QCoreApplication::translate("inspect", text);
    }

    void print(const QString& line)
    {
        console::writeOutput((line + QLatin1Char('\n')).toUtf8());
    }

    // The reader's data folder: the one holding "db/ravsal.db", or the location above it.
    QString dataFolderOf(const QString& folder)
    {
        // Accepts the data folder itself or its parent; an empty result means neither holds
        // db/ravsal.db, which run reports as a failure.
        const QDir given(folder);
        if (QFileInfo::exists(given.filePath(QStringLiteral("db/ravsal.db"))))
            return given.absolutePath();
        if (QFileInfo::exists(given.filePath(QStringLiteral("data/db/ravsal.db"))))
            return given.absoluteFilePath(QStringLiteral("data"));
        return {};
    }

    bool copyInto(const QString& from, const QString& to, QString& error)
    {
        // QFile::copy does not overwrite an existing file, so an earlier copy is removed first.
        QFile::remove(to);
        if (QFile::copy(from, to))
            return true;
        error = tr("cannot copy %1 to %2").arg(from, to);
        return false;
    }

    // The application database and every book file, into the scratch data folder.
    bool copyReaderFiles(const QString& dataFolder, QString& error)
    {
        if (!copyInto(QDir(dataFolder).filePath(QStringLiteral("db/ravsal.db")),
                dataPath() + QStringLiteral("db/ravsal.db"), error))
            return false;
        const QDir books(QDir(dataFolder).filePath(QStringLiteral("books")));
        // Only *.db files directly inside books/ are copied, in name order, and the first failed
        // copy stops the whole run.
        const QStringList files = books.entryList({ QStringLiteral("*.db") }, QDir::Files, QDir::Name);
        for (const QString& file : files) {
            if (!copyInto(books.filePath(file), booksPath() + file, error))
                return false;
        }
        return true;
    }

} // namespace

bool wanted(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        // Matches both "--all-books FOLDER" and "--all-books=FOLDER", but not an option such as
        // "--all-booksX".
        if (argument == allBooksOption || argument.startsWith(allBooksOption + QLatin1Char('=')))
            return true;
    }
    return false;
}

QString usage()
{
    return tr("Usage: ravsal-book inspect --search WORDS --all-books FOLDER\n"
              "Searches every downloaded book of a reader's data folder as the reader's search\n"
              "across all books does and prints, book by book in shelf order, the number of\n"
              "hits and the first ten, ranked as the reader ranks them.\n"
              "  FOLDER   the reader's data folder, which holds db/ravsal.db and books/\n"
              "           (or the folder above it, which holds data/)\n"
              "Keys: the reader's own. A book is searched when the reader's database lists it\n"
              "as downloaded with a stored key (books.token) and books/<id>.db is there; the\n"
              "database is read with the reader's application key. Nothing in FOLDER is\n"
              "changed: the database and the books are searched as copies.\n"
              "A book that cannot be opened with its key is skipped and named on stderr.\n"
              "Exit codes: 0 searched, 1 the folder holds no reader database or it cannot be read,\n"
              "2 wrong arguments.\n");
}

int run(const QStringList& arguments)
{
    using namespace commandline;
    // Help, option parsing, the absence of positional arguments, a non-empty --search and a
    // recognisable folder are all checked before anything is copied.
    if (printedHelp(arguments, usage()))
        return Success;
    Arguments args;
    QString error;
    if (!parse(arguments, { QStringLiteral("--search"), allBooksOption }, {}, args, error))
        return usageError(error, usage());
    if (!args.positional.isEmpty())
        return usageError(tr("inspect --all-books takes no BOOK.db"), usage());
    const QString words = args.value(QStringLiteral("--search")).trimmed();
    if (words.isEmpty())
        return usageError(tr("inspect --all-books needs --search WORDS"), usage());
    const QString folder = args.value(allBooksOption);
    const QString dataFolder = dataFolderOf(folder);
    if (dataFolder.isEmpty()) {
        commandline::error(tr("%1 is not a reader's data folder: it holds no db/ravsal.db").arg(folder));
        return Failure;
    }

    quietDatabaseLogging();
    ScratchLocation scratch(QStringLiteral("ravsal-book-all-books-"));
    dataPath();
    // QFile::copy does not create folders, so db/ must exist under dataPath() before the database
    // is copied.
    QDir().mkpath(dataPath() + QStringLiteral("db"));
    if (!copyReaderFiles(dataFolder, error)) {
        commandline::error(error);
        return Failure;
    }
    QList<SearchableBook> books;
    {
        // The reader's database is opened only inside this block; books keeps the list of
        // downloaded books after db is destroyed.
        DbManager db;
        if (!db.isReadable()) {
            commandline::error(
                tr("%1 cannot be read as the reader's database").arg(dataFolder + QStringLiteral("/db/ravsal.db")));
            return Failure;
        }
        books = SearchScope::downloadedBooks(db);
    }

    print(tr("search \"%1\" in %2 downloaded books of %3").arg(words).arg(books.size()).arg(dataFolder));
    int total = 0;
    for (const SearchableBook& book : books) {
        // One book at a time through the search across books, so the book's
        // first page is what the reader lists first for it.
        AllBooksSearch search;
        search.setBooks({ book });
        search.start(words);
        const int count = search.total();
        // A book skipped for its key is named on stderr, gets no hit line and adds nothing to the
        // total.
        if (!search.skippedBooks().isEmpty()) {
            commandline::error(
                tr("book %1 \"%2\" cannot be opened with its stored key and was skipped").arg(book.id).arg(book.name));
            continue;
        }
        total += count;
        print(tr("book %1 \"%2\": %3 hits").arg(book.id).arg(book.name).arg(count));
        // The first page of results, the hits the reader would list first for this book.
        for (const BookHit& found : search.nextPage())
            print(tr("  hadith %1, kitaab %2, baab %3: %4")
                      .arg(found.hit.hadithId())
                      .arg(found.hit.kitaabOrder())
                      .arg(found.hit.baabOrder())
                      .arg(found.hit.hadithName()));
    }
    print(tr("all books: %1 hits").arg(total));
    return Success;
}

} // namespace allbooksinspect
