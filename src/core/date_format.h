#pragma once
// Dates and times written the way a language writes them, from ICU's skeletons: "jm" is the hour
// and minute in the locale's own clock (12- or 24-hour), "yMMMd" a short date.

#include <QString>

// A wall-clock time of day (hour 0 to 23, minute 0 to 59) for the skeleton in a language.
QString formatTimeOfDay(
    int hour, int minute, const QString& language, const QString& skeleton = QStringLiteral("jm"));

// A calendar day for the skeleton in a language ("yMMMd", "yMMMEd", "MMM"); the day is taken as
// it stands, with no zone.
QString formatDay(int year, int month, int day, const QString& language, const QString& skeleton);

// A number in the language's decimal format and digits ("১৪" in Bengali).
QString formatNumber(double value, const QString& language);
