/*
 * Turns a dua's languages and its JSON record into what a reader is shown: one function plans the
 * lanes, the other gathers the usable translations. Neither keeps state or calls the other.
 */
#include "core/dua_reading.h"

#include <algorithm>

DuaLanePlan duaLanePlan(const QStringList& languages, const QString& viewerLanguage,
    const std::optional<QString>& chosen)
{
    DuaLanePlan plan;
    for (const QString& language : languages) {
        if (!plan.options.contains(language))
            plan.options.append(language);
    }
    // A choice that is not among the options is passed over, not kept: with options en and fr, a
    // choice of de and a viewer language of fr, the plan picks fr.
    if (chosen && plan.options.contains(*chosen))
        plan.chosen = *chosen;
    else if (plan.options.contains(viewerLanguage))
        plan.chosen = viewerLanguage;
    else if (!plan.options.isEmpty())
        plan.chosen = plan.options.first();
    // The reading preference is the default one: Arabic shown first and large.
    plan.lanes = {QStringLiteral("arabic")};
    // Without options nothing is chosen, and Arabic stands alone.
    if (plan.chosen)
        plan.lanes.append(*plan.chosen);
    plan.lead = QStringLiteral("arabic");
    return plan;
}

std::vector<DuaTranslation> duaTranslations(const Json& dua)
{
    std::vector<DuaTranslation> counted;
    for (const Json& item : objects(valueAt(dua, "translations"))) {
        const Json& locale = valueAt(item, "locale");
        const Json& text = valueAt(item, "text");
        // The type tests come first because get_ref throws on a value that is not a string.
        if (!locale.is_string() || !text.is_string() || text.get_ref<const std::string&>().empty())
            continue;
        const Json& status = valueAt(item, "status");
        DuaTranslation translation{qstr(locale.get_ref<const std::string&>()),
            qstr(text.get_ref<const std::string&>()),
            status == "machine_draft" || status == "machine_translated"};
        const auto same = std::find_if(counted.begin(), counted.end(),
            [&](const DuaTranslation& earlier) { return earlier.locale == translation.locale; });
        if (same != counted.end())
            *same = std::move(translation);
        else
            counted.push_back(std::move(translation));
    }
    return counted;
}
