/*
 * Turns a moment, a civil time or a bare day into text through ICU. The time and day functions
 * convert their input to milliseconds since 1970 as though it were UTC, then share one formatter
 * that also reads it in UTC, so the host's zone cannot move a field. Each hands over its own
 * fallback for when ICU fails: 24-hour digits, an ISO string or an empty string. Numbers go
 * straight to the decimal formatter.
 */
#include "core/date_format.h"

#include "core/number_format.h"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <chrono>
#include <functional>
#include <memory>

namespace {

// The fields of a moment read in UTC, written for the skeleton; `plain` when ICU cannot.
QString formatUtcFields(UDate moment, const QString& language, const QString& skeleton,
    const std::function<QString()>& plain)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(language.toUtf8().constData());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status))
        return plain();
    const icu::UnicodeString wanted(
        reinterpret_cast<const UChar*>(skeleton.utf16()), int32_t(skeleton.size()));
    const icu::UnicodeString pattern = generator->getBestPattern(wanted, status);
    // ICU calls do nothing once the status has failed, so the single check after this covers the
    // pattern lookup too.
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status))
        return plain();
    // The formatter takes ownership of this zone; without it the host's default zone would shift
    // the fields.
    format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"UTC")));
    icu::UnicodeString text;
    format.format(moment, text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace

// 13:05 becomes 785 minutes, or 47,100,000 ms; without ICU, 9:05 is written "09:05" in any
// language.
QString formatTimeOfDay(int hour, int minute, const QString& language, const QString& skeleton)
{
    // The time on a fixed day in UTC: only its fields are written.
    const UDate moment = (double(hour) * 60 + minute) * 60 * 1000;
    return formatUtcFields(moment, language, skeleton, [&] {
        return QStringLiteral("%1:%2")
            .arg(hour, 2, 10, QLatin1Char('0'))
            .arg(minute, 2, 10, QLatin1Char('0'));
    });
}

QString formatCivil(const CivilDateTime& civil, const QString& language, const QString& skeleton)
{
    const auto sinceEpoch
        = std::chrono::duration_cast<std::chrono::milliseconds>(civil.time().time_since_epoch());
    return formatUtcFields(UDate(sinceEpoch.count()), language, skeleton,
        [&] { return QString::fromStdString(civil.toIsoString()); });
}

QString formatDay(int year, int month, int day, const QString& language, const QString& skeleton)
{
    // Noon of the day in UTC: the fields are the day's own.
    const auto days = std::chrono::sys_days(std::chrono::year_month_day(
        std::chrono::year(year), std::chrono::month(unsigned(month)), std::chrono::day(unsigned(day))));
    // 2 January 1970 is day 1, so 36 hours, or 129,600,000 ms.
    const UDate moment = (double(days.time_since_epoch().count()) * 24 + 12) * 3600 * 1000;
    return formatUtcFields(moment, language, skeleton, [] { return QString(); });
}

QString formatNumber(double value, const QString& language)
{
    return formatDecimal(value, language);
}
