// The facade that QML talks to (context property "manager"). It owns the
// databases, the list models, the converters, the reader's Preferences and the
// network worker thread for the whole run; reading calls are synchronous on the main thread.
#pragma once

#include "accountsyncstore.h"
#include "allbookssearchmodel.h"
#include "baablistmodel.h"
#include "booklistmodel.h"
#include "bookmarklistmodel.h"
#include "dbbookmanager.h"
#include "dbintromanager.h"
#include "dbmanager.h"
#include "hadithlistmodel.h"
#include "kitaablistmodel.h"
#include "newslistmodel.h"
#include "preferences.h"
#include "searchedhadithmodel.h"
#include "searchindexbuilder.h"
#include "syncschedule.h"
#include "titledlistmodels.h"
#include "uzcyr2lat.h"
#include "uzlat2cyr.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <QVariantMap>

#include <memory>

class BaabQML;
class BookQml;
class BookmarkQML;
class NetworkManager;
class NetworkTaskWorker;
class QQmlApplicationEngine;
class QThread;
class UpdateManager;

class Manager : public QObject
{
    Q_OBJECT
public:
    explicit Manager(QObject* parent = nullptr);
    ~Manager() override;

    // Publishes the list models and "preferences" to the engine's root context and fills the intro list.
    void setEngine(QQmlApplicationEngine* engine);

    // The installation keeps the intro database template in the working directory.
    static QString introTemplatePath();

    // ---- Opening and reading a book
    Q_INVOKABLE bool updateBookModel(int bookId);
    Q_INVOKABLE bool isBookOpenable(uint bookDbId);
    // False when "ravsal.db" cannot be opened or read (wrong key, damaged file).
    Q_INVOKABLE bool isAppDatabaseReadable();
    // Where a damaged "ravsal.db" was kept at this start (a fresh one replaced it); empty when none was.
    Q_INVOKABLE QString setAsideAppDatabase() const;
    Q_INVOKABLE bool isBookLoaded() const;
    // The open book's id; 0 when none is open.
    Q_INVOKABLE uint currentBookId() const { return m_currentBookId; }
    Q_INVOKABLE bool isAnyBookLoaded() const;
    // The open book's name in the reader's alphabet; empty when no book is open.
    Q_INVOKABLE QString currentBookName();
    // The open book reads, but its search index is still being built (see bookPreparingChanged).
    Q_INVOKABLE bool isBookPreparing() const;
    // A book's name as the shelf stores it, in the reader's alphabet.
    Q_INVOKABLE QString bookName(uint bookId);
    Q_INVOKABLE void updateBaabList(uint kitaabId);
    Q_INVOKABLE void updateHadithList(uint baabId, uint hadithId = 0);
    Q_INVOKABLE void updateHadithListByKitaabId(uint kitaabId);
    Q_INVOKABLE void updateHadithListByHadithId(uint hadithId);
    Q_INVOKABLE void updateHadithListByBookmark(uint kitaabId, uint baabId, uint hadithId);
    Q_INVOKABLE QString getContent(uint baabId);
    Q_INVOKABLE BaabQML* getBaabItem(uint baabId);
    Q_INVOKABLE BaabQML* getKitaabItem(uint kitaabId);
    Q_INVOKABLE void requestHadithList();

    // ---- Bookmarks
    Q_INVOKABLE void updateBookmark(uint hadithId, bool isAdd);
    Q_INVOKABLE void updateBookMarkList();
    Q_INVOKABLE BookmarkQML* getBookmark(uint baabId, uint hadithId);

    // ---- Notes, reading places and the account's sync (managersync.cpp)
    // The reader's note under a hadith of the open book; empty when none.
    Q_INVOKABLE QString getNote(uint hadithId);
    // Stores the note (an empty text removes it), shows it and queues it for the account.
    Q_INVOKABLE bool updateNote(uint hadithId, const QString& text);
    // The most a note may hold, in UTF-8 bytes, and a text's size in them.
    Q_INVOKABLE int maxNoteBytes() const { return AccountSyncStore::maxNoteBytes; }
    Q_INVOKABLE int noteBytes(const QString& text) const { return text.trimmed().toUtf8().size(); }
    // The reading place in the open book: "baabId" and "hadithId", both 0 when none is known.
    Q_INVOKABLE QVariantMap getBookPlace();
    // The reader is at this baab and hadith of the open book: kept, and synced.
    Q_INVOKABLE void recordPlace(uint baabId, uint hadithId);
    // A sync now, when signed in (the drawer's line, the start).
    Q_INVOKABLE void syncAccount();
    // "state": "off" (not signed in), "never", "syncing", "done", "failed";
    // "lastSynced" (a date, invalid when never); "reason" when failed; "pending": changes not yet on the server.
    Q_INVOKABLE QVariantMap syncStatus();
    // Writes the open book's bookmarks and notes as Markdown to file; false when it cannot.
    Q_INVOKABLE bool exportNotes(const QUrl& file);
    // The file name offered for the export: the book's name in the reader's alphabet.
    Q_INVOKABLE QString exportFileName();
    // Asks where to write the export (the system's save dialog); empty when the reader cancels.
    Q_INVOKABLE QUrl chooseExportFile();
    // For tests: the schedule's intervals in milliseconds.
    void setSyncIntervals(int afterChange, int periodic, int activationGap);

