// The reader window: search across books and over the introduction, the keyboard, go-to,
// stored places, damaged books and indexes, the shortcut sheet and closing.
#include "tst_readerwindow.h"

// The book button beside the search box searches every downloaded book:
// the hits come under a heading per book, and a hit of the other book opens
// that book at its hadith. The scope is remembered.
void TestReaderWindow::searchAcrossAllBooks()
{
    QCOMPARE(m_manager->preferences().getSearchScope(), 1);
    click(item("searchScope"));
    QTRY_COMPARE(m_manager->preferences().getSearchScope(), 2);
    typeSearch(QStringLiteral("садақа"));
    QTRY_COMPARE(leftCurrent(), item("searchPage"));
    QTRY_COMPARE(textOf(object("searchResultLine")), QStringLiteral("Топилган ҳадислар 28"));
    QCOMPARE(countOf(item("searchList")), 10);
    auto* more = item("moreButton");
    for (int shown : { 20, 28 }) {
        QMetaObject::invokeMethod(item("searchList"), "positionViewAtEnd");
        QTRY_VERIFY(more->isVisible());
        click(more);
        QTRY_COMPARE(countOf(item("searchList")), shown);
    }
    QTRY_VERIFY(!more->isVisible());
    QCOMPARE(m_manager->allBooksSearchModel().get(27, AllBooksSearchModel::BookNameRole).toString(),
        QStringLiteral("Иккинчи китоб"));
    // The heading of the second book's group is on screen at the end of the list.
    const auto headings = [this] {
        QStringList texts;
        for (QQuickItem* heading : m_window->findChildren<QQuickItem*>(QStringLiteral("searchBookHeading")))
            if (heading->isVisible())
                texts << heading->childItems().value(0)->property("text").toString();
        return texts;
    };
    QMetaObject::invokeMethod(item("searchList"), "positionViewAtEnd");
    QTRY_VERIFY2(headings().contains(QStringLiteral("Иккинчи китоб")), qPrintable(headings().join(QLatin1Char('|'))));

    clickRow("searchList", 27);
    QTRY_COMPARE(countOf(item("hadithList")), 1);
    QTRY_VERIFY2(address(0).startsWith(QStringLiteral("1-китоб, 1-боб, ")), qPrintable(address(0)));
    QVERIFY2(address(0).endsWith(QStringLiteral("-ҳадис.    Топилган сўзлар сони: 1")), qPrintable(address(0)));
    QCOMPARE(countOf(item("kitaabList")), 1); // the second book's contents
    QCOMPARE(leftCurrent(), item("searchPage"));
    QCOMPARE(countOf(item("searchList")), 28);

    // Back to the first book through one of its hits, and to the one-book scope.
    clickRow("searchList", 0);
    QTRY_COMPARE(countOf(item("kitaabList")), 2);
    QTRY_COMPARE(countOf(item("hadithList")), 1);
    click(item("searchScope"));
    QTRY_COMPARE(m_manager->preferences().getSearchScope(), 1);
    QTRY_COMPARE(textOf(object("searchResultLine")), QStringLiteral("Топилган ҳадислар 25"));
    click(item("searchClear"));
    QTRY_COMPARE(leftCurrent(), item("hadithPage"));
}

// Over the introduction (where the window starts before any book is open),
// the all-books scope searches the books, with its count, and a hit opens its
// book at that hadith; the one-book scope searches the articles, and says
// when none has the word.
void TestReaderWindow::allBooksScopeSearchesTheBooksOverTheIntroduction()
{
    click(item("introToggle"));
    QTRY_COMPARE(contentView(), 1);
    click(item("searchScope"));
    QTRY_COMPARE(m_manager->preferences().getSearchScope(), 2);
    typeSearch(QStringLiteral("садақа"));
    QTRY_COMPARE(leftCurrent(), item("searchPage"));
    QTRY_COMPARE(textOf(object("searchResultLine")), QStringLiteral("Топилган ҳадислар 28"));
    clickRow("searchList", 0);
    QTRY_COMPARE(contentView(), 0);
    QTRY_COMPARE(countOf(item("hadithList")), 1);
    click(item("searchClear"));

    click(item("searchScope"));
    QTRY_COMPARE(m_manager->preferences().getSearchScope(), 1);
    click(item("introToggle"));
    QTRY_COMPARE(contentView(), 1);
    typeSearch(QStringLiteral("йўқсўзқ"));
    QTRY_VERIFY(item("introNothingFound")->isVisible());
    QCOMPARE(countOf(item("introList")), 0);
    click(item("searchClear"));
    QTRY_VERIFY(!item("introNothingFound")->isVisible());
    QTRY_VERIFY(countOf(item("introList")) > 0);
    click(item("introToggle"));
    QTRY_COMPARE(contentView(), 0);
    QTRY_COMPARE(leftCurrent(), item("hadithPage"));
}

