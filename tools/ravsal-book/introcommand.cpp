/*
 * Builds an intro database file from a JSON list of articles. run checks for exactly two
 * positional paths and a valid key, then reads and parses the whole source before writing the
 * target, so a bad source leaves the target untouched. Usage errors exit 2, source or write
 * failures exit 1, and success prints the target and its article count.
 */
#include "introcommand.h"

#include "booksource.h"
#include "bookwriter.h"
#include "commandline.h"
#include "console.h"
#include "dbmanager.h"

#include <QCoreApplication>

namespace introcommand {

namespace {

    QString tr(const char* text)
    {
        return QCoreApplication::translate("intro", text);
    }

} // namespace

QString summary()
{
    return tr("build the intro database template \"muqaddima.db\"");
}

QString usage()
{
    return tr("Usage: ravsal-book intro SOURCE.json OUT.db [--key HEX64]\n"
              "Writes the articles of SOURCE.json, a list of {\"id\", \"title\", \"content\"}, into OUT.db\n"
              "(the reader installs it under the name \"muqaddima.db\"). OUT.db is replaced only when\n"
              "the new file is complete.\n"
              "  --key HEX64   key of the file; the reader's application key when left out\n"
              "Exit codes: 0 written, 1 the source or the output failed, 2 wrong arguments.\n");
}

int run(const QStringList& arguments)
{
    using namespace commandline;
    if (printedHelp(arguments, usage()))
        return Success;
    Arguments args;
    QString error;
    if (!parse(arguments, { QStringLiteral("--key") }, {}, args, error))
        return usageError(error, usage());
    if (args.positional.size() != 2)
        return usageError(tr("intro needs SOURCE.json and OUT.db"), usage());
    // Without --key the application key is used, the same key install-demo gives the muqaddima.db
    // it writes. A given key and the default must both pass isHexKey.
    const QString key = args.value(QStringLiteral("--key"), QLatin1String(appDbKey));
    if (!isHexKey(key))
        return usageError(tr("the key must be 64 hexadecimal digits"), usage());

    const QString source = args.positional.at(0);
    const QString target = args.positional.at(1);
    QByteArray json;
    if (!readFile(source, json, error)) {
        commandline::error(error);
        return Failure;
    }
    QList<BookSource::Titled> articles;
    if (!parseIntroArticles(json, articles, error)) {
        commandline::error(tr("%1: %2; nothing was written").arg(source, error));
        return Failure;
    }
    // Database logging is quieted only once the input has parsed, just before the database work.
    quietDatabaseLogging();
    if (!writeIntroDatabase(target, key.toLatin1(), articles, error)) {
        commandline::error(tr("cannot write %1: %2").arg(target, error));
        return Failure;
    }
    console::writeOutput(tr("%1: %2 articles\n").arg(target).arg(articles.size()).toUtf8());
    return Success;
}

} // namespace introcommand
