/*
 * Percent-encodes text in one shared loop; the two public functions differ only in when dots are
 * encoded as well.
 */
#include "core/url_encoding.h"

namespace {

bool unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
        || c == '.' || c == '_' || c == '~';
}

std::string percentEncode(std::string_view text, bool encodeDots)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Unsigned, so a byte above 0x7F cannot give a negative table index.
    for (const unsigned char c : text) {
        if (unreserved(c) && !(encodeDots && c == '.')) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

} // namespace

std::string encodePathSegment(std::string_view segment)
{
    // Dots are unreserved, so only a whole "." or ".." needs this; "a.b" keeps its dot.
    return percentEncode(segment, segment == "." || segment == "..");
}

std::string encodeQueryComponent(std::string_view component)
{
    return percentEncode(component, false);
}
