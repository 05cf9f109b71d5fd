#pragma once
// The message catalogue as the build compiles it from src/core/data/catalogue/*.json
// (tools/gen_catalogue.py). Only core/feed_copy reads it.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace feed_copy_table {

struct Entry
{
    std::string_view key;
    std::string_view en;
    std::string_view bn;
    std::string_view ar;
};

// Every key in catalogue order; an empty pattern is a text not written yet.
extern const Entry entries[];
extern const std::size_t entryCount;

// Indices into entries, sorted by key.
extern const std::uint16_t keyOrder[];

} // namespace feed_copy_table
