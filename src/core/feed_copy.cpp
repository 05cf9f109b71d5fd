/*
 * Turns a catalogue key, a language and named arguments into the finished text. feedCopy() finds
 * the entry by binary search, picks the pattern and takes the formatter for that language and key
 * from a process-wide cache, making it on first use. A formatter parses its pattern once; format()
 * then walks the parsed parts, with formatMessage() and formatArgument() calling each other for
 * nested plural and select blocks. Digits and plural categories come from the LanguageRules that
 * formatters of one language share. The cache has no lock of its own, so making and looking up
 * formatters belongs on one thread.
 */
#include "core/feed_copy.h"

#include "core/feed_copy_table.h"
#include "core/missed_texts.h"
#include "core/number_format.h"
#include "core/strings.h"

#include <QGlobalStatic>

#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/messagepattern.h>
#include <unicode/numberformatter.h>
#include <unicode/numfmt.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>

namespace {

using icu::MessagePattern;
using icu::UnicodeString;

// Bytes that are not valid UTF-8 become U+FFFD instead of failing. The length is cast to ICU's
// 32-bit size, so a text must stay below 2 GiB.
UnicodeString unicode(std::string_view text)
{
    return UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
}

QString qstring(const UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// A plural argument: integers stay exact, so large counts keep every digit.
struct Number
{
    // Empty for a fraction, and for a whole number that arrives as a double of 2^53 or more;
    // `value` alone counts then.
    std::optional<std::int64_t> integer;
    // Set in both cases, because exact plural cases and offsets work on it. Above 2^53 it may be a
    // rounded copy of `integer`.
    double value = 0;

    static Number of(std::int64_t integer) { return {integer, double(integer)}; }
    static Number of(double value)
    {
        double whole = 0;
        // Below 2^53 a double holds each whole number exactly, so 3.0 becomes the integer 3 and is
        // written and counted like it; 2.5 keeps only its double.
        if (std::modf(value, &whole) == 0 && std::abs(value) < 0x1p53)
            return of(std::int64_t(value));
        return {std::nullopt, value};
    }
};

// A decimal number written as text: an optional sign, digits with an optional fraction and an
// optional exponent, blanks around it allowed.
std::optional<Number> parseDecimal(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    // std::from_chars refuses a leading plus, so it goes here; a minus stays in `text`, and only
    // the scan below skips it.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view body = negative ? text.substr(1) : text;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < body.size() && digit(body[i]))
        ++i, ++digits;
    bool integral = true;
    if (i < body.size() && body[i] == '.') {
        integral = false;
        ++i;
        while (i < body.size() && digit(body[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        integral = false;
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-'))
            ++i;
        const std::size_t exponentStart = i;
        while (i < body.size() && digit(body[i]))
            ++i;
        if (i == exponentStart)
            return std::nullopt;
    }
    // Whatever the scan did not reach spoils the text: "1,234", "12 px" and "0x10" are no numbers.
    if (i != body.size())
        return std::nullopt;
    // Plain digits are read as an integer first, to keep them exact. "9223372036854775808" is one
    // too many for 64 bits and goes on to the double below.
    if (integral) {
        std::int64_t integer = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), integer);
        if (error == std::errc() && end == text.data() + text.size())
            return Number::of(integer);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "1e400" is beyond a double's range and yields nothing, whereas "1e3" gives 1000, which
    // Number::of() turns back into an integer.
    if (error != std::errc() || !std::isfinite(value))
        return std::nullopt;
    return Number::of(value);
}

// Reads the count behind a plural argument. A text that is not a decimal number, or a float that
// is not finite, gives nothing, and formatArgument() then writes its "Invalid parameter" text.
std::optional<Number> numberOf(const Json& value)
{
    if (const auto whole = integerOf(value))
        return Number::of(*whole);
    // Beyond the widest integer: still a number, kept as a double.
    if (value.is_number_unsigned())
        return Number{std::nullopt, value.get<double>()};
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (!std::isfinite(number))
            return std::nullopt;
        return Number::of(number);
    }
    if (value.is_string())
        return parseDecimal(value.get_ref<const std::string&>());
    return std::nullopt;
}

// What a language brings to formatting; shared by every formatter of that language.
class LanguageRules
{
public:
    // Each ICU part may fail on its own: what fails stays null, and format() and category() have a
    // fallback for it, so no ICU error leaves the constructor.
    explicit LanguageRules(std::string_view language)
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale locale = icu::Locale::forLanguageTag(
            icu::StringPiece(language.data(), int32_t(language.size())), status);
        if (U_FAILURE(status))
            locale = icu::Locale(std::string(language).c_str());
        status = U_ZERO_ERROR;
        m_plural.reset(icu::PluralRules::forLocale(locale, status));
        if (U_FAILURE(status))
            m_plural.reset();
        status = U_ZERO_ERROR;
        m_numbers.reset(icu::NumberFormat::createInstance(locale, status));
        if (U_FAILURE(status))
            m_numbers.reset();
        if (const auto* decimal = dynamic_cast<const icu::DecimalFormat*>(m_numbers.get())) {
            status = U_ZERO_ERROR;
            m_formatter = decimal->toNumberFormatter(status);
            if (U_FAILURE(status))
                m_formatter = nullptr;
        }
    }

    UnicodeString format(const Number& number) const
    {
        UErrorCode status = U_ZERO_ERROR;
        if (m_formatter) {
            const auto formatted = number.integer ? m_formatter->formatInt(*number.integer, status)
                                                  : m_formatter->formatDouble(number.value, status);
            UnicodeString text = formatted.toString(status);
            if (U_SUCCESS(status))
                return text;
        }
        return unicode(number.integer ? std::to_string(*number.integer) : textOf(number.value));
    }

    // The plural category of the number as the language writes it, so that a count shown as
    // "1" takes the same form as 1.
    UnicodeString category(const Number& number) const
    {
        if (!m_plural)
            return u"other";
        UErrorCode status = U_ZERO_ERROR;
        if (m_formatter) {
            const auto formatted = number.integer ? m_formatter->formatInt(*number.integer, status)
                                                  : m_formatter->formatDouble(number.value, status);
            if (U_SUCCESS(status)) {
                // The rules judge the number as formatted, not its value: in English 1.0004 is
                // written "1" with the usual three fraction digits and so takes "one".
                UnicodeString keyword = m_plural->select(formatted, status);
                if (U_SUCCESS(status))
                    return keyword;
            }
        }
        // This overload takes a 32-bit integer, so a larger count is clamped rather than wrapped:
        // 5000000000 is judged as 2147483647.
        return number.integer ? m_plural->select(int32_t(std::clamp<std::int64_t>(*number.integer,
                   std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())))
                              : m_plural->select(number.value);
    }

    // A placeholder's integer in the language's digits and grouping.
    UnicodeString formatInteger(const Json& value) const
    {
        // The caller has checked that the value is an integer, so an empty result means an
        // unsigned one above 9223372036854775807. It goes to ICU as decimal text, because
        // formatInt() takes a signed 64-bit value and a double would lose digits.
        const auto whole = integerOf(value);
        if (!whole) {
            UErrorCode status = U_ZERO_ERROR;
            if (m_formatter) {
                const std::string digits = std::to_string(value.get<std::uint64_t>());
                UnicodeString text = m_formatter->formatDecimal(digits, status).toString(status);
                if (U_SUCCESS(status))
                    return text;
            }
            return unicode(textOf(value));
        }
        return format(Number::of(*whole));
    }

private:
    std::unique_ptr<icu::PluralRules> m_plural;
    std::unique_ptr<icu::NumberFormat> m_numbers;
    const icu::number::LocalizedNumberFormatter* m_formatter = nullptr; // owned by m_numbers
};

std::shared_ptr<const LanguageRules> rulesOf(std::string_view language);

} // namespace

// The parsed pattern is a flat list of parts, and the positions these methods pass around are
// indices into it: `start` is where a message or argument begins, `index` where an argument's
// cases begin.
struct MessageFormatter::Impl
{
    UnicodeString source;
    // Must stand before `pattern`, whose initializer passes it to the constructor.
    UErrorCode patternStatus = U_ZERO_ERROR;
    MessagePattern pattern{patternStatus};
    bool valid = false;
    std::shared_ptr<const LanguageRules> rules;

