/*
 * On systems other than Windows, the constructor makes a C.UTF-8 character locale, or else
 * en_US.UTF-8, current for this thread, and the destructor restores the previous one.
 */
#include "utf8locale.h"

namespace vadrix {

#ifdef _WIN32
// Windows names travel as UTF-16 (archive_entry_pathname_w); nothing to switch.
ScopedUtf8Locale::ScopedUtf8Locale() = default;
ScopedUtf8Locale::~ScopedUtf8Locale() = default;
#else
ScopedUtf8Locale::ScopedUtf8Locale()
{
    m_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    if (!m_locale)
        m_locale = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", nullptr);
    if (m_locale)
        m_previous = uselocale(m_locale);
}

ScopedUtf8Locale::~ScopedUtf8Locale()
{
    // Nothing is restored when neither locale existed.
    if (m_locale) {
        uselocale(m_previous);
        freelocale(m_locale);
    }
}
#endif

} // namespace vadrix