// By keys alone: the control Tab reaches wears a ring that shows, and
// Return presses it as Space does; a mouse click shows no ring.
void TestReaderWindow::returnPressesTheButtonTheKeyboardIsOn()
{
    QQuickItem* toggle = item("introToggle");
    // As Tab brings it there (the button may hold the focus of an earlier click).
    toggle->setFocus(false);
    QTRY_VERIFY(!toggle->hasActiveFocus());
    QVERIFY(QMetaObject::invokeMethod(toggle, "forceActiveFocus", Q_ARG(Qt::FocusReason, Qt::TabFocusReason)));
    QTRY_VERIFY(toggle->hasActiveFocus());
    QQuickItem* ring = item("focusRing");
    QVERIFY(ring);
    QTRY_VERIFY(ring->isVisible());
    const QRectF button = toggle->mapRectToScene(QRectF(0, 0, toggle->width(), toggle->height()));
    QTRY_VERIFY(ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height())).contains(button));
    QCOMPARE(contentView(), 0);
    QTest::keyClick(m_window, Qt::Key_Return);
    QTRY_COMPARE(contentView(), 1);
    QTest::keyClick(m_window, Qt::Key_Enter);
    QTRY_COMPARE(contentView(), 0);
    // The mouse takes the focus to the search box: no ring there.
    click(item("searchField"));
    QTRY_VERIFY(item("searchField")->hasActiveFocus());
    QTRY_VERIFY(!ring->isVisible());
    QCOMPARE(contentView(), 0);
    m_window->contentItem()->forceActiveFocus();
}

