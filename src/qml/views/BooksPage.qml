// The shelf in the book-selection pop-up: the books the server offers with
// cover, name, description and price; a click asks for the book's details.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import downloads 1.0
import "../components"
import "../"

Rectangle {
    id: page
    objectName: "booksPage"
    color: Theme.pageColor

    signal closeRequested()

    property bool loading: false

    // The keyboard lands on the grid: arrows choose a book, Return opens it.
    function focusGrid() { grid.forceActiveFocus() }

    function loadBooks() {
        noConnection.visible = false
        loading = true
        library.requestBookList()
    }

    Connections {
        target: library
        function onBookListRequestFinished(success) {
            library.updateBookListModel()
            page.loading = false
            noConnection.visible = grid.count === 0
        }
        function onBookListRequestFailed(error) {
            page.loading = false
            noConnection.visible = true
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            color: Theme.fonColorDark
            Label {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.right: closeButton.left
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("«Равсал» рўйхати")
                color: Theme.onAccentColor
                font.bold: true
                font.pointSize: Theme.defaultSize + 2
                elide: Text.ElideRight
            }
            IconButton {
                id: closeButton
                objectName: "booksClose"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                iconName: "close"
                onClicked: page.closeRequested()
            }
        }

        GridView {
            id: grid
            objectName: "booksGrid"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 20
            clip: true
            model: bookModel
            cellWidth: width
            cellHeight: 250
            ScrollBar.vertical: ScrollBar {}
            focus: true
            keyNavigationEnabled: true
            Keys.onReturnPressed: openCurrent()
            Keys.onEnterPressed: openCurrent()
            function openCurrent() {
                if (!page.loading && currentItem)
                    library.requestBookInfo(currentItem.bookId)
            }
            delegate: ItemDelegate {
                readonly property int bookId: model.bookId
                width: grid.cellWidth
                height: grid.cellHeight - 10
                onClicked: {
                    if (!page.loading)
                        library.requestBookInfo(model.bookId)
                }
                background: Rectangle {
                    color: parent.hovered ? Theme.fonColorLight : Theme.pageColor
                    border.color: parent.GridView.isCurrentItem && grid.activeFocus ? Theme.accentTextColor : Theme.lineColor
                    border.width: parent.GridView.isCurrentItem && grid.activeFocus ? 2 : 1
                    radius: 4
                }
                contentItem: RowLayout {
                    spacing: 16
                    Image {
                        Layout.preferredWidth: 150
                        Layout.fillHeight: true
                        source: model.imagePath
                        // A picture from the network is decoded at the size shown, never larger.
                        sourceSize.width: 300
                        sourceSize.height: 400
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Label {
                            Layout.fillWidth: true
                            text: model.name
                            font.bold: true
                            font.pointSize: Theme.defaultSize + 1
                            wrapMode: Text.WordWrap
                            color: Theme.textColor
                        }
                        Label {
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            text: model.description
                            wrapMode: Text.WordWrap
                            elide: Text.ElideRight
                            color: Theme.textColorLight
                        }
                        // Every book says where it stands: on its way, downloaded, bought, free, or its price.
                        Label {
                            objectName: "bookState"
                            readonly property int download: model.downloadState
                            text: download === Downloads.Waiting ? qsTr("Юклаш навбатида")
                                  : download === Downloads.Transferring ? (model.downloadPercent >= 0 ? qsTr("Юкланмоқда: %1%").arg(model.downloadPercent) : qsTr("Юкланмоқда…"))
                                  : download === Downloads.Preparing ? qsTr("Тайёрланмоқда…")
                                  : download === Downloads.Failed ? qsTr("Юклаб бўлмади")
                                  : model.isDownloaded ? qsTr("Юкланган")
                                  : model.price === 0 ? qsTr("Бепул")
                                  : model.isBought ? qsTr("Сотиб олинган")
                                  : Theme.formatPrice(model.price) + qsTr(" сўм")
                            color: download === Downloads.Failed ? Theme.errorTextColor
                                   : download !== Downloads.None || model.isDownloaded || model.isBought ? Theme.textColorLight : Theme.accentTextColor
                            font.bold: true
                        }
                    }
                }
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: page.loading
        visible: running
    }

    ColumnLayout {
        id: noConnection
        objectName: "noConnection"
        visible: false
        anchors.centerIn: parent
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Интернетга уланганмисиз?")
            color: Theme.textColor
        }
        Label {
            objectName: "noConnectionRetry"
            Layout.alignment: Qt.AlignHCenter
            text: "<a href='#'>" + qsTr("Қайта уриниш") + "</a>"
            textFormat: Text.StyledText
            linkColor: Theme.accentTextColor
            onLinkActivated: {
                noConnection.visible = false
                page.loadBooks()
            }
        }
    }
}
