// A ring around the control the keyboard went to (Tab, Shift+Tab), clear in
// both palettes and over pop-ups: a dark (by night a light) band with a thin
// line of the page's colour inside, so it shows on a page and on a coloured bar.
import QtQuick 2.15
import "../"

Item {
    id: ring
    objectName: "focusRing"
    // The window's active focus item; shown only when the keyboard brought it there.
    property Item target: null
    readonly property bool shown: target !== null && target.visualFocus === true && target.visible
    visible: shown
    z: 100000

    function place() {
        if (!shown || !parent)
            return
        var at = target.mapToItem(parent, 0, 0)
        x = at.x - 4
        y = at.y - 4
        width = target.width + 8
        height = target.height + 8
    }
    onTargetChanged: place()
    onShownChanged: place()

    // A list that scrolls or a pop-up that slides moves the target with its
    // ancestors, which no binding sees: placed again while shown.
    Timer {
        interval: 50
        repeat: true
        running: ring.shown
        onTriggered: ring.place()
    }

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        radius: 6
        border.width: 3
        border.color: Theme.focusRingColor
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: 3
        color: "transparent"
        radius: 4
        border.width: 1
        border.color: Theme.pageColor
    }
}
