#include "markuptranslit.h"

#include "uztranslit.h"

#include <QRegularExpression>
#include <QStringList>

namespace {
// A character from the private use area that the text does not hold already.
QChar unusedPlaceholder(const QString& text)
{
    for (ushort code = 0xE000; code < 0xF8FF; ++code) {
        if (!text.contains(QChar(code)))
            return QChar(code);
    }
    return QChar();
}
} // namespace

QString transliterateOutsideTags(const UzTranslit& converter, const QString& text)
{
    static const QRegularExpression tag(QStringLiteral("<[^<>]*>"));
    const QChar placeholder = unusedPlaceholder(text);
    if (placeholder.isNull())
        return converter.transliterate(text);

    QStringList tags;
    QString masked;
    masked.reserve(text.size());
    int from = 0;
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        masked += text.midRef(from, match.capturedStart() - from);
        masked += placeholder;
        tags << match.captured();
        from = match.capturedEnd();
    }
    masked += text.midRef(from);
    if (tags.isEmpty())
        return converter.transliterate(text);

    const QString converted = converter.transliterate(masked);
    const QStringList pieces = converted.split(placeholder);
    // The converter never touches the placeholder; if it ever did, the tags could not be put back.
    if (pieces.size() != tags.size() + 1)
        return converter.transliterate(text);
    QString result = pieces.first();
    for (int i = 0; i < tags.size(); ++i)
        result += tags.at(i) + pieces.at(i + 1);
    return result;
}
