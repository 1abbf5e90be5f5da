// The sheet of keyboard shortcuts (F1 or "?"): every key the reader answers to.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../"

Popup {
    id: sheet
    objectName: "shortcutHelp"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(520, parent ? parent.width - 40 : 520)
    padding: 20

    // Rebuilt on every opening, so that the texts follow the alphabet.
    property var rows: []
    onAboutToShow: rows = [
        { keys: "Ctrl+B", text: qsTr("Китоблар рўйхати") },
        { keys: "Alt+M", text: qsTr("Менюни очиш") },
        { keys: "Ctrl+F", text: qsTr("Қидирув майдонига ўтиш") },
        { keys: "Ctrl+G", text: qsTr("Ҳадисга ўтиш: рақами ёки китоб:боб:ҳадис") },
        { keys: "Ctrl++  Ctrl+=", text: qsTr("Ҳарфни катталаштириш") },
        { keys: "Ctrl+-", text: qsTr("Ҳарфни кичрайтириш") },
        { keys: "↑  ↓", text: qsTr("Олдинги ёки кейинги боб; рўйхатда китоб танлаш") },
        { keys: "Tab", text: qsTr("Кейинги майдон") },
        { keys: "Enter", text: qsTr("Юбориш ёки кейинги майдон") },
        { keys: "Backspace", text: qsTr("Янгиликлар рўйхатига қайтиш") },
        { keys: "Esc", text: qsTr("Ойнани ёпиш") },
        { keys: "F1  ?", text: qsTr("Шу рўйхат") }
    ]

    background: Rectangle {
        radius: 6
        color: Theme.popupColor
        border.color: Theme.lineColor
        border.width: 2
    }

    contentItem: ColumnLayout {
        spacing: 10
        Label {
            Layout.fillWidth: true
            text: qsTr("Клавиатура тугмалари")
            font.bold: true
            font.pointSize: Theme.defaultSize + 2
            color: Theme.textColor
        }
        GridLayout {
            objectName: "shortcutRows"
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 20
            rowSpacing: 6
            Repeater {
                model: sheet.rows
                delegate: Label {
                    Layout.row: index
                    Layout.column: 0
                    text: modelData.keys
                    font.bold: true
                    font.family: "monospace"
                    color: Theme.accentTextColor
                }
            }
            Repeater {
                model: sheet.rows
                delegate: Label {
                    Layout.row: index
                    Layout.column: 1
                    Layout.fillWidth: true
                    // Takes what the keys leave and wraps, instead of widening the sheet.
                    Layout.preferredWidth: 100
                    text: modelData.text
                    wrapMode: Text.WordWrap
                    color: Theme.textColor
                }
            }
        }
        Button {
            Layout.alignment: Qt.AlignRight
            text: qsTr("Ёпиш")
            onClicked: sheet.close()
        }
    }
}
