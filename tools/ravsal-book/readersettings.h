// The reader's own per-user files, as the reader finds them: its identity for
// Qt's locations, and the "server" and "ca-file" keys of its settings file,
// which every start of the reader reads (the one after an update too).
#pragma once

#include <QString>

namespace readersettings {

// Takes the reader's application identity, so that data and settings land where
// the reader looks; `testMode` uses Qt's test locations, as the reader's tests do.
void becomeTheReader(bool testMode);

// A publisher server for the reader: its https address and, when not empty, the
// absolute path of one more certificate authority the reader trusts.
struct ServerChoice
{
    QString server;
    QString caFile;
};

// Checks what a user gave: an https address (the reader refuses any other) and a
// CA file holding at least one PEM certificate. False with `error` otherwise.
bool checkServer(const QString& server, const QString& caFile, ServerChoice& choice, QString& error);

// Writes the choice into the reader's settings file, other keys untouched; no CA
// file removes the key. `location` receives the file's path.
bool storeServer(const ServerChoice& choice, QString& location, QString& error);

// Removes both keys: the reader talks to its production server again.
bool forgetServer(QString& location, QString& error);

} // namespace readersettings
