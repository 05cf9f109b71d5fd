#pragma once
// The protection screens' own wording in English, Bengali and Arabic, and the way they write
// numbers, instants and durations. Every text and number of those screens passes through here.

#include "core/instant.h"

#include <QString>

#include <chrono>
#include <string_view>

// `english` as the protection screens word it in the interface language: their own table's
// Bengali or Arabic text, the English text itself in any other language, and the shared
// translation for a text the table lacks.
QString pc(const QString& english);

// The text with its ASCII digits written in the interface language's digits.
QString digits(const QString& text);
QString digits(qint64 number);

// The instant on the device's wall clock: the medium date of the interface language, ", ", then
// the 24-hour time as two-digit hours and minutes.
QString dateText(Instant instant);

// Hours, minutes and seconds ("09:59", "1:00:00").
QString clockText(std::chrono::microseconds span);
// Under a day the clock text; from a day on, days and hours in words ("2 days 5 h").
QString remainingText(std::chrono::microseconds span);

// The name of a lock window's prayer: the five prayers, "jumuah", and the trial lock for any other
// key.
QString prayerName(std::string_view key);

// The example of the site input's hint, "Type a site, such as example.com".
QString siteHint();

// The table's rows, in order: for a check of its size and its given rows.
struct ProtectionCopyRow
{
    const char* english;
    const char* bengali;
    const char* arabic;
};
const ProtectionCopyRow* protectionCopyRows();
int protectionCopyRowCount();
