/*
 * Decides whether a link from rich text may go to the system opener, and formats the address shown
 * in its place; both are checks on strings alone.
 */
#include "linkpolicy.h"

namespace LinkPolicy {

bool isExternallyOpenable(const QUrl& link)
{
    if (!link.isValid() || link.isRelative())
        return false;
    const QString scheme = link.scheme().toLower();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("http"))
        return !link.host().isEmpty();
    if (scheme == QLatin1String("mailto"))
        return link.path().contains(QLatin1Char('@'));
    return false;
}

QString shownAddress(const QString& link)
{
    constexpr int longest = 300;
    // Cutting before escaping bounds the address's own characters: a 301-character link shows 300
    // of them, escaped, plus an ellipsis.
    QString shown = link.left(longest).toHtmlEscaped();
    if (link.size() > longest)
        shown += QStringLiteral("…");
    return shown;
}

} // namespace LinkPolicy
