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
            { tag: "Arabic typed plain marks the vowelled word", html: "<p>قَالَ: ٱلصَّلَاةُ نُورٌ</p>",
              words: "الصلاه", text: "<p>قَالَ: " + open + "ٱلصَّلَاةُ" + close + " نُورٌ</p>", count: 1 },
            { tag: "Arabic typed vowelled marks the plain word", html: "الصلاة خير", words: "ٱلصَّلَاةُ",
              text: open + "الصلاة" + close + " خير", count: 1 },
            { tag: "Arabic prefix in vowelled text", html: "ٱلصَّلَاةُ", words: "الصلا",
              text: open + "ٱلصَّلَا" + close + "ةُ", count: 1 },
            { tag: "tatweel and alef maqsura in the text", html: "الصـــلاة عَلَىٰ", words: "الصلاة على",
              text: open + "الصـــلاة" + close + " " + open + "عَلَىٰ" + close, count: 2 },
            { tag: "Arabic and Cyrillic words together", html: "<p>садақа</p><p>إِنَّمَا ٱلْأَعْمَالُ</p>",
              words: "САДАҚА الاعمال", text: "<p>" + open + "садақа" + close + "</p><p>إِنَّمَا " + open
                    + "ٱلْأَعْمَالُ" + close + "</p>", count: 2 },
            { tag: "only harakat and tatweel mark nothing", html: "ٱلصَّلَاةُ", words: "َُ ـــ",
              text: "ٱلصَّلَاةُ", count: 0 },
            { tag: "the same Arabic word twice counts once", html: "الصلاة", words: "الصلاة ٱلصَّلَاةُ",
              text: open + "الصلاة" + close, count: 1 },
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
