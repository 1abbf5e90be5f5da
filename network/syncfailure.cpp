/*
 * Names each failure kind as a fixed string and turns a kind into words only when text is called.
 * It uses a new UserMessage each time, so the translation installed at that moment is the one
 * shown.
 */
#include "syncfailure.h"
#include "servertext.h"
#include "usermessage.h"

namespace SyncFailure {

namespace {
    const QString saidPrefix = QStringLiteral("said:");
}

QString client()
{
    return QStringLiteral("client");
}

QString server()
{
    return QStringLiteral("server");
}

QString unreachable()
{
    return QStringLiteral("unreachable");
}

QString internet()
{
    return QStringLiteral("internet");
}

QString session()
{
    return QStringLiteral("session");
}

QString said(const QString& serverWords)
{
    // said("") gives "server" and said("Limit") gives "said:Limit".
    return serverWords.isEmpty() ? server() : saidPrefix + serverWords;
}

QString text(const QString& kind)
{
    const UserMessage words;
    if (kind == client())
        return words.clientError();
    if (kind == server())
        return words.serverError();
    if (kind == unreachable())
        return words.serverUnreachable();
    if (kind == internet())
        return words.internetError();
    if (kind == session())
        return words.sessionExpired();
    // The prefix is cut off and the rest is passed to shownServerText, so "said:Limit" is shown as
    // shownServerText("Limit").
    if (kind.startsWith(saidPrefix))
        return shownServerText(kind.mid(saidPrefix.size()));
    return kind;
}

} // namespace SyncFailure
