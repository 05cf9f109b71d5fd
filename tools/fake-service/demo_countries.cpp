/*
 * Builds the country list from ICU's codes and English names, marks those closed for sign-up, and
 * sorts it by name.
 */
#include "demo_countries.h"
#include "demo_data.h"

#include <QCollator>
#include <QLocale>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

Json demoCountries()
{
    const Json data = readDemo(QStringLiteral("countries.json"));
    const Json& closed = valueAt(data, "closed_for_sign_up");
    Json countries = Json::array();
    // ICU's list ends with a null pointer, which stops the loop.
    for (const char* const* code = icu::Locale::getISOCountries(); *code; ++code) {
        icu::UnicodeString name;
        icu::Locale("", *code).getDisplayCountry(icu::Locale::getEnglish(), name);
        std::string text;
        name.toUTF8String(text);
        // Without a "closed_for_sign_up" list in the file, all countries are open.
        const bool open = !closed.is_array()
            || std::find(closed.begin(), closed.end(), Json(*code)) == closed.end();
        countries.push_back({{"code", *code}, {"display_name", text}, {"is_open", open}});
    }
    // Collation rather than byte order places names with accents, such as one starting with "Å",
    // among the plain letters.
    const QCollator english{QLocale(QLocale::English)};
    std::sort(countries.begin(), countries.end(), [&english](const Json& a, const Json& b) {
        return english.compare(qstr(a["display_name"].get<std::string>()),
                   qstr(b["display_name"].get<std::string>()))
            < 0;
    });
    return countries;
}
