/*
 * Replaces session ids and codes in log text with short SHA-256 tags, so equal secrets get equal
 * tags while the secrets themselves are never written.
 */
#include "sessiontag.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrlQuery>

QString sessionTag(const QString& sessionId)
{
    if (sessionId.isEmpty())
        return QStringLiteral("none");
    const QByteArray digest = QCryptographicHash::hash(sessionId.toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("s:") + QString::fromLatin1(digest.toHex().left(8));
}

QByteArray loggableBody(const QByteArray& body)
{
    // Group 2 is the string value between the quotes. Key names must match exactly here, whereas
    // loggableUrl accepts "sessionID" in any case.
    static const QRegularExpression secret(QStringLiteral(R"re("(sessionID|sessid|code)"\s*:\s*"([^"]*)")re"));
    QString text = QString::fromUtf8(body);
    QString shown;
    int from = 0;
    auto matches = secret.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // The text up to the value is copied, then the tag goes in place of the value, so keys and
        // quotes stay: {"code":"abc"} becomes {"code":"s:" plus eight hex digits}.
        shown += text.midRef(from, match.capturedStart(2) - from);
        shown += sessionTag(match.captured(2));
        from = match.capturedEnd(2);
    }
    shown += text.midRef(from);
    return shown.toUtf8();
}

QString loggableUrl(const QUrl& url)
{
    QUrlQuery query(url);
    const QList<QPair<QString, QString>> items = query.queryItems(QUrl::FullyDecoded);
    QUrlQuery shown;
    for (const auto& item : items) {
        // "sessionID" is matched without regard to case, "code" only exactly; every other item is
        // copied unchanged.
        const bool secret = item.first.compare(QLatin1String("sessionID"), Qt::CaseInsensitive) == 0
            || item.first == QLatin1String("code");
        shown.addQueryItem(item.first, secret ? sessionTag(item.second) : item.second);
    }
    QUrl copy(url);
    copy.setQuery(shown);
    return copy.toString();
}
