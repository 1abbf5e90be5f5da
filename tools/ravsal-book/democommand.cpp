/*
 * Runs "demo". It validates the options, reads the word list and lets generateDemoBook build a
 * BookSource from the seed, the words and the size. It then writes that source either as JSON or
 * as an encrypted database. All checks (help, parse, seed, counts, output choice, key) run before
 * any file is read or written, so a usage error leaves the disk untouched.
 */
#include "democommand.h"

#include "booksource.h"
#include "bookwriter.h"
#include "commandline.h"
#include "console.h"
#include "demobook.h"

#include <QCoreApplication>
#include <QSaveFile>

namespace democommand {

namespace {

    QString tr(const char* text)
    {
        return QCoreApplication::translate("demo", text);
    }

} // namespace

QString defaultWordList()
{
    return QStringLiteral("/usr/share/hunspell/uz_UZ.dic");
}

QString summary()
{
    return tr("generate the full-size demo book from a seed");
}

QString usage()
{
    return tr("Usage: ravsal-book demo --seed N [--words FILE] [--kitaabs K] [--baabs B] [--hadiths H]\n"
              "                        (--json OUT.json | --out OUT.db --key HEX64)\n"
              "Generates a demo book with the shape and markup of a real one from Uzbek words;\n"
              "the same seed and word list always give the same book.\n"
              "  --seed N        seed of the generator (a whole number)\n"
              "  --words FILE    word list, one word per line (default /usr/share/hunspell/uz_UZ.dic)\n"
              "  --kitaabs K     number of kitaabs (default 97)\n"
              "  --baabs B       number of baabs (default 3900)\n"
              "  --hadiths H     number of hadiths (default 7600)\n"
              "  --json OUT.json write the readable form\n"
              "  --out OUT.db    write the encrypted book database, with --key HEX64\n"
              "Exit codes: 0 written, 1 the word list or the output failed, 2 wrong arguments.\n");
}

int run(const QStringList& arguments)
{
    using namespace commandline;
    if (printedHelp(arguments, usage()))
        return Success;
    Arguments args;
    QString error;
    // Every option takes a value; this subcommand has no flags.
    const QStringList valueOptions { QStringLiteral("--seed"), QStringLiteral("--words"), QStringLiteral("--kitaabs"),
        QStringLiteral("--baabs"), QStringLiteral("--hadiths"), QStringLiteral("--json"), QStringLiteral("--out"),
        QStringLiteral("--key") };
    if (!parse(arguments, valueOptions, {}, args, error))
        return usageError(error, usage());
    if (!args.positional.isEmpty())
        return usageError(tr("unexpected argument %1").arg(args.positional.first()), usage());
    quint32 seed = 0;
    // toUInt is called without a minimum here, so a seed of 0 is allowed.
    if (!args.has(QStringLiteral("--seed")) || !toUInt(args.value(QStringLiteral("--seed")), seed))
        return usageError(tr("demo needs --seed with a whole number"), usage());

    DemoBookSize size;
    // Each entry ties an option name to the DemoBookSize field it sets, so a single loop parses
    // all three counts; any count that is not given keeps the value DemoBookSize starts with.
    const struct
    {
        const char* option;
        int* field;
    } counts[] = { { "--kitaabs", &size.kitaabs }, { "--baabs", &size.baabs }, { "--hadiths", &size.hadiths } };
    for (const auto& count : counts) {
        const QString option = QLatin1String(count.option);
        quint32 value = 0;
        if (!args.has(option))
            continue;
        // A value must lie from 1 to 10000000; e.g. "--baabs 0" or "--hadiths 20000000" is a usage
        // error.
        if (!toUInt(args.value(option), value, 1) || value > 10000000)
            return usageError(tr("%1 needs a whole number from 1 to 10000000").arg(option), usage());
        *count.field = int(value);
    }
    // This runs after the given values have replaced the starting ones; e.g. "--kitaabs 5000
    // --baabs 4000" fails because 5000 > 4000.
    if (size.baabs < size.kitaabs || size.hadiths < size.baabs)
        return usageError(tr("every kitaab needs a baab and every baab a hadith: K <= B <= H"), usage());

    const bool toJson = args.has(QStringLiteral("--json"));
    const bool toDb = args.has(QStringLiteral("--out"));
    // The two are equal when both or neither option was given, and both cases are rejected.
    if (toJson == toDb)
        return usageError(tr("demo needs exactly one of --json and --out"), usage());
    const QString key = args.value(QStringLiteral("--key"));
    if (toDb && !isHexKey(key))
        return usageError(tr("--out needs --key with 64 hexadecimal digits"), usage());
    // A key next to --json would have nothing to encrypt, so it is rejected rather than silently
    // ignored.
    if (toJson && args.has(QStringLiteral("--key")))
        return usageError(tr("--key belongs to --out"), usage());

    // An empty list means the word list could not be used, and error then holds the reason.
    const QStringList words = readWordList(args.value(QStringLiteral("--words"), defaultWordList()), error);
    if (words.isEmpty()) {
        commandline::error(error);
        return Failure;
    }
    const BookSource book = generateDemoBook(seed, words, size);

    if (toJson) {
        const QString target = args.value(QStringLiteral("--json"));
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a
        // failure leaves any earlier file as it was.
        QSaveFile file(target);
        // Short-circuit order: a failed open or write skips the commit, and errorString reports
        // the step that failed.
        if (!file.open(QIODevice::WriteOnly) || file.write(bookSourceToJson(book)) < 0 || !file.commit()) {
            commandline::error(tr("cannot write %1: %2").arg(target, file.errorString()));
            return Failure;
        }
        return Success;
    }
    // Only the database path needs its debug and info lines kept off the terminal.
    quietDatabaseLogging();
    const QString target = args.value(QStringLiteral("--out"));
    if (!writeBookDatabase(target, key.toLatin1(), book, error)) {
        commandline::error(tr("cannot write %1: %2").arg(target, error));
        return Failure;
    }
    return Success;
}

} // namespace democommand
