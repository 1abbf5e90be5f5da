#include "accountrefusals.h"
#include "usermessage.h"

namespace {
// Codes the reader's first servers never sent: told the same by every request.
QString newerRefusal(int errcode, int waitSeconds)
{
    UserMessage messages;
    if (errcode == 4)
        return messages.invalidLogin();
    if (errcode == 8)
        return messages.smsTooSoon(waitSeconds);
    return QString();
}
}

QString emailRegistrationRefusal(int errcode, int waitSeconds)
{
    UserMessage messages;
    switch (errcode) {
    case 1:
        return messages.notfilledError();
    case 2:
        return messages.userExistsError();
    case 3:
        return messages.notEqualPasswordError();
    case 4:
    case 8:
        return newerRefusal(errcode, waitSeconds);
    default:
        // Whatever else the server says, the user reads the one server text.
        return messages.serverError();
    }
}

QString phoneRegistrationRefusal(int errcode, int waitSeconds)
{
    if (errcode == 3)
        return UserMessage().userExistsError();
    // Any other code is not told: the page stays for another try.
    return newerRefusal(errcode, waitSeconds);
}

QString confirmationRefusal(int errcode)
{
    UserMessage messages;
    if (errcode == 5)
        return messages.smsCodeError();
    // The server's 4 here means nothing waits for a code (or the login is no phone number).
    if (errcode == 4)
        return messages.noPendingRegistration();
    return QString();
}

QString loginCheckRefusal(int errcode)
{
    UserMessage messages;
    switch (errcode) {
    case 1:
        return messages.notfilledError();
    case 2:
    case 3:
        return messages.userExistsError();
    case 4:
        return messages.invalidLogin();
    default:
        return QString();
    }
}
