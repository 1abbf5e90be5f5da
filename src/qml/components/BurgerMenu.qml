// The head of the navigation column: the burger button that opens the drawer
// and the program's title.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "../"

Rectangle {
    id: burger
    signal menuClicked()
    implicitHeight: 56
    color: Theme.fonColorDark

    IconButton {
        id: button
        objectName: "burgerButton"
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        iconName: "menu"
        iconSize: 26
        onClicked: burger.menuClicked()
    }
    Label {
        anchors.left: button.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: qsTr("«Равсал»")
        font.family: "Monotype Corsiva"
        font.pointSize: 22
        color: Theme.brandColor
        elide: Text.ElideRight
    }
}
