// The journey's first days: the first start, the shelf by keyboard, registering by phone,
// signing in, the news, buying, downloading, reading, searching, bookmarks and notes, a lapsed
// session and a second book downloaded while the first is read.
#include "tst_shelfwindow.h"

// Each step runs before startWindow(), so the window starts with this application name, a fresh
// data folder, the loopback server's address and certificate, and the URL handler already set. A
// failed server start fails initTestCase, and QtTest then runs none of the test functions.
void TestShelfWindow::initTestCase()
{
    // The data location Qt derives from the application name then differs per process, so runs
    // side by side never share a database or settings.
    QCoreApplication::setApplicationName(QStringLiteral("tst_shelfwindow-%1").arg(QCoreApplication::applicationPid()));
    TestSupport::freshAppDataLocation();
    QString error;
    QVERIFY2(m_server.start(error), qPrintable(error));
    ServerConfig::setCurrent(ServerConfig(m_server.url(), m_server.caFile()));
    // QDesktopServices::openUrl on any https address now calls m_browser's open slot with the URL
    // instead of starting a browser; buyDownloadAndRead reads these back through m_browser.urls().
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");
    m_installDir = std::make_unique<QTemporaryDir>();
    // Relative paths now resolve inside a temporary directory, which is removed when m_installDir
    // is destroyed.
    QDir::setCurrent(m_installDir->path());

    registerApplicationFonts();
    registerQmlTypes();
    startWindow();
}

void TestShelfWindow::cleanupTestCase()
{
    // The QML engine is released first and the manager after it, both before the data folder is
    // removed below.
    m_engine.reset();
    m_manager.reset();
    // The data folder is named by the process: nothing else cleans it up.
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
}

void TestShelfWindow::firstStartShowsTheServersShelf()
{
    waitForPage("booksPage");
    QTRY_VERIFY(popup()->property("opened").toBool());
    // The row count comes from the server's catalogue, so QTRY_COMPARE polls until the model has
    // loaded its four books or the default timeout passes.
    QTRY_COMPARE(m_manager->bookModel().rowCount(), 4);
    QTRY_VERIFY(!item("booksPage")->property("loading").toBool());
    QVERIFY(!item("noConnection")->isVisible());
    // Every book says where it stands: the free one is free, the others show their price.
    QStringList states;
    // A std::function is used so the lambda can call itself; it walks every item below booksGrid
    // depth first and keeps the text of each one named bookState.
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* parent) {
        for (QQuickItem* child : parent->childItems()) {
            if (child->objectName() == QLatin1String("bookState"))
                states << textOf(child);
            collect(child);
        }
    };
    collect(item("booksGrid"));
    // On failure the message lists every state found, joined by '|', so the log shows what the
    // shelf actually said.
    QVERIFY2(states.contains(QStringLiteral("Бепул")), qPrintable(states.join(QLatin1Char('|'))));
    QVERIFY2(states.filter(QStringLiteral(" сўм")).size() >= 1, qPrintable(states.join(QLatin1Char('|'))));
}

void TestShelfWindow::keyboardChoosesABook()
{
    QQuickItem* grid = item("booksGrid");
    // QtTest runs the slots in declaration order, so this starts on the shelf left open by the
    // first test, where the grid already has focus.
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
    // The detail page must show the book of the chosen row; Qt::UserRole + 1 is the role read here
    // as that book's id.
    QCOMPARE(page()->property("bookId").toUInt(), m_manager->bookModel().data(second, Qt::UserRole + 1).toUInt());
    QTest::keyClick(m_window, Qt::Key_Escape);
    QTRY_VERIFY(!popup()->property("visible").toBool());
    // After the popup closes, Ctrl+B must reopen the shelf, with focus back on the grid and
    // loading finished, so the next test starts from a settled shelf.
    QTest::keyClick(m_window, Qt::Key_B, Qt::ControlModifier);
    waitForPage("booksPage");
    QTRY_VERIFY(popup()->property("opened").toBool());
    QTRY_VERIFY(item("booksGrid")->hasActiveFocus());
    QTRY_VERIFY(!item("booksPage")->property("loading").toBool());
}

