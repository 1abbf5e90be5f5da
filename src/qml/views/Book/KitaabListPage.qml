// The table of contents: the book's kitaabs, with the book's introduction
// above and the appendices below.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "../../components"
import "../.."

Item {
    id: page
    objectName: "kitaabListPage"

    property alias list: list
    property bool hasMuqaddima: false

    signal kitaabSelected(int kitaabId, string name)
    signal muqaddimaRequested()
    signal appendixRequested()

    function openKitaab(index) {
        if (index < 0 || index >= list.count)
            return
        list.currentIndex = index
        var kitaabId = chapterModel.get(index, 257) // 257: the kitaabId role (Qt.UserRole + 1)
        var name = chapterModel.get(index)
        page.kitaabSelected(kitaabId, name)
        manager.updateBaabList(kitaabId)
        manager.updateHadithListByKitaabId(kitaabId)
        Theme.lastBaabId = subChapterModel.getIdByIndex(0)
        Theme.setBaabNum(subChapterModel.getOrderNumberByIndex(0))
    }

    function selectKitaab(kitaabId) {
        var index = chapterModel.getIndexById(kitaabId)
        list.currentIndex = index
        if (index >= 0)
            list.positionViewAtIndex(index, ListView.Contain)
    }

    function moveSelection(step) {
        var next = Math.max(0, Math.min(list.count - 1, list.currentIndex + step))
        list.currentIndex = next
        list.positionViewAtIndex(next, ListView.Contain)
    }

    Connections {
        target: manager
        function onKitaabLoaded() {
            page.hasMuqaddima = introductions.existBookMuqaddima()
            list.currentIndex = -1
            list.positionViewAtBeginning()
        }
    }

    ListView {
        id: list
        objectName: "kitaabList"
        anchors.fill: parent
        clip: true
        model: chapterModel
        currentIndex: -1
        focus: true
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        Keys.onReturnPressed: page.openKitaab(currentIndex)

        header: ItemDelegate {
            objectName: "muqaddimaRow"
            width: list.width
            height: page.hasMuqaddima ? 60 : 0
            visible: page.hasMuqaddima
            onClicked: {
                list.currentIndex = -1
                introductions.initBMuqaddimaModel()
                page.muqaddimaRequested()
            }
            background: Rectangle { color: parent.hovered ? Theme.hoverColor : Theme.pageColor }
            contentItem: Label {
                // Opens the book's introduction, and says so.
                text: qsTr("КИТОБ МУҚАДДИМАСИ")
                font.bold: true
                color: Theme.accentTextColor
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }

        footer: ItemDelegate {
            objectName: "appendixRow"
            width: list.width
            height: 60
            visible: list.count > 0
            onClicked: {
                list.currentIndex = -1
                introductions.initAppendixModel()
                page.appendixRequested()
            }
            background: Rectangle { color: parent.hovered ? Theme.hoverColor : Theme.pageColor }
            contentItem: Label {
                text: qsTr("ИЛОВАЛАР")
                font.bold: true
                color: Theme.accentTextColor
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }

        delegate: ItemDelegate {
            id: row
            width: list.width
            height: Math.max(64, texts.height + 16)
            hoverEnabled: true
            onClicked: page.openKitaab(index)
            padding: 0
            background: Rectangle {
                color: row.ListView.isCurrentItem || row.hovered ? Theme.fonColorLight : Theme.pageColor
                border.color: row.hovered ? Theme.hoverColor : "transparent"
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Theme.fonColorLight
                }
            }
            contentItem: Item {
                Rectangle {
                    id: numberCell
                    width: 50
                    height: parent.height
                    color: Theme.fonColorLight
                    Label {
                        anchors.centerIn: parent
                        text: model.orderNumber
                        color: Theme.accentTextColor
                        font.bold: true
                    }
                }
                Column {
                    id: texts
                    x: numberCell.width + 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - x - 10
                    spacing: 2
                    Label {
                        width: parent.width
                        text: model.arTitle
                        textFormat: Text.RichText
                        font.family: "me_quran2"
                        font.pointSize: Theme.defaultSize + 2
                        horizontalAlignment: Text.AlignRight
                        wrapMode: Text.WordWrap
                        color: Theme.textColor
                    }
                    Label {
                        objectName: "kitaabTitle"
                        width: parent.width
                        text: model.uzTitlePlain
                        font.bold: true
                        font.pointSize: Theme.defaultSize - 1
                        wrapMode: Text.WordWrap
                        color: Theme.textColor
                    }
                }
            }
        }
    }
}
