#pragma once
// Whole numbers written with a language's own digits (ICU's decimal format for the language),
// without grouping.

#include <QString>

#include <cstdint>

// `number` with at least `minimumDigits` integer digits, zero-filled ("05" for 5 and 2).
QString formatInteger(std::int64_t number, const QString& language, int minimumDigits = 1);

// The text with each ASCII digit written in the language's digits, everything else kept: for
// numbers that come as text, such as a stored "20:00" or a computed "5 / 7 / 1448 AH".
QString withLanguageDigits(const QString& text, const QString& language);

// A place in a run, "2 / 5", in the language's digits (a carousel's or the stories' counter).
QString formatPosition(int position, int count, const QString& language);
