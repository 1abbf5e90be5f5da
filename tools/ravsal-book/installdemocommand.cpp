/*
 * Installs, for the user who runs it, an intro database and an installed-version record in the
 * given folder, optionally the reader's server setting, and two demo books on the reader's shelf.
 * run checks the arguments, takes the reader's identity, then runs every step even after an
 * earlier one fails, so one exit code reports them all. installBook picks one of four cases per
 * book: a file that is not the demo book is left alone; a file with a matching shelf row needs
 * nothing; a file without a row gets only its row; no file means writing the book, building its
 * search index once and adding the row.
 */
#include "installdemocommand.h"

#include "bookprobe.h"
#include "booksource.h"
#include "bookwriter.h"
#include "commandline.h"
#include "console.h"
#include "dbbookmanager.h"
#include "dbmanager.h"
#include "demobook.h"
#include "democommand.h"
#include "encryptedconnection.h"
#include "installedversion.h"
#include "paths.h"
#include "platform.h"
#include "readersettings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QUuid>
#include <functional>

namespace installdemocommand {

namespace {
    // The tables of a book on the reader's shelf, opened as the reader opens it.
    // Such a book keeps a write-ahead log: a read-only connection would leave the
    // log's files beside it, which a connection that may write removes as it closes.
    bool shelfBookTables(const QString& path, const QByteArray& key, QStringList& tables)
    {
        // ok stays false when the book does not open with the key, so a file that is not the demo
        // book reads as a failure rather than as an empty table list.
        bool ok = false;
        // The connection name is kept outside the inner block so the connection can still be
        // removed once its handle is gone.
        QString name;
        {
            // The inner block destroys the QSqlDatabase handle before removeDatabase runs; Qt
            // warns and keeps the connection while a handle to it is still alive.
            QSqlDatabase book = addEncryptedConnection(path);
            name = book.connectionName();
            if (openEncrypted(book, key).ok()) {
                QSqlQuery query(book);
                // A failed query leaves ok false and skips the loop, so the caller treats the file
                // as not the demo book.
                ok = query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view')"));
                while (ok && query.next())
                    tables << query.value(0).toString();
            }
            book.close();
        }
        QSqlDatabase::removeDatabase(name);
        return ok;
    }

    QString tr(const char* text)
    {
        return QCoreApplication::translate("install-demo", text);
    }

    // The seed of the full-size demo book: every installation shows the same book.
    constexpr quint32 fullSizeSeed = 1;

    // The version of the reader built beside this tool.
    constexpr uint32_t readerVersion = RAVSAL_READER_VERSION;

    void say(const QString& line)
    {
        console::writeOutput((line + QLatin1Char('\n')).toUtf8());
    }

    void complain(const QString& line)
    {
        commandline::error(line);
    }

    // One demo book: its shelf id, which also fixes its file path and key; the shelf name and
    // description; and make, which fills a BookSource or returns false with a message in the error
    // string.
    struct DemoBook
    {
        quint32 id;
        QString name;
        QString description;
        std::function<bool(BookSource&, QString&)> make;
    };

    // One paragraph per kitaab in source order: number 3 with plain title T gives <p>3. T</p>. A
    // book with no kitaabs gives an empty string.
    QString tableOfContents(const BookSource& book)
    {
        QString content;
        for (const auto& kitaab : book.kitaabs)
            content += QStringLiteral("<p>%1. %2</p>").arg(kitaab.number).arg(kitaab.uzTitlePlain);
        return content;
    }

