// The hadiths of one baab under the kitaab and baab headers, with the search
// words highlighted, bookmarks, and appendix links opening over the list.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "../../components"
import "../../js/Highlight.js" as Highlight
import "../.."

Item {
    id: page
    objectName: "hadithListPage"
    property alias list: list
    // The search words in the reader's alphabet, markup removed.
    readonly property string highlightWords: Theme.searchWord.length > 0 ? preferences.translit(Theme.searchWord) : ""

    function showKitaabHeader(kitaabId) {
        if (!manager.isBookLoaded())
            return
        var item = manager.getKitaabItem(kitaabId)
        Theme.currentKitaab = item.uzTitle
        Theme.currentKitaabComment = item.comment
        Theme.currentArabicKitaab = item.arTitle
        Theme.setKitaabNum(item.orderNumber)
        item.destroy()
        page.kitaabId = kitaabId
    }

    function showBaabHeader(baabId) {
        if (!manager.isBookLoaded())
            return
        var item = manager.getBaabItem(baabId)
        Theme.currentBaab = item.uzTitle
        Theme.currentBaabComment = item.comment
        Theme.currentArabicBaab = item.arTitle
        Theme.setBaabNum(item.orderNumber)
        item.destroy()
        page.baabId = baabId
    }

    property int kitaabId: 0
    property int baabId: 0

    // While the list is shown from its start, a header that grows (fonts,
    // wrapping, the kitaab part arriving) keeps the start in view.
    property bool stickToTop: false

    function placeAt(hadithId) {
        stickToTop = hadithId === 0
        list.forceLayout()
        if (hadithId === 0)
            list.positionViewAtBeginning()
        else
            list.positionViewAtIndex(hadithModel.getIndexById(hadithId), ListView.Beginning)
    }

    // Paragraphs and line breaks become new lines, every other tag goes.
    function plainText(html) {
        return String(html).replace(/<\/p>|<br\s*\/?>/gi, "\n").replace(/<[^>]*>/g, "")
            .replace(/&nbsp;/g, " ").replace(/\n{2,}/g, "\n").trim()
    }

    // Copies a hadith with its reference ("kitaab, baab, hadith number") to the clipboard.
    function copyHadith(index) {
        var row = list.itemAtIndex(index)
        if (!row)
            return ""
        var text = row.reference + "\n" + plainText(row.arabicText) + "\n" + plainText(row.uzbekText)
        clipboardHelper.text = text
        clipboardHelper.selectAll()
        clipboardHelper.copy()
        return text
    }

    Connections {
        target: manager
        function onKitaabClicked(kitaabId) { page.showKitaabHeader(kitaabId) }
        function onBaabClicked(baabId, hadithId) {
            page.showBaabHeader(baabId)
            appendixOverlay.hide()
            // The kitaab header may still change in this turn (kitaabClicked
            // follows), so the list is placed once the header has its height.
            Qt.callLater(page.placeAt, hadithId)
        }
    }
    Connections {
        target: preferences
        function onLanguageChanged() {
            if (page.kitaabId > 0)
                page.showKitaabHeader(page.kitaabId)
            if (page.baabId > 0)
                page.showBaabHeader(page.baabId)
        }
    }

    // A search hit is shown without headers: forget the kitaab and baab whose
    // headers were shown, so a language switch does not bring them (and their
    // numbers) back.
    Connections {
        target: Theme
        function onSearchHitShown() {
            page.kitaabId = 0
            page.baabId = 0
            appendixOverlay.hide()
            Qt.callLater(page.placeAt, 0)
        }
    }

    TextEdit {
        id: clipboardHelper
        visible: false
    }

    ListView {
        id: list
        objectName: "hadithList"
        anchors.fill: parent
        clip: true
        model: hadithModel
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: 800
        ScrollBar.vertical: ScrollBar {}

        onMovementStarted: page.stickToTop = false
        onContentYChanged: {
            var index = indexAt(40, contentY)
            Theme.lastHadithId = index < 0 ? 0 : hadithModel.getIdByIindex(index)
        }

        header: Rectangle {
            id: header
            objectName: "hadithHeader"
            width: list.width
            height: headerColumn.height > 0 ? headerColumn.height + 24 : 0
            color: Theme.hoverColor
            onHeightChanged: {
                if (page.stickToTop)
                    Qt.callLater(list.positionViewAtBeginning)
            }

            Column {
                id: headerColumn
                x: 32
                y: 12
                width: parent.width - 64
                spacing: 8
                readonly property bool firstBaab: Theme.curBaabNum === 1

                Label {
                    objectName: "headerKitaabArabic"
                    width: parent.width
                    visible: headerColumn.firstBaab && text.length > 0
                    text: Theme.currentArabicKitaab
                    textFormat: Text.RichText
                    font.family: "me_quran2"
                    font.pointSize: Theme.hadithSize + 4
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    color: Theme.textColor
                }
                Label {
                    objectName: "headerKitaabTitle"
                    width: parent.width
                    visible: headerColumn.firstBaab && text.length > 0
                    text: Theme.currentKitaab
                    textFormat: Text.RichText
                    font.bold: true
                    font.pointSize: Theme.hadithSize + 2
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    color: Theme.titleColor
                }
                Label {
                    width: parent.width
                    visible: headerColumn.firstBaab && text.length > 0
                    text: Theme.currentKitaabComment
                    textFormat: Text.RichText
                    font.family: "Montserrat"
                    font.pointSize: Theme.hadithSize
                    horizontalAlignment: Text.AlignJustify
                    wrapMode: Text.WordWrap
                    color: Theme.textColor
                }
                Label {
                    objectName: "headerBaabArabic"
                    width: parent.width
                    visible: text.length > 0
                    text: Theme.currentArabicBaab
                    textFormat: Text.RichText
                    font.family: "me_quran2"
                    font.pointSize: Theme.hadithSize + 2
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    color: Theme.textColor
                }
                Label {
                    objectName: "headerBaabTitle"
                    width: parent.width
                    visible: text.length > 0
                    text: Theme.currentBaab
                    textFormat: Text.RichText
                    font.bold: true
                    font.pointSize: Theme.hadithSize
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    color: Theme.titleColor
                }
                Label {
                    width: parent.width
                    visible: text.length > 0
                    text: Theme.currentBaabComment
                    textFormat: Text.RichText
                    font.family: "Montserrat"
                    font.pointSize: Theme.hadithSize
                    horizontalAlignment: Text.AlignJustify
                    wrapMode: Text.WordWrap
                    color: Theme.textColor
                }
            }
        }

        delegate: Item {
            id: row
            objectName: "hadithRow"
            width: list.width
            height: rowColumn.height + 32

            readonly property var marked: Highlight.highlight(model.uzContent, page.highlightWords)
            readonly property var markedArabic: Highlight.highlight(model.arContent, page.highlightWords)
            readonly property string reference: Theme.curKitaabNum + qsTr("-китоб, ") + Theme.curBaabNum
                                                + qsTr("-боб, ") + model.orderNumber + qsTr("-ҳадис")
            readonly property string arabicText: model.arContent
            readonly property string uzbekText: model.uzContent
            property bool bookmarked: model.isBookmarked
            readonly property string note: model.note

            Rectangle {
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width - 40
                height: 1
                color: Theme.lineColor
            }

            Column {
                id: rowColumn
                x: 32
                y: 16
                width: parent.width - 64
                spacing: 10

                Item {
                    width: parent.width
                    height: Math.max(addressLabel.height, bookmarkButton.height)
                    Label {
                        id: addressLabel
                        objectName: "hadithAddress"
                        width: parent.width - noteButton.width - copyButton.width - bookmarkButton.width - 8
                        anchors.verticalCenter: parent.verticalCenter
                        // Only a hadith that holds searched words says how many.
                        text: row.reference + (Theme.searchWord.length > 0 && row.marked.count + row.markedArabic.count > 0
                                               ? qsTr(".    Топилган сўзлар сони: ") + (row.marked.count + row.markedArabic.count) : "")
                        color: Theme.referenceColor
                        font.bold: true
                        font.pointSize: Theme.defaultSize - 1
                        wrapMode: Text.WordWrap
                    }
                    IconButton {
                        id: noteButton
                        objectName: "noteButton"
                        anchors.right: copyButton.left
                        anchors.verticalCenter: parent.verticalCenter
                        iconName: row.note.length > 0 ? "note-edit-outline" : "note-plus-outline"
                        iconSize: 22
                        color: row.note.length > 0 ? Theme.accentTextColor : Theme.hintColor
                        ToolTip.visible: hovered
                        ToolTip.text: row.note.length > 0 ? qsTr("Изоҳни таҳрирлаш") : qsTr("Изоҳ ёзиш")
                        onClicked: noteDialog.edit(model.hadithId, row.reference)
                    }
                    IconButton {
                        id: copyButton
                        objectName: "copyButton"
                        anchors.right: bookmarkButton.left
                        anchors.verticalCenter: parent.verticalCenter
                        iconName: "content-copy"
                        iconSize: 20
                        color: Theme.hintColor
                        ToolTip.visible: hovered
                        ToolTip.text: qsTr("Нусха олиш")
                        onClicked: page.copyHadith(index)
                    }
                    IconButton {
                        id: bookmarkButton
                        objectName: "bookmarkButton"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        iconName: row.bookmarked ? "bookmark" : "bookmark-outline"
                        iconSize: 26
                        color: Theme.accentTextColor
                        // The model says what is marked: a sync may change it too.
                        onClicked: manager.updateBookmark(model.hadithId, !row.bookmarked)
                    }
                }
                Label {
                    objectName: "hadithArabic"
                    width: parent.width
                    text: Theme.themedRichText(row.markedArabic.text)
                    textFormat: Text.RichText
                    font.family: "me_quran2"
                    font.pointSize: Theme.hadithSize + 4
                    horizontalAlignment: Text.AlignRight
                    wrapMode: Text.WordWrap
                    color: Theme.textColor
                }
                Label {
                    objectName: "hadithUzbek"
                    width: parent.width
                    text: Theme.themedRichText(row.marked.text)
                    textFormat: Text.RichText
                    font.pointSize: Theme.hadithSize
                    horizontalAlignment: Text.AlignJustify
                    wrapMode: Text.WordWrap
                    color: Theme.textColor
                    onLinkActivated: appendixOverlay.openLink(link)
                }
                // The reader's note, as written (never read as markup).
                Rectangle {
                    objectName: "hadithNote"
                    visible: row.note.length > 0
                    width: parent.width
                    height: visible ? noteRow.height + 16 : 0
                    radius: 4
                    color: Theme.noteColor
                    border.color: Theme.warningColor
                    Row {
                        id: noteRow
                        x: 10
                        y: 8
                        width: parent.width - 20
                        spacing: 8
                        Icon {
                            id: noteMark
                            name: "note-text-outline"
                            size: 20
                            color: Theme.accentTextColor
                        }
                        Label {
                            objectName: "hadithNoteText"
                            width: parent.width - noteMark.width - 8
                            text: row.note
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: Theme.textColor
                            font.pointSize: Theme.hadithSize - 1
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: noteDialog.edit(model.hadithId, row.reference)
                    }
                }
            }
        }
    }

    NoteDialog {
        id: noteDialog
        parent: Overlay.overlay
    }

    // An appendix opened from a link in a hadith, over the list.
    Rectangle {
        id: appendixOverlay
        objectName: "appendixOverlay"
        width: parent.width
        height: parent.height
        color: Theme.pageColor
        visible: opacity > 0
        opacity: 0
        x: width

        function openLink(link) {
            var id = parseInt(String(link).substring(String(link).lastIndexOf(":") + 1))
            if (isNaN(id)) {
                manager.openExternalLink(link)
                return
            }
            overlayText.text = introductions.getAppendixContent(id)
            overlayFlick.contentY = 0
            state = "shown"
        }
        function hide() { state = "" }

        states: State {
            name: "shown"
            PropertyChanges { target: appendixOverlay; x: 0; opacity: 1 }
        }
        transitions: Transition {
            NumberAnimation { properties: "x,opacity"; duration: 300; easing.type: Easing.OutCubic }
        }

        Rectangle {
            id: overlayBar
            width: parent.width
            height: 44
            color: Theme.fonColorLight
            IconButton {
                objectName: "appendixBack"
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                iconName: "arrow-left"
                color: Theme.accentTextColor
                onClicked: appendixOverlay.hide()
            }
        }
        Flickable {
            id: overlayFlick
            anchors.top: overlayBar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: true
            contentHeight: overlayText.implicitHeight + 48
            ScrollBar.vertical: ScrollBar {}
            Label {
                id: overlayText
                x: 32
                y: 24
                width: overlayFlick.width - 64
                textFormat: Text.RichText
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignJustify
                font.pointSize: Theme.hadithSize
                color: Theme.textColor
            }
        }
    }
}
