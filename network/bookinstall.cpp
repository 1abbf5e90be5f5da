/*
 * Installs a downloaded book in two stages. prepare checks the key, opens the temporary file with
 * it, confirms the search index is built and folds the write-ahead log into the file. finish
 * stores key and version, then renames the file over the old book, writing the old pair back on
 * failure. install runs both on one thread. BookPreparation runs prepare alone on a thread of its
 * own and reports through prepared.
 */
#include "bookinstall.h"
#include "databasefiles.h"
#include "dbbookmanager.h"
#include "dbmanager.h"
#include "paths.h"

#include <cctype>

namespace BookInstall {

// The unsigned char cast keeps bytes above 127 valid for std::isxdigit. Both upper and lower case
// digits pass.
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

bool prepare(quint32 bookId, const QByteArray& key, QString& error)
{
    const QString temporary = bookDownloadPath(bookId);
    if (!isWellFormedKey(key)) {
        error = QStringLiteral("The key of the download is not 64 hexadecimal digits");
        return false;
    }
    // A log left by an earlier download that broke off would be applied to this file.
    if (!DatabaseFiles::remove(temporary, error, false))
        return false;
    DbBookManager check;
    // Opening builds the search index, in the new file before it is installed.
    if (!check.openFile(temporary, key)) {
        error = QStringLiteral("The downloaded book does not open with its key");
        return false;
    }
    if (check.searchIndexPending()) {
        error = QStringLiteral("The search index of the downloaded book could not be built");
        return false;
    }
    // Renamed into place, the file must hold everything itself.
    if (!check.checkpoint()) {
        error = QStringLiteral("The downloaded book's write-ahead log could not be moved into it");
        return false;
    }
    check.close();
    return true;
}

bool finish(DbManager& db, quint32 bookId, const QByteArray& key, quint32 version, QString& error)
{
    const Book old = db.getBook(bookId);
    // The old token and version are read before any write. A failure after the token was saved but
    // not the version therefore puts both back.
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
    if (!DatabaseFiles::replace(bookDownloadPath(bookId), bookFilePath(bookId), renameError)) {
        error = QStringLiteral("Error in renaming old DB to new DB: %1").arg(renameError);
        restore();
        return false;
    }
    return true;
}

bool install(DbManager& db, quint32 bookId, const QByteArray& key, quint32 version, QString& error)
{
    return prepare(bookId, key, error) && finish(db, bookId, key, version, error);
}

} // namespace BookInstall

BookPreparation::BookPreparation(QObject* parent)
    : QObject(parent)
    , m_worker(new QObject)
{
    m_thread.setObjectName(QStringLiteral("bookPreparation"));
    m_worker->moveToThread(&m_thread);
    // The worker has no parent and lives on m_thread, so it is deleted there once the thread's
    // event loop ends.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

BookPreparation::~BookPreparation()
{
    m_thread.requestInterruption();
    m_thread.quit();
    m_thread.wait();
}

void BookPreparation::prepare(quint32 bookId, const QByteArray& key)
{
    QThread* thread = &m_thread;
    // Queued on the worker's thread; bookId and key are copied in. Jobs still queued when the
    // destructor asks for interruption return at once.
    QMetaObject::invokeMethod(m_worker, [this, thread, bookId, key] {
        if (thread->isInterruptionRequested())
            return;
        QString error;
        const bool ok = BookInstall::prepare(bookId, key, error);
        emit prepared(bookId, ok, error);
    });
}
