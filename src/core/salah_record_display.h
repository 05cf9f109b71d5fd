#pragma once
// Labels and tones that the Salah views give a day and a record, before translation.

#include "core/json.h"

#include <chrono>
#include <optional>
#include <string>

// "Today", "Yesterday" or, for any other day before or after, "This day".
std::string salahDayLabel(std::chrono::year_month_day day, std::chrono::year_month_day today);

// The tone a record is drawn in: "qada" for a made-up prayer, "late" for one prayed after its
// window, "completed" for one prayed in time, none for any other record or for null.
std::optional<std::string> salahCompletionTone(const Json& record);
