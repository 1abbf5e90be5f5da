#include "manager.h"
#include "applogging.h"
#include "baabqml.h"
#include "bookmarkqml.h"
#include "enterpressesbuttons.h"
#include "linkpolicy.h"
#include "logmacros.h"
#include "networkmanager.h"
#include "networktaskworker.h"
#include "paths.h"
#include "safehtml.h"
#include "searchscope.h"
#include "storagelogging.h"
#include "storedstatement.h"
#include "uilanguage.h"
#include "updatemanager.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSet>
#include <QThread>

#include <algorithm>

Manager::Manager(QObject* parent)
    : QObject(parent)
    , m_worker(new NetworkTaskWorker)
{
    initIntroductionDb();
    m_dbManager.initDb();
    m_syncStore = std::make_unique<AccountSyncStore>(m_dbManager.connection());
    // A book opens at once; an index it lacks is built by m_indexBuilder.
    m_dbBookManager.deferIndexBuilds(true);
    connect(&m_indexBuilder, &SearchIndexBuilder::built, this, &Manager::onSearchIndexBuilt);
    connect(&m_dbBookManager, &DbBookManager::damaged, this, [this] { emit bookDamaged(m_currentBookId); });
    wireFeatures();
    startExtraTaskThread();
    m_sync.start(m_syncStore.get());
    lDebug(managerLog) << "Main task worker thread id:" << QThread::currentThreadId();
}

Manager::~Manager()
{
    stopExtraTaskThread();
}

void Manager::setEngine(QQmlApplicationEngine* engine)
{
    m_preferences.setEngine(engine);
    EnterPressesButtons::installOn(engine);
    QQmlContext* context = engine->rootContext();
    context->setContextProperty(QStringLiteral("preferences"), &m_preferences);
    context->setContextProperty(QStringLiteral("account"), &m_account);
    context->setContextProperty(QStringLiteral("library"), &m_library);
    context->setContextProperty(QStringLiteral("downloads"), &m_library.downloads());
    context->setContextProperty(QStringLiteral("sync"), &m_sync);
    context->setContextProperty(QStringLiteral("news"), &m_news);
    context->setContextProperty(QStringLiteral("introductions"), &m_introductions);
    context->setContextProperty(QStringLiteral("notesExport"), &m_notesExport);
    context->setContextProperty(QStringLiteral("updates"), &m_updates);
    context->setContextProperty(QStringLiteral("bookModel"), &bookModel());
    context->setContextProperty(QStringLiteral("chapterModel"), &m_kitaabModel);
    context->setContextProperty(QStringLiteral("subChapterModel"), &m_baabModel);
    context->setContextProperty(QStringLiteral("hadithModel"), &m_hadithModel);
    context->setContextProperty(QStringLiteral("bookmarkModel"), &m_bookmarkModel);
    context->setContextProperty(QStringLiteral("introItemListModel"), &introItemModel());
    context->setContextProperty(QStringLiteral("searchedHadithModel"), &m_searchedHadithModel);
    context->setContextProperty(QStringLiteral("allBooksSearchModel"), &m_allBooksSearchModel);
    context->setContextProperty(QStringLiteral("appendixListModel"), &appendixModel());
    context->setContextProperty(QStringLiteral("bookMuqaddimaListModel"), &bookMuqaddimaModel());
    context->setContextProperty(QStringLiteral("newsListModel"), &newsModel());
    m_introductions.introItemListModelUpdate(QString());
}

QString Manager::introTemplatePath()
{
    return QStringLiteral("%1/%3").arg(QDir::currentPath(), QStringLiteral("muqaddima.db"));
}

// The installation ships a template "muqaddima.db"; the copy in the books
// folder is replaced whenever the template's size changes.
void Manager::initIntroductionDb()
{
    const QString source = introTemplatePath();
    const QString destination = introDatabasePath();
    const QFileInfo sourceInfo(source);
    QFile target(destination);
    if (sourceInfo.exists() && target.exists() && sourceInfo.size() != target.size()) {
        lDebug(managerLog) << "removing old muqaddima.db";
        if (!target.remove())
            lWarning(managerLog) << "Erron on removing old muqaddima.db: "
                                 << target.errorString(); // kept as written: logs and tests match this text
    }
    if (!target.exists()) {
        lDebug(managerLog) << "updating muqaddima db";
        QFile file(source);
        if (!file.copy(destination))
            lWarning(managerLog) << "muqaddima.db copy error: " << file.errorString();
    }
}

