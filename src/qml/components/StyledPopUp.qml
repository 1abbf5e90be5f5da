// The modal book-selection dialog: a stack of pages (shelf, book detail and,
// later, the account pages) centred in its parent.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "../"

Popup {
    id: popup
    objectName: "bookPopup"
    property alias stack: stack
    property alias initialItem: stack.initialItem

    width: Math.min(680, parent ? parent.width : 680)
    height: Math.min(550, parent ? parent.height : 550)
    anchors.centerIn: parent
    modal: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        color: Theme.popupColor
        radius: 4
        border.color: Theme.lineColor
    }

    StackView {
        id: stack
        objectName: "popupStack"
        anchors.fill: parent
        clip: true
    }
}
