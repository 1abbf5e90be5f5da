// The content column: the tool bar and exactly one of the hadith list, an
// intro article, an appendix or a book introduction.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../.."

Rectangle {
    id: page
    objectName: "rightPage"
    color: Theme.pageColor

    readonly property int hadithView: 0
    readonly property int introView: 1
    readonly property int appendixView: 2
    readonly property int muqaddimaView: 3
    property alias currentView: views.currentIndex

    function show(view, searchType) {
        views.currentIndex = view
        Theme.pageTypeForSearch = searchType
    }

    Connections {
        target: manager
        function onBaabClicked(baabId, hadithId) { page.show(page.hadithView, 2) }
        function onHadithListRequested() { page.show(page.hadithView, 2) }
    }

    Connections {
        target: introductions
        function onIntroItemContentUpdated(content, introId) {
            introContent.show(content, introId)
            page.show(page.introView, 1)
        }
        function onAppendixContentUpdated(content, itemId) {
            appendixContent.show(content, itemId)
            page.show(page.appendixView, 3)
        }
        function onBMuqaddimaContentUpdated(content, itemId) {
            muqaddimaContent.show(content, itemId)
            page.show(page.muqaddimaView, 4)
        }
    }
    Connections {
        target: preferences
        function onLanguageChanged() {
            if (introContent.itemId > 0) {
                // Fetching the article again must not take the reader away from what is shown.
                var view = views.currentIndex
                var searchType = Theme.pageTypeForSearch
                introductions.updateContentList(introContent.itemId, Theme.searchWord)
                page.show(view, searchType)
            }
            if (manager.isBookLoaded() && appendixContent.itemId > 0)
                appendixContent.text = introductions.getAppendixContent(appendixContent.itemId)
            if (muqaddimaContent.itemId > 0)
                muqaddimaContent.text = introductions.getBMuqaddimaContent(muqaddimaContent.itemId)
        }
    }

    // A chosen search hit is shown whatever the content area showed before.
    Connections {
        target: Theme
        function onSearchHitShown() { page.show(page.hadithView, 2) }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TopMenu {
            Layout.fillWidth: true
        }

        StackLayout {
            id: views
            objectName: "contentViews"
            Layout.fillWidth: true
            Layout.fillHeight: true

            HadithListPage {
                id: hadithList
            }
            ContentView {
                id: introContent
                objectName: "introContent"
            }
            ContentView {
                id: appendixContent
                objectName: "appendixContent"
            }
            ContentView {
                id: muqaddimaContent
                objectName: "muqaddimaContent"
            }
        }
    }
}
