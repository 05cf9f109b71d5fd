#pragma once
// The JSON value of the whole application: an ordered map keeps the key order of what the service
// sent and of what we write (request bodies and stored files depend on it), and numbers keep the
// difference between 2 and 2.0.

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

using Json = nlohmann::ordered_json;

// A string-keyed copy of a map; an empty map for anything else.
Json object(const Json& value);

// A list whose items pass through object(); an empty list for anything else.
Json objects(const Json& value);

// Decodes JSON text; none when the text is not a JSON document.
std::optional<Json> parseJson(std::string_view text);
std::optional<Json> parseJson(const QByteArray& text);

// Compact JSON text (no spaces), UTF-8.
std::string dumpJson(const Json& value);

// The value's "text form": a string as it stands, null as "null", anything else as its JSON text.
std::string textOf(const Json& value);

// The value under a key of a map; null when the map lacks it or is not a map.
const Json& valueAt(const Json& map, std::string_view key);

// Reading one key of a map without throwing: none when missing or of another type.
std::optional<std::string> stringAt(const Json& map, std::string_view key);
std::optional<double> numberAt(const Json& map, std::string_view key);
std::optional<bool> boolAt(const Json& map, std::string_view key);

// The one reader of whole numbers: a JSON integer (never a fraction, a float such as 2.0 or 1e20,
// or text) from `min` to `max`; none for anything else, so that a number out of range is never
// converted. Replies that must hold one treat none as a bad reply (replyInteger in core/errors).
std::optional<std::int64_t> integerOf(const Json& value,
    std::int64_t min = std::numeric_limits<std::int64_t>::min(),
    std::int64_t max = std::numeric_limits<std::int64_t>::max());
std::optional<std::int64_t> integerAt(const Json& map, std::string_view key,
    std::int64_t min = std::numeric_limits<std::int64_t>::min(),
    std::int64_t max = std::numeric_limits<std::int64_t>::max());

// A JSON integer brought into [min, max] (one beyond either end gives that end); none for
// anything that is not a JSON integer. For settings whose rule is to clamp rather than refuse.
std::optional<std::int64_t> clampedIntegerOf(
    const Json& value, std::int64_t min, std::int64_t max);

inline QString qstr(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
inline std::string utf8(const QString& text)
{
    return text.toStdString();
}
