import QtQuick 2.15
import QtTest 1.15
import "../../src/qml/components"

Item {
    width: 300
    height: 200

    AppUpdater {
        id: panel
        width: 300
    }

    TestCase {
        name: "AppUpdater"
        when: windowShown

        function progressLabel() {
            return findChild(panel, "updateProgressText")
        }

        function init() {
            panel.visible = false
            panel.downloading = false
            findChild(panel, "applyUpdateButton").visible = false
        }

        function test_hiddenUntilSomethingHappens() {
            verify(!panel.visible)
        }

        function test_progressIsARoundedPercentage_data() {
            return [
                { tag: "start", processed: 0, total: 13430, percent: "0%" },
                { tag: "a third", processed: 4477, total: 13430, percent: "33%" },
                { tag: "rounds up", processed: 13363, total: 13430, percent: "100%" },
                { tag: "done", processed: 13430, total: 13430, percent: "100%" },
            ]
        }
        function test_progressIsARoundedPercentage(data) {
            manager.sendProgress(data.processed, data.total)
            verify(panel.visible)
            var label = progressLabel()
            verify(label.visible)
            verify(label.text.endsWith(": " + data.percent), label.text)
        }

        function test_readyShowsTheButtonWhichAppliesAndHides() {
            manager.sendProgress(10, 100)
            manager.sendReady()
            var button = findChild(panel, "applyUpdateButton")
            verify(button.visible)
            verify(!progressLabel().visible)
            var before = manager.applyCalls
            mouseClick(button)
            compare(manager.applyCalls, before + 1)
            verify(!panel.visible)
        }

        // The panel must not keep showing a download that has stopped.
        function test_failureIsShownInsteadOfProgress() {
            manager.sendProgress(50, 100)
            manager.sendFailed()
            verify(panel.visible)
            verify(!findChild(panel, "applyUpdateButton").visible)
            var label = progressLabel()
            verify(label.visible)
            verify(label.text.indexOf("%") < 0, label.text)
            verify(label.text.length > 0)
        }

        // The release's version and its own words, shown as plain text.
        function test_theReleaseSaysWhatItIs() {
            manager.sendRelease("1.0.2", "Қидирув тезлашди.\n<b>Хатолар</b> тузатилди.")
            manager.sendProgress(10, 100)
            compare(findChild(panel, "releaseVersionText").text, "Янги нашр: 1.0.2")
            verify(findChild(panel, "releaseVersionText").visible)
            var notes = findChild(panel, "releaseNotesText")
            verify(notes.visible)
            compare(notes.textFormat, Text.PlainText)
            verify(notes.text.indexOf("<b>Хатолар</b>") > 0)
            manager.sendRelease("1.0.3", "")
            compare(findChild(panel, "releaseVersionText").text, "Янги нашр: 1.0.3")
            verify(!findChild(panel, "releaseNotesText").visible)
        }

        // Offline the start-up check fails before any download: nothing to report.
        function test_failedCheckStaysSilent() {
            manager.sendFailed()
            verify(!panel.visible)
            manager.sendProgress(5, 100)
            manager.sendReady()
            panel.visible = false
            manager.sendFailed() // a later check, after the package was ready
            verify(!panel.visible)
        }
    }
}
