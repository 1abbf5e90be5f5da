# Writes the icon-name table (a QML JavaScript library) from the icon font's
# stylesheet: every ".mdi-<name>::before { content: "\XXXXX"; }" rule becomes
# one entry name -> code point.
# Usage: cmake -DCSS=<materialdesignicons.css> -DOUT=<MdIcons.js> -P GenerateIconTable.cmake
file(READ "${CSS}" css)
string(REGEX MATCHALL "\\.mdi-[a-z0-9-]+::before {[^}]*content: \"\\\\[0-9A-Fa-f]+\"" rules "${css}")
set(body "")
set(count 0)
foreach(rule ${rules})
    string(REGEX REPLACE "^\\.mdi-([a-z0-9-]+)::before.*\\\\([0-9A-Fa-f]+)\"$" "\\1;\\2" parts "${rule}")
    list(GET parts 0 name)
    list(GET parts 1 code)
    string(APPEND body "    \"${name}\": 0x${code},\n")
    math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
    message(FATAL_ERROR "No icon rules found in ${CSS}")
endif()
file(WRITE "${OUT}.tmp" ".pragma library
// Generated at build time from materialdesignicons.css (${count} icons); do not edit.

var family = \"Material Design Icons\"

var codes = {
${body}}

// The glyph of an icon name (\"book-open-variant\"), or an empty text for an unknown name.
function glyph(name) {
    var code = codes[name]
    return code === undefined ? \"\" : String.fromCodePoint(code)
}
")
file(RENAME "${OUT}.tmp" "${OUT}")
