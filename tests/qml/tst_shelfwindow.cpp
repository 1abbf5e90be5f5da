// The reader across days, end to end: the real main window against the
// publisher's own server on loopback. A new reader registers by phone with the
// code from the server's outbox, buys a book as the browser would, downloads,
// reads, searches and bookmarks it, buys and downloads a second book while the
// first is open, signs out and in again (both books open without a download),
// restarts with no bookmark (back at the stored place), and reads and searches
// both books with the server gone. Wrong input and a server that is gone each
// end in a message and a window that still works.
#include "shelfjourney.h"

class TestShelfWindow : public ShelfJourney
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(
            QStringLiteral("tst_shelfwindow-%1").arg(QCoreApplication::applicationPid()));
        TestSupport::freshAppDataLocation();
        QString error;
        QVERIFY2(m_server.start(error), qPrintable(error));
        ServerConfig::setCurrent(ServerConfig(m_server.url(), m_server.caFile()));
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");
        m_installDir = std::make_unique<QTemporaryDir>();
        QDir::setCurrent(m_installDir->path());

        registerApplicationFonts();
        registerQmlTypes();
        startWindow();
    }

    void cleanupTestCase()
    {
        m_engine.reset();
        m_manager.reset();
        // The data folder is named by the process: nothing else cleans it up.
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    }

    // No book yet: the shelf comes up with the server's books, covers and prices.
    void firstStartShowsTheServersShelf()
    {
        waitForPage("booksPage");
        QTRY_VERIFY(popup()->property("opened").toBool());
        QTRY_COMPARE(m_manager->bookModel().rowCount(), 4);
        QTRY_VERIFY(!item("booksPage")->property("loading").toBool());
        QVERIFY(!item("noConnection")->isVisible());
        // Every book says where it stands: the free one is free, the others show their price.
        QStringList states;
        std::function<void(QQuickItem*)> collect = [&](QQuickItem* parent) {
            for (QQuickItem* child : parent->childItems()) {
                if (child->objectName() == QLatin1String("bookState"))
                    states << textOf(child);
                collect(child);
            }
        };
        collect(item("booksGrid"));
        QVERIFY2(states.contains(QStringLiteral("Бепул")), qPrintable(states.join(QLatin1Char('|'))));
        QVERIFY2(states.filter(QStringLiteral(" сўм")).size() >= 1, qPrintable(states.join(QLatin1Char('|'))));
    }

    // Without a mouse: arrows choose a book, Return opens it, Escape closes the
    // pop-up and Ctrl+B brings the shelf back.
    void keyboardChoosesABook()
    {
        QQuickItem* grid = item("booksGrid");
        QTRY_VERIFY(grid->hasActiveFocus());
        // A shelf that reloads meanwhile starts again at the first book.
        for (int attempt = 0; attempt < 5 && grid->property("currentIndex").toInt() != 1; ++attempt) {
            QTest::keyClick(m_window, Qt::Key_Down);
            QTest::qWait(100);
        }
        const int chosen = grid->property("currentIndex").toInt();
        QCOMPARE(chosen, 1);
        QTest::keyClick(m_window, Qt::Key_Return);
        waitForPage("bookDetail");
        const QModelIndex second = m_manager->bookModel().index(chosen, 0);
        QCOMPARE(page()->property("bookId").toUInt(), m_manager->bookModel().data(second, Qt::UserRole + 1).toUInt());
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!popup()->property("visible").toBool());
        QTest::keyClick(m_window, Qt::Key_B, Qt::ControlModifier);
        waitForPage("booksPage");
        QTRY_VERIFY(popup()->property("opened").toBool());
        QTRY_VERIFY(item("booksGrid")->hasActiveFocus());
        QTRY_VERIFY(!item("booksPage")->property("loading").toBool());
    }

    // Buying needs an account: the question leads to sign-in, then registration.
    void registerByPhoneWithTheCodeFromTheOutbox()
    {
        openDetail(pricedRow);
        QCOMPARE(textOf(onPage("detailMainButton")), QStringLiteral("Харид қилиш"));
        click(onPage("detailMainButton"));
        QTRY_VERIFY(messageBox()->property("opened").toBool());
        click(messageBox()->findChild<QQuickItem*>(QStringLiteral("messageYesButton")));
        waitForPage("loginPage");

        click(onPage("registerLink"));
        waitForPage("registerPage");
        // Written as people write it; sent and kept as digits.
        fill("registerLogin", QStringLiteral("+998 (93) 555-66-77"));
        fill("registerPassword", newPassword);
        fill("registerPasswordAgain", QStringLiteral("other-password"));
        click(onPage("registerNext"));
        QCOMPARE(takeMessage(), QStringLiteral("Пароллар бир хил эмас"));
        fill("registerPasswordAgain", newPassword);
        click(onPage("registerNext"));
        waitForPage("registerPage2");
        QVERIFY(!onPage("registerPhoneRow")->isVisible()); // a phone login needs no phone field
        // Pressed before the terms are ticked, the button says why nothing happens.
        QVERIFY(onPage("registerSubmit")->isEnabled());
        fill("registerName", QStringLiteral("Алишер"));
        click(onPage("registerSubmit"));
        QCOMPARE(
            takeMessage(), QStringLiteral("Рўйхатдан ўтиш учун хизмат кўрсатиш шартларига розилигингизни белгиланг."));
        QCOMPARE(pageName(), QStringLiteral("registerPage2"));
        onPage("registerAgreement")->setProperty("checked", true);
        click(onPage("registerSubmit"));
        QCOMPARE(takeMessage(), QStringLiteral("Исм ва фамилиянгизни киритинг"));
        fill("registerName", QStringLiteral("Алишер Навоий"));
        fill("registerCity", QStringLiteral("Ҳирот"));
        click(onPage("registerSubmit"));
        waitForPage("smsConfirmPage");
        QCOMPARE(textOf(onPage("smsPhone")), QStringLiteral("+998 93 555 66 77"));

        // A new code asked for at once: nothing is sent, and the page says how long to wait.
        QMetaObject::invokeMethod(onPage("smsResend"), "linkActivated", Q_ARG(QString, QStringLiteral("#")));
        const QString wait = takeMessage();
        QVERIFY2(wait.startsWith(QStringLiteral("СМС яқинда юборилган.")), qPrintable(wait));
        QCOMPARE(pageName(), QStringLiteral("smsConfirmPage"));

        // A wrong code: the page's own words for it, and the page stays for another try.
        QSignalSpy codeFailed(&m_manager->account(), &Account::confirmCodeRequestFailed);
        type(onPage("smsCodeField"), QStringLiteral("00000"));
        QTRY_COMPARE(codeFailed.count(), 1);
        QCOMPARE(takeMessage(), QStringLiteral("Тасдиқлаш коди хато"));
        QCOMPARE(pageName(), QStringLiteral("smsConfirmPage"));

        const QString code = m_server.lastCode(newPhone);
        QCOMPARE(code.size(), 5);
        onPage("smsCodeField")->setProperty("text", QString());
        // The fifth digit sends the code; a sixth cannot be typed.
        type(onPage("smsCodeField"), code + QStringLiteral("9"));
        waitForPage("loginPage");
        QCOMPARE(takeMessage(), QStringLiteral("Рўйхатдан ўтдингиз. Энди «Кириш»ни босинг."));
        QCOMPARE(textOf(onPage("loginField")), QStringLiteral("998935556677"));
        QCOMPARE(textOf(onPage("passwordField")), newPassword);
    }

    void wrongPasswordIsRefusedAndTheFormStaysUsable()
    {
        waitForPage("loginPage");
        fill("passwordField", QStringLiteral("not-the-password"));
        // Return moves from the login to the password and signs in from there.
        onPage("loginField")->forceActiveFocus();
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(onPage("passwordField")->hasActiveFocus());
        QSignalSpy finished(&m_manager->account(), &Account::userLoginRequestFinished);
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        QVERIFY(!takeMessage().isEmpty());
        QCOMPARE(pageName(), QStringLiteral("loginPage"));
        QTRY_VERIFY(onPage("loginButton")->isEnabled());
    }

    // The sign-in that the book's page asked for (through registration) ends on that
    // book's page, which now offers to buy it; closing it leaves the window.
    void signInReturnsToTheBookThatAskedForIt()
    {
        signIn(QStringLiteral("+998 93 555 66 77"), newPassword);
        QVERIFY(m_manager->account().isUserRegistered());
        waitForPage("bookDetail");
        QVERIFY(popup()->property("visible").toBool());
        QTRY_COMPARE(page()->property("bookId").toUInt(),
            m_manager->bookModel().data(m_manager->bookModel().index(pricedRow, 0), Qt::UserRole + 1).toUInt());
        QTRY_COMPARE(textOf(onPage("detailMainButton")), QStringLiteral("Харид қилиш"));
        QMetaObject::invokeMethod(popup(), "close");
        QTRY_VERIFY(!popup()->property("visible").toBool());
    }

    // The menu and the news without a mouse: Alt+M, arrows and Return, Backspace
    // back to the list, Escape to close.
    void newsThroughTheKeyboard()
    {
        QObject* drawer = object("drawerMenu");
        QTest::keyClick(m_window, Qt::Key_M, Qt::AltModifier);
        QTRY_VERIFY(drawer->property("opened").toBool());
        QTRY_VERIFY(item("drawerList")->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Down); // past the profile and "sign out" to the news
        QTest::keyClick(m_window, Qt::Key_Down);
        QTest::keyClick(m_window, Qt::Key_Return);
        QObject* news = object("newsPopup");
        QTRY_VERIFY(news->property("opened").toBool());
        QTRY_VERIFY(!item("newsList")->property("busy").toBool());
        QTRY_VERIFY(item("newsListView")->property("count").toInt() > 0);
        QTRY_VERIFY(item("newsListView")->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(!textOf(object("newsText")).isEmpty());
        QCOMPARE(textOf(object("newsTitle")),
            m_manager->newsModel().data(m_manager->newsModel().index(0, 0), Qt::UserRole + 2).toString());
        QTest::keyClick(m_window, Qt::Key_Backspace);
        QTRY_VERIFY(item("newsListView")->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!news->property("visible").toBool());
    }

    void buyDownloadAndRead()
    {
        openDetail(pricedRow);
        QCOMPARE(textOf(onPage("detailMainButton")), QStringLiteral("Харид қилиш"));
        m_boughtId = page()->property("bookId").toUInt();
        QVERIFY(m_boughtId > 0);

        // The button opens the purchase page of this book with a one-time code,
        // never the session, and in the reader's alphabet.
        const int pagesBefore = m_browser.urls().size();
        page()->setProperty("paymentCheckInterval", 300);
        click(onPage("detailMainButton"));
        QTRY_COMPARE(m_browser.urls().size(), pagesBefore + 1);
        const QUrl purchase = m_browser.urls().last();
        // The address is on screen too, to copy or open, whether or not a browser came up.
        QObject* dialog = object("purchaseDialog");
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(QUrl(textOf(object("purchaseAddress"))), purchase);
        QVERIFY(textOf(object("purchaseDialogText")).contains(QStringLiteral("Сотиб олинган")));
        const QUrlQuery purchaseQuery(purchase);
        QCOMPARE(purchase.path(), QStringLiteral("/newapi/site/payment"));
        QCOMPARE(purchaseQuery.queryItemValue(QStringLiteral("id")), QString::number(m_boughtId));
        QVERIFY(!purchaseQuery.queryItemValue(QStringLiteral("code")).isEmpty());
        QCOMPARE(purchaseQuery.queryItemValue(QStringLiteral("lang")), QStringLiteral("cyr"));
        QVERIFY(!purchase.toString().contains(m_manager->account().getSessionId()));

        // The purchase page's form, posted as the browser does.
        QNetworkAccessManager browser;
        QNetworkRequest request(QUrl(ServerConfig::current().apiBase() + QStringLiteral("site/payment")));
        request.setSslConfiguration(ServerConfig::current().sslConfiguration());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("id"), QString::number(m_boughtId));
        form.addQueryItem(QStringLiteral("code"), purchaseQuery.queryItemValue(QStringLiteral("code")));
        QNetworkReply* reply = browser.post(request, form.query(QUrl::FullyEncoded).toUtf8());
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        reply->deleteLater();

        // The page notices the payment by itself and offers the download.
        QSignalSpy progress(&m_manager->library(), &Library::mediaDownloadProgress);
        QSignalSpy finished(&m_manager->library(), &Library::mediaDownloadRequestFinished);
        QObject* box = messageBox();
        QTRY_VERIFY_WITH_TIMEOUT(box->property("opened").toBool(), 20000);
        QCOMPARE(textOf(box), QStringLiteral("Китоб сотиб олинди. Юклаб оласизми?"));
        QVERIFY(!dialog->property("visible").toBool());
        QCOMPARE(textOf(onPage("detailMainButton")), QStringLiteral("Юклаш"));
        QVERIFY(!page()->property("awaitingPayment").toBool());
        click(box->findChild<QQuickItem*>(QStringLiteral("messageYesButton")));
        QTRY_VERIFY(onPage("downloadProgress")->isVisible());
        QVERIFY(!onPage("detailMainButton")->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 60000);
        QCOMPARE(finished.first().first().toBool(), true);
        QVERIFY(progress.count() > 0);
        QTRY_COMPARE(textOf(onPage("detailMainButton")), QStringLiteral("Ўқиш"));
        QVERIFY(!onPage("downloadProgress")->isVisible());
        QVERIFY(onPage("detailMainButton")->isEnabled());

        QSignalSpy opened(m_manager.get(), &Manager::bookOpened);
        click(onPage("detailMainButton"));
        QTRY_COMPARE(opened.count(), 1);
        QTRY_VERIFY(!popup()->property("visible").toBool());
        QVERIFY(m_manager->isBookLoaded());
    }

    void searchAndBookmark()
    {
        // A word of the first hadith on screen finds hadiths.
        QTRY_VERIFY(m_manager->hadithModel().rowCount() > 0);
        const QModelIndex first = m_manager->hadithModel().index(0, 0);
        const int idRole = m_manager->hadithModel().roleNames().key("hadithId", -1);
        QVERIFY(idRole >= 0);
        m_bookmarkedHadith = m_manager->hadithModel().data(first, idRole).toUInt();
        searchAWordOnScreen();
        if (QTest::currentTestFailed())
            return;

        QQuickItem* list = item("hadithList");
        QQuickItem* row = nullptr;
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 0), Q_ARG(int, 2));
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, 0));
        QVERIFY(row);
        QQuickItem* button = row->findChild<QQuickItem*>(QStringLiteral("bookmarkButton"));
        QVERIFY(button);
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QTRY_COMPARE(m_manager->bookmarkModel().rowCount(), 1);
    }

    // A note written under a hadith shows under it and in the list of bookmarks,
    // and the drawer says when it reached the account.
    void aNoteUnderAHadithIsListedAndSynced()
    {
        QQuickItem* list = item("hadithList");
        QQuickItem* row = nullptr;
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 0), Q_ARG(int, 2));
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, 0));
        QVERIFY(row);
        click(row->findChild<QQuickItem*>(QStringLiteral("noteButton")));
        QObject* dialog = object("noteDialog");
        QTRY_VERIFY(dialog->property("opened").toBool());
        QQuickItem* text = item("noteText");
        QTRY_VERIFY(text->hasActiveFocus());
        for (const QChar c : QStringLiteral("Sabr <b>haqida</b>"))
            QTest::sendKeyEvent(QTest::Click, m_window, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTRY_COMPARE(textOf(text), QStringLiteral("Sabr <b>haqida</b>"));
        QTest::keyClick(m_window, Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(!dialog->property("visible").toBool());

        QQuickItem* note = visualChild(row, QStringLiteral("hadithNote"));
        QVERIFY(note);
        QTRY_VERIFY(note->isVisible());
        // The reader's words as written: markup stays text.
        QCOMPARE(textOf(visualChild(note, QStringLiteral("hadithNoteText"))), QStringLiteral("Sabr <b>haqida</b>"));
        QCOMPARE(m_manager->getNote(m_bookmarkedHadith), QStringLiteral("Sabr <b>haqida</b>"));
        const int noteRole = m_manager->bookmarkModel().roleNames().key("note", -1);
        QTRY_COMPARE(m_manager->bookmarkModel().data(m_manager->bookmarkModel().index(0, 0), noteRole).toString(),
            QStringLiteral("Sabr <b>haqida</b>"));

        QObject* drawer = object("drawerMenu");
        QMetaObject::invokeMethod(drawer, "open");
        QTRY_VERIFY(drawer->property("opened").toBool());
        QTRY_VERIFY2_WITH_TIMEOUT(textOf(item("syncStatusText")).startsWith(QStringLiteral("Синхронланди: ")),
            qPrintable(textOf(item("syncStatusText"))), 15000);
        QMetaObject::invokeMethod(drawer, "close");
        QTRY_VERIFY(!drawer->property("visible").toBool());
    }

    // The session is refused at the next start (it ended on the server): the
    // reader says so and asks to sign in, and nothing made is lost. The book
    // opens with its bookmarks and note, signed out and then offline too; signed
    // in again, nothing is doubled.
    void aRefusedSessionAtTheNextStartKeepsEverything()
    {
        const QString note = m_manager->getNote(m_bookmarkedHadith);
        QVERIFY(!note.isEmpty());
        const QString book = m_manager->currentBookName();
        const int bookmarks = m_manager->bookmarkModel().rowCount();
        QVERIFY(bookmarks > 0);
        quitWindow();
        {
            DbManager db;
            bool ok = false;
            Profile forgotten = db.getProfile(ok);
            QVERIFY(ok);
            forgotten.setSessionId(QString(64, QLatin1Char('f')));
            QVERIFY(db.saveProfile(forgotten));
        }
        const auto everythingIsThere = [&](const char* when) {
            QTRY_VERIFY2(m_manager->isBookLoaded(), when);
            QCOMPARE(m_manager->currentBookName(), book);
            QTRY_COMPARE(m_manager->bookmarkModel().rowCount(), bookmarks);
            QCOMPARE(m_manager->getNote(m_bookmarkedHadith), note);
        };
        startWindow();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(takeMessage(), UserMessage().sessionExpired());
        QTRY_VERIFY(!m_manager->account().isUserRegistered());
        waitForPage("loginPage");
        everythingIsThere("signed out");

        // Offline: the server cannot be reached at the next start.
        quitWindow();
        ServerConfig::setCurrent(ServerConfig(QUrl(QStringLiteral("https://127.0.0.1:9")), m_server.caFile()));
        startWindow();
        if (QTest::currentTestFailed())
            return;
        everythingIsThere("offline");
        ServerConfig::setCurrent(ServerConfig(m_server.url(), m_server.caFile()));

        QObject* box = messageBox();
        if (box->property("visible").toBool())
            QMetaObject::invokeMethod(box, "close");
        chooseInDrawer(0, 3); // "Тизимга кириш"
        signIn(newPhone, m_password);
        QTRY_VERIFY(!popup()->property("visible").toBool());
        QVERIFY(m_manager->account().isUserRegistered());
        QObject* drawer = object("drawerMenu");
        QMetaObject::invokeMethod(drawer, "open");
        QTRY_VERIFY(drawer->property("opened").toBool());
        QTRY_VERIFY2_WITH_TIMEOUT(textOf(item("syncStatusText")).startsWith(QStringLiteral("Синхронланди: ")),
            qPrintable(textOf(item("syncStatusText"))), 15000);
        QMetaObject::invokeMethod(drawer, "close");
        QTRY_VERIFY(!drawer->property("visible").toBool());
        // Signing in from the drawer closed the book, as signing out does.
        openFromTheShelf(pricedRow);
        everythingIsThere("signed in again");
    }

    // A second book is bought and downloaded while the first is read: the first
    // stays open where the reader is, and only the second is stored as downloaded.
    void secondBookDownloadsWhileTheFirstIsRead()
    {
        const QString firstName = m_manager->currentBookName();
        QVERIFY(!firstName.isEmpty());
        QMetaObject::invokeMethod(item("leftPage"), "showChapters");
        QTRY_COMPARE(chapterCurrent(), item("kitaabListPage"));
        QCOMPARE(bookTab(), firstName.toUpper());
        const int kitaabs = item("kitaabList")->property("count").toInt();
        QVERIFY(kitaabs >= 2);
        clickInReader(listRow("kitaabList", 1));
        QTRY_COMPARE(chapterCurrent(), item("baabListPage"));
        QTRY_VERIFY(item("baabList")->property("count").toInt() >= 2);
        clickInReader(listRow("baabList", 1));
        QTRY_VERIFY(hadithAddress(0).startsWith(QStringLiteral("2-китоб, 2-боб, ")));
        const QString tab = bookTab();
        QVERIFY2(tab.startsWith(QStringLiteral(" << ")), qPrintable(tab));
        const QString address = hadithAddress(0);

        openDetail(secondPricedRow);
        m_secondId = page()->property("bookId").toUInt();
        QVERIFY(m_secondId > 0 && m_secondId != m_boughtId);
        QCOMPARE(textOf(onPage("detailMainButton")), QStringLiteral("Харид қилиш"));
        buyOnTheDetailPage();
        QObject* box = messageBox();
        QTRY_VERIFY_WITH_TIMEOUT(box->property("opened").toBool(), 20000);
        QCOMPARE(textOf(box), QStringLiteral("Китоб сотиб олинди. Юклаб оласизми?"));
        QSignalSpy downloaded(&m_manager->library(), &Library::bookDownloadFinished);
        click(box->findChild<QQuickItem*>(QStringLiteral("messageYesButton")));
        QTRY_VERIFY(onPage("downloadProgress")->isVisible());
        // The book being read stays open during the download.
        QVERIFY(m_manager->isBookLoaded());
        QCOMPARE(m_manager->currentBookName(), firstName);
        QTRY_VERIFY_WITH_TIMEOUT(downloaded.count() == 1, 60000);
        QCOMPARE(downloaded.first().at(0).toUInt(), m_secondId);
        QCOMPARE(downloaded.first().at(1).toBool(), true);
        QTRY_COMPARE(textOf(onPage("detailMainButton")), QStringLiteral("Ўқиш"));
        QMetaObject::invokeMethod(popup(), "close");
        QTRY_VERIFY(!popup()->property("visible").toBool());

        // Where the reader was, as it was.
        QCOMPARE(m_manager->currentBookName(), firstName);
        QCOMPARE(bookTab(), tab);
        QCOMPARE(chapterCurrent(), item("baabListPage"));
        QCOMPARE(item("kitaabList")->property("count").toInt(), kitaabs);
        QCOMPARE(hadithAddress(0), address);
        searchAWordOnScreen();
    }

    // Registration, step 1: each check in its order, then the hand-over to step 2.
    void registrationChecks_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("warning"); // empty: step 2 follows
        QTest::addColumn<QString>("handedLogin");
        QTest::addColumn<bool>("isEmail");
        const QString ok = QStringLiteral("Sabr-123");
        QTest::newRow("no login") << QStringLiteral("  ") << ok << ok << QStringLiteral("Логинни киритинг") << QString()
                                  << false;
        QTest::newRow("neither number nor address")
            << QStringLiteral("reader@") << ok << ok
            << QStringLiteral("Логинни тўғри киритинг<br>Телефон рақами шундай ёзилади: +998 90 123 45 67") << QString()
            << false;
        QTest::newRow("a number with a letter")
            << QStringLiteral("+998 90 12З 45 67") << ok << ok
            << QStringLiteral("Логинни тўғри киритинг<br>Телефон рақами шундай ёзилади: +998 90 123 45 67") << QString()
            << false;
        QTest::newRow("no password") << QStringLiteral("a@b.uz") << QStringLiteral(" ") << QString()
                                     << QStringLiteral("Паролни киритинг") << QString() << false;
        QTest::newRow("five characters") << QStringLiteral("a@b.uz") << QStringLiteral("12345")
                                         << QStringLiteral("12345")
                                         << QStringLiteral("Паролда камида 6 та белги бўлиши керак") << QString()
                                         << false;
        QTest::newRow("no repetition") << QStringLiteral("a@b.uz") << ok << QString()
                                       << QStringLiteral("Паролни яна ёзинг") << QString() << false;
        QTest::newRow("different") << QStringLiteral("a@b.uz") << ok << QStringLiteral("Sabr-124")
                                   << QStringLiteral("Пароллар бир хил эмас") << QString() << false;
        QTest::newRow("address") << QStringLiteral("Reader.Two@Example.uz") << ok << ok << QString()
                                 << QStringLiteral("Reader.Two@Example.uz") << true;
        QTest::newRow("short mobile number")
            << QStringLiteral("901234567") << ok << ok << QString() << QStringLiteral("998901234567") << false;
    }
    void registrationChecks()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, again);
        QFETCH(QString, warning);
        QFETCH(QString, handedLogin);
        QFETCH(bool, isEmail);
        QMetaObject::invokeMethod(object("bookSelectionFlow"), "showPage", Q_ARG(QVariant, QStringLiteral("register")),
            Q_ARG(QVariant, QVariantMap()));
        waitForPage("registerPage");
        fill("registerLogin", login);
        fill("registerPassword", password);
        fill("registerPasswordAgain", again);
        click(onPage("registerNext"));
        if (!warning.isEmpty()) {
            QCOMPARE(takeMessage(), warning);
            QCOMPARE(pageName(), QStringLiteral("registerPage"));
            return;
        }
        waitForPage("registerPage2");
        QCOMPARE(page()->property("login").toString(), handedLogin);
        QCOMPARE(page()->property("isEmail").toBool(), isEmail);
        // Only an e-mail login asks for a phone number.
        QCOMPARE(onPage("registerPhoneRow")->isVisible(), isEmail);
        QMetaObject::invokeMethod(popup(), "close");
    }

    // A social sign-in opens the provider's page and waits in a box that only
    // its cancel button closes; cancelling stops the state checks.
    void socialSignInWaitsUntilCancelled()
    {
        QMetaObject::invokeMethod(object("bookSelectionFlow"), "showPage", Q_ARG(QVariant, QStringLiteral("login")),
            Q_ARG(QVariant, QVariantMap()));
        waitForPage("loginPage");
        const int opened = m_browser.urls().size();
        click(visualChild(page(), QStringLiteral("social_google")));
        QObject* box = messageBox();
        QTRY_VERIFY(box->property("opened").toBool());
        QCOMPARE(textOf(box), QStringLiteral("Google орқали кириш ..."));
        QTRY_COMPARE(m_browser.urls().size(), opened + 1);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTest::qWait(200);
        QVERIFY(box->property("visible").toBool());
        QQuickItem* cancel = box->findChild<QQuickItem*>(QStringLiteral("messageCloseButton"));
        QCOMPARE(textOf(cancel), QStringLiteral("Бекор қилиш"));
        QSignalSpy stateChecked(&m_manager->account(), &Account::socialLoginStateRequestFinished);
        click(cancel);
        QTRY_VERIFY(!box->property("visible").toBool());
        // Cancelled before the first state check: the poll ends without asking
        // the server and without a message.
        QTRY_VERIFY_WITH_TIMEOUT(stateChecked.count() == 1, 15000);
        QCOMPARE(stateChecked.first().first().toBool(), false);
        QVERIFY(!box->property("visible").toBool());
        QCOMPARE(pageName(), QStringLiteral("loginPage"));
        QMetaObject::invokeMethod(popup(), "close");
        QTRY_VERIFY(!popup()->property("visible").toBool());
    }

    // Recovery by phone: the code from the outbox, a new password, sign-in with it.
    void passwordRecoveryByPhone()
    {
        m_manager->requestUserLogout();
        waitForPage("loginPage");
        click(onPage("recoverLink"));
        waitForPage("recoverPasswordPage");
        QVERIFY(!onPage("recoverSend")->isEnabled());
        fill("recoverLogin", newPhone);
        click(onPage("recoverSend"));
        waitForPage("recoverSmsConfirm");
        QCOMPARE(page()->property("phone").toString(), QStringLiteral("998935556677"));
        type(onPage("recoverCodeField"), m_server.lastCode(newPhone));
        waitForPage("resetPasswordPage");

        fill("newPassword", QStringLiteral("12345"));
        fill("newPasswordAgain", QStringLiteral("12345"));
        click(onPage("resetSend"));
        QCOMPARE(takeMessage(), QStringLiteral("Паролда камида 6 та белги бўлиши керак"));
        const QString renewed = QStringLiteral("Yangi-parol-2027");
        fill("newPassword", renewed);
        fill("newPasswordAgain", renewed + QStringLiteral("x"));
        click(onPage("resetSend"));
        QCOMPARE(takeMessage(), QStringLiteral("Пароллар бир хил эмас"));
        fill("newPasswordAgain", renewed);
        click(onPage("resetSend"));
        waitForPage("loginPage");
        QCOMPARE(textOf(onPage("passwordField")), renewed);
        QSignalSpy finished(&m_manager->account(), &Account::userLoginRequestFinished);
        click(onPage("loginButton"));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
        QTRY_VERIFY(!popup()->property("visible").toBool());
        QVERIFY(m_manager->account().isUserRegistered());
        m_password = renewed;
    }

    // The drawer's profile shows the account as registered, and signs out from there too.
    void profileShowsTheRegisteredAccount()
    {
        chooseInDrawer(0);
        waitForPage("profilePage");
        QTRY_VERIFY(!page()->property("busy").toBool());
        QCOMPARE(textOf(onPage("profileName")), QStringLiteral("Алишер Навоий"));
        QCOMPARE(textOf(onPage("profileLogin")), QStringLiteral("+998 93 555 66 77"));
        QCOMPARE(m_manager->account().getUserName(), newPhone);
        QCOMPARE(textOf(onPage("profileCity")), QStringLiteral("Ҳирот"));
        QVERIFY(onPage("profileSignOut")->isVisible());
        QMetaObject::invokeMethod(popup(), "close");
        QTRY_VERIFY(!popup()->property("visible").toBool());
    }

    void signOutAndInBringsTheBookmarkAndNoteBack()
    {
        chooseInDrawer(1);
        waitForPage("loginPage");
        QTRY_VERIFY(popup()->property("opened").toBool());
        QVERIFY(!m_manager->account().isUserRegistered());

        signIn(newPhone, m_password);
        QTRY_VERIFY(!popup()->property("visible").toBool());
        // Signing out kept the account's downloaded books apart from the shelf:
        // the bought book opens at once, without a download, with its bookmark.
        QSignalSpy downloads(&m_manager->library(), &Library::mediaDownloadRequestFinished);
        openDetail(pricedRow);
        QTRY_COMPARE(textOf(onPage("detailMainButton")), QStringLiteral("Ўқиш"));
        click(onPage("detailMainButton"));
        QCOMPARE(downloads.count(), 0);
        QTRY_VERIFY(m_manager->isBookLoaded());
        // The bookmark comes back from the account (the sync at sign-in).
        const auto listed = [this] {
            const int idRole = m_manager->bookmarkModel().roleNames().key("hadithId", -1);
            for (int i = 0; i < m_manager->bookmarkModel().rowCount(); ++i) {
                if (m_manager->bookmarkModel().data(m_manager->bookmarkModel().index(i, 0), idRole).toUInt()
                    == m_bookmarkedHadith)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(listed(), 15000);
        // The note came back from the account too.
        QTRY_COMPARE(m_manager->getNote(m_bookmarkedHadith), QStringLiteral("Sabr <b>haqida</b>"));

        // The second book too, and back to the first: the tab names the book shown.
        openFromTheShelf(secondPricedRow);
        QCOMPARE(downloads.count(), 0);
        QTRY_COMPARE(bookTab(), QStringLiteral("ИЛМ ФАЗИЛАТИ"));
        QCOMPARE(chapterCurrent(), item("kitaabListPage"));
        openFromTheShelf(pricedRow);
        QCOMPARE(downloads.count(), 0);
        QCOMPARE(m_manager->currentBookName(), QStringLiteral("Одоб ҳақида ҳадислар"));
    }

    // With no bookmark or note in the book, a restart returns to the place the window was
    // closed at: the kitaab and baab in the navigation, the baab's heading and
    // the hadiths labelled with their own kitaab.
    void restartWithoutBookmarksReturnsToTheStoredPlace()
    {
        const int idRole = m_manager->bookmarkModel().roleNames().key("hadithId", -1);
        // Nothing listed: neither bookmarks nor notes.
        while (m_manager->bookmarkModel().rowCount() > 0) {
            const uint hadith
                = m_manager->bookmarkModel().data(m_manager->bookmarkModel().index(0, 0), idRole).toUInt();
            m_manager->updateBookmark(hadith, false);
            m_manager->updateNote(hadith, QString());
        }
        QMetaObject::invokeMethod(item("leftPage"), "showChapters");
        if (chapterCurrent() != item("kitaabListPage"))
            clickInReader(item("bookTab"));
        QTRY_COMPARE(chapterCurrent(), item("kitaabListPage"));
        clickInReader(listRow("kitaabList", 2));
        QTRY_COMPARE(chapterCurrent(), item("baabListPage"));
        QTRY_VERIFY(item("baabList")->property("count").toInt() >= 2);
        clickInReader(listRow("baabList", 1));
        QTRY_VERIFY(hadithAddress(0).startsWith(QStringLiteral("3-китоб, 2-боб, ")));
        const QString tab = bookTab();
        const QString heading = textOf(object("headerBaabTitle"));
        const QString address = hadithAddress(0);

        quitWindow();
        startWindow();
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(chapterCurrent(), item("baabListPage"));
        QCOMPARE(m_manager->bookmarkModel().rowCount(), 0);
        QCOMPARE(bookTab(), tab);
        QCOMPARE(textOf(object("headerBaabTitle")), heading);
        QTRY_COMPARE(hadithAddress(0), address);
        QVERIFY2(textOf(object("lastReadText")).contains(QStringLiteral(", 2-боб, ")),
            qPrintable(textOf(object("lastReadText"))));
    }

    // A search hit in another kitaab is the reading place: after a restart the
    // reader is at that hadith, under its own address, and "last read" names it.
    void aSearchHitIsTheStoredPlaceAfterARestart()
    {
        // A word of the first kitaab, searched from the third.
        clickInReader(item("bookTab"));
        QTRY_COMPARE(chapterCurrent(), item("kitaabListPage"));
        clickInReader(listRow("kitaabList", 0));
        QTRY_VERIFY(hadithAddress(0).startsWith(QStringLiteral("1-китоб, ")));
        const QString word = wordOnScreen();
        QVERIFY(!word.isEmpty());
        clickInReader(item("bookTab"));
        QTRY_COMPARE(chapterCurrent(), item("kitaabListPage"));
        clickInReader(listRow("kitaabList", 2));
        QTRY_VERIFY(hadithAddress(0).startsWith(QStringLiteral("3-китоб, ")));
        QQuickItem* field = item("searchField");
        field->setProperty("text", word);
        QTRY_VERIFY(m_manager->searchedHadithModel().rowCount() > 0);
        const QHash<int, QByteArray> roles = m_manager->searchedHadithModel().roleNames();
        int other = -1;
        for (int row = 0; row < m_manager->searchedHadithModel().rowCount() && other < 0; ++row) {
            const QModelIndex index = m_manager->searchedHadithModel().index(row, 0);
            if (m_manager->searchedHadithModel().data(index, roles.key("kitaabOrder")).toUInt() != 3)
                other = row;
        }
        QVERIFY2(other >= 0, "no hit outside the third kitaab");
        const QModelIndex hit = m_manager->searchedHadithModel().index(other, 0);
        const QString kitaab
            = QString::number(m_manager->searchedHadithModel().data(hit, roles.key("kitaabOrder")).toUInt());
        const QString baab
            = QString::number(m_manager->searchedHadithModel().data(hit, roles.key("baabOrder")).toUInt());
        clickInReader(listRow("searchList", other));
        const QString prefix = kitaab + QStringLiteral("-китоб, ") + baab + QStringLiteral("-боб, ");
        QTRY_VERIFY2(hadithAddress(0).startsWith(prefix), qPrintable(hadithAddress(0)));
        // Without the count of the words found, which the hit shows beside it.
        const QString address = hadithAddress(0).section(QLatin1Char('.'), 0, 0);
        field->setProperty("text", QString());
        QTest::qWait(1700); // the place is kept once the reader stays at it

        quitWindow();
        startWindow();
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(hadithAddress(0).section(QLatin1Char('.'), 0, 0), address);
        const int shown = m_manager->hadithModel().getIndexById(
            m_manager->searchedHadithModel().data(hit, roles.key("hadithId")).toUInt());
        QVERIFY(shown >= 0);
        // "Last read" names the kitaab, then the baab and the hadith as the address does.
        QTRY_VERIFY2(textOf(object("lastReadText")).endsWith(address.section(QStringLiteral(", "), 1)),
            qPrintable(textOf(object("lastReadText"))));
    }

    // A hadith reached with Ctrl+G is the place kept: that hadith, not the baab's introduction.
    void aHadithReachedByGoToIsTheStoredPlace()
    {
        // A hadith of another baab than the one on screen, by its number.
        QVariantMap found;
        QString typed;
        for (int number = 5; number < 200 && !found.value(QStringLiteral("found")).toBool(); number += 7) {
            typed = QString::number(number);
            found = m_manager->findHadith(typed);
        }
        QVERIFY(found.value(QStringLiteral("found")).toBool());
        QTest::keyClick(m_window, Qt::Key_G, Qt::ControlModifier);
        QObject* dialog = object("goToHadith");
        QTRY_VERIFY(dialog->property("opened").toBool());
        item("goToHadithField")->setProperty("text", typed);
        QMetaObject::invokeMethod(dialog, "go");
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QTest::qWait(1700); // the place is kept once the reader stays at it
        const QVariantMap place = m_manager->sync().getBookPlace();
        QCOMPARE(place.value(QStringLiteral("baabId")).toUInt(), found.value(QStringLiteral("baabId")).toUInt());
        QCOMPARE(place.value(QStringLiteral("hadithId")).toUInt(), found.value(QStringLiteral("hadithId")).toUInt());
    }

    // A downloaded book whose file was damaged on disk: opening it names it and
    // offers the download, which brings it back; the reader then reads it.
    void aDamagedBookIsNamedAndDownloadedAgain()
    {
        const QString path = bookFilePath(m_secondId);
        {
            QFile file(path);
            QVERIFY2(file.exists(), qPrintable(path));
            QVERIFY(file.open(QIODevice::ReadWrite));
            for (qint64 at = 4096; at < file.size(); at += 4096 * 3) {
                QVERIFY(file.seek(at + 100));
                file.write(QByteArray(64, '\x33'));
            }
        }
        QVariant loaded;
        QMetaObject::invokeMethod(
            m_window, "loadBook", Q_RETURN_ARG(QVariant, loaded), Q_ARG(QVariant, int(m_secondId)));
        QObject* box = messageBox();
        QTRY_VERIFY(box->property("opened").toBool());
        QVERIFY2(textOf(box).startsWith(QStringLiteral("«Илм фазилати».")), qPrintable(textOf(box)));
        QQuickItem* again = box->findChild<QQuickItem*>(QStringLiteral("messageYesButton"));
        QCOMPARE(textOf(again), QStringLiteral("Қайта юклаш"));
        QSignalSpy downloaded(&m_manager->library(), &Library::bookDownloadFinished);
        click(again);
        waitForPage("bookDetail");
        QCOMPARE(page()->property("bookId").toUInt(), m_secondId);
        QTRY_VERIFY_WITH_TIMEOUT(downloaded.count() == 1, 60000);
        QCOMPARE(downloaded.first().at(1).toBool(), true);
        QTRY_COMPARE(textOf(onPage("detailMainButton")), QStringLiteral("Ўқиш"));
        QSignalSpy opened(m_manager.get(), &Manager::bookOpened);
        click(onPage("detailMainButton"));
        QTRY_COMPARE(opened.count(), 1);
        QTRY_VERIFY(!popup()->property("visible").toBool());
        // At its own start: the place stored for the other book is not taken for this one's.
        QCOMPARE(bookTab(), QStringLiteral("ИЛМ ФАЗИЛАТИ"));
        QCOMPARE(textOf(object("lastReadText")), QString());
        QVERIFY(m_manager->hadithModel().rowCount() > 0);
        searchAWordOnScreen();
    }

    // Last: the server goes away. The stored shelf and the open book stay;
    // an empty shelf shows the no-connection panel.
    void serverDownShowsTheMessageAndTheWindowStaysUsable()
    {
        m_server.stop();
        m_manager->library().requestPopupBookList();
        waitForPage("booksPage");
        // The network works, the publisher's server is gone: said as such.
        QCOMPARE(takeMessage(),
            QStringLiteral("Ношир сервери ҳозир жавоб бермаяпти. Интернет ишлаяпти: бироздан сўнг қайта уриниб кўринг."));
        QTRY_VERIFY(!item("booksPage")->property("loading").toBool());
        QCOMPARE(m_manager->bookModel().rowCount(), 4);
        click(item("booksClose"));
        QTRY_VERIFY(!popup()->property("visible").toBool());
        QVERIFY(m_manager->isBookLoaded());
        QVERIFY(m_manager->hadithModel().rowCount() > 0);

        // Both bought books open and search without the server.
        for (const uint id : { m_secondId, m_boughtId }) {
            QVariant loaded;
            QVERIFY(QMetaObject::invokeMethod(
                m_window, "loadBook", Q_RETURN_ARG(QVariant, loaded), Q_ARG(QVariant, int(id))));
            QVERIFY2(loaded.toBool(), qPrintable(QString::number(id)));
            QTRY_VERIFY(!bookTab().isEmpty());
            searchAWordOnScreen();
        }

        // Signed out, the shelf is empty: the panel, and its retry link asks again.
        m_manager->requestUserLogout();
        waitForPage("loginPage");
        QSignalSpy listed(&m_manager->library(), &Library::bookListRequestFinished);
        m_manager->library().requestPopupBookList();
        waitForPage("booksPage");
        QTRY_VERIFY_WITH_TIMEOUT(item("noConnection")->isVisible(), 30000);
        QVERIFY(!takeMessage().isEmpty());
        QQuickItem* retry = item("noConnectionRetry");
        QVERIFY(retry);
        click(retry);
        QTRY_VERIFY_WITH_TIMEOUT(listed.count() == 2, 30000);
        QTRY_VERIFY(item("noConnection")->isVisible());
        QVERIFY(!takeMessage().isEmpty());
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestShelfWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_shelfwindow.moc"
