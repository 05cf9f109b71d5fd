/*
 * Looks up fixed interface texts by language and key, and fills named values into them. Both
 * tables share one row type, so a single search serves them: the language picks a column, the key
 * picks a row, and a miss in either gives none. The public functions differ in what they do with a
 * miss: peopleCopy passes it on, expertiseLabel shows the key, and profileText notes it for some
 * languages and falls back to English.
 */
#include "screens/people_copy.h"

#include "core/json.h"
#include "core/missed_texts.h"
#include "core/number_format.h"
#include "core/strings.h"

#include <algorithm>

namespace {

// Rows are filled by position, so the order of the fields is the order of the columns in the
// tables. The views own nothing; they point at literals that live as long as the program.
struct PeopleCopyEntry
{
    std::string_view key;
    std::string_view english;
    std::string_view bengali;
    std::string_view arabic;
};

#include "screens/people_copy_table.h"

// Scholars' fields of expertise, in the same columns.
using ExpertiseEntry = PeopleCopyEntry;

constexpr ExpertiseEntry expertiseTable[] = {
    {"fiqh_hanafi", "Hanafi fiqh", "হানাফি ফিকহ", "الفقه الحنفي"},
    {"fiqh_shafii", "Shafi'i fiqh", "শাফিঈ ফিকহ", "الفقه الشافعي"},
    {"fiqh_maliki", "Maliki fiqh", "মালিকি ফিকহ", "الفقه المالكي"},
    {"fiqh_hanbali", "Hanbali fiqh", "হাম্বলি ফিকহ", "الفقه الحنبلي"},
    {"fiqh_jafari", "Ja'fari fiqh", "জাফরি ফিকহ", "الفقه الجعفري"},
    {"hadith", "Hadith", "হাদিস", "الحديث"},
    {"tafsir", "Tafsir", "তাফসির", "التفسير"},
    {"quran_recitation", "Quran recitation", "কুরআন তিলাওয়াত", "تلاوة القرآن"},
    {"aqidah", "Aqidah", "আকিদা", "العقيدة"},
    {"seerah", "Seerah", "সিরাত", "السيرة"},
    {"family_support", "Family support", "পারিবারিক পরামর্শ", "دعم الأسرة"},
    {"new_muslim_support", "New Muslim support", "নতুন মুসলিমদের সহায়তা", "دعم المسلمين الجدد"},
    {"womens_fiqh", "Women's fiqh", "নারীদের ফিকহ", "فقه النساء"},
    {"islamic_finance", "Islamic finance", "ইসলামি অর্থব্যবস্থা", "المالية الإسلامية"},
    {"medical_fiqh", "Medical fiqh", "চিকিৎসাবিষয়ক ফিকহ", "الفقه الطبي"},
    {"inheritance", "Inheritance", "উত্তরাধিকার", "الميراث"},
    {"arabic_language", "Arabic", "আরবি", "العربية"},
};

// The column of a language in either table; none for a language outside them.
template <typename Entry> std::string_view Entry::*columnOf(const QString& language)
{
    if (language == QLatin1String("en"))
        return &Entry::english;
    if (language == QLatin1String("bn"))
        return &Entry::bengali;
    if (language == QLatin1String("ar"))
        return &Entry::arabic;
    return nullptr;
}

// Scans from the top, so the first of two rows with the same key would win. The size is deduced
// from the array, so rows can be added without keeping a count.
template <typename Entry, size_t size>
std::optional<QString> lookUp(
    const Entry (&table)[size], const QString& language, std::string_view key)
{
    std::string_view Entry::*column = columnOf<Entry>(language);
    // Checked before the search, because a null member pointer must not be applied to the row
    // found.
    if (!column)
        return std::nullopt;
    const Entry* entry = std::find_if(
        std::begin(table), std::end(table), [&](const Entry& e) { return e.key == key; });
    if (entry == std::end(table))
        return std::nullopt;
    return QString::fromUtf8((entry->*column).data(), qsizetype((entry->*column).size()));
}

QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

std::optional<QString> peopleCopy(const QString& language, std::string_view key)
{
    const std::optional<QString> text = lookUp(peopleCopyTable, language, key);
    if (!text)
        return std::nullopt;
    // Runs on the table's text while its placeholders are still open; profileText puts the values
    // in afterwards, so they do not pass through presentedText.
    return presentedText(*text, language);
}

// For "bn", "hadith" gives "হাদিস"; a key without a row, or any key in a language without a
// column, comes back unchanged.
QString expertiseLabel(const QString& language, std::string_view key)
{
    return lookUp(expertiseTable, language, key).value_or(qs(key));
}

QString profileText(std::string_view key, const std::vector<std::pair<QString, QString>>& values)
{
    const QString language = interfaceLanguage();
    std::optional<QString> own = peopleCopy(language, key);
    // Only Bengali and Arabic misses are noted; any other interface language falls through to
    // English without a note.
    if (!own && (language == QLatin1String("bn") || language == QLatin1String("ar")))
        noteMissedText("people", utf8(language), qs(key));
    QString text = own ? *own : peopleCopy(QStringLiteral("en"), key).value_or(qs(key));
    // The values are names and places from the service: each in its own isolate.
    for (const auto& [name, value] : values)
        text.replace(QLatin1Char('{') + name + QLatin1Char('}'), isolated(value));
    return text;
}
