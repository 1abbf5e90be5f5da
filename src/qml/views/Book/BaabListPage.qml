// The baabs of the chosen kitaab.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "../.."

Item {
    id: page
    objectName: "baabListPage"
    property alias list: list

    function openBaab(index) {
        if (index < 0 || index >= list.count)
            return
        list.currentIndex = index
        var baabId = subChapterModel.getIdByIndex(index)
        manager.updateHadithList(baabId)
        Theme.lastBaabId = baabId
        Theme.lastHadithId = 0
    }

    function changeCurrentIndex(baabId) {
        var index = subChapterModel.getIndexById(baabId)
        list.currentIndex = index
        if (index >= 0)
            list.positionViewAtIndex(index, ListView.Contain)
    }

    function scrollToTop() {
        list.currentIndex = -1
        list.positionViewAtBeginning()
    }

    function moveSelection(step) {
        var next = Math.max(0, Math.min(list.count - 1, list.currentIndex + step))
        if (next !== list.currentIndex || list.currentIndex < 0) {
            openBaab(next)
            list.positionViewAtIndex(next, ListView.Contain)
        }
    }

    ListView {
        id: list
        objectName: "baabList"
        anchors.fill: parent
        clip: true
        model: subChapterModel
        currentIndex: -1
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        delegate: ItemDelegate {
            id: row
            width: list.width
            height: Math.max(48, title.implicitHeight + 20)
            hoverEnabled: true
            padding: 0
            onClicked: page.openBaab(index)
            background: Rectangle {
                color: row.ListView.isCurrentItem || row.hovered ? Theme.fonColorLight : Theme.pageColor
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Theme.fonColorLight
                }
            }
            contentItem: Item {
                Label {
                    id: number
                    width: 42
                    height: parent.height
                    text: model.orderNumber > 0 ? model.orderNumber : ""
                    color: Theme.accentTextColor
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                Label {
                    id: title
                    objectName: "baabTitle"
                    x: number.width + 8
                    width: parent.width - x - 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: Theme.htmlRemove(model.uzTitlePlain)
                    font.bold: true
                    font.pointSize: Theme.defaultSize - 2
                    wrapMode: Text.WordWrap
                    color: Theme.textColor
                }
            }
        }
    }
}
