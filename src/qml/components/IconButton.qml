// A flat round button showing one icon.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "../"

AbstractButton {
    id: control
    property alias iconName: glyph.name
    property alias iconSize: glyph.size
    property color color: Theme.onAccentColor

    implicitWidth: 36
    implicitHeight: 36
    hoverEnabled: true

    contentItem: Icon {
        id: glyph
        color: control.color
        opacity: control.enabled ? 1 : 0.4
    }
    background: Rectangle {
        radius: width / 2
        color: control.pressed ? Theme.pressShade : (control.hovered ? Theme.hoverShade : "transparent")
    }
}
