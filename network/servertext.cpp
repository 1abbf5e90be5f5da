/*
 * Prepares server-written text for display and reads how long a waiting answer asks the reader to
 * wait.
 */
#include "servertext.h"
#include "uilanguage.h"
#include "uzlat2cyr.h"

#include <QNetworkReply>

QString shownServerText(const QString& latinText)
{
    constexpr int longest = 300;
    // The text is cut before transliteration and escaping, so the escaped result can be longer
    // than 300 characters.
    const QString bounded = latinText.left(longest);
    if (UiLanguage::isLatin())
        return bounded.toHtmlEscaped();
    static const UzLat2Cyr toCyrillic;
    return toCyrillic.transliterate(bounded).toHtmlEscaped();
}

int retryAfterSeconds(const QJsonObject& answer, const QJsonObject& status, const QNetworkReply* reply)
{
    // The answer's own value is tried before the status element's. Zero, negative and non-numeric
    // values fall through to the header.
    for (const QJsonObject& object : { answer, status }) {
        const int seconds = object.value(QLatin1String("retry_after")).toInt(0);
        if (seconds > 0)
            return seconds;
    }
    if (reply) {
        bool number = false;
        const int seconds = QString::fromLatin1(reply->rawHeader("Retry-After")).trimmed().toInt(&number);
        if (number && seconds > 0)
            return seconds;
    }
    return 0;
}
