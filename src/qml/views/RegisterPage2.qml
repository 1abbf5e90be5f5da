// Registration, step 2: name, city, a phone number for e-mail logins and the
// agreement to the terms; sends the registration request.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import serverpages 1.0
import usermessage 1.0
import "../components"
import "../"

Rectangle {
    id: page
    objectName: "registerPage2"
    color: Theme.pageColor

    property var messages: null
    property string login: ""
    property string password: ""
    property bool isEmail: false
    property bool busy: false
    property alias fullName: nameField.text
    property alias city: cityField.text
    property alias phone: phoneField.text
    property alias agreed: agreement.checked

    UserMessage { id: userMessage }

    signal backRequested()
    signal closeRequested()
    signal registered(string login, string password)
    signal smsConfirmationNeeded(string phone, string password)

    function register() {
        if (!agreement.checked) {
            messages.warning(userMessage.termsNotAccepted())
            return
        }
        var words = nameField.text.trim().split(/\s+/).filter(function (w) { return w.length > 0 })
        if (words.length < 2) {
            messages.warning(qsTr("Ism va familiyangizni kiriting"))
            return
        }
        var params = {
            "username": login.toLowerCase(),
            "password": password,
            "confirm_password": password,
            "first_name": words[0],
            "last_name": words.slice(1).join(" ").trim(),
            "city": cityField.text.trim(),
            "phone": isEmail && phoneField.text.length > 0 ? Theme.getMobile("998" + Theme.compactPhone(phoneField.text).replace(/^\+/, "")) : "",
            "is_email": isEmail
        }
        busy = true
        account.requestUserRegistration(params)
    }

    Connections {
        target: account
        function onUserRegistrationRequestFinished(success) {
            page.busy = false
            if (success)
                page.registered(page.login.toLowerCase(), page.password)
        }
        function onUserRegistrationRequestFailed(error) {
            page.busy = false
            if (error.length > 0)
                page.messages.warning(error)
        }
        function onConfirmSmsSentFinished(success) {
            page.busy = false
            if (success)
                page.smsConfirmationNeeded(page.login.toLowerCase(), page.password)
        }
        function onConfirmSmsSentFailed(error) {
            page.busy = false
            if (error.length > 0)
                page.messages.warning(error)
        }
    }

    Component.onCompleted: nameField.focusInput()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        PageHeader {
            Layout.fillWidth: true
            title: qsTr("Рўйхатдан ўтиш")
            backVisible: true
            onBackClicked: page.backRequested()
            onCloseClicked: page.closeRequested()
        }

        Flickable {
            id: formFlick
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: form.height + 40
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: form
                x: (formFlick.width - width) / 2
                y: 20
                width: Math.min(formFlick.width - 40, 420)
                spacing: 10

                FormField {
                    id: nameField
                    inputObjectName: "registerName"
                    obligatory: true
                    label: qsTr("Исм ва фамилия")
                    onAccepted: cityField.focusInput()
                }
                FormField {
                    id: cityField
                    inputObjectName: "registerCity"
                    label: qsTr("Шаҳар")
                    onAccepted: page.isEmail ? phoneField.forceActiveFocus() : agreement.forceActiveFocus()
                }
                Label {
                    visible: page.isEmail
                    text: qsTr("Телефон рақам")
                    color: Theme.textColorLight
                    font.pointSize: Theme.littleSize
                }
                RowLayout {
                    objectName: "registerPhoneRow"
                    visible: page.isEmail
                    Layout.fillWidth: true
                    Label {
                        text: "+998"
                        color: Theme.textColor
                        font.pointSize: Theme.defaultSize
                    }
                    TextField {
                        id: phoneField
                        objectName: "registerPhone"
                        Layout.fillWidth: true
                        selectByMouse: true
                        font.pointSize: Theme.defaultSize
                        // Digits as people write them: spaces, dashes, dots and brackets are dropped when sent.
                        validator: RegularExpressionValidator { regularExpression: /^\+?[\d\s\-.()]*$/ }
                        onAccepted: agreement.forceActiveFocus()
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    CheckBox {
                        id: agreement
                        objectName: "registerAgreement"
                        Keys.onReturnPressed: if (checked) page.register()
                    }
                    Label {
                        Layout.fillWidth: true
                        text: "<a href=\"" + ServerPages.apiBase + "site/terms" + "\">" + qsTr("Хизмат кўрсатиш тартиб ва шартлари")
                              + "</a>" + qsTr(" билан танишдим ва розиман")
                        textFormat: Text.StyledText
                        wrapMode: Text.WordWrap
                        linkColor: Theme.accentTextColor
                        color: Theme.textColor
                        onLinkActivated: manager.openExternalLink(link)
                    }
                }
                Button {
                    objectName: "registerSubmit"
                    Layout.fillWidth: true
                    text: qsTr("Рўйхатдан ўтиш")
                    highlighted: true
                    // Pressed without the terms ticked, it says why nothing happens.
                    enabled: !page.busy
                    onClicked: page.register()
                }
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: page.busy
        visible: running
    }
}
