/*
 * Pure string helpers for input that comes from outside and for HTML and URL output: a UTF-8
 * check, HTML escaping, percent encoding and decoding, splitting a form or query into decoded
 * fields, bounded decimal parsing, hex output and grouping of digits in threes. formFields is
 * built on percentDecode, which uses the file-local hexValue to recognise escapes. The other
 * functions stand alone, and none keeps state between calls.
 */
#include "text.h"

#include <cctype>
#include <limits>

namespace text {

// Walks one sequence at a time. The lead byte gives the number of continuation bytes and the top
// bits of the code point, and each continuation byte adds six more bits. For example, E2 82 AC
// builds 0x2, then 0x82, then 0x20AC: three bytes for a value of at least 0x800, so it passes. A
// lone continuation byte, or a lead byte of F8 or above, falls to the last branch.
bool isValidUtf8(const std::string& bytes)
{
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        size_t extra = 0;
        uint32_t codePoint = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            codePoint = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            codePoint = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            codePoint = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + extra, so that index must be below n; a sequence
        // cut off by the end of the string is refused.
        if (i + extra >= n)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode.
        if ((extra == 1 && codePoint < 0x80) || (extra == 2 && codePoint < 0x800) || (extra == 3 && codePoint < 0x10000)
            || (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
            return false;
        i += extra + 1;
    }
    return true;
}

// Replaces the five characters one byte at a time and copies every other byte unchanged, UTF-8
// sequences included, so the result is never shorter than the input.
std::string htmlEscape(const std::string& raw)
{
    std::string out;
    out.reserve(raw.size());
    for (char c : raw) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Bytes are read as unsigned char, so std::isalnum gets a valid argument and bytes above 0x7F
// become two hex digits: a space becomes %20, and the byte 0xC3 becomes %C3.
std::string urlEncode(const std::string& raw)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : raw) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

namespace {

    // -1 marks a character that is not a hex digit, which is how percentDecode tells a real escape
    // from a stray percent sign.
    int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

} // namespace

std::string percentDecode(const std::string& raw, bool plusIsBlank)
{
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        // Both digits must exist and be hex, so "%4" at the end or "%zz" is copied as it is. "%41"
        // gives 4*16+1 = 65, and i then skips the two digits.
        if (c == '%' && i + 2 < raw.size() && hexValue(raw[i + 1]) >= 0 && hexValue(raw[i + 2]) >= 0) {
            out += char(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2]));
            i += 2;
        } else {
            out += plusIsBlank && c == '+' ? ' ' : c;
        }
    }
    return out;
}

// Splits on '&' first, then on the first '=' of each piece, and only then decodes name and value,
// so an encoded %26 or %3D inside a value never splits it. "a=1&&b" gives a=1 and b with an empty
// value; the empty middle piece has no name and is dropped. The multimap keeps repeated names.
std::multimap<std::string, std::string> formFields(const std::string& encoded, bool plusIsBlank)
{
    std::multimap<std::string, std::string> fields;
    size_t start = 0;
    // The <= makes the text after the last '&', even an empty one, a piece of its own; start then
    // passes the size and the loop ends.
    while (start <= encoded.size()) {
        size_t end = encoded.find('&', start);
        if (end == std::string::npos)
            end = encoded.size();
        const std::string piece = encoded.substr(start, end - start);
        const size_t equals = piece.find('=');
        std::string name = percentDecode(piece.substr(0, equals), plusIsBlank);
        if (!name.empty()) {
            fields.emplace(std::move(name),
                equals == std::string::npos ? std::string() : percentDecode(piece.substr(equals + 1), plusIsBlank));
        }
        start = end + 1;
    }
    return fields;
}

// Builds a non-negative magnitude and negates it at the end. The 19-character limit counts the
// sign, so a negative number has at most 18 digits.
bool parseInteger(const std::string& raw, int64_t min, int64_t max, int64_t& out)
{
    if (raw.empty() || raw.size() > 19)
        return false;
    size_t i = 0;
    bool negative = false;
    if (raw[0] == '-') {
        negative = true;
        i = 1;
        if (raw.size() == 1)
            return false;
    }
    int64_t value = 0;
    for (; i < raw.size(); ++i) {
        if (raw[i] < '0' || raw[i] > '9')
            return false;
        const int digit = raw[i] - '0';
        // Refuses a digit that would push value*10+digit past the int64 maximum: with value
        // 922337203685477580, (max-7)/10 is 922337203685477580 so a 7 is taken, while (max-8)/10
        // is 922337203685477579 so an 8 is refused.
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    if (negative)
        value = -value;
    if (value < min || value > max)
        return false;
    out = value;
    return true;
}

// Two lowercase digits per byte, high nibble first: the bytes 0x0A, 0xFF give "0aff".
std::string lowerHex(const unsigned char* data, size_t size)
{
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out += hex[data[i] >> 4];
        out += hex[data[i] & 15];
    }
    return out;
}

// Inserts digits from the last one backwards, with a blank before each new group of three. For
// 12500 it builds "500", then " 500", then "12 500", and the sign goes back at the front.
std::string groupedNumber(int64_t value)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string out;
    int count = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (count && count % 3 == 0)
            out.insert(out.begin(), ' ');
        out.insert(out.begin(), *it);
        ++count;
    }
    return value < 0 ? "-" + out : out;
}

} // namespace text
