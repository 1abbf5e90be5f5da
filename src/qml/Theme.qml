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

    // Colours. Every page takes its colours from here; the day and the night
    // palette name the same roles, and "night" picks one for the whole window.
    property bool night: false
    readonly property QtObject colours: night ? nightColours : dayColours

    readonly property QtObject dayColours: QtObject {
        readonly property color pageColor: "white"
        readonly property color popupColor: "white"
        readonly property color fieldColor: "white"
        readonly property color buttonColor: "#E0E0E0"
        readonly property color textColor: "#333333"
        readonly property color textColorLight: "#555555"
        readonly property color hintColor: "#888888"
        readonly property color drawerTextColor: "#727272"
        readonly property color fonColorLight: "#E1FAF8"
        readonly property color hoverColor: "#E5FFFD"
        readonly property color fonColorDark: "#009C87"
        readonly property color fonColorDarker: "#008675"
        readonly property color accentTextColor: "#009C87"
        readonly property color titleColor: "#008675"
        readonly property color onAccentColor: "white"
        readonly property color onAccentHover: "#1AFFFFFF"
        readonly property color onAccentBorder: "#66FFFFFF"
        readonly property color pressShade: "#33000000"
        readonly property color hoverShade: "#1A000000"
        readonly property color lineColor: "#88DDD2"
        readonly property color brandColor: "#FFA344"
        readonly property color referenceColor: "#FFA75D"
        readonly property color noteColor: "#FFF8E1"
        readonly property color warningColor: "#F5D36F"
        readonly property color errorColor: "#E57373"
        readonly property color errorTextColor: "#C62828"
        readonly property color hitColor: "red"
        readonly property color controlTextColor: "#26282A"
        // The controls' own shades, as the controls draw them by default.
        readonly property color controlLight: "#F6F6F6"
        readonly property color controlMidlight: "#E4E4E4"
        readonly property color controlMid: "#BDBDBD"
        readonly property color controlDark: "#353637"
        readonly property color selectionColor: "#0066FF"
        readonly property color selectedTextColor: "#090909"
        readonly property color toolTipColor: "white"
        readonly property color toolTipTextColor: "black"
        readonly property color focusRingColor: "#0A1F44"
    }
    readonly property QtObject nightColours: QtObject {
        readonly property color pageColor: "#1E1F22"
        readonly property color popupColor: "#26282C"
        readonly property color fieldColor: "#2E3035"
        readonly property color buttonColor: "#3A3D43"
        readonly property color textColor: "#E4E4E4"
        readonly property color textColorLight: "#C4C4C4"
        readonly property color hintColor: "#A0A0A0"
        readonly property color drawerTextColor: "#C0C0C0"
        readonly property color fonColorLight: "#1F3A37"
        readonly property color hoverColor: "#243532"
        readonly property color fonColorDark: "#00695C"
        readonly property color fonColorDarker: "#004D43"
        readonly property color accentTextColor: "#4DB6AC"
        readonly property color titleColor: "#80CBC4"
        readonly property color onAccentColor: "#F2F2F2"
        readonly property color onAccentHover: "#1AFFFFFF"
        readonly property color onAccentBorder: "#66FFFFFF"
        readonly property color pressShade: "#40FFFFFF"
        readonly property color hoverShade: "#1FFFFFFF"
        readonly property color lineColor: "#2F5753"
        readonly property color brandColor: "#FFB364"
        readonly property color referenceColor: "#FFB74D"
        readonly property color noteColor: "#332D1A"
        readonly property color warningColor: "#C9A94A"
        readonly property color errorColor: "#E57373"
        readonly property color errorTextColor: "#EF9A9A"
        readonly property color hitColor: "#FF8A80"
        readonly property color controlTextColor: "#E4E4E4"
        readonly property color controlLight: "#34363B"
        readonly property color controlMidlight: "#45484E"
        readonly property color controlMid: "#6A6D73"
        readonly property color controlDark: "#00796B"
        readonly property color selectionColor: "#4DB6AC"
        readonly property color selectedTextColor: "#101010"
        readonly property color toolTipColor: "#3A3D43"
        readonly property color toolTipTextColor: "#F2F2F2"
        readonly property color focusRingColor: "#FFD54F"
    }

    // The roles the pages bind to.
    readonly property color pageColor: colours.pageColor
    readonly property color popupColor: colours.popupColor
    readonly property color fieldColor: colours.fieldColor
    readonly property color buttonColor: colours.buttonColor
    readonly property color textColor: colours.textColor
    readonly property color textColorLight: colours.textColorLight
    readonly property color fonColorLight: colours.fonColorLight
    readonly property color hoverColor: colours.hoverColor
    readonly property color fonColorDark: colours.fonColorDark
    readonly property color fonColorDarker: colours.fonColorDarker
    readonly property color accentTextColor: colours.accentTextColor
    // The keyboard focus ring (components/FocusRing.qml).
    readonly property color focusRingColor: colours.focusRingColor
    readonly property color titleColor: colours.titleColor
    readonly property color onAccentColor: colours.onAccentColor
    readonly property color onAccentHover: colours.onAccentHover
    readonly property color onAccentBorder: colours.onAccentBorder
    readonly property color pressShade: colours.pressShade
    readonly property color hoverShade: colours.hoverShade
    readonly property color drawerTextColor: colours.drawerTextColor
    readonly property color lineColor: colours.lineColor
    readonly property color highlightColor: fonColorDark
    readonly property color goldColor: fonColorDark
    readonly property color hintColor: colours.hintColor
    readonly property color brandColor: colours.brandColor
    readonly property color referenceColor: colours.referenceColor
    readonly property color noteColor: colours.noteColor
    readonly property color warningColor: colours.warningColor
    readonly property color errorColor: colours.errorColor
    readonly property color errorTextColor: colours.errorTextColor
    readonly property color hitColor: colours.hitColor
    readonly property color controlTextColor: colours.controlTextColor
    readonly property color controlLight: colours.controlLight
    readonly property color controlMidlight: colours.controlMidlight
    readonly property color controlMid: colours.controlMid
    readonly property color controlDark: colours.controlDark
    readonly property color selectionColor: colours.selectionColor
    readonly property color selectedTextColor: colours.selectedTextColor
    readonly property color toolTipColor: colours.toolTipColor
    readonly property color toolTipTextColor: colours.toolTipTextColor
    // The sign-in services' own colours, the same by day and by night.
    readonly property color facebookColor: "#3C5B97"
    readonly property color googleColor: "#F34A38"
    readonly property color yandexColor: "#ED262A"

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

    // The reading place is kept for the open book (and synced) once the reader
    // has stayed at it for a moment, not at every step of a scroll.
    onLastHadithIdChanged: placeKeeper.restart()
    onLastBaabIdChanged: placeKeeper.restart()
    Timer {
        id: placeKeeper
        interval: 1500
        onTriggered: {
            if (theme.lastBaabId > 0 && manager.isBookLoaded())
                sync.recordPlace(theme.lastBaabId, theme.lastHadithId)
        }
    }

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
            lastBookDb = sync.getLastBookDb()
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

    // Stored and highlighted rich text marks hits in red; by night the marks
    // take the night palette's hit colour, so they stay readable.
    function themedRichText(html) {
        var text = String(html === undefined || html === null ? "" : html)
        if (!night)
            return text
        return text.replace(/color=(['"])red\1/g, "color='" + hitColor + "'")
    }

    // WCAG contrast ratio of two colours, 1 (none) to 21 (black on white).
    function relativeLuminance(c) {
        var linear = function (v) {
            return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
        }
        return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b)
    }
    function contrastRatio(a, b) {
        var la = relativeLuminance(Qt.lighter(a, 1.0))
        var lb = relativeLuminance(Qt.lighter(b, 1.0))
        return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
    }

    // A price in whole sums with its thousands apart, as the shop's page writes
    // them ("45 000"); the space does not break.
    function formatPrice(price) {
        var digits = String(Math.max(0, Math.floor(Number(price) || 0)))
        var grouped = ""
        for (var end = digits.length; end > 0; end -= 3)
            grouped = digits.substring(Math.max(0, end - 3), end) + (grouped.length > 0 ? "\u00A0" + grouped : "")
        return grouped
    }

    // Text shown inside rich text as written: a file name, a reader's words.
    function escapeHtml(text) {
        return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;")
    }

    // A line break or a paragraph between two words keeps them apart.
    function htmlRemove(html) {
        return String(html).replace(/<(br|\/?p|\/?div)\b[^>]*>/gi, " ").replace(/<[^>]*>/g, "")
            .replace(/\s+/g, " ").trim()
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

    // A phone number as people write it ("+998 (90) 123-45-67", "90.123.45.67")
    // without its spaces, dashes, dots and brackets; any other text (an e-mail)
    // as it was typed, trimmed.
    function compactPhone(v) {
        var text = String(v).trim()
        if (/^\+?[\d\s\-.()]+$/.test(text) && /\d/.test(text))
            return text.replace(/[\s\-.()]/g, "")
        return text
    }

    // An Uzbek mobile number as it is read aloud: +998 90 123 45 67. Anything
    // else (an e-mail, a foreign number) as it is.
    function readablePhone(v) {
        var text = String(v)
        var m = /^\+?998(\d{2})(\d{3})(\d{2})(\d{2})$/.exec(text)
        return m ? "+998 " + m[1] + " " + m[2] + " " + m[3] + " " + m[4] : text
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
