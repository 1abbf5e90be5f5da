// A new password after a confirmed recovery code.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../components"
import "../"

Rectangle {
    id: page
    objectName: "resetPasswordPage"
    color: Theme.pageColor

    property var messages: null
    property string phone: ""
    property alias password: passwordField.text
    property alias passwordAgain: againField.text

    signal backRequested()
    signal closeRequested()
    signal passwordReset(string phone, string password)

    function send() {
        if (passwordField.text.length < 6) {
            messages.warning(qsTr("Parollar 6 ta simvoldan kam bo'lishi mumkin emas"))
            return
        }
        if (againField.text !== passwordField.text) {
            messages.warning(qsTr("Parollar bir hil emas, iltimos qayta tering"))
            return
        }
        account.requestResetMPass(phone, passwordField.text)
    }

    Connections {
        target: account
        function onResetMPassRequestFinished(success) {
            if (success)
                page.passwordReset(page.phone, passwordField.text)
        }
        function onResetMPassRequestFailed(error) {
            if (error.length > 0)
                page.messages.warning(error)
        }
    }

    Component.onCompleted: passwordField.focusInput()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        PageHeader {
            Layout.fillWidth: true
            title: qsTr("Янги пароль киритиш")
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
            FormField {
                id: passwordField
                inputObjectName: "newPassword"
                label: qsTr("Yangi parolingizni kiriting")
                echoMode: TextInput.Password
                onAccepted: againField.focusInput()
            }
            FormField {
                id: againField
                inputObjectName: "newPasswordAgain"
                label: qsTr("Parolni qayta kiriting")
                echoMode: TextInput.Password
                onAccepted: page.send()
            }
            Button {
                objectName: "resetSend"
                Layout.fillWidth: true
                text: qsTr("Yuborish")
                highlighted: true
                onClicked: page.send()
            }
        }
        Item { Layout.fillHeight: true }
    }
}
