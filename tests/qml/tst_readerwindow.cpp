// The reader window: opening at the last place, the lists, the search box's pages, night,
// bookmarks, appendices, the alphabet, the text size, copying and the intro toggle.
#include "tst_readerwindow.h"

// Builds the one window every test shares, in an order the tests depend on. Qt Test calls this
// once before the first test. The books, the last place and the bookmark are stored before
// MainPage.qml is loaded, because the first test expects the window to open already at that place.
// The engine also needs the fonts, the QML types and the manager before it loads the page.
void TestReaderWindow::initTestCase()
{
    // Its own data folder, also when another build runs the same test.
    QCoreApplication::setApplicationName(QStringLiteral("tst_readerwindow-%1").arg(QCoreApplication::applicationPid()));
    TestSupport::freshAppDataLocation();
    // QTemporaryDir deletes its folder when destroyed, so the folder lasts as long as the test
    // object does. It becomes the working directory before the intro template is written into it.
    m_installDir = std::make_unique<QTemporaryDir>();
    QDir::setCurrent(m_installDir->path());
    QString error;
    QVERIFY2(ReaderContent::writeIntroTemplate(m_installDir->path(), ReaderFixture::introArticles(), error),
        qPrintable(error));

    // Both registrations come before the engine is created, so MainPage.qml can resolve its fonts
    // and types while it loads.
    registerApplicationFonts();
    registerQmlTypes();
    m_manager = std::make_unique<Manager>();

    // The book as the shelf leaves it, with the reader's last place in it:
    // a bookmark in the second baab and its fifth hadith as last read.
    DbManager db;
    // Book 7 is the one whose tab reads "СИНОВ КИТОБИ" and whose two kitaabs appear in kitaabList.
    QVERIFY2(ReaderContent::installBook(db, bookId, QStringLiteral("Синов китоби"), ReaderFixture::book(), error),
        qPrintable(error));
    // A second downloaded book for the search across books.
    BookSource second;
    // The second book has one kitaab with one baab of three hadiths (ids 901 to 903, numbers 1 to
    // 3). Each hadith contains "садақа", so the all-books search finds 25 + 3 = 28 hits.
    BookSource::Kitaab zakat;
    zakat.id = 1;
    zakat.number = 1;
    zakat.uzTitle = zakat.uzTitlePlain = QStringLiteral("Закот китоби");
    BookSource::Baab charity = ReaderFixture::baab(1, 1, QStringLiteral("Закот ҳақида"), QStringLiteral("باب"));
    for (quint32 n = 1; n <= 3; ++n)
        charity.hadiths << ReaderFixture::hadith(900 + n, n, QStringLiteral("Закот ва садақа %1").arg(n));
    zakat.baabs << charity;
    second.kitaabs << zakat;
    QVERIFY2(ReaderContent::installBook(db, 8, QStringLiteral("Иккинчи китоб"), second, error), qPrintable(error));
    // The last place is book 7, baab id 11 and hadith id 102, which the first test reads back as
    // "ИЙМОН КИТОБИ, 2-боб, 5-ҳадис".
    QVERIFY(m_manager->sync().updateLastBookDb(bookId));
    QVERIFY(m_manager->sync().updateLastBaab(11));
    QVERIFY(m_manager->sync().updateLastHadith(102));
    // This bookmark is why the bookmark list already holds one row when bookmarkAHadith starts.
    db.insertHadith_Bookmark(110, bookId);

    m_engine = std::make_unique<QQmlApplicationEngine>();
    // The manager receives the engine and is exposed as "manager" before load(), so the page's
    // bindings to manager resolve as the page is created.
    m_manager->setEngine(m_engine.get());
    m_engine->rootContext()->setContextProperty(QStringLiteral("manager"), m_manager.get());
    m_engine->load(QUrl(QStringLiteral("qrc:/src/qml/MainPage.qml")));
    // Exactly one root object is expected, and it must be the window.
    QCOMPARE(m_engine->rootObjects().size(), 1);
    m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().first());
    QVERIFY(m_window);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // The offscreen screen is smaller than the window's minimum size.
    m_window->showNormal();
    m_window->setGeometry(0, 0, 1100, 750);
    QTRY_COMPARE(m_window->width(), 1100);
}

