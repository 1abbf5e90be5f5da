// One book of the shelf: cover, description, price and the main button that
// buys, downloads or opens it; the update button and the download panel.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import serverpages 1.0
import downloads 1.0
import "../components"
import "../"

Rectangle {
    id: page
    objectName: "bookDetail"
    color: Theme.pageColor

    // The message box of the window (info, warning, error, question).
    property var messages: null

    property int bookId: 0
    property string title: ""
    property string description: ""
    property url imagePath: ""
    property int price: 0
    property bool isBought: false
    property bool isDownloaded: false
    property bool hasUpdate: false
    property int currentVersion: 0
    // The book's download as the reader's downloads keep it: shown again when the page is reopened.
    property int downloadState: Downloads.None
    property int downloadPercent: 0
    property string downloadFailure: ""
    readonly property bool downloading: downloadState === Downloads.Waiting || downloadState === Downloads.Transferring
                                        || downloadState === Downloads.Preparing
    // After the purchase page was opened: the page asks the server whether the
    // book is bought, every paymentCheckInterval while shown, at most maxPaymentChecks times.
    property bool awaitingPayment: false
    property int paymentChecks: 0
    property int paymentCheckInterval: 5000
    readonly property int maxPaymentChecks: 60
    // Refreshed on every change of the book: signing in happens on other pages.
    property bool signedIn: false
    // A binding, so that a change of alphabet retranslates it.
    // A free book is downloaded, never bought.
    readonly property bool free: price === 0
    readonly property string mainButtonText: signedIn && (isBought || free) ? (isDownloaded ? qsTr("Ўқиш") : qsTr("Юклаш"))
                                                                            : (free ? qsTr("Юклаш") : qsTr("Харид қилиш"))

    signal backRequested()
    signal closeRequested()
    signal openBook(int bookId)
    signal loginRequested()

    function computeButtonText() {
        signedIn = account.isUserRegistered()
    }

    function updateBookInfo(book) {
        if (book.id !== bookId) {
            awaitingPayment = false
            purchaseDialog.close()
        }
        bookId = book.id
        title = book.name
        description = book.description
        imagePath = book.imagePath
        price = book.price
        isBought = book.isBought
        isDownloaded = book.isDownloaded
        hasUpdate = book.currentDbVersion < book.lastDbVersion
        currentVersion = book.currentDbVersion
        computeButtonText()
        readDownload()
        if (awaitingPayment && isBought)
            paymentArrived()
    }

    function checkPayment() {
        paymentChecks += 1
        if (paymentChecks > maxPaymentChecks) {
            awaitingPayment = false
            return
        }
        library.refreshBookList()
    }

    // The download is offered as soon as the server says the book is bought.
    function paymentArrived() {
        awaitingPayment = false
        purchaseDialog.close()
        if (!messages || isDownloaded)
            return
        messages.question(qsTr("Китоб сотиб олинди. Юклаб оласизми?"), {
            okText: qsTr("Юклаш"),
            cancelText: qsTr("Кейинроқ"),
            onYes: function () { page.startDownload() }
        })
    }

    function readDownload() {
        downloadState = downloads.state(bookId)
        downloadPercent = downloads.percent(bookId)
        downloadFailure = downloads.failure(bookId)
    }

    // A book already on its way is left as it is: pressing again never restarts it.
    function startDownload() {
        library.requestMediaDownload(bookId)
        readDownload()
    }

    function mainAction() {
        if (!account.isUserRegistered()) {
            // A free book too: what an account gives is said, not only that one is needed.
            messages.question(free ? qsTr("Бепул китоб ҳам ҳисобингизга ёзилади: уни бошқа компьютерда ҳам юклаб олиш, хатчўп ва изоҳларни сақлаш учун аввал тизимга киринг.")
                                   : qsTr("Харид қилишдан аввал тизимга кириш керак."), {
                okText: qsTr("Кириш"),
                cancelText: qsTr("Бекор қилиш"),
                onYes: function () { page.loginRequested() }
            })
        } else if ((isBought || free) && isDownloaded) {
            page.openBook(bookId)
        } else if (isBought || free) {
            startDownload()
        } else {
            // The page's address carries a one-time code, not the session.
            library.requestPurchasePage(bookId)
        }
    }

    function cancelDownload() {
        downloads.cancel(bookId)
    }

    Connections {
        target: library
        // Coming back from sign-in the page asks for its book again.
        function onBookRequestFinished(book) {
            if (book && book.id === page.bookId)
                page.updateBookInfo(book)
        }
        function onBookUpdateFinished(book) {
            if (book && book.id === page.bookId)
                page.updateBookInfo(book)
        }
        function onBookListRequestFinished(success) {
            if (page.bookId > 0)
                library.updateBookInfo(page.bookId)
        }
        // Only this book's download changes this page.
        function onBookDownloadFinished(bookId, success) {
            if (bookId !== page.bookId)
                return
            if (success) {
                page.isDownloaded = true
                page.hasUpdate = false
                page.computeButtonText()
            }
        }
        function onPurchasePageReady(address) {
            purchaseDialog.bookTitle = page.title
            purchaseDialog.price = page.price
            purchaseDialog.showAddress(address)
            page.paymentChecks = 0
            page.awaitingPayment = true
        }
        function onPurchasePageFailed(error) {
            if (page.messages && error.length > 0)
                page.messages.warning(error)
        }
    }

    Connections {
        target: downloads
        function onBookChanged(bookId) {
            if (bookId === page.bookId)
                page.readDownload()
        }
    }

    // Back from the browser: ask at once.
    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive && page.visible && page.awaitingPayment)
                page.checkPayment()
        }
    }

    Timer {
        objectName: "paymentPoll"
        interval: page.paymentCheckInterval
        repeat: true
        running: page.awaitingPayment && page.visible
        onTriggered: page.checkPayment()
    }

    PurchaseDialog {
        id: purchaseDialog
        parent: Overlay.overlay
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        PageHeader {
            Layout.fillWidth: true
            title: page.title
            backVisible: true
            onBackClicked: page.backRequested()
            onCloseClicked: page.closeRequested()
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 20
            spacing: 20

            ColumnLayout {
                Layout.preferredWidth: 200
                Layout.maximumWidth: 200
                Layout.fillWidth: false
                Layout.fillHeight: true
                spacing: 10
                Image {
                    objectName: "detailCover"
                    Layout.preferredWidth: 200
                    Layout.preferredHeight: 260
                    source: page.imagePath
                    // Decoded at the size shown, whatever the stored picture holds.
                    sourceSize.width: 400
                    sourceSize.height: 520
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                }
                Label {
                    objectName: "detailPrice"
                    Layout.fillWidth: true
                    visible: !page.isBought
                    text: Theme.formatPrice(page.price) + qsTr(" сўм")
                    color: Theme.accentTextColor
                    font.bold: true
                    font.pointSize: Theme.defaultSize + 2
                    horizontalAlignment: Text.AlignHCenter
                }
                Label {
                    objectName: "detailEdition"
                    Layout.fillWidth: true
                    visible: page.isDownloaded
                    text: qsTr("Нашр: ") + page.currentVersion
                    color: Theme.hintColor
                    horizontalAlignment: Text.AlignHCenter
                }
                Button {
                    objectName: "detailMainButton"
                    Layout.fillWidth: true
                    text: page.mainButtonText
                    // The download panel takes its place while the book downloads.
                    enabled: !page.downloading
                    visible: !page.downloading
                    highlighted: true
                    onClicked: page.mainAction()
                }
                // Why the last download failed, until the next one is asked for.
                Label {
                    objectName: "detailDownloadFailure"
                    Layout.fillWidth: true
                    visible: page.downloadState === Downloads.Failed
                    text: page.downloadFailure.length > 0 ? page.downloadFailure : qsTr("Юклаш узилди. Қайта уриниб кўринг.")
                    color: Theme.errorTextColor
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignHCenter
                }
                Button {
                    objectName: "detailUpdateButton"
                    Layout.fillWidth: true
                    visible: page.isDownloaded && page.isBought && page.hasUpdate
                    enabled: !page.downloading
                    text: qsTr("Янгилаш")
                    onClicked: page.startDownload()
                }
                Item { Layout.fillHeight: true }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 10
                Flickable {
                    id: descriptionFlick
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    contentWidth: width
                    contentHeight: descriptionText.implicitHeight
                    ScrollBar.vertical: ScrollBar {}
                    Label {
                        id: descriptionText
                        objectName: "detailDescription"
                        width: descriptionFlick.width
                        text: "&nbsp;&nbsp;&nbsp;&nbsp;" + page.description
                        textFormat: Text.RichText
                        wrapMode: Text.WordWrap
                        color: Theme.textColor
                        font.pointSize: Theme.defaultSize
                    }
                }
                DownloadProgress {
                    id: progressPanel
                    Layout.fillWidth: true
                    visible: page.downloading
                    waiting: page.downloadState === Downloads.Waiting
                    progress: page.downloadState === Downloads.Preparing ? 1 : page.downloadPercent / 100
                    onCancelRequested: page.cancelDownload()
                }
            }
        }
    }
}
