/*
 * Turns a map of strings into one compact JSON object and back. Encoding walks the map and escapes
 * each key and value into a growing string. Decoding first checks the whole input as UTF-8, then
 * parses it in one pass with a single cursor, and a failure at any point discards what was read
 * instead of returning a partial map. The check has to come first, because the parser copies bytes
 * from 0x80 up without examining them.
 */
#include "core/string_map_json.h"

#include <cstdint>

namespace {

// Bytes from 0x80 up pass through unchecked, so the result is valid UTF-8 only when the text is.
void appendEscaped(std::string& out, std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative: without the cast it would
        // pass for a control character and index hex below its start.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            // Control characters without a short form: 0x1F adds the digits 1 and f after the
            // fixed 00.
            if (byte < 0x20) {
                out += "\\u00";
                out += hex[byte >> 4];
                out += hex[byte & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// Each continuation byte carries six bits: 0x20AC becomes E2 82 AC. The caller must pass no
// surrogate and nothing above 0x10FFFF, which parseEscapedCodePoint ensures.
void appendUtf8(std::string& out, std::uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        out += char(0xC0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += char(0xE0 | (codePoint >> 12));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    } else {
        out += char(0xF0 | (codePoint >> 18));
        out += char(0x80 | ((codePoint >> 12) & 0x3F));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}

bool isValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            codePoint = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            codePoint = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            codePoint = lead & 0x07;
        } else {
            // A continuation byte without a lead, 0xC0 or 0xC1, which could only start an overlong
            // form of ASCII, or 0xF5 and above, which lie past the last code point.
            return false;
        }
        // A sequence cut off by the end of the text; the loop below relies on this to stay in
        // bounds.
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            // E0 80 AF has well-formed continuation bytes but builds 0x2F, which the check after
            // the loop rejects as overlong.
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values beyond the last code point.
        if ((length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000)
            || (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

// Keeps only a view, so the text must outlive the parser. Each method reads from m_position
// onward, and a failed one does not put it back, since the whole parse is then given up.
class Parser
{
public:
    explicit Parser(std::string_view text)
        : m_text(text)
    { }

    std::optional<StringMap> parseDocument()
    {
        StringMap map;
        skipSpace();
        if (!take('{'))
            return std::nullopt;
        skipSpace();
        // The empty object is settled here, so that inside the loop a key must follow each comma:
        // a trailing comma before the closing brace fails in parseString.
        if (!take('}')) {
            for (;;) {
                auto key = parseString();
                skipSpace();
                if (!key || !take(':'))
                    return std::nullopt;
                skipSpace();
                auto value = parseString();
                if (!value)
                    return std::nullopt;
                // Assignment lets a repeated key overwrite its earlier value; emplace would keep
                // the first.
                map[std::move(*key)] = std::move(*value);
                skipSpace();
                if (take('}'))
                    break;
                if (!take(','))
                    return std::nullopt;
                skipSpace();
            }
        }
        skipSpace();
        // Anything but whitespace after the closing brace fails the whole document.
        if (m_position != m_text.size())
            return std::nullopt;
        return map;
    }

private:
    // Moves on only when the character matches, so a caller can try one character and then another
    // at the same place.
    bool take(char expected)
    {
        if (m_position < m_text.size() && m_text[m_position] == expected) {
            ++m_position;
            return true;
        }
        return false;
    }

    // Exactly the four whitespace characters of JSON; isspace would accept vertical tab and form
    // feed as well.
    void skipSpace()
    {
        while (m_position < m_text.size()) {
            const char c = m_text[m_position];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return;
            ++m_position;
        }
    }

    std::optional<std::uint32_t> parseHex4()
    {
        // Checked once for all four digits, so the loop can read without a check of its own.
        if (m_position + 4 > m_text.size())
            return std::nullopt;
        std::uint32_t value = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = m_text[m_position++];
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= std::uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= std::uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= std::uint32_t(c - 'A' + 10);
            else
                return std::nullopt;
        }
        return value;
    }

    // Called with the cursor just past the backslash and the u. A low surrogate that comes first
    // has no partner and fails.
    std::optional<std::uint32_t> parseEscapedCodePoint()
    {
        const auto first = parseHex4();
        if (!first || (*first >= 0xDC00 && *first <= 0xDFFF))
            return std::nullopt;
        if (*first < 0xD800 || *first > 0xDBFF)
            return first;
        // A high surrogate must be followed by an escaped low one.
        if (!take('\\') || !take('u'))
            return std::nullopt;
        const auto second = parseHex4();
        if (!second || *second < 0xDC00 || *second > 0xDFFF)
            return std::nullopt;
        // Each surrogate carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        return 0x10000 + ((*first - 0xD800) << 10) + (*second - 0xDC00);
    }

    std::optional<std::string> parseString()
    {
        if (!take('"'))
            return std::nullopt;
        std::string out;
        while (m_position < m_text.size()) {
            const char c = m_text[m_position++];
            if (c == '"')
                return out;
            // JSON allows control characters in a string only in escaped form.
            if (static_cast<unsigned char>(c) < 0x20)
                return std::nullopt;
            // The bytes of a multi-byte character are all 0x80 or above, so none can be mistaken
            // for a quote or a backslash.
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_position >= m_text.size())
                return std::nullopt;
            switch (m_text[m_position++]) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                const auto codePoint = parseEscapedCodePoint();
                if (!codePoint)
                    return std::nullopt;
                appendUtf8(out, *codePoint);
                break;
            }
            default:
                return std::nullopt;
            }
        }
        // The text ended before the closing quote.
        return std::nullopt;
    }

    std::string_view m_text;
    // The next unread byte; never beyond the size of the text.
    std::size_t m_position = 0;
};

} // namespace

// The map is sorted by key, so equal maps always encode to the same bytes.
std::string encodeStringMap(const StringMap& map)
{
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : map) {
        if (!first)
            out += ',';
        first = false;
        appendEscaped(out, key);
        out += ':';
        appendEscaped(out, value);
    }
    out += '}';
    return out;
}

std::optional<StringMap> decodeStringMap(std::string_view text)
{
    if (!isValidUtf8(text))
        return std::nullopt;
    return Parser(text).parseDocument();
}
