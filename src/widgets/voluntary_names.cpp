/*
 * Turns a prayer kind's JSON into the name to show. voluntaryName tries its sources in a fixed
 * order and the first that answers wins: the obligatory names, the kind's own labels, the built-in
 * table, then the key itself. So a label sent with "fajr" is not looked at, while one sent with
 * "witr" comes before the table's name.
 */
#include "widgets/voluntary_names.h"

#include "core/strings.h"

#include <array>
#include <optional>
#include <string_view>

namespace {

// One row of the table below: a key, matched exactly, and its name in the three languages that
// builtInVoluntaryName can answer in.
struct VoluntaryNames
{
    std::string_view key;
    std::string_view english;
    std::string_view bengali;
    std::string_view arabic;
};

// The 22 voluntary prayer kinds that the service and the prayer registry know.
constexpr std::array<VoluntaryNames, 22> voluntaryNames{{
    {"sunnah_fajr", "Sunnah of Fajr", "ফজরের সুন্নত", "سنة الفجر"},
    {"sunnah_dhuhr_before", "Sunnah before Dhuhr", "যোহরের আগের সুন্নত", "سنة الظهر القبلية"},
    {"sunnah_dhuhr_after", "Sunnah after Dhuhr", "যোহরের পরের সুন্নত", "سنة الظهر البعدية"},
    {"sunnah_asr", "Sunnah before Asr", "আসরের আগের সুন্নত", "سنة العصر القبلية"},
    {"sunnah_maghrib", "Sunnah of Maghrib", "মাগরিবের সুন্নত", "سنة المغرب"},
    {"sunnah_isha", "Sunnah of Isha", "এশার সুন্নত", "سنة العشاء"},
    {"witr", "Witr", "বিতর", "الوتر"},
    {"tahajjud", "Tahajjud", "তাহাজ্জুদ", "التهجد"},
    {"qiyam_ul_layl", "Qiyam al-Layl", "কিয়ামুল লাইল", "قيام الليل"},
    {"ishraq", "Ishraq", "ইশরাক", "الإشراق"},
    {"duha", "Duha", "চাশত (দুহা)", "الضحى"},
    {"awwabin", "Awwabin", "আউয়াবিন", "الأوابين"},
    {"tarawih", "Tarawih", "তারাবিহ", "التراويح"},
    {"tahiyyatul_masjid", "Tahiyyatul Masjid", "তাহিয়্যাতুল মসজিদ", "تحية المسجد"},
    {"istikhara", "Istikhara", "ইস্তিখারা", "الاستخارة"},
    {"tasbih", "Salat at-Tasbih", "সালাতুত তাসবিহ", "صلاة التسبيح"},
    {"shukr", "Salat ash-Shukr", "সালাতুশ শুকর", "صلاة الشكر"},
    {"taubah", "Salat at-Tawbah", "সালাতুত তাওবা", "صلاة التوبة"},
    {"hajah", "Salat al-Hajah", "সালাতুল হাজত", "صلاة الحاجة"},
    {"janazah", "Janazah", "জানাজা", "الجنازة"},
    {"eid", "Eid prayer", "ঈদের সালাত", "صلاة العيد"},
    {"istisqa", "Istisqa", "ইস্তিসকা", "الاستسقاء"},
}};

// The English name is also the source text that ::tr is given, read as Latin-1, so it must keep to
// that character set.
struct ObligatoryName
{
    std::string_view key;
    const char* english;
};

constexpr std::array<ObligatoryName, 5> obligatoryNames{{
    {"fajr", "Fajr"},
    {"dhuhr", "Dhuhr"},
    {"asr", "Asr"},
    {"maghrib", "Maghrib"},
    {"isha", "Isha"},
}};

QString textForm(const Json& value)
{
    return qstr(textOf(value));
}

} // namespace

std::optional<QString> builtInVoluntaryName(const QString& language, std::string_view key)
{
    for (const VoluntaryNames& names : voluntaryNames) {
        if (names.key != key)
            continue;
        if (language == QLatin1String("en"))
            return qstr(names.english);
        if (language == QLatin1String("bn"))
            return qstr(names.bengali);
        if (language == QLatin1String("ar"))
            return qstr(names.arabic);
        // The key is known but the language has no column. With "fr" and "witr" this gives none,
        // and voluntaryName then asks again in English and shows "Witr".
        return std::nullopt;
    }
    return std::nullopt;
}

QString voluntaryName(const Json& kind)
{
    const Json map = object(kind);
    // A kind without a key is read as if its key were null, so both cases take the same path.
    const std::string key = map.contains("key") ? textOf(map["key"]) : textOf(Json());
    const QString language = interfaceLanguage();

    for (const ObligatoryName& obligatory : obligatoryNames) {
        if (obligatory.key == key)
            return ::tr(QString::fromLatin1(obligatory.english));
    }

    // A label that is present but null counts as missing.
    const Json labels = object(map.contains("labels") ? map["labels"] : Json());
    // Both labels are tried before the built-in table. With the interface in Bengali, a kind that
    // has only an English label shows that label, even where the table has a Bengali name.
    for (const std::string& code : {utf8(language), std::string("en")}) {
        if (labels.contains(code) && !labels[code].is_null())
            return textForm(labels[code]);
    }

    if (std::optional<QString> name = builtInVoluntaryName(language, key))
        return *name;
    if (std::optional<QString> name = builtInVoluntaryName(QStringLiteral("en"), key))
        return *name;

    // A key unknown to both tables and without a label still shows something readable:
    // "night_prayer" becomes "night prayer".
    return qstr(key).replace(QLatin1Char('_'), QLatin1Char(' '));
}
