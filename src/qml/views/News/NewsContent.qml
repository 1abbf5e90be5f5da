// One news item: title, date and its rich text.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../../components"
import "../.."

Rectangle {
    id: page
    objectName: "newsContent"
    color: Theme.pageColor
    property string title: ""
    property string date: ""
    property string content: ""

    signal backRequested()
    signal closeRequested()

    // Backspace leads back to the list.
    Keys.onPressed: function (event) {
        if (event.key === Qt.Key_Backspace) {
            page.backRequested()
            event.accepted = true
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        PageHeader {
            Layout.fillWidth: true
            title: qsTr("Янгиликлар сахифаси")
            backVisible: true
            onBackClicked: page.backRequested()
            onCloseClicked: page.closeRequested()
        }
        Flickable {
            id: contentFlick
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: column.implicitHeight + 40
            ScrollBar.vertical: ScrollBar {}
            ColumnLayout {
                id: column
                x: 20
                y: 20
                width: contentFlick.width - 40
                spacing: 8
                Label {
                    objectName: "newsTitle"
                    Layout.fillWidth: true
                    text: page.title
                    font.bold: true
                    font.pointSize: Theme.defaultSize + 2
                    wrapMode: Text.WordWrap
                    color: Theme.textColor
                }
                Label {
                    text: page.date
                    color: Theme.hintColor
                    font.pointSize: Theme.littleSize
                }
                Label {
                    objectName: "newsText"
                    Layout.fillWidth: true
                    text: page.content
                    textFormat: Text.RichText
                    wrapMode: Text.WordWrap
                    color: Theme.textColor
                    font.pointSize: Theme.defaultSize
                    onLinkActivated: manager.openExternalLink(link)
                }
            }
        }
    }
}