// Ctrl+G goes to a hadith by its number or place; a number the book lacks is said so.
void TestReaderWindow::ctrlGGoesToAHadith()
{
    QObject* dialog = object("goToHadith");
    QVERIFY(dialog);
    m_window->contentItem()->forceActiveFocus();
    QTest::keyClick(m_window, Qt::Key_G, Qt::ControlModifier);
    QTRY_VERIFY(dialog->property("opened").toBool());
    QQuickItem* field = item("goToHadithField");
    QTRY_VERIFY(field->hasActiveFocus());
    for (const QChar c : QStringLiteral("999"))
        QTest::sendKeyEvent(QTest::Click, m_window, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::keyClick(m_window, Qt::Key_Return);
    QTRY_COMPARE(textOf(object("goToHadithMessage")), QStringLiteral("Бу китобда 999 рақамли ҳадис йўқ"));
    QVERIFY(dialog->property("opened").toBool());

    // Shown inside its baab, with the baab's heading, and the navigation follows.
    QMetaObject::invokeMethod(dialog, "close");
    QTRY_VERIFY(!dialog->property("visible").toBool());
    click(item("bookTab"));
    QTRY_COMPARE(chapterCurrent(), item("kitaabListPage"));
    clickRow("kitaabList", 1);
    QTRY_COMPARE(address(0), QStringLiteral("2-китоб, 1-боб, 29-ҳадис"));
    m_window->contentItem()->forceActiveFocus();
    QTest::keyClick(m_window, Qt::Key_G, Qt::ControlModifier);
    QTRY_VERIFY(dialog->property("opened").toBool());
    field->setProperty("text", QStringLiteral("1:2:7"));
    QTest::keyClick(m_window, Qt::Key_Return);
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QTRY_COMPARE(countOf(item("hadithList")), 25);
    QCOMPARE(address(3), QStringLiteral("1-китоб, 2-боб, 7-ҳадис"));
    QCOMPARE(plain(textOf(object("headerBaabTitle"))), QStringLiteral("САДАҚА ҲАҚИДА"));
    QTRY_COMPARE(chapterCurrent(), item("baabListPage"));
    QCOMPARE(bookTab(), QStringLiteral(" << ИЙМОН КИТОБИ"));
    QCOMPARE(item("baabList")->property("currentIndex").toInt(), 1);
}

// A hit chosen while an appendix is shown brings up its hadith, without the
// headers of what was shown before, also after a language switch.
void TestReaderWindow::searchHitOverAnAppendixShowsTheHadith()
{
    click(item("bookTab"));
    QTRY_COMPARE(chapterCurrent(), item("kitaabListPage"));
    clickRow("kitaabList", 1);
    QTRY_COMPARE(address(0), QStringLiteral("2-китоб, 1-боб, 29-ҳадис"));
    click(item("bookTab"));
    QTRY_COMPARE(chapterCurrent(), item("kitaabListPage"));
    click(item("appendixRow"));
    QTRY_COMPARE(contentView(), 2);

    typeSearch(QStringLiteral("садақа"));
    QTRY_COMPARE(leftCurrent(), item("searchPage"));
    QTRY_COMPARE(countOf(item("searchList")), 10);
    clickRow("searchList", 0);
    QTRY_COMPARE(contentView(), 0);
    QTRY_COMPARE(countOf(item("hadithList")), 1);
    QVERIFY(!introToggleActive());
    const QString before = address(0);
    QVERIFY2(before.startsWith(QStringLiteral("1-китоб, 2-боб, ")), qPrintable(before));
    QVERIFY(textOf(object("headerBaabTitle")).isEmpty());

    click(item("languageSwitch"));
    QTRY_COMPARE(textOf(object("bookmarkTabText")), QStringLiteral("XATCHO'P"));
    QTRY_VERIFY2(address(0).startsWith(QStringLiteral("1-kitob, 2-bob, ")), qPrintable(address(0)));
    QVERIFY(textOf(object("headerBaabTitle")).isEmpty());
    QVERIFY(textOf(object("headerKitaabTitle")).isEmpty());
    click(item("languageSwitch"));
    QTRY_COMPARE(textOf(object("bookmarkTabText")), QStringLiteral("ХАТЧЎП"));
    QCOMPARE(address(0), before);

    click(item("searchClear"));
    QTRY_COMPARE(leftCurrent(), item("hadithPage"));
}

// The last-read header leads to the stored place, not to the baab the
// reader has moved to since.
void TestReaderWindow::lastReadHeaderLeadsToTheStoredPlace()
{
    // Each book keeps the place its reader last stayed at; the earlier tests
    // moved about, so the place is set again and the book opened anew.
    const uint bookId = m_manager->currentBookId();
    m_manager->sync().recordPlace(11, 102);
    QVariant loaded;
    QVERIFY(QMetaObject::invokeMethod(m_window, "loadBook", Q_RETURN_ARG(QVariant, loaded), Q_ARG(QVariant, bookId)));
    QTRY_COMPARE(countOf(item("hadithList")), 25);
    click(item("bookTab"));
    QTRY_COMPARE(chapterCurrent(), item("kitaabListPage"));
    clickRow("kitaabList", 1);
    QTRY_COMPARE(countOf(item("hadithList")), 2);
    click(item("bookmarkTab"));
    QTRY_COMPARE(item("tabSwipe")->property("currentIndex").toInt(), 1);
    QQuickItem* page = item("bookmarkPage");
    QTRY_COMPARE(page->mapToScene(QPointF()).x(), item("tabSwipe")->mapToScene(QPointF()).x());
    click(item("lastReadHeader"));
    QTRY_COMPARE(item("tabSwipe")->property("currentIndex").toInt(), 0);
    QTRY_COMPARE(countOf(item("hadithList")), 25);
    QCOMPARE(bookTab(), QStringLiteral(" << ИЙМОН КИТОБИ"));
    QCOMPARE(item("baabList")->property("currentIndex").toInt(), 1);
    QCOMPARE(plain(textOf(object("headerBaabTitle"))), QStringLiteral("САДАҚА ҲАҚИДА"));

    // Back to where the later tests expect the reader.
    click(item("bookTab"));
    QTRY_COMPARE(chapterCurrent(), item("kitaabListPage"));
    clickRow("kitaabList", 1);
    QTRY_COMPARE(countOf(item("hadithList")), 2);
}

// A book opened in the Latin alphabet names its place (the kitaab tab and
// "last read") in Latin too, not as stored.
void TestReaderWindow::aBookOpenedInLatinNamesItsPlaceInLatin()
{
    const uint bookId = m_manager->currentBookId();
    click(item("languageSwitch"));
    QTRY_COMPARE(textOf(object("bookmarkTabText")), QStringLiteral("XATCHO'P"));
    m_manager->sync().recordPlace(11, 102);
    QVariant loaded;
    QVERIFY(QMetaObject::invokeMethod(m_window, "loadBook", Q_RETURN_ARG(QVariant, loaded), Q_ARG(QVariant, bookId)));
    QTRY_COMPARE(countOf(item("hadithList")), 25);
    QTRY_COMPARE(bookTab(), QStringLiteral(" << IYMON KITOBI"));
    QVERIFY2(textOf(object("lastReadText")).startsWith(QStringLiteral("IYMON KITOBI, 2-bob, ")),
        qPrintable(textOf(object("lastReadText"))));

    // Back to Cyrillic and where the later tests expect the reader.
    click(item("languageSwitch"));
    QTRY_COMPARE(textOf(object("bookmarkTabText")), QStringLiteral("ХАТЧЎП"));
    click(item("bookTab"));
    QTRY_COMPARE(chapterCurrent(), item("kitaabListPage"));
    clickRow("kitaabList", 1);
    QTRY_COMPARE(countOf(item("hadithList")), 2);
}

// A damaged book file is not opened; the message box says it must be
// downloaded again, and the open book stays where it was.
void TestReaderWindow::aDamagedBookIsNotOpenedAndTheReaderIsTold()
{
    DbManager db;
    QString error;
    QVERIFY2(
        ReaderContent::installBook(db, 9, QStringLiteral("Бузуқ"), ReaderFixture::book(), error), qPrintable(error));
    {
        QFile file(booksPath() + QStringLiteral("9.db"));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(4096 + 700));
        file.write(QByteArray(128, '\x7e'));
    }
    const int hadiths = countOf(item("hadithList"));
    QVariant loaded;
    QVERIFY(QMetaObject::invokeMethod(m_window, "loadBook", Q_RETURN_ARG(QVariant, loaded), Q_ARG(QVariant, 9)));
    QCOMPARE(loaded.toBool(), false);
    QObject* box = object("messageShow");
    QTRY_VERIFY(box->property("opened").toBool());
    QVERIFY(textOf(object("messageText")).contains(QStringLiteral("Китобни қайта юклаб олинг")));
    // Named, so the reader knows which book to download again.
    QVERIFY(textOf(object("messageText")).startsWith(QStringLiteral("«Бузуқ».")));
    QCOMPARE(countOf(item("hadithList")), hadiths);
    QMetaObject::invokeMethod(box, "close");
    QTRY_VERIFY(!box->property("visible").toBool());
}

