// The publisher's news: date and title of each item; a click opens it.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../../components"
import "../.."

Rectangle {
    id: page
    objectName: "newsList"
    color: Theme.pageColor
    property bool busy: false

    signal closeRequested()
    signal newsChosen(int newsId, string title, string date)

    function focusList() { list.forceActiveFocus() }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        PageHeader {
            Layout.fillWidth: true
            title: qsTr("Янгиликлар саҳифаси")
            onCloseClicked: page.closeRequested()
        }
        ListView {
            id: list
            objectName: "newsListView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: newsListModel
            ScrollBar.vertical: ScrollBar {}
            focus: true
            keyNavigationEnabled: true
            Keys.onReturnPressed: currentItem && currentItem.clicked()
            Keys.onEnterPressed: currentItem && currentItem.clicked()
            delegate: ItemDelegate {
                width: list.width
                highlighted: ListView.isCurrentItem && list.activeFocus
                height: Math.max(56, row.implicitHeight + 20)
                onClicked: page.newsChosen(model.newsId, model.title, model.addOn)
                contentItem: RowLayout {
                    id: row
                    spacing: 12
                    Icon {
                        name: "calendar"
                        size: 22
                        color: Theme.accentTextColor
                        Layout.preferredWidth: 26
                    }
                    Label {
                        text: model.addOn
                        color: Theme.hintColor
                        font.pointSize: Theme.littleSize
                    }
                    Label {
                        Layout.fillWidth: true
                        text: model.title
                        color: Theme.textColor
                        wrapMode: Text.WordWrap
                        font.pointSize: Theme.defaultSize
                    }
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Theme.lineColor
                }
            }
        }
    }
    Label {
        objectName: "newsEmpty"
        anchors.centerIn: parent
        visible: list.count === 0 && !page.busy
        text: qsTr("Янгиликлар мавжуд эмас")
        color: Theme.hintColor
    }
    BusyIndicator {
        anchors.centerIn: parent
        running: page.busy
        visible: running
    }
}
