#include "core/number_format.h"

#include <unicode/numberformatter.h>

QString formatInteger(std::int64_t number, const QString& language, int minimumDigits)
{
    using namespace icu::number;
    UErrorCode status = U_ZERO_ERROR;
    const auto formatted = NumberFormatter::withLocale(icu::Locale(language.toUtf8().constData()))
                               .integerWidth(IntegerWidth::zeroFillTo(minimumDigits))
                               .grouping(UNUM_GROUPING_OFF)
                               .formatInt(number, status);
    const icu::UnicodeString text = formatted.toString(status);
    if (U_FAILURE(status))
        return QStringLiteral("%1").arg(number, minimumDigits, 10, QLatin1Char('0'));
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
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
