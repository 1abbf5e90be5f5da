// The root window: opens the last book or the intro page with the shelf, maps
// the network error classes to message boxes and stores the reading position
// when it closes.
import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Controls 2.15
import usermessage 1.0
import "views/Book"
import "views"
import "components"
import "."

ApplicationWindow {
    id: mainWindow
    objectName: "mainWindow"
    width: 680
    height: 550
    x: (Screen.width - width) / 2
    y: (Screen.height - height) / 2
    minimumWidth: 850
    minimumHeight: 450
    visible: true
    title: qsTr("«Равсал»")
    color: Theme.pageColor
    // The controls (fields, buttons, switches, pop-ups) take the day or night palette.
    palette.window: Theme.pageColor
    palette.windowText: Theme.controlTextColor
    palette.base: Theme.fieldColor
    palette.text: Theme.controlTextColor
    palette.button: Theme.buttonColor
    palette.buttonText: Theme.controlTextColor
    palette.brightText: Theme.onAccentColor
    palette.light: Theme.controlLight
    palette.midlight: Theme.controlMidlight
    palette.mid: Theme.controlMid
    palette.dark: Theme.controlDark
    palette.highlight: Theme.selectionColor
    palette.highlightedText: Theme.selectedTextColor
    palette.toolTipBase: Theme.toolTipColor
    palette.toolTipText: Theme.toolTipTextColor

    property alias drawer: drawer
    property alias bookPopup: bookPopup
    property alias messageBox: messageBox

    UserMessage { id: userMessage }

    function loadBook(bookId) {
        if (!manager.updateBookModel(bookId)) {
            offerDownloadAgain(bookId, qsTr("Китоб файли йўқ, шикастланган ёки уни ўқиб бўлмайди. Китобни қайта юклаб олинг."))
            return false
        }
        Theme.lastBookDb = bookId
        return true
    }

    // A book that cannot be read is named, and a signed-in reader is offered
    // its download at once.
    function offerDownloadAgain(bookId, text) {
        // The name comes from the server: shown as text, not read as markup.
        var name = Theme.escapeHtml(library.bookName(bookId))
        var message = (name.length > 0 ? "«" + name + "». " : "") + text
        if (!account.isUserRegistered()) {
            messageBox.error(message)
            return
        }
        messageBox.question(message, {
            okText: qsTr("Қайта юклаш"),
            cancelText: qsTr("Кейинроқ"),
            onYes: function () { selection.downloadAgain(bookId) }
        })
    }

    function showShelf() {
        selection.showShelf(true)
    }

    BookPage {
        id: bookPage
        anchors.fill: parent
        messages: messageBox
        onMenuRequested: drawer.open()
    }

    DrawerMenu {
        id: drawer
        height: mainWindow.height
        onAboutRequested: bookPage.showAbout()
        onShortcutsRequested: shortcutHelp.open()
        onProfileRequested: selection.showPage("profile")
    }

    StyledPopUp {
        id: bookPopup
        parent: Overlay.overlay
        initialItem: booksPage
    }

    BooksPage {
        id: booksPage
        visible: false
        onCloseRequested: bookPopup.close()
    }

    BookSelectionFlow {
        id: selection
        stack: bookPopup.stack
        popup: bookPopup
        shelf: booksPage
        messages: messageBox
        onOpenBook: {
            bookPopup.close()
            mainWindow.loadBook(bookId)
        }
    }

    MessageShow {
        id: messageBox
        parent: Overlay.overlay
    }

    FocusRing {
        parent: Overlay.overlay
        target: mainWindow.activeFocusItem
    }

    Connections {
        target: manager
        function onClientError() { messageBox.warning(userMessage.clientError()) }
        function onServerError() { messageBox.warning(userMessage.serverError()) }
        function onInternetError() { messageBox.warning(userMessage.internetError()) }
        function onServerUnreachable() { messageBox.warning(userMessage.serverUnreachable()) }
        function onTimeoutError() { messageBox.warning(userMessage.timeoutError()) }
        function onUserBlocked() { messageBox.warning(userMessage.userBlocked()) }
        function onUnknownError() { messageBox.warning(userMessage.clientError()) }
        function onAuthenticationRequired() { messageBox.warning(userMessage.authenticationError()) }
        function onSessionExpired() {
            messageBox.warning(userMessage.sessionExpired())
            selection.showLoginOnLogout()
        }
        function onBookDamaged(bookId) {
            mainWindow.offerDownloadAgain(bookId, qsTr("Китоб файлининг бир қисми шикастланган, уни ўқиб бўлмайди."))
        }
        function onLinkRefused(address) {
            messageBox.warning(qsTr("Бу ҳавола очилмайди, фақат унинг манзили кўрсатилади:") + "<br>" + address)
        }
        function onUserLogoutRequested() {
            selection.showLoginOnLogout()
            introductions.requestIntroPage()
        }
    }

    Connections {
        target: library
        function onPopupBookListRequested() { mainWindow.showShelf() }
    }

    // A download refused or spoilt says why wherever the reader is, naming its
    // book; one the network broke off has had the network's own message.
    Connections {
        target: downloads
        function onFailed(bookId, reason) {
            if (reason.length > 0)
                messageBox.error(qsTr("«%1» юкланмади.").arg(Theme.escapeHtml(library.bookName(bookId))) + "<br>"
                                 + Theme.escapeHtml(reason))
        }
    }

    Connections {
        target: notesExport
        function onNotesExported(written, path) {
            if (written)
                messageBox.info(qsTr("Хатчўп ва изоҳлар файлга ёзилди:") + "<br>" + Theme.escapeHtml(path))
            else
                messageBox.warning(qsTr("Файлга ёзиб бўлмади:") + "<br>" + Theme.escapeHtml(path))
        }
    }

    Connections {
        target: account
        // Signed in: back to the book that asked for it, else the pop-up closes.
        function onUserLoginRequestFinished(success) {
            if (success && !selection.returnAfterSignIn())
                bookPopup.close()
        }
        function onSocialLoginStateRequestFinished(success) {
            if (success && !selection.returnAfterSignIn())
                bookPopup.close()
        }
    }

    // A purchase finished in the web browser shows up when the reader comes back.
    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive && bookPopup.visible
                    && (bookPopup.stack.currentItem === booksPage
                        || bookPopup.stack.currentItem.objectName === "bookDetail"))
                booksPage.loadBooks()
        }
    }

    ShortcutHelp {
        id: shortcutHelp
        parent: Overlay.overlay
    }
    Shortcut {
        sequences: ["F1", "?"]
        enabled: !bookPage.editing
        onActivated: shortcutHelp.open()
    }
    Shortcut {
        sequence: "Ctrl+B"
        onActivated: library.requestPopupBookList()
    }
    Shortcut {
        sequence: "Alt+M"
        onActivated: drawer.open()
    }
    Shortcut {
        sequence: StandardKey.Find
        onActivated: bookPage.focusSearch()
    }
    GoToHadith {
        id: goToHadith
        parent: Overlay.overlay
        onHadithChosen: bookPage.goToHadith(kitaabId, kitaabName, baabId, hadithId)
    }
    Shortcut {
        sequence: "Ctrl+G"
        onActivated: goToHadith.open()
    }
    Shortcut {
        sequences: [StandardKey.ZoomIn, "Ctrl+="]
        onActivated: bookPage.changeTextSize(1)
    }
    Shortcut {
        sequence: "Up"
        enabled: !bookPage.editing
        onActivated: bookPage.moveSelection(-1)
    }
    Shortcut {
        sequence: "Down"
        enabled: !bookPage.editing
        onActivated: bookPage.moveSelection(1)
    }
    Shortcut {
        sequence: StandardKey.ZoomOut
        onActivated: bookPage.changeTextSize(-1)
    }

    onClosing: {
        if (Theme.lastBaabId > 0) {
            if (manager.isBookLoaded())
                sync.recordPlace(Theme.lastBaabId, Theme.lastHadithId)
            sync.updateLastHadith(Theme.lastHadithId)
            sync.updateLastBaab(Theme.lastBaabId)
        }
        if (Theme.lastBookDb > 0)
            sync.updateLastBookDb(Theme.lastBookDb)
    }

    // Without a window manager (a bare X server) nothing maximises the window;
    // then it fills the screen by itself.
    Timer {
        id: fillScreen
        interval: 300
        onTriggered: {
            if (mainWindow.visibility !== Window.FullScreen && mainWindow.width < Screen.desktopAvailableWidth - 100) {
                mainWindow.x = 0
                mainWindow.y = 0
                mainWindow.width = Screen.desktopAvailableWidth
                mainWindow.height = Screen.desktopAvailableHeight
            }
        }
    }

    Component.onCompleted: {
        Theme.night = preferences.isNightTheme()
        showMaximized()
        fillScreen.start()
        if (typeof updates.checkForUpdates === "function")
            updates.checkForUpdates()
        if (!manager.isAppDatabaseReadable())
            messageBox.error(qsTr("Дастур маълумотлари файлини ўқиб бўлмади. Хатчўплар ва созламалар сақланмайди."))
        else if (manager.setAsideAppDatabase().length > 0)
            messageBox.warning(qsTr("Дастур маълумотлари файли шикастланган эди: у сақлаб қўйилди ва янгиси яратилди. Тизимга қайта киринг.")
                               + "<br><small>" + Theme.escapeHtml(manager.setAsideAppDatabase()) + "</small>")
        Theme.setHadithSize(preferences.getDefaultTextSize())
        if (Theme.getIsBookOpenable()) {
            loadBook(Theme.lastBookDb)
        } else {
            introductions.requestIntroPage()
            library.requestPopupBookList()
        }
        preferences.initLanguage()
    }
}
