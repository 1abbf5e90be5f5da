// The SMS code of a password recovery: the fifth digit sends the code at once.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../components"
import "../"

Rectangle {
    id: page
    objectName: "recoverSmsConfirm"
    color: Theme.pageColor

    property var messages: null
    property string phone: ""
    property alias code: codeField.text

    signal backRequested()
    signal closeRequested()
    signal confirmed(string phone)

    Connections {
        target: account
        function onConfirmMpassRequestFinished(success) {
            if (success)
                page.confirmed(page.phone)
        }
        function onConfirmMpassRequestFailed(error) {
            if (error.length > 0)
                page.messages.warning(error)
        }
    }

    Component.onCompleted: codeField.forceActiveFocus()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        PageHeader {
            Layout.fillWidth: true
            title: qsTr("SMS ни киритиш")
            backVisible: true
            onBackClicked: page.backRequested()
            onCloseClicked: page.closeRequested()
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
            Layout.topMargin: 30
            Layout.preferredWidth: Math.min(page.width - 40, 420)
            Layout.maximumWidth: Math.min(page.width - 40, 420)
            Layout.fillWidth: false
            spacing: 12
            Label {
                Layout.fillWidth: true
                text: qsTr("Sizning raqamingizga tasdiqlash uchun kod yuborildi")
                wrapMode: Text.WordWrap
                color: Theme.textColorLight
                horizontalAlignment: Text.AlignHCenter
            }
            TextField {
                id: codeField
                objectName: "recoverCodeField"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 200
                placeholderText: qsTr("смс код")
                horizontalAlignment: Text.AlignHCenter
                font.pointSize: Theme.bigSize
                maximumLength: 5
                validator: RegularExpressionValidator { regularExpression: /\d{0,5}/ }
                onTextChanged: {
                    if (text.length === 5)
                        account.requestConfirmRecoverMPass(page.phone, text)
                }
            }
        }
        Item { Layout.fillHeight: true }
    }
}