void TestShelfWindow::registerByPhoneWithTheCodeFromTheOutbox()
{
    openDetail(pricedRow);
    QCOMPARE(textOf(onPage("detailMainButton")), QStringLiteral("Харид қилиш"));
    // Not yet signed in, the buy button asks a question first; answering yes leads to the sign-in
    // page, and registration is reached from there.
    click(onPage("detailMainButton"));
    QTRY_VERIFY(messageBox()->property("opened").toBool());
    click(messageBox()->findChild<QQuickItem*>(QStringLiteral("messageYesButton")));
    waitForPage("loginPage");

    click(onPage("registerLink"));
    waitForPage("registerPage");
    // Written as people write it; sent and kept as digits.
    fill("registerLogin", QStringLiteral("+998 (93) 555-66-77"));
    fill("registerPassword", newPassword);
    // A mismatching repeat is entered first, so the check fires before the matching one lets the
    // form reach step 2.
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
    QCOMPARE(takeMessage(), QStringLiteral("Рўйхатдан ўтиш учун хизмат кўрсатиш шартларига розилигингизни белгиланг."));
    QCOMPARE(pageName(), QStringLiteral("registerPage2"));
    // The agreement is ticked by setting its property directly, so only the name remains to be
    // refused next: a single word is rejected and a first and last name is accepted.
    onPage("registerAgreement")->setProperty("checked", true);
    click(onPage("registerSubmit"));
    QCOMPARE(takeMessage(), QStringLiteral("Исм ва фамилиянгизни киритинг"));
    fill("registerName", QStringLiteral("Алишер Навоий"));
    fill("registerCity", QStringLiteral("Ҳирот"));
    click(onPage("registerSubmit"));
    waitForPage("smsConfirmPage");
    // Typed with brackets and dashes, the number is shown here in spaced groups.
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

    // The server keeps the last code it sent for each phone; the test reads it from there, as a
    // reader would read it from the SMS.
    const QString code = m_server.lastCode(newPhone);
    QCOMPARE(code.size(), 5);
    // The wrong code is cleared first, or its digits would come before the real ones.
    onPage("smsCodeField")->setProperty("text", QString());
    // The fifth digit sends the code; a sixth cannot be typed.
    type(onPage("smsCodeField"), code + QStringLiteral("9"));
    waitForPage("loginPage");
    QCOMPARE(takeMessage(), QStringLiteral("Рўйхатдан ўтдингиз. Энди «Кириш»ни босинг."));
    // The login is handed on as the digits alone, with the password from registration, so the
    // reader only has to press the button.
    QCOMPARE(textOf(onPage("loginField")), QStringLiteral("998935556677"));
    QCOMPARE(textOf(onPage("passwordField")), newPassword);
}

void TestShelfWindow::wrongPasswordIsRefusedAndTheFormStaysUsable()
{
    // Continues on the sign-in page left by registration, with the login still filled in.
    waitForPage("loginPage");
    fill("passwordField", QStringLiteral("not-the-password"));
    // Return moves from the login to the password and signs in from there.
    onPage("loginField")->forceActiveFocus();
    QTest::keyClick(m_window, Qt::Key_Return);
    QTRY_VERIFY(onPage("passwordField")->hasActiveFocus());
    // The spy is created before the second Return, the one that sends the request; its first
    // argument is the success flag, false here.
    QSignalSpy finished(&m_manager->account(), &Account::userLoginRequestFinished);
    QTest::keyClick(m_window, Qt::Key_Return);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY(!takeMessage().isEmpty());
    QCOMPARE(pageName(), QStringLiteral("loginPage"));
    // The button is checked with QTRY because it may still be disabled until the refused request
    // has been handled.
    QTRY_VERIFY(onPage("loginButton")->isEnabled());
}

void TestShelfWindow::signInReturnsToTheBookThatAskedForIt()
{
    // The login is typed in spaced form although registration kept digits only, so sign-in has to
    // accept both.
    signIn(QStringLiteral("+998 93 555 66 77"), newPassword);
    QVERIFY(m_manager->account().isUserRegistered());
    waitForPage("bookDetail");
    QVERIFY(popup()->property("visible").toBool());
    // The page reopened after sign-in must belong to pricedRow, the book whose buy button started
    // registration.
    QTRY_COMPARE(page()->property("bookId").toUInt(),
        m_manager->bookModel().data(m_manager->bookModel().index(pricedRow, 0), Qt::UserRole + 1).toUInt());
    QTRY_COMPARE(textOf(onPage("detailMainButton")), QStringLiteral("Харид қилиш"));
    QMetaObject::invokeMethod(popup(), "close");
    QTRY_VERIFY(!popup()->property("visible").toBool());
}

