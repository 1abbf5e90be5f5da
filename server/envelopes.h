// The four answer envelopes the reader reads, and the JSON error answer.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace envelope {

// {"data":{"status":[{"errcode":N,"msg":"…"}]}}; a "wait" answer (retryAfter > 0) adds
// "retry_after": the whole seconds until the request will be tried again.
std::string statusList(int errcode, const std::string& msg, int64_t retryAfter = 0);
// The same with the element's "status" as a boolean (recovery by e-mail).
std::string statusListFlag(int errcode, const std::string& msg, bool status, int64_t retryAfter = 0);
// A refused download: the element's "status" is the string "fail".
std::string downloadRefusal(int errcode, const std::string& msg);
// {"status":bool,"msg":"…","data":{…}}
std::string flag(bool status, const std::string& msg, const nlohmann::json& data);
// {"data":{"sessionID":"…","userID":N}}
std::string login(const std::string& sessionId, int64_t userId);
// {"data":[…]}
std::string list(const nlohmann::json& items);
// {"error":"…"}
std::string error(const std::string& msg);
// {"error":"…","retry_after":S}: a refusal to try again after S seconds.
std::string errorRetryAfter(const std::string& msg, int64_t retryAfter);
// Never throws: invalid UTF-8 that slipped into stored text is replaced.
std::string dump(const nlohmann::json& value);

} // namespace envelope
