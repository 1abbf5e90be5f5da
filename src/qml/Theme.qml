// Shared UI state of the whole run: sizes, colours, the reading position and
// its header, and small helpers the pages share.
pragma Singleton
import QtQuick 2.15

Item {
    id: theme

    // Sizes in points. hadithSize is always defaultSize plus the reader's step (0 ... 10).
    property int hadithSize: 12
    property int defaultSize: 12
    property int littleSize: 10
    property int bigSize: 20

    // Colours
    property color textColor: "#333333"
    property color textColorLight: "#555555"
    property color fonColorLight: "#E1FAF8"
    property color fonColorDark: "#009C87"
    property color fonColorDarker: "#008675"
    property color drawerTextColor: "#727272"
    property color lineColor: "#88DDD2"
    property color highlightColor: fonColorDark
    property color goldColor: fonColorDark
    property color hintColor: "#888888"

    property QtObject orangeTheme: QtObject {
        property color textColor: "#333333"
        property color bgColor: "white"
        property color lineColor: "#F09819"
        property color bgColorFirst: "#F09819"
        property color bgColorLast: "#F09819"
        property color textInFonColor: "white"
        property color highlightTextColor: "#00C070"
        property color highlightLineColor: "#087f23"
        property color topicTextColor: "#333333"
    }
    property QtObject currentTheme: orangeTheme

    // Reading position and the rich-text header of the hadith list
    property int curKitaabNum: 0
    property int curBaabNum: 0
    property string currentKitaab: ""
    property string currentArabicKitaab: ""
    property string currentKitaabComment: ""
    property string currentBaab: ""
    property string currentArabicBaab: ""
    property string currentBaabComment: ""
    // The active search keyword; empty means no highlighting.
    property string searchWord: ""
    // What the search box searches: 1 the intro items; 2, 3 and 4 the hadiths.
    property int pageTypeForSearch: 1

    // Mirrors of the stored position; isBookOpenable: 0 not asked, 1 openable, 2 not.
    property int lastHadithId: 0
    property int lastBaabId: 0
    property int lastBookDb: 0
    property int isBookOpenable: 0

    // Layout constants
    property int boxWidth: 400
    property int topMargin: 50

    function setTheme(name) {
        if (name === "orange")
            currentTheme = orangeTheme
    }

    function getIsBookOpenable() {
        if (isBookOpenable === 0)
            isBookOpenable = manager.isBookOpenable(getLastBookId()) ? 1 : 2
        return isBookOpenable === 1
    }

    function getLastBookId() {
        if (lastBookDb === 0)
            lastBookDb = manager.getLastBookDb()
        return lastBookDb
    }

    function setHadithSize(size) {
        hadithSize = defaultSize + size
    }

    function getHadithSize() {
        return hadithSize - defaultSize
    }

    function setKitaabNum(n) {
        curKitaabNum = n
    }

    function setBaabNum(n) {
        curBaabNum = n
    }

    function htmlRemove(html) {
        return String(html).replace(/<[^>]*>/g, "").trim()
    }

    // A search hit was chosen: one hadith is shown without the kitaab and baab
    // headers; the content views and the header react to it.
    signal searchHitShown()

    function clearHeader() {
        currentKitaab = ""
        currentArabicKitaab = ""
        currentKitaabComment = ""
        currentBaab = ""
        currentArabicBaab = ""
        currentBaabComment = ""
    }

    function isNumber(v) {
        return /^\+?\d+$/.test(String(v))
    }

    function isUzbMobile(v) {
        return /^\+?(\d{3})?9(\d)(\d{7})$/.test(String(v))
    }

    // An Uzbek mobile number becomes [+]998 and its last nine digits; any other
    // text keeps its digits, with at most the one leading "+" asked for.
    function getMobile(v, withPlus) {
        var text = String(v)
        var plus = withPlus ? "+" : ""
        if (isUzbMobile(text))
            return plus + "998" + text.substring(text.length - 9)
        return plus + text.replace("+", "")
    }
}
