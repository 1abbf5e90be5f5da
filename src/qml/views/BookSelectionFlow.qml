// The pages of the book-selection pop-up and the moves between them: each move
// replaces the page on top, sliding forwards or backwards.
import QtQuick 2.15
import QtQuick.Controls 2.15

Item {
    id: flow
    objectName: "bookSelectionFlow"
    visible: false

    property StackView stack: null
    property Popup popup: null
    property Item shelf: null
    property var messages: null
    // The book whose detail page was shown last, to return to from sign-in.
    property int lastBookId: 0
    // Sign-in was asked for by this book's page (to buy or download it): once
    // signed in, through registration too, the reader is back on that page.
    property int signInForBook: 0

    signal openBook(int bookId)

    function current() { return stack.currentItem }
    function forward(component, properties) {
        return stack.replace(null, component, properties || {}, StackView.PushTransition)
    }
    function backward(component, properties) {
        return stack.replace(null, component, properties || {}, StackView.PopTransition)
    }
    function close() { popup.close() }

    function showShelf(reload) {
        signInForBook = 0
        if (current() !== shelf)
            backward(shelf)
        if (reload)
            shelf.loadBooks()
        popup.open()
        shelf.focusGrid()
    }
    function showDetail(book) {
        lastBookId = book.id
        var page = forward(detailPage, { messages: messages })
        page.updateBookInfo(book)
    }
    // The book's page with its download running.
    function downloadAgain(bookId) {
        showShelf(false)
        library.requestBookInfo(bookId)
        var page = current()
        if (page && page.objectName === "bookDetail" && page.bookId === bookId)
            page.startDownload()
    }
    // Signed in: back to the book that asked for it, if one did; true when so.
    function returnAfterSignIn() {
        var bookId = signInForBook
        signInForBook = 0
        if (bookId === 0)
            return false
        lastBookId = bookId
        backToDetail()
        return true
    }
    function backToDetail() {
        if (lastBookId === 0) {
            showShelf(true)
            return
        }
        var page = backward(detailPage, { messages: messages, bookId: lastBookId })
        library.requestBookInfo(lastBookId)
    }
    function showLogin(login, password, goingBack) {
        var properties = { messages: messages, login: login || "", password: password || "" }
        return goingBack ? backward(loginPage, properties) : forward(loginPage, properties)
    }
    function showLoginOnLogout() {
        if (!(current() && current().objectName === "loginPage"))
            showLogin("", "", true)
        popup.open()
    }

    // Any account page by its name, for the screenshots and the keyboard.
    function showPage(name, properties) {
        var pages = { "login": loginPage, "register": registerPage, "register2": registerPage2,
                      "sms": smsConfirmPage, "recover": recoverPage, "recoverSms": recoverSmsPage,
                      "reset": resetPage, "profile": profilePage }
        var p = properties || {}
        p.messages = messages
        var page = forward(pages[name], p)
        popup.open()
        return page
    }

    Connections {
        target: library
        function onBookRequestFinished(book) {
            if (flow.popup.visible && flow.current() === flow.shelf && book)
                flow.showDetail(book)
        }
    }

    Component {
        id: detailPage
        BookDetail {
            onBackRequested: flow.showShelf(false)
            onCloseRequested: flow.close()
            onOpenBook: flow.openBook(bookId)
            onLoginRequested: {
                flow.signInForBook = bookId
                flow.showLogin("", "", false)
            }
        }
    }
    Component {
        id: loginPage
        LoginPage {
            onBackRequested: flow.backToDetail()
            onCloseRequested: flow.close()
            onRegisterRequested: flow.forward(registerPage, { messages: flow.messages })
            onRecoverRequested: flow.forward(recoverPage, { messages: flow.messages })
        }
    }
    Component {
        id: registerPage
        RegisterPage {
            onBackRequested: flow.showLogin("", "", true)
            onCloseRequested: flow.close()
            onNextRequested: flow.forward(registerPage2,
                { messages: flow.messages, login: login, password: password, isEmail: isEmail })
        }
    }
    Component {
        id: registerPage2
        RegisterPage2 {
            onBackRequested: flow.backward(registerPage, { messages: flow.messages })
            onCloseRequested: flow.close()
            onRegistered: flow.showLogin(login, password, false)
            onSmsConfirmationNeeded: flow.forward(smsConfirmPage,
                { messages: flow.messages, phone: phone, password: password })
        }
    }
    Component {
        id: smsConfirmPage
        SmsConfirmPage {
            onBackRequested: flow.backward(registerPage, { messages: flow.messages })
            onCloseRequested: flow.close()
            onRegistered: {
                flow.showLogin(phone, password, false)
                // The form is filled in: one line says what happened and what is next.
                if (flow.messages)
                    flow.messages.info(qsTr("Рўйхатдан ўтдингиз. Энди «Кириш»ни босинг."))
            }
        }
    }
    Component {
        id: recoverPage
        RecoverPasswordPage {
            onBackRequested: flow.showLogin("", "", true)
            onCloseRequested: flow.close()
            onEmailRecoveryFinished: flow.showLogin("", "", true)
            onMobileRecoveryFinished: flow.forward(recoverSmsPage, { messages: flow.messages, phone: phone })
        }
    }
    Component {
        id: recoverSmsPage
        RecoverSmsConfirm {
            onBackRequested: flow.backward(recoverPage, { messages: flow.messages })
            onCloseRequested: flow.close()
            onConfirmed: flow.forward(resetPage, { messages: flow.messages, phone: phone })
        }
    }
    Component {
        id: profilePage
        ProfilePage {
            onCloseRequested: flow.close()
        }
    }
    Component {
        id: resetPage
        ResetPasswordPage {
            onBackRequested: flow.backward(recoverPage, { messages: flow.messages })
            onCloseRequested: flow.close()
            onPasswordReset: flow.showLogin(phone, password, false)
        }
    }
}
