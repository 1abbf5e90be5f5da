// SMS and e-mail leave through a gateway. None exists here: the outbox gateway keeps
// every message in the outbox table (and logs it); a real gateway is another implementation.
#pragma once

#include <string>

class Clock;
class Storage;

class MessageGateway
{
public:
    virtual ~MessageGateway() = default;
    virtual bool sendSms(const std::string& phone, const std::string& text) = 0;
    virtual bool sendEmail(const std::string& address, const std::string& text) = 0;
};

class OutboxGateway : public MessageGateway
{
public:
    OutboxGateway(Storage& storage, const Clock& clock);
    bool sendSms(const std::string& phone, const std::string& text) override;
    bool sendEmail(const std::string& address, const std::string& text) override;

private:
    bool keep(const char* channel, const std::string& recipient, const std::string& text);
    Storage& m_storage;
    const Clock& m_clock;
};
