/*
 * Builds each JSON answer body as one compact string. Every builder assembles an nlohmann::json
 * value and passes it to dump, so all of them share its handling of invalid UTF-8. statusList and
 * statusListFlag build their single array element through statusElement, which is what adds
 * "retry_after".
 */
#include "envelopes.h"

namespace envelope {

std::string dump(const nlohmann::json& value)
{
    // An indent of -1 gives the single-line form, and ensure_ascii false keeps non-ASCII text as
    // raw UTF-8. The replace handler writes U+FFFD for invalid bytes where the default would throw
    // type_error.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

    nlohmann::json statusElement(int errcode, const std::string& msg, int64_t retryAfter)
    {
        nlohmann::json element = { { "errcode", errcode }, { "msg", msg } };
        // A zero or negative wait leaves the key out: statusElement(3, "x", 0) gives only errcode
        // and msg.
        if (retryAfter > 0)
            element["retry_after"] = retryAfter;
        return element;
    }

} // namespace

std::string statusList(int errcode, const std::string& msg, int64_t retryAfter)
{
    return dump({ { "data", { { "status", nlohmann::json::array({ statusElement(errcode, msg, retryAfter) }) } } } });
}

std::string statusListFlag(int errcode, const std::string& msg, bool status, int64_t retryAfter)
{
    nlohmann::json element = statusElement(errcode, msg, retryAfter);
    // This is added after the shared element is built, so a wait answer can carry both "status"
    // and "retry_after".
    element["status"] = status;
    return dump({ { "data", { { "status", nlohmann::json::array({ element }) } } } });
}

std::string downloadRefusal(int errcode, const std::string& msg)
{
    // Built by hand rather than through statusElement, so a refused download never carries
    // "retry_after".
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

std::string errorRetryAfter(const std::string& msg, int64_t retryAfter)
{
    return dump({ { "error", msg }, { "retry_after", retryAfter } });
}

} // namespace envelope
