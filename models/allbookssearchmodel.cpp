/*
 * Runs a search across books on a worker thread and appends the pages it sends back as rows. Each
 * request carries a generation number taken from a counter shared with the worker; cancel, and so
 * search and releaseBooks, moves it on, and onPageFound and onTotalFound drop anything tagged with
 * an older one. busy, total and atEnd feed refreshHasMore, so hasMore turns true only while a
 * further loadMore can still add rows.
 */
#include "allbookssearchmodel.h"

#include "allbookssearchworker.h"

AllBooksSearchModel::AllBooksSearchModel(QObject* parent)
    : OwningListModel(parent)
    , m_latest(std::make_shared<std::atomic<quint64>>(0))
{
    // These types travel in queued signals between threads, which requires them to be registered.
    qRegisterMetaType<SearchableBook>();
    qRegisterMetaType<QList<SearchableBook>>();
    qRegisterMetaType<BookHit>();
    qRegisterMetaType<QList<BookHit>>();
    m_thread.setObjectName(QStringLiteral("all-books search"));
    m_worker = new AllBooksSearchWorker(m_latest);
    m_worker->moveToThread(&m_thread);
    // The worker closes its book connections on its own thread as that ends.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &AllBooksSearchWorker::pageFound, this, &AllBooksSearchModel::onPageFound);
    connect(m_worker, &AllBooksSearchWorker::totalFound, this, &AllBooksSearchModel::onTotalFound);
    m_thread.start();
}

AllBooksSearchModel::~AllBooksSearchModel()
{
    // Moves the shared counter past every generation handed out before the thread is stopped and
    // waited for.
    m_latest->store(~quint64(0));
    m_thread.quit();
    m_thread.wait();
}

quint64 AllBooksSearchModel::nextGeneration()
{
    // The next value comes from the shared counter, so a generation is never reused.
    m_generation = m_latest->load() + 1;
    m_latest->store(m_generation);
    return m_generation;
}

void AllBooksSearchModel::search(const QString& typed, const QList<SearchableBook>& books)
{
    // cancel comes first, so rows and late pages of the previous search are dropped even when the
    // new text is blank.
    cancel();
    if (typed.trimmed().isEmpty())
        return;
    const quint64 generation = m_generation;
    // -1 means the total is still unknown, which refreshHasMore treats as possibly more.
    setTotal(-1);
    setBusy(true);
    AllBooksSearchWorker* worker = m_worker;
    // The queued call runs start on the worker's thread; the lambda holds its own copies of the
    // text and the book list.
    QMetaObject::invokeMethod(
        worker, [worker, generation, typed, books] { worker->start(generation, typed, books); }, Qt::QueuedConnection);
}

void AllBooksSearchModel::loadMore()
{
    // The busy check keeps a second request from being sent while a page is still on its way.
    if (m_busy || !hasMore())
        return;
    setBusy(true);
    const quint64 generation = m_generation;
    AllBooksSearchWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, generation] { worker->more(generation); }, Qt::QueuedConnection);
}

void AllBooksSearchModel::releaseBooks()
{
    cancel();
    AllBooksSearchWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker] { worker->release(); }, Qt::QueuedConnection);
}

void AllBooksSearchModel::cancel()
{
    nextGeneration();
    clear();
    setBusy(false);
    setTotal(0);
    // atEnd true forces hasMore to false until a page says otherwise.
    setAtEnd(true);
}

void AllBooksSearchModel::onPageFound(quint64 generation, const QList<BookHit>& hits, bool atEnd)
{
    // A page from an older generation belongs to a dropped search and is ignored.
    if (generation != m_generation)
        return;
    for (const BookHit& hit : hits)
        addItem(new BookHit(hit));
    setAtEnd(atEnd);
    setBusy(false);
    emit pageArrived(hits.size());
}

void AllBooksSearchModel::onTotalFound(quint64 generation, int total)
{
    if (generation != m_generation)
        return;
    setTotal(total);
    refreshHasMore();
}

void AllBooksSearchModel::refreshHasMore()
{
    // A first page that ends exactly at a book's end cannot tell yet; the total can.
    const bool more = !m_atEnd && (m_total < 0 || rowCount() < m_total);
    if (more == m_hasMore)
        return;
    m_hasMore = more;
    emit hasMoreChanged();
}

bool AllBooksSearchModel::hasMore() const
{
    return m_hasMore;
}

void AllBooksSearchModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void AllBooksSearchModel::setTotal(int total)
{
    if (m_total == total)
        return;
    m_total = total;
    emit totalChanged();
}

void AllBooksSearchModel::setAtEnd(bool atEnd)
{
    // hasMore is recomputed on every call, even when atEnd keeps its value, because the row count
    // may have changed.
    m_atEnd = atEnd;
    refreshHasMore();
}

QVariant AllBooksSearchModel::data(const QModelIndex& index, int role) const
{
    const BookHit* found = itemAt(index);
    if (!found)
        return QVariant();
    switch (role) {
    case BookIdRole:
        return found->bookId;
    case BookNameRole:
        return shown(found->bookName);
    default:
        // Every other role goes to the shared hit roles, with shown() passed in so their texts
        // follow the reader's alphabet too.
        return hitData(found->hit, role, [this](const QString& text) { return shown(text); });
    }
}

QHash<int, QByteArray> AllBooksSearchModel::roleNames() const
{
    QHash<int, QByteArray> names = hitRoleNames();
    names.insert(BookIdRole, "bookId");
    names.insert(BookNameRole, "bookName");
    return names;
}

QVariant AllBooksSearchModel::get(int row, int role) const
{
    return data(index(row), role);
}
