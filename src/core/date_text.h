#pragma once
// Dates and times as the reader's language writes them, through ICU's skeletons: "yMMMd" is the
// abbreviated date of the locale ("Mar 5, 2026", "৫ মার্চ, ২০২৬"), "Hm" hours and minutes in
// 24-hour form.

#include "core/instant.h"
#include "core/zone_db.h"

#include <QString>

// The abbreviated date followed by the 24-hour time ("yMMMd" and "Hm"), on the wall clock of
// `zone`.
QString dateTimeText(Instant instant, const QString& language, const Zone& zone);

// A calendar day in the abbreviated form ("yMMMd").
QString dayText(std::chrono::year_month_day day, const QString& language);
