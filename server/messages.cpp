#include "messages.h"

#include "clock.h"
#include "serverlog.h"
#include "storage.h"

OutboxGateway::OutboxGateway(Storage& storage, const Clock& clock)
    : m_storage(storage)
    , m_clock(clock)
{
}

bool OutboxGateway::sendSms(const std::string& phone, const std::string& text)
{
    return keep("sms", phone, text);
}

bool OutboxGateway::sendEmail(const std::string& address, const std::string& text)
{
    return keep("email", address, text);
}

bool OutboxGateway::keep(const char* channel, const std::string& recipient, const std::string& text)
{
    OutboxRecord message { 0, channel, recipient, text, m_clock.now() };
    if (m_storage.insertMessage(message) != StoreStatus::Ok)
        return false;
    // The text (a code, a reset link) stays in the outbox: the log names only the recipient and the kind.
    serverlog::info("outbox", std::string(channel) + " to " + recipient + " kept in the outbox");
    return true;
}
