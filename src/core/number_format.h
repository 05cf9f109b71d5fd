#pragma once
// Whole numbers written with a language's own digits (ICU's decimal format for the language),
// without grouping.

#include <QString>

#include <cstdint>

// `number` with at least `minimumDigits` integer digits, zero-filled ("05" for 5 and 2).
QString formatInteger(std::int64_t number, const QString& language, int minimumDigits = 1);
