#pragma once
// The one vocabulary of the Salah screens for what a record says: the label of a record state,
// the label and glyph of the place a prayer was prayed at, and the accent colour and glyph of a
// prayer or voluntary prayer kind. Labels are English; callers show them through tr.

#include <QColor>
#include <QString>

class QWidget;

// "completed" → "Prayed", "missed" → "Missed", "qada_due" → "Qada due", "qada_completed" →
// "Qada completed", "exempt" → "Not required", "not_tracked" → "Not recorded"; any other state
// unchanged.
QString salahState(const QString& state);

// "home" → "Home", "mosque" → "Masjid", "workplace" → "Work", "school" → "Education", "travel" →
// "Travel", "unspecified" → "Prefer not to say"; any other place (one of the service's) with its
// "_" turned into spaces.
QString salahPlace(const QString& place);

// The glyph of a place: a house, a mosque, an office building, a mortarboard, an aeroplane or a
// crossed-out pin for the places above; a location pin for any other.
char16_t salahPlaceGlyph(const QString& place);

// The accent colour of a prayer or voluntary prayer kind: warm ambers through the day, violet at
// night; the theme's primary colour of `view` for any other key (Fajr included).
QColor prayerTone(const QString& key, const QWidget* view);

// Sun at the horizon for Fajr and Maghrib, the sun for Dhuhr, Asr and Duha, a moon for Isha, Witr
// and Tahajjud; sparkles for any other key.
char16_t prayerGlyph(const QString& key);