// Another book opened from inside a baab: the navigation starts at that
// book's own kitaabs, nothing of the first book stays, and the search
// box says the book is being prepared until its index is built.
void TestReaderWindow::anotherBookStartsAtItsOwnKitaabsAndItsSearchWaits()
{
    QMetaObject::invokeMethod(item("leftPage"), "showChapters");
    if (chapterCurrent() == item("kitaabListPage"))
        clickRow("kitaabList", 0);
    QTRY_COMPARE(chapterCurrent(), item("baabListPage"));
    QVERIFY(countOf(item("baabList")) > 0);
    // Ids of its own, so the stored place of the first book is not in it.
    BookSource third;
    BookSource::Kitaab fasting;
    fasting.id = 60;
    fasting.number = 1;
    fasting.uzTitle = fasting.uzTitlePlain = QStringLiteral("Рўза китоби");
    BookSource::Baab month = ReaderFixture::baab(61, 1, QStringLiteral("Рамазон ҳақида"), QStringLiteral("باب"));
    for (quint32 n = 1; n <= 3; ++n)
        month.hadiths << ReaderFixture::hadith(960 + n, n, QStringLiteral("Рўза ва ифтор %1").arg(n));
    fasting.baabs << month;
    third.kitaabs << fasting;
    DbManager db;
    QString error;
    QVERIFY2(ReaderContent::installBook(db, 10, QStringLiteral("Учинчи китоб"), third, error), qPrintable(error));
    QQuickItem* field = item("searchField");
    QVariant loaded;
    QVERIFY(QMetaObject::invokeMethod(m_window, "loadBook", Q_RETURN_ARG(QVariant, loaded), Q_ARG(QVariant, 10)));
    QVERIFY(loaded.toBool());
    // The build's end reaches the window through its event loop, so this is the state before it.
    QVERIFY(m_manager->isBookPreparing());
    QCOMPARE(field->property("placeholderText").toString(), QStringLiteral("Тайёрланмоқда…"));
    QVERIFY(field->property("readOnly").toBool());
    QCOMPARE(chapterCurrent(), item("kitaabListPage"));
    // In sight, not left where the previous book's baab list slid it.
    QCOMPARE(item("kitaabListPage")->mapToScene(QPointF()), item("chapterStack")->mapToScene(QPointF()));
    QCOMPARE(countOf(item("baabList")), 0);
    QCOMPARE(bookTab(), QStringLiteral("УЧИНЧИ КИТОБ"));
    QVERIFY(countOf(item("hadithList")) > 0);

    QTRY_VERIFY(!field->property("readOnly").toBool());
    QCOMPARE(field->property("placeholderText").toString(), QStringLiteral("Излаш"));
    typeSearch(QStringLiteral("ифтор"));
    QTRY_COMPARE(m_manager->searchedHadithModel().rowCount(), 3);
    field->setProperty("text", QString());

    QVERIFY(QMetaObject::invokeMethod(m_window, "loadBook", Q_RETURN_ARG(QVariant, loaded), Q_ARG(QVariant, bookId)));
    QVERIFY(loaded.toBool());
    // Back in the first book, at its stored place.
    QTRY_COMPARE(chapterCurrent(), item("baabListPage"));
    QCOMPARE(bookTab(), QStringLiteral(" << ИЙМОН КИТОБИ"));
    QCOMPARE(address(0), QStringLiteral("1-китоб, 2-боб, 4-ҳадис"));
}

