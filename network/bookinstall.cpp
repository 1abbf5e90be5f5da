#include "bookinstall.h"
#include "dbbookmanager.h"
#include "dbmanager.h"
#include "paths.h"

#include <QFile>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace BookInstall {

namespace {
    std::filesystem::path nativePath(const QString& path)
    {
#ifdef Q_OS_WIN
        return std::filesystem::path(path.toStdWString());
#else
        return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
    }
}

bool isWellFormedKey(const QByteArray& key)
{
    // Not a pattern with "$", which also matches before a final line break.
    if (key.size() != 64)
        return false;
    for (const char c : key) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

bool replaceFile(const QString& from, const QString& to, QString& error)
{
    // rename(2), and MoveFileEx with MOVEFILE_REPLACE_EXISTING on Windows: one step.
    std::error_code code;
    std::filesystem::rename(nativePath(from), nativePath(to), code);
    if (code)
        error = QString::fromStdString(code.message());
    return !code;
}

bool install(DbManager& db, quint32 bookId, const QByteArray& key, quint32 version, QString& error)
{
    const QString temporary = bookDownloadPath(bookId);
    const QString target = bookFilePath(bookId);
    if (!isWellFormedKey(key)) {
        error = QStringLiteral("The key of the download is not 64 hexadecimal digits");
        return false;
    }
    {
        // Opening builds the search index, in the new file before it is installed.
        // Nothing else reads that file yet: the build takes a lock of its own, so
        // the window's reads of the open book never wait the second it lasts.
        DbBookManager check;
        check.useLockOfItsOwn();
        if (!check.openFile(temporary, key)) {
            error = QStringLiteral("The downloaded book does not open with its key");
            return false;
        }
        check.close();
    }
    const Book old = db.getBook(bookId);
    const auto restore = [&] {
        db.saveBookToken(bookId, old.token());
        db.saveBookCurrentVersion(bookId, old.currentDbVersion());
    };
    if (!db.saveBookToken(bookId, key) || !db.saveBookCurrentVersion(bookId, version)) {
        error = QStringLiteral("Eror in saving token/current_db_version");
        restore();
        return false;
    }
    QString renameError;
    if (!replaceFile(temporary, target, renameError)) {
        error = QStringLiteral("Error in renaming old DB to new DB: %1").arg(renameError);
        restore();
        return false;
    }
    return true;
}

} // namespace BookInstall