void TestShelfWindow::newsThroughTheKeyboard()
{
    QObject* drawer = object("drawerMenu");
    QTest::keyClick(m_window, Qt::Key_M, Qt::AltModifier);
    QTRY_VERIFY(drawer->property("opened").toBool());
    QTRY_VERIFY(item("drawerList")->hasActiveFocus());
    // With no arrow pressed yet, two Down presses leave the profile and sign-out entries.
    QTest::keyClick(m_window, Qt::Key_Down); // past the profile and "sign out" to the news
    QTest::keyClick(m_window, Qt::Key_Down);
    QTest::keyClick(m_window, Qt::Key_Return);
    QObject* news = object("newsPopup");
    QTRY_VERIFY(news->property("opened").toBool());
    // Return is pressed only after the list is loaded and focused, so it opens the first item
    // rather than hitting an empty list.
    QTRY_VERIFY(!item("newsList")->property("busy").toBool());
    QTRY_VERIFY(item("newsListView")->property("count").toInt() > 0);
    QTRY_VERIFY(item("newsListView")->hasActiveFocus());
    QTest::keyClick(m_window, Qt::Key_Return);
    QTRY_VERIFY(!textOf(object("newsText")).isEmpty());
    // Return opened row 0, so the shown title must equal that row's Qt::UserRole + 2 value.
    QCOMPARE(textOf(object("newsTitle")),
        m_manager->newsModel().data(m_manager->newsModel().index(0, 0), Qt::UserRole + 2).toString());
    QTest::keyClick(m_window, Qt::Key_Backspace);
    QTRY_VERIFY(item("newsListView")->hasActiveFocus());
    QTest::keyClick(m_window, Qt::Key_Escape);
    QTRY_VERIFY(!news->property("visible").toBool());
}

void TestShelfWindow::buyDownloadAndRead()
{
    openDetail(pricedRow);
    QCOMPARE(textOf(onPage("detailMainButton")), QStringLiteral("Харид қилиш"));
    // Kept for later tests, which compare the second purchase against it.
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
    // The dialog names the book it is for and its price.
    QCOMPARE(textOf(object("purchaseDialogTitle")), QStringLiteral("«Одоб ҳақида ҳадислар» — 25\u00A0000 сўм"));
    const QUrlQuery purchaseQuery(purchase);
    QCOMPARE(purchase.path(), QStringLiteral("/newapi/site/payment"));
    QCOMPARE(purchaseQuery.queryItemValue(QStringLiteral("id")), QString::number(m_boughtId));
    QVERIFY(!purchaseQuery.queryItemValue(QStringLiteral("code")).isEmpty());
    QCOMPARE(purchaseQuery.queryItemValue(QStringLiteral("lang")), QStringLiteral("cyr"));
    // The session id must not appear anywhere in the address; the one-time code alone authorises
    // the purchase.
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
    QSignalSpy progress(&m_manager->library().downloads(), &Downloads::bookChanged);
    QSignalSpy finished(&m_manager->library(), &Library::bookDownloadFinished);
    QObject* box = messageBox();
    // Nothing is clicked here: within 20 seconds the page's own payment check has to notice the
    // purchase, close the dialog and ask.
    QTRY_VERIFY_WITH_TIMEOUT(box->property("opened").toBool(), 20000);
    QCOMPARE(textOf(box), QStringLiteral("Китоб сотиб олинди. Юклаб оласизми?"));
    QVERIFY(!dialog->property("visible").toBool());
    QCOMPARE(textOf(onPage("detailMainButton")), QStringLiteral("Юклаш"));
    QVERIFY(!page()->property("awaitingPayment").toBool());
    click(box->findChild<QQuickItem*>(QStringLiteral("messageYesButton")));
    QTRY_VERIFY(onPage("downloadProgress")->isVisible());
    QVERIFY(!onPage("detailMainButton")->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 60000);
    // The second argument of bookDownloadFinished is the success flag;
    // secondBookDownloadsWhileTheFirstIsRead also checks the first, the book id.
    QCOMPARE(finished.first().at(1).toBool(), true);
    QVERIFY(progress.count() > 0);
    QTRY_COMPARE(textOf(onPage("detailMainButton")), QStringLiteral("Ўқиш"));
    QVERIFY(!onPage("downloadProgress")->isVisible());
    QVERIFY(onPage("detailMainButton")->isEnabled());

    // The spy is set before the click on "Ўқиш", so exactly one open is counted.
    QSignalSpy opened(m_manager.get(), &Manager::bookOpened);
    click(onPage("detailMainButton"));
    QTRY_COMPARE(opened.count(), 1);
    QTRY_VERIFY(!popup()->property("visible").toBool());
    QVERIFY(m_manager->isBookLoaded());
}

