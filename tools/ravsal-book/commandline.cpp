/*
 * Holds the helpers the subcommands share. parse splits the arguments into positional ones, valued
 * options and flags; the checkers validate keys and numbers; the error helpers print messages and
 * return exit codes. quietHandler and previousHandler form a filter that quietDatabaseLogging puts
 * in front of the message handler Qt had before.
 */
#include "commandline.h"

#include "console.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>

namespace commandline {

namespace {

    QString tr(const char* text)
    {
        return QCoreApplication::translate("commandline", text);
    }

    QtMessageHandler previousHandler = nullptr;

    // Debug and info messages are dropped; everything else goes on to the handler that was
    // installed before.
    void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type == QtDebugMsg || type == QtInfoMsg)
            return;
        if (previousHandler)
            previousHandler(type, context, text);
    }

} // namespace

bool parse(const QStringList& arguments, const QStringList& valueOptions, const QStringList& flagOptions,
    Arguments& parsed, QString& error)
{
    parsed = Arguments();
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // Single-dash arguments and a bare "--" count as positional; "--" does not end option
        // parsing.
        if (!argument.startsWith(QLatin1String("--")) || argument == QLatin1String("--")) {
            parsed.positional << argument;
            continue;
        }
        // Only the first "=" splits the argument, so "--key=a=b" gives the value "a=b".
        const int equals = argument.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? argument : argument.left(equals);
        // A repeat is caught whichever form each occurrence used, e.g. "--key=X --key Y".
        if (parsed.has(name)) {
            error = tr("option %1 given twice").arg(name);
            return false;
        }
        // A flag written with "=" falls through to the value options and, not being one, is
        // rejected as unknown with the whole argument quoted.
        if (flagOptions.contains(name) && equals < 0) {
            parsed.flags << name;
        } else if (valueOptions.contains(name)) {
            if (equals >= 0) {
                parsed.values.insert(name, argument.mid(equals + 1));
            } else if (i + 1 < arguments.size()) {
                // The next argument is taken as the value even when it starts with "--".
                parsed.values.insert(name, arguments.at(++i));
            } else {
                error = tr("option %1 needs a value").arg(name);
                return false;
            }
        } else {
            error = tr("unknown option %1").arg(argument);
            return false;
        }
    }
    return true;
}

bool isHexKey(const QString& key)
{
    // The length is counted in UTF-16 units, and both upper- and lower-case hex digits are
    // accepted.
    if (key.size() != 64)
        return false;
    for (const QChar c : key) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
                || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    }
    return true;
}

bool toUInt(const QString& text, quint32& number, quint32 minimum)
{
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 10);
    // toULongLong accepts a leading "+", so it is rejected explicitly; e.g. "4294967296" parses
    // but is out of range, and "0" fails when minimum is 1.
    if (!ok || value > 4294967295ULL || value < minimum || text.startsWith(QLatin1Char('+')))
        return false;
    number = quint32(value);
    return true;
}

bool readFile(const QString& path, QByteArray& data, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = tr("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    data = file.readAll();
    // readAll does not report a failure itself, so the device error is checked afterwards.
    if (file.error() != QFileDevice::NoError) {
        error = tr("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

void quietDatabaseLogging()
{
    // The earlier handler is kept so that quietHandler can pass warnings and errors on to it.
    if (!previousHandler)
        previousHandler = qInstallMessageHandler(quietHandler);
}

void error(const QString& message)
{
    // The prefix is fixed rather than taken from the application name, which a subcommand may
    // change.
    console::errorText(QStringLiteral("ravsal-book: ") + message + QLatin1Char('\n'));
}

int usageError(const QString& message, const QString& usage)
{
    error(message);
    console::errorText(usage);
    return UsageError;
}

bool printedHelp(const QStringList& arguments, const QString& usage)
{
    if (!arguments.contains(QStringLiteral("--help")))
        return false;
    console::writeOutput(usage.toUtf8());
    return true;
}

} // namespace commandline
