#pragma once
// Numbers written with a language's own digits (ICU's decimal format for the language). Every
// number that the interface shows in its reader's digits is written here: counts, positions,
// percentages, bearings and numbers that come as text.

#include "core/strings.h"

#include <QString>

#include <cstdint>

// `number` with at least `minimumDigits` integer digits, zero-filled ("05" for 5 and 2), without
// grouping.
QString formatInteger(std::int64_t number, const QString& language, int minimumDigits = 1);

// `value` in the language's decimal pattern: its digits, its decimal separator and, when
// `grouped`, its grouping ("1,234.5", "১,২৩৪.৫", "١٬٢٣٤٫٥"). `fractionDigits` fixes the
// digits after the separator ("119.0" for 1); below zero, up to three are written as needed.
QString formatDecimal(
    double value, const QString& language, int fractionDigits = -1, bool grouped = true);

// The text with each ASCII digit written in the language's digits, everything else kept: for
// numbers that come as text, such as a stored "20:00" or a computed "5 / 7 / 1448 AH".
QString withLanguageDigits(const QString& text, const QString& language);

// A text of digits and punctuation that reads left to right in every language: a reference
// ("2:255", "112:1-4") or a date as the service writes it ("2025-01-01"). Its digits become the
// language's, and where those are Arabic-Indic its signs are held left to right, so neither the
// digits nor the text around them can reorder its parts ("01-01-2025" for "2025-01-01").
QString leftToRightDigits(const QString& text, const QString& language);

// A place in a run, "2 / 5", in the language's digits (a carousel's or the stories' counter).
QString formatPosition(int position, int count, const QString& language);

// A count against its limit, "18/160", in the language's digits (a text field's counter).
QString formatCounter(std::int64_t count, std::int64_t limit, const QString& language);

// The separator between the parts of a joined line, " · ", as the language shows it.
QString partSeparator(const QString& language = interfaceLanguage());

// The text as the language shows it: every " · " in it becomes partSeparator(language). The
// translations and every joined line pass through here before they are shown.
QString presentedText(const QString& text, const QString& language);
