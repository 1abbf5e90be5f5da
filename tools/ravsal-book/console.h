// Standard streams of the publishing tools: whole reads and writes in UTF-8, messages on stderr.
#pragma once

#include <QByteArray>
#include <QString>

namespace console {

// Reads all of standard input; false when it cannot be read.
bool readInput(QByteArray& data);

// Decodes strict UTF-8 (a byte-order mark is kept as a character); false on any invalid sequence.
bool decodeUtf8(const QByteArray& data, QString& text);

// Writes to standard output and flushes; false when not everything was written.
bool writeOutput(const QByteArray& data);

// One line on standard error, prefixed with the program name.
void error(const QString& message);

// Text on standard error as it stands (usage after an error).
void errorText(const QString& text);

} // namespace console
