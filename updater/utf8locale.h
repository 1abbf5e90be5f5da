// A UTF-8 character locale for the current thread while an archive is read or
// written: libarchive converts names through the locale's charset.
#pragma once

#ifndef _WIN32
#include <locale.h>
#endif

namespace vadrix {

class ScopedUtf8Locale
{
public:
    ScopedUtf8Locale();
    ~ScopedUtf8Locale();
    ScopedUtf8Locale(const ScopedUtf8Locale&) = delete;
    ScopedUtf8Locale& operator=(const ScopedUtf8Locale&) = delete;

private:
#ifndef _WIN32
    locale_t m_locale = nullptr;
    locale_t m_previous = nullptr;
#endif
};

} // namespace vadrix
