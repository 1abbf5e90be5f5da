// Working buffer for one conversion: on the stack for texts up to about 2000 characters (list rows), on the heap
// otherwise.
#pragma once

#include <QString>
#include <QVarLengthArray>

#include <algorithm>

namespace translit {

class TextBuffer
{
public:
    explicit TextBuffer(int capacity) { m_data.resize(capacity); }

    char16_t* data() { return m_data.data(); }
    const char16_t* data() const { return m_data.data(); }

private:
    QVarLengthArray<char16_t, 4096> m_data;
};

// The result as a QString; the original is returned (shared, no copy) when nothing changed.
inline QString finishText(const QString& original, const char16_t* result, int length)
{
    if (length == original.size()
        && std::equal(result, result + length, reinterpret_cast<const char16_t*>(original.utf16())))
        return original;
    return QString(reinterpret_cast<const QChar*>(result), length);
}

} // namespace translit
