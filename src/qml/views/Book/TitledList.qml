// A list of titled entries (intro articles, appendices, book introductions):
// optional number cell and title; choosing one emits `chosen` with its id.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "../.."

ListView {
    id: list
    property string idRole: "orderNumber"
    property bool showNumber: false
    signal chosen(int itemId)

    clip: true
    currentIndex: -1
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    delegate: ItemDelegate {
        id: row
        width: list.width
        height: Math.max(48, title.implicitHeight + 20)
        hoverEnabled: true
        padding: 0
        onClicked: {
            list.currentIndex = index
            list.chosen(model[list.idRole])
        }
        background: Rectangle {
            color: row.ListView.isCurrentItem || row.hovered ? Theme.fonColorLight : Theme.pageColor
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.fonColorLight }
        }
        contentItem: Item {
            Label {
                id: number
                visible: list.showNumber
                width: list.showNumber ? 42 : 4
                height: parent.height
                text: model[list.idRole] > 0 ? model[list.idRole] : ""
                color: Theme.accentTextColor
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            Label {
                id: title
                x: number.width + 8
                width: parent.width - x - 8
                anchors.verticalCenter: parent.verticalCenter
                text: Theme.htmlRemove(model.title)
                font.pointSize: Theme.defaultSize - 1
                font.bold: true
                wrapMode: Text.WordWrap
                color: Theme.textColor
            }
        }
    }
}
