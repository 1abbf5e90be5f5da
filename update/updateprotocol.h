// What the program and the update server say to each other, and how the
// updater is started: version numbers, answers, file names and arguments.
// Pure functions, no I/O.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace UpdateProtocol {

// The updater program's own version, for the updater refresh.
constexpr uint kUpdaterVersion = 1000;

// "%1.%2.%3" of major·100000 + minor·1000 + patch, without padding.
QString versionText(uint version);

// A version answer: decimal digits only (surrounding white space allowed).
// Anything else, including an empty answer, is not a version.
bool parseVersion(const QByteArray& answer, uint& version);

// "VERSION-SHA256HEX": false unless the line has exactly one hyphen, a
// version before it and 64 hexadecimal digits after it.
bool parseChecksumLine(const QByteArray& answer, uint& version, QByteArray& sha256);

// What a release says about itself: plain UTF-8 text of at most maxNotesBytes,
// shown as it is. False for anything else (too long, not UTF-8, empty); control
// characters other than line breaks are dropped.
constexpr int maxNotesBytes = 4096;
// The most a version or checksum answer may be: a few digits, a hyphen and 64 hexadecimal digits.
constexpr int maxAnswerBytes = 1024;
bool parseNotes(const QByteArray& answer, QString& notes);

// Request paths below the server root.
QString checkPath(uint ownVersion);
QString notesPath(uint ownVersion);
QString checksumPath(uint ownVersion);
QString packagePath(uint ownVersion);
QString updaterCheckPath(uint updaterVersion);
QString updaterPackagePath(uint updaterVersion);

// "vadrixupdate.exe"/"ravsal.exe" on Windows, "vadrixupdate"/"ravsal" elsewhere.
QString updaterExecutableName();
QString programExecutableName();

// "<updates folder>/ravsal-<own>-<server>.rvq".
QString packageFilePath(const QString& updatesFolder, uint ownVersion, uint serverVersion);

// The updater's three arguments: the switch, the package and the program, both
// paths with the platform's separators. The updater takes the installed version,
// below which it refuses any package, from "installed.version" beside the program.
QStringList updaterArguments(const QString& packageFile, const QString& programFile);

} // namespace UpdateProtocol
