// The common message box: info, warning and error close by themselves after
// `duration`; a question waits for "Ха" or "Йўқ". A message that arrives while
// another is shown is shown after it (the same message only once).
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../"

Popup {
    id: box
    objectName: "messageShow"

    property int duration: 10000
    property string icon: "qrc:/images/resources/images/icon.png"
    property alias text: messageText.text
    property bool doNotClose: false
    property bool questionMode: false
    property string okButtonText: qsTr("Ха")
    property string cancelButtonText: qsTr("Йўқ")
    property string kind: "info"

    // The button texts and close policy of the message on screen; a message
    // can bring its own (options of show) without changing the defaults.
    property string shownOkText: okButtonText
    property string shownCancelText: cancelButtonText
    property string shownCloseText: qsTr("Ёпиш")
    property bool shownDoNotClose: doNotClose
    property var shownOptions: ({})

    signal yesButtonClicked()
    signal noButtonClicked()

    // Messages that arrive while one is shown wait their turn, so a question
    // keeps its kind and buttons until it is answered.
    property var pending: []
    property int pendingCount: 0

    // options: { okText, cancelText, closeText, doNotClose, onYes, onNo }, each
    // optional; onYes and onNo are called after the buttons' signals.
    function show(message, messageKind, interval, asQuestion, options) {
        if (visible) {
            var same = function (m) { return m.message === message && m.kind === messageKind }
            if (!(text === message && kind === messageKind) && !pending.some(same)) {
                pending.push({ message: message, kind: messageKind, interval: interval, question: asQuestion,
                               options: options })
                pendingCount = pending.length
            }
            return
        }
        var o = options || {}
        shownOptions = o
        shownOkText = o.okText !== undefined ? o.okText : okButtonText
        shownCancelText = o.cancelText !== undefined ? o.cancelText : cancelButtonText
        shownCloseText = o.closeText !== undefined ? o.closeText : qsTr("Ёпиш")
        shownDoNotClose = o.doNotClose !== undefined ? o.doNotClose : doNotClose
        questionMode = asQuestion
        text = message
        kind = messageKind
        timer.interval = interval
        open()
        timer.restart()
    }
    // options as for show; onYes runs when the box is closed by its button or by time.
    function info(message, options) { show(message, "info", duration, false, options) }
    function warning(message, options) { show(message, "warning", duration, false, options) }
    function error(message, options) { show(message, "error", duration, false, options) }
    function question(message, options) { show(message, "question", 3600000, true, options) }
    // A box that stays until its one button is pressed (options as for show).
    function waiting(message, options) { show(message, "info", 3600000, false, options) }

    function answer(yes) {
        var o = shownOptions
        close()
        if (yes) {
            yesButtonClicked()
            if (typeof o.onYes === "function")
                o.onYes()
        } else {
            noButtonClicked()
            if (typeof o.onNo === "function")
                o.onNo()
        }
    }

    function showNext() {
        if (visible || pending.length === 0)
            return
        var next = pending.shift()
        pendingCount = pending.length
        show(next.message, next.kind, next.interval, next.question, next.options)
    }

    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(Theme.boxWidth, parent ? parent.width - 40 : Theme.boxWidth)
    padding: 20
    closePolicy: shownDoNotClose ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)

    onClosed: {
        timer.stop()
        timer.interval = duration
        questionMode = false
        Qt.callLater(showNext)
    }

    Timer {
        id: timer
        interval: box.duration
        // A message that closes by itself counts as read: its onYes still runs.
        onTriggered: box.questionMode ? box.close() : box.answer(true)
    }

    background: Rectangle {
        radius: 6
        color: Theme.popupColor
        border.color: box.kind === "error" ? Theme.errorColor : (box.kind === "warning" ? Theme.warningColor : Theme.lineColor)
        border.width: 2
    }

    // A Column, not a ColumnLayout: the layout kept the height the wrapped
    // text had at width 0 (a word a line), and the box stood far taller than its text.
    contentItem: Column {
        spacing: 16
        RowLayout {
            spacing: 14
            width: parent.width
            Image {
                source: box.icon
                sourceSize.width: 40
                sourceSize.height: 40
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                Layout.alignment: Qt.AlignTop
                fillMode: Image.PreserveAspectFit
            }
            Label {
                id: messageText
                objectName: "messageText"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                textFormat: Text.StyledText
                color: Theme.textColor
                font.pointSize: Theme.defaultSize
                onLinkActivated: manager.openExternalLink(link)
            }
        }
        RowLayout {
            anchors.right: parent.right
            spacing: 10
            Button {
                objectName: "messageYesButton"
                visible: box.questionMode
                text: box.shownOkText
                onClicked: box.answer(true)
            }
            Button {
                objectName: "messageNoButton"
                visible: box.questionMode
                text: box.shownCancelText
                onClicked: box.answer(false)
            }
            Button {
                objectName: "messageCloseButton"
                visible: !box.questionMode
                text: box.shownCloseText
                onClicked: box.answer(true)
            }
        }
    }
}
