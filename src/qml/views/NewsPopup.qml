// The news pop-up: the list and one item in a swipe view that only the
// program turns; busy from opening until the news request ends.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "News"
import "../components"

Popup {
    id: popup
    objectName: "newsPopup"
    property var messages: null

    width: Math.min(680, parent ? parent.width - 40 : 680)
    height: Math.min(550, parent ? parent.height - 40 : 550)
    anchors.centerIn: parent
    modal: true
    padding: 0

    Connections {
        target: news
        function onNewsWindowRequested() {
            swipe.currentIndex = 0
            newsList.busy = true
            popup.open()
            newsList.focusList()
        }
        function onNewsRequestFinished(success) { newsList.busy = false }
        function onNewsRequestFailed(error) {
            newsList.busy = false
            if (popup.messages && error.length > 0)
                popup.messages.error(error)
        }
    }

    SwipeView {
        id: swipe
        anchors.fill: parent
        clip: true
        interactive: false
        NewsList {
            id: newsList
            onCloseRequested: popup.close()
            onNewsChosen: {
                newsContent.title = title
                newsContent.date = date
                newsContent.content = news.requestNewsContent(newsId)
                swipe.currentIndex = 1
                newsContent.forceActiveFocus()
            }
        }
        NewsContent {
            id: newsContent
            onBackRequested: {
                swipe.currentIndex = 0
                newsList.focusList()
            }
            onCloseRequested: popup.close()
        }
    }
}
