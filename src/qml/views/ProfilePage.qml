// The signed-in account: name, phone or e-mail and city as registered, and
// signing out. What is stored here shows at once; the server's answer follows.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../components"
import "../"

Rectangle {
    id: page
    objectName: "profilePage"
    color: Theme.pageColor

    property var messages: null
    property string fullName: ""
    property string login: ""
    property string phone: ""
    property string city: ""
    property bool busy: false

    signal closeRequested()

    // A login of digits is a phone number, shown with its "+".
    function shownLogin(value) {
        return /^[0-9]{9,15}$/.test(value) ? "+" + value : value
    }

    function show(profile) {
        var name = ((profile.first_name || "") + " " + (profile.last_name || "")).trim()
        if (name.length > 0)
            fullName = preferences.translit(name)
        if ((profile.login || "").length > 0)
            login = shownLogin(profile.login)
        // The phone of an e-mail account; a phone login is not shown twice.
        if (profile.phone !== undefined) {
            var digits = profile.phone.replace(/[^0-9]/g, "")
            phone = digits.length > 0 && digits !== String(profile.login || "").replace(/[^0-9]/g, "")
                ? shownLogin(digits) : ""
        }
        if (profile.city !== undefined)
            city = preferences.translit(profile.city)
    }

    function refresh() {
        show(account.getStoredProfile())
        busy = true
        account.requestProfile()
    }

    Component.onCompleted: refresh()

    Connections {
        target: account
        function onProfileRequestFinished(profile) {
            page.busy = false
            page.show(profile)
        }
        function onProfileRequestFailed(error) {
            page.busy = false
            if (page.messages && error.length > 0)
                page.messages.warning(error)
        }
    }

    Connections {
        target: manager
        // A transport failure is told by the window; the stored values stay.
        function onInternetError() { page.busy = false }
        function onServerUnreachable() { page.busy = false }
        function onTimeoutError() { page.busy = false }
        function onServerError() { page.busy = false }
    }

    component ProfileRow: ColumnLayout {
        property alias caption: captionLabel.text
        property alias value: valueLabel.text
        property alias valueName: valueLabel.objectName
        Layout.fillWidth: true
        spacing: 2
        Label {
            id: captionLabel
            color: Theme.hintColor
            font.pointSize: Theme.defaultSize - 2
        }
        Label {
            id: valueLabel
            Layout.fillWidth: true
            color: Theme.textColor
            font.pointSize: Theme.defaultSize + 1
            wrapMode: Text.Wrap
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        PageHeader {
            Layout.fillWidth: true
            title: qsTr("Профил")
            backVisible: false
            onCloseClicked: page.closeRequested()
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
            Layout.topMargin: 30
            Layout.preferredWidth: Math.min(page.width - 40, 420)
            Layout.maximumWidth: Math.min(page.width - 40, 420)
            Layout.fillWidth: false
            spacing: 16
            ProfileRow {
                caption: qsTr("Исм")
                value: page.fullName.length > 0 ? page.fullName : "—"
                valueName: "profileName"
            }
            ProfileRow {
                caption: page.login.indexOf("@") >= 0 ? qsTr("Э-почта") : qsTr("Телефон")
                value: Theme.readablePhone(page.login)
                valueName: "profileLogin"
            }
            ProfileRow {
                visible: page.phone.length > 0
                caption: qsTr("Телефон")
                value: Theme.readablePhone(page.phone)
                valueName: "profilePhone"
            }
            ProfileRow {
                caption: qsTr("Шаҳар")
                value: page.city.length > 0 ? page.city : "—"
                valueName: "profileCity"
            }
            Button {
                objectName: "profileSignOut"
                Layout.fillWidth: true
                Layout.topMargin: 10
                text: qsTr("Тизимдан чиқиш")
                onClicked: manager.requestUserLogout()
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
