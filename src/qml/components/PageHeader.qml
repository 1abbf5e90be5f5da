// The coloured title bar of a pop-up page: an optional back arrow, the title
// and an optional close cross.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "../"

Rectangle {
    id: header
    property string title: ""
    property bool backVisible: false
    property bool closeVisible: true

    signal backClicked()
    signal closeClicked()

    implicitHeight: 52
    color: Theme.fonColorDark

    IconButton {
        id: back
        objectName: "pageBack"
        visible: header.backVisible
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        iconName: "arrow-left"
        onClicked: header.backClicked()
    }
    Label {
        objectName: "pageTitle"
        anchors.left: header.backVisible ? back.right : parent.left
        anchors.leftMargin: header.backVisible ? 8 : 16
        anchors.right: close.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: header.title
        color: Theme.onAccentColor
        font.bold: true
        font.pointSize: Theme.defaultSize + 2
        elide: Text.ElideRight
    }
    IconButton {
        id: close
        objectName: "pageClose"
        visible: header.closeVisible
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        iconName: "close"
        onClicked: header.closeClicked()
    }
}
