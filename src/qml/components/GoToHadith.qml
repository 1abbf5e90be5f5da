// Go to a hadith of the open book (Ctrl+G): its number, or "kitaab:baab:hadith"
// as the hadith list shows it. A number the book does not have is said so here.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../"

Popup {
    id: dialog
    objectName: "goToHadith"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(420, parent ? parent.width - 40 : 420)
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    property string message: ""

    // A hadith found: the window shows it inside its baab, with the heading,
    // and moves the navigation there.
    signal hadithChosen(int kitaabId, string kitaabName, int baabId, int hadithId)

    function go() {
        if (!manager.isAnyBookLoaded()) {
            message = qsTr("Аввал китобни очинг")
            return
        }
        var found = manager.findHadith(field.text)
        if (found.found) {
            Theme.setBaabNum(found.baabOrder)
            Theme.setKitaabNum(found.kitaabOrder)
            Theme.clearHeader()
            Theme.searchHitShown()
            close()
            hadithChosen(found.kitaabId, found.kitaabName, found.baabId, found.hadithId)
        } else if (found.problem === "unknown") {
            message = qsTr("Бу китобда %1 рақамли ҳадис йўқ").arg(field.text.trim())
        } else {
            message = qsTr("Ҳадис рақамини ёки китоб:боб:ҳадис рақамларини киритинг")
        }
    }

    onAboutToShow: {
        message = ""
        field.selectAll()
    }
    onOpened: field.forceActiveFocus()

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
            text: qsTr("Ҳадисга ўтиш")
            font.bold: true
            font.pointSize: Theme.defaultSize + 2
            color: Theme.textColor
        }
        TextField {
            id: field
            objectName: "goToHadithField"
            Layout.fillWidth: true
            placeholderText: qsTr("Масалан: 25 ёки 1:2:25")
            selectByMouse: true
            inputMethodHints: Qt.ImhPreferNumbers
            onAccepted: dialog.go()
            onTextChanged: dialog.message = ""
        }
        Label {
            objectName: "goToHadithMessage"
            Layout.fillWidth: true
            visible: dialog.message.length > 0
            text: dialog.message
            wrapMode: Text.WordWrap
            color: Theme.errorColor
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                text: qsTr("Ёпиш")
                onClicked: dialog.close()
            }
            Button {
                objectName: "goToHadithButton"
                text: qsTr("Ўтиш")
                highlighted: true
                onClicked: dialog.go()
            }
        }
    }
}
