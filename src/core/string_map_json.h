#pragma once
// The protected store's plaintext: one JSON object whose keys and values are all strings, UTF-8.
// Small, strict and without Qt on purpose: the Win32 layer builds it too, and has no JSON
// library of its own.

#include <map>
#include <optional>
#include <string>
#include <string_view>

using StringMap = std::map<std::string, std::string>;

// Compact JSON; control characters, quotes and backslashes escaped, everything else as it is.
std::string encodeStringMap(const StringMap& map);
// None unless the text is exactly one object of string keys and string values in valid UTF-8
// (surrounding whitespace allowed). A repeated key keeps its last value.
std::optional<StringMap> decodeStringMap(std::string_view text);
