// The shelf (context property "library"): the books the publisher offers and
// this computer has, their detail pages, purchases and downloads. It owns the
// shelf's list model; the requests go to the network thread, answer this
// object and are told as the signals below.
#pragma once

#include "booklistmodel.h"
#include "downloads.h"
#include "uzcyr2lat.h"

#include <QObject>
#include <QString>

class BookQml;
class DbManager;
struct ApiOutcome;
class NetworkManager;
class NetworkTaskWorker;

class Library : public QObject
{
    Q_OBJECT
public:
    // db: the window thread's connection to the application database.
    Library(DbManager& db, NetworkTaskWorker* worker, QObject* parent = nullptr);

    // Runs on the network thread when it starts: the covers and the downloads are followed from here on.
    void listenTo(NetworkManager* network);

    BookListModel& bookModel() { return m_bookModel; }
    // Context property "downloads".
    Downloads& downloads() { return m_downloads; }

    // A book's name as the shelf stores it, in the reader's alphabet.
    Q_INVOKABLE QString bookName(uint bookId);
    Q_INVOKABLE void requestBookList();
    // The same list, asked for in the background: a failure shows no message.
    Q_INVOKABLE void refreshBookList();
    Q_INVOKABLE void updateBookListModel();
    // The book's detail page: bookRequestFinished (to open it) or bookUpdateFinished (to refresh it).
    Q_INVOKABLE void requestBookInfo(uint bookId);
    Q_INVOKABLE void updateBookInfo(uint bookId);
    Q_INVOKABLE void requestPopupBookList();
    // Queued behind a download that runs (see Downloads); asked for again while on its way, nothing changes.
    Q_INVOKABLE void requestMediaDownload(uint mediaId);
    // The purchase page's address with a one-time code, in the reader's alphabet:
    // purchasePageReady or purchasePageFailed.
    Q_INVOKABLE void requestPurchasePage(uint bookId);
    Q_INVOKABLE bool setBookDownloaded(uint bookId);

signals:
    void bookListRequestFinished(bool success);
    void bookListRequestFailed(const QString& error);
    void bookRequestFinished(BookQml* book);
    void bookUpdateFinished(BookQml* book);
    void popupBookListRequested();
    void purchasePageReady(const QString& address);
    void purchasePageFailed(const QString& error);
    // A download ended: the book it was for, stored as downloaded when it succeeded.
    void bookDownloadFinished(uint bookId, bool success);
    // For the reader, before the pages hear of it: a download of bookId is about
    // to start (its file may be replaced), and it ended (stored as downloaded when it succeeded).
    void downloadStarting(uint bookId);
    void downloadEnded(uint bookId, bool success);

private:
    void onBookListAnswer(const ApiOutcome& outcome);
    void onPurchasePageAnswer(const ApiOutcome& outcome);
    void onBookDownloadFinished(uint bookId, bool success);
    BookQml* bookForDetailPage(uint bookId);

    DbManager& m_db;
    NetworkTaskWorker* m_worker;
    BookListModel m_bookModel;
    Downloads m_downloads;
    UzCyr2Lat m_cyr2lat;
};
