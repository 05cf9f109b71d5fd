/*
 * Turns the keys stored with a prayer record into what the views show: wording for a state or a
 * place, and a glyph or colour for a place or a prayer. The functions keep no state and do not
 * call one another; the prayer lookups share one small matching helper. Keys are matched exactly,
 * including case, and an unknown key gets a fallback instead of an error. The wording is returned
 * in English, so translating it is left to the caller.
 */
#include "widgets/salah_record_labels.h"

#include "core/theme.h"
#include "widgets/common.h"
#include "widgets/glyphs.h"

namespace {

bool among(const QString& key, std::initializer_list<const char16_t*> keys)
{
    for (const char16_t* candidate : keys) {
        if (key == QStringView(candidate))
            return true;
    }
    return false;
}

} // namespace

QString salahState(const QString& state)
{
    if (state == u"completed")
        return QStringLiteral("Prayed");
    if (state == u"missed")
        return QStringLiteral("Missed");
    if (state == u"qada_due")
        return QStringLiteral("Qada due");
    if (state == u"qada_completed")
        return QStringLiteral("Qada completed");
    if (state == u"exempt")
        return QStringLiteral("Not required");
    if (state == u"not_tracked")
        return QStringLiteral("Not recorded");
    // An unknown state is shown as it came, so a new one stays visible though unworded.
    return state;
}

QString salahPlace(const QString& place)
{
    if (place == u"home")
        return QStringLiteral("Home");
    if (place == u"mosque")
        return QStringLiteral("Masjid");
    if (place == u"workplace")
        return QStringLiteral("Work");
    if (place == u"school")
        return QStringLiteral("Education");
    if (place == u"travel")
        return QStringLiteral("Travel");
    if (place == u"unspecified")
        return QStringLiteral("Prefer not to say");
    // An unknown place is made readable by turning its underscores into spaces: "a_b" becomes "a
    // b". The copy is needed because replace() changes the string itself.
    QString label = place;
    return label.replace(u'_', u' ');
}

char16_t salahPlaceGlyph(const QString& place)
{
    if (place == u"home")
        return glyph(u"home_outlined");
    if (place == u"mosque")
        return glyph(u"mosque_outlined");
    if (place == u"workplace")
        return glyph(u"business_outlined");
    if (place == u"school")
        return glyph(u"school_outlined");
    if (place == u"travel")
        return glyph(u"flight_outlined");
    if (place == u"unspecified")
        return glyph(u"location_off_outlined");
    return glyph(u"location_on_outlined");
}

QColor prayerTone(const QString& key, const QWidget* view)
{
    // The prayers' own tones are the same in every palette; only the rest take the theme's.
    if (among(key, { u"dhuhr", u"duha" }))
        return QColor::fromRgba(0xFFB07824);
    if (key == u"asr")
        return QColor::fromRgba(0xFFA87035);
    if (key == u"maghrib")
        return QColor::fromRgba(0xFFA15A43);
    if (among(key, { u"isha", u"witr", u"tahajjud" }))
        return QColor::fromRgba(0xFF6966A1);
    // The view is used only here, to find the theme, and "fajr" takes this path too.
    return currentTheme(view).scheme.primary;
}

char16_t prayerGlyph(const QString& key)
{
    // The glyphs group the prayers differently from the tones: "maghrib" shares its glyph with
    // "fajr" but has a colour of its own.
    if (among(key, { u"fajr", u"maghrib" }))
        return glyph(u"wb_twilight_outlined");
    if (among(key, { u"dhuhr", u"asr", u"duha" }))
        return glyph(u"light_mode_outlined");
    if (among(key, { u"isha", u"witr", u"tahajjud" }))
        return glyph(u"nights_stay_outlined");
    return glyph(u"auto_awesome_outlined");
}
