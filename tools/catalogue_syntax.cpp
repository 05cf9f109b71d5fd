// Reads message patterns and describes each as the app's formatter will parse it (ICU
// MessagePattern), for tools/check_catalogue.py.
//
// stdin:  [{"id": any, "pattern": text}, ...]
// stdout: [{"id": any, "error": null or text, "arguments": [{"name", "kind", "keywords",
//          "exact", "offset"}, ...], "strayPounds": count}, ...]
// "arguments" lists every argument occurrence, nested ones included; "keywords" are the named
// cases of a plural or select block, "exact" the numbers of a plural block's exact cases.
// "strayPounds" counts the "#" characters that do not stand for a plural count.

#include <nlohmann/json.hpp>
#include <unicode/messagepattern.h>
#include <unicode/unistr.h>

#include <iostream>
#include <set>
#include <string>

namespace {

using Json = nlohmann::ordered_json;
using icu::MessagePattern;
using icu::UnicodeString;

std::string utf8(const UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

const char* kindName(UMessagePatternArgType kind)
{
    switch (kind) {
    case UMSGPAT_ARG_TYPE_NONE:
        return "none";
    case UMSGPAT_ARG_TYPE_SIMPLE:
        return "simple";
    case UMSGPAT_ARG_TYPE_CHOICE:
        return "choice";
    case UMSGPAT_ARG_TYPE_PLURAL:
        return "plural";
    case UMSGPAT_ARG_TYPE_SELECT:
        return "select";
    case UMSGPAT_ARG_TYPE_SELECTORDINAL:
        return "selectordinal";
    }
    return "unknown";
}

Json describe(const MessagePattern& pattern)
{
    Json arguments = Json::array();
    std::set<int32_t> counts; // positions of "#" that stand for a count
    std::set<int32_t> quoteMarks; // positions of apostrophes that open or close quoted text
    for (int32_t i = 0; i < pattern.countParts(); ++i) {
        const MessagePattern::Part& part = pattern.getPart(i);
        if (part.getType() == UMSGPAT_PART_TYPE_REPLACE_NUMBER)
            counts.insert(part.getIndex());
        if (part.getType() == UMSGPAT_PART_TYPE_SKIP_SYNTAX)
            quoteMarks.insert(part.getIndex());
        if (part.getType() != UMSGPAT_PART_TYPE_ARG_START)
            continue;
        const UMessagePatternArgType kind = part.getArgType();
        Json argument = {{"name", utf8(pattern.getSubstring(pattern.getPart(i + 1)))},
            {"kind", kindName(kind)}, {"keywords", Json::array()}, {"exact", Json::array()},
            {"offset", false}};
        if (kind == UMSGPAT_ARG_TYPE_PLURAL || kind == UMSGPAT_ARG_TYPE_SELECT
            || kind == UMSGPAT_ARG_TYPE_SELECTORDINAL) {
            int32_t index = i + 2;
            if (MessagePattern::Part::hasNumericValue(pattern.getPartType(index))) {
                argument["offset"] = true;
                ++index;
            }
            while (pattern.getPartType(index) == UMSGPAT_PART_TYPE_ARG_SELECTOR) {
                const MessagePattern::Part& selector = pattern.getPart(index++);
                if (MessagePattern::Part::hasNumericValue(pattern.getPartType(index)))
                    argument["exact"].push_back(pattern.getNumericValue(pattern.getPart(index++)));
                else
                    argument["keywords"].push_back(utf8(pattern.getSubstring(selector)));
                index = pattern.getLimitPartIndex(index) + 1;
            }
        }
        arguments.push_back(std::move(argument));
    }
    // A "#" that ICU leaves as text: outside a plural case, or in a select nested in one. One
    // quoted on purpose ("'#'" inside a plural case) is fine.
    int stray = 0;
    const UnicodeString& text = pattern.getPatternString();
    for (int32_t i = 0; i < text.length(); ++i) {
        if (text[i] == u'#' && !counts.count(i) && !quoteMarks.count(i - 1))
            ++stray;
    }
    return {{"arguments", arguments}, {"strayPounds", stray}};
}

} // namespace

int main()
{
    Json input;
    try {
        input = Json::parse(std::cin);
    } catch (const Json::exception& error) {
        std::cerr << "catalogue_syntax: " << error.what() << "\n";
        return 2;
    }
    Json output = Json::array();
    for (const Json& item : input) {
        const std::string source = item.value("pattern", "");
        UErrorCode status = U_ZERO_ERROR;
        UParseError where{};
        MessagePattern pattern(status);
        pattern.parse(UnicodeString::fromUTF8(source), &where, status);
        Json result = {{"id", item.value("id", Json())}};
        if (U_FAILURE(status)) {
            std::string error = u_errorName(status);
            if (where.offset > 0)
                error += " after \"" + utf8(UnicodeString(where.preContext)) + "\"";
            result["error"] = error;
        } else {
            result["error"] = nullptr;
            result.update(describe(pattern));
        }
        output.push_back(std::move(result));
    }
    std::cout << output.dump() << "\n";
    return 0;
}
