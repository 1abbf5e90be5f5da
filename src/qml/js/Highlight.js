.pragma library
// Search highlighting of a hadith's rich text. The typed words are plain text,
// never a pattern, and only the text between tags and entities is touched, so
// a word such as "(" or "font" cannot break or corrupt the markup. An Arabic
// word matches the text however it is vowelled: typed "الصلاه" marks "ٱلصَّلَاةُ".

var openTag = "<font color='red' keyword><b>"
var closeTag = "</b></font>"

function escapeRegExp(text) {
    return text.replace(/[.*+?^${}()|[\]\\\/]/g, "\\$&")
}

// The marks the search index drops from Arabic (harakat, shadda, sukun,
// superscript alef, tatweel, Quranic annotation marks), and the letters it
// folds into one: the same folding as the reader's foldArabic().
var arabicMarks = "[\u0610-\u061A\u0640\u064B-\u065F\u0670\u06D6-\u06ED]"
var arabicLetter = /[\u0620-\u063F\u0641-\u064A\u066E-\u066F\u0671-\u06D3\u06FA-\u06FF]/
var foldedVariants = { "\u0627": "[\u0627\u0622\u0623\u0625\u0671]", "\u064A": "[\u064A\u0649]",
                       "\u0647": "[\u0647\u0629]" }

function foldArabic(text) {
    return text.replace(new RegExp(arabicMarks, "g"), "").replace(/[\u0622\u0623\u0625\u0671]/g, "\u0627")
               .replace(/\u0649/g, "\u064A").replace(/\u0629/g, "\u0647")
}

// The pattern of one typed word: the word itself, or for an Arabic word its
// folded letters, each standing for its variants, with any marks between and after them.
function wordPattern(word) {
    if (!arabicLetter.test(word))
        return escapeRegExp(word)
    return foldArabic(word).split("").map(function (c) {
        return foldedVariants[c] || escapeRegExp(c)
    }).join(arabicMarks + "*") + arabicMarks + "*"
}

// The distinct words of a search text, longest first so that a longer word
// wins where two overlap.
function keywords(searchText) {
    var seen = {}
    var words = []
    String(searchText || "").split(/\s+/).forEach(function (w) {
        // Marks alone (or tatweel) are no word: the search drops them too.
        var key = foldArabic(w).toLowerCase()
        if (key.length > 0 && !seen[key]) {
            seen[key] = true
            words.push(w)
        }
    })
    return words.sort(function (a, b) { return b.length - a.length })
}

// Returns { text, count }: the html with every case-insensitive occurrence of
// each word wrapped in the highlight, and the number of highlights made.
function highlight(html, searchText) {
    var source = String(html === undefined || html === null ? "" : html)
    var words = keywords(searchText)
    if (words.length === 0)
        return { text: source, count: 0 }
    var pattern = new RegExp(words.map(wordPattern).join("|"), "gi")
    var count = 0
    var markup = /<[^>]*>|&#?\w+;/g
    var result = ""
    var position = 0
    var mark = function (plain) {
        return plain.replace(pattern, function (match) {
            count += 1
            return openTag + match + closeTag
        })
    }
    var m
    while ((m = markup.exec(source)) !== null) {
        result += mark(source.substring(position, m.index)) + m[0]
        position = m.index + m[0].length
    }
    result += mark(source.substring(position))
    return { text: result, count: count }
}
