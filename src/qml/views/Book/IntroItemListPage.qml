// The general introduction's articles; readable before any book is opened.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "../.."

Item {
    id: page
    objectName: "introListPage"
    property alias list: list

    // A search of the articles that found none says so, instead of an empty column.
    Label {
        id: nothingFound
        objectName: "introNothingFound"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        padding: 10
        visible: list.count === 0 && Theme.searchWord.length > 0
        text: qsTr("Бу сўз бўйича мақола топилмади")
        color: Theme.accentTextColor
        font.bold: true
        wrapMode: Text.WordWrap
    }

    TitledList {
        id: list
        objectName: "introList"
        anchors.fill: parent
        model: introItemListModel
        idRole: "orderNumber"
        showNumber: true
        onChosen: introductions.updateContentList(itemId, Theme.searchWord)
    }
}
