#include "manager.h"
#include "applogging.h"
#include "baabqml.h"
#include "bookmarkqml.h"
#include "bookqml.h"
#include "linkpolicy.h"
#include "logmacros.h"
#include "markuptranslit.h"
#include "networkmanager.h"
#include "networktaskworker.h"
#include "paths.h"
#include "programversion.h"
#include "safehtml.h"
#include "searchscope.h"
#include "storagelogging.h"
#include "storedstatement.h"
#include "uilanguage.h"
#include "updatemanager.h"
#include "updateprotocol.h"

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

namespace {
const char bookNotLoaded[]
    = "Error in getting boookmarks. Book is not loaded yet"; // kept as written: logs and tests match this text
}

Manager::Manager(QObject* parent)
    : QObject(parent)
{
    initIntroductionDb();
    m_dbManager.initDb();
    m_syncStore = std::make_unique<AccountSyncStore>(m_dbManager.connection());
    // A book opens at once; an index it lacks is built by m_indexBuilder.
    m_dbBookManager.deferIndexBuilds(true);
    connect(&m_indexBuilder, &SearchIndexBuilder::built, this, &Manager::onSearchIndexBuilt);
    connect(&m_dbBookManager, &DbBookManager::damaged, this, [this] { emit bookDamaged(m_currentBookId); });
    startExtraTaskThread();
    startSyncSchedule();
    lDebug(managerLog) << "Main task worker thread id:" << QThread::currentThreadId();
    connect(&m_preferences, &Preferences::alphabetChanged, this, &Manager::refreshTexts);
}

Manager::~Manager()
{
    stopExtraTaskThread();
}

void Manager::setEngine(QQmlApplicationEngine* engine)
{
    m_preferences.setEngine(engine);
    QQmlContext* context = engine->rootContext();
    context->setContextProperty(QStringLiteral("preferences"), &m_preferences);
    context->setContextProperty(QStringLiteral("bookModel"), &m_bookModel);
    context->setContextProperty(QStringLiteral("chapterModel"), &m_kitaabModel);
    context->setContextProperty(QStringLiteral("subChapterModel"), &m_baabModel);
    context->setContextProperty(QStringLiteral("hadithModel"), &m_hadithModel);
    context->setContextProperty(QStringLiteral("bookmarkModel"), &m_bookmarkModel);
    context->setContextProperty(QStringLiteral("introItemListModel"), &m_introItemModel);
    context->setContextProperty(QStringLiteral("searchedHadithModel"), &m_searchedHadithModel);
    context->setContextProperty(QStringLiteral("allBooksSearchModel"), &m_allBooksSearchModel);
    context->setContextProperty(QStringLiteral("appendixListModel"), &m_appendixModel);
    context->setContextProperty(QStringLiteral("bookMuqaddimaListModel"), &m_bookMuqaddimaModel);
    context->setContextProperty(QStringLiteral("newsListModel"), &m_newsModel);
    introItemListModelUpdate(QString());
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
    if (!m_worker)
        m_worker = new NetworkTaskWorker;
    if (!m_networkThread)
        m_networkThread = new QThread;
    m_worker->setResultRelay(
        [this](NetworkManager* network, UpdateManager* updates) { relayResults(network, updates); });
    m_worker->attachTo(m_networkThread);
    connect(m_networkThread, &QThread::finished, m_networkThread, &QObject::deleteLater);
    m_networkThread->start(QThread::InheritPriority);
}

