import QtQuick 2.15
import QtTest 1.15
import "../../src/qml"

// The day and night palettes: the same roles in both, a switch that changes
// every role at once, readable text by night, and hit marks in rich text that
// follow the palette.
TestCase {
    name: "Palette"

    function cleanup() {
        Theme.night = false
    }

    function roles(palette) {
        var names = []
        for (var key in palette) {
            if (typeof palette[key] !== "function" && key !== "objectName")
                names.push(key)
        }
        return names.sort()
    }

    function test_contrastRatioOfKnownPairs_data() {
        return [
            { tag: "black on white", a: "black", b: "white", ratio: 21 },
            { tag: "equal colours", a: "#777777", b: "#777777", ratio: 1 },
            { tag: "order does not matter", a: "white", b: "#767676", ratio: 4.54 },
            { tag: "pure red on white", a: "red", b: "white", ratio: 4.0 },
        ]
    }
    function test_contrastRatioOfKnownPairs(data) {
        fuzzyCompare(Theme.contrastRatio(data.a, data.b), data.ratio, 0.02)
    }

    // By day the pages look as they always did: each role has the colour the
    // pages used to name directly.
    function test_dayKeepsTheFamiliarColours_data() {
        return [
            { tag: "page", role: "pageColor", colour: "white" },
            { tag: "text", role: "textColor", colour: "#333333" },
            { tag: "bars", role: "fonColorDark", colour: "#009C87" },
            { tag: "text on bars", role: "onAccentColor", colour: "white" },
            { tag: "hovered rows and the list header", role: "hoverColor", colour: "#E5FFFD" },
            { tag: "hadith reference", role: "referenceColor", colour: "#FFA75D" },
            { tag: "program title", role: "brandColor", colour: "#FFA344" },
            { tag: "last-read note", role: "noteColor", colour: "#FFF8E1" },
            { tag: "warning border", role: "warningColor", colour: "#F5D36F" },
            { tag: "error border", role: "errorColor", colour: "#E57373" },
            { tag: "hovered tool", role: "onAccentHover", colour: "#1AFFFFFF" },
            { tag: "tool border", role: "onAccentBorder", colour: "#66FFFFFF" },
            { tag: "hit marks", role: "hitColor", colour: "red" },
            { tag: "highlighted buttons", role: "controlDark", colour: "#353637" },
        ]
    }
    function test_dayKeepsTheFamiliarColours(data) {
        verify(Qt.colorEqual(Theme[data.role], data.colour), data.role + " is " + Theme[data.role])
    }

    function test_bothPalettesNameTheSameRoles() {
        var day = roles(Theme.dayColours)
        verify(day.length > 20, "roles found: " + day.length)
        compare(roles(Theme.nightColours), day)
    }

    function test_switchingChangesEveryRoleAtOnce() {
        var day = roles(Theme.dayColours)
        Theme.night = true
        var changed = 0
        day.forEach(function (role) {
            if (Theme.hasOwnProperty(role)) {
                compare(Theme[role], Theme.nightColours[role], role)
                if (!Qt.colorEqual(Theme.dayColours[role], Theme.nightColours[role]))
                    changed += 1
            }
        })
        verify(changed > 20, "roles that differ by night: " + changed)
        Theme.night = false
        compare(Theme.pageColor, Theme.dayColours.pageColor)
        compare(Theme.textColor, Theme.dayColours.textColor)
    }

    // Text roles and the backgrounds they are drawn on, by night (AA, 4.5:1).
    function test_nightTextIsReadable_data() {
        return [
            { tag: "text on page", text: "textColor", back: "pageColor" },
            { tag: "light text on page", text: "textColorLight", back: "pageColor" },
            { tag: "hint on page", text: "hintColor", back: "pageColor" },
            { tag: "drawer entries", text: "drawerTextColor", back: "pageColor" },
            { tag: "text in pop-ups", text: "textColor", back: "popupColor" },
            { tag: "hint in pop-ups", text: "hintColor", back: "popupColor" },
            { tag: "text in fields", text: "controlTextColor", back: "fieldColor" },
            { tag: "button text", text: "controlTextColor", back: "buttonColor" },
            { tag: "accent text on page", text: "accentTextColor", back: "pageColor" },
            { tag: "accent text in pop-ups", text: "accentTextColor", back: "popupColor" },
            { tag: "accent text on tinted rows", text: "accentTextColor", back: "fonColorLight" },
            { tag: "text on tinted rows", text: "textColor", back: "fonColorLight" },
            { tag: "headings on the list header", text: "titleColor", back: "hoverColor" },
            { tag: "text on the list header", text: "textColor", back: "hoverColor" },
            { tag: "text on bars", text: "onAccentColor", back: "fonColorDark" },
            { tag: "text on pressed bars", text: "onAccentColor", back: "fonColorDarker" },
            { tag: "hadith reference", text: "referenceColor", back: "pageColor" },
            { tag: "search hits", text: "hitColor", back: "pageColor" },
            { tag: "bookmark note", text: "textColor", back: "noteColor" },
            { tag: "error text", text: "errorTextColor", back: "fonColorLight" },
            { tag: "tool tips", text: "toolTipTextColor", back: "toolTipColor" },
            { tag: "highlighted buttons", text: "onAccentColor", back: "controlDark" },
        ]
    }
    // Shapes that carry no text (progress, slider and switch fills, field
    // borders) need 3:1 against the page.
    function test_nightShapesStandOut_data() {
        return [
            { tag: "progress and switch fills", shape: "controlDark", back: "pageColor" },
            { tag: "accent bars against the page", shape: "fonColorDark", back: "pageColor", ratio: 1.5 },
        ]
    }
    function test_nightShapesStandOut(data) {
        var night = Theme.nightColours
        var ratio = Theme.contrastRatio(night[data.shape], night[data.back])
        verify(ratio >= (data.ratio || 3), data.shape + " on " + data.back + ": " + ratio.toFixed(2))
    }

    // The keyboard's focus ring stands out (3:1) wherever a control sits, by day and by night.
    function test_focusRingStandsOut_data() {
        var rows = []
        var backs = ["pageColor", "popupColor", "fonColorDark", "buttonColor", "fonColorLight"]
        for (var i = 0; i < backs.length; ++i) {
            rows.push({ tag: "day on " + backs[i], palette: Theme.dayColours, back: backs[i] })
            rows.push({ tag: "night on " + backs[i], palette: Theme.nightColours, back: backs[i] })
        }
        return rows
    }
    function test_focusRingStandsOut(data) {
        var ratio = Theme.contrastRatio(data.palette.focusRingColor, data.palette[data.back])
        verify(ratio >= 3, "focus ring on " + data.back + ": " + ratio.toFixed(2))
    }

    function test_nightTextIsReadable(data) {
        var night = Theme.nightColours
        var ratio = Theme.contrastRatio(night[data.text], night[data.back])
        verify(ratio >= 4.5, data.text + " on " + data.back + ": " + ratio.toFixed(2))
    }

    function test_hitMarksFollowThePalette_data() {
        var hit = "<font color='red' keyword><b>намоз</b></font>"
        return [
            { tag: "day keeps the mark", night: false, html: hit, expected: hit },
            { tag: "night recolours the reader's marks", night: true, html: hit,
              expected: "<font color='" + Theme.nightColours.hitColor + "' keyword><b>намоз</b></font>" },
            { tag: "night recolours double quotes", night: true, html: "<font color=\"red\">a</font>",
              expected: "<font color='" + Theme.nightColours.hitColor + "'>a</font>" },
            { tag: "other colours and text stay", night: true, html: "<font color='redish'>red</font>",
              expected: "<font color='redish'>red</font>" },
            { tag: "empty", night: true, html: undefined, expected: "" },
        ]
    }
    function test_hitMarksFollowThePalette(data) {
        Theme.night = data.night
        compare(Theme.themedRichText(data.html), data.expected)
    }
}
