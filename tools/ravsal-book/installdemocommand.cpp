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
#include "paths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <functional>

namespace installdemocommand {

namespace {

    QString tr(const char* text)
    {
        return QCoreApplication::translate("install-demo", text);
    }

    // The seed of the full-size demo book: every installation shows the same book.
    constexpr quint32 fullSizeSeed = 1;

    // The reader's application identity decides where its data location is.
    void becomeTheReader(bool testMode)
    {
        QStandardPaths::setTestModeEnabled(testMode);
        QCoreApplication::setOrganizationName(QStringLiteral("Vadrix"));
        QCoreApplication::setOrganizationDomain(QStringLiteral("vadrix.uz"));
        QCoreApplication::setApplicationName(QStringLiteral("Ravsal"));
    }

    void say(const QString& line)
    {
        console::writeOutput((line + QLatin1Char('\n')).toUtf8());
    }

    void complain(const QString& line)
    {
        commandline::error(line);
    }

    struct DemoBook
    {
        quint32 id;
        QString name;
        QString description;
        std::function<bool(BookSource&, QString&)> make;
    };

    QString tableOfContents(const BookSource& book)
    {
        QString content;
        for (const auto& kitaab : book.kitaabs)
            content += QStringLiteral("<p>%1. %2</p>").arg(kitaab.number).arg(kitaab.uzTitlePlain);
        return content;
    }

    bool installBook(DbManager& app, const DemoBook& demo)
    {
        const QByteArray key = demoKey(demo.id);
        const QString path = bookFilePath(demo.id);
        const Book row = app.getBook(demo.id);
        BookSource source;
        QString error;
        if (QFile::exists(path)) {
            QStringList tables;
            if (!bookprobe::readTables(path, key, tables, error) || !bookprobe::missingBookTable(tables).isEmpty()) {
                complain(tr("%1 holds another book (it does not open with the demo key); left as it is").arg(path));
                return false;
            }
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
            if (!opened || !index.second) {
                complain(tr("%1 was written but its search index could not be built").arg(path));
                return false;
            }
        }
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
        say(tr("book %1 \"%2\" installed: %3 (key %4)").arg(demo.id).arg(demo.name, path, QString::fromLatin1(key)));
        return true;
    }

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
        if (!commandline::readFile(QStringLiteral(":/demo/muqaddima.json"), json, error)
            || !parseIntroArticles(json, articles, error)
            || !writeIntroDatabase(path, QByteArray(appDbKey), articles, error)) {
            complain(tr("cannot write the intro database %1: %2").arg(path, error));
            return false;
        }
        say(tr("the intro database %1 written: %2 articles").arg(path).arg(articles.size()));
        return true;
    }

} // namespace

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
    return tr("Usage: ravsal-book install-demo --install-dir DIR [--words FILE] [--test-mode]\n"
              "For the user who runs it, as the reader \"Ravsal\" of \"Vadrix\" would find them:\n"
              "  - the hand-made demo book as book 1 and the full-size demo book as book 2 in the\n"
              "    reader's books folder, each with its fixed demo key, both on the shelf as bought\n"
              "    and downloaded;\n"
              "  - the intro database template \"muqaddima.db\" in DIR, the reader's working folder.\n"
              "What is already in place is left as it is, so running it again changes nothing.\n"
              "  --install-dir DIR  the reader's installation (working) folder\n"
              "  --words FILE       word list of the full-size book (default /usr/share/hunspell/uz_UZ.dic)\n"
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
    if (!parse(arguments, { QStringLiteral("--install-dir"), QStringLiteral("--words") },
            { QStringLiteral("--test-mode") }, args, error))
        return usageError(error, usage());
    if (!args.positional.isEmpty())
        return usageError(tr("unexpected argument %1").arg(args.positional.first()), usage());
    const QString installDir = args.value(QStringLiteral("--install-dir"));
    if (installDir.isEmpty())
        return usageError(tr("install-demo needs --install-dir"), usage());
    if (!QDir().mkpath(installDir)) {
        commandline::error(tr("cannot create the folder %1").arg(installDir));
        return Failure;
    }
    const QString wordList = args.value(QStringLiteral("--words"), democommand::defaultWordList());

    quietDatabaseLogging();
    becomeTheReader(args.has(QStringLiteral("--test-mode")));

    bool ok = installIntro(installDir);
    DbManager app;
    app.initDb();

    const DemoBook handMade { 1, QStringLiteral("Саҳиҳи Бухорий (намуна)"),
        QStringLiteral("Саҳиҳи Бухорийдан танлаб олинган бир неча ҳадис ўзбекча таржимаси ва изоҳлари билан. "
                       "Ўқиш, қидириш ва хатчўпларни синаб кўриш учун намуна."),
        [](BookSource& book, QString& err) {
            QByteArray json;
            return readFile(QStringLiteral(":/demo/demo-book.json"), json, err) && parseBookSource(json, book, err);
        } };
    const DemoBook fullSize { 2, QStringLiteral("Намуна китоб (тўлиқ ҳажм)"),
        QStringLiteral("Ўзбекча сўзлардан тасодифий тузилган, ҳақиқий китоб ҳажмидаги намуна: 97 китоб, "
                       "3900 боб ва 7600 ҳадис. Матни маъносиз, фақат дастурни синаш учун."),
        [&wordList](BookSource& book, QString& err) {
            const QStringList words = readWordList(wordList, err);
            if (words.isEmpty()) {
                err += tr(" (scripts/setup-deps.sh installs the Uzbek word list)");
                return false;
            }
            book = generateDemoBook(fullSizeSeed, words);
            return true;
        } };
    ok = installBook(app, handMade) && ok;
    ok = installBook(app, fullSize) && ok;
    return ok ? Success : Failure;
}

} // namespace installdemocommand
