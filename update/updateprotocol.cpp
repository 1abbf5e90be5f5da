/*
 * Builds the texts the program exchanges with the update server and the updater: request paths
 * that carry a version number, executable and package file names, and the updater's argument list.
 * It also checks server answers (a bare version, a version-checksum line, release notes) before
 * anything uses them. The functions share no state and can be called in any order. parseNotes
 * changes its output only on success.
 */
#include "updateprotocol.h"

#include <QDir>
#include <QTextCodec>

namespace UpdateProtocol {

QString versionText(uint version)
{
    // A version packs major, minor and patch into one number. For example, 102003 gives
    // 102003/100000 = 1, 2003/1000 = 2 and 2003%1000 = 3, so the text is "1.2.3".
    return QStringLiteral("%1.%2.%3")
        .arg(version / 100000)
        .arg((version % 100000) / 1000)
        .arg((version % 100000) % 1000);
}

bool parseVersion(const QByteArray& answer, uint& version)
{
    const QByteArray digits = answer.trimmed();
    if (digits.isEmpty())
        return false;
    // Because of this loop, toUInt only ever sees plain digits, so `ok` turns false only when the
    // number is too large for a uint.
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return false;
    }
    bool ok = false;
    version = digits.toUInt(&ok, 10);
    return ok;
}

bool parseChecksumLine(const QByteArray& answer, uint& version, QByteArray& sha256)
{
    // "102003-<64 hex>" splits into exactly two parts. A second hyphen makes three parts and
    // fails. A leading hyphen leaves an empty first part, which parseVersion refuses.
    const QList<QByteArray> parts = answer.trimmed().split('-');
    if (parts.size() != 2 || !parseVersion(parts.at(0), version))
        return false;
    const QByteArray hex = parts.at(1).trimmed();
    if (hex.size() != 64)
        return false;
    for (const char c : hex) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    // The 64 hex digits, in either case, become 32 raw bytes.
    sha256 = QByteArray::fromHex(hex);
    return true;
}

QString checkPath(uint ownVersion)
{
    return QStringLiteral("/update/checks=%1").arg(ownVersion);
}

QString notesPath(uint ownVersion)
{
    return QStringLiteral("/update/notes=%1").arg(ownVersion);
}

bool parseNotes(const QByteArray& answer, QString& notes)
{
    // The size limit applies to the raw bytes, before any decoding.
    if (answer.isEmpty() || answer.size() > maxNotesBytes)
        return false;
    QTextCodec::ConverterState state;
    // Each malformed UTF-8 sequence is counted in invalidChars, so any count above zero means the
    // answer is not UTF-8.
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(answer.constData(), answer.size(), &state);
    if (state.invalidChars > 0)
        return false;
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        // The newline is kept. Every other control or format character is dropped, including tab
        // and carriage return, so CRLF line ends become plain LF.
        if (c == QLatin1Char('\n') || !(c.category() == QChar::Other_Control || c.category() == QChar::Other_Format))
            kept += c;
    }
    // Trimming comes after the filtering, so notes made only of white space or dropped characters
    // fail.
    kept = kept.trimmed();
    if (kept.isEmpty())
        return false;
    notes = kept;
    return true;
}

QString checksumPath(uint ownVersion)
{
    return QStringLiteral("/update/gets=%1").arg(ownVersion);
}

QString packagePath(uint ownVersion)
{
    return QStringLiteral("/update/versions=%1").arg(ownVersion);
}

QString updaterCheckPath(uint updaterVersion)
{
    return QStringLiteral("/update/checkp=%1").arg(updaterVersion);
}

QString updaterPackagePath(uint updaterVersion)
{
    return QStringLiteral("/update/versionp=%1").arg(updaterVersion);
}

QString updaterExecutableName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("vadrixupdate.exe");
#else
    return QStringLiteral("vadrixupdate");
#endif
}

QString programExecutableName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("ravsal.exe");
#else
    return QStringLiteral("ravsal");
#endif
}

QString packageFilePath(const QString& updatesFolder, uint ownVersion, uint serverVersion)
{
    // With ownVersion 102003 and serverVersion 103000 this gives "<absolute
    // folder>/ravsal-1.2.3-1.3.0.rvq". absolutePath uses '/' separators.
    return QStringLiteral("%1/ravsal-%2-%3.rvq")
        .arg(QDir(updatesFolder).absolutePath(), versionText(ownVersion), versionText(serverVersion));
}

QStringList updaterArguments(const QString& packageFile, const QString& programFile)
{
    // Both paths are converted to native separators before they are handed to the updater process.
    return { QStringLiteral("/forusevadrixebookonly"), QDir::toNativeSeparators(packageFile),
        QDir::toNativeSeparators(programFile) };
}

} // namespace UpdateProtocol
