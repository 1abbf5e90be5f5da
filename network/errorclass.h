// Which of the eight error classes a failed reply belongs to. Pure: the caller
// reads the status attribute, the error code and whether the reply's Timeout
// aborted it.
#pragma once

#include <QNetworkReply>
#include <QVariant>

enum class ErrorClass {
    None, // a user abort, a 200 answer or a transport error the window does not report
    AuthenticationRequired,
    UserBlocked,
    Client,
    Server,
    Unknown,
    Timeout,
    Internet,
    // The network works (the server's name was found) but the publisher's
    // server does not answer: refused, or silent until the transport gave up.
    ServerUnreachable,
};

ErrorClass classifyError(const QVariant& httpStatus, QNetworkReply::NetworkError error, bool timedOut);
