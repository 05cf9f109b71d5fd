#include "core/date_format.h"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/numfmt.h>
#include <unicode/timezone.h>

#include <chrono>
#include <memory>

QString formatTimeOfDay(int hour, int minute, const QString& language, const QString& skeleton)
{
    const auto plain = [&] {
        return QStringLiteral("%1:%2")
            .arg(hour, 2, 10, QLatin1Char('0'))
            .arg(minute, 2, 10, QLatin1Char('0'));
    };
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(language.toUtf8().constData());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status))
        return plain();
    const icu::UnicodeString wanted(
        reinterpret_cast<const UChar*>(skeleton.utf16()), int32_t(skeleton.size()));
    const icu::UnicodeString pattern = generator->getBestPattern(wanted, status);
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status))
        return plain();
    // The time on a fixed day in UTC: only its fields are written.
    format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"UTC")));
    const UDate moment = (double(hour) * 60 + minute) * 60 * 1000;
    icu::UnicodeString text;
    format.format(moment, text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString formatDay(int year, int month, int day, const QString& language, const QString& skeleton)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(language.toUtf8().constData());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status))
        return {};
    const icu::UnicodeString wanted(
        reinterpret_cast<const UChar*>(skeleton.utf16()), int32_t(skeleton.size()));
    const icu::UnicodeString pattern = generator->getBestPattern(wanted, status);
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status))
        return {};
    // Noon in UTC, written in UTC: the fields are the day's own.
    format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"UTC")));
    const auto days = std::chrono::sys_days(std::chrono::year_month_day(
        std::chrono::year(year), std::chrono::month(unsigned(month)), std::chrono::day(unsigned(day))));
    const UDate moment = (double(days.time_since_epoch().count()) * 24 + 12) * 3600 * 1000;
    icu::UnicodeString text;
    format.format(moment, text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString formatNumber(double value, const QString& language)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(
        icu::NumberFormat::createInstance(icu::Locale(language.toUtf8().constData()), status));
    if (U_FAILURE(status))
        return QString::number(value);
    icu::UnicodeString text;
    format->format(value, text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}
