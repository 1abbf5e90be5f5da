// The journey's account pages: registration's checks, the social sign-in, recovery by phone,
// the profile, and signing out and in again with the bookmark and note back.
#include "tst_shelfwindow.h"

// Each row gives login, password and repetition, then either the warning the first page must show
// or, when warning is empty, the login the second page must receive and whether it counted as an
// address. Each failing row is valid in every field checked before its own fault, so exactly one
// check can trip.
void TestShelfWindow::registrationChecks_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("again");
    QTest::addColumn<QString>("warning"); // empty: step 2 follows
    QTest::addColumn<QString>("handedLogin");
    QTest::addColumn<bool>("isEmail");
    // Six or more characters and used for both password and repetition, so rows built on it can
    // fail only on the login.
    const QString ok = QStringLiteral("Sabr-123");
    // A login of blanks counts as empty; handedLogin and isEmail are read only when warning is
    // empty, so failing rows leave them empty and false.
    QTest::newRow("no login") << QStringLiteral("  ") << ok << ok << QStringLiteral("Логинни киритинг") << QString()
                              << false;
    QTest::newRow("neither number nor address")
        << QStringLiteral("reader@") << ok << ok
        << QStringLiteral("Логинни тўғри киритинг<br>Телефон рақами шундай ёзилади: +998 90 123 45 67") << QString()
        << false;
    // One character of the number is a letter, so the login is neither a number nor an address and
    // gets the same warning as "reader@".
    QTest::newRow("a number with a letter")
        << QStringLiteral("+998 90 12З 45 67") << ok << ok
        << QStringLiteral("Логинни тўғри киритинг<br>Телефон рақами шундай ёзилади: +998 90 123 45 67") << QString()
        << false;
    // A one-blank password counts as empty, and the repetition is left empty too: the password
    // check must run before the repetition check for this row's warning to appear.
    QTest::newRow("no password") << QStringLiteral("a@b.uz") << QStringLiteral(" ") << QString()
                                 << QStringLiteral("Паролни киритинг") << QString() << false;
    // Five characters, repeated identically, so only the length rule trips; six is the minimum.
    QTest::newRow("five characters") << QStringLiteral("a@b.uz") << QStringLiteral("12345") << QStringLiteral("12345")
                                     << QStringLiteral("Паролда камида 6 та белги бўлиши керак") << QString() << false;
    QTest::newRow("no repetition") << QStringLiteral("a@b.uz") << ok << QString() << QStringLiteral("Паролни яна ёзинг")
                                   << QString() << false;
    QTest::newRow("different") << QStringLiteral("a@b.uz") << ok << QStringLiteral("Sabr-124")
                               << QStringLiteral("Пароллар бир хил эмас") << QString() << false;
    // An address is handed on exactly as typed, capitals kept, and sets isEmail.
    QTest::newRow("address") << QStringLiteral("Reader.Two@Example.uz") << ok << ok << QString()
                             << QStringLiteral("Reader.Two@Example.uz") << true;
    // A nine-digit local number reaches the second page with 998 in front: "901234567" becomes
    // "998901234567", and it is not an address.
    QTest::newRow("short mobile number") << QStringLiteral("901234567") << ok << ok << QString()
                                         << QStringLiteral("998901234567") << false;
}

// Opens the registration page through showPage with an empty map, fills the three fields and
// presses next. A failing row must stay on registerPage with exactly its warning; a passing row
// must reach registerPage2 carrying the normalised login.
void TestShelfWindow::registrationChecks()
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
        // takeMessage waits for the box, reads it and closes it, so the next row does not find an
        // old message still open.
        QCOMPARE(takeMessage(), warning);
        QCOMPARE(pageName(), QStringLiteral("registerPage"));
        return;
    }
    waitForPage("registerPage2");
    // The second page holds what the first handed over as its own login and isEmail properties.
    QCOMPARE(page()->property("login").toString(), handedLogin);
    QCOMPARE(page()->property("isEmail").toBool(), isEmail);
    // Only an e-mail login asks for a phone number.
    QCOMPARE(onPage("registerPhoneRow")->isVisible(), isEmail);
    // Closed so that the next row starts by opening the pop-up afresh through showPage.
    QMetaObject::invokeMethod(popup(), "close");
}

