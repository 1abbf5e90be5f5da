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
    color: Theme.fonColorLight
    implicitHeight: visible ? column.implicitHeight + 16 : 0

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 8
        Label {
            id: progressText
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: Theme.textColor
        }
        Button {
            id: applyButton
            objectName: "applyUpdateButton"
            visible: false
            Layout.fillWidth: true
            text: qsTr("Дастурни янгилаш")
            highlighted: true
            onClicked: {
                if (typeof manager.applyUpdates === "function")
                    manager.applyUpdates()
                panel.visible = false
            }
        }
    }

    Connections {
        target: manager
        function onUpdaterProgressChanged(processed, total) {
            panel.visible = true
            progressText.color = Theme.textColor
            progressText.visible = true
            var percent = total > 0 ? Math.round(processed / total * 100) : 0
            progressText.text = qsTr("Дастурнинг охирги нашри юкланмоқда: ") + percent + "%"
        }
        function onUpdatesAreReady() {
            panel.visible = true
            progressText.visible = false
            applyButton.visible = true
        }
        // Shown rather than only logged: the panel must not keep promising a download.
        function onUpdaterFailed() {
            console.warn("Updater failed")
            panel.visible = true
            applyButton.visible = false
            progressText.visible = true
            progressText.color = "#c62828"
            progressText.text = qsTr("Дастурнинг янги нашрини юклаб бўлмади")
        }
    }
}
