// Registration, step 1: a new login (e-mail or mobile phone) and the password twice.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../components"
import "../"

Rectangle {
    id: page
    objectName: "registerPage"
    color: Theme.pageColor

    property var messages: null
    property bool busy: false
    // The login being checked, passed on once the server says it is free.
    property var pendingNext: null
    property alias login: loginField.text
    property alias password: passwordField.text
    property alias passwordAgain: againField.text

    signal backRequested()
    signal closeRequested()
    signal nextRequested(string login, string password, bool isEmail)

    // The usual address pattern: a dotted or quoted local part, "@", then a
    // bracketed IPv4 address or labels ending in at least two letters.
    readonly property var emailPattern: /^(([^<>()\[\]\\.,;:\s@"]+(\.[^<>()\[\]\\.,;:\s@"]+)*)|(".+"))@((\[[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\])|(([a-zA-Z\-0-9]+\.)+[a-zA-Z]{2,}))$/

    function next() {
        var login = Theme.compactPhone(loginField.text)
        if (login.length === 0) {
            messages.warning(qsTr("Elektron manzilingizni kiriting"))
            return
        }
        var isNumber = Theme.isNumber(login)
        var isEmail = !isNumber && emailPattern.test(login)
        if (!isNumber && !isEmail) {
            messages.warning(qsTr("Elektron manzilni yoki telefon raqamni to'g'ri kiriting") + "<br>"
                             + qsTr("Телефон рақами шундай ёзилади: +998 90 123 45 67"))
            return
        }
        if (passwordField.text.trim().length === 0) {
            messages.warning(qsTr("Maxfiy kodingizni kiriting"))
            return
        }
        if (passwordField.text.length < 6) {
            messages.warning(qsTr("Maxfiy kod kamida 8 simvoldan iborat bo'lishi kerak"))
            return
        }
        if (againField.text.trim().length === 0) {
            messages.warning(qsTr("Maxfiy kodingizni qayta kiriting"))
            return
        }
        if (againField.text !== passwordField.text) {
            messages.warning(qsTr("Maxfiy kodlar bir hil emas"))
            return
        }
        if (isNumber)
            login = Theme.getMobile(login, false)
        // A login that is taken is said here, before the second page is filled.
        pendingNext = { login: login, password: passwordField.text, isEmail: isEmail }
        busy = true
        account.requestCheckLogin(isEmail ? login.toLowerCase() : login)
    }

    Connections {
        target: account
        function onLoginCheckFinished(free) {
            if (!page.busy)
                return
            page.busy = false
            var next = page.pendingNext
            page.pendingNext = null
            if (free && next)
                page.nextRequested(next.login, next.password, next.isEmail)
        }
        function onLoginCheckFailed(error) {
            if (!page.busy)
                return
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
                    id: loginField
                    inputObjectName: "registerLogin"
                    obligatory: true
                    label: qsTr("Янги логин учун e-mail ёки мобил телефон")
                    onAccepted: passwordField.focusInput()
                }
                FormField {
                    id: passwordField
                    inputObjectName: "registerPassword"
                    obligatory: true
                    label: qsTr("Пароль")
                    echoMode: TextInput.Password
                    onAccepted: againField.focusInput()
                }
                FormField {
                    id: againField
                    inputObjectName: "registerPasswordAgain"
                    obligatory: true
                    label: qsTr("Паролни яна ёзинг")
                    echoMode: TextInput.Password
                    onAccepted: page.next()
                }
                Button {
                    objectName: "registerNext"
                    Layout.fillWidth: true
                    text: qsTr("Davom etish")
                    highlighted: true
                    enabled: !page.busy
                    onClicked: page.next()
                }
                Label {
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
}