    bool installBook(DbManager& app, const DemoBook& demo)
    {
        // The key depends on the id alone, so a second run derives the same key and can open the
        // book the first run wrote.
        const QByteArray key = demoKey(demo.id);
        const QString path = bookFilePath(demo.id);
        const Book row = app.getBook(demo.id);
        BookSource source;
        QString error;
        if (QFile::exists(path)) {
            QStringList tables;
            // A file that does not open with the demo key, or opens but lacks a table the probe
            // requires, is not this demo book and is never overwritten.
            if (!shelfBookTables(path, key, tables) || !bookprobe::missingBookTable(tables).isEmpty()) {
                complain(tr("%1 holds another book (it does not open with the demo key); left as it is").arg(path));
                return false;
            }
            // File and shelf row both match, so make is not called; a rerun therefore does not
            // need the word list of the full-size book.
            if (row.id() == demo.id && row.token() == key) {
                say(tr("book %1 \"%2\" is already installed").arg(demo.id).arg(demo.name));
                return true;
            }
            // The file is in place; only the shelf row is missing.
            if (!demo.make(source, error)) {
                complain(error);
                return false;
            }
        } else {
            if (!demo.make(source, error)) {
                complain(error);
                return false;
            }
            if (!writeBookDatabase(path, key, source, error)) {
                complain(tr("cannot write %1: %2").arg(path, error));
                return false;
            }
            // As after a download: open once so that the search index is built now.
            DbBookManager reader;
            const bool opened = reader.setDbName(demo.id, key);
            const auto index = reader.tableExists(QStringLiteral("fts_hadith"));
            reader.close();
            // When the open or the index check fails, the written file stays on disk but gets no
            // shelf row.
            if (!opened || !index.second) {
                complain(tr("%1 was written but its search index could not be built").arg(path));
                return false;
            }
        }
        // The row marks the book bought at price 0, downloaded and ready, with database version 1
        // as both current and latest; its token is the key, which a later run compares at the
        // check above.
        Book book;
        book.setId(demo.id);
        book.setName(demo.name);
        book.setPrice(0);
        book.setDescription(demo.description);
        book.setPurchased(true);
        book.setDownloaded(true);
        book.setToken(key);
        book.setIsReady(true);
        book.setContent(tableOfContents(source));
        book.setCurrentDbVersion(1);
        book.setLastDbVersion(1);
        if (!app.saveBook(book)) {
            complain(tr("cannot put book %1 on the shelf of the application database").arg(demo.id));
            return false;
        }
        // The key is printed in plain hexadecimal alongside the path.
        say(tr("book %1 \"%2\" installed: %3 (key %4)").arg(demo.id).arg(demo.name, path, QString::fromLatin1(key)));
        return true;
    }

    // Writes muqaddima.db into the install folder from the JSON built into the program's
    // resources, keyed with the application key. An existing file of that name is kept, whatever
    // it holds.
    bool installIntro(const QString& installDir)
    {
        const QString path = QDir(installDir).filePath(QStringLiteral("muqaddima.db"));
        if (QFile::exists(path)) {
            say(tr("the intro database %1 is already in place").arg(path));
            return true;
        }
        QString error;
        QByteArray json;
        QList<BookSource::Titled> articles;
        // The chain stops at the first failing step; each step fills error, which feeds the single
        // message below.
        if (!commandline::readFile(QStringLiteral(":/demo/muqaddima.json"), json, error)
            || !parseIntroArticles(json, articles, error)
            || !writeIntroDatabase(path, QByteArray(appDbKey), articles, error)) {
            complain(tr("cannot write the intro database %1: %2").arg(path, error));
            return false;
        }
        say(tr("the intro database %1 written: %2 articles").arg(path).arg(articles.size()));
        return true;
    }

