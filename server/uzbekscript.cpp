#include "uzbekscript.h"

#include <QString>
#include <uzcyr2lat.h>

namespace uzbekscript {

std::string toLatin(const std::string& cyrillic)
{
    // Built once; transliterate() only reads it, so request threads share it.
    static const UzCyr2Lat converter;
    const QByteArray latin = converter.transliterate(QString::fromUtf8(cyrillic.data(), int(cyrillic.size()))).toUtf8();
    return std::string(latin.constData(), size_t(latin.size()));
}

} // namespace uzbekscript
