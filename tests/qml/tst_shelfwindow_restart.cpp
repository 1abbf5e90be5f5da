// The journey's later days: restarts at the stored place (through the lists, a search hit,
// Ctrl+G), a damaged book downloaded again, and the server gone.
#include "tst_shelfwindow.h"

// Clears every bookmark and note, goes to the third kitaab's second baab and records the tab,
// heading and first address. After a restart the reader must show all three again with an empty
// bookmark model, so the stored place alone brings it back.
void TestShelfWindow::restartWithoutBookmarksReturnsToTheStoredPlace()
{
    const int idRole = m_manager->bookmarkModel().roleNames().key("hadithId", -1);
    // Nothing listed: neither bookmarks nor notes.
    while (m_manager->bookmarkModel().rowCount() > 0) {
        const uint hadith = m_manager->bookmarkModel().data(m_manager->bookmarkModel().index(0, 0), idRole).toUInt();
        m_manager->updateBookmark(hadith, false);
        m_manager->updateNote(hadith, QString());
    }
    QMetaObject::invokeMethod(item("leftPage"), "showChapters");
    // The tab is clicked only when the kitaab list is not already current.
    if (chapterCurrent() != item("kitaabListPage"))
        clickInReader(item("bookTab"));
    QTRY_COMPARE(chapterCurrent(), item("kitaabListPage"));
    // Rows are counted from zero and addresses from one: kitaab row 2 and baab row 1 give the
    // "3-китоб, 2-боб, " prefix checked below.
    clickInReader(listRow("kitaabList", 2));
    QTRY_COMPARE(chapterCurrent(), item("baabListPage"));
    // At least two baabs must be listed before row 1 can be clicked.
    QTRY_VERIFY(item("baabList")->property("count").toInt() >= 2);
    clickInReader(listRow("baabList", 1));
    QTRY_VERIFY(hadithAddress(0).startsWith(QStringLiteral("3-китоб, 2-боб, ")));
    const QString tab = bookTab();
    const QString heading = textOf(object("headerBaabTitle"));
    const QString address = hadithAddress(0);

    quitWindow();
    startWindow();
    // Returns rather than reading items of a window whose start already failed.
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE(chapterCurrent(), item("baabListPage"));
    QCOMPARE(m_manager->bookmarkModel().rowCount(), 0);
    QCOMPARE(bookTab(), tab);
    QCOMPARE(textOf(object("headerBaabTitle")), heading);
    QTRY_COMPARE(hadithAddress(0), address);
    // "Last read" must name the same baab the address does.
    QVERIFY2(textOf(object("lastReadText")).contains(QStringLiteral(", 2-боб, ")),
        qPrintable(textOf(object("lastReadText"))));
}

// Takes a word shown in the first kitaab and searches for it from the third. It opens the first
// hit lying outside the third kitaab and waits until the place is kept; after a restart that hit
// must be on screen and named by "last read".
void TestShelfWindow::aSearchHitIsTheStoredPlaceAfterARestart()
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
    // Stays -1 until a hit outside the third kitaab is seen, and the loop stops at the first one.
    // A hit inside the third kitaab would not move the reader, so it could not show a new place
    // was stored.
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
    const QString baab = QString::number(m_manager->searchedHadithModel().data(hit, roles.key("baabOrder")).toUInt());
    clickInReader(listRow("searchList", other));
    // Built from the hit's own roles: kitaabOrder 1 and baabOrder 4 give "1-китоб, 4-боб, ".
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
    // The hit's hadith must be among the hadith model's rows after the restart.
    QVERIFY(shown >= 0);
    // "Last read" names the kitaab, then the baab and the hadith as the address does.
    QTRY_VERIFY2(textOf(object("lastReadText")).endsWith(address.section(QStringLiteral(", "), 1)),
        qPrintable(textOf(object("lastReadText"))));
}

// Finds a hadith number with findHadith, goes to it through the Ctrl+G dialog, and checks that the
// stored book place holds that hadith's baab and hadith ids.
void TestShelfWindow::aHadithReachedByGoToIsTheStoredPlace()
{
    // A hadith of another baab than the one on screen, by its number.
    QVariantMap found;
    QString typed;
    // Tries 5, 12, 19 and so on below 200, stopping at the first number findHadith reports as
    // found; if none is found, the check after the loop fails.
    for (int number = 5; number < 200 && !found.value(QStringLiteral("found")).toBool(); number += 7) {
        typed = QString::number(number);
        found = m_manager->findHadith(typed);
    }
    QVERIFY(found.value(QStringLiteral("found")).toBool());
    QTest::keyClick(m_window, Qt::Key_G, Qt::ControlModifier);
    QObject* dialog = object("goToHadith");
    QTRY_VERIFY(dialog->property("opened").toBool());
    // The number is set directly and go() is invoked, so the dialog's buttons are not involved.
    item("goToHadithField")->setProperty("text", typed);
    QMetaObject::invokeMethod(dialog, "go");
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QTest::qWait(1700); // the place is kept once the reader stays at it
    // Read after the same 1.7 s stay that the other tests use for the place to be kept.
    const QVariantMap place = m_manager->sync().getBookPlace();
    QCOMPARE(place.value(QStringLiteral("baabId")).toUInt(), found.value(QStringLiteral("baabId")).toUInt());
    QCOMPARE(place.value(QStringLiteral("hadithId")).toUInt(), found.value(QStringLiteral("hadithId")).toUInt());
}

