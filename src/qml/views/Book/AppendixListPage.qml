// The book's appendices.
import QtQuick 2.15

Item {
    objectName: "appendixListPage"
    property alias list: list

    TitledList {
        id: list
        objectName: "appendixList"
        anchors.fill: parent
        model: appendixListModel
        idRole: "appendixId"
        onChosen: introductions.updateAppendixContent(itemId)
    }
}