// The engine goes first. Its root context still holds the manager as a context property, and the
// manager was given the engine, so the QML is destroyed while the manager it binds to still
// exists.
void TestReaderWindow::cleanupTestCase()
{
    m_engine.reset();
    m_manager.reset();
}

// Qt Test runs the slots in declaration order, and each test starts from whatever state the
// previous one left behind.
void TestReaderWindow::opensTheLastBookAtTheLastPlace()
{
    QCOMPARE(countOf(item("kitaabList")), 2);
    QTRY_COMPARE(leftCurrent(), item("hadithPage"));
    // The last-read header names the place, and the reader is taken there.
    QCOMPARE(textOf(object("lastReadText")), QStringLiteral("ИЙМОН КИТОБИ, 2-боб, 5-ҳадис"));
    QTRY_COMPARE(chapterCurrent(), item("baabListPage"));
    QCOMPARE(bookTab(), QStringLiteral(" << ИЙМОН КИТОБИ"));
    // The numbers fit together like this. The first baab holds hadiths 1 to 3, so the second baab
    // starts at 4, and its 25 hadiths run to 28. The next kitaab therefore starts at 29.
    QCOMPARE(countOf(item("hadithList")), 25);
    QCOMPARE(plain(textOf(object("headerBaabTitle"))), QStringLiteral("САДАҚА ҲАҚИДА"));
    // Index 1 is the second baab, the one stored as the last place.
    QCOMPARE(item("baabList")->property("currentIndex").toInt(), 1);
    QCOMPARE(address(0), QStringLiteral("1-китоб, 2-боб, 4-ҳадис"));
    // No source text reaches the screen: the Cyrillic catalogue is installed.
    QCOMPARE(textOf(object("bookmarkTabText")), QStringLiteral("ХАТЧЎП"));
}

// Walks down the tree by clicking: the tab returns to the kitaab list, a kitaab row opens its
// baabs, and a baab row loads that baab's hadiths.
void TestReaderWindow::kitaabThenBaabThenHadiths()
{
    click(item("bookTab"));
    QTRY_COMPARE(chapterCurrent(), item("kitaabListPage"));
    // The tab names the open book, not a fixed text.
    QCOMPARE(bookTab(), QStringLiteral("СИНОВ КИТОБИ"));

    clickRow("kitaabList", 1);
    QTRY_COMPARE(chapterCurrent(), item("baabListPage"));
    QCOMPARE(bookTab(), QStringLiteral(" << НАМОЗ КИТОБИ"));
    // The second kitaab has one baab with two hadiths, numbers 29 and 30.
    QCOMPARE(countOf(item("baabList")), 1);
    QCOMPARE(countOf(item("hadithList")), 2);
    QCOMPARE(address(0), QStringLiteral("2-китоб, 1-боб, 29-ҳадис"));
    // The first baab of a kitaab carries the kitaab's header as well.
    QVERIFY(item("headerKitaabTitle")->isVisible());
    QCOMPARE(plain(textOf(object("headerKitaabTitle"))), QStringLiteral("НАМОЗ КИТОБИ"));

    click(item("bookTab"));
    QTRY_COMPARE(chapterCurrent(), item("kitaabListPage"));
    clickRow("kitaabList", 0);
    QTRY_COMPARE(chapterCurrent(), item("baabListPage"));
    clickRow("baabList", 1);
    QTRY_COMPARE(countOf(item("hadithList")), 25);
    QCOMPARE(address(0), QStringLiteral("1-китоб, 2-боб, 4-ҳадис"));
    // The second baab is not the first of its kitaab, so the kitaab header is hidden.
    QVERIFY(!item("headerKitaabTitle")->isVisible());
    clickRow("baabList", 0);
    QTRY_COMPARE(countOf(item("hadithList")), 3);
    QCOMPARE(address(2), QStringLiteral("1-китоб, 1-боб, 3-ҳадис"));
}

