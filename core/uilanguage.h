// The interface language of the running program: one process-wide value that
// Manager writes and every producer of displayed text reads, converting Uzbek
// Cyrillic to Latin when it is Latin.
#pragma once

namespace UiLanguage {
// The same values as UrlConstants::Languages.
enum Value { None = 0, Kiril = 1, Latin = 2, Russian = 3 };

int current();
void setCurrent(int language);
inline bool isLatin()
{
    return current() == Latin;
}
}
