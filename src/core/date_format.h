#pragma once
// Dates and times written the way a language writes them, from ICU's skeletons: "jm" is the hour
// and minute in the locale's own clock (12- or 24-hour), "yMMMd" a short date.

#include "core/instant.h"

#include <QString>

// A wall-clock time of day (hour 0 to 23, minute 0 to 59) for the skeleton in a language.
QString formatTimeOfDay(
    int hour, int minute, const QString& language, const QString& skeleton = QStringLiteral("jm"));

// A wall-clock date and time for the skeleton in a language ("yMMMd jm": date, then time).
QString formatCivil(const CivilDateTime& civil, const QString& language, const QString& skeleton);
