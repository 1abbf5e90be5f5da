#include "envelopes.h"

namespace envelope {

std::string dump(const nlohmann::json& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string statusList(int errcode, const std::string& msg)
{
    return dump(
        { { "data", { { "status", nlohmann::json::array({ { { "errcode", errcode }, { "msg", msg } } }) } } } });
}

std::string statusListFlag(int errcode, const std::string& msg, bool status)
{
    return dump({ { "data",
        { { "status",
            nlohmann::json::array({ { { "errcode", errcode }, { "msg", msg }, { "status", status } } }) } } } });
}

std::string downloadRefusal(int errcode, const std::string& msg)
{
    return dump({ { "data",
        { { "status",
            nlohmann::json::array({ { { "errcode", errcode }, { "msg", msg }, { "status", "fail" } } }) } } } });
}

std::string flag(bool status, const std::string& msg, const nlohmann::json& data)
{
    return dump({ { "status", status }, { "msg", msg }, { "data", data } });
}

std::string login(const std::string& sessionId, int64_t userId)
{
    return dump({ { "data", { { "sessionID", sessionId }, { "userID", userId } } } });
}

std::string list(const nlohmann::json& items)
{
    return dump({ { "data", items } });
}

std::string error(const std::string& msg)
{
    return dump({ { "error", msg } });
}

} // namespace envelope