// Damages the second book's file on disk and loads it. The message must name the book and offer a
// fresh download; that download runs on the book's detail page, and the book then opens at its own
// start and can be searched.
void TestShelfWindow::aDamagedBookIsNamedAndDownloadedAgain()
{
    const QString path = bookFilePath(m_secondId);
    {
        QFile file(path);
        QVERIFY2(file.exists(), qPrintable(path));
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Writes 64 bytes of 0x33 at 100 bytes past 4096 and then every 12288 bytes: a 20000-byte
        // file is hit at 4196 and 16484.
        for (qint64 at = 4096; at < file.size(); at += 4096 * 3) {
            QVERIFY(file.seek(at + 100));
            file.write(QByteArray(64, '\x33'));
        }
    }
    QVariant loaded;
    QMetaObject::invokeMethod(m_window, "loadBook", Q_RETURN_ARG(QVariant, loaded), Q_ARG(QVariant, int(m_secondId)));
    QObject* box = messageBox();
    QTRY_VERIFY(box->property("opened").toBool());
    // The message begins with the book's title in guillemets, followed by a dot.
    QVERIFY2(textOf(box).startsWith(QStringLiteral("«Илм фазилати».")), qPrintable(textOf(box)));
    QQuickItem* again = box->findChild<QQuickItem*>(QStringLiteral("messageYesButton"));
    QCOMPARE(textOf(again), QStringLiteral("Қайта юклаш"));
    // Made before the click so that a fast download is still counted.
    QSignalSpy downloaded(&m_manager->library(), &Library::bookDownloadFinished);
    click(again);
    waitForPage("bookDetail");
    QCOMPARE(page()->property("bookId").toUInt(), m_secondId);
    QTRY_VERIFY_WITH_TIMEOUT(downloaded.count() == 1, 60000);
    // The signal's second argument is the download's success.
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
    // Searching shows the downloaded file is readable, not just openable.
    searchAWordOnScreen();
}

// With the test server stopped, the shelf request must show the server-down message and keep the
// four books already listed. Both bought books must still open and search, and the profile must
// show its last values. Signed out, the shelf must show the no-connection panel, whose retry link
// asks again.
void TestShelfWindow::serverDownShowsTheMessageAndTheWindowStaysUsable()
{
    m_server.stop();
    m_manager->library().requestPopupBookList();
    waitForPage("booksPage");
    // The network works, the publisher's server is gone: said as such.
    QCOMPARE(takeMessage(),
        QStringLiteral("Ношир сервери ҳозир жавоб бермаяпти. Интернет ишлаяпти: бироздан сўнг қайта уриниб кўринг."));
    QTRY_VERIFY(!item("booksPage")->property("loading").toBool());
    // The list from before the server stopped stays in the model, four rows.
    QCOMPARE(m_manager->bookModel().rowCount(), 4);
    click(item("booksClose"));
    QTRY_VERIFY(!popup()->property("visible").toBool());
    QVERIFY(m_manager->isBookLoaded());
    QVERIFY(m_manager->hadithModel().rowCount() > 0);

    // Both bought books open and search without the server.
    for (const uint id : { m_secondId, m_boughtId }) {
        QVariant loaded;
        QVERIFY(
            QMetaObject::invokeMethod(m_window, "loadBook", Q_RETURN_ARG(QVariant, loaded), Q_ARG(QVariant, int(id))));
        // The id goes into the failure message, so a failure names the book that did not open.
        QVERIFY2(loaded.toBool(), qPrintable(QString::number(id)));
        QTRY_VERIFY(!bookTab().isEmpty());
        searchAWordOnScreen();
    }

    // The profile without the server: the name and city it last gave, not dashes.
    chooseInDrawer(0);
    waitForPage("profilePage");
    QTRY_VERIFY_WITH_TIMEOUT(!page()->property("busy").toBool(), 30000);
    QCOMPARE(textOf(onPage("profileName")), QStringLiteral("Алишер Навоий"));
    QCOMPARE(textOf(onPage("profileCity")), QStringLiteral("Ҳирот"));
    QCOMPARE(textOf(onPage("profileLogin")), QStringLiteral("+998 93 555 66 77"));
    // The failed profile request still shows a message, even though the page keeps its last
    // values.
    QVERIFY(!takeMessage().isEmpty());
    QMetaObject::invokeMethod(popup(), "close");
    QTRY_VERIFY(!popup()->property("visible").toBool());

    // Signed out, the shelf is empty: the panel, and its retry link asks again.
    m_manager->requestUserLogout();
    waitForPage("loginPage");
    // Made before the request, so it counts both the first request and the retry: two in all.
    QSignalSpy listed(&m_manager->library(), &Library::bookListRequestFinished);
    m_manager->library().requestPopupBookList();
    waitForPage("booksPage");
    QTRY_VERIFY_WITH_TIMEOUT(item("noConnection")->isVisible(), 30000);
    QVERIFY(!takeMessage().isEmpty());
    QQuickItem* retry = item("noConnectionRetry");
    QVERIFY(retry);
    click(retry);
    QTRY_VERIFY_WITH_TIMEOUT(listed.count() == 2, 30000);
    // The retry fails too: the panel stays and another message is shown.
    QTRY_VERIFY(item("noConnection")->isVisible());
    QVERIFY(!takeMessage().isEmpty());
}