void Manager::startExtraTaskThread()
{
    m_networkThread = new QThread;
    m_worker->setResultRelay(
        [this](NetworkManager* network, UpdateManager* updates) { listenToNetwork(network, updates); });
    m_worker->attachTo(m_networkThread);
    connect(m_networkThread, &QThread::finished, m_networkThread, &QObject::deleteLater);
    m_networkThread->start(QThread::InheritPriority);
}

// Runs on the network thread before any request: the managers there emit,
// and each signal reaches the feature objects queued, as they live on the main thread.
void Manager::listenToNetwork(NetworkManager* n, UpdateManager* u)
{
    using N = NetworkManager;
    connect(n, &N::authenticationRequired, this, &Manager::authenticationRequired);
    connect(n, &N::userBlocked, this, &Manager::userBlocked);
    connect(n, &N::clientError, this, &Manager::clientError);
    connect(n, &N::serverError, this, &Manager::serverError);
    connect(n, &N::unknownError, this, &Manager::unknownError);
    connect(n, &N::timeoutError, this, &Manager::timeoutError);
    connect(n, &N::internetError, this, &Manager::internetError);
    connect(n, &N::serverUnreachable, this, &Manager::serverUnreachable);
    connect(n, &N::sessionExpired, this, &Manager::sessionExpired);
    m_library.listenTo(n);
    m_sync.listenTo(n);
    m_updates.listenTo(u);
}

void Manager::wireFeatures()
{
    // A download replaces only its own book: that book's connection is closed
    // first (and the book opened again after the install); any other open book stays.
    connect(&m_library, &Library::downloadStarting, this, [this](uint bookId) {
        if (m_dbBookManager.isOpen() && bookId == m_currentBookId) {
            m_dbBookManager.close();
            m_reopenAfterDownload = bookId;
        }
        m_allBooksSearchModel.releaseBooks();
    });
    connect(&m_library, &Library::downloadEnded, this, [this](uint bookId) {
        if (m_reopenAfterDownload != 0 && m_reopenAfterDownload == bookId) {
            m_reopenAfterDownload = 0;
            // The new file if it was installed, the old one (kept on failure) if not.
            updateBookModel(int(bookId));
        }
    });
    connect(&m_sync, &Sync::shownMarksChanged, this, &Manager::refreshMarks);
    // A sign-in of any kind lets the sync start.
    connect(&m_account, &Account::userLoginRequestFinished, &m_sync, &Sync::signInEnded);
    connect(&m_account, &Account::confirmCodeRequestFinished, &m_sync, &Sync::signInEnded);
    connect(&m_account, &Account::socialLoginStateRequestFinished, &m_sync, &Sync::signInEnded);
    connect(&m_preferences, &Preferences::alphabetChanged, this, &Manager::refreshTexts);
}

// The thread is stopped before the worker goes, so the worker is never deleted
// while its thread still delivers events to it.
void Manager::stopExtraTaskThread()
{
    if (!m_networkThread)
        return;
    lDebug(managerLog) << "Stopping background task thread";
    // The worker, and the network and update managers it owns, are deleted by the
    // thread's finished signal, on their own thread, before wait() returns.
    m_worker = nullptr;
    m_networkThread->quit();
    m_networkThread->wait();
    delete m_networkThread;
    m_networkThread = nullptr;
    lDebug(managerLog) << "Stopped: background task thread";
}

// ------------------------------------------------------------ reading ---

QString Manager::shown(const QString& cyrillic) const
{
    return UiLanguage::isLatin() ? m_cyr2lat.transliterate(cyrillic) : cyrillic;
}

bool Manager::updateBookModel(int bookId)
{
    // A book that is missing, unreadable or damaged is not opened; the window
    // tells the reader to download it again and nothing else changes.
    if (!m_dbBookManager.setDbName(quint32(bookId), m_dbManager.getBook(quint32(bookId)).token())) {
        lWarning(managerLog) << "Book cannot be opened:" << bookId;
        return false;
    }
    m_currentBookId = quint32(bookId);
    m_sync.setOpenBook(m_currentBookId);
    m_library.updateBookListModel();
    loadKitaabs();
    updateBookMarkList();
    if (m_dbBookManager.searchIndexPending())
        m_indexBuilder.build(
            m_currentBookId, bookFilePath(m_currentBookId), m_dbManager.getBook(m_currentBookId).token());
    emit bookOpened();
    emit bookPreparingChanged(m_dbBookManager.searchIndexPending());
    return true;
}

bool Manager::isBookPreparing() const
{
    return m_dbBookManager.isOpen() && m_dbBookManager.searchIndexPending();
}

