// What the publishing subcommands share: option parsing, key checks, file reads
// and quiet database logging.
#pragma once

#include <QHash>
#include <QStringList>

namespace commandline {

// Arguments split into positional ones and options. Options take their value
// as the next argument or after "=" ("--key HEX", "--key=HEX").
struct Arguments
{
    QStringList positional;
    QHash<QString, QString> values;
    QStringList flags;

    bool has(const QString& option) const { return values.contains(option) || flags.contains(option); }
    QString value(const QString& option, const QString& fallback = {}) const { return values.value(option, fallback); }
};

// False with `error` set for an unknown option, a missing value or a repeated option.
bool parse(const QStringList& arguments, const QStringList& valueOptions, const QStringList& flagOptions,
    Arguments& parsed, QString& error);

// A raw database key: exactly 64 hexadecimal digits.
bool isHexKey(const QString& key);

// A whole number from `minimum` to 4294967295.
bool toUInt(const QString& text, quint32& number, quint32 minimum = 0);

// Reads a whole file; false with a message naming the file.
bool readFile(const QString& path, QByteArray& data, QString& error);

// Debug and info lines of the database classes are for the reader's log files,
// not for a publisher's terminal; warnings and errors still reach stderr.
void quietDatabaseLogging();

// Exit codes of every subcommand.
enum ExitCode { Success = 0, Failure = 1, UsageError = 2 };

// One line on standard error, prefixed with the program's name (the
// application name may be changed to reach another data location).
void error(const QString& message);

// Reports a usage error with the subcommand's usage text; returns UsageError.
int usageError(const QString& message, const QString& usage);

// Prints the usage when "--help" is among the arguments; true when it did.
bool printedHelp(const QStringList& arguments, const QString& usage);

} // namespace commandline
