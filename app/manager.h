// The reader (context property "manager"): the open book, its lists, search,
// bookmarks and notes. It also makes the other feature objects QML sees
// (account, library, sync, news, introductions, notesExport, updates,
// preferences) and the network thread they post their requests to, and wires
// what one feature does to the others. Reading calls are synchronous on the main thread.
#pragma once

#include "account.h"
#include "accountsyncstore.h"
#include "allbookssearchmodel.h"
#include "baablistmodel.h"
#include "bookmarklistmodel.h"
#include "dbbookmanager.h"
#include "dbmanager.h"
#include "hadithlistmodel.h"
#include "introductions.h"
#include "kitaablistmodel.h"
#include "library.h"
#include "news.h"
#include "notesexporter.h"
#include "preferences.h"
#include "searchedhadithmodel.h"
#include "searchindexbuilder.h"
#include "sync.h"
#include "updates.h"
#include "uzcyr2lat.h"
#include "uzlat2cyr.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <QVariantMap>

#include <memory>

class BaabQML;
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

    // Publishes the feature objects and the list models to the engine's root context and fills the intro list.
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

    // ---- Notes (the sync store keeps them for the account; managermarks.cpp)
    // The reader's note under a hadith of the open book; empty when none.
    Q_INVOKABLE QString getNote(uint hadithId);
    // Stores the note (an empty text removes it), shows it and queues it for the account.
    Q_INVOKABLE bool updateNote(uint hadithId, const QString& text);
    // The most a note may hold, in UTF-8 bytes, and a text's size in them.
    Q_INVOKABLE int maxNoteBytes() const { return AccountSyncStore::maxNoteBytes; }
    Q_INVOKABLE int noteBytes(const QString& text) const { return text.trimmed().toUtf8().size(); }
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

    // ---- Links and keywords
    // A link from rich text: web pages and mail go to the system's opener;
    // any other address is refused (linkRefused) and only shown.
    Q_INVOKABLE bool openExternalLink(const QString& link);
    // A keyword as typed, in the stored texts' Cyrillic, whatever the reader's alphabet.
    Q_INVOKABLE QString lat2Cyr(const QString& value) const;
    // ---- Signing out touches every feature: the open book, the shelf, the sync
    Q_INVOKABLE void requestUserLogout();

    // A UrlConstants::UrlParams value, or 0 for every running request.
    Q_INVOKABLE void stopRequest(int urlName);

    // For tests and the start-up: the models as QML sees them.
    KitaabListModel& kitaabModel() { return m_kitaabModel; }
    BaabListModel& baabModel() { return m_baabModel; }
    HadithListModel& hadithModel() { return m_hadithModel; }
    BookmarkListModel& bookmarkModel() { return m_bookmarkModel; }
    SearchedHadithModel& searchedHadithModel() { return m_searchedHadithModel; }
    AllBooksSearchModel& allBooksSearchModel() { return m_allBooksSearchModel; }
    IntroItemListModel& introItemModel() { return m_introductions.introItemModel(); }
    AppendixListModel& appendixModel() { return m_introductions.appendixModel(); }
    BookMuqaddimaListModel& bookMuqaddimaModel() { return m_introductions.bookMuqaddimaModel(); }
    NewsListModel& newsModel() { return m_news.newsModel(); }
    BookListModel& bookModel() { return m_library.bookModel(); }
    NetworkTaskWorker* networkWorker() const { return m_worker; }

    // The feature objects, as QML sees them.
    Preferences& preferences() { return m_preferences; }
    Account& account() { return m_account; }
    Library& library() { return m_library; }
    Sync& sync() { return m_sync; }
    News& news() { return m_news; }
    Introductions& introductions() { return m_introductions; }
    NotesExporter& notesExport() { return m_notesExport; }
    Updates& updates() { return m_updates; }

signals:
    void bookOpened();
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
    void serverUnreachable();
    // The server no longer knows the session: signed out, the books kept.
    void sessionExpired();
    void baabClicked(uint baabId, uint hadithId);
    void kitaabClicked(uint kitaabId);
    void userLogoutRequested();
    void hadithListRequested();
    // Hits of the open book's search; searchDamaged when it met a damaged page
    // (bookDamaged told the window, once per opened book).
    void updateSearchedRows(int rows);
    void kitaabLoaded();

private slots:
    void onSearchIndexBuilt(quint32 bookId, bool ok);

private:
    void initIntroductionDb();
    void startExtraTaskThread();
    // The feature objects follow the network and update managers' signals (on the network thread, at its start).
    void listenToNetwork(NetworkManager* network, UpdateManager* updates);
    // What one feature does that others must follow: sign-in and -out, downloads, the alphabet.
    void wireFeatures();
    void stopExtraTaskThread();
    void loadKitaabs();
    // Every list model's shown texts, in the alphabet just chosen.
    void refreshTexts();
    QString shown(const QString& cyrillic) const;
    // The open book's rows and bookmark list after their marks changed.
    void refreshMarks();
    // Lists the bookmarked hadiths and those with a note, as read from the store.
    void showBookmarkList(const QSet<quint32>& bookmarked, const QHash<quint32, QString>& notes);
    // A hadith's Arabic text in the open book, as rich text; empty when none.
    QString arabicText(uint hadithId);
    // The notes of the open book put on a list of its hadiths.
    QList<Hadith*> withNotes(QList<Hadith*> hadiths);

    DbManager m_dbManager;
    DbBookManager m_dbBookManager;
    SearchIndexBuilder m_indexBuilder;
    KitaabListModel m_kitaabModel;
    BaabListModel m_baabModel;
    HadithListModel m_hadithModel;
    BookmarkListModel m_bookmarkModel;
    SearchedHadithModel m_searchedHadithModel;
    AllBooksSearchModel m_allBooksSearchModel;
    // Made here, started in the constructor's body; deleted on its thread when that ends.
    QThread* m_networkThread = nullptr;
    NetworkTaskWorker* m_worker;
    quint32 m_currentBookId = 0;
    // The open book that a download replaces: closed for the install, opened again after it.
    quint32 m_reopenAfterDownload = 0;
    // Made after initDb, which may replace a damaged file and with it the connection.
    std::unique_ptr<AccountSyncStore> m_syncStore;
    UzCyr2Lat m_cyr2lat;
    UzLat2Cyr m_lat2cyr;
    Account m_account { m_dbManager, m_worker };
    Library m_library { m_dbManager, m_worker };
    Sync m_sync { m_dbManager, m_worker };
    News m_news { m_dbManager, m_worker };
    Introductions m_introductions { m_dbBookManager };
    NotesExporter m_notesExport { m_bookmarkModel, [this] { return currentBookName(); },
        [this](uint hadithId) { return arabicText(hadithId); } };
    Updates m_updates { m_worker };
    // Last: it goes first, so the interface language is reset before the models go, as it always was.
    Preferences m_preferences { m_dbManager };
};
