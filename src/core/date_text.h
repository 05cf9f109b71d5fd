#pragma once
// Dates and times as the reader's language writes them, through ICU's skeletons: "yMMMd" is the
// abbreviated date of the locale ("Mar 5, 2026", "৫ মার্চ, ২০২৬"), "Hm" hours and minutes in
// 24-hour form.

#include "core/instant.h"
#include "core/zone_db.h"

#include <QString>

#include <chrono>
#include <initializer_list>
#include <string_view>

// The abbreviated date followed by the 24-hour time ("yMMMd" and "Hm"), on the wall clock of
// `zone`.
QString dateTimeText(Instant instant, const QString& language, const Zone& zone);

// The instant on the wall clock of `zone`, written with each skeleton in turn ("yMMMd", "jm",
// "jms"), the parts joined by a blank.
QString instantText(Instant instant, std::initializer_list<std::string_view> skeletons,
    const QString& language, const Zone& zone);

// A calendar date written with one skeleton ("yMMMd", "yMMMM", "E").
QString dateText(std::chrono::year_month_day date, std::string_view skeleton,
    const QString& language);

// A whole number in the language's decimal pattern: Bengali digits in "bn".
QString numberText(long long value, const QString& language);
