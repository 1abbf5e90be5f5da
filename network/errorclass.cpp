#include "errorclass.h"

ErrorClass classifyError(const QVariant& httpStatus, QNetworkReply::NetworkError error, bool timedOut)
{
    if (!httpStatus.isValid()) {
        switch (error) {
        // No name found for the server: this computer has no working network.
        case QNetworkReply::HostNotFoundError:
            return ErrorClass::Internet;
        // The name was found, the server itself does not answer.
        case QNetworkReply::TimeoutError:
        case QNetworkReply::ConnectionRefusedError:
            return ErrorClass::ServerUnreachable;
        default:
            break;
        }
        if (timedOut)
            return ErrorClass::Timeout;
        switch (error) {
        case QNetworkReply::NetworkSessionFailedError:
        // A certificate that cannot be verified fails the request: to the
        // reader it looks like no connection to the publisher.
        case QNetworkReply::SslHandshakeFailedError:
        // An address that is no https address at all.
        case QNetworkReply::ProtocolUnknownError:
            return ErrorClass::Internet;
        default:
            return ErrorClass::None;
        }
    }
    const int status = httpStatus.toInt();
    if (status == 200)
        return ErrorClass::None;
    if (status == 401)
        return ErrorClass::AuthenticationRequired;
    if (status == 403)
        return ErrorClass::UserBlocked;
    if (status >= 400 && status <= 499)
        return ErrorClass::Client;
    if (status >= 500 && status <= 511)
        return ErrorClass::Server;
    return ErrorClass::Unknown;
}
