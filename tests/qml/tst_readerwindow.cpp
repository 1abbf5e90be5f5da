// The reader end to end through the real main window: the QML pages from the
// resources over a fixture book, driven with mouse clicks and typing.
#include "../storage/bookfixture.h"
#include "fonts.h"
#include "manager.h"
#include "paths.h"
#include "programversion.h"
#include "qmltypes.h"
#include "readercontent.h"
#include "readerfixture.h"
#include "testsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QPalette>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {
const quint32 bookId = 7;
}

class TestReaderWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_installDir;
    std::unique_ptr<Manager> m_manager;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;

    QQuickItem* item(const char* name) const
    {
        auto* found = m_window->findChild<QQuickItem*>(QLatin1String(name));
        if (!found)
            qWarning("no item named %s", name);
        return found;
    }
    QObject* object(const char* name) const { return m_window->findChild<QObject*>(QLatin1String(name)); }

    static QQuickItem* rowOf(QQuickItem* list, int index)
    {
        QQuickItem* row = nullptr;
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 2 /* Contain */));
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, index));
        return row;
    }
    static QQuickItem* childNamed(QQuickItem* parent, const char* name)
    {
        return parent ? parent->findChild<QQuickItem*>(QLatin1String(name)) : nullptr;
    }
    static QString textOf(QObject* o) { return o ? o->property("text").toString() : QString(); }
    static int countOf(QQuickItem* list) { return list ? list->property("count").toInt() : -1; }

    // A StackView ignores the mouse while a page slides in.
    void waitForStacks()
    {
        for (const char* name : { "leftStack", "chapterStack" })
            QTRY_VERIFY(!item(name)->property("busy").toBool());
    }

    static QString plain(QString html) { return html.remove(QRegularExpression(QStringLiteral("<[^>]*>"))); }

    void click(QQuickItem* target)
    {
        waitForStacks();
        QVERIFY(target);
        QVERIFY2(target->isVisible(), qPrintable(target->objectName()));
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    void clickRow(const char* listName, int index)
    {
        QQuickItem* row = rowOf(item(listName), index);
        QVERIFY2(row, listName);
        click(row);
    }
    QQuickItem* hadithRow(int index) { return rowOf(item("hadithList"), index); }
    QString address(int index) { return textOf(childNamed(hadithRow(index), "hadithAddress")); }
    QString bookTab() const { return textOf(object("bookTabText")); }
    QQuickItem* leftCurrent() const { return item("leftStack")->property("currentItem").value<QQuickItem*>(); }
    QQuickItem* chapterCurrent() const { return item("chapterStack")->property("currentItem").value<QQuickItem*>(); }

    void typeSearch(const QString& text)
    {
        QQuickItem* field = item("searchField");
        field->setProperty("text", QString());
        field->forceActiveFocus();
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, m_window, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

private slots:
    void initTestCase()
    {
        // Its own data folder, also when another build runs the same test.
        QCoreApplication::setApplicationName(
            QStringLiteral("tst_readerwindow-%1").arg(QCoreApplication::applicationPid()));
        TestSupport::freshAppDataLocation();
        m_installDir = std::make_unique<QTemporaryDir>();
        QDir::setCurrent(m_installDir->path());
        QString error;
        QVERIFY2(ReaderContent::writeIntroTemplate(m_installDir->path(), ReaderFixture::introArticles(), error),
            qPrintable(error));

        registerApplicationFonts();
        registerQmlTypes();
        m_manager = std::make_unique<Manager>();

        // The book as the shelf leaves it, with the reader's last place in it:
        // a bookmark in the second baab and its fifth hadith as last read.
        DbManager db;
        QVERIFY2(ReaderContent::installBook(db, bookId, QStringLiteral("Синов китоби"), ReaderFixture::book(), error),
            qPrintable(error));
        // A second downloaded book for the search across books.
        BookSource second;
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
        QVERIFY(m_manager->sync().updateLastBookDb(bookId));
        QVERIFY(m_manager->sync().updateLastBaab(11));
        QVERIFY(m_manager->sync().updateLastHadith(102));
        db.insertHadith_Bookmark(110, bookId);

        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_manager->setEngine(m_engine.get());
        m_engine->rootContext()->setContextProperty(QStringLiteral("manager"), m_manager.get());
        m_engine->load(QUrl(QStringLiteral("qrc:/src/qml/MainPage.qml")));
        QCOMPARE(m_engine->rootObjects().size(), 1);
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // The offscreen screen is smaller than the window's minimum size.
        m_window->showNormal();
        m_window->setGeometry(0, 0, 1100, 750);
        QTRY_COMPARE(m_window->width(), 1100);
    }

    void cleanupTestCase()
    {
        m_engine.reset();
        m_manager.reset();
    }

    void opensTheLastBookAtTheLastPlace()
    {
        QCOMPARE(countOf(item("kitaabList")), 2);
        QTRY_COMPARE(leftCurrent(), item("hadithPage"));
        // The last-read header names the place, and the reader is taken there.
        QCOMPARE(textOf(object("lastReadText")), QStringLiteral("ИЙМОН КИТОБИ, 2-боб, 5-ҳадис"));
        QTRY_COMPARE(chapterCurrent(), item("baabListPage"));
        QCOMPARE(bookTab(), QStringLiteral(" << ИЙМОН КИТОБИ"));
        QCOMPARE(countOf(item("hadithList")), 25);
        QCOMPARE(plain(textOf(object("headerBaabTitle"))), QStringLiteral("САДАҚА ҲАҚИДА"));
        QCOMPARE(item("baabList")->property("currentIndex").toInt(), 1);
        QCOMPARE(address(0), QStringLiteral("1-китоб, 2-боб, 4-ҳадис"));
        // No source text reaches the screen: the Cyrillic catalogue is installed.
        QCOMPARE(textOf(object("bookmarkTabText")), QStringLiteral("ХАТЧЎП"));
    }

    void kitaabThenBaabThenHadiths()
    {
        click(item("bookTab"));
        QTRY_COMPARE(chapterCurrent(), item("kitaabListPage"));
        // The tab names the open book, not a fixed text.
        QCOMPARE(bookTab(), QStringLiteral("СИНОВ КИТОБИ"));

        clickRow("kitaabList", 1);
        QTRY_COMPARE(chapterCurrent(), item("baabListPage"));
        QCOMPARE(bookTab(), QStringLiteral(" << НАМОЗ КИТОБИ"));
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
        QVERIFY(!item("headerKitaabTitle")->isVisible());
        clickRow("baabList", 0);
        QTRY_COMPARE(countOf(item("hadithList")), 3);
        QCOMPARE(address(2), QStringLiteral("1-китоб, 1-боб, 3-ҳадис"));
    }

    void arrowKeysWalkTheBaabs()
    {
        QQuickItem* baabs = item("baabList");
        QCOMPARE(baabs->property("currentIndex").toInt(), 0);
        QTest::keyClick(m_window, Qt::Key_Down);
        QTRY_COMPARE(baabs->property("currentIndex").toInt(), 1);
        QTRY_COMPARE(countOf(item("hadithList")), 25);
        QTest::keyClick(m_window, Qt::Key_Up);
        QTRY_COMPARE(countOf(item("hadithList")), 3);
    }

    void shortSearchWordsStartNoSearch()
    {
        typeSearch(QStringLiteral("сад"));
        QCOMPARE(leftCurrent(), item("hadithPage"));
        QCOMPARE(countOf(item("searchList")), 0);
    }

    void searchPagesWithMore()
    {
        typeSearch(QStringLiteral("садақа"));
        QTRY_COMPARE(leftCurrent(), item("searchPage"));
        QTRY_COMPARE(textOf(object("searchResultLine")), QStringLiteral("Топилган ҳадислар 25"));
        QCOMPARE(countOf(item("searchList")), 10);
        auto* more = item("moreButton");
        QTRY_VERIFY(more->isVisible());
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
        QTRY_COMPARE(countOf(item("hadithList")), 1);
        QTRY_VERIFY(address(0).endsWith(QStringLiteral("-ҳадис.    Топилган сўзлар сони: 2")));
        const QString uz = textOf(childNamed(hadithRow(0), "hadithUzbek"));
        QCOMPARE(uz.count(QStringLiteral("<font color='red' keyword><b>")), 2);
    }

    void wordsThatLookLikeMarkupOrPatterns()
    {
        // "(" was once used as a pattern; now it is a letter like any other,
        // and the highlight never reaches into the markup.
        typeSearch(QStringLiteral("(ва)"));
        QTRY_COMPARE(countOf(item("searchList")), 10);
        clickRow("searchList", 3);
        QTRY_COMPARE(countOf(item("hadithList")), 1);
        QTRY_VERIFY(address(0).endsWith(QStringLiteral("сони: 1")));
        const QString uz = textOf(childNamed(hadithRow(0), "hadithUzbek"));
        QVERIFY2(uz.contains(QStringLiteral("font <font color='red' keyword><b>(ва)</b></font> ҳар")), qPrintable(uz));
        QCOMPARE(uz.count(QStringLiteral("keyword>")), 1);
    }

    // The drawer's night switch recolours the whole window at once, the hit
    // marks in the shown hadith included, and is remembered.
    void nightSwitchInTheDrawerRecoloursTheWindow()
    {
        const QColor day = m_window->color();
        QObject* drawer = object("drawerMenu");
        QMetaObject::invokeMethod(drawer, "open");
        QTRY_VERIFY(drawer->property("opened").toBool());
        // Its foot names the running program's version.
        QVERIFY2(
            textOf(item("drawerVersion")).contains(ProgramVersion::text()), qPrintable(textOf(item("drawerVersion"))));
        QVERIFY(!item("nightThemeSwitch")->property("checked").toBool());
        click(item("nightThemeRow"));
        QTRY_VERIFY(m_window->color() != day);
        QCOMPARE(m_window->color(), QColor(QStringLiteral("#1E1F22")));
        QVERIFY(item("nightThemeSwitch")->property("checked").toBool());
        QCOMPARE(item("hadithHeader")->property("color").value<QColor>(), QColor(QStringLiteral("#243532")));
        QCOMPARE(item("searchField")->property("palette").value<QPalette>().color(QPalette::Base),
            QColor(QStringLiteral("#2E3035")));
        const QString uz = textOf(childNamed(hadithRow(0), "hadithUzbek"));
        QVERIFY2(uz.contains(QStringLiteral("<font color='#ff8a80' keyword>")), qPrintable(uz));
        QVERIFY2(!uz.contains(QStringLiteral("color='red'")), qPrintable(uz));
        QVERIFY(m_manager->preferences().isNightTheme());

        click(item("nightThemeSwitch"));
        QTRY_COMPARE(m_window->color(), day);
        QVERIFY(!item("nightThemeSwitch")->property("checked").toBool());
        QVERIFY(textOf(childNamed(hadithRow(0), "hadithUzbek")).contains(QStringLiteral("color='red' keyword")));
        QVERIFY(!m_manager->preferences().isNightTheme());
        QMetaObject::invokeMethod(drawer, "close");
        QTRY_VERIFY(!drawer->property("visible").toBool());
    }

    // Arabic typed with its vowels finds the text however it is written, and the
    // hit is marked in the Arabic text and counted.
    void arabicSearchMarksTheArabicText()
    {
        typeSearch(QStringLiteral("بِالنِّيَّاتِ"));
        QTRY_COMPARE(leftCurrent(), item("searchPage"));
        QTRY_VERIFY(countOf(item("searchList")) > 0);
        clickRow("searchList", 0);
        QTRY_COMPARE(countOf(item("hadithList")), 1);
        QTRY_VERIFY(address(0).endsWith(QStringLiteral("сони: 1")));
        const QString ar = textOf(childNamed(hadithRow(0), "hadithArabic"));
        QVERIFY2(ar.contains(QStringLiteral("<font color='red' keyword><b>بالنيات</b></font>")), qPrintable(ar));
        QCOMPARE(textOf(childNamed(hadithRow(0), "hadithUzbek")).count(QStringLiteral("keyword>")), 0);
    }

    void emptySearchBringsBackTheHadithPage()
    {
        click(item("searchClear"));
        QTRY_COMPARE(leftCurrent(), item("hadithPage"));
        QCOMPARE(countOf(item("searchList")), 0);
        QVERIFY(!address(0).contains(QStringLiteral("Топилган")));
    }

    void bookmarkAHadith()
    {
        click(item("bookTab"));
        QTRY_COMPARE(chapterCurrent(), item("kitaabListPage"));
        clickRow("kitaabList", 1);
        QTRY_COMPARE(countOf(item("hadithList")), 2);
        const int before = countOf(item("bookmarkList"));
        QCOMPARE(before, 1);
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
        QQuickItem* row = rowOf(item("bookmarkList"), 1);
        QCOMPARE(textOf(childNamed(row, "bookmarkRowText")), QStringLiteral("1-боб, 30-ҳадис"));
        click(row);
        QTRY_COMPARE(item("tabSwipe")->property("currentIndex").toInt(), 0);
        QTRY_COMPARE(countOf(item("hadithList")), 2);
        QCOMPARE(bookTab(), QStringLiteral(" << НАМОЗ КИТОБИ"));
    }

    void appendixLinkOpensOverTheList()
    {
        QQuickItem* uz = childNamed(hadithRow(0), "hadithUzbek");
        QVERIFY(uz);
        QMetaObject::invokeMethod(uz, "linkActivated", Q_ARG(QString, QStringLiteral("appendix:1")));
        QQuickItem* overlay = item("appendixOverlay");
        QTRY_COMPARE(overlay->property("opacity").toDouble(), 1.0);
        click(item("appendixBack"));
        QTRY_VERIFY(!overlay->isVisible());
    }

    void latinSwitchChangesTheVisibleTexts()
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
        QCOMPARE(m_manager->preferences().getDefaultLang(), 2);

        click(item("languageSwitch"));
        QTRY_COMPARE(textOf(object("bookmarkTabText")), QStringLiteral("ХАТЧЎП"));
        QCOMPARE(address(0), QStringLiteral("2-китоб, 1-боб, 29-ҳадис"));
        QCOMPARE(textOf(childNamed(rowOf(item("kitaabList"), 0), "kitaabTitle")), QStringLiteral("Иймон китоби"));
    }

    void textSizeSliderAndKeys()
    {
        QQuickItem* uz = childNamed(hadithRow(0), "hadithUzbek");
        const auto pointSize = [uz] { return uz->property("font").value<QFont>().pointSize(); };
        QCOMPARE(pointSize(), 12 + m_manager->preferences().getDefaultTextSize());

        click(item("textSizeButton"));
        QQuickItem* slider = item("textSizeSlider");
        QTRY_VERIFY(slider->isVisible());
        // Press at the far right of the groove: the handle jumps to 10.
        const QPointF end = slider->mapToScene(QPointF(slider->width() - 2, slider->height() / 2));
        QTest::mousePress(m_window, Qt::LeftButton, Qt::NoModifier, end.toPoint());
        QTest::mouseRelease(m_window, Qt::LeftButton, Qt::NoModifier, end.toPoint());
        QTRY_COMPARE(pointSize(), 22);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!slider->isVisible());
        QCOMPARE(m_manager->preferences().getDefaultTextSize(), 10);

        QTest::keyClick(m_window, Qt::Key_Minus, Qt::ControlModifier);
        QTRY_COMPARE(pointSize(), 21);
        QTest::keyClick(m_window, Qt::Key_Equal, Qt::ControlModifier);
        QTRY_COMPARE(pointSize(), 22);
        QCOMPARE(m_manager->preferences().getDefaultTextSize(), 10);
    }

    void ctrlFFocusesTheSearch()
    {
        item("hadithList")->forceActiveFocus();
        QVERIFY(!item("searchField")->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(item("searchField")->hasActiveFocus());
    }

    void copyAHadithWithItsReference()
    {
        QApplication::clipboard()->clear();
        click(childNamed(hadithRow(1), "copyButton"));
        const QString copied = QApplication::clipboard()->text();
        QVERIFY2(copied.startsWith(QStringLiteral("2-китоб, 1-боб, 30-ҳадис\n")), qPrintable(copied));
        QVERIFY(copied.contains(QStringLiteral("Бомдод намози ҳақида.")));
        QVERIFY(!copied.contains(QLatin1Char('<')));
    }

    int contentView() const { return item("contentViews")->property("currentIndex").toInt(); }
    bool introToggleActive() const { return item("introToggle")->property("active").toBool(); }

    // The intro toggle shows what the content area shows: off over the
    // hadiths, on over the intro, one click each way.
    void introToggleFollowsTheContent()
    {
        QCOMPARE(contentView(), 0);
        QVERIFY(!introToggleActive());
        click(item("introToggle"));
        QTRY_COMPARE(contentView(), 1);
        QVERIFY(introToggleActive());
        click(item("introToggle"));
        QTRY_COMPARE(contentView(), 0);
        QVERIFY(!introToggleActive());
        QTRY_COMPARE(leftCurrent(), item("hadithPage"));
    }

    // The book button beside the search box searches every downloaded book:
    // the hits come under a heading per book, and a hit of the other book opens
    // that book at its hadith. The scope is remembered.
    void searchAcrossAllBooks()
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
        QTRY_VERIFY2(
            headings().contains(QStringLiteral("Иккинчи китоб")), qPrintable(headings().join(QLatin1Char('|'))));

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
    void allBooksScopeSearchesTheBooksOverTheIntroduction()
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
    void returnPressesTheButtonTheKeyboardIsOn()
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
    void ctrlGGoesToAHadith()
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
    void searchHitOverAnAppendixShowsTheHadith()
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
    void lastReadHeaderLeadsToTheStoredPlace()
    {
        // Each book keeps the place its reader last stayed at; the earlier tests
        // moved about, so the place is set again and the book opened anew.
        const uint bookId = m_manager->currentBookId();
        m_manager->sync().recordPlace(11, 102);
        QVariant loaded;
        QVERIFY(
            QMetaObject::invokeMethod(m_window, "loadBook", Q_RETURN_ARG(QVariant, loaded), Q_ARG(QVariant, bookId)));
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
    void aBookOpenedInLatinNamesItsPlaceInLatin()
    {
        const uint bookId = m_manager->currentBookId();
        click(item("languageSwitch"));
        QTRY_COMPARE(textOf(object("bookmarkTabText")), QStringLiteral("XATCHO'P"));
        m_manager->sync().recordPlace(11, 102);
        QVariant loaded;
        QVERIFY(
            QMetaObject::invokeMethod(m_window, "loadBook", Q_RETURN_ARG(QVariant, loaded), Q_ARG(QVariant, bookId)));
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
    void aDamagedBookIsNotOpenedAndTheReaderIsTold()
    {
        DbManager db;
        QString error;
        QVERIFY2(ReaderContent::installBook(db, 9, QStringLiteral("Бузуқ"), ReaderFixture::book(), error),
            qPrintable(error));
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
    void anotherBookStartsAtItsOwnKitaabsAndItsSearchWaits()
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

        QVERIFY(
            QMetaObject::invokeMethod(m_window, "loadBook", Q_RETURN_ARG(QVariant, loaded), Q_ARG(QVariant, bookId)));
        QVERIFY(loaded.toBool());
        // Back in the first book, at its stored place.
        QTRY_COMPARE(chapterCurrent(), item("baabListPage"));
        QCOMPARE(bookTab(), QStringLiteral(" << ИЙМОН КИТОБИ"));
        QCOMPARE(address(0), QStringLiteral("1-китоб, 2-боб, 4-ҳадис"));
    }

    // A book whose index pages are damaged opens and reads; its search names the
    // book as damaged and offers its download, instead of saying nothing was found.
    void searchOfABookWithADamagedIndexOffersItsDownload()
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
        QVERIFY(
            QMetaObject::invokeMethod(m_window, "loadBook", Q_RETURN_ARG(QVariant, loaded), Q_ARG(QVariant, bookId)));
        QVERIFY(loaded.toBool());
        QTRY_COMPARE(chapterCurrent(), item("baabListPage"));
    }

    // F1 shows every shortcut of the reader; Escape closes the sheet.
    void f1ShowsTheShortcutSheet()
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

    void closingStoresThePlace()
    {
        QVERIFY(m_manager->sync().updateLastBaab(0));
        m_window->close();
        QTRY_COMPARE(m_manager->sync().getLastBaab(), 11u);
        QCOMPARE(m_manager->sync().getLastBookDb(), bookId);
    }
};

QTEST_MAIN(TestReaderWindow)
#include "tst_readerwindow.moc"
