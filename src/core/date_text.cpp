/*
 * Writes instants in a given zone, and calendar dates without one, in the reader's language. The
 * instant functions share one helper that builds a pattern per skeleton, formats the same moment
 * with each and joins the parts with a blank; when ICU reports a failure the whole result is
 * empty, not partial. Dates and whole numbers are handed to the date_format functions, so no zone
 * can move a date to a neighbouring day.
 */
#include "core/date_text.h"

#include "core/date_format.h"

#include <QStringList>

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <initializer_list>
#include <memory>
#include <string_view>

namespace {

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString format(Instant instant, std::initializer_list<std::string_view> skeletons,
    const QString& language, const Zone& zone)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(language.toUtf8().constData());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status))
        return {};
    // ICU answers a name it does not know with its unknown zone, which runs at GMT, so such a name
    // still yields text.
    const std::unique_ptr<icu::TimeZone> timeZone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
            icu::StringPiece(zone.name().data(), int32_t(zone.name().size())))));
    const UDate when = UDate(millisecondsOf(instant));
    QStringList parts;
    for (const std::string_view skeleton : skeletons) {
        const icu::UnicodeString pattern = generator->getBestPattern(
            icu::UnicodeString::fromUTF8(
                icu::StringPiece(skeleton.data(), int32_t(skeleton.size()))),
            status);
        icu::SimpleDateFormat formatter(pattern, locale, status);
        if (U_FAILURE(status))
            return {};
        // This copies the zone, so the one object serves every skeleton.
        formatter.setTimeZone(*timeZone);
        icu::UnicodeString text;
        formatter.format(when, text);
        parts.append(fromIcu(text));
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

QString dateTimeText(Instant instant, const QString& language, const Zone& zone)
{
    return format(instant, {"yMMMd", "Hm"}, language, zone);
}

QString zonedText(Instant instant, std::initializer_list<std::string_view> skeletons,
    const QString& language, const Zone& zone)
{
    return format(instant, skeletons, language, zone);
}

QString calendarDateText(
    std::chrono::year_month_day date, std::string_view skeleton, const QString& language)
{
    return formatDay(int(date.year()), int(unsigned(date.month())), int(unsigned(date.day())),
        language, QString::fromUtf8(skeleton.data(), qsizetype(skeleton.size())));
}

QString decimalText(long long number, const QString& language)
{
    // A double holds whole numbers exactly up to 9,007,199,254,740,992; beyond that the last
    // digits may be rounded.
    return formatNumber(double(number), language);
}
