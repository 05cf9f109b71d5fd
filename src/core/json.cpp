/*
 * Reads and writes JSON so that a value of an unexpected shape becomes an empty container, null or
 * none instead of an exception. The readers by key check the map and the value's type before they
 * convert, and the integer readers handle unsigned and signed numbers apart, so no comparison
 * mixes the two.
 */
#include "core/json.h"

#include <algorithm>

Json object(const Json& value)
{
    return value.is_object() ? value : Json::object();
}

Json objects(const Json& value)
{
    Json list = Json::array();
    if (!value.is_array())
        return list;
    for (const auto& item : value)
        list.push_back(object(item));
    return list;
}

std::optional<Json> parseJson(std::string_view text)
{
    // The final false turns exceptions off; a syntax error then comes back as a discarded value.
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

std::optional<Json> parseJson(const QByteArray& text)
{
    return parseJson(std::string_view(text.constData(), size_t(text.size())));
}

std::string dumpJson(const Json& value)
{
    // The library's default handler throws on invalid UTF-8; this one writes the replacement
    // character in its place.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string textOf(const Json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    return dumpJson(value);
}

const Json& valueAt(const Json& map, std::string_view key)
{
    // One lasting null gives every miss something to refer to. A hit refers into `map` itself, so
    // it must not be used after the map is changed or gone.
    static const Json none;
    if (!map.is_object())
        return none;
    const auto it = map.find(key);
    return it == map.end() ? none : *it;
}

std::optional<std::string> stringAt(const Json& map, std::string_view key)
{
    if (!map.is_object())
        return std::nullopt;
    auto it = map.find(key);
    if (it == map.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

std::optional<double> numberAt(const Json& map, std::string_view key)
{
    if (!map.is_object())
        return std::nullopt;
    auto it = map.find(key);
    if (it == map.end() || !it->is_number())
        return std::nullopt;
    return it->get<double>();
}

std::optional<bool> boolAt(const Json& map, std::string_view key)
{
    if (!map.is_object())
        return std::nullopt;
    auto it = map.find(key);
    if (it == map.end() || !it->is_boolean())
        return std::nullopt;
    return it->get<bool>();
}

std::optional<std::int64_t> integerOf(const Json& value, std::int64_t min, std::int64_t max)
{
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        // A negative `max` shuts out every unsigned number and is tested before the cast, which
        // would turn it into a huge limit; a `min` of 0 or less needs no test. With the default
        // range, 9223372036854775808 gives none.
        if (max < 0 || number > std::uint64_t(max) || (min > 0 && number < std::uint64_t(min)))
            return std::nullopt;
        return std::int64_t(number);
    }
    if (!value.is_number_integer())
        return std::nullopt;
    const auto number = value.get<std::int64_t>();
    if (number < min || number > max)
        return std::nullopt;
    return number;
}

std::optional<std::int64_t> integerAt(
    const Json& map, std::string_view key, std::int64_t min, std::int64_t max)
{
    return integerOf(valueAt(map, key), min, max);
}

std::optional<std::int64_t> clampedIntegerOf(
    const Json& value, std::int64_t min, std::int64_t max)
{
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        // Compared before converting: 18446744073709551615 gives `max`, where a cast to signed
        // would make it -1 and end at `min`.
        if (max < 0 || number > std::uint64_t(max))
            return max;
        return std::max(std::int64_t(number), min);
    }
    if (!value.is_number_integer())
        return std::nullopt;
    return std::clamp(value.get<std::int64_t>(), min, max);
}