// Relies on the previous test ending on the first baab, whose index is 0. Down moves to the
// 25-hadith baab and Up returns to the 3-hadith one.
void TestReaderWindow::arrowKeysWalkTheBaabs()
{
    QQuickItem* baabs = item("baabList");
    QCOMPARE(baabs->property("currentIndex").toInt(), 0);
    QTest::keyClick(m_window, Qt::Key_Down);
    QTRY_COMPARE(baabs->property("currentIndex").toInt(), 1);
    QTRY_COMPARE(countOf(item("hadithList")), 25);
    QTest::keyClick(m_window, Qt::Key_Up);
    QTRY_COMPARE(countOf(item("hadithList")), 3);
}

void TestReaderWindow::shortSearchWordsStartNoSearch()
{
    // A three-letter word leaves the left stack on the hadith page and the result list empty.
    typeSearch(QStringLiteral("сад"));
    QCOMPARE(leftCurrent(), item("hadithPage"));
    QCOMPARE(countOf(item("searchList")), 0);
}

void TestReaderWindow::searchPagesWithMore()
{
    // In single-book scope all 25 hits come from book 7. They arrive in pages: 10 at first, then
    // 20, then 25, after which More is hidden.
    typeSearch(QStringLiteral("садақа"));
    QTRY_COMPARE(leftCurrent(), item("searchPage"));
    QTRY_COMPARE(textOf(object("searchResultLine")), QStringLiteral("Топилган ҳадислар 25"));
    QCOMPARE(countOf(item("searchList")), 10);
    auto* more = item("moreButton");
    QTRY_VERIFY(more->isVisible());
    // More sits at the list's end. The view is scrolled there first because click() asserts that
    // its target is visible.
    QMetaObject::invokeMethod(item("searchList"), "positionViewAtEnd");
    click(more);
    QTRY_COMPARE(countOf(item("searchList")), 20);
    QMetaObject::invokeMethod(item("searchList"), "positionViewAtEnd");
    QTRY_VERIFY(more->isVisible());
    click(more);
    QTRY_COMPARE(countOf(item("searchList")), 25);
    QTRY_VERIFY(!more->isVisible());

    // A hit opens its hadith with the words highlighted and counted.
    clickRow("searchList", 0);
    // Opening a hit shows only that hadith. The count in its address, 2, matches the two marks in
    // the text.
    QTRY_COMPARE(countOf(item("hadithList")), 1);
    QTRY_VERIFY(address(0).endsWith(QStringLiteral("-ҳадис.    Топилган сўзлар сони: 2")));
    const QString uz = textOf(childNamed(hadithRow(0), "hadithUzbek"));
    QCOMPARE(uz.count(QStringLiteral("<font color='red' keyword><b>")), 2);
}

void TestReaderWindow::wordsThatLookLikeMarkupOrPatterns()
{
    // "(" was once used as a pattern; now it is a letter like any other,
    // and the highlight never reaches into the markup.
    typeSearch(QStringLiteral("(ва)"));
    // A full first page of 10 shows that the parentheses did not prevent matches. Row 3 is the hit
    // that contains the literal "(ва)".
    QTRY_COMPARE(countOf(item("searchList")), 10);
    clickRow("searchList", 3);
    QTRY_COMPARE(countOf(item("hadithList")), 1);
    QTRY_VERIFY(address(0).endsWith(QStringLiteral("сони: 1")));
    const QString uz = textOf(childNamed(hadithRow(0), "hadithUzbek"));
    QVERIFY2(uz.contains(QStringLiteral("font <font color='red' keyword><b>(ва)</b></font> ҳар")), qPrintable(uz));
    // Only one mark appears, which agrees with the count of 1 in the address.
    QCOMPARE(uz.count(QStringLiteral("keyword>")), 1);
}