void TestShelfWindow::searchAndBookmark()
{
    // A word of the first hadith on screen finds hadiths.
    QTRY_VERIFY(m_manager->hadithModel().rowCount() > 0);
    const QModelIndex first = m_manager->hadithModel().index(0, 0);
    // The role number is looked up by its name; key() returns -1 when no such role exists, which
    // the next check rejects.
    const int idRole = m_manager->hadithModel().roleNames().key("hadithId", -1);
    QVERIFY(idRole >= 0);
    // The first hadith's id is kept, because the bookmark and the note in later tests belong to
    // it.
    m_bookmarkedHadith = m_manager->hadithModel().data(first, idRole).toUInt();
    searchAWordOnScreen();
    // A failed check inside a helper only returns from the helper, so the test has to stop here
    // itself.
    if (QTest::currentTestFailed())
        return;

    QQuickItem* list = item("hadithList");
    QQuickItem* row = nullptr;
    // Row 0 is scrolled into view first, because itemAtIndex returns null for rows that have no
    // delegate.
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 0), Q_ARG(int, 2));
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, 0));
    QVERIFY(row);
    QQuickItem* button = row->findChild<QQuickItem*>(QStringLiteral("bookmarkButton"));
    QVERIFY(button);
    const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    // A real mouse click at the button's centre, mapped into scene coordinates, so the press goes
    // through the window's event handling.
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    QTRY_COMPARE(m_manager->bookmarkModel().rowCount(), 1);
}

void TestShelfWindow::aNoteUnderAHadithIsListedAndSynced()
{
    QQuickItem* list = item("hadithList");
    QQuickItem* row = nullptr;
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 0), Q_ARG(int, 2));
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, 0));
    QVERIFY(row);
    // Row 0 is the hadith bookmarked in searchAndBookmark, so the note belongs to
    // m_bookmarkedHadith.
    click(row->findChild<QQuickItem*>(QStringLiteral("noteButton")));
    QObject* dialog = object("noteDialog");
    QTRY_VERIFY(dialog->property("opened").toBool());
    QQuickItem* text = item("noteText");
    QTRY_VERIFY(text->hasActiveFocus());
    // Each character is sent as text with Key_unknown, so '<', '>' and '/' arrive as typed,
    // without key-code mapping.
    for (const QChar c : QStringLiteral("Sabr <b>haqida</b>"))
        QTest::sendKeyEvent(QTest::Click, m_window, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTRY_COMPARE(textOf(text), QStringLiteral("Sabr <b>haqida</b>"));
    // Ctrl+Return saves the note and closes the dialog.
    QTest::keyClick(m_window, Qt::Key_Return, Qt::ControlModifier);
    QTRY_VERIFY(!dialog->property("visible").toBool());

    QQuickItem* note = visualChild(row, QStringLiteral("hadithNote"));
    QVERIFY(note);
    QTRY_VERIFY(note->isVisible());
    // The reader's words as written: markup stays text.
    QCOMPARE(textOf(visualChild(note, QStringLiteral("hadithNoteText"))), QStringLiteral("Sabr <b>haqida</b>"));
    QCOMPARE(m_manager->getNote(m_bookmarkedHadith), QStringLiteral("Sabr <b>haqida</b>"));
    // The note must also reach the bookmark list's note role, looked up by name like hadithId.
    const int noteRole = m_manager->bookmarkModel().roleNames().key("note", -1);
    QTRY_COMPARE(m_manager->bookmarkModel().data(m_manager->bookmarkModel().index(0, 0), noteRole).toString(),
        QStringLiteral("Sabr <b>haqida</b>"));

    drawerSaysSynced();
    if (QTest::currentTestFailed())
        return;
}

