// Installing a downloaded book: the key is checked, the downloaded file must
// open with it and gets its search index, the key and version are stored, and
// only then the file is renamed over the old book. At every moment either the
// old or the new book opens with the stored key.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThread>

class DbManager;

namespace BookInstall {

// A key the server may send: exactly 64 hexadecimal digits.
bool isWellFormedKey(const QByteArray& key);

// The part that takes seconds, on any thread (a connection of its own): opens
// "<books>/<id>.dbtmp" with its key and builds its search index, then moves
// its write-ahead log into the file and closes it. Nobody else reads that file
// until it is installed. False, with error, when the file does not open with
// the key or its index cannot be built.
bool prepare(quint32 bookId, const QByteArray& key, QString& error);

// Stores the key and version and renames the prepared "<books>/<id>.dbtmp" over
// "<books>/<id>.db" (whose log and index files go first). On failure the old
// book, its stored key and version are as they were, and error holds what to log.
bool finish(DbManager& db, quint32 bookId, const QByteArray& key, quint32 version, QString& error);

// prepare, then finish, on the calling thread.
bool install(DbManager& db, quint32 bookId, const QByteArray& key, quint32 version, QString& error);

} // namespace BookInstall

// Runs BookInstall::prepare on a thread of its own, one download after another,
// so that the network thread answers other requests while an index is built.
class BookPreparation : public QObject
{
    Q_OBJECT
public:
    explicit BookPreparation(QObject* parent = nullptr);
    // Waits for the preparation that runs; the queued ones are dropped.
    ~BookPreparation() override;

    void prepare(quint32 bookId, const QByteArray& key);

signals:
    // On the owner's thread; error says why when ok is false.
    void prepared(quint32 bookId, bool ok, const QString& error);

private:
    QThread m_thread;
    QObject* m_worker;
};
