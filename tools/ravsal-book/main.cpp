// ravsal-book: publishing tools behind one program, "ravsal-book <command> [options]".
#include "buildcommand.h"
#include "console.h"
#include "democommand.h"
#include "inspectcommand.h"
#include "installdemocommand.h"
#include "introcommand.h"
#include "translitcommand.h"
#include "useservercommand.h"

#include <QCoreApplication>

namespace {

// A subcommand: the name matched against the first argument, a summary for the command list, and
// run, which gets the arguments after the name and returns the exit code.
struct Command
{
    QString name;
    QString (*summary)();
    int (*run)(const QStringList& arguments);
};

// One entry per subcommand; each lives in its own source file.
const Command commands[] = {
    { QStringLiteral("translit"), translitcommand::summary, translitcommand::run },
    { QStringLiteral("build"), buildcommand::summary, buildcommand::run },
    { QStringLiteral("intro"), introcommand::summary, introcommand::run },
    { QStringLiteral("inspect"), inspectcommand::summary, inspectcommand::run },
    { QStringLiteral("demo"), democommand::summary, democommand::run },
    { QStringLiteral("install-demo"), installdemocommand::summary, installdemocommand::run },
    { QStringLiteral("use-server"), useservercommand::summary, useservercommand::run },
};

QString usage()
{
    QString text = QCoreApplication::translate("ravsal-book", "Usage: ravsal-book <command> [options]\nCommands:\n");
    for (const Command& c : commands)
        text += QStringLiteral("  ") + c.name.leftJustified(14) + c.summary() + QLatin1Char('\n');
    return text;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ravsal-book"));
    const QStringList arguments = QCoreApplication::arguments();

    // Only the program name was given: the error and the command list go to standard error, with
    // exit 2 as for wrong arguments.
    if (arguments.size() < 2) {
        console::error(QCoreApplication::translate("ravsal-book", "no command given"));
        console::errorText(usage());
        return 2;
    }
    const QString& name = arguments.at(1);
    // Help is recognised only in the command position; a --help after a command name goes to that
    // command.
    if (name == QLatin1String("--help") || name == QLatin1String("help")) {
        console::writeOutput(usage().toUtf8());
        return 0;
    }
    // The first matching entry wins. mid(2) drops the program and the command name, so each run
    // sees only its own options.
    for (const Command& c : commands) {
        if (c.name == name)
            return c.run(arguments.mid(2));
    }
    console::error(QCoreApplication::translate("ravsal-book", "unknown command \"%1\"").arg(name));
    console::errorText(usage());
    return 2;
}