// The drawer's night switch recolours the whole window at once, the hit
// marks in the shown hadith included, and is remembered.
void TestReaderWindow::nightSwitchInTheDrawerRecoloursTheWindow()
{
    // The day colour is kept so the way back can be compared with it.
    const QColor day = m_window->color();
    QObject* drawer = object("drawerMenu");
    QMetaObject::invokeMethod(drawer, "open");
    QTRY_VERIFY(drawer->property("opened").toBool());
    // Its foot names the running program's version.
    QVERIFY2(textOf(item("drawerVersion")).contains(ProgramVersion::text()), qPrintable(textOf(item("drawerVersion"))));
    QVERIFY(!item("nightThemeSwitch")->property("checked").toBool());
    // Clicking the row flips the switch. Further down, clicking the switch itself flips it back.
    click(item("nightThemeRow"));
    QTRY_VERIFY(m_window->color() != day);
    QCOMPARE(m_window->color(), QColor(QStringLiteral("#1E1F22")));
    QVERIFY(item("nightThemeSwitch")->property("checked").toBool());
    QCOMPARE(item("hadithHeader")->property("color").value<QColor>(), QColor(QStringLiteral("#243532")));
    QCOMPARE(item("searchField")->property("palette").value<QPalette>().color(QPalette::Base),
        QColor(QStringLiteral("#2E3035")));
    // The hadith still shown is the hit opened earlier, so its marks must change from red to
    // #ff8a80.
    const QString uz = textOf(childNamed(hadithRow(0), "hadithUzbek"));
    QVERIFY2(uz.contains(QStringLiteral("<font color='#ff8a80' keyword>")), qPrintable(uz));
    QVERIFY2(!uz.contains(QStringLiteral("color='red'")), qPrintable(uz));
    QVERIFY(m_manager->preferences().isNightTheme());

    click(item("nightThemeSwitch"));
    QTRY_COMPARE(m_window->color(), day);
    QVERIFY(!item("nightThemeSwitch")->property("checked").toBool());
    QVERIFY(textOf(childNamed(hadithRow(0), "hadithUzbek")).contains(QStringLiteral("color='red' keyword")));
    QVERIFY(!m_manager->preferences().isNightTheme());
    // The drawer is closed so that later clicks reach the window underneath.
    QMetaObject::invokeMethod(drawer, "close");
    QTRY_VERIFY(!drawer->property("visible").toBool());
}

// Arabic typed with its vowels finds the text however it is written, and the
// hit is marked in the Arabic text and counted.
void TestReaderWindow::arabicSearchMarksTheArabicText()
{
    // The typed word carries vowel marks. The mark checked below wraps "بالنيات", the form without
    // them.
    typeSearch(QStringLiteral("بِالنِّيَّاتِ"));
    QTRY_COMPARE(leftCurrent(), item("searchPage"));
    QTRY_VERIFY(countOf(item("searchList")) > 0);
    clickRow("searchList", 0);
    QTRY_COMPARE(countOf(item("hadithList")), 1);
    QTRY_VERIFY(address(0).endsWith(QStringLiteral("сони: 1")));
    const QString ar = textOf(childNamed(hadithRow(0), "hadithArabic"));
    QVERIFY2(ar.contains(QStringLiteral("<font color='red' keyword><b>بالنيات</b></font>")), qPrintable(ar));
    // The Arabic hit leaves the Uzbek text unmarked.
    QCOMPARE(textOf(childNamed(hadithRow(0), "hadithUzbek")).count(QStringLiteral("keyword>")), 0);
}

void TestReaderWindow::emptySearchBringsBackTheHadithPage()
{
    click(item("searchClear"));
    QTRY_COMPARE(leftCurrent(), item("hadithPage"));
    QCOMPARE(countOf(item("searchList")), 0);
    // Once the search is cleared, the address loses its "Топилган сўзлар сони" suffix.
    QVERIFY(!address(0).contains(QStringLiteral("Топилган")));
}