    // ---- Search
    // The count updateSearchedRows gives for a search that met a damaged page.
    static constexpr int searchDamaged = -1;
    Q_INVOKABLE void searchedHadithModelUpdate(const QString& searchWord);
    Q_INVOKABLE void searchedHadithModelUpdateAppend(const QString& searchWord, int page);
    Q_INVOKABLE void searchedHadithModelClear();
    // Search across every downloaded book into allBooksSearchModel, off this thread.
    Q_INVOKABLE void allBooksSearch(const QString& searchWord);
    Q_INVOKABLE void allBooksSearchClear();
    // Opens the book unless it is the open one, then shows the hadith as a chosen hit does.
    Q_INVOKABLE bool openHadith(uint bookId, uint hadithId);
    // A hadith of the open book by its number or "kitaab:baab:hadith": "found", and
    // "hadithId", "kitaabOrder", "baabOrder", "kitaabId", "baabId", "kitaabName" (in the
    // reader's alphabet), or "problem" ("empty", "invalid", "unknown").
    Q_INVOKABLE QVariantMap findHadith(const QString& typed);

    // ---- Introductions and appendices
    Q_INVOKABLE void requestIntroPage();
    Q_INVOKABLE void introItemListModelUpdate(const QString& keyword = QString());
    Q_INVOKABLE void updateContentList(uint muqaddimaId, const QString& keyword = QString());
    Q_INVOKABLE uint initAppendixModel();
    Q_INVOKABLE void updateAppendixContent(uint itemId);
    Q_INVOKABLE QString getAppendixContent(uint itemId);
    Q_INVOKABLE bool existBookMuqaddima();
    Q_INVOKABLE uint initBMuqaddimaModel();
    Q_INVOKABLE void updateBMuqaddimaContent(uint itemId);
    Q_INVOKABLE QString getBMuqaddimaContent(uint itemId);

    // ---- The reading place as stored (text size, language, palette and search scope: Preferences)
    Q_INVOKABLE uint getLastHadith();
    Q_INVOKABLE bool updateLastHadith(uint hadithId);
    Q_INVOKABLE uint getLastBaab();
    Q_INVOKABLE bool updateLastBaab(uint baabId);
    Q_INVOKABLE uint getLastBookDb();
    Q_INVOKABLE bool updateLastBookDb(uint bookDbId);

    // ---- Links, keywords and the program's own texts
    // A link from rich text: web pages and mail go to the system's opener;
    // any other address is refused (linkRefused) and only shown.
    Q_INVOKABLE bool openExternalLink(const QString& link);
    // A keyword as typed, in the stored texts' Cyrillic, whatever the reader's alphabet.
    Q_INVOKABLE QString lat2Cyr(const QString& value) const;
    Q_INVOKABLE QString getSoftInfo() const;
    Q_INVOKABLE QString getRevisionNumber() const;

    // ---- Account: local steps, and requests handed to the network worker
    Q_INVOKABLE bool isUserRegistered();
    Q_INVOKABLE QString getSessionId();
    Q_INVOKABLE QString getUserName();
    Q_INVOKABLE void requestUserLogin(const QString& login, const QString& password);
    Q_INVOKABLE void requestUserRegistration(const QVariantMap& profile);
    Q_INVOKABLE void requestConfirmCode(const QString& phoneNumber, const QString& code);
    // A new SMS code for a registration waiting for its confirmation.
    Q_INVOKABLE void requestResendCode(const QString& phoneNumber);
    // Whether a new login is free, before the second registration page.
    Q_INVOKABLE void requestCheckLogin(const QString& login);
    Q_INVOKABLE void requestRecoverEPass(const QString& login);
    Q_INVOKABLE void requestRecoverMPass(const QString& login);
    Q_INVOKABLE void requestConfirmRecoverMPass(const QString& phoneNumber, const QString& code);
    Q_INVOKABLE void requestResetMPass(const QString& phoneNumber, const QString& password);
    Q_INVOKABLE void requestSocialLogin(int socialType);
    Q_INVOKABLE void requestUserLogout();

