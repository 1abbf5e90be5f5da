// The SMS code of a registration: the fifth digit sends the code at once.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import usermessage 1.0
import "../components"
import "../"

Rectangle {
    id: page
    objectName: "smsConfirmPage"
    color: Theme.pageColor

    property var messages: null
    property string phone: ""
    property string password: ""
    property alias code: codeField.text

    signal backRequested()
    signal closeRequested()
    signal registered(string phone, string password)

    UserMessage { id: userMessage }

    Connections {
        target: account
        function onConfirmCodeRequestFinished(success) {
            if (success)
                page.registered(page.phone, page.password)
        }
        function onConfirmCodeRequestFailed(error) {
            if (error.length > 0)
                page.messages.warning(error)
        }
        function onResendCodeFinished(success) {
            if (success)
                page.messages.info(userMessage.smsSentInfo())
        }
        function onResendCodeFailed(error) {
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
                text: qsTr("Tasdiqlash")
                font.bold: true
                font.pointSize: Theme.defaultSize + 2
                color: Theme.textColor
                horizontalAlignment: Text.AlignHCenter
            }
            Label {
                Layout.fillWidth: true
                text: qsTr("Sizning raqamingizga tasdiqlash uchun kod yuborildi")
                wrapMode: Text.WordWrap
                color: Theme.textColorLight
                horizontalAlignment: Text.AlignHCenter
            }
            // The number the code went to, as it is read aloud.
            Label {
                objectName: "smsPhone"
                Layout.fillWidth: true
                visible: page.phone.length > 0
                text: Theme.readablePhone(page.phone)
                font.bold: true
                color: Theme.textColor
                horizontalAlignment: Text.AlignHCenter
            }
            TextField {
                id: codeField
                objectName: "smsCodeField"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 200
                placeholderText: qsTr("Кодни киритинг")
                horizontalAlignment: Text.AlignHCenter
                font.pointSize: Theme.bigSize
                maximumLength: 5
                validator: RegularExpressionValidator { regularExpression: /\d{0,5}/ }
                onTextChanged: {
                    if (text.length === 5)
                        account.requestConfirmCode(page.phone, text)
                }
            }
            Label {
                objectName: "smsResend"
                Layout.alignment: Qt.AlignHCenter
                text: "<a href='#'>" + qsTr("СМС кодни қайта юбориш") + "</a>"
                textFormat: Text.StyledText
                linkColor: Theme.accentTextColor
                // Asks for a new code; the page says "sent" only when the server has sent it.
                onLinkActivated: account.requestResendCode(page.phone)
            }
        }
        Item { Layout.fillHeight: true }
    }
}
