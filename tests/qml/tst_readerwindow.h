// The reader end to end through the real main window: the QML pages from the
// resources over a fixture book, driven with mouse clicks and typing. The class
// and its fixture; the tests are in tst_readerwindow.cpp (reading, marks, the
// alphabet and the text size) and tst_readerwindow_search.cpp (search, keys,
// places and damaged books).
#pragma once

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
// The fixture book, the one open at the start.
const quint32 bookId = 7;
} // namespace

// Fixture and helpers shared by every reader test. The fixture owns the install folder, the
// manager and the engine; the window belongs to the engine. Items are found by objectName anywhere
// under the window, and the helpers click, type and read properties through the real window.
class TestReaderWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_installDir;
    // The members are declared in the order they are needed in initTestCase, and cleanupTestCase
    // frees the engine before the manager.
    std::unique_ptr<Manager> m_manager;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // This pointer is not owned. It is the engine's root object and is invalid once m_engine is
    // reset.
    QQuickWindow* m_window = nullptr;

    // Searches every descendant of the window. When nothing matches it logs the name and returns
    // null, so the failure names the missing item.
    QQuickItem* item(const char* name) const
    {
        auto* found = m_window->findChild<QQuickItem*>(QLatin1String(name));
        if (!found)
            qWarning("no item named %s", name);
        return found;
    }
    // Unlike item(), this needs no QQuickItem and logs nothing when the name is absent.
    QObject* object(const char* name) const { return m_window->findChild<QObject*>(QLatin1String(name)); }

    // Mode 2 (Contain) scrolls the row into view first, because a ListView creates delegates only
    // near its visible area and itemAtIndex returns null for any other row.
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
    // Returns -1 for a missing list, so a lookup that fails never equals an expected count such as
    // 0.
    static int countOf(QQuickItem* list) { return list ? list->property("count").toInt() : -1; }

    // A StackView ignores the mouse while a page slides in.
    void waitForStacks()
    {
        // Both stacks must be idle before a click lands.
        for (const char* name : { "leftStack", "chapterStack" })
            QTRY_VERIFY(!item(name)->property("busy").toBool());
    }

    // Removes every "<...>" run. For example, "<b>САДАҚА</b> ҲАҚИДА" becomes "САДАҚА ҲАҚИДА".
    // Entities stay as they are.
    static QString plain(QString html) { return html.remove(QRegularExpression(QStringLiteral("<[^>]*>"))); }

    // Clicks the centre of target in window coordinates. A failed QVERIFY here returns only from
    // click, and the calling test goes on already marked as failed.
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
    // Rows are counted from the top of hadithList, scrolling when needed. The address is the text
    // of the row's hadithAddress child.
    QQuickItem* hadithRow(int index) { return rowOf(item("hadithList"), index); }
    QString address(int index) { return textOf(childNamed(hadithRow(index), "hadithAddress")); }
    QString bookTab() const { return textOf(object("bookTabText")); }
    QQuickItem* leftCurrent() const { return item("leftStack")->property("currentItem").value<QQuickItem*>(); }
    QQuickItem* chapterCurrent() const { return item("chapterStack")->property("currentItem").value<QQuickItem*>(); }

    // The field is emptied, then the word is typed one character at a time as key events carrying
    // text. The field therefore reacts as it does to real typing, including the minimum-length
    // check and the search start.
    void typeSearch(const QString& text)
    {
        QQuickItem* field = item("searchField");
        field->setProperty("text", QString());
        field->forceActiveFocus();
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, m_window, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    // 0 is the hadiths, 1 the intro and 2 an appendix.
    int contentView() const { return item("contentViews")->property("currentIndex").toInt(); }

    bool introToggleActive() const { return item("introToggle")->property("active").toBool(); }

private slots:
    // The slots run in this order and share one window, so one test's end state is the next test's
    // start. Reordering or removing a slot changes what the later tests see.
    void initTestCase();
    void cleanupTestCase();
    void opensTheLastBookAtTheLastPlace();
    void kitaabThenBaabThenHadiths();
    void arrowKeysWalkTheBaabs();
    void shortSearchWordsStartNoSearch();
    void searchPagesWithMore();
    void wordsThatLookLikeMarkupOrPatterns();
    void nightSwitchInTheDrawerRecoloursTheWindow();
    void arabicSearchMarksTheArabicText();
    void emptySearchBringsBackTheHadithPage();
    void bookmarkAHadith();
    void appendixLinkOpensOverTheList();
    void latinSwitchChangesTheVisibleTexts();
    void textSizeSliderAndKeys();
    void ctrlFFocusesTheSearch();
    void copyAHadithWithItsReference();
    void introToggleFollowsTheContent();
    void searchAcrossAllBooks();
    void allBooksScopeSearchesTheBooksOverTheIntroduction();
    void returnPressesTheButtonTheKeyboardIsOn();
    void ctrlGGoesToAHadith();
    void searchHitOverAnAppendixShowsTheHadith();
    void lastReadHeaderLeadsToTheStoredPlace();
    void aBookOpenedInLatinNamesItsPlaceInLatin();
    void aDamagedBookIsNotOpenedAndTheReaderIsTold();
    void anotherBookStartsAtItsOwnKitaabsAndItsSearchWaits();
    void searchOfABookWithADamagedIndexOffersItsDownload();
    void f1ShowsTheShortcutSheet();
    void closingStoresThePlace();
};