    // ---- Shelf, downloads and news
    Q_INVOKABLE void requestBookList();
    // The same list, asked for in the background: a failure shows no message.
    Q_INVOKABLE void refreshBookList();
    Q_INVOKABLE void updateBookListModel();
    Q_INVOKABLE void requestBookInfo(uint bookId);
    Q_INVOKABLE void updateBookInfo(uint bookId);
    Q_INVOKABLE void requestPopupBookList();
    Q_INVOKABLE void requestMediaDownload(uint mediaId);
    // The purchase page's address with a one-time code, in the reader's alphabet:
    // purchasePageReady or purchasePageFailed.
    Q_INVOKABLE void requestPurchasePage(uint bookId);
    // The account as the server has it: profileRequestFinished or profileRequestFailed.
    Q_INVOKABLE void requestProfile();
    // The signed-in account as stored here (login, name, surname), for the
    // profile view before the server answers or when it cannot.
    Q_INVOKABLE QVariantMap getStoredProfile();
    Q_INVOKABLE bool setBookDownloaded(uint bookId);
    // A UrlConstants::UrlParams value, or 0 for every running request.
    Q_INVOKABLE void stopRequest(int urlName);
    Q_INVOKABLE void requestNews();
    Q_INVOKABLE QString requestNewsContent(uint newsId);

    // ---- Program updates (the work runs in the update manager on the network thread)
    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void applyUpdates();

