// The book's own introductions.
import QtQuick 2.15

Item {
    objectName: "bookMuqaddimaListPage"
    property alias list: list

    TitledList {
        id: list
        objectName: "bookMuqaddimaList"
        anchors.fill: parent
        model: bookMuqaddimaListModel
        idRole: "muqaddimaId"
        onChosen: introductions.updateBMuqaddimaContent(itemId)
    }
}
