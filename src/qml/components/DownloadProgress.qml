// The download panel of the book detail page: a bar, the percentage and a
// cancel button.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../"

Rectangle {
    id: panel
    objectName: "downloadProgress"
    // 0..1, or below 0 while the size of the book is not known.
    property real progress: 0
    // Queued behind another book's download: its transfer has not started.
    property bool waiting: false
    readonly property bool sizeKnown: progress >= 0
    // Every byte is in: the book is checked, indexed and installed, which
    // cannot be cancelled any more.
    readonly property bool preparing: progress >= 1
    // Nothing arrived for stallAfter: the panel says so; the reader may wait or cancel.
    property int stallAfter: 15000
    property bool stalled: false

    onProgressChanged: {
        stalled = false
        stallTimer.restart()
    }
    onVisibleChanged: {
        stalled = false
        if (visible)
            stallTimer.restart()
    }

    Timer {
        id: stallTimer
        interval: panel.stallAfter
        running: panel.visible && !panel.preparing && !panel.waiting
        onTriggered: panel.stalled = true
    }

    signal cancelRequested()

    // The floor of the progress (three significant digits) as a percentage; 0 for a non-number.
    function percentText(value) {
        var p = Number(value)
        if (isNaN(p))
            return "0"
        return String(Math.floor(Number(p.toPrecision(3)) * 100))
    }

    implicitHeight: 56
    color: Theme.fonColorLight
    radius: 4

    RowLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 12
        ProgressBar {
            objectName: "downloadBar"
            // Waiting, the sentence says it all and takes the bar's room.
            visible: !panel.waiting
            Layout.fillWidth: true
            Layout.minimumWidth: 80
            from: 0
            to: 1
            value: panel.waiting ? 0 : Math.max(panel.progress, 0)
            // A size the server does not send, or the book being prepared: a bar that only says "working".
            indeterminate: !panel.waiting && (!panel.sizeKnown || panel.preparing)
        }
        Label {
            objectName: "downloadPercent"
            text: panel.waiting ? qsTr("Навбатда: олдинги китоб юкланмоқда")
                  : panel.preparing ? qsTr("Китоб тайёрланмоқда…")
                  : panel.stalled ? qsTr("Юклаш тўхтаб қолди, кутилмоқда…")
                  : (panel.sizeKnown ? panel.percentText(panel.progress) + "%" : "")
            color: panel.stalled && !panel.waiting ? Theme.errorTextColor : Theme.textColor
            Layout.minimumWidth: 48
            // A sentence takes what the bar can spare, and no more.
            Layout.fillWidth: panel.waiting
            Layout.maximumWidth: panel.waiting ? panel.width : Math.max(48, panel.width - 220)
            elide: Text.ElideRight
        }
        Button {
            objectName: "downloadCancel"
            visible: !panel.preparing
            text: qsTr("Бекор қилиш")
            onClicked: panel.cancelRequested()
        }
    }
}