    // For tests and the start-up: the models as QML sees them.
    KitaabListModel& kitaabModel() { return m_kitaabModel; }
    BaabListModel& baabModel() { return m_baabModel; }
    HadithListModel& hadithModel() { return m_hadithModel; }
    BookmarkListModel& bookmarkModel() { return m_bookmarkModel; }
    SearchedHadithModel& searchedHadithModel() { return m_searchedHadithModel; }
    AllBooksSearchModel& allBooksSearchModel() { return m_allBooksSearchModel; }
    IntroItemListModel& introItemModel() { return m_introItemModel; }
    AppendixListModel& appendixModel() { return m_appendixModel; }
    BookMuqaddimaListModel& bookMuqaddimaModel() { return m_bookMuqaddimaModel; }
    NewsListModel& newsModel() { return m_newsModel; }
    BookListModel& bookModel() { return m_bookModel; }
    NetworkTaskWorker* networkWorker() const { return m_worker; }
    Preferences& preferences() { return m_preferences; }

signals:
    void bookOpened();
    void syncStatusChanged();
    // An export ended; the path as the reader knows it.
    void notesExported(bool written, const QString& path);
    // Bookmarks or notes of the open book changed from elsewhere (a sync): rows and list are read again.
    void marksChanged();
    // The address of a link that is not opened, escaped for a message.
    void linkRefused(const QString& shownAddress);
    // The open book's search index started or finished building off the window's thread.
    void bookPreparingChanged(bool preparing);
    // A read of the open book met a damaged page; the window offers to download it again.
    void bookDamaged(uint bookId);
    void authenticationRequired();
    void userBlocked();
    void clientError();
    void serverError();
    void unknownError();
    void timeoutError();
    void internetError();
    void userLoginRequestFinished(bool success);
    void userLoginRequestFailed(const QString& error);
    void confirmSmsSentFinished(bool success);
    void confirmSmsSentFailed(const QString& error);
    void confirmCodeRequestFinished(bool success);
    void confirmCodeRequestFailed(const QString& error);
    void resendCodeFinished(bool success);
    void resendCodeFailed(const QString& error);
    void loginCheckFinished(bool success);
    void loginCheckFailed(const QString& error);
    void purchasePageReady(const QString& address);
    void purchasePageFailed(const QString& error);
    void profileRequestFinished(const QVariantMap& profile);
    void profileRequestFailed(const QString& error);
    // The server no longer knows the session: signed out, the books kept.
    void sessionExpired();
    void userRegistrationRequestFinished(bool success);
    void userRegistrationRequestFailed(const QString& error);
    void bookListRequestFinished(bool success);
    void bookListRequestFailed(const QString& error);
    void bookRequestFinished(BookQml* book);
    void bookUpdateFinished(BookQml* book);
    void baabClicked(uint baabId, uint hadithId);
    void kitaabClicked(uint kitaabId);
    void introItemContentUpdated(const QString& content, uint introId);
    void appendixContentUpdated(const QString& content, uint itemId);
    void bMuqaddimaContentUpdated(const QString& content, uint itemId);
    void userLogoutRequested();
    void introPageRequested();
    void hadithListRequested();
    void popupBookListRequested();
    void updatesAreReady();
    void updaterProgressChanged(qulonglong processed, qulonglong total);
    void updaterFailed();
    void updaterUpToDate();
    // The newer release's version ("1.0.2") and what it says about itself.
    void updaterReleaseFound(const QString& version);
    void updaterReleaseNotes(const QString& notes);
    // Hits of the open book's search; searchDamaged when it met a damaged page
    // (bookDamaged told the window, once per opened book).
    void updateSearchedRows(int rows);
    void mediaDownloadRequestFinished(bool success);
    // A download ended: the book it was for, stored as downloaded when it succeeded.
    void bookDownloadFinished(uint bookId, bool success);
    void mediaDownloadRequestFailed(const QString& error);
    void mediaDownloadProgress(int percent);
    void recoverEPassRequestFailed(const QString& error);
    void recoverEPassRequestFinished(bool success);
    void recoverMPassRequestFailed(const QString& error);
    void recoverMPassRequestFinished(bool success);
    void confirmMpassRequestFinished(bool success);
    void confirmMpassRequestFailed(const QString& error);
    void resetMPassRequestFinished(bool success);
    void resetMPassRequestFailed(const QString& error);
    void newsWindowRequested();
    void newsRequestFinished(bool success);
    void newsRequestFailed(const QString& error);
    void kitaabLoaded();
    void socialLoginStateRequestFinished(bool success);
    void socialLoginStateRequestFailed(const QString& error);

private slots:
    void onDownloadImageFinished(uint bookId);
    void onNewsRequestFinished(bool success);
    void onBookDownloadFinished(uint bookId, bool success);
    void onSearchIndexBuilt(quint32 bookId, bool ok);
    void onSyncStarted();
    void onSyncShownDataChanged();
    void onSyncFinished();
    void onSyncFailed(const QString& reason);

private:
    void initIntroductionDb();
    void startExtraTaskThread();
    void relayResults(NetworkManager* network, UpdateManager* updates);
    void stopExtraTaskThread();
    void loadKitaabs();
    void refreshNewsModel();
    // Every list model's shown texts, in the alphabet just chosen.
    void refreshTexts();
    QString shown(const QString& cyrillic) const;
    BookQml* bookForDetailPage(uint bookId);
    void connectSync(NetworkManager* network);
    void startSyncSchedule();
    // The signed-in account's id; 0 when nobody is signed in.
    quint64 signedInUserId();
    // The open book's rows and bookmark list after their marks changed.
    void refreshMarks();
    // Lists the bookmarked hadiths and those with a note, as read from the store.
    void showBookmarkList(const QSet<quint32>& bookmarked, const QHash<quint32, QString>& notes);
    // The notes of the open book put on a list of its hadiths.
    QList<Hadith*> withNotes(QList<Hadith*> hadiths);

    BookListModel m_bookModel;
    DbManager m_dbManager;
    DbBookManager m_dbBookManager;
    SearchIndexBuilder m_indexBuilder;
    DbIntroManager m_dbIntroManager;
    KitaabListModel m_kitaabModel;
    BaabListModel m_baabModel;
    HadithListModel m_hadithModel;
    BookmarkListModel m_bookmarkModel;
    IntroItemListModel m_introItemModel;
    SearchedHadithModel m_searchedHadithModel;
    AllBooksSearchModel m_allBooksSearchModel;
    AppendixListModel m_appendixModel;
    BookMuqaddimaListModel m_bookMuqaddimaModel;
    NewsListModel m_newsModel;
    QThread* m_networkThread = nullptr;
    NetworkTaskWorker* m_worker = nullptr;
    quint32 m_currentBookId = 0;
    // The open book that a download replaces: closed for the install, opened again after it.
    quint32 m_reopenAfterDownload = 0;
    // Made after initDb, which may replace a damaged file and with it the connection.
    std::unique_ptr<AccountSyncStore> m_syncStore;
    SyncSchedule m_syncSchedule;
    QString m_syncState = QStringLiteral("never");
    QString m_syncReason;
    QDateTime m_lastSyncDone;
    UzCyr2Lat m_cyr2lat;
    UzLat2Cyr m_lat2cyr;
    // Last: it goes first, so the interface language is reset before the models go, as it always was.
    Preferences m_preferences { m_dbManager };
};
