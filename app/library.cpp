#include "library.h"
#include "bookqml.h"
#include "dbmanager.h"
#include "networkmanager.h"
#include "networktaskworker.h"
#include "paths.h"
#include "safehtml.h"
#include "uilanguage.h"

#include <QQmlEngine>

Library::Library(DbManager& db, NetworkTaskWorker* worker, QObject* parent)
    : QObject(parent)
    , m_db(db)
    , m_worker(worker)
    , m_downloads(worker)
{
    connect(&m_downloads, &Downloads::transferStarting, this, &Library::downloadStarting);
    connect(&m_downloads, &Downloads::ended, this, &Library::onBookDownloadFinished);
    // The shelf's rows show each book's download.
    connect(&m_downloads, &Downloads::bookChanged, this, [this](uint bookId) {
        m_bookModel.setDownload(bookId, m_downloads.state(bookId), m_downloads.percent(bookId));
    });
}

void Library::listenTo(NetworkManager* n)
{
    using N = NetworkManager;
    connect(n, &N::downloadImageFinished, this, [this](uint bookId) { m_bookModel.refreshImage(bookId); });
    m_downloads.listenTo(n);
}

QString Library::bookName(uint bookId)
{
    if (bookId == 0)
        return QString();
    const QString name = m_db.getBook(bookId).name();
    return UiLanguage::isLatin() ? m_cyr2lat.transliterate(name) : name;
}

void Library::requestBookList()
{
    m_worker->ask(
        this, [](NetworkManager& n, const NetworkTaskWorker::Answer& a) { n.requestBookList(false, a); },
        [this](const ApiOutcome& outcome) { onBookListAnswer(outcome); });
}

void Library::refreshBookList()
{
    m_worker->ask(
        this, [](NetworkManager& n, const NetworkTaskWorker::Answer& a) { n.requestBookList(true, a); },
        [this](const ApiOutcome& outcome) { onBookListAnswer(outcome); });
}

// Without a stored profile nothing was asked, and the shelf hears nothing.
void Library::onBookListAnswer(const ApiOutcome& outcome)
{
    if (outcome.unsent)
        return;
    if (!outcome.error.isEmpty())
        emit bookListRequestFailed(outcome.error);
    emit bookListRequestFinished(outcome.ok);
}

void Library::updateBookListModel()
{
    // Rows stored by older versions were not cleaned when stored: cleaned once here, not at every read.
    QList<Book*> books = m_db.getBookList();
    for (Book* book : qAsConst(books)) {
        book->setDescription(withoutExternalResources(book->description()));
        book->setContent(withoutExternalResources(book->content()));
    }
    m_bookModel.setItems(books);
}

BookQml* Library::bookForDetailPage(uint bookId)
{
    Book book = m_db.getBook(bookId);
    if (book.imagePath().isEmpty()) // no such book: the page still shows the empty cover
        book.setImagePath(emptyCoverUrl());
    // Shown as rich text: nothing in it may load from the network.
    book.setDescription(withoutExternalResources(book.description()));
    if (UiLanguage::isLatin()) {
        book.setName(m_cyr2lat.transliterate(book.name()));
        book.setDescription(m_cyr2lat.transliterate(book.description()));
    }
    // Handed over in a signal, not returned from an invokable: QML must be told it owns it.
    auto* value = new BookQml(book);
    QQmlEngine::setObjectOwnership(value, QQmlEngine::JavaScriptOwnership);
    return value;
}

void Library::requestBookInfo(uint bookId)
{
    emit bookRequestFinished(bookForDetailPage(bookId));
}

void Library::updateBookInfo(uint bookId)
{
    emit bookUpdateFinished(bookForDetailPage(bookId));
}

void Library::requestPopupBookList()
{
    emit popupBookListRequested();
}

void Library::requestPurchasePage(uint bookId)
{
    const bool latin = UiLanguage::isLatin();
    m_worker->ask(
        this,
        [bookId, latin](
            NetworkManager& n, const NetworkTaskWorker::Answer& a) { n.requestPurchasePage(bookId, latin, a); },
        [this](const ApiOutcome& outcome) { onPurchasePageAnswer(outcome); });
}

// A request that did not come back (no connection) says nothing here: its error class has.
void Library::onPurchasePageAnswer(const ApiOutcome& outcome)
{
    if (outcome.ok)
        emit purchasePageReady(outcome.data.value(QStringLiteral("address")).toString());
    else if (!outcome.error.isEmpty())
        emit purchasePageFailed(outcome.error);
}

// The reader closes the book first if it is the one to be replaced (downloadStarting, when its transfer starts).
void Library::requestMediaDownload(uint mediaId)
{
    m_downloads.start(mediaId);
}

void Library::onBookDownloadFinished(uint bookId, bool success)
{
    // Stored here, not by the page: the reader may have left the book's page meanwhile.
    if (success && bookId != 0) {
        setBookDownloaded(bookId);
        m_bookModel.markDownloaded(bookId);
    }
    emit downloadEnded(bookId, success);
    emit bookDownloadFinished(bookId, success);
}

bool Library::setBookDownloaded(uint bookId)
{
    return m_db.setBookDownloadStatus(bookId, true);
}
