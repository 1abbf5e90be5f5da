// A labelled text field of the account pages; obligatory fields carry "*".
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../"

ColumnLayout {
    id: formField
    property string label: ""
    property bool obligatory: false
    property alias text: input.text
    property alias input: input
    property alias echoMode: input.echoMode
    property alias validator: input.validator
    property alias maximumLength: input.maximumLength
    property alias placeholderText: input.placeholderText
    property alias inputObjectName: input.objectName

    signal accepted()

    spacing: 2
    Layout.fillWidth: true

    function focusInput() { input.forceActiveFocus() }

    Label {
        visible: formField.label.length > 0
        Layout.fillWidth: true
        text: formField.label + (formField.obligatory ? " *" : "")
        color: Theme.textColorLight
        font.pointSize: Theme.littleSize
        elide: Text.ElideRight
    }
    TextField {
        id: input
        Layout.fillWidth: true
        selectByMouse: true
        font.pointSize: Theme.defaultSize
        onAccepted: formField.accepted()
    }
}
