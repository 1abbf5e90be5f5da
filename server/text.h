// Small text helpers for untrusted input and HTML output. Pure, no I/O.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace text {

bool isValidUtf8(const std::string& bytes);
// Escapes &, <, >, " and ' for HTML text and attribute values.
std::string htmlEscape(const std::string& raw);
// Percent-encodes everything but unreserved characters, for URL query values.
std::string urlEncode(const std::string& raw);
// Decodes %XX escapes; "+" is a blank when plusIsBlank (an HTML form's encoding), else itself.
// A "%" that starts no escape stays as it is.
std::string percentDecode(const std::string& raw, bool plusIsBlank);
// The fields of a query string or form body ("a=1&b=2"), decoded as percentDecode does. A field
// without "=" has an empty value; pieces without a name are left out.
std::multimap<std::string, std::string> formFields(const std::string& encoded, bool plusIsBlank);
// A whole decimal number in [min, max]; false for anything else ("12a", "", "-0", overflow).
bool parseInteger(const std::string& raw, int64_t min, int64_t max, int64_t& out);
std::string lowerHex(const unsigned char* data, size_t size);
// "12 500" style grouping of a price in so'm.
std::string groupedNumber(int64_t value);

} // namespace text
