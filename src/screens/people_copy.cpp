#include "screens/people_copy.h"

#include "core/strings.h"

#include <algorithm>

namespace {

struct PeopleCopyEntry
{
    std::string_view key;
    std::string_view english;
    std::string_view bengali;
    std::string_view arabic;
};

constexpr PeopleCopyEntry peopleCopyTable[] = {
    {"profileUnavailable", "This profile is not available.", "এই প্রোফাইলটি উপলব্ধ নয়।",
        "هذا الملف الشخصي غير متاح."},
};

QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

std::optional<QString> peopleCopy(const QString& language, std::string_view key)
{
    std::string_view PeopleCopyEntry::*column = nullptr;
    if (language == QLatin1String("en"))
        column = &PeopleCopyEntry::english;
    else if (language == QLatin1String("bn"))
        column = &PeopleCopyEntry::bengali;
    else if (language == QLatin1String("ar"))
        column = &PeopleCopyEntry::arabic;
    else
        return std::nullopt;
    const auto* entry = std::find_if(std::begin(peopleCopyTable), std::end(peopleCopyTable),
        [&](const PeopleCopyEntry& e) { return e.key == key; });
    if (entry == std::end(peopleCopyTable))
        return std::nullopt;
    return qs(entry->*column);
}

QString profileText(std::string_view key, const std::vector<std::pair<QString, QString>>& values)
{
    QString text = peopleCopy(interfaceLanguage(), key)
                       .value_or(peopleCopy(QStringLiteral("en"), key).value_or(qs(key)));
    for (const auto& [name, value] : values)
        text.replace(QLatin1Char('{') + name + QLatin1Char('}'), value);
    return text;
}
