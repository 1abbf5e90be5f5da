// The main window. The reading views replace this first frame as they arrive.
import QtQuick 2.15
import QtQuick.Controls 2.15

ApplicationWindow {
    id: mainWindow
    objectName: "mainWindow"
    visible: true
    width: 1280
    height: 800
    minimumWidth: 960
    minimumHeight: 600
    title: qsTr("Равсал")
    color: "#f4efe4"

    Column {
        anchors.centerIn: parent
        spacing: 12

        Label {
            objectName: "titleLabel"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Равсал")
            font.pixelSize: 48
            color: "#1f4e3d"
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Ҳадислар тўплами")
            font.pixelSize: 20
            color: "#5b4a2f"
        }
    }
}
