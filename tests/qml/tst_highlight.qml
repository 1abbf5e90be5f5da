import QtQuick 2.15
import QtTest 1.15
import "../../src/qml/js/Highlight.js" as Highlight

TestCase {
    name: "Highlight"

    readonly property string open: "<font color='red' keyword><b>"
    readonly property string close: "</b></font>"

    function test_highlight_data() {
        return [
            { tag: "no word", html: "<p>Садақа</p>", words: "", text: "<p>Садақа</p>", count: 0 },
            { tag: "blank words", html: "<p>Садақа</p>", words: "   ", text: "<p>Садақа</p>", count: 0 },
            { tag: "case-insensitive, keeps the reader's letters", html: "<p>Садақа ва садақа</p>",
              words: "САДАҚА", text: "<p>" + open + "Садақа" + close + " ва " + open + "садақа" + close + "</p>",
              count: 2 },
            { tag: "parenthesis is a letter, not a pattern", html: "<p>a (b) c</p>", words: "(",
              text: "<p>a " + open + "(" + close + "b) c</p>", count: 1 },
            { tag: "pattern characters", html: "1+1=2 .* [x]", words: ".* [x] 1+1",
              text: open + "1+1" + close + "=2 " + open + ".*" + close + " " + open + "[x]" + close, count: 3 },
            { tag: "tag names are not touched", html: "<font face='me_quran2'>font</font>", words: "font",
              text: "<font face='me_quran2'>" + open + "font" + close + "</font>", count: 1 },
            { tag: "attribute values are not touched", html: "<a href='appendix:1'>илова</a>", words: "appendix",
              text: "<a href='appendix:1'>илова</a>", count: 0 },
            { tag: "entities stay whole", html: "a&nbsp;b", words: "nbsp", text: "a&nbsp;b", count: 0 },
            { tag: "each word counted", html: "<p>ният ва амал, амал</p>", words: "амал ният",
              text: "<p>" + open + "ният" + close + " ва " + open + "амал" + close + ", " + open + "амал" + close
                    + "</p>", count: 3 },
            { tag: "longer word wins an overlap", html: "садақадир", words: "садақа садақадир",
              text: open + "садақадир" + close, count: 1 },
            { tag: "highlight markup in the text is not counted twice", html: "keyword", words: "key",
              text: open + "key" + close + "word", count: 1 },
        ]
    }

    function test_highlight(data) {
        var result = Highlight.highlight(data.html, data.words)
        compare(result.text, data.text)
        compare(result.count, data.count)
    }

    function test_emptyText() {
        compare(Highlight.highlight(undefined, "a").count, 0)
        compare(Highlight.highlight("", "a").text, "")
    }
}
