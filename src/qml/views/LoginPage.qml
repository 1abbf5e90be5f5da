// Sign-in: login and password, links to registration and recovery, and the
// social sign-in buttons.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import urlconstants 1.0
import "../components"
import "../"

Rectangle {
    id: page
    objectName: "loginPage"
    color: Theme.pageColor

    property var messages: null
    property alias login: loginField.text
    property alias password: passwordField.text
    property bool busy: false

    signal backRequested()
    signal closeRequested()
    signal registerRequested()
    signal recoverRequested()

    function signIn() {
        var value = Theme.compactPhone(loginField.text)
        var login = Theme.isNumber(value) ? Theme.getMobile(value, true) : value.toLowerCase()
        if (login.length === 0) {
            messages.warning(qsTr("Elektron manzilingizni kiriting"))
            return
        }
        if (passwordField.text.trim().length === 0) {
            messages.warning(qsTr("Maxfiy kodingizni kiriting"))
            return
        }
        busy = true
        account.requestUserLogin(login, passwordField.text)
    }

    function socialSignIn(type, serviceName) {
        account.requestSocialLogin(type)
        messages.waiting(qsTr("# orqali kirish ...").replace("#", serviceName), {
            closeText: qsTr("Bekor qilish"),
            doNotClose: true,
            onYes: function () { manager.stopRequest(UrlConstants.URL_SOCIAL_LOGIN) }
        })
    }

    Connections {
        target: account
        function onUserLoginRequestFinished(success) { page.busy = false }
        function onUserLoginRequestFailed(error) {
            page.busy = false
            if (error.length > 0)
                page.messages.warning(error)
        }
        function onSocialLoginStateRequestFinished(success) {
            if (page.messages.visible && page.messages.shownDoNotClose)
                page.messages.close()
        }
        function onSocialLoginStateRequestFailed(error) {
            if (page.messages.visible && page.messages.shownDoNotClose)
                page.messages.close()
            if (error.length > 0)
                page.messages.warning(error)
        }
    }

    Component.onCompleted: loginField.focusInput()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        PageHeader {
            Layout.fillWidth: true
            title: qsTr("Кириш")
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
                    id: loginField
                    inputObjectName: "loginField"
                    label: qsTr("Мобил телефон ёки email")
                    validator: RegularExpressionValidator { regularExpression: /[\w\-+.@]*/ }
                    onAccepted: passwordField.focusInput()
                }
                FormField {
                    id: passwordField
                    inputObjectName: "passwordField"
                    label: qsTr("Пароль")
                    echoMode: TextInput.Password
                    onAccepted: page.signIn()
                }
                Button {
                    objectName: "loginButton"
                    Layout.fillWidth: true
                    text: qsTr("Кириш")
                    highlighted: true
                    enabled: !page.busy
                    onClicked: page.signIn()
                }
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        objectName: "registerLink"
                        activeFocusOnTab: true
                        font.bold: activeFocus
                        Keys.onReturnPressed: page.registerRequested()
                        Keys.onSpacePressed: page.registerRequested()
                        // The catalogue's anchors carry no address, so they get a link's look here.
                        color: Theme.accentTextColor
                        font.underline: true
                        text: qsTr("<a>Рўйхатдан ўтиш</a>")
                        textFormat: Text.StyledText
                        linkColor: Theme.accentTextColor
                        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: page.registerRequested() }
                    }
                    Item { Layout.fillWidth: true }
                    Label {
                        objectName: "recoverLink"
                        activeFocusOnTab: true
                        font.bold: activeFocus
                        Keys.onReturnPressed: page.recoverRequested()
                        Keys.onSpacePressed: page.recoverRequested()
                        color: Theme.accentTextColor
                        font.underline: true
                        text: qsTr("<a>Қайта тиклаш</a>")
                        textFormat: Text.StyledText
                        linkColor: Theme.accentTextColor
                        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: page.recoverRequested() }
                    }
                }
                Label {
                    Layout.fillWidth: true
                    text: qsTr("yoki")
                    color: Theme.hintColor
                    horizontalAlignment: Text.AlignHCenter
                }
                Label {
                    Layout.fillWidth: true
                    text: qsTr("Boshqa xizmatlar orqali kirish:")
                    color: Theme.textColorLight
                    wrapMode: Text.WordWrap
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        model: [
                            { name: qsTr("Facebook"), colour: Theme.facebookColor, type: UrlConstants.LOGIN_FACEBOOK, key: "facebook" },
                            { name: qsTr("Google"), colour: Theme.googleColor, type: UrlConstants.LOGIN_GOOGLE, key: "google" },
                            { name: qsTr("Яндекс"), colour: Theme.yandexColor, type: UrlConstants.LOGIN_YANDEX, key: "yandex" }
                        ]
                        delegate: Button {
                            objectName: "social_" + modelData.key
                            Layout.fillWidth: true
                            text: modelData.name
                            onClicked: page.socialSignIn(modelData.type, modelData.name)
                            contentItem: Label {
                                text: parent.text
                                color: Theme.onAccentColor
                                font.bold: true
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                            background: Rectangle {
                                implicitHeight: 38
                                radius: 4
                                color: parent.down ? Qt.darker(modelData.colour, 1.2) : modelData.colour
                            }
                        }
                    }
                }
                Label {
                    objectName: "loginNote"
                    Layout.fillWidth: true
                    text: qsTr("коммент")
                    textFormat: Text.StyledText
                    wrapMode: Text.WordWrap
                    linkColor: Theme.accentTextColor
                    color: Theme.hintColor
                    font.pointSize: Theme.littleSize
                    onLinkActivated: manager.openExternalLink(link)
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
