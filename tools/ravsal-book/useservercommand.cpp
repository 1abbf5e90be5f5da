/*
 * Writes or removes the reader's server setting for the current user. run parses the options and
 * accepts only --server with an optional --ca-file, or --production alone. It validates the server
 * before taking the reader's identity, then stores the choice or forgets both keys through
 * readersettings and prints the settings file's path.
 */
#include "useservercommand.h"

#include "commandline.h"
#include "console.h"
#include "readersettings.h"

#include <QCoreApplication>

namespace useservercommand {

namespace {

    QString tr(const char* text)
    {
        return QCoreApplication::translate("use-server", text);
    }

} // namespace

QString summary()
{
    return tr("point this user's reader at a publisher server, for every start");
}

QString usage()
{
    return tr("Usage: ravsal-book use-server --server URL [--ca-file FILE] [--test-mode]\n"
              "       ravsal-book use-server --production [--test-mode]\n"
              "Writes the keys \"server\" and \"ca-file\" of the settings of the reader \"Ravsal\" of\n"
              "\"Vadrix\", for the user who runs it. The reader reads them at every start, also when\n"
              "the updater starts it again; \"--server\" and \"--ca-file\" given to the reader itself\n"
              "still override them. Other settings are left as they are.\n"
              "  --server URL    the publisher server's https address\n"
              "  --ca-file FILE  one more certificate authority (PEM) the reader trusts; without it\n"
              "                  the key is removed\n"
              "  --production    remove both keys: the reader talks to its production server again\n"
              "  --test-mode     use the Qt test locations, as the reader's tests do\n"
              "Exit codes: 0 written, 1 the settings could not be written, 2 wrong arguments.\n");
}

int run(const QStringList& arguments)
{
    using namespace commandline;
    if (printedHelp(arguments, usage()))
        return Success;
    Arguments args;
    QString error;
    if (!parse(arguments, { QStringLiteral("--server"), QStringLiteral("--ca-file") },
            { QStringLiteral("--production"), QStringLiteral("--test-mode") }, args, error))
        return usageError(error, usage());
    if (!args.positional.isEmpty())
        return usageError(tr("unexpected argument %1").arg(args.positional.first()), usage());
    const bool production = args.has(QStringLiteral("--production"));
    // Equal values mean both options or neither were given: --server together with --production,
    // or no option at all, both end here with exit 2.
    if (production == args.has(QStringLiteral("--server")))
        return usageError(tr("use-server needs either --server or --production"), usage());
    if (production && args.has(QStringLiteral("--ca-file")))
        return usageError(tr("--production takes no --ca-file"), usage());
    readersettings::ServerChoice choice;
    // An unusable address or CA file counts as a wrong argument and exits 2 before any settings
    // file is touched.
    if (!production
        && !readersettings::checkServer(
            args.value(QStringLiteral("--server")), args.value(QStringLiteral("--ca-file")), choice, error))
        return usageError(error, usage());

    // The identity must be set before writing, since the settings file is found through the
    // application and organization names.
    readersettings::becomeTheReader(args.has(QStringLiteral("--test-mode")));
    QString location;
    const bool written = production ? readersettings::forgetServer(location, error)
                                    : readersettings::storeServer(choice, location, error);
    // A settings file that could not be read, or not written back, gives exit 1 with the message
    // from readersettings.
    if (!written) {
        commandline::error(error);
        return Failure;
    }
    const QString done = production ? tr("the reader talks to its production server (%1)").arg(location)
                                    : tr("the reader talks to %1 (%2)").arg(choice.server, location);
    console::writeOutput((done + QLatin1Char('\n')).toUtf8());
    return Success;
}

} // namespace useservercommand
