#include "searchindexbuilder.h"
#include "dbbookmanager.h"
#include "logmacros.h"
#include "storagelogging.h"

SearchIndexBuilder::SearchIndexBuilder(QObject* parent)
    : QObject(parent)
    , m_worker(new QObject)
{
    m_thread.setObjectName(QStringLiteral("searchIndexBuilder"));
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start(QThread::LowPriority);
}

SearchIndexBuilder::~SearchIndexBuilder()
{
    m_thread.requestInterruption();
    m_thread.quit();
    m_thread.wait();
}

void SearchIndexBuilder::build(quint32 bookId, const QString& path, const QByteArray& key)
{
    QThread* thread = &m_thread;
    QMetaObject::invokeMethod(m_worker, [this, thread, bookId, path, key] {
        if (thread->isInterruptionRequested())
            return;
        bool ok = false;
        {
            // Its own connection: the window's reads of the same book never
            // wait for the build (the book keeps a write-ahead log).
            DbBookManager book;
            ok = book.openFile(path, key) && !book.searchIndexPending();
            book.close();
        }
        // NOLINTNEXTLINE(bugprone-lambda-function-name): the line has always named the builder's lambda
        lInfo(dbBookManagerLog) << "search index of book" << bookId << (ok ? "is ready" : "could not be built");
        emit built(bookId, ok);
    });
}
