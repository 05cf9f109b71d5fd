#include "core/number_format.h"

#include <unicode/numberformatter.h>

#include <algorithm>
#include <cmath>

namespace {

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// The interface speaks English, Bengali and Arabic; in any other language its texts, and so its
// numbers, are English.
icu::Locale localeOf(const QString& language)
{
    if (language.startsWith(QLatin1String("bn")) || language.startsWith(QLatin1String("ar")))
        return icu::Locale(language.toUtf8().constData());
    return icu::Locale::getEnglish();
}

const QString dotSeparator = QStringLiteral(" · ");

} // namespace

QString formatInteger(std::int64_t number, const QString& language, int minimumDigits)
{
    using namespace icu::number;
    UErrorCode status = U_ZERO_ERROR;
    const auto formatted = NumberFormatter::withLocale(localeOf(language))
                               .integerWidth(IntegerWidth::zeroFillTo(minimumDigits))
                               .grouping(UNUM_GROUPING_OFF)
                               .formatInt(number, status);
    const icu::UnicodeString text = formatted.toString(status);
    if (U_FAILURE(status))
        return QStringLiteral("%1").arg(number, minimumDigits, 10, QLatin1Char('0'));
    return fromIcu(text);
}

QString formatDecimal(double value, const QString& language, int fractionDigits, bool grouped)
{
    using namespace icu::number;
    if (!std::isfinite(value))
        return QString::number(value);
    UErrorCode status = U_ZERO_ERROR;
    const auto formatted
        = NumberFormatter::withLocale(localeOf(language))
              .precision(fractionDigits < 0 ? Precision::maxFraction(3)
                                            : Precision::fixedFraction(fractionDigits))
              .grouping(grouped ? UNUM_GROUPING_AUTO : UNUM_GROUPING_OFF)
              .formatDouble(value, status);
    const icu::UnicodeString text = formatted.toString(status);
    if (U_FAILURE(status))
        return withLanguageDigits(
            QString::number(value, 'f', fractionDigits < 0 ? 3 : fractionDigits), language);
    return fromIcu(text);
}

QString withLanguageDigits(const QString& text, const QString& language)
{
    QString digits[10];
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            result.append(c);
            continue;
        }
        QString& digit = digits[c.unicode() - u'0'];
        if (digit.isEmpty())
            digit = formatInteger(c.unicode() - u'0', language);
        result.append(digit);
    }
    return result;
}

QString leftToRightDigits(const QString& text, const QString& language)
{
    const QString shown = withLanguageDigits(text, language);
    // Arabic-Indic digits are Arabic numbers to the bidirectional algorithm: a sign between two
    // runs of them turns right to left and shows the parts in the other order, even inside an
    // isolate or embedding ("٠١-٠١-٢٠٢٥"). A left-to-right mark on each side of every sign keeps
    // the parts in their order, in text of either direction.
    if (std::none_of(
            shown.begin(), shown.end(), [](QChar c) { return c.direction() == QChar::DirAN; }))
        return shown;
    QString kept;
    kept.reserve(shown.size() * 3);
    for (const QChar c : shown) {
        if (c.direction() == QChar::DirAN) {
            kept += c;
            continue;
        }
        kept += QChar(0x200E);
        kept += c;
        kept += QChar(0x200E);
    }
    // Arabic-Indic digits are shown in right-to-left text: a right-to-left mark first keeps a
    // line that starts with the run reading right to left, which its marks would turn.
    return QString(QChar(0x200F)) + QChar(0x2066) + kept + QChar(0x2069);
}

QString formatPosition(int position, int count, const QString& language)
{
    const QString first = formatInteger(position, language);
    // Arabic-Indic digits are Arabic numbers to the bidirectional algorithm: the separator
    // between two of them turns right to left and shows the count first. Left-to-right marks
    // around it keep the position on the left, as the counter reads left to right.
    const bool arabicNumber = !first.isEmpty() && first.front().direction() == QChar::DirAN;
    const QString separator
        = arabicNumber ? QStringLiteral("\u200E / \u200E") : QStringLiteral(" / ");
    return first + separator + formatInteger(count, language);
}

QString formatCounter(std::int64_t count, std::int64_t limit, const QString& language)
{
    return formatInteger(count, language) + QLatin1Char('/') + formatInteger(limit, language);
}

QString partSeparator(const QString& language)
{
    // Presentation mend: beside Arabic-Indic digits a middle dot reads as the digit zero
    // ("سنة · ٢" as "٢٠"), so the Arabic interface draws a dash in its place. The texts keep
    // their dots; only what is shown changes.
    if (language == QLatin1String("ar"))
        return QStringLiteral(" \u2013 ");
    return dotSeparator;
}

QString presentedText(const QString& text, const QString& language)
{
    if (language != QLatin1String("ar") || !text.contains(dotSeparator))
        return text;
    QString shown = text;
    return shown.replace(dotSeparator, partSeparator(language));
}