// Runs on the network thread before any request: the managers there emit,
// and each signal reaches the window queued, as this object lives on the main thread.
void Manager::relayResults(NetworkManager* n, UpdateManager* u)
{
    using N = NetworkManager;
    connect(n, &N::authenticationRequired, this, &Manager::authenticationRequired);
    connect(n, &N::userBlocked, this, &Manager::userBlocked);
    connect(n, &N::clientError, this, &Manager::clientError);
    connect(n, &N::serverError, this, &Manager::serverError);
    connect(n, &N::unknownError, this, &Manager::unknownError);
    connect(n, &N::timeoutError, this, &Manager::timeoutError);
    connect(n, &N::internetError, this, &Manager::internetError);
    connect(n, &N::userLoginFinished, this, &Manager::userLoginRequestFinished);
    connect(n, &N::userLoginFailed, this, &Manager::userLoginRequestFailed);
    connect(n, &N::confirmSmsSentFinished, this, &Manager::confirmSmsSentFinished);
    connect(n, &N::confirmSmsSentFailed, this, &Manager::confirmSmsSentFailed);
    connect(n, &N::confirmCodeRequestFinished, this, &Manager::confirmCodeRequestFinished);
    connect(n, &N::confirmCodeRequestFailed, this, &Manager::confirmCodeRequestFailed);
    connect(n, &N::resendCodeFinished, this, &Manager::resendCodeFinished);
    connect(n, &N::resendCodeFailed, this, &Manager::resendCodeFailed);
    connect(n, &N::loginCheckFinished, this, &Manager::loginCheckFinished);
    connect(n, &N::loginCheckFailed, this, &Manager::loginCheckFailed);
    connect(n, &N::purchasePageReady, this, &Manager::purchasePageReady);
    connect(n, &N::purchasePageFailed, this, &Manager::purchasePageFailed);
    connect(n, &N::profileFinished, this, &Manager::profileRequestFinished);
    connect(n, &N::profileFailed, this, &Manager::profileRequestFailed);
    connect(n, &N::sessionExpired, this, &Manager::sessionExpired);
    connect(n, &N::userRegistrationFinished, this, &Manager::userRegistrationRequestFinished);
    connect(n, &N::userRegistrationFailed, this, &Manager::userRegistrationRequestFailed);
    connect(n, &N::bookListFinished, this, &Manager::bookListRequestFinished);
    connect(n, &N::bookListFailed, this, &Manager::bookListRequestFailed);
    connect(n, &N::downloadImageFinished, this, &Manager::onDownloadImageFinished);
    connect(n, &N::mediaDownloadProgress, this, &Manager::mediaDownloadProgress);
    connect(n, &N::mediaDownloadRequestFinished, this, &Manager::mediaDownloadRequestFinished);
    connect(n, &N::bookDownloadFinished, this, &Manager::onBookDownloadFinished);
    connect(n, &N::mediaDownloadRequestFailed, this, &Manager::mediaDownloadRequestFailed);
    connect(n, &N::recoverEPassRequestFinished, this, &Manager::recoverEPassRequestFinished);
    connect(n, &N::recoverEPassRequestFailed, this, &Manager::recoverEPassRequestFailed);
    connect(n, &N::recoverMPassRequestFinished, this, &Manager::recoverMPassRequestFinished);
    connect(n, &N::recoverMPassRequestFailed, this, &Manager::recoverMPassRequestFailed);
    connect(n, &N::confirmMpassRequestFinished, this, &Manager::confirmMpassRequestFinished);
    connect(n, &N::confirmMpassRequestFailed, this, &Manager::confirmMpassRequestFailed);
    connect(n, &N::resetMPassRequestFinished, this, &Manager::resetMPassRequestFinished);
    connect(n, &N::resetMPassRequestFailed, this, &Manager::resetMPassRequestFailed);
    connect(n, &N::newsRequestFinished, this, &Manager::onNewsRequestFinished);
    connect(n, &N::newsRequestFailed, this, &Manager::newsRequestFailed);
    connect(n, &N::socialLoginStateRequestFinished, this, &Manager::socialLoginStateRequestFinished);
    connect(n, &N::socialLoginStateRequestFailed, this, &Manager::socialLoginStateRequestFailed);
    connectSync(n);

    connect(u, &UpdateManager::updatesAreReady, this, &Manager::updatesAreReady);
    connect(u, &UpdateManager::downloadProgress, this, [this](qlonglong processed, qlonglong total) {
        emit updaterProgressChanged(qulonglong(processed), qulonglong(total));
    });
    connect(u, &UpdateManager::downloadFailed, this, &Manager::updaterFailed);
    connect(u, &UpdateManager::upToDate, this, &Manager::updaterUpToDate);
    connect(u, &UpdateManager::releaseFound, this,
        [this](uint version) { emit updaterReleaseFound(UpdateProtocol::versionText(version)); });
    connect(u, &UpdateManager::releaseNotesFound, this, &Manager::updaterReleaseNotes);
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
    updateBookListModel();
    loadKitaabs();
    updateBookMarkList();
    if (m_dbBookManager.searchIndexPending())
        m_indexBuilder.build(
            m_currentBookId, bookFilePath(m_currentBookId), m_dbManager.getBook(m_currentBookId).token());
    emit bookOpened();
    emit bookPreparingChanged(m_dbBookManager.searchIndexPending());
    return true;
}

