// Pictures of the shelf, account, news and about pages in both alphabets, by
// day and by night: the real main window against the publisher's server, each
// page grabbed to a PNG.
//   shoot_pages OUTPUT_FOLDER        (run under Xvfb by scripts/screenshots.sh)
#include "fonts.h"
#include "manager.h"
#include "publisherfixture.h"
#include "qmltypes.h"
#include "serverconfig.h"
#include "syncfailure.h"
#include "testsupport.h"
#include "usermessage.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTest>
#include <cstdio>

// Stands in for the web browser, so that no page opens on the screen being shot.
class NoBrowser : public QObject
{
    Q_OBJECT
public slots:
    void open(const QUrl&) { }
};

namespace {

QQuickWindow* window = nullptr;
QString outDir;

QObject* find(const char* name)
{
    return window->findChild<QObject*>(QLatin1String(name));
}

bool waitFor(const std::function<bool()>& ready, int ms = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!ready()) {
        if (timer.elapsed() > ms)
            return false;
        QTest::qWait(50);
    }
    return true;
}

void shoot(const QString& name)
{
    QTest::qWait(700); // transitions and images
    const QString file = QDir(outDir).filePath(name + QStringLiteral(".png"));
    window->grabWindow().save(file);
    std::printf("saved %s\n", qPrintable(file));
    std::fflush(stdout);
}

