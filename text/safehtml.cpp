/*
 * Strips markup that would make Qt's text items fetch or run something, in three regex passes over
 * one copy. First whole blocks with their content go, then any remaining opening or closing tags
 * of loading elements, then loading attributes. The attribute pass rebuilds the text from the
 * stretches between removed matches.
 */
#include "safehtml.h"

#include <QRegularExpression>

QString withoutExternalResources(const QString& html)
{
    // Fast path: the common description has no markup that loads anything.
    if (!html.contains(QLatin1Char('<')))
        return html;
    static const QRegularExpression blocks(
        QStringLiteral("<(script|style|object|iframe|audio|video)\\b[^>]*>.*?</\\1\\s*>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression elements(
        QStringLiteral("</?(img|image|link|script|style|object|iframe|embed|audio|video|source|meta|base)\\b[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression attributes(
        QStringLiteral("\\s(background|src|srcset|style)\\s*=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>]+)"),
        QRegularExpression::CaseInsensitiveOption);
    QString text = html;
    // Blocks go before single tags: removing only the opening tag first would leave a script's or
    // style's body behind as visible text.
    text.remove(blocks);
    text.remove(elements);
    // A style may still colour or align; only a style that names a url goes.
    QString kept;
    int from = 0;
    auto it = attributes.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const bool isStyle = m.captured(1).compare(QLatin1String("style"), Qt::CaseInsensitive) == 0;
        // Skipping a harmless style leaves from where it is, so that attribute is copied along
        // with the next stretch.
        if (isStyle && !m.captured(2).contains(QLatin1String("url"), Qt::CaseInsensitive))
            continue;
        kept += text.midRef(from, m.capturedStart() - from);
        from = m.capturedEnd();
    }
    kept += text.midRef(from);
    return kept;
}
