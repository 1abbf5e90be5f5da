import QtQuick 2.15
import QtTest 1.15
import "../../src/qml/components"

// The download panel's percentage: the floor of the progress (three
// significant digits) as a percentage, 0 for anything that is not a number.
Item {
    width: 600
    height: 100

    DownloadProgress { id: panel; width: 600 }

    TestCase {
        name: "DownloadProgress"
        when: windowShown

        function test_percent_data() {
            return [
                { tag: "start", value: 0, expected: "0" },
                { tag: "part", value: 0.425, expected: "42" },
                { tag: "just below one", value: 0.999, expected: "99" },
                { tag: "rounds to one", value: 0.9999, expected: "100" },
                { tag: "done", value: 1, expected: "100" },
                { tag: "not a number", value: "abc", expected: "0" },
                { tag: "undefined", value: undefined, expected: "0" }
            ]
        }
        function test_percent(row) {
            compare(panel.percentText(row.value), row.expected)
        }

        // The size unknown (progress -1): a bar that runs, and no "-1%".
        function test_unknownSizeIsIndeterminate() {
            panel.progress = -0.01
            verify(findChild(panel, "downloadBar").indeterminate)
            compare(findChild(panel, "downloadPercent").text, "")
            panel.progress = 0.5
            verify(!findChild(panel, "downloadBar").indeterminate)
            compare(findChild(panel, "downloadPercent").text, "50%")
        }

        // Every byte in: the book is being prepared, which cannot be cancelled.
        function test_allBytesInShowsThePreparingStage() {
            panel.progress = 1
            verify(findChild(panel, "downloadBar").indeterminate)
            compare(findChild(panel, "downloadPercent").text, "Китоб тайёрланмоқда…")
            verify(!findChild(panel, "downloadCancel").visible)
            panel.progress = 0.3
            verify(findChild(panel, "downloadCancel").visible)
            compare(findChild(panel, "downloadPercent").text, "30%")
        }

        // Nothing arrives for a while: the panel says the download stalled, and
        // the next bytes take the words back; cancelling stays possible.
        function test_aStallIsShown() {
            panel.stallAfter = 100
            panel.progress = 0.2
            tryCompare(panel, "stalled", true, 2000)
            compare(findChild(panel, "downloadPercent").text, "Юклаш тўхтаб қолди, кутилмоқда…")
            // The sentence does not squeeze the bar away.
            tryVerify(function () { return findChild(panel, "downloadBar").width >= 80 })
            verify(findChild(panel, "downloadCancel").visible)
            panel.progress = 0.25
            verify(!panel.stalled)
            compare(findChild(panel, "downloadPercent").text, "25%")
            panel.stallAfter = 15000
            panel.progress = 0.3
        }

        // Queued behind another book: the sentence takes the bar's room, whole,
        // and the waiting book can be cancelled.
        function test_waitingSaysSoInFull() {
            panel.progress = 0
            panel.waiting = true
            var label = findChild(panel, "downloadPercent")
            compare(label.text, "Навбатда: олдинги китоб юкланмоқда")
            verify(!findChild(panel, "downloadBar").visible)
            verify(findChild(panel, "downloadCancel").visible)
            tryVerify(function () { return !label.truncated })
            panel.waiting = false
            verify(findChild(panel, "downloadBar").visible)
            compare(label.text, "0%")
        }

        function test_cancelSignals() {
            panel.progress = 0
            var count = 0
            panel.cancelRequested.connect(function () { count++ })
            mouseClick(findChild(panel, "downloadCancel"))
            compare(count, 1)
        }
    }
}
