#pragma once
// Reading counts typed in any of the interface's digit systems, the bounds of a Qada count, and
// the five rows of the Qada ledger.

#include "core/json.h"

#include <QString>

#include <optional>

// The text with every Bengali, Arabic-Indic and Extended Arabic-Indic digit replaced by the ASCII
// digit of the same value.
QString normalizeQadaDigits(const QString& text);

// The count typed (digits of any of those systems, surrounded by white space), from 1 (or 0 when
// zero is allowed) to 100000; none for anything else.
std::optional<int> qadaCount(const QString& text, bool allowZero);

// Exactly five ledger rows in the order "salah_fajr", "salah_dhuhr", "salah_asr",
// "salah_maghrib", "salah_isha": the first given row of each type, else a row of zeros.
Json salahLedger(const Json& rows);
