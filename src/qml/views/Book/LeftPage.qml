// The navigation column: title, search box, and one of the intro list, the
// search results or the hadith page (table of contents and bookmarks).
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../../components"
import "../.."

Rectangle {
    id: leftPage
    objectName: "leftPage"
    color: Theme.pageColor

    signal menuRequested()

    // The open book's own name; the fixed text only when the book has none.
    property string bookName: qsTr("ZARUVED VEDIVAV")

    function refreshBookName() {
        var name = manager.currentBookName()
        bookName = name.length > 0 ? name.toUpperCase() : qsTr("ZARUVED VEDIVAV")
    }
    property string kitaabName: ""
    // The open book reads while its search index is built elsewhere.
    property bool bookPreparing: manager.isBookPreparing()
    property string searchKeyword: ""
    property int searchPageCounter: 1
    // The search scope: the open book, or every downloaded book (remembered by preferences).
    property bool searchAllBooks: typeof preferences.getSearchScope === "function" && preferences.getSearchScope() === 2
    readonly property bool kitaabListOnTop: chapterStack.currentItem === kitaabListPage
    readonly property bool searchHasFocus: search.field.activeFocus
    readonly property string bookTabText: kitaabListOnTop ? bookName : " << " + kitaabName.toUpperCase()

    function focusSearch() {
        search.focusField()
    }

    function showPage(page) {
        if (leftStack.depth === 0)
            leftStack.push(page)
        else if (leftStack.currentItem !== page)
            leftStack.replace(page)
    }

    function showHadithPage() {
        showPage(hadithPage)
    }

    function runSearch(keyword) {
        Theme.searchWord = manager.lat2Cyr(keyword)
        // Searching every book goes to the books also over the introduction,
        // where no book may be open yet; otherwise the introduction's articles are searched.
        if (Theme.pageTypeForSearch === 1 && !(searchAllBooks && keyword.length > 0)) {
            introductions.introItemListModelUpdate(keyword)
        } else if (keyword.length === 0) {
            manager.searchedHadithModelClear()
            if (typeof manager.allBooksSearchClear === "function")
                manager.allBooksSearchClear()
            showHadithPage()
        } else if (searchAllBooks) {
            // Runs off the window's thread; the page fills as the hits arrive.
            manager.allBooksSearch(Theme.searchWord)
            showPage(searchPage)
        } else {
            searchPageCounter = 1
            // The index holds the stored (Cyrillic) text, so a Latin word is looked up in Cyrillic.
            manager.searchedHadithModelUpdate(Theme.searchWord)
            showPage(searchPage)
        }
        searchKeyword = keyword
    }

    function loadMoreHits() {
        if (searchKeyword.length === 0)
            return
        if (searchAllBooks) {
            allBooksSearchModel.loadMore()
            return
        }
        searchPageCounter += 1
        manager.searchedHadithModelUpdateAppend(manager.lat2Cyr(searchKeyword), searchPageCounter)
    }

    // A newly opened book starts at its kitaab list: nothing of the previous
    // book's baabs or kitaab name stays in view.
    function resetNavigation() {
        if (chapterStack.depth > 1) {
            chapterStack.pop(null, StackView.Immediate)
            // An immediate pop runs no transition: the list would stay where
            // the last push slid it, out of sight.
            kitaabListPage.x = 0
        }
        kitaabName = ""
    }

    function showChapters() {
        swipe.currentIndex = 0
    }

    function openKitaab(kitaabId, name) {
        kitaabName = name
        if (chapterStack.currentItem !== baabListPage) {
            if (chapterStack.depth > 1)
                chapterStack.replace(baabListPage)
            else
                chapterStack.push(baabListPage)
        }
        baabListPage.scrollToTop()
    }

    function goToBookmark(kitaabId, name, baabId, hadithId) {
        showChapters()
        if (chapterStack.currentItem !== baabListPage) {
            if (chapterStack.depth > 1)
                chapterStack.replace(baabListPage)
            else
                chapterStack.push(baabListPage)
        }
        kitaabListPage.selectKitaab(kitaabId)
        kitaabName = name
        manager.updateBaabList(kitaabId)
        baabListPage.changeCurrentIndex(baabId)
        Theme.lastBaabId = baabId
        Theme.lastHadithId = hadithId
        manager.updateHadithListByBookmark(kitaabId, baabId, hadithId)
    }

    // Keyboard: the arrows walk the kitaab or baab list on top.
    function moveSelection(step) {
        if (leftStack.currentItem !== hadithPage || swipe.currentIndex !== 0)
            return
        if (chapterStack.currentItem === kitaabListPage)
            kitaabListPage.moveSelection(step)
        else if (chapterStack.currentItem === baabListPage)
            baabListPage.moveSelection(step)
    }

    Connections {
        target: introductions
        function onIntroPageRequested() {
            introductions.updateContentList(1)
            leftPage.showPage(introListPage)
        }
    }

    Connections {
        target: manager
        function onHadithListRequested() { leftPage.showHadithPage() }
        // Comes just before bookOpened, so the stored place is shown after the reset.
        function onKitaabLoaded() { leftPage.resetNavigation() }
        function onBookOpened() {
            leftPage.refreshBookName()
            leftPage.showHadithPage()
        }
        function onBookPreparingChanged(preparing) {
            leftPage.bookPreparing = preparing
            // A word typed while the book was prepared is looked up now.
            if (!preparing && leftPage.searchKeyword.length > 0 && !leftPage.searchAllBooks)
                leftPage.runSearch(leftPage.searchKeyword)
        }
    }
    Connections {
        target: preferences
        function onLanguageChanged() {
            leftPage.refreshBookName()
            // The typed words follow the alphabet like every other text on screen.
            if (search.text.length > 0)
                search.text = preferences.translit(search.text)
            leftPage.kitaabName = preferences.translit(leftPage.kitaabName)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        BurgerMenu {
            Layout.fillWidth: true
            onMenuClicked: leftPage.menuRequested()
        }
        Search {
            id: search
            Layout.fillWidth: true
            allBooks: leftPage.searchAllBooks
            preparing: leftPage.bookPreparing
            onSearched: leftPage.runSearch(text)
            onScopeToggled: {
                leftPage.searchAllBooks = allBooks
                preferences.updateSearchScope(allBooks ? 2 : 1)
                if (leftPage.searchKeyword.length > 0)
                    leftPage.runSearch(leftPage.searchKeyword)
            }
        }
        StackView {
            id: leftStack
            objectName: "leftStack"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
        }
        AppUpdater {
            Layout.fillWidth: true
        }
    }

    IntroItemListPage {
        id: introListPage
        visible: false
    }

    SearchPage {
        id: searchPage
        visible: false
        allBooks: leftPage.searchAllBooks
        onLoadMore: leftPage.loadMoreHits()
        // Opening a hit of another book shows that book's contents; the hits stay in view.
        onHitOpenedInAnotherBook: leftPage.showPage(searchPage)
    }

    Item {
        id: hadithPage
        objectName: "hadithPage"
        visible: false

        Rectangle {
            id: tabs
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            height: 40
            color: Theme.fonColorDark

            component TabButtonText: AbstractButton {
                id: tab
                property alias label: tabLabel
                width: tabs.width / 2
                height: tabs.height
                hoverEnabled: true
                contentItem: Label {
                    id: tabLabel
                    text: tab.text
                    color: Theme.onAccentColor
                    font.bold: true
                    font.pointSize: Theme.defaultSize - 1
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    color: tab.hovered ? Theme.fonColorDarker : "transparent"
                }
            }

            Row {
                anchors.fill: parent
                TabButtonText {
                    objectName: "bookTab"
                    text: leftPage.bookTabText
                    label.objectName: "bookTabText"
                    onClicked: {
                        // A click on the current book tab steps back from baabs to kitaabs.
                        if (swipe.currentIndex === 0) {
                            if (chapterStack.depth > 1)
                                chapterStack.pop()
                        } else {
                            swipe.currentIndex = 0
                        }
                    }
                }
                TabButtonText {
                    objectName: "bookmarkTab"
                    text: qsTr("ХАТЧЎП")
                    label.objectName: "bookmarkTabText"
                    onClicked: swipe.currentIndex = 1
                }
            }
            Rectangle {
                height: 3
                width: tabs.width / 2
                y: tabs.height - height
                x: swipe.currentIndex * width
                color: Theme.warningColor
                Behavior on x {
                    NumberAnimation { duration: 500; easing.type: Easing.OutBack }
                }
            }
        }

        SwipeView {
            id: swipe
            objectName: "tabSwipe"
            anchors.top: tabs.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            interactive: false
            clip: true

            StackView {
                id: chapterStack
                objectName: "chapterStack"
                initialItem: kitaabListPage
            }
            BookmarkPage {
                id: bookmarkPage
                onSelected: leftPage.goToBookmark(kitaabId, kitaabName, baabId, hadithId)
            }
        }
    }

    KitaabListPage {
        id: kitaabListPage
        visible: false
        onKitaabSelected: leftPage.openKitaab(kitaabId, name)
        onMuqaddimaRequested: chapterStack.push(bookMuqaddimaListPage)
        onAppendixRequested: chapterStack.push(appendixListPage)
    }

    BaabListPage {
        id: baabListPage
        visible: false
    }

    AppendixListPage {
        id: appendixListPage
        visible: false
    }

    BookMuqaddimaListPage {
        id: bookMuqaddimaListPage
        visible: false
    }
}