void TestReaderWindow::bookmarkAHadith()
{
    click(item("bookTab"));
    QTRY_COMPARE(chapterCurrent(), item("kitaabListPage"));
    clickRow("kitaabList", 1);
    QTRY_COMPARE(countOf(item("hadithList")), 2);
    const int before = countOf(item("bookmarkList"));
    // This single row is the bookmark stored in initTestCase.
    QCOMPARE(before, 1);
    // Row 1 of the second kitaab is hadith 30. Its outline icon shows that it is not yet
    // bookmarked.
    QQuickItem* button = childNamed(hadithRow(1), "bookmarkButton");
    QCOMPARE(button->property("iconName").toString(), QStringLiteral("bookmark-outline"));
    click(button);
    QTRY_COMPARE(countOf(item("bookmarkList")), 2);
    QCOMPARE(button->property("iconName").toString(), QStringLiteral("bookmark"));

    // The bookmark leads back to its hadith from another kitaab.
    click(item("bookTab"));
    clickRow("kitaabList", 0);
    QTRY_COMPARE(countOf(item("hadithList")), 3);
    click(item("bookmarkTab"));
    QTRY_COMPARE(item("tabSwipe")->property("currentIndex").toInt(), 1);
    // Wait until the bookmarks page has slid fully into view.
    QQuickItem* page = item("bookmarkPage");
    QTRY_COMPARE(page->mapToScene(QPointF()).x(), item("tabSwipe")->mapToScene(QPointF()).x());
    // Row 1 is the bookmark just added. Row 0 is the one from setup.
    QQuickItem* row = rowOf(item("bookmarkList"), 1);
    QCOMPARE(textOf(childNamed(row, "bookmarkRowText")), QStringLiteral("1-боб, 30-ҳадис"));
    click(row);
    // Following the bookmark switches back to tab 0 and loads the second kitaab's baab of two
    // hadiths.
    QTRY_COMPARE(item("tabSwipe")->property("currentIndex").toInt(), 0);
    QTRY_COMPARE(countOf(item("hadithList")), 2);
    QCOMPARE(bookTab(), QStringLiteral(" << НАМОЗ КИТОБИ"));
}

void TestReaderWindow::appendixLinkOpensOverTheList()
{
    QQuickItem* uz = childNamed(hadithRow(0), "hadithUzbek");
    QVERIFY(uz);
    // The signal is emitted directly, as if the link text had been clicked. The overlay counts as
    // shown once it has faded in to opacity 1.
    QMetaObject::invokeMethod(uz, "linkActivated", Q_ARG(QString, QStringLiteral("appendix:1")));
    QQuickItem* overlay = item("appendixOverlay");
    QTRY_COMPARE(overlay->property("opacity").toDouble(), 1.0);
    click(item("appendixBack"));
    QTRY_VERIFY(!overlay->isVisible());
}

void TestReaderWindow::latinSwitchChangesTheVisibleTexts()
{
    click(item("languageSwitch"));
    QTRY_COMPARE(textOf(object("bookmarkTabText")), QStringLiteral("XATCHO'P"));
    QCOMPARE(bookTab(), QStringLiteral(" << NAMOZ KITOBI"));
    QCOMPARE(item("searchField")->property("placeholderText").toString(), QStringLiteral("Izlash"));
    QCOMPARE(textOf(item("languageSwitch")), QStringLiteral("Kirill"));
    QCOMPARE(address(0), QStringLiteral("2-kitob, 1-bob, 29-hadis"));
    QCOMPARE(plain(textOf(object("headerBaabTitle"))), QStringLiteral("NAMOZ VAQTLARI"));
    QTRY_VERIFY(textOf(childNamed(hadithRow(1), "hadithUzbek")).contains(QStringLiteral("Bomdod namozi")));
    QCOMPARE(textOf(childNamed(rowOf(item("kitaabList"), 0), "kitaabTitle")), QStringLiteral("Iymon kitobi"));
    // The Latin choice is stored as language 2. The second click switches back to Cyrillic, which
    // later tests expect.
    QCOMPARE(m_manager->preferences().getDefaultLang(), 2);

    click(item("languageSwitch"));
    QTRY_COMPARE(textOf(object("bookmarkTabText")), QStringLiteral("ХАТЧЎП"));
    QCOMPARE(address(0), QStringLiteral("2-китоб, 1-боб, 29-ҳадис"));
    QCOMPARE(textOf(childNamed(rowOf(item("kitaabList"), 0), "kitaabTitle")), QStringLiteral("Иймон китоби"));
}