QString Manager::bookName(uint bookId)
{
    return bookId == 0 ? QString() : shown(m_dbManager.getBook(bookId).name());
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

// ---------------------------------------------------------- bookmarks ---

void Manager::updateBookmark(uint hadithId, bool isAdd)
{
    if (m_currentBookId == 0) {
        lCritical(managerLog) << bookNotLoaded;
        return;
    }
    m_syncStore->setBookmark(signedInUserId(), m_currentBookId, hadithId, isAdd);
    m_syncSchedule.changed();
    refreshMarks();
}

void Manager::updateBookMarkList()
{
    if (m_currentBookId == 0) {
        lCritical(managerLog) << bookNotLoaded;
        return;
    }
    QSet<quint32> bookmarked;
    for (const QString& id : m_dbManager.getBookmarkList(m_currentBookId).split(QLatin1Char(','), Qt::SkipEmptyParts))
        bookmarked.insert(id.toUInt());
    showBookmarkList(bookmarked, m_syncStore->notesOfBook(m_currentBookId));
}

void Manager::showBookmarkList(const QSet<quint32>& bookmarked, const QHash<quint32, QString>& notes)
{
    m_bookmarkModel.clear();
    // Bookmarked hadiths and those with a note, in the book's order.
    QSet<quint32> listed = bookmarked;
    for (auto it = notes.cbegin(); it != notes.cend(); ++it)
        listed.insert(it.key());
    QList<quint32> sorted = listed.values();
    std::sort(sorted.begin(), sorted.end());
    QStringList ids;
    for (const quint32 id : qAsConst(sorted))
        ids << QString::number(id);
    QList<Bookmark*> list = m_dbBookManager.getBookmarkList(ids.join(QLatin1Char(',')));
    for (Bookmark* bookmark : qAsConst(list)) {
        bookmark->setIsBookmarked(bookmarked.contains(bookmark->hadithId()));
        bookmark->setNote(notes.value(bookmark->hadithId()));
    }
    m_bookmarkModel.setItems(list);
}

BookmarkQML* Manager::getBookmark(uint baabId, uint hadithId)
{
    const Bookmark bookmark = hadithId != 0 ? m_dbBookManager.getBookmarkInfoByHadith(hadithId)
                                            : m_dbBookManager.getBookmarkInfoByBaab(baabId);
    return new BookmarkQML(bookmark);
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

// --------------------------------------------- introductions, appendices ---

void Manager::requestIntroPage()
{
    emit introPageRequested();
}

void Manager::introItemListModelUpdate(const QString& keyword)
{
    m_introItemModel.clear();
    // The stored text is Cyrillic: a Latin keyword is looked up converted, as the hadith search does.
    const QList<IntroItem*> items = m_dbIntroManager.getIntroItemList(m_lat2cyr.transliterate(keyword));
    lDebug(managerLog) << "count intro: " << items.size();
    m_introItemModel.setItems(items);
}

void Manager::updateContentList(uint muqaddimaId, const QString& keyword)
{
    emit introItemContentUpdated(
        shown(m_dbIntroManager.getIntroItem(muqaddimaId, m_lat2cyr.transliterate(keyword))), muqaddimaId);
}

uint Manager::initAppendixModel()
{
    if (m_appendixModel.rowCount() == 0)
        m_appendixModel.setItems(m_dbBookManager.getAppendixList());
    const uint first = m_dbBookManager.getFirstAppendix();
    updateAppendixContent(first);
    return first;
}

void Manager::updateAppendixContent(uint itemId)
{
    emit appendixContentUpdated(getAppendixContent(itemId), itemId);
}

QString Manager::getAppendixContent(uint itemId)
{
    return shown(m_dbBookManager.getAppendix(itemId));
}

bool Manager::existBookMuqaddima()
{
    return m_dbBookManager.existBookMuqaddima();
}

uint Manager::initBMuqaddimaModel()
{
    if (m_bookMuqaddimaModel.rowCount() == 0)
        m_bookMuqaddimaModel.setItems(m_dbBookManager.getBookMuqaddimaList());
    const uint first = m_dbBookManager.getFirstBookMuqaddima();
    updateBMuqaddimaContent(first);
    return first;
}

void Manager::updateBMuqaddimaContent(uint itemId)
{
    emit bMuqaddimaContentUpdated(getBMuqaddimaContent(itemId), itemId);
}

QString Manager::getBMuqaddimaContent(uint itemId)
{
    return shown(m_dbBookManager.getBookMuqaddima(itemId));
}

// ------------------------------------------------------ reading place ---

uint Manager::getLastHadith()
{
    return m_dbManager.getLastHadith();
}
bool Manager::updateLastHadith(uint hadithId)
{
    return m_dbManager.updateLastHadith(hadithId);
}
uint Manager::getLastBaab()
{
    return m_dbManager.getLastBaab();
}
bool Manager::updateLastBaab(uint baabId)
{
    return m_dbManager.updateLastBaab(baabId);
}
uint Manager::getLastBookDb()
{
    return m_dbManager.getLastBookDb();
}
bool Manager::updateLastBookDb(uint bookDbId)
{
    return m_dbManager.updateLastBookDb(bookDbId);
}

// ------------------------------------------------- alphabet and links ---

// Preferences::changeLanguage calls this before it loads the catalogue and renews the bindings.
void Manager::refreshTexts()
{
    m_bookModel.refreshTexts();
    m_kitaabModel.refreshTexts();
    m_baabModel.refreshTexts();
    m_hadithModel.refreshTexts();
    m_bookmarkModel.refreshTexts();
    m_introItemModel.refreshTexts();
    m_searchedHadithModel.refreshTexts();
    m_allBooksSearchModel.refreshTexts();
    m_appendixModel.refreshTexts();
    m_bookMuqaddimaModel.refreshTexts();
    m_newsModel.refreshTexts();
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

QString Manager::getSoftInfo() const
{
    const QString paragraph = QStringLiteral("<p style='text-indent: 30px' align='justify'>%1</p>");
    QString text = QStringLiteral("<p style='text-indent: 30px'><b>") + tr("Жорий нашр: ") + ProgramVersion::text()
        + QStringLiteral("</p></b>");
    text += paragraph.arg(QStringLiteral(
        "«Равсал» – ҳадислар тўпламини ўзбек ва араб тилларида ўқиш учун дастур. Китоблар компьютерингизга бир марта "
        "юклаб олинади ва интернетсиз ўқилади."));
    text += paragraph.arg(QStringLiteral(
        "Дастурда китоблар, боблар ва ҳадислар бўйича юриш, матн ичида қидириш, хатчўплар қўйиш, ҳарф ўлчамини "
        "ўзгартириш ҳамда кирилл ва лотин ёзуви орасида бир зумда ўтиш мумкин."));
    text += paragraph.arg(QStringLiteral(
        "Тўпламга киритилган китоблар рўйхати ва уларнинг ҳолати «Китоблар» бўлимида кўрсатилади: сотиб олинган, "
        "юклаб олинган ва янгиланиши бор китоблар алоҳида белгиланади."));
    text += paragraph.arg(QStringLiteral(
        "Барча ҳуқуқлар ноширга тегишли. Китобларни нусхалаш ва тарқатиш фақат ношир рухсати билан амалга "
        "оширилади."));
    text += paragraph.arg(QStringLiteral("Ношир: «Вадрикс». Алоқа учун: info@vadrix.uz"));
    return shown(text);
}

QString Manager::getRevisionNumber() const
{
    lDebug(managerLog) << 0;
    return QString();
}

// ------------------------------------------------- account and shelf ---

bool Manager::isUserRegistered()
{
    return m_dbManager.isUserRegistered();
}

QString Manager::getSessionId()
{
    bool ok = false;
    const Profile profile = m_dbManager.getProfile(ok);
    return ok ? profile.sessionId() : QString();
}

QString Manager::getUserName()
{
    if (!isUserRegistered())
        return QString();
    bool ok = false;
    return m_dbManager.getProfile(ok).login();
}

void Manager::requestUserLogin(const QString& login, const QString& password)
{
    m_worker->run([login, password](NetworkManager& n) { n.requestUserLogin(login, password); });
}

void Manager::requestUserRegistration(const QVariantMap& profile)
{
    m_worker->run([profile](NetworkManager& n) { n.requestUserRegistration(profile); });
}

void Manager::requestConfirmCode(const QString& phoneNumber, const QString& code)
{
    m_worker->run([phoneNumber, code](NetworkManager& n) { n.requestConfirmCode(phoneNumber, code); });
}

void Manager::requestResendCode(const QString& phoneNumber)
{
    m_worker->run([phoneNumber](NetworkManager& n) { n.requestResendCode(phoneNumber); });
}

void Manager::requestCheckLogin(const QString& login)
{
    m_worker->run([login](NetworkManager& n) { n.requestCheckLogin(login); });
}

void Manager::requestPurchasePage(uint bookId)
{
    const bool latin = UiLanguage::isLatin();
    m_worker->run([bookId, latin](NetworkManager& n) { n.requestPurchasePage(bookId, latin); });
}

void Manager::requestProfile()
{
    m_worker->run([](NetworkManager& n) { n.requestProfile(); });
}

QVariantMap Manager::getStoredProfile()
{
    if (!isUserRegistered())
        return {};
    bool ok = false;
    const Profile profile = m_dbManager.getProfile(ok);
    return { { QStringLiteral("login"), profile.login() }, { QStringLiteral("first_name"), profile.name() },
        { QStringLiteral("last_name"), profile.surname() } };
}

void Manager::requestRecoverEPass(const QString& login)
{
    m_worker->run([login](NetworkManager& n) { n.requestRecoverEPass(login); });
}

void Manager::requestRecoverMPass(const QString& login)
{
    m_worker->run([login](NetworkManager& n) { n.requestRecoverMPass(login); });
}

void Manager::requestConfirmRecoverMPass(const QString& phoneNumber, const QString& code)
{
    m_worker->run([phoneNumber, code](NetworkManager& n) { n.requestConfirmRecoverMPass(phoneNumber, code); });
}

void Manager::requestResetMPass(const QString& phoneNumber, const QString& password)
{
    // The default category, as the account pages' other lines.
    QMessageLogger(nullptr, 0, "requestResetMPass").debug() << "phoneNumber: " << phoneNumber;
    m_worker->run([phoneNumber, password](NetworkManager& n) { n.requestResetMPass(phoneNumber, password); });
}

void Manager::requestSocialLogin(int socialType)
{
    m_worker->run([socialType](NetworkManager& n) { n.requestSocialLogin(socialType); });
}

void Manager::requestBookList()
{
    m_worker->run([](NetworkManager& n) { n.requestBookList(); });
}

void Manager::refreshBookList()
{
    m_worker->run([](NetworkManager& n) { n.requestBookList(true); });
}

// A download replaces only its own book: that book's connection is closed
// first (and the book opened again after the install); any other open book stays.
void Manager::requestMediaDownload(uint mediaId)
{
    if (m_dbBookManager.isOpen() && mediaId == m_currentBookId) {
        m_dbBookManager.close();
        m_reopenAfterDownload = mediaId;
    }
    m_allBooksSearchModel.releaseBooks();
    m_worker->run([mediaId](NetworkManager& n) { n.requestMediaDownload(mediaId); });
}

void Manager::stopRequest(int urlName)
{
    lDebug(managerLog) << "== 1 =="; // kept as written: logs and tests match this text
    m_worker->requestNetworkAbort(urlName);
}

void Manager::requestNews()
{
    refreshNewsModel();
    m_worker->run([](NetworkManager& n) { n.requestNews(); });
    emit newsWindowRequested();
}

void Manager::requestUserLogout()
{
    // The server ends the session too, if it can be reached; signing out here never waits for it.
    const QString session = getSessionId();
    m_worker->run([session](NetworkManager& n) { n.requestServerSignOut(session); });
    m_dbManager.clearSettings();
    if (m_dbBookManager.isOpen())
        m_dbBookManager.close();
    // The shelf is emptied; the account's downloaded books are kept for its next
    // sign-in. Bookmarks, notes and places stay as they are.
    m_dbManager.signOutAccount();
    m_syncSchedule.setSignedIn(false);
    m_lastSyncDone = QDateTime();
    m_syncState = QStringLiteral("off");
    emit syncStatusChanged();
    m_allBooksSearchModel.releaseBooks();
    m_currentBookId = 0;
    emit userLogoutRequested();
}

void Manager::updateBookListModel()
{
    // Rows stored by older versions were not cleaned when stored: cleaned once here, not at every read.
    QList<Book*> books = m_dbManager.getBookList();
    for (Book* book : qAsConst(books)) {
        book->setDescription(withoutExternalResources(book->description()));
        book->setContent(withoutExternalResources(book->content()));
    }
    m_bookModel.setItems(books);
}

BookQml* Manager::bookForDetailPage(uint bookId)
{
    Book book = m_dbManager.getBook(bookId);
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

void Manager::requestBookInfo(uint bookId)
{
    emit bookRequestFinished(bookForDetailPage(bookId));
}

void Manager::updateBookInfo(uint bookId)
{
    emit bookUpdateFinished(bookForDetailPage(bookId));
}

void Manager::requestPopupBookList()
{
    emit popupBookListRequested();
}

void Manager::onBookDownloadFinished(uint bookId, bool success)
{
    // Stored here, not by the page: the reader may have left the book's page meanwhile.
    if (success && bookId != 0)
        setBookDownloaded(bookId);
    if (m_reopenAfterDownload != 0 && m_reopenAfterDownload == bookId) {
        m_reopenAfterDownload = 0;
        // The new file if it was installed, the old one (kept on failure) if not.
        updateBookModel(int(bookId));
    }
    emit bookDownloadFinished(bookId, success);
}

bool Manager::setBookDownloaded(uint bookId)
{
    return m_dbManager.setBookDownloadStatus(bookId, true);
}

QString Manager::requestNewsContent(uint newsId)
{
    // News are stored in Cyrillic as rich text: only the text between the tags is converted.
    const QString content = withoutExternalResources(m_dbManager.getNewsContent(newsId));
    return UiLanguage::isLatin() ? transliterateOutsideTags(m_cyr2lat, content) : content;
}

void Manager::refreshNewsModel()
{
    if (m_newsModel.rowCount() == 0)
        m_newsModel.setItems(m_dbManager.getNewsList());
}

void Manager::onDownloadImageFinished(uint bookId)
{
    m_bookModel.refreshImage(bookId);
}

void Manager::onNewsRequestFinished(bool success)
{
    // Fresh news were just stored: show them, not only what the list held before.
    if (success)
        m_newsModel.setItems(m_dbManager.getNewsList());
    else
        refreshNewsModel();
    emit newsRequestFinished(success);
}

// ------------------------------------------------------------ updates ---

void Manager::checkForUpdates()
{
    if (m_worker)
        m_worker->checkForUpdates();
}

void Manager::applyUpdates()
{
    if (m_worker)
        m_worker->applyUpdates();
}
