import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15
import "../../src/qml/components"

// The common message box: a second message waits until the first is closed,
// and a question keeps its kind and buttons meanwhile.
Item {
    id: root
    width: 800
    height: 600

    MessageShow {
        id: box
        duration: 60000
        icon: ""
    }

    SignalSpy { id: yes; target: box; signalName: "yesButtonClicked" }
    SignalSpy { id: no; target: box; signalName: "noButtonClicked" }

    TestCase {
        name: "MessageShow"
        when: windowShown

        function button(name) {
            return findChild(box.contentItem, name)
        }

        function cleanup() {
            box.pending = []
            box.pendingCount = 0
            box.close()
            tryCompare(box, "visible", false)
            yes.clear()
            no.clear()
        }

        // The box is as tall as its text and buttons, for one line, many
        // lines and a question (it once kept the height of a word a line).
        function test_boxFitsItsText_data() {
            var many = ""
            for (var i = 0; i < 12; ++i)
                many += "Китоб файли йўқ, шикастланган ёки уни ўқиб бўлмайди. "
            return [
                { tag: "one line", text: "Хат юборилди", question: false },
                { tag: "two lines", text: "Интернетга уланганмисиз? Текшириб кўринг.", question: false },
                { tag: "many lines", text: many, question: false },
                { tag: "question", text: "Харид қилишдан аввал тизимга кириш керак.", question: true },
            ]
        }
        function test_boxFitsItsText(data) {
            if (data.question)
                box.question(data.text)
            else
                box.info(data.text)
            tryCompare(box, "opened", true)
            var label = findChild(box.contentItem, "messageText")
            var buttons = findChild(box.contentItem, data.question ? "messageYesButton" : "messageCloseButton")
            var expected = Math.max(label.implicitHeight, 40) + 16 + buttons.height + box.topPadding + box.bottomPadding
            tryVerify(function () { return Math.abs(box.height - expected) <= 2 }, 2000,
                      "box " + box.height + " for content " + expected)
            verify(label.lineCount >= 1)
        }

        // An information's own step (back to sign-in after a recovery e-mail)
        // runs whether the user closes it or it closes by itself.
        function test_informationRunsItsStepWhenClosedByButtonOrByTime() {
            var steps = 0
            box.info("Хат юборилди", { onYes: function () { steps += 1 } })
            tryCompare(box, "opened", true)
            mouseClick(button("messageCloseButton"))
            compare(steps, 1)
            tryCompare(box, "visible", false)

            box.duration = 200
            box.info("Хат юборилди", { onYes: function () { steps += 1 } })
            tryCompare(box, "opened", true)
            tryCompare(box, "visible", false, 3000)
            compare(steps, 2)
            box.duration = 60000
        }

        // A question that times out is no answer.
        function test_questionClosedByTimeIsNoAnswer() {
            var answered = false
            box.show("Ўчирилсинми?", "question", 200, true, { onYes: function () { answered = true } })
            tryCompare(box, "opened", true)
            tryCompare(box, "visible", false, 3000)
            verify(!answered)
            compare(yes.count, 0)
        }

        function test_questionKeepsItsButtonsWhileAWarningWaits() {
            box.question("Ўчирилсинми?")
            tryCompare(box, "opened", true)
            box.warning("Интернет йўқ")
            compare(box.kind, "question")
            compare(box.text, "Ўчирилсинми?")
            verify(button("messageYesButton").visible)
            verify(button("messageNoButton").visible)
            verify(!button("messageCloseButton").visible)
            compare(box.pendingCount, 1)

            mouseClick(button("messageNoButton"))
            compare(no.count, 1)
            compare(yes.count, 0)
            // Then the warning, with its own kind and close button.
            tryCompare(box, "opened", true)
            tryCompare(box, "text", "Интернет йўқ")
            compare(box.kind, "warning")
            verify(!box.questionMode)
            verify(button("messageCloseButton").visible)
            compare(box.pendingCount, 0)
        }

        function test_theSameMessageWaitsOnlyOnce() {
            box.error("Хато")
            tryCompare(box, "opened", true)
            box.error("Хато")
            box.info("Бир")
            box.info("Бир")
            compare(box.pendingCount, 1)
        }

        function test_messagesFollowInTheOrderTheyCame() {
            box.info("1")
            box.question("2")
            box.error("3")
            var seen = []
            for (var i = 0; i < 3; ++i) {
                tryCompare(box, "opened", true)
                seen.push(box.kind + ":" + box.text)
                box.close()
                tryCompare(box, "visible", false)
            }
            compare(seen, ["info:1", "question:2", "error:3"])
        }

        // A question's own button texts and answer belong to it alone.
        function test_aQuestionsButtonsAndAnswerDoNotLeakToTheNextMessage() {
            var answered = []
            box.question("Кирасизми?", { okText: "Кириш", cancelText: "Бекор қилиш",
                                         onYes: function () { answered.push("yes") } })
            box.warning("Кейинги")
            tryCompare(box, "opened", true)
            compare(button("messageYesButton").text, "Кириш")
            compare(button("messageNoButton").text, "Бекор қилиш")
            waitForItemPolished(box.contentItem)
            wait(50)
            mouseClick(button("messageYesButton"))
            compare(answered, ["yes"])
            compare(yes.count, 1)
            tryCompare(box, "text", "Кейинги")
            waitForItemPolished(box.contentItem)
            wait(50)
            mouseClick(button("messageCloseButton"))
            compare(answered, ["yes"])
            box.question("Яна?")
            tryCompare(box, "opened", true)
            compare(button("messageYesButton").text, box.okButtonText)
            compare(button("messageNoButton").text, box.cancelButtonText)
        }

        // A waiting box stays through Escape until its one button is pressed.
        function test_aWaitingBoxIgnoresEscapeUntilItsButton() {
            var cancelled = 0
            box.waiting("Google orqali kirish ...", { closeText: "Bekor qilish", doNotClose: true,
                                                      onYes: function () { cancelled++ } })
            tryCompare(box, "opened", true)
            keyClick(Qt.Key_Escape)
            verify(box.visible)
            compare(button("messageCloseButton").text, "Bekor qilish")
            waitForItemPolished(box.contentItem)
            wait(50)
            mouseClick(button("messageCloseButton"))
            tryCompare(box, "visible", false)
            compare(cancelled, 1)
            // The next message closes on Escape again.
            box.info("Бир")
            tryCompare(box, "opened", true)
            keyClick(Qt.Key_Escape)
            tryCompare(box, "visible", false)
        }
    }
}
