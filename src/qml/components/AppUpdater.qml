// The update panel at the foot of the navigation column: download progress of
// a new program version, then the button that installs it.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../"

Rectangle {
    id: panel
    objectName: "appUpdater"
    visible: false
    // A package download has shown its progress; only then is a failure news to the reader.
    property bool downloading: false
    // The download failed: the text says so in the palette's error colour.
    property bool failed: false
    // The newer release's version and what it says about itself (plain text), when known.
    property string releaseVersion: ""
    property string releaseNotes: ""
    color: Theme.fonColorLight
    // A layout leaves a hidden item out: the height need not follow visible (that was a binding loop).
    implicitHeight: column.implicitHeight + 16

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 8
        Label {
            objectName: "releaseVersionText"
            Layout.fillWidth: true
            visible: panel.releaseVersion.length > 0
            text: qsTr("Янги нашр: ") + panel.releaseVersion
            font.bold: true
            color: Theme.textColor
            elide: Text.ElideRight
        }
        Label {
            objectName: "releaseNotesText"
            Layout.fillWidth: true
            visible: panel.releaseNotes.length > 0
            text: panel.releaseNotes
            // The server's words are shown as they are, never as markup.
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 6
            elide: Text.ElideRight
            color: Theme.textColorLight
            font.pointSize: Theme.defaultSize - 2
        }
        Label {
            id: progressText
            objectName: "updateProgressText"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: panel.failed ? Theme.errorTextColor : Theme.textColor
        }
        Button {
            id: applyButton
            objectName: "applyUpdateButton"
            visible: false
            Layout.fillWidth: true
            text: qsTr("Дастурни янгилаш")
            highlighted: true
            onClicked: {
                updates.applyUpdates()
                panel.visible = false
            }
        }
    }

    Connections {
        target: updates
        function onUpdaterReleaseFound(version) {
            // Another release's words are not this one's.
            if (version !== panel.releaseVersion)
                panel.releaseNotes = ""
            panel.releaseVersion = version
        }
        function onUpdaterReleaseNotes(notes) { panel.releaseNotes = notes }
        function onUpdaterProgressChanged(processed, total) {
            panel.visible = true
            panel.downloading = true
            panel.failed = false
            progressText.visible = true
            var percent = total > 0 ? Math.round(processed / total * 100) : 0
            progressText.text = qsTr("Дастурнинг охирги нашри юкланмоқда: ") + percent + "%"
        }
        function onUpdatesAreReady() {
            panel.downloading = false
            panel.visible = true
            progressText.visible = false
            applyButton.visible = true
        }
        // A download the panel announced is reported as failed, so it does not keep
        // promising it. A failed check (offline, say) was never shown and stays silent.
        function onUpdaterFailed() {
            console.warn("Updater failed")
            if (!panel.downloading)
                return
            panel.downloading = false
            panel.visible = true
            applyButton.visible = false
            progressText.visible = true
            panel.failed = true
            progressText.text = qsTr("Дастурнинг янги нашрини юклаб бўлмади")
        }
    }
}
