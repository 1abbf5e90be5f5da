// A flat round button showing one icon.
import QtQuick 2.15
import QtQuick.Controls 2.15

AbstractButton {
    id: control
    property alias iconName: glyph.name
    property alias iconSize: glyph.size
    property color color: "white"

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
        color: control.pressed ? "#33000000" : (control.hovered ? "#1A000000" : "transparent")
    }
}
