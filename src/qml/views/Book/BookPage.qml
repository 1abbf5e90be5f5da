// The reading area: the navigation column on the left, the content column on
// the right, and the about pop-up.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../../components"
import "../"
import "../.."

Item {
    id: bookPage
    objectName: "bookPage"

    signal menuRequested()
    // The window's message box, for the news pop-up's errors.
    property var messages: null
    // While the reader types or drags, the arrow keys belong to that control.
    readonly property bool editing: leftPage.searchHasFocus

    function moveSelection(step) {
        leftPage.moveSelection(step)
    }

    function showAbout() {
        aboutPopup.open()
    }
    // The hadith inside its baab, with the navigation moved to that kitaab and baab.
    function goToHadith(kitaabId, kitaabName, baabId, hadithId) {
        leftPage.goToBookmark(kitaabId, Theme.htmlRemove(kitaabName), baabId, hadithId)
    }

    function focusSearch() {
        leftPage.focusSearch()
    }
    function changeTextSize(step) {
        var size = Math.max(1, Math.min(10, Theme.getHadithSize() + step))
        Theme.setHadithSize(size)
        preferences.updateDefaultTextSize(size)
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        LeftPage {
            id: leftPage
            Layout.preferredWidth: 350
            Layout.fillHeight: true
            onMenuRequested: bookPage.menuRequested()
        }
        Rectangle {
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            color: Theme.lineColor
        }
        RightPage {
            id: rightPage
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }

    NewsPopup {
        parent: Overlay.overlay
        messages: bookPage.messages
    }

    Popup {
        id: aboutPopup
        objectName: "aboutPopup"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(680, bookPage.width - 40)
        height: Math.min(550, bookPage.height - 40)
        modal: true
        padding: 0
        AboutPage {
            anchors.fill: parent
            onCloseRequested: aboutPopup.close()
        }
    }
}