// The open book's connection sees the new index at its next statement.
void Manager::onSearchIndexBuilt(quint32 bookId, bool ok)
{
    if (bookId != m_currentBookId || !m_dbBookManager.searchIndexPending())
        return;
    // A failed build (logged) is not waited for: the search then finds
    // nothing, and the book's next open builds again.
    if (!ok)
        lWarning(managerLog) << "The search of book" << bookId << "waits for its next open";
    m_dbBookManager.markSearchIndexReady();
    emit bookPreparingChanged(false);
}

void Manager::loadKitaabs()
{
    // The previous book's baabs never stay listed under this book's kitaabs.
    m_baabModel.clear();
    m_kitaabModel.setItems(m_dbBookManager.getKitaabList());
    // A book without kitaabs shows empty lists instead of asking for kitaab 0.
    const uint first = m_kitaabModel.firstId();
    if (first != 0)
        updateHadithListByKitaabId(first);
    else
        m_hadithModel.clear();
    emit kitaabLoaded();
}

QString Manager::currentBookName()
{
    if (m_currentBookId == 0)
        return QString();
    return shown(m_dbManager.getBook(m_currentBookId).name());
}

// The last book can be opened when its file is there and a well-formed key is stored for it.
bool Manager::isBookOpenable(uint bookDbId)
{
    if (bookDbId == 0 || !QFile::exists(bookFilePath(bookDbId)))
        return false;
    return !StoredStatement::keyStatement(m_dbManager.getBook(bookDbId).token()).isEmpty();
}

QString Manager::setAsideAppDatabase() const
{
    return m_dbManager.setAsidePath();
}

bool Manager::isAppDatabaseReadable()
{
    return m_dbManager.isReadable();
}

bool Manager::isBookLoaded() const
{
    return m_currentBookId != 0;
}

bool Manager::isAnyBookLoaded() const
{
    return m_dbBookManager.isOpen();
}

void Manager::updateBaabList(uint kitaabId)
{
    m_baabModel.clear();
    m_baabModel.setItems(m_dbBookManager.getBaabList(kitaabId));
}

void Manager::updateHadithList(uint baabId, uint hadithId)
{
    m_hadithModel.clear();
    if (baabId != 0) {
        lInfo(dbManagerLog) << "BaabId: " << baabId;
        m_hadithModel.setItems(
            withNotes(m_dbManager.setBookmark(m_dbBookManager.getHadithListByBaab(baabId), m_currentBookId)));
    } else {
        lWarning(dbManagerLog) << "Bu bobda hadis yo'q: ";
    }
    emit baabClicked(baabId, hadithId);
}

void Manager::updateHadithListByKitaabId(uint kitaabId)
{
    updateHadithList(m_dbBookManager.getFirstBaabId(kitaabId), 0);
    emit kitaabClicked(kitaabId);
}

void Manager::updateHadithListByHadithId(uint hadithId)
{
    m_hadithModel.clear();
    if (hadithId != 0) {
        m_hadithModel.setItems(
            withNotes(m_dbManager.setBookmark(m_dbBookManager.getHadithListByHadith(hadithId), m_currentBookId)));
    } else {
        lWarning(dbManagerLog) << "Bunday hadis id yo'q: ";
    }
}

void Manager::updateHadithListByBookmark(uint kitaabId, uint baabId, uint hadithId)
{
    updateHadithList(baabId, hadithId);
    emit kitaabClicked(kitaabId);
}

QString Manager::getContent(uint baabId)
{
    QString content = m_dbBookManager.getContent(baabId);
    content.remove(QLatin1String("<br>"));
    return content;
}

BaabQML* Manager::getBaabItem(uint baabId)
{
    const Baab baab = m_dbBookManager.getBaab(baabId);
    return new BaabQML(baab.uzTitle(), baab.arTitle(), baab.orderNumber(), baab.content());
}

BaabQML* Manager::getKitaabItem(uint kitaabId)
{
    const Baab kitaab = m_dbBookManager.getKitaab(kitaabId);
    return new BaabQML(kitaab.uzTitle(), kitaab.arTitle(), kitaab.orderNumber(), kitaab.content());
}

void Manager::requestHadithList()
{
    emit hadithListRequested();
}

// ------------------------------------------------------------- search ---

void Manager::searchedHadithModelUpdate(const QString& searchWord)
{
    m_searchedHadithModel.clear();
    if (isBookPreparing()) {
        emit updateSearchedRows(0);
        return;
    }
    bool pageDamaged = false;
    bool countDamaged = false;
    const QList<SearchedHadith*> hits = m_dbBookManager.getSearchedHadithList(searchWord, 1, &pageDamaged);
    lDebug(managerLog) << "search count : " << hits.size();
    m_searchedHadithModel.appendItems(hits);
    const int rows = m_dbBookManager.getSearchedHadithRows(searchWord, &countDamaged);
    // A search that met a damaged page has not looked everywhere: it is not
    // told as one that found nothing.
    emit updateSearchedRows(pageDamaged || countDamaged ? searchDamaged : rows);
}