// A book whose index pages are damaged opens and reads; its search names the
// book as damaged and offers its download, instead of saying nothing was found.
void TestReaderWindow::searchOfABookWithADamagedIndexOffersItsDownload()
{
    DbManager db;
    QString error;
    QVERIFY2(ReaderContent::installBook(db, 11, QStringLiteral("Бузуқ индекс"), ReaderFixture::book(), error),
        qPrintable(error));
    QVERIFY(BookFixture::damageSearchIndex(booksPath() + QStringLiteral("11.db"), ReaderContent::bookKey()));
    QVariant loaded;
    QVERIFY(QMetaObject::invokeMethod(m_window, "loadBook", Q_RETURN_ARG(QVariant, loaded), Q_ARG(QVariant, 11)));
    QVERIFY(loaded.toBool());
    QVERIFY(!m_manager->isBookPreparing());

    typeSearch(QStringLiteral("садақа"));
    QTRY_COMPARE(leftCurrent(), item("searchPage"));
    QObject* box = object("messageShow");
    QTRY_VERIFY(box->property("opened").toBool());
    const QString message = textOf(object("messageText"));
    QVERIFY2(message.startsWith(QStringLiteral("«Бузуқ индекс».")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("шикастланган")), qPrintable(message));
    QCOMPARE(textOf(object("searchResultLine")),
        QStringLiteral("Китоб файлининг бир қисми шикастланган, ундан излаб бўлмайди. Китобни қайта юклаб олинг."));
    QMetaObject::invokeMethod(box, "close");
    QTRY_VERIFY(!box->property("visible").toBool());

    item("searchField")->setProperty("text", QString());
    QVERIFY(QMetaObject::invokeMethod(m_window, "loadBook", Q_RETURN_ARG(QVariant, loaded), Q_ARG(QVariant, bookId)));
    QVERIFY(loaded.toBool());
    QTRY_COMPARE(chapterCurrent(), item("baabListPage"));
}

// F1 shows every shortcut of the reader; Escape closes the sheet.
void TestReaderWindow::f1ShowsTheShortcutSheet()
{
    QObject* sheet = object("shortcutHelp");
    QVERIFY(sheet);
    QVERIFY(!sheet->property("visible").toBool());
    item("searchField")->setFocus(false);
    m_window->contentItem()->forceActiveFocus();
    QTest::keyClick(m_window, Qt::Key_F1);
    QTRY_VERIFY(sheet->property("opened").toBool());
    QCOMPARE(sheet->property("rows").toList().size(), 12);
    QTest::keyClick(m_window, Qt::Key_Escape);
    QTRY_VERIFY(!sheet->property("visible").toBool());
}

void TestReaderWindow::closingStoresThePlace()
{
    QVERIFY(m_manager->sync().updateLastBaab(0));
    m_window->close();
    QTRY_COMPARE(m_manager->sync().getLastBaab(), 11u);
    QCOMPARE(m_manager->sync().getLastBookDb(), bookId);
}
