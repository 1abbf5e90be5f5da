// Password recovery: an e-mail login gets a message, a phone number an SMS code.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import usermessage 1.0
import "../components"
import "../"

Rectangle {
    id: page
    objectName: "recoverPasswordPage"
    color: Theme.pageColor

    property var messages: null
    property alias login: loginField.text
    property bool busy: false
    property string mobile: ""

    signal backRequested()
    signal closeRequested()
    signal emailRecoveryFinished()
    signal mobileRecoveryFinished(string phone)

    UserMessage { id: userMessage }

    function send() {
        var value = Theme.compactPhone(loginField.text)
        if (value.length === 0) {
            messages.warning(qsTr("Loginni kiriting"))
            return
        }
        busy = true
        if (Theme.isNumber(value)) {
            mobile = Theme.getMobile(value, false)
            account.requestRecoverMPass(Theme.getMobile(value, true))
        } else {
            account.requestRecoverEPass(value.toLowerCase())
        }
    }

    Connections {
        target: account
        function onRecoverEPassRequestFinished(success) {
            page.busy = false
            if (success)
                page.messages.info(userMessage.recoverInfoSent(), { onYes: function () { page.emailRecoveryFinished() } })
        }
        function onRecoverEPassRequestFailed(error) {
            page.busy = false
            if (error.length > 0)
                page.messages.error(error)
        }
        function onRecoverMPassRequestFinished(success) {
            page.busy = false
            if (success)
                page.mobileRecoveryFinished(page.mobile)
        }
        function onRecoverMPassRequestFailed(error) {
            page.busy = false
            if (error.length > 0)
                page.messages.error(error)
        }
    }

    Component.onCompleted: loginField.forceActiveFocus()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        PageHeader {
            Layout.fillWidth: true
            title: qsTr("Паролни тиклаш")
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
                text: qsTr("Паролни тиклаш учун рўйхатдан ўтган емаил ёки мобил телефон рақамини киритинг")
                wrapMode: Text.WordWrap
                color: Theme.textColorLight
                horizontalAlignment: Text.AlignHCenter
            }
            TextField {
                id: loginField
                objectName: "recoverLogin"
                Layout.fillWidth: true
                placeholderText: qsTr("Логин")
                horizontalAlignment: Text.AlignHCenter
                selectByMouse: true
                font.pointSize: Theme.defaultSize
                onAccepted: if (sendButton.enabled) page.send()
            }
            Button {
                id: sendButton
                objectName: "recoverSend"
                Layout.fillWidth: true
                text: qsTr("Юбориш")
                highlighted: true
                enabled: loginField.text.trim().length > 0 && !page.busy
                onClicked: page.send()
            }
        }
        Item { Layout.fillHeight: true }
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: page.busy
        visible: running
    }
}
