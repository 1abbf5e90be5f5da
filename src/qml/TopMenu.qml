// The tool bar above the reading area: the intro toggle, the shelf, the
// Cyrillic/Latin switch and the text size.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import urlconstants 1.0
import "components"
import "."

Rectangle {
    id: topMenu
    objectName: "topMenu"
    implicitHeight: 56
    color: Theme.fonColorDark

    property bool introRunning: false
    property alias sizeSlider: sizeSlider
    property alias languageSwitch: languageSwitch

    function toggleIntro() {
        if (!manager.isAnyBookLoaded())
            return
        introRunning = !introRunning
        if (introRunning)
            introductions.requestIntroPage()
        else
            manager.requestHadithList()
    }

    function openTextSize() {
        sizeSlider.value = Theme.getHadithSize()
        sizePopup.open()
    }

    Connections {
        target: manager
        // The toggle follows what the content area shows.
        function onBookOpened() { topMenu.introRunning = false }
        function onUserLogoutRequested() { topMenu.introRunning = true }
        function onHadithListRequested() { topMenu.introRunning = false }
        function onBaabClicked(baabId, hadithId) { topMenu.introRunning = false }
    }

    Connections {
        target: introductions
        function onIntroPageRequested() { topMenu.introRunning = true }
    }
    Connections {
        target: preferences
        function onLanguageChanged() { languageSwitch.checked = preferences.getDefaultLang() === UrlConstants.LATIN }
    }
    Connections {
        target: Theme
        function onSearchHitShown() { topMenu.introRunning = false }
    }

    component ToolButtonText: AbstractButton {
        id: tool
        property string iconName: ""
        property bool active: false
        hoverEnabled: true
        implicitHeight: 40
        implicitWidth: glyph.implicitWidth + 8 + label.implicitWidth + leftPadding + rightPadding
        leftPadding: 12
        rightPadding: 12
        background: Rectangle {
            radius: 4
            color: tool.active ? Theme.fonColorDarker : (tool.hovered ? Theme.onAccentHover : "transparent")
            border.color: Theme.onAccentBorder
            border.width: tool.active ? 1 : 0
        }
        contentItem: Item {
            Icon {
                id: glyph
                anchors.verticalCenter: parent.verticalCenter
                name: tool.iconName
                size: 22
                color: Theme.onAccentColor
            }
            Label {
                id: label
                x: glyph.width + 8
                width: parent.width - x
                anchors.verticalCenter: parent.verticalCenter
                text: tool.text
                color: Theme.onAccentColor
                font.pointSize: Theme.defaultSize
                font.bold: true
                elide: Text.ElideRight
            }
        }
    }

    ToolButtonText {
        id: introButton
        objectName: "introToggle"
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        // The longest label gives way first when the window is narrow.
        width: Math.max(48, Math.min(implicitWidth, tools.x - x - 12))
        text: qsTr("«Равсал» ўқувчиларига")
        iconName: "book-information-variant"
        active: topMenu.introRunning
        onClicked: topMenu.toggleIntro()
    }

    Row {
        id: tools
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        // While any book downloads: the running one's percentage and how many
        // wait; it opens the shelf, where each book says where it stands.
        ToolButtonText {
            objectName: "downloadIndicator"
            visible: downloads.activeCount > 0
            iconName: "download"
            text: (downloads.current > 0 && downloads.currentPercent >= 0 ? downloads.currentPercent + "%" : "…")
                  + (downloads.activeCount > 1 ? " · " + downloads.activeCount : "")
            Accessible.name: qsTr("Юкланаётган китоблар: %1").arg(downloads.activeCount)
            ToolTip.visible: hovered
            ToolTip.text: Accessible.name
            onClicked: library.requestPopupBookList()
        }

        ToolButtonText {
            objectName: "booksButton"
            text: qsTr("Китоблар")
            iconName: "bookshelf"
            onClicked: library.requestPopupBookList()
        }
        ToolButtonText {
            id: languageSwitch
            objectName: "languageSwitch"
            checkable: true
            text: checked ? qsTr("Кирилл") : qsTr("Lotin")
            iconName: "translate"
            onClicked: preferences.changeLanguage(checked ? UrlConstants.LATIN : UrlConstants.KIRIL)
        }
        AbstractButton {
            id: sizeButton
            objectName: "textSizeButton"
            implicitWidth: 56
            implicitHeight: 40
            hoverEnabled: true
            background: Rectangle {
                radius: 4
                color: sizeButton.hovered ? Theme.onAccentHover : "transparent"
            }
            contentItem: Item {
                Row {
                    anchors.centerIn: parent
                    Label { text: "A"; color: Theme.onAccentColor; font.pointSize: 16; font.bold: true; anchors.baseline: small.baseline }
                    Label { id: small; text: "A"; color: Theme.onAccentColor; font.pointSize: 11; font.bold: true }
                }
            }
            onClicked: topMenu.openTextSize()
        }
    }

    Popup {
        id: sizePopup
        objectName: "textSizePopup"
        x: topMenu.width - width - 12
        y: topMenu.height
        padding: 12
        background: Rectangle { color: Theme.popupColor; border.color: Theme.lineColor; radius: 4 }
        onClosed: preferences.updateDefaultTextSize(Theme.getHadithSize())
        contentItem: RowLayout {
            spacing: 8
            Label { text: "A"; font.pointSize: 10; color: Theme.textColor }
            Slider {
                id: sizeSlider
                objectName: "textSizeSlider"
                from: 1
                to: 10
                stepSize: 1
                snapMode: Slider.SnapAlways
                Layout.preferredWidth: 220
                onMoved: Theme.setHadithSize(value)
            }
            Label { text: "A"; font.pointSize: 18; color: Theme.textColor }
        }
    }
}
