// Builds a book's search index on a thread of its own, so that opening a book
// whose index is missing or out of date never stops the window: the book reads
// at once and its search follows when `built` arrives. Builds run one after
// another, in the order asked for, each on a connection of its own.
#pragma once

#include <QObject>
#include <QThread>

class SearchIndexBuilder : public QObject
{
    Q_OBJECT
public:
    explicit SearchIndexBuilder(QObject* parent = nullptr);
    // Waits for the build that runs; the queued ones are dropped.
    ~SearchIndexBuilder() override;

    // Opens the book file with its key and builds what its index lacks.
    void build(quint32 bookId, const QString& path, const QByteArray& key);

signals:
    // On the builder's owner thread: the book's index is current (ok), or the
    // build failed and the book's next open tries again.
    void built(quint32 bookId, bool ok);

private:
    QThread m_thread;
    QObject* m_worker;
};
