// The general introduction's articles; readable before any book is opened.
import QtQuick 2.15
import "../.."

Item {
    id: page
    objectName: "introListPage"
    property alias list: list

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
