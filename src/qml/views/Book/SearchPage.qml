// The search results: the number found, the hits with their place in the
// book, and "Кўпроқ" while more pages remain. Hits across all books come
// under a heading per book.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "../.."

Item {
    id: page
    objectName: "searchPage"
    property alias list: list
    property int totalRows: 0
    // The open book's search met a damaged page (manager gives a count below 0):
    // saying that nothing was found would not be true.
    readonly property bool bookDamaged: !allBooks && totalRows < 0
    // The hits of every downloaded book (allBooksSearchModel) instead of the open one.
    property bool allBooks: false
    readonly property bool hasMore: allBooks ? allBooksSearchModel.hasMore
                                             : list.count > 0 && totalRows > list.count
    signal loadMore()
    signal hitOpenedInAnotherBook()

    function openHit(hit) {
        if (!allBooks) {
            Theme.setBaabNum(hit.baabOrder)
            Theme.setKitaabNum(hit.kitaabOrder)
            manager.updateHadithListByHadithId(hit.hadithId)
        } else {
            var otherBook = hit.bookId !== Theme.lastBookDb
            if (!manager.openHadith(hit.bookId, hit.hadithId)) {
                if (typeof mainWindow !== "undefined")
                    mainWindow.messageBox.error(qsTr("Китоб файли йўқ, шикастланган ёки уни ўқиб бўлмайди. Китобни қайта юклаб олинг."))
                return
            }
            Theme.lastBookDb = hit.bookId
            // Opening the book set the numbers of its first baab; the hit's own go last.
            Theme.setBaabNum(hit.baabOrder)
            Theme.setKitaabNum(hit.kitaabOrder)
            if (otherBook)
                page.hitOpenedInAnotherBook()
        }
        // The hit is the reading place now, whichever way the reader leaves it: quit,
        // another computer, the next start.
        Theme.lastBaabId = hit.baabId
        Theme.lastHadithId = hit.hadithId
        Theme.clearHeader()
        Theme.searchHitShown()
    }

    Connections {
        target: manager
        function onUpdateSearchedRows(rows) { page.totalRows = rows }
    }

    Label {
        id: resultLine
        objectName: "searchResultLine"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        padding: 10
        text: page.allBooks && (allBooksSearchModel.busy || allBooksSearchModel.total < 0)
              ? qsTr("Барча китоблардан изланмоқда...")
              : page.bookDamaged ? qsTr("Китоб файлининг бир қисми шикастланган, ундан излаб бўлмайди. Китобни қайта юклаб олинг.")
              : list.count === 0 ? qsTr("Ushbu so'z bo'yicha ma'lumot topilmadi")
                                 : qsTr("Topilgan mavzular ") + (page.allBooks ? allBooksSearchModel.total : page.totalRows)
        color: page.bookDamaged ? Theme.errorTextColor : Theme.accentTextColor
        font.bold: true
        wrapMode: Text.WordWrap
    }

    ListView {
        id: list
        objectName: "searchList"
        anchors.top: resultLine.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        model: page.allBooks ? allBooksSearchModel : searchedHadithModel
        section.property: page.allBooks ? "bookName" : ""
        section.criteria: ViewSection.FullString
        section.delegate: Rectangle {
            objectName: "searchBookHeading"
            width: list.width
            height: bookHeading.implicitHeight
            color: Theme.fonColorDark
            Label {
                id: bookHeading
                width: parent.width
                padding: 8
                text: section
                color: Theme.onAccentColor
                font.bold: true
                elide: Text.ElideRight
            }
        }
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar {}
        onAtYEndChanged: {
            // Pulling past the end asks for the next page as the button does.
            if (atYEnd && dragging && page.hasMore)
                page.loadMore()
        }

        delegate: ItemDelegate {
            id: hit
            width: list.width
            hoverEnabled: true
            padding: 0
            height: hitColumn.height + 16
            onClicked: page.openHit(model)
            background: Rectangle {
                color: hit.hovered ? Theme.fonColorLight : Theme.pageColor
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Theme.fonColorLight
                }
            }
            contentItem: Item {
                Label {
                    id: position
                    width: 36
                    y: 8
                    text: index + 1
                    color: Theme.accentTextColor
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                }
                Column {
                    id: hitColumn
                    x: position.width + 4
                    y: 8
                    width: parent.width - x - 8
                    spacing: 2
                    Label {
                        objectName: "searchHitHead"
                        width: parent.width
                        text: String(model.kitaabName).trim() + ". " + String(model.baabName).replace(/<br>|\n/, "")
                        textFormat: Text.StyledText
                        font.bold: true
                        font.pointSize: Theme.defaultSize - 2
                        color: Theme.textColor
                        wrapMode: Text.WordWrap
                    }
                    Label {
                        width: parent.width
                        text: model.hadithName
                        textFormat: Text.StyledText
                        font.pointSize: Theme.defaultSize - 2
                        color: Theme.textColorLight
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
            }
        }

        footer: Item {
            width: list.width
            height: page.hasMore ? 56 : 0
            Button {
                id: moreButton
                objectName: "moreButton"
                anchors.centerIn: parent
                visible: page.hasMore
                text: qsTr("Кўпроқ")
                onClicked: page.loadMore()
            }
        }
    }
}
