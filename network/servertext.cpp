#include "servertext.h"
#include "uilanguage.h"
#include "uzlat2cyr.h"

#include <QNetworkReply>

QString shownServerText(const QString& latinText)
{
    if (UiLanguage::isLatin())
        return latinText;
    static const UzLat2Cyr toCyrillic;
    return toCyrillic.transliterate(latinText);
}

int retryAfterSeconds(const QJsonObject& answer, const QJsonObject& status, const QNetworkReply* reply)
{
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