    void formatMessage(int32_t start, const Json& arguments, const UnicodeString* number,
        UnicodeString& out) const;
    void formatArgument(int32_t start, const Json& arguments, UnicodeString& out) const;
    int32_t findPluralCase(int32_t index, double exact, const Number& counted) const;
    int32_t findSelectCase(int32_t index, const UnicodeString& text) const;
};

// `number` is the formatted count of the innermost plural case, for its "#".
void MessageFormatter::Impl::formatMessage(
    int32_t start, const Json& arguments, const UnicodeString* number, UnicodeString& out) const
{
    // Literal text is copied as the gap between the end of one part and the start of the next: in
    // "{n} new" the gap after the argument is " new". Quoting apostrophes are parts of their own
    // and so drop out.
    const UnicodeString& text = pattern.getPatternString();
    int32_t previous = pattern.getPart(start).getLimit();
    for (int32_t i = start + 1;; ++i) {
        const MessagePattern::Part& part = pattern.getPart(i);
        const UMessagePatternPartType type = part.getType();
        out.append(text, previous, part.getIndex() - previous);
        if (type == UMSGPAT_PART_TYPE_MSG_LIMIT)
            return;
        previous = part.getLimit();
        if (type == UMSGPAT_PART_TYPE_REPLACE_NUMBER) {
            if (number)
                out.append(*number);
            continue;
        }
        if (type != UMSGPAT_PART_TYPE_ARG_START)
            continue; // quoting apostrophes
        formatArgument(i, arguments, out);
        // formatArgument() has dealt with the parts inside the argument, so the walk jumps to its
        // end; otherwise the texts of its cases would be written as well.
        i = pattern.getLimitPartIndex(i);
        previous = pattern.getPart(i).getLimit();
    }
}

void MessageFormatter::Impl::formatArgument(
    int32_t start, const Json& arguments, UnicodeString& out) const
{
    const UMessagePatternArgType kind = pattern.getPart(start).getArgType();
    const UnicodeString name = pattern.getSubstring(pattern.getPart(start + 1));
    std::string key;
    name.toUTF8String(key);
    const auto found = arguments.is_object() ? arguments.find(key) : arguments.end();
    if (found == arguments.end()) {
        out.append(u"Undefined parameter - ").append(name);
        return;
    }
    const Json& value = *found;
    if (kind == UMSGPAT_ARG_TYPE_PLURAL) {
        const std::optional<Number> number = numberOf(value);
        if (!number) {
            out.append(u"Invalid parameter - ").append(name);
            return;
        }
        int32_t index = start + 2;
        double offset = 0;
        if (MessagePattern::Part::hasNumericValue(pattern.getPartType(index)))
            offset = pattern.getNumericValue(pattern.getPart(index++));
        // An offset shifts what the categories and "#" see; exact cases see the argument.
        const Number counted = offset == 0 ? *number : Number::of(number->value - offset);
        // With "offset:1" and an argument of 3, a case "=3" matches, while the categories and "#"
        // work on 2.
        const int32_t message = findPluralCase(index, number->value, counted);
        if (message > 0) {
            // One formatted count serves each "#" of the chosen case: 1234 with "other {#
            // replies}" gives "1,234 replies" in English.
            const UnicodeString formatted = rules->format(counted);
            formatMessage(message, arguments, &formatted, out);
        }
        return;
    }
    if (kind == UMSGPAT_ARG_TYPE_SELECT) {
        const UnicodeString text
            = unicode(value.is_string() ? value.get_ref<const std::string&>() : textOf(value));
        const int32_t message = findSelectCase(start + 2, text);
        // A select passes no count on, so the number of a plural around it does not reach the text
        // of its cases.
        if (message > 0)
            formatMessage(message, arguments, nullptr, out);
        return;
    }
    // A plain placeholder (and any style the catalogue does not use): the value itself. A text is
    // often someone's name or title: isolated, so that its direction stays inside it.
    if (value.is_number_integer())
        out.append(rules->formatInteger(value));
    else if (value.is_string() && !value.get_ref<const std::string&>().empty())
        out.append(char16_t(0x2068))
            .append(unicode(value.get_ref<const std::string&>()))
            .append(char16_t(0x2069));
    else
        out.append(unicode(textOf(value)));
}

// The sub-message of the case that an exact number, else the number's plural category, else
// "other" selects; 0 when the block has none of them.
int32_t MessageFormatter::Impl::findPluralCase(
    int32_t index, double exact, const Number& counted) const
{
    const UnicodeString category = rules->category(counted);
    // 0 can stand for "none", because part 0 opens the whole pattern and is never a case.
    int32_t matched = 0;
    int32_t other = 0;
    // Each case is a selector, a number if it is written "=n", and a message. A match on the
    // number returns at once, even after a category has matched, so "=1" wins over "one" whichever
    // stands first.
    while (pattern.getPartType(index) == UMSGPAT_PART_TYPE_ARG_SELECTOR) {
        const MessagePattern::Part& selector = pattern.getPart(index++);
        if (MessagePattern::Part::hasNumericValue(pattern.getPartType(index))) {
            if (pattern.getNumericValue(pattern.getPart(index++)) == exact)
                return index;
        } else if (!matched && pattern.partSubstringMatches(selector, category)) {
            matched = index;
        } else if (!other && pattern.partSubstringMatches(selector, u"other")) {
            other = index;
        }
        index = pattern.getLimitPartIndex(index) + 1;
    }
    return matched ? matched : other;
}

// Returns the first case whose name equals the text, upper and lower case included, else the first
// "other", else 0.
int32_t MessageFormatter::Impl::findSelectCase(int32_t index, const UnicodeString& text) const
{
    int32_t other = 0;
    while (pattern.getPartType(index) == UMSGPAT_PART_TYPE_ARG_SELECTOR) {
        const MessagePattern::Part& selector = pattern.getPart(index++);
        if (pattern.partSubstringMatches(selector, text))
            return index;
        if (!other && pattern.partSubstringMatches(selector, u"other"))
            other = index;
        index = pattern.getLimitPartIndex(index) + 1;
    }
    return other;
}

MessageFormatter::MessageFormatter(std::string_view pattern, std::string_view language)
{
    auto impl = std::make_unique<Impl>();
    impl->source = unicode(pattern);
    UParseError where{};
    UErrorCode status = U_ZERO_ERROR;
    impl->pattern.parse(impl->source, &where, status);
    impl->valid = U_SUCCESS(status);
    impl->rules = rulesOf(language);
    m_impl = std::move(impl);
}

// Defined here because destroying m_impl needs the complete Impl.
MessageFormatter::~MessageFormatter() = default;

bool MessageFormatter::isValid() const
{
    return m_impl->valid;
}

QString MessageFormatter::format(const Json& arguments) const
{
    if (!m_impl->valid)
        return qstring(m_impl->source);
    UnicodeString out;
    m_impl->formatMessage(0, arguments, nullptr, out);
    return qstring(out);
}

namespace {

// The process-wide formatter cache: "<language>:<key>" to the formatter made on first use, kept
// until the process ends; beside it, each language's rules, made once.
struct FeedCopyCache
{
    std::map<std::string, std::unique_ptr<const MessageFormatter>, std::less<>> formatters;
    std::map<std::string, std::shared_ptr<const LanguageRules>, std::less<>> languages;
};
Q_GLOBAL_STATIC(FeedCopyCache, feedCopyCache)

std::shared_ptr<const LanguageRules> rulesOf(std::string_view language)
{
    // Each MessageFormatter constructor comes through here, so formatters made outside feedCopy()
    // read and fill this map too.
    auto& languages = feedCopyCache->languages;
    auto found = languages.find(language);
    if (found == languages.end())
        found = languages.emplace(std::string(language), std::make_shared<LanguageRules>(language))
                    .first;
    return found->second;
}

const feed_copy_table::Entry* entryOf(std::string_view key)
{
    using namespace feed_copy_table;
    const auto* end = keyOrder + entryCount;
    // keyOrder holds positions in `entries`, so the search compares the keys behind them; it
    // relies on the table being sorted in the same bytewise order.
    const auto* found = std::lower_bound(keyOrder, end, key,
        [](std::uint16_t index, std::string_view wanted) { return entries[index].key < wanted; });
    // The search stops at the first key not below the wanted one, which may be a different key.
    if (found == end || entries[*found].key != key)
        return nullptr;
    return &entries[*found];
}

std::string_view patternOf(const feed_copy_table::Entry& entry, std::string_view language)
{
    if (language == "bn" && !entry.bn.empty())
        return entry.bn;
    if (language == "ar" && !entry.ar.empty())
        return entry.ar;
    // Every other language, and a text not written yet, reads the English pattern.
    return entry.en;
}

} // namespace

QString feedCopy(std::string_view language, std::string_view key, const Json& arguments)
{
    const feed_copy_table::Entry* entry = entryOf(key);
    const bool translated = language == "bn" || language == "ar";
    if (!entry) {
        if (translated)
            noteMissedText("catalogue", language, QString::fromUtf8(key.data(), qsizetype(key.size())));
        return {};
    }
    const std::string_view pattern = patternOf(*entry, language);
    // Noted on each call, ahead of the cache, when English has a text that this language lacks; an
    // entry that is empty in English too is not noted.
    if (!entry->en.empty() && ((language == "bn" && entry->bn.empty())
            || (language == "ar" && entry->ar.empty())))
        noteMissedText("catalogue", language, QString::fromUtf8(key.data(), qsizetype(key.size())));
    if (pattern.empty())
        return {};
    std::string cacheKey;
    cacheKey.reserve(language.size() + 1 + key.size());
    // The language belongs in the key even where the pattern is the English one: plural rules and
    // digits differ, so the "bn:" and "en:" formatters of one text must stay apart.
    cacheKey.append(language).append(1, ':').append(key);
    auto& formatters = feedCopyCache->formatters;
    auto found = formatters.find(cacheKey);
    if (found == formatters.end())
        found = formatters
                    .emplace(std::move(cacheKey),
                        std::make_unique<const MessageFormatter>(pattern, language))
                    .first;
    return presentedText(found->second->format(arguments), QString::fromUtf8(language));
}

QString ft(std::string_view key, const Json& arguments)
{
    // The language is asked for on each call, so a change of it shows in the next text made.
    return feedCopy(utf8(interfaceLanguage()), key, arguments);
}

const std::vector<std::string_view>& catalogueKeys()
{
    // Built on the first call, with views into the table's own texts rather than copies.
    static const std::vector<std::string_view> keys = [] {
        std::vector<std::string_view> all;
        all.reserve(feed_copy_table::entryCount);
        for (std::size_t i = 0; i < feed_copy_table::entryCount; ++i)
            all.push_back(feed_copy_table::entries[i].key);
        return all;
    }();
    return keys;
}

std::size_t feedCopyFormatterCount()
{
    // Counts the cached formatters, one for each language and key used; a MessageFormatter built
    // directly is not among them.
    return feedCopyCache->formatters.size();
}
