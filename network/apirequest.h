// One request to the publisher's API, described in one place: where it goes,
// what it carries, what its answer means and whom it answers. NetworkManager::send()
// issues it and NetworkManager::handleReply() finishes every request the same
// way: it logs, reads, routes transport errors and unreadable answers, releases
// the reply and calls the request's answer.
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <QVariantMap>

#include <functional>
#include <optional>

class QNetworkReply;

// What a request sent with an answer function comes back with, in one piece.
struct ApiOutcome
{
    bool ok = false;
    // The refusal in the reader's words; empty when the window has nothing to
    // say (a transport error has raised its error class already, say).
    QString error;
    // What the answer brought, as the request's interpretation put it.
    QVariantMap data;
    // The request was not sent (nothing stored to send it with): its page hears nothing.
    bool unsent = false;
    // A refusal told before the request's end, which follows (the social
    // sign-in's unknown provider, whose poll still runs).
    bool interim = false;
};

// Called once with a request's outcome (after an interim refusal, if any).
using ApiAnswerFunction = std::function<void(const ApiOutcome&)>;

// What came back, as the request's interpretation sees it. Only built for an
// answer that arrived without a transport error.
struct ApiAnswer
{
    const QNetworkReply* reply = nullptr;
    // The request's log context (ApiRequest::logContext).
    const char* logContext = "";
    QByteArray body;
    // Null when the body is no JSON (or the request does not read JSON).
    QJsonDocument document;
    // 200, or one of the request's answeredStatuses.
    int httpStatus = 200;
    // A request with an answer function: its interpretation writes the refusal
    // and the data here (ok is the interpretation's result).
    ApiOutcome* outcome = nullptr;

    QJsonObject object() const { return document.object(); }
    // The first element of data.status in a status-list answer; empty when there is none.
    QJsonObject status() const;
    // errcode of that element; -1 when it has none (an answer without the code is no success).
    int errcode() const;
    QString statusMessage() const;
    // The server does not offer the request's route at all (one of missingRouteStatuses).
    bool routeMissing() const;
};

// The statuses with which a server says that it has no such route: the reader's
// older servers answer them for the requests they never knew.
QList<int> missingRouteStatuses();

// What the user reads for a refused status-list answer, by its errcode.
using Refusal = std::function<QString(const ApiAnswer&)>;
using Refusals = QMap<int, Refusal>;

struct ApiRequest
{
    // The outcome the answer carries (ok), or nullopt when the request has not
    // ended: a poll that goes on, whose next request carries the answer.
    using Interpretation = std::function<std::optional<bool>(const ApiAnswer&)>;

    enum class Method { Post, Get };

    // Below the API base ("site/login"), unless address is set.
    QString path;
    QUrl address;
    Method method = Method::Post;
    QUrlQuery fields;
    // "+" travels as "%2B"; otherwise the form body keeps a literal "+".
    bool plusEscaped = false;

    // The function name the answer's log lines carry: each request's lines keep
    // the name of the handler that once read it, so log readers find them.
    const char* logContext = "";
    // "… finished" line; "%1" is replaced by the address's path (and the line is
    // then logged as a quoted string, as those lines always were).
    QString finishedLog;
    // Logged before the body; empty: the body is not logged.
    QString resultLog;

    // What the answer carries after a transport error (the error classes are already raised).
    bool outcomeAfterTransportError = false;
    // An answer that is no JSON fails with the client-error text; off for requests
    // whose interpretation looks at the raw answer itself.
    bool needsJson = true;
    Interpretation interpret;
    // HTTP error statuses this request reads itself (a throttled sign-in, an
    // expired session, a route the server does not offer): no error class is
    // raised for them, and the interpretation gets the answer with its status,
    // whether or not its body is JSON.
    QList<int> answeredStatuses;
    // A request the user does not wait for (the server's sign-out): its failures
    // are logged, never shown as error classes.
    bool quiet = false;
    // Called instead of the interpretation when the answer did not come (no
    // connection, a timeout, an HTTP error the request does not read itself):
    // the error and the HTTP status, 0 without one.
    std::function<void(int networkError, int httpStatus)> transportFailed;

    // Sends the stored session as "sessionID". Without one the request is not
    // sent and answers not ok with the expired-session text; an answer 401
    // ends the session (sessionExpired) and answers the same.
    bool withSession = false;

    // The request's one answer, called on the network thread when it ends
    // (NetworkTaskWorker::ask sets it and carries the outcome to the thread
    // that asked). A request without one is told to nobody (the sign-out, the sync).
    ApiAnswerFunction answer;

    // A UrlParams value under which the running request is kept, so it can be
    // aborted; 0 for none.
    int activeSlot = 0;
    // A new request of the kind aborts the running one first.
    bool replacesRunning = false;
};