// Types as a keyboard would, letter by letter, into a cleared field.
void typeInto(QObject* field, const QString& text)
{
    field->setProperty("text", QString());
    if (auto* item = qobject_cast<QQuickItem*>(field))
        item->forceActiveFocus();
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

QObject* currentPage()
{
    return find("popupStack")->property("currentItem").value<QObject*>();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: shoot_pages OUTPUT_FOLDER\n");
        return 2;
    }
    outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);
    QCoreApplication::setApplicationName(QStringLiteral("shoot_pages-%1").arg(QCoreApplication::applicationPid()));
    TestSupport::freshAppDataLocation();
    PublisherServer server;
    QString error;
    if (!server.start(error)) {
        std::fprintf(stderr, "server: %s\n", qPrintable(error));
        return 1;
    }
    ServerConfig::setCurrent(ServerConfig(server.url(), server.caFile()));
    NoBrowser noBrowser;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &noBrowser, "open");
    QTemporaryDir install;
    QDir::setCurrent(install.path());
    registerApplicationFonts();
    registerQmlTypes();
    Manager manager;
    QQmlApplicationEngine engine;
    manager.setEngine(&engine);
    engine.rootContext()->setContextProperty(QStringLiteral("manager"), &manager);
    engine.load(QUrl(QStringLiteral("qrc:/src/qml/MainPage.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window || !QTest::qWaitForWindowExposed(window)) {
        std::fprintf(stderr, "the main window was not shown\n");
        return 1;
    }
    window->showNormal();
    window->setGeometry(0, 0, 1280, 800);
    // Shortcuts and clicks reach only the active window.
    window->requestActivate();
    if (!QTest::qWaitForWindowActive(window)) {
        std::fprintf(stderr, "the main window did not become active\n");
        return 1;
    }
    QObject* flow = find("bookSelectionFlow");
    QObject* popup = find("bookPopup");

    // Signed in, so that the drawer offers the news.
    manager.account().requestUserLogin(
        QLatin1String(PublisherServer::phoneUser), QLatin1String(PublisherServer::password));
    waitFor([&] { return manager.account().isUserRegistered(); });

    // The free demo book, downloaded and open, for the search and go-to pictures.
    bool downloaded = false;
    QObject::connect(&manager.library(), &Library::bookDownloadFinished, &app, [&](uint, bool ok) { downloaded = ok; });
    manager.library().requestBookList();
    waitFor([&] { return manager.bookModel().rowCount() == 4; });
    manager.library().requestMediaDownload(1);
    if (!waitFor([&] { return downloaded; }, 60000) || !manager.library().setBookDownloaded(1)
        || !manager.updateBookModel(1))
        std::fprintf(stderr, "the demo book could not be downloaded and opened\n");

    // A bookmark and two notes of the reader's own under the first hadiths shown,
    // synced to the account, for the reading, list and drawer pictures.
    waitFor([&] { return manager.hadithModel().rowCount() > 1; }, 10000);
    const int idRole = manager.hadithModel().roleNames().key("hadithId", -1);
    const uint firstHadith = manager.hadithModel().data(manager.hadithModel().index(0, 0), idRole).toUInt();
    const uint secondHadith = manager.hadithModel().data(manager.hadithModel().index(1, 0), idRole).toUInt();
    manager.updateBookmark(firstHadith, true);
    manager.updateNote(firstHadith,
        QStringLiteral("Илм ўрганиш ҳақидаги энг севимли ҳадисим. Жума куни дарсда яна бир бор муҳокама қилиш."));
    manager.updateNote(secondHadith, QStringLiteral("Ustozdan so‘rash: ikkinchi rivoyatning sanadi."));
    manager.sync().syncAccount();
    waitFor(
        [&] { return manager.sync().syncStatus().value(QStringLiteral("state")).toString() == QLatin1String("done"); });

    // Every page by day and by night, in both alphabets; the night pictures
    // carry "night" in their names.
    const std::pair<int, const char*> runs[]
        = { { 1, "cyrillic" }, { 2, "latin" }, { 1, "night-cyrillic" }, { 2, "night-latin" } };
    for (const auto& [lang, suffix] : runs) {
        const QString s = QLatin1String(suffix);
        QMetaObject::invokeMethod(
            find("drawerMenu"), "chooseNight", Q_ARG(QVariant, s.startsWith(QLatin1String("night"))));
        manager.preferences().changeLanguage(lang);
        manager.library().requestPopupBookList();
        waitFor(
            [&] { return manager.bookModel().rowCount() == 4 && !find("booksPage")->property("loading").toBool(); });
        shoot(QStringLiteral("shelf-") + s);
        // Rows of books on their way: transferring, waiting, being prepared, failed.
        const std::pair<uint, int> states[] = { { 1, Downloads::Transferring }, { 2, Downloads::Waiting },
            { 3, Downloads::Preparing }, { 4, Downloads::Failed } };
        for (const auto& [book, state] : states)
            manager.bookModel().setDownload(book, state, 42);
        shoot(QStringLiteral("shelf-downloads-") + s);
        for (const auto& [book, state] : states)
            manager.bookModel().setDownload(book, Downloads::None, 0);

        for (int attempt = 0; attempt < 5 && currentPage()->objectName() != QLatin1String("bookDetail"); ++attempt) {
            manager.library().requestBookInfo(3);
            waitFor([&] { return currentPage()->objectName() == QLatin1String("bookDetail"); }, 3000);
        }
        shoot(QStringLiteral("book-detail-") + s);
        // The ring of the keyboard's focus on the page's main button, as Tab leaves it.
        if (auto* button
            = qobject_cast<QQuickItem*>(currentPage()->findChild<QObject*>(QStringLiteral("detailMainButton")))) {
            button->setFocus(false);
            QMetaObject::invokeMethod(button, "forceActiveFocus", Q_ARG(Qt::FocusReason, Qt::TabFocusReason));
            waitFor([&] { return find("focusRing")->property("visible").toBool(); }, 3000);
            shoot(QStringLiteral("focus-ring-") + s);
            button->setFocus(false);
        }
        QObject* detail = currentPage();
        QObject* progress = detail->findChild<QObject*>(QStringLiteral("downloadProgress"));
        if (progress) {
            // The page's download as the downloads would give it: transferring,
            // stalled, waiting behind another book, being prepared, failed.
            detail->setProperty("downloadState", int(Downloads::Transferring));
            detail->setProperty("downloadPercent", 42);
            shoot(QStringLiteral("book-download-") + s);
            progress->setProperty("stalled", true);
            shoot(QStringLiteral("book-download-stalled-") + s);
            detail->setProperty("downloadState", int(Downloads::Waiting));
            shoot(QStringLiteral("book-download-waiting-") + s);
            detail->setProperty("downloadState", int(Downloads::Preparing));
            shoot(QStringLiteral("book-preparing-") + s);
            detail->setProperty("downloadState", int(Downloads::Failed));
            shoot(QStringLiteral("book-download-failed-") + s);
            detail->setProperty("downloadState", int(Downloads::None));
        } else {
            std::fprintf(stderr, "no download panel on %s\n", qPrintable(detail->objectName()));
        }

        // The purchase address to copy or open, then the question once the payment is in.
        emit manager.library().purchasePageReady(
            server.url().toString() + QStringLiteral("/newapi/site/payment?id=3&code=Ab12Cd34Ef56&lang=cyr"));
        waitFor([&] { return find("purchaseDialog")->property("opened").toBool(); }, 3000);
        shoot(QStringLiteral("purchase-dialog-") + s);
        QMetaObject::invokeMethod(find("purchaseDialog"), "close");
        detail->setProperty("awaitingPayment", false);
        QMetaObject::invokeMethod(detail, "paymentArrived");
        waitFor([&] { return find("messageShow")->property("opened").toBool(); }, 3000);
        shoot(QStringLiteral("message-payment-arrived-") + s);
        QMetaObject::invokeMethod(find("messageShow"), "close");
        waitFor([&] { return !find("messageShow")->property("visible").toBool(); }, 3000);

        const QList<QPair<QString, QVariantMap>> pages = {
            { QStringLiteral("login"), {} },
            { QStringLiteral("register"), {} },
            { QStringLiteral("register2"), { { QStringLiteral("isEmail"), true } } },
            { QStringLiteral("sms"), { { QStringLiteral("phone"), QStringLiteral("998901112233") } } },
            { QStringLiteral("recover"), {} },
            { QStringLiteral("recoverSms"), { { QStringLiteral("phone"), QStringLiteral("998901112233") } } },
            { QStringLiteral("reset"), {} },
            { QStringLiteral("profile"), {} },
        };
        for (const auto& p : pages) {
            QMetaObject::invokeMethod(flow, "showPage", Q_ARG(QVariant, p.first), Q_ARG(QVariant, p.second));
            shoot(QStringLiteral("account-%1-%2").arg(p.first, s));
        }

        // What the account path tells: the terms not ticked, an ended session,
        // a throttled sign-in and a code asked for again too soon.
        QObject* messages = find("messageShow");
        const auto shootMessage = [&](const QString& name) {
            waitFor([&] { return messages->property("opened").toBool(); }, 3000);
            shoot(QStringLiteral("message-%1-%2").arg(name, s));
            QMetaObject::invokeMethod(messages, "close");
            waitFor([&] { return !messages->property("visible").toBool(); }, 3000);
        };
        const QVariantMap phoneRegistration { { QStringLiteral("isEmail"), false } };
        QMetaObject::invokeMethod(
            flow, "showPage", Q_ARG(QVariant, QStringLiteral("register2")), Q_ARG(QVariant, phoneRegistration));
        QMetaObject::invokeMethod(currentPage(), "register");
        shootMessage(QStringLiteral("terms"));
        emit manager.sessionExpired();
        shootMessage(QStringLiteral("session-expired"));
        UserMessage userMessage;
        QMetaObject::invokeMethod(
            messages, "warning", Q_ARG(QVariant, userMessage.tooManySignIns(300)), Q_ARG(QVariant, QVariant()));
        shootMessage(QStringLiteral("throttled"));
        QMetaObject::invokeMethod(
            messages, "warning", Q_ARG(QVariant, userMessage.smsTooSoon(45)), Q_ARG(QVariant, QVariant()));
        shootMessage(QStringLiteral("sms-wait"));
        QMetaObject::invokeMethod(popup, "close");

        manager.news().requestNews();
        QObject* newsList = find("newsList");
        waitFor([&] { return !newsList->property("busy").toBool() && manager.newsModel().rowCount() > 0; });
        shoot(QStringLiteral("news-list-") + s);
        const QModelIndex first = manager.newsModel().index(0, 0);
        QMetaObject::invokeMethod(newsList, "newsChosen",
            Q_ARG(int, manager.newsModel().data(first, Qt::UserRole + 1).toInt()),
            Q_ARG(QString, manager.newsModel().data(first, Qt::UserRole + 2).toString()),
            Q_ARG(QString, manager.newsModel().data(first, Qt::UserRole + 3).toString()));
        shoot(QStringLiteral("news-content-") + s);
        QMetaObject::invokeMethod(find("newsPopup"), "close");

        QMetaObject::invokeMethod(find("drawerMenu"), "open");
        waitFor([&] { return find("drawerMenu")->property("opened").toBool(); }, 3000);
        shoot(QStringLiteral("drawer-") + s);
        // The sync's line when the server could not be reached.
        QMetaObject::invokeMethod(&manager.sync(), "onSyncFailed", Q_ARG(QString, SyncFailure::internet()));
        shoot(QStringLiteral("drawer-sync-failed-") + s);
        QMetaObject::invokeMethod(&manager.sync(), "onSyncFinished");
        QMetaObject::invokeMethod(find("drawerMenu"), "close");
        waitFor([&] { return !find("drawerMenu")->property("visible").toBool(); }, 3000);

        // The reader's notes: under the hadiths, while one is written, and in the list with the bookmarks.
        manager.updateHadithListByHadithId(firstHadith);
        QMetaObject::invokeMethod(find("hadithList"), "positionViewAtBeginning");
        shoot(QStringLiteral("notes-under-hadiths-") + s);
        QMetaObject::invokeMethod(find("noteDialog"), "edit", Q_ARG(QVariant, secondHadith),
            Q_ARG(QVariant, manager.preferences().translit(QStringLiteral("1-китоб, 1-боб, 2-ҳадис"))));
        waitFor([&] { return find("noteDialog")->property("opened").toBool(); }, 3000);
        shoot(QStringLiteral("note-dialog-") + s);
        QMetaObject::invokeMethod(find("noteDialog"), "close");
        find("tabSwipe")->setProperty("currentIndex", 1);
        shoot(QStringLiteral("bookmarks-with-notes-") + s);
        find("tabSwipe")->setProperty("currentIndex", 0);

        // What the window tells of a damaged book and of a link it does not open.
        emit manager.bookDamaged(1);
        shootMessage(QStringLiteral("damaged-book"));
        emit manager.linkRefused(QStringLiteral("file:///etc/passwd"));
        shootMessage(QStringLiteral("link-refused"));

        // The search box while the open book's index is built.
        find("leftPage")->setProperty("bookPreparing", true);
        shoot(QStringLiteral("search-preparing-") + s);
        find("leftPage")->setProperty("bookPreparing", false);

        QMetaObject::invokeMethod(find("shortcutHelp"), "open");
        shoot(QStringLiteral("shortcuts-") + s);
        QMetaObject::invokeMethod(find("shortcutHelp"), "close");

        QMetaObject::invokeMethod(find("bookPage"), "showAbout");
        shoot(QStringLiteral("about-") + s);
        QMetaObject::invokeMethod(find("aboutPopup"), "close");

        QMetaObject::invokeMethod(find("textSizePopup"), "open");
        shoot(QStringLiteral("text-size-") + s);
        QMetaObject::invokeMethod(find("textSizePopup"), "close");

        // Arabic typed with its vowels, the hit opened and marked in the plain text;
        // then the same word over all downloaded books; then Ctrl+G with a number
        // the book does not have.
        typeInto(find("searchField"), QStringLiteral("ٱلْعِلْمِ"));
        waitFor([&] { return manager.searchedHadithModel().rowCount() > 0; });
        QTest::qWait(800); // the search page slides in; a click during that is not taken
        QQuickItem* firstHit = nullptr;
        QMetaObject::invokeMethod(
            find("searchList"), "itemAtIndex", Q_RETURN_ARG(QQuickItem*, firstHit), Q_ARG(int, 0));
        if (firstHit)
            QTest::mouseClick(window, Qt::LeftButton, {},
                firstHit->mapToScene(QPointF(firstHit->width() / 2, firstHit->height() / 2)).toPoint());
        QTest::qWait(500);
        shoot(QStringLiteral("search-arabic-") + s);
        QMetaObject::invokeMethod(find("searchScope"), "clicked");
        typeInto(find("searchField"), QStringLiteral("ٱلْعِلْمِ"));
        QTest::qWait(500);
        shoot(QStringLiteral("search-all-books-") + s);
        QMetaObject::invokeMethod(find("searchScope"), "clicked");
        find("searchField")->setProperty("text", QString());
        QTest::keyClick(window, Qt::Key_G, Qt::ControlModifier);
        waitFor([&] { return find("goToHadith")->property("opened").toBool(); }, 3000);
        typeInto(find("goToHadithField"), QStringLiteral("999"));
        QTest::keyClick(window, Qt::Key_Return);
        shoot(QStringLiteral("go-to-hadith-") + s);
        QMetaObject::invokeMethod(find("goToHadith"), "close");

        // The update panel at the foot of the navigation column: its progress,
        // then its button, as the update manager's signals leave them.
        emit manager.updates().updaterReleaseFound(QStringLiteral("1.0.2"));
        emit manager.updates().updaterReleaseNotes(
            QStringLiteral("Қидирув тезлашди.\nХатолар тузатилди.\nКитоб ва боб номлари тўғри кўрсатилади."));
        emit manager.updates().updaterProgressChanged(42, 100);
        shoot(QStringLiteral("update-progress-") + s);
        emit manager.updates().updatesAreReady();
        shoot(QStringLiteral("update-ready-") + s);
        find("appUpdater")->setProperty("visible", false);
    }

    // Signed out (an empty shelf) with the server gone: the no-connection
    // panel (Latin, as left above).
    manager.requestUserLogout();
    server.stop();
    manager.library().requestPopupBookList();
    waitFor([&] { return find("noConnection")->property("visible").toBool(); }, 30000);
    shoot(QStringLiteral("message-offline-latin"));
    QMetaObject::invokeMethod(find("drawerMenu"), "chooseNight", Q_ARG(QVariant, true));
    shoot(QStringLiteral("message-offline-night-latin"));
    QMetaObject::invokeMethod(find("messageShow"), "close");
    shoot(QStringLiteral("shelf-offline-night-latin"));
    QMetaObject::invokeMethod(find("drawerMenu"), "chooseNight", Q_ARG(QVariant, false));
    shoot(QStringLiteral("shelf-offline-latin"));
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir(data).removeRecursively();
    return 0;
}

#include "shoot_pages.moc"
