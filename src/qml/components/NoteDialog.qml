// Writing the reader's own note under a hadith: the text as typed, how much of
// the note's room it takes, and saving or removing it. The note is kept at once
// and follows the account to the reader's other computers.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../"

Popup {
    id: dialog
    objectName: "noteDialog"

    property int hadithId: 0
    property string address: ""
    property bool hadNote: false
    readonly property int usedBytes: manager.noteBytes(noteText.text)
    readonly property bool tooLong: usedBytes > manager.maxNoteBytes()

    function edit(id, hadithAddress) {
        hadithId = id
        address = hadithAddress
        noteText.text = manager.getNote(id)
        hadNote = noteText.text.length > 0
        open()
        noteText.forceActiveFocus()
        noteText.cursorPosition = noteText.text.length
    }

    function save() {
        if (tooLong)
            return
        if (manager.updateNote(hadithId, noteText.text))
            close()
    }

    function remove() {
        if (manager.updateNote(hadithId, ""))
            close()
    }

    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(560, parent ? parent.width - 40 : 560)
    padding: 20
    closePolicy: Popup.CloseOnEscape

    background: Rectangle {
        radius: 6
        color: Theme.popupColor
        border.color: Theme.lineColor
        border.width: 2
    }

    contentItem: Column {
        spacing: 12
        Label {
            width: parent.width
            text: qsTr("Изоҳ: ") + dialog.address
            font.bold: true
            color: Theme.accentTextColor
            wrapMode: Text.WordWrap
        }
        ScrollView {
            width: parent.width
            height: 180
            TextArea {
                id: noteText
                objectName: "noteText"
                wrapMode: TextEdit.Wrap
                selectByMouse: true
                placeholderText: qsTr("Ҳадис ҳақидаги фикрингиз…")
                color: Theme.textColor
                font.pointSize: Theme.defaultSize
                background: Rectangle {
                    color: Theme.pageColor
                    border.color: dialog.tooLong ? Theme.warningColor : Theme.lineColor
                    radius: 4
                }
                Keys.onPressed: {
                    if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                            && (event.modifiers & Qt.ControlModifier)) {
                        dialog.save()
                        event.accepted = true
                    }
                }
            }
        }
        Label {
            objectName: "noteRoom"
            width: parent.width
            text: dialog.tooLong ? qsTr("Изоҳ жуда узун: қисқартиринг.")
                                 : qsTr("Ctrl+Enter — сақлаш. Изоҳ бошқа компьютерларингизда ҳам кўринади.")
            color: dialog.tooLong ? Theme.errorTextColor : Theme.hintColor
            font.pointSize: Theme.littleSize
            wrapMode: Text.WordWrap
        }
        RowLayout {
            anchors.right: parent.right
            spacing: 10
            Button {
                objectName: "noteRemove"
                visible: dialog.hadNote
                text: qsTr("Ўчириш")
                onClicked: dialog.remove()
            }
            Button {
                objectName: "noteSave"
                text: qsTr("Сақлаш")
                highlighted: true
                enabled: !dialog.tooLong
                onClicked: dialog.save()
            }
            Button {
                objectName: "noteCancel"
                text: qsTr("Бекор қилиш")
                onClicked: dialog.close()
            }
        }
    }
}
