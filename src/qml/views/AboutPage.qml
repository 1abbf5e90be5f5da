// About the program: the text comes from the program itself, in the reader's alphabet.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../components"
import "../"

Rectangle {
    id: about
    signal closeRequested()
    color: Theme.pageColor

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            color: Theme.fonColorDark
            Label {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.right: close.left
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("«Равсал» дастури ҳақида")
                color: Theme.onAccentColor
                font.pointSize: Theme.defaultSize + 2
                font.bold: true
                elide: Text.ElideRight
            }
            IconButton {
                id: close
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                iconName: "close"
                onClicked: about.closeRequested()
            }
        }
        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: info.implicitHeight + 32
            ScrollBar.vertical: ScrollBar {}
            Label {
                id: info
                x: 16
                y: 16
                width: parent.width - 32
                text: about.visible ? updates.getSoftInfo() : ""
                textFormat: Text.RichText
                wrapMode: Text.WordWrap
                color: Theme.textColor
                font.pointSize: Theme.defaultSize
                onLinkActivated: manager.openExternalLink(link)
            }
        }
    }
}