void Manager::searchedHadithModelUpdateAppend(const QString& searchWord, int page)
{
    bool damaged = false;
    const QList<SearchedHadith*> hits = m_dbBookManager.getSearchedHadithList(searchWord, page, &damaged);
    lDebug(managerLog) << "search count : " << hits.size();
    m_searchedHadithModel.appendItems(hits);
    if (damaged)
        emit updateSearchedRows(searchDamaged);
}

void Manager::searchedHadithModelClear()
{
    m_searchedHadithModel.clear();
}

void Manager::allBooksSearch(const QString& searchWord)
{
    m_allBooksSearchModel.search(searchWord, SearchScope::downloadedBooks(m_dbManager));
}

void Manager::allBooksSearchClear()
{
    m_allBooksSearchModel.cancel();
}

bool Manager::openHadith(uint bookId, uint hadithId)
{
    if (bookId != 0 && bookId != m_currentBookId && !updateBookModel(int(bookId)))
        return false;
    updateHadithListByHadithId(hadithId);
    return true;
}

QVariantMap Manager::findHadith(const QString& typed)
{
    const HadithAddress address = HadithAddress::parse(typed);
    QVariantMap result { { QStringLiteral("found"), false } };
    if (address.problem == HadithAddress::Problem::Empty) {
        result.insert(QStringLiteral("problem"), QStringLiteral("empty"));
        return result;
    }
    if (!address.isValid()) {
        result.insert(QStringLiteral("problem"), QStringLiteral("invalid"));
        return result;
    }
    const HadithPlace place = m_dbBookManager.findHadith(address);
    if (!place.found()) {
        lInfo(managerLog) << "No hadith at" << typed << "in book" << m_currentBookId;
        result.insert(QStringLiteral("problem"), QStringLiteral("unknown"));
        return result;
    }
    result.insert(QStringLiteral("found"), true);
    result.insert(QStringLiteral("hadithId"), place.hadithId);
    result.insert(QStringLiteral("kitaabOrder"), place.kitaabOrder);
    result.insert(QStringLiteral("baabOrder"), place.baabOrder);
    result.insert(QStringLiteral("kitaabId"), place.kitaabId);
    result.insert(QStringLiteral("baabId"), place.baabId);
    result.insert(QStringLiteral("kitaabName"), shown(place.kitaabName));
    return result;
}

// ------------------------------------------------- alphabet and links ---

// Preferences::changeLanguage calls this before it loads the catalogue and renews the bindings.
void Manager::refreshTexts()
{
    bookModel().refreshTexts();
    m_kitaabModel.refreshTexts();
    m_baabModel.refreshTexts();
    m_hadithModel.refreshTexts();
    m_bookmarkModel.refreshTexts();
    introItemModel().refreshTexts();
    m_searchedHadithModel.refreshTexts();
    m_allBooksSearchModel.refreshTexts();
    appendixModel().refreshTexts();
    bookMuqaddimaModel().refreshTexts();
    newsModel().refreshTexts();
}

bool Manager::openExternalLink(const QString& link)
{
    const QUrl address(link, QUrl::StrictMode);
    if (!LinkPolicy::isExternallyOpenable(address)) {
        lWarning(managerLog) << "link not opened:" << link.left(200);
        emit linkRefused(LinkPolicy::shownAddress(link));
        return false;
    }
    return QDesktopServices::openUrl(address);
}

QString Manager::lat2Cyr(const QString& value) const
{
    return m_lat2cyr.transliterate(value);
}

// ------------------------------------------------------ signing out ---

void Manager::stopRequest(int urlName)
{
    lDebug(managerLog) << "== 1 =="; // kept as written: logs and tests match this text
    m_worker->requestNetworkAbort(urlName);
}

void Manager::requestUserLogout()
{
    // The server ends the session too, if it can be reached; signing out here never waits for it.
    const QString session = m_account.getSessionId();
    m_worker->run([session](NetworkManager& n) { n.requestServerSignOut(session); });
    m_dbManager.clearSettings();
    if (m_dbBookManager.isOpen())
        m_dbBookManager.close();
    // The shelf is emptied; the account's downloaded books are kept for its next
    // sign-in. Bookmarks, notes and places stay as they are.
    m_dbManager.signOutAccount();
    m_sync.signedOut();
    m_allBooksSearchModel.releaseBooks();
    m_currentBookId = 0;
    m_sync.setOpenBook(0);
    emit userLogoutRequested();
}
