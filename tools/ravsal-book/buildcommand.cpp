/*
 * Runs "build": it checks the arguments, reads SOURCE.json and parses it into a BookSource, then
 * hands that source with the key to writeBookDatabase. Afterwards it prints counts taken from the
 * parsed source. Help is answered before any parsing, and each failure returns at the step that
 * found it. Nothing is written unless the source has parsed completely.
 */
#include "buildcommand.h"

#include "booksource.h"
#include "bookwriter.h"
#include "commandline.h"
#include "console.h"

#include <QCoreApplication>

namespace buildcommand {

namespace {

    // The texts of this subcommand are looked up for translation under the "build" context.
    QString tr(const char* text)
    {
        return QCoreApplication::translate("build", text);
    }

} // namespace

QString summary()
{
    return tr("build an encrypted book database from its JSON form");
}

QString usage()
{
    return tr("Usage: ravsal-book build SOURCE.json OUT.db --key HEX64\n"
              "Writes the book of SOURCE.json (kitaabs with baabs and hadiths, appendices and\n"
              "introductions) into OUT.db, encrypted with the book's key. OUT.db is replaced only\n"
              "when the new file is complete; on any error it stays as it was.\n"
              "  --key HEX64   the book's key: 64 hexadecimal digits\n"
              "Exit codes: 0 written, 1 the source or the output failed, 2 wrong arguments.\n");
}

int run(const QStringList& arguments)
{
    using namespace commandline;
    // "--help" anywhere among the arguments takes precedence over every other check.
    if (printedHelp(arguments, usage()))
        return Success;
    Arguments args;
    QString error;
    if (!parse(arguments, { QStringLiteral("--key") }, {}, args, error))
        return usageError(error, usage());
    if (args.positional.size() != 2)
        return usageError(tr("build needs SOURCE.json and OUT.db"), usage());
    if (!args.has(QStringLiteral("--key")))
        return usageError(tr("build needs --key"), usage());
    const QString key = args.value(QStringLiteral("--key"));
    // isHexKey admits only ASCII hex digits, so the toLatin1 below passes the key through
    // unchanged.
    if (!isHexKey(key))
        return usageError(tr("the key must be 64 hexadecimal digits"), usage());

    const QString source = args.positional.at(0);
    const QString target = args.positional.at(1);
    QByteArray json;
    if (!readFile(source, json, error)) {
        commandline::error(error);
        return Failure;
    }
    BookSource book;
    if (!parseBookSource(json, book, error)) {
        commandline::error(tr("%1: %2; nothing was written").arg(source, error));
        return Failure;
    }
    // Debug and info lines from the database write stay off the terminal; the filter is installed
    // only once a write is about to be attempted.
    quietDatabaseLogging();
    if (!writeBookDatabase(target, key.toLatin1(), book, error)) {
        commandline::error(tr("cannot write %1: %2").arg(target, error));
        return Failure;
    }
    // The counts come from the parsed source, not from reading OUT.db back: e.g. two kitaabs with
    // 3 and 4 baabs of 2 hadiths each print 7 baabs and 14 hadiths.
    int baabs = 0, hadiths = 0;
    for (const auto& kitaab : book.kitaabs) {
        baabs += kitaab.baabs.size();
        for (const auto& baab : kitaab.baabs)
            hadiths += baab.hadiths.size();
    }
    console::writeOutput(tr("%1: %2 kitaabs, %3 baabs, %4 hadiths, %5 appendices, %6 introductions\n")
                             .arg(target)
                             .arg(book.kitaabs.size())
                             .arg(baabs)
                             .arg(hadiths)
                             .arg(book.appendices.size())
                             .arg(book.introductions.size())
                             .toUtf8());
    return Success;
}

} // namespace buildcommand
