// Character classes exactly as Qt's QRegExp sees them, so the scanners decide like the rewrite rules.
#pragma once

#include <QChar>

namespace translit {

// \w: letter, digit, mark or underscore.
inline bool isWordChar(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
    const QChar ch(c);
    return ch.isLetterOrNumber() || ch.isMark();
}

inline bool isAsciiUpper(char16_t c)
{
    return c >= u'A' && c <= u'Z';
}

inline bool isAsciiLower(char16_t c)
{
    return c >= u'a' && c <= u'z';
}

} // namespace translit