    // The updater refuses any release not newer than the installation's record;
    // this installation is the reader this tool was built with, or a later one.
    bool recordInstalledVersion(const QString& installDir)
    {
        const QString path = QDir(installDir).filePath(QString::fromStdU16String(vadrix::kInstalledVersionFileName));
        vadrix::Platform& platform = vadrix::systemPlatform();
        const std::u16string folder = QDir(installDir).absolutePath().toStdU16String();
        // A record at or above this reader's version is kept: with readerVersion 5, a recorded 7
        // is reported and left, while a recorded 4 is raised to 5.
        const uint32_t recorded = vadrix::recordedVersion(platform, folder);
        if (recorded >= readerVersion) {
            say(tr("%1 already records release %2").arg(path).arg(recorded));
            return true;
        }
        if (!vadrix::recordVersion(platform, folder, readerVersion)) {
            complain(tr("cannot write %1").arg(path));
            return false;
        }
        say(tr("%1 records release %2").arg(path).arg(readerVersion));
        return true;
    }

} // namespace

// SHA-256 of the text followed by the decimal id, as upper-case hex: 32 bytes give 64 digits. Id 1
// and id 2 therefore get unrelated keys.
QByteArray demoKey(quint32 id)
{
    return QCryptographicHash::hash(
        QByteArray("Ravsal demo book ") + QByteArray::number(id), QCryptographicHash::Sha256)
        .toHex()
        .toUpper();
}

QString summary()
{
    return tr("put the demo books on the reader's shelf and the intro template in place");
}

QString usage()
{
    return tr("Usage: ravsal-book install-demo --install-dir DIR [--words FILE] [--server URL [--ca-file FILE]]\n"
              "                                [--test-mode]\n"
              "For the user who runs it, as the reader \"Ravsal\" of \"Vadrix\" would find them:\n"
              "  - the hand-made demo book as book 1 and the full-size demo book as book 2 in the\n"
              "    reader's books folder, each with its fixed demo key, both on the shelf as bought\n"
              "    and downloaded;\n"
              "  - the intro database template \"muqaddima.db\" in DIR, the reader's working folder;\n"
              "  - \"installed.version\" in DIR, the release installed there, below which the updater\n"
              "    refuses any package (a later release recorded there stays);\n"
              "  - with --server, the server in the reader's settings, as \"ravsal-book use-server\".\n"
              "What is already in place is left as it is, so running it again changes nothing.\n"
              "  --install-dir DIR  the reader's installation (working) folder\n"
              "  --words FILE       word list of the full-size book (default /usr/share/hunspell/uz_UZ.dic)\n"
              "  --server URL       the publisher server's https address, kept for every start\n"
              "  --ca-file FILE     one more certificate authority (PEM) the reader trusts for it\n"
              "  --test-mode        use the Qt test locations, as the reader's tests do\n"
              "Exit codes: 0 all in place, 1 something could not be installed, 2 wrong arguments.\n");
}

int run(const QStringList& arguments)
{
    using namespace commandline;
    if (printedHelp(arguments, usage()))
        return Success;
    Arguments args;
    QString error;
    if (!parse(arguments,
            { QStringLiteral("--install-dir"), QStringLiteral("--words"), QStringLiteral("--server"),
                QStringLiteral("--ca-file") },
            { QStringLiteral("--test-mode") }, args, error))
        return usageError(error, usage());
    if (!args.positional.isEmpty())
        return usageError(tr("unexpected argument %1").arg(args.positional.first()), usage());
    const QString installDir = args.value(QStringLiteral("--install-dir"));
    if (installDir.isEmpty())
        return usageError(tr("install-demo needs --install-dir"), usage());
    const bool pointAtServer = args.has(QStringLiteral("--server"));
    // A CA file without a server is a usage error (exit 2), raised before any file is written.
    if (args.has(QStringLiteral("--ca-file")) && !pointAtServer)
        return usageError(tr("--ca-file goes with --server"), usage());
    readersettings::ServerChoice server;
    // The server is checked before anything is written, so a bad address or CA file stops the run
    // with exit 2 and no file changed.
    if (pointAtServer
        && !readersettings::checkServer(
            args.value(QStringLiteral("--server")), args.value(QStringLiteral("--ca-file")), server, error))
        return usageError(error, usage());
    // The folder is created first; installIntro and recordInstalledVersion both write into it.
    if (!QDir().mkpath(installDir)) {
        commandline::error(tr("cannot create the folder %1").arg(installDir));
        return Failure;
    }
    const QString wordList = args.value(QStringLiteral("--words"), democommand::defaultWordList());

    quietDatabaseLogging();
    // This must come before storeServer and the DbManager below: the settings file and the data
    // folders are found through the application identity set here.
    readersettings::becomeTheReader(args.has(QStringLiteral("--test-mode")));

    // Each later step is written as step() && ok, so the step runs even after an earlier failure
    // and ok only remembers that one failed.
    bool ok = installIntro(installDir);
    ok = recordInstalledVersion(installDir) && ok;
    if (pointAtServer) {
        QString location;
        if (readersettings::storeServer(server, location, error)) {
            say(tr("the reader talks to %1 (%2)").arg(server.server, location));
        } else {
            complain(error);
            ok = false;
        }
    }
    DbManager app;
    app.initDb();

    const DemoBook handMade { 1, QStringLiteral("Саҳиҳи Бухорий (намуна)"),
        QStringLiteral("Саҳиҳи Бухорийдан танлаб олинган бир неча ҳадис ўзбекча таржимаси ва изоҳлари билан. "
                       "Ўқиш, қидириш ва хатчўпларни синаб кўриш учун намуна."),
        [](BookSource& book, QString& err) {
            QByteArray json;
            return readFile(QStringLiteral(":/demo/demo-book.json"), json, err) && parseBookSource(json, book, err);
        } };
    // The full-size book is generated from the fixed seed and the word list. The lambda holds
    // wordList by reference, which stays valid because both installBook calls happen within run.
    const DemoBook fullSize { 2, QStringLiteral("Намуна китоб (тўлиқ ҳажм)"),
        QStringLiteral("Ўзбекча сўзлардан тасодифий тузилган, ҳақиқий китоб ҳажмидаги намуна: 97 китоб, "
                       "3900 боб ва 7600 ҳадис. Матни маъносиз, фақат дастурни синаш учун."),
        [&wordList](BookSource& book, QString& err) {
            const QStringList words = readWordList(wordList, err);
            // An empty list counts as failure; readWordList's message gets a setup hint appended.
            if (words.isEmpty()) {
                err += tr(" (scripts/setup-deps.sh installs the Uzbek word list)");
                return false;
            }
            book = generateDemoBook(fullSizeSeed, words);
            return true;
        } };
    // Book 1 is tried before book 2, and a failure of the first does not stop the second.
    ok = installBook(app, handMade) && ok;
    ok = installBook(app, fullSize) && ok;
    return ok ? Success : Failure;
}

} // namespace installdemocommand