void TestReaderWindow::textSizeSliderAndKeys()
{
    QQuickItem* uz = childNamed(hadithRow(0), "hadithUzbek");
    const auto pointSize = [uz] { return uz->property("font").value<QFont>().pointSize(); };
    // The shown point size is 12 plus the stored text size.
    QCOMPARE(pointSize(), 12 + m_manager->preferences().getDefaultTextSize());

    click(item("textSizeButton"));
    QQuickItem* slider = item("textSizeSlider");
    QTRY_VERIFY(slider->isVisible());
    // Press at the far right of the groove: the handle jumps to 10.
    const QPointF end = slider->mapToScene(QPointF(slider->width() - 2, slider->height() / 2));
    QTest::mousePress(m_window, Qt::LeftButton, Qt::NoModifier, end.toPoint());
    QTest::mouseRelease(m_window, Qt::LeftButton, Qt::NoModifier, end.toPoint());
    // 12 + 10 = 22 points.
    QTRY_COMPARE(pointSize(), 22);
    QTest::keyClick(m_window, Qt::Key_Escape);
    QTRY_VERIFY(!slider->isVisible());
    QCOMPARE(m_manager->preferences().getDefaultTextSize(), 10);

    // Ctrl+Minus takes one point off, giving 21. Ctrl+Equal adds it back, giving 22, so the stored
    // size is 10 again.
    QTest::keyClick(m_window, Qt::Key_Minus, Qt::ControlModifier);
    QTRY_COMPARE(pointSize(), 21);
    QTest::keyClick(m_window, Qt::Key_Equal, Qt::ControlModifier);
    QTRY_COMPARE(pointSize(), 22);
    QCOMPARE(m_manager->preferences().getDefaultTextSize(), 10);
}

void TestReaderWindow::ctrlFFocusesTheSearch()
{
    // Focus is moved away first, so the check proves that Ctrl+F moves it.
    item("hadithList")->forceActiveFocus();
    QVERIFY(!item("searchField")->hasActiveFocus());
    QTest::keyClick(m_window, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(item("searchField")->hasActiveFocus());
}

void TestReaderWindow::copyAHadithWithItsReference()
{
    // The clipboard is emptied first, so text left over from earlier cannot satisfy the checks.
    QApplication::clipboard()->clear();
    click(childNamed(hadithRow(1), "copyButton"));
    const QString copied = QApplication::clipboard()->text();
    // The reference comes first on its own line, followed by the text with its markup removed (no
    // '<' remains).
    QVERIFY2(copied.startsWith(QStringLiteral("2-китоб, 1-боб, 30-ҳадис\n")), qPrintable(copied));
    QVERIFY(copied.contains(QStringLiteral("Бомдод намози ҳақида.")));
    QVERIFY(!copied.contains(QLatin1Char('<')));
}

// The intro toggle shows what the content area shows: off over the
// hadiths, on over the intro, one click each way.
void TestReaderWindow::introToggleFollowsTheContent()
{
    // Index 0 shows the hadiths and index 1 shows the intro.
    QCOMPARE(contentView(), 0);
    QVERIFY(!introToggleActive());
    click(item("introToggle"));
    QTRY_COMPARE(contentView(), 1);
    QVERIFY(introToggleActive());
    click(item("introToggle"));
    QTRY_COMPARE(contentView(), 0);
    QVERIFY(!introToggleActive());
    // After the round trip the left stack is back on the hadith page, which later tests start
    // from.
    QTRY_COMPARE(leftCurrent(), item("hadithPage"));
}

// This is the only QTEST_MAIN for the class. The slots defined in tst_readerwindow_search.cpp run
// from it too, after these.
QTEST_MAIN(TestReaderWindow)
