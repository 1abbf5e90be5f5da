/*
 * Builds the browser address of each social provider's sign-in and the random state token that
 * ties that sign-in to the reader's later state checks. host picks the provider's own origin in
 * production and otherwise the configured server, so the same path and query go to either place.
 * The redirect address is percent-encoded before it goes into the query, and the finished string
 * is read as already encoded.
 */
#include "socialpages.h"
#include "serverconfig.h"
#include "urlconstants.h"

#include <QRegularExpression>
#include <QUuid>

namespace {
// The publisher's applications at the providers.
const char facebookClientId[] = "1874031309473916";
const char yandexClientId[] = "a83fd2b5c0e14c6f9d7e1b2a3c4d5e6f";
const char googleClientId[] = "486731958294-ravsalreader.apps.googleusercontent.com";

QString host(const ServerConfig& config, const char* production)
{
    if (config.isProduction())
        return QString::fromLatin1(production);
    QString server = config.server().toString();
    // chop(1) removes the last character whatever it is, so the path appended by the caller
    // supplies its own leading "/".
    server.chop(1); // the trailing "/"
    return server;
}

QString encoded(const QString& text)
{
    // Every reserved character such as ":", "/" or "?" is percent-encoded, so the whole callback
    // address stays one redirect_uri value instead of breaking the outer query.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}
}

QUrl socialSignInPage(int socialType, const QString& state, const ServerConfig& config)
{
    QString page;
    switch (socialType) {
    case UrlConstants::LOGIN_FACEBOOK:
        page = host(config, "https://www.facebook.com")
            + QStringLiteral("/v2.10/dialog/oauth?client_id=%1&response_type=code&redirect_uri=%2"
                             "&response_type=code&scope=public_profile,email&state=%3")
                  .arg(QLatin1String(facebookClientId), encoded(config.socialCallback(QStringLiteral("facebook"))),
                      state);
        break;
    case UrlConstants::LOGIN_YANDEX:
        page = host(config, "https://oauth.yandex.ru")
            + QStringLiteral("/authorize?client_id=%1&response_type=code&state=%2")
                  .arg(QLatin1String(yandexClientId), state);
        break;
    case UrlConstants::LOGIN_GOOGLE:
        page = host(config, "https://accounts.google.com")
            + QStringLiteral("/o/oauth2/auth?client_id=%1&response_type=code&redirect_uri=%2&scope=email+profile"
                             "&state=%3")
                  .arg(QLatin1String(googleClientId), encoded(config.socialCallback(QStringLiteral("google"))), state);
        break;
    default:
        // A type outside the three Login values yields an invalid QUrl, which the caller checks
        // with isValid before opening anything.
        return QUrl();
    }
    // fromEncoded treats the string as already encoded, so the percent-encoded redirect address is
    // not encoded a second time.
    return QUrl::fromEncoded(page.toLatin1());
}

QString newSocialState()
{
    static const QRegularExpression separators(QStringLiteral("-|\\{|\\}"));
    // The UUID text has braces and four dashes around 32 hex digits; removing them leaves only the
    // digits, and left(16) keeps the first 16 as the token.
    return QUuid::createUuid().toString().remove(separators).left(16);
}
