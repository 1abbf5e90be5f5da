// The search box of the navigation column. Emits `searched` on Return, on the
// magnifier, and whenever the text becomes empty or longer than three letters.
// The book button beside it switches between the open book and all books.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "../"

Rectangle {
    id: search
    objectName: "searchBox"
    property alias text: field.text
    property alias field: field
    // Search every downloaded book instead of the open one.
    property bool allBooks: false
    // The open book's search index is being built: its search waits.
    property bool preparing: false
    signal searched(string text)
    signal scopeToggled(bool allBooks)

    function focusField() {
        field.forceActiveFocus()
        field.selectAll()
    }

    implicitHeight: 44
    color: Theme.fonColorDarker

    IconButton {
        id: magnifier
        objectName: "searchButton"
        anchors.left: parent.left
        anchors.leftMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        iconName: "magnify"
        iconSize: 22
        onClicked: search.searched(field.text.trim())
    }

    TextField {
        id: field
        objectName: "searchField"
        anchors.left: magnifier.right
        anchors.right: scope.left
        anchors.verticalCenter: parent.verticalCenter
        // Short enough for the narrow box at any text size; the tab above names the book.
        placeholderText: search.preparing && !search.allBooks ? qsTr("Тайёрланмоқда…") : qsTr("Излаш")
        readOnly: search.preparing && !search.allBooks
        placeholderTextColor: Theme.onAccentColor
        color: Theme.onAccentColor
        selectByMouse: true
        font.pointSize: Theme.defaultSize
        background: Item {}
        onAccepted: search.searched(text.trim())
        onTextChanged: {
            var trimmed = text.trim()
            if (trimmed.length === 0 || trimmed.length > 3)
                search.searched(trimmed)
        }
    }

    IconButton {
        id: scope
        objectName: "searchScope"
        anchors.right: clear.left
        anchors.verticalCenter: parent.verticalCenter
        iconName: search.allBooks ? "book-multiple" : "book-open-page-variant"
        iconSize: 20
        ToolTip.visible: hovered
        ToolTip.delay: 500
        ToolTip.text: search.allBooks ? qsTr("Барча китоблардан излаш") : qsTr("Шу китобдан излаш")
        Accessible.name: ToolTip.text
        onClicked: search.scopeToggled(!search.allBooks)
    }

    IconButton {
        id: clear
        objectName: "searchClear"
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        iconName: "close"
        iconSize: 20
        visible: field.text.length > 0
        onClicked: field.clear()
    }
}
