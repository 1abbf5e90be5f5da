// The side drawer: the program title and user name, the account, news and
// about entries, and the edition with the publisher's imprint at the foot.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "components"
import "."

Drawer {
    id: drawer
    objectName: "drawerMenu"
    width: Math.min(parent ? parent.width * 8 : 300, 300)
    edge: Qt.LeftEdge

    signal aboutRequested()
    signal shortcutsRequested()
    signal profileRequested()

    property string userName: ""
    property var syncStatus: ({ state: "off" })

    // One line on the account's sync: when it last ended well, that it runs, or why it failed.
    function syncText(status) {
        var when = status.lastSynced && !isNaN(status.lastSynced.getTime())
                ? Qt.formatDateTime(status.lastSynced, "dd.MM.yyyy HH:mm") : ""
        var text
        if (status.state === "syncing")
            text = qsTr("Синхронланмоқда…")
        else if (status.state === "failed")
            text = qsTr("Синхронланмади: ") + status.reason
                    + (when.length > 0 ? "\n" + qsTr("Охирги марта: ") + when : "")
        else if (status.state === "done" && when.length > 0)
            text = qsTr("Синхронланди: ") + when
        else
            text = qsTr("Ҳали синхронланмаган")
        // One fact a line: the state, when it last worked, what still waits.
        if (status.pending > 0 && status.state !== "syncing")
            text += "\n" + qsTr("Юборилмаган ўзгаришлар: ") + status.pending
        return text
    }

    function rebuild() {
        menuModel.clear()
        if (!account.isUserRegistered()) {
            menuModel.append({ title: qsTr("Тизимга кириш"), icon: "login", menu: 1 })
        } else {
            menuModel.append({ title: qsTr("Профил"), icon: "account", menu: 7 })
            menuModel.append({ title: qsTr("Тизимдан чиқиш"), icon: "logout", menu: 5 })
            menuModel.append({ title: qsTr("Янгиликлар"), icon: "newspaper", menu: 3 })
        }
        menuModel.append({ title: qsTr("Клавиатура тугмалари (F1)"), icon: "keyboard", menu: 6 })
        menuModel.append({ title: qsTr("Дастур ҳақида"), icon: "information-outline", menu: 2 })
    }

    function select(menu) {
        drawer.close()
        if (menu === 1 || menu === 5)
            manager.requestUserLogout()
        else if (menu === 2)
            drawer.aboutRequested()
        else if (menu === 3)
            news.requestNews()
        else if (menu === 6)
            drawer.shortcutsRequested()
        else if (menu === 7)
            drawer.profileRequested()
    }

    function chooseNight(night) {
        Theme.night = night
        preferences.updateNightTheme(night)
    }

    onAboutToShow: {
        userName = account.getUserName()
        syncStatus = sync.syncStatus()
        rebuild()
    }
    // Arrows walk the entries and Return chooses one.
    onOpened: {
        menuList.currentIndex = 0
        menuList.forceActiveFocus()
    }

    Connections {
        target: library
        function onBookUpdateFinished(book) { drawer.rebuild() }
    }

    Connections {
        target: sync
        function onSyncStatusChanged() { drawer.syncStatus = sync.syncStatus() }
    }
    Connections {
        target: preferences
        function onLanguageChanged() { drawer.rebuild() }
    }

    ListModel { id: menuModel }

    background: Rectangle { color: Theme.pageColor }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 120
            color: Theme.fonColorDark
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 12
                spacing: 4
                Label {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    text: qsTr("«Равсал»")
                    font.family: "Monotype Corsiva"
                    font.pointSize: 35
                    fontSizeMode: Text.Fit
                    minimumPointSize: 12
                    color: Theme.brandColor
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                Label {
                    objectName: "drawerUserName"
                    Layout.fillWidth: true
                    visible: drawer.userName.length > 0
                    text: Theme.readablePhone(drawer.userName)
                    color: Theme.onAccentColor
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                }
            }
        }

        ListView {
            id: menuList
            objectName: "drawerList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: menuModel
            keyNavigationEnabled: true
            Keys.onReturnPressed: if (currentIndex >= 0) drawer.select(menuModel.get(currentIndex).menu)
            Keys.onEnterPressed: if (currentIndex >= 0) drawer.select(menuModel.get(currentIndex).menu)
            delegate: ItemDelegate {
                width: menuList.width
                height: 52
                highlighted: ListView.isCurrentItem && menuList.activeFocus
                onClicked: drawer.select(model.menu)
                contentItem: RowLayout {
                    spacing: 16
                    Icon {
                        name: model.icon
                        size: 24
                        color: Theme.accentTextColor
                        Layout.preferredWidth: 28
                    }
                    Label {
                        Layout.fillWidth: true
                        text: model.title
                        color: Theme.drawerTextColor
                        font.pointSize: Theme.defaultSize
                        elide: Text.ElideRight
                    }
                }
            }
        }

        // Bookmarks, notes and places on the reader's other computers: a click syncs now.
        ItemDelegate {
            id: syncRow
            objectName: "syncRow"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(52, syncLabel.implicitHeight + 16)
            visible: drawer.syncStatus.state !== "off"
            onClicked: sync.syncAccount()
            ToolTip.visible: hovered
            ToolTip.text: qsTr("Хатчўп, изоҳ ва ўқилган жойлар бошқа компьютерларингиз билан синхронланади. Ҳозир синхронлаш учун босинг.")
            contentItem: RowLayout {
                spacing: 16
                Icon {
                    name: drawer.syncStatus.state === "failed" ? "sync-alert"
                        : drawer.syncStatus.state === "done" ? "cloud-check-outline" : "sync"
                    size: 24
                    // Yellow on the day palette's light drawer could hardly be seen.
                    color: drawer.syncStatus.state === "failed" ? Theme.errorTextColor : Theme.accentTextColor
                    Layout.preferredWidth: 28
                }
                Label {
                    id: syncLabel
                    objectName: "syncStatusText"
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: drawer.syncText(drawer.syncStatus)
                    color: Theme.drawerTextColor
                    font.pointSize: Theme.littleSize + 1
                    wrapMode: Text.WordWrap
                }
            }
        }

        // The night palette, remembered for the next start.
        ItemDelegate {
            id: nightRow
            objectName: "nightThemeRow"
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            onClicked: drawer.chooseNight(!Theme.night)
            contentItem: RowLayout {
                spacing: 16
                Icon {
                    name: "weather-night"
                    size: 24
                    color: Theme.accentTextColor
                    Layout.preferredWidth: 28
                }
                Label {
                    Layout.fillWidth: true
                    text: qsTr("Тунги режим")
                    color: Theme.drawerTextColor
                    font.pointSize: Theme.defaultSize
                    elide: Text.ElideRight
                }
                Switch {
                    id: nightSwitch
                    objectName: "nightThemeSwitch"
                    checked: Theme.night
                    // A click breaks the binding; it is restored so the switch keeps showing the palette.
                    onToggled: {
                        drawer.chooseNight(checked)
                        checked = Qt.binding(function () { return Theme.night })
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.lineColor
        }
        Label {
            objectName: "drawerVersion"
            Layout.fillWidth: true
            Layout.margins: 12
            Layout.bottomMargin: 2
            text: qsTr("Жорий нашр: ") + updates.version + " " + updates.getRevisionNumber()
            color: Theme.hintColor
            font.pointSize: Theme.littleSize
        }
        Label {
            Layout.fillWidth: true
            Layout.margins: 12
            Layout.topMargin: 0
            text: qsTr("© «Вадрикс» нашриёти, <a href=\"https://vadrix.uz\">vadrix.uz</a>")
            textFormat: Text.StyledText
            linkColor: Theme.accentTextColor
            color: Theme.hintColor
            font.pointSize: Theme.littleSize
            wrapMode: Text.WordWrap
            onLinkActivated: manager.openExternalLink(link)
        }
    }
}
