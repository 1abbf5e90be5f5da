// Shown whenever a purchase page is ready: the address, which the reader can
// copy or open (no browser may have opened), and what happens after paying.
// While it is open the book's page keeps asking whether the book is bought.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../"

Popup {
    id: dialog
    objectName: "purchaseDialog"

    property string address: ""
    // The book being bought and its price, named at the top: the dialog is the same for every book otherwise.
    property string bookTitle: ""
    property int price: 0
    // Whether the system opened a browser for the address.
    property bool browserOpened: false

    // Shows the address and tries the browser once.
    function showAddress(purchaseAddress) {
        address = purchaseAddress
        copiedNote.visible = false
        browserOpened = Qt.openUrlExternally(purchaseAddress)
        open()
    }

    function copyAddress() {
        addressField.selectAll()
        addressField.copy()
        addressField.deselect()
        copiedNote.visible = true
    }

    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(520, parent ? parent.width - 40 : 520)
    padding: 20
    closePolicy: Popup.CloseOnEscape

    background: Rectangle {
        radius: 6
        color: Theme.popupColor
        border.color: Theme.lineColor
        border.width: 2
    }

    contentItem: Column {
        spacing: 14
        Label {
            objectName: "purchaseDialogTitle"
            width: parent.width
            visible: dialog.bookTitle.length > 0
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            color: Theme.accentTextColor
            font.bold: true
            font.pointSize: Theme.defaultSize + 2
            text: "«" + dialog.bookTitle + "» — " + Theme.formatPrice(dialog.price) + qsTr(" сўм")
            Accessible.role: Accessible.Heading
        }
        Label {
            objectName: "purchaseDialogText"
            width: parent.width
            wrapMode: Text.WordWrap
            color: Theme.textColor
            font.pointSize: Theme.defaultSize
            text: (dialog.browserOpened ? qsTr("Тўлов саҳифаси браузерда очилди.")
                                        : qsTr("Браузер очилмади: манзилни нусхалаб, браузерга қўйинг."))
                  + " " + qsTr("Тўловдан сўнг китоб «Сотиб олинган» бўлади ва уни шу ердан юклаб олишингиз мумкин.")
        }
        TextField {
            id: addressField
            objectName: "purchaseAddress"
            width: parent.width
            text: dialog.address
            readOnly: true
            selectByMouse: true
            color: Theme.textColor
            font.pointSize: Theme.defaultSize - 1
        }
        Label {
            id: copiedNote
            objectName: "purchaseCopied"
            visible: false
            text: qsTr("Манзил нусхаланди.")
            color: Theme.hintColor
        }
        RowLayout {
            anchors.right: parent.right
            spacing: 10
            Button {
                objectName: "purchaseCopy"
                text: qsTr("Нусхалаш")
                onClicked: dialog.copyAddress()
            }
            Button {
                objectName: "purchaseOpen"
                text: qsTr("Очиш")
                highlighted: true
                onClicked: dialog.browserOpened = Qt.openUrlExternally(dialog.address)
            }
            Button {
                objectName: "purchaseClose"
                text: qsTr("Ёпиш")
                onClicked: dialog.close()
            }
        }
    }
}