void TestShelfWindow::aRefusedSessionAtTheNextStartKeepsEverything()
{
    // The note, the open book and the bookmark count are captured first, so each start below can
    // be compared against them.
    const QString note = m_manager->getNote(m_bookmarkedHadith);
    QVERIFY(!note.isEmpty());
    const QString book = m_manager->currentBookName();
    const int bookmarks = m_manager->bookmarkModel().rowCount();
    QVERIFY(bookmarks > 0);
    // The window is quit before the stored profile is edited; the DbManager lives only inside the
    // block, so it is gone before the window starts again.
    quitWindow();
    {
        DbManager db;
        bool ok = false;
        Profile forgotten = db.getProfile(ok);
        QVERIFY(ok);
        // The stored session becomes 64 'f' characters, which the checks below expect the server
        // to refuse with the session-expired message.
        forgotten.setSessionId(QString(64, QLatin1Char('f')));
        QVERIFY(db.saveProfile(forgotten));
    }
    // The label names which start failed in the polling check's message.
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
    // An address where the test server is not listening, so this start has no server.
    ServerConfig::setCurrent(ServerConfig(QUrl(QStringLiteral("https://127.0.0.1:9")), m_server.caFile()));
    startWindow();
    if (QTest::currentTestFailed())
        return;
    everythingIsThere("offline");
    // The real server is restored right after the offline start, so the sign-in below reaches it.
    ServerConfig::setCurrent(ServerConfig(m_server.url(), m_server.caFile()));

    QObject* box = messageBox();
    // A message may still be showing from the offline start; it is closed so the drawer can be
    // used.
    if (box->property("visible").toBool())
        QMetaObject::invokeMethod(box, "close");
    chooseInDrawer(0, 3); // "Тизимга кириш"
    signIn(newPhone, m_password);
    QTRY_VERIFY(!popup()->property("visible").toBool());
    QVERIFY(m_manager->account().isUserRegistered());
    drawerSaysSynced();
    if (QTest::currentTestFailed())
        return;
    // Signing in from the drawer closed the book, as signing out does.
    openFromTheShelf(pricedRow);
    everythingIsThere("signed in again");
}

void TestShelfWindow::secondBookDownloadsWhileTheFirstIsRead()
{
    // The reading place is recorded before anything else happens, so it can be compared after the
    // second download.
    const QString firstName = m_manager->currentBookName();
    QVERIFY(!firstName.isEmpty());
    QMetaObject::invokeMethod(item("leftPage"), "showChapters");
    QTRY_COMPARE(chapterCurrent(), item("kitaabListPage"));
    QCOMPARE(bookTab(), firstName.toUpper());
    const int kitaabs = item("kitaabList")->property("count").toInt();
    QVERIFY(kitaabs >= 2);
    // Rows count from 0 and addresses from 1: row 1 in the kitaab list and row 1 in the baab list
    // give "2-китоб, 2-боб, ".
    clickInReader(listRow("kitaabList", 1));
    QTRY_COMPARE(chapterCurrent(), item("baabListPage"));
    QTRY_VERIFY(item("baabList")->property("count").toInt() >= 2);
    clickInReader(listRow("baabList", 1));
    QTRY_VERIFY(hadithAddress(0).startsWith(QStringLiteral("2-китоб, 2-боб, ")));
    const QString tab = bookTab();
    // Inside a baab, the tab shows " << " before the book's name instead of the name in capitals.
    QVERIFY2(tab.startsWith(QStringLiteral(" << ")), qPrintable(tab));
    const QString address = hadithAddress(0);

    openDetail(secondPricedRow);
    m_secondId = page()->property("bookId").toUInt();
    // The second book must be a different book from the first purchase.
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
    // The finished download must be the second book, by id, and must succeed.
    QCOMPARE(downloaded.first().at(0).toUInt(), m_secondId);
    QCOMPARE(downloaded.first().at(1).toBool(), true);
    QTRY_COMPARE(textOf(onPage("detailMainButton")), QStringLiteral("Ўқиш"));
    QMetaObject::invokeMethod(popup(), "close");
    QTRY_VERIFY(!popup()->property("visible").toBool());

    // Where the reader was, as it was.
    QCOMPARE(m_manager->currentBookName(), firstName);
    // The tab, the navigation page, the kitaab count and the first hadith's address all match what
    // was recorded before the purchase, and a search still works afterwards.
    QCOMPARE(bookTab(), tab);
    QCOMPARE(chapterCurrent(), item("baabListPage"));
    QCOMPARE(item("kitaabList")->property("count").toInt(), kitaabs);
    QCOMPARE(hadithAddress(0), address);
    searchAWordOnScreen();
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestShelfWindow test;
    // qExec runs the private slots in declaration order; each test starts from where the previous
    // one left the window.
    return QTest::qExec(&test, argc, argv);
}
