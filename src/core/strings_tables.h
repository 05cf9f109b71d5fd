#pragma once
// The compiled form of the interface translation tables (generated from
// src/core/data/strings/*.json by tools/gen_strings.py) and the lookup over them. Screens use
// tr() from core/strings.h; this header is for that lookup and for tests.

#include <cstdint>
#include <span>
#include <string_view>

struct TranslationEntry
{
    std::string_view english;
    std::string_view bengali;
    std::string_view arabic;
};

// One table: its entries in stored order, and their positions sorted by the English key's bytes.
struct TranslationTable
{
    std::span<const TranslationEntry> entries;
    std::span<const std::uint16_t> byKey;
};

// The three fixed tables, in the order they are tried.
std::span<const TranslationTable> translationTables();
// The application's own table, for texts the fixed tables lack: tried after them.
const TranslationTable& projectTable();
// The fixed tables, then the application's own: every table tr() consults, in order.
std::span<const TranslationTable> interfaceTables();

// The rendering of `english` in `language` from the first of `tables` that has one; `english`
// itself (the same view) when none has.
std::string_view translateIn(
    std::span<const TranslationTable> tables, std::string_view english, std::string_view language);