void TestShelfWindow::socialSignInWaitsUntilCancelled()
{
    QMetaObject::invokeMethod(object("bookSelectionFlow"), "showPage", Q_ARG(QVariant, QStringLiteral("login")),
        Q_ARG(QVariant, QVariantMap()));
    waitForPage("loginPage");
    // Counted before the click so that the wait below looks for exactly the one URL this click
    // opens.
    const int opened = m_browser.urls().size();
    click(visualChild(page(), QStringLiteral("social_google")));
    QObject* box = messageBox();
    QTRY_VERIFY(box->property("opened").toBool());
    QCOMPARE(textOf(box), QStringLiteral("Google орқали кириш ..."));
    QTRY_COMPARE(m_browser.urls().size(), opened + 1);
    // Escape and a 200 ms pause: the box must still be visible afterwards, so the keyboard cannot
    // dismiss a sign-in that is still waiting.
    QTest::keyClick(m_window, Qt::Key_Escape);
    QTest::qWait(200);
    QVERIFY(box->property("visible").toBool());
    QQuickItem* cancel = box->findChild<QQuickItem*>(QStringLiteral("messageCloseButton"));
    QCOMPARE(textOf(cancel), QStringLiteral("Бекор қилиш"));
    // Made before the cancel click so that the poll's finishing signal cannot arrive unobserved.
    QSignalSpy stateChecked(&m_manager->account(), &Account::socialLoginStateRequestFinished);
    click(cancel);
    QTRY_VERIFY(!box->property("visible").toBool());
    // Cancelled before the first state check: the poll ends without asking
    // the server and without a message.
    QTRY_VERIFY_WITH_TIMEOUT(stateChecked.count() == 1, 15000);
    // The signal's first argument is false: the poll ended without a successful sign-in.
    QCOMPARE(stateChecked.first().first().toBool(), false);
    QVERIFY(!box->property("visible").toBool());
    QCOMPARE(pageName(), QStringLiteral("loginPage"));
    QMetaObject::invokeMethod(popup(), "close");
    QTRY_VERIFY(!popup()->property("visible").toBool());
}

// Signs out, goes from the login page to recovery, confirms with the code the test server recorded
// for newPhone, is refused twice on the new password and then accepted; the new password lands in
// the login page's field and signs in. m_password keeps it for the tests that sign in later.
void TestShelfWindow::passwordRecoveryByPhone()
{
    m_manager->requestUserLogout();
    waitForPage("loginPage");
    click(onPage("recoverLink"));
    waitForPage("recoverPasswordPage");
    // The send button stays disabled until a login is entered.
    QVERIFY(!onPage("recoverSend")->isEnabled());
    fill("recoverLogin", newPhone);
    click(onPage("recoverSend"));
    waitForPage("recoverSmsConfirm");
    // The confirmation page holds the phone as bare digits, country code first.
    QCOMPARE(page()->property("phone").toString(), QStringLiteral("998935556677"));
    // Typed key by key rather than set with fill, and no button is pressed: entering the code
    // alone must lead on to the reset page.
    type(onPage("recoverCodeField"), m_server.lastCode(newPhone));
    waitForPage("resetPasswordPage");

    fill("newPassword", QStringLiteral("12345"));
    fill("newPasswordAgain", QStringLiteral("12345"));
    click(onPage("resetSend"));
    // The same length rule as registration, with the warning the registration's five-character row
    // expects.
    QCOMPARE(takeMessage(), QStringLiteral("Паролда камида 6 та белги бўлиши керак"));
    const QString renewed = QStringLiteral("Yangi-parol-2027");
    fill("newPassword", renewed);
    // One extra character makes the repetition differ, so the mismatch warning follows.
    fill("newPasswordAgain", renewed + QStringLiteral("x"));
    click(onPage("resetSend"));
    QCOMPARE(takeMessage(), QStringLiteral("Пароллар бир хил эмас"));
    fill("newPasswordAgain", renewed);
    click(onPage("resetSend"));
    waitForPage("loginPage");
    // The reset page hands the new password to the login page, so pressing the login button alone
    // signs in.
    QCOMPARE(textOf(onPage("passwordField")), renewed);
    QSignalSpy finished(&m_manager->account(), &Account::userLoginRequestFinished);
    click(onPage("loginButton"));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toBool(), true);
    QTRY_VERIFY(!popup()->property("visible").toBool());
    QVERIFY(m_manager->account().isUserRegistered());
    m_password = renewed;
}

// Drawer entry 0 is the profile when signed in. Once busy clears, the page must show the
// registered name and city and the login grouped with spaces, while the account's stored user name
// stays newPhone as given.
void TestShelfWindow::profileShowsTheRegisteredAccount()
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

void TestShelfWindow::signOutAndInBringsTheBookmarkAndNoteBack()
{
    // Drawer entry 1 signs out; the login page then opens by itself and the account is no longer
    // registered.
    chooseInDrawer(1);
    waitForPage("loginPage");
    QTRY_VERIFY(popup()->property("opened").toBool());
    QVERIFY(!m_manager->account().isUserRegistered());

    signIn(newPhone, m_password);
    QTRY_VERIFY(!popup()->property("visible").toBool());
    // Signing out kept the account's downloaded books apart from the shelf:
    // the bought book opens at once, without a download, with its bookmark.
    QSignalSpy downloads(&m_manager->library(), &Library::bookDownloadFinished);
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
    // Back to the first book, still without a download, and currentBookName names it.
    openFromTheShelf(pricedRow);
    QCOMPARE(downloads.count(), 0);
    QCOMPARE(m_manager->currentBookName(), QStringLiteral("Одоб ҳақида ҳадислар"));
}
