.pragma library
// Search highlighting of a hadith's rich text. The typed words are plain text,
// never a pattern, and only the text between tags and entities is touched, so
// a word such as "(" or "font" cannot break or corrupt the markup.

var openTag = "<font color='red' keyword><b>"
var closeTag = "</b></font>"

function escapeRegExp(text) {
    return text.replace(/[.*+?^${}()|[\]\\\/]/g, "\\$&")
}

// The distinct words of a search text, longest first so that a longer word
// wins where two overlap.
function keywords(searchText) {
    var seen = {}
    var words = []
    String(searchText || "").split(/\s+/).forEach(function (w) {
        var key = w.toLowerCase()
        if (w.length > 0 && !seen[key]) {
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
    var pattern = new RegExp(words.map(escapeRegExp).join("|"), "gi")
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
