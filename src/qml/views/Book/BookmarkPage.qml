// The bookmarks, grouped by kitaab, with the last-read place on top. Once the
// book is open and the last place is known, the reader is taken there.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "../../components"
import "../.."

Item {
    id: page
    objectName: "bookmarkPage"
    property alias list: list

    property string lastReadText: ""
    property int lastKitaabId: 0
    property string lastKitaabName: ""
    property int lastKitaabOrder: 0
    property int lastBaabOrder: 0
    // The stored place as read at the start; Theme.lastBaabId and
    // Theme.lastHadithId follow the reader from then on.
    property int lastBaabId: 0
    property int lastHadithId: 0
    property bool bookOpened: false
    property bool lastPositionKnown: false
    property bool lastPositionRead: false

    signal selected(int kitaabId, string kitaabName, int baabId, int hadithId)

    function goTo(kitaabId, kitaabName, baabId, hadithId, kitaabOrder, baabOrder) {
        Theme.setKitaabNum(kitaabOrder)
        Theme.setBaabNum(baabOrder)
        page.selected(kitaabId, Theme.htmlRemove(kitaabName), baabId, hadithId)
    }

    function goToLastRead() {
        if (lastKitaabId > 0 && lastBaabId > 0)
            goTo(lastKitaabId, lastKitaabName, lastBaabId, lastHadithId, lastKitaabOrder, lastBaabOrder)
    }

    // The stored place is read once per opened book, whether or not the book
    // has bookmarks; a place outside the open book is none, and so is the place
    // stored for another book (their baab ids may well coincide).
    function readLastPosition() {
        if (lastPositionRead)
            return
        lastPositionRead = true
        // Nothing of the previously open book's place stays in the header.
        lastReadText = ""
        lastKitaabId = 0
        lastBaabId = 0
        lastHadithId = 0
        // The book's own place (kept per book, and brought by a sync from the
        // reader's other computers); none for a book read nowhere yet.
        var place = sync.getBookPlace()
        Theme.lastBaabId = place.baabId
        Theme.lastHadithId = place.hadithId
        if (Theme.lastBaabId <= 0)
            return
        var mark = manager.getBookmark(Theme.lastBaabId, Theme.lastHadithId)
        if (!mark || mark.kitaabId <= 0) {
            if (mark)
                mark.destroy()
            return
        }
        lastBaabId = Theme.lastBaabId
        lastHadithId = Theme.lastHadithId
        lastKitaabId = mark.kitaabId
        // Stored in Cyrillic: shown, and named on the kitaab tab, in the reader's alphabet.
        lastKitaabName = preferences.translit(Theme.htmlRemove(mark.kitaabName))
        lastKitaabOrder = mark.kitaabOrderNumber
        lastBaabOrder = mark.baabOrderNumber
        lastReadText = lastKitaabName.toUpperCase() + ", " + mark.baabOrderNumber + qsTr("-боб, ")
                + (Theme.lastHadithId === 0 ? qsTr("кириш") : mark.hadithOrderNumber + qsTr("-ҳадис"))
        mark.destroy()
        lastPositionKnown = true
        jumpWhenReady()
    }

    function jumpWhenReady() {
        if (bookOpened && lastPositionKnown) {
            bookOpened = false
            goToLastRead()
        }
    }

    Connections {
        target: manager
        function onBookOpened() {
            page.bookOpened = true
            page.lastPositionRead = false
            page.lastPositionKnown = false
            page.readLastPosition()
            page.jumpWhenReady()
        }
    }
    Connections {
        target: preferences
        function onLanguageChanged() {
            if (!manager.isBookLoaded())
                return
            manager.updateBookMarkList()
            page.lastReadText = preferences.translit(page.lastReadText)
        }
    }

    ListView {
        id: list
        objectName: "bookmarkList"
        anchors.fill: parent
        clip: true
        model: bookmarkModel
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        header: ItemDelegate {
            objectName: "lastReadHeader"
            width: list.width
            height: lastColumn.height + 20
            onClicked: page.goToLastRead()
            background: Rectangle {
                color: Theme.noteColor
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.warningColor }
            }
            contentItem: Item {}
            Column {
                id: lastColumn
                x: 12
                y: 10
                width: parent.width - 24
                spacing: 2
                Label {
                    text: qsTr("Охирги ўқилган")
                    font.bold: true
                    color: Theme.accentTextColor
                }
                Label {
                    objectName: "lastReadText"
                    width: parent.width
                    text: page.lastReadText
                    visible: text.length > 0
                    wrapMode: Text.WordWrap
                    color: Theme.textColor
                }
            }
        }

        section.property: "kitaabName"
        section.criteria: ViewSection.FullString
        section.delegate: Rectangle {
            width: list.width
            height: sectionLabel.implicitHeight + 12
            color: Theme.fonColorLight
            Label {
                id: sectionLabel
                anchors.verticalCenter: parent.verticalCenter
                x: 10
                width: parent.width - 20
                text: Theme.htmlRemove(section)
                font.bold: true
                color: Theme.accentTextColor
                wrapMode: Text.WordWrap
            }
        }

        delegate: ItemDelegate {
            id: row
            objectName: "bookmarkRow"
            width: list.width
            height: Math.max(44, rowColumn.implicitHeight + 16)
            hoverEnabled: true
            onClicked: page.goTo(model.kitaabId, model.kitaabName, model.baabId, model.hadithId,
                                 model.kitaabOrderNumber, model.baabOrderNumber)
            background: Rectangle { color: row.hovered ? Theme.hoverColor : Theme.pageColor }
            contentItem: Column {
                id: rowColumn
                spacing: 4
                Row {
                    spacing: 6
                    Icon {
                        name: model.isBookmarked ? "bookmark" : "note-text-outline"
                        size: 16
                        color: Theme.accentTextColor
                    }
                    Label {
                        objectName: "bookmarkRowText"
                        text: model.baabOrderNumber + qsTr("-боб, ") + model.hadithOrderNumber + qsTr("-ҳадис")
                        color: Theme.textColor
                    }
                }
                Label {
                    objectName: "bookmarkRowNote"
                    visible: model.note.length > 0
                    width: row.width - 24
                    text: model.note
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    color: Theme.hintColor
                    font.pointSize: Theme.defaultSize - 1
                }
            }
        }

        footer: ItemDelegate {
            objectName: "exportNotes"
            width: list.width
            height: 44
            visible: list.count > 0
            onClicked: {
                var file = notesExport.chooseExportFile()
                if (String(file).length === 0)
                    return
                notesExport.exportNotes(file)
            }
            contentItem: Row {
                spacing: 8
                Icon {
                    name: "file-export-outline"
                    size: 18
                    color: Theme.accentTextColor
                }
                Label {
                    text: qsTr("Хатчўп ва изоҳларни файлга ёзиш")
                    color: Theme.accentTextColor
                }
            }
        }
    }
}
