/*
 * Loads the app registry from its JSON asset and answers what the apps page shows. load() decodes
 * the asset, the constructor splits it into categories, labels, rail and account groups, and
 * visible() then filters the categories for a search text and a set of expanded ids without
 * changing them. Label lookups share one rule: the asked language first, then English.
 */
#include "core/app_registry.h"

#include "core/errors.h"

namespace {

const QString registryAsset = QStringLiteral("assets/data/app-registry.json");

Json decode(const AssetReader& assets)
{
    const std::optional<QByteArray> bytes = assets.read(registryAsset);
    if (!bytes)
        throw PlatformFailure("asset_unavailable", utf8(registryAsset));
    std::optional<Json> decoded = parseJson(*bytes);
    if (!decoded)
        throw FormatError("The app registry is not JSON");
    return std::move(*decoded);
}

// Every label text in any language, and every keyword.
bool matches(const Json& app, const QString& query)
{
    // Named before the loop because items() only refers to the map; a temporary would be gone
    // while the loop still runs.
    const Json labels = object(valueAt(app, "label"));
    for (const auto& [language, text] : labels.items()) {
        if (text.is_string() && qstr(text.get<std::string>()).toLower().contains(query))
            return true;
    }
    const Json& keywords = valueAt(app, "keywords");
    if (keywords.is_array()) {
        for (const Json& keyword : keywords) {
            if (keyword.is_string() && qstr(keyword.get<std::string>()).toLower().contains(query))
                return true;
        }
    }
    return false;
}

Json items(const Json& category, const QString& search, const std::set<std::string>& expanded)
{
    // A search of blanks alone trims to empty and counts as no search. The lower-casing here pairs
    // with the lower-casing of each text in matches().
    const QString query = search.trimmed().toLower();
    Json apps = objects(valueAt(category, "apps"));
    const std::optional<std::string> id = stringAt(category, "id");
    // A search also looks through the apps under "more", whether or not the category is expanded;
    // without one they appear only for an expanded id.
    if (!query.isEmpty() || (id && expanded.contains(*id))) {
        for (const Json& app : objects(valueAt(category, "more")))
            apps.push_back(app);
    }
    if (query.isEmpty())
        return apps;
    Json shown = Json::array();
    for (const Json& app : apps) {
        if (matches(app, query))
            shown.push_back(app);
    }
    return shown;
}

} // namespace

QCoro::Task<AppRegistry> AppRegistry::load(const AssetReader& assets)
{
    // The reader is told by its address, so a test's reader neither fills nor sees the kept copy.
    if (&assets != &bundledAssets())
        co_return AppRegistry(decode(assets));
    // The shipped asset never changes while the application runs.
    static std::shared_ptr<const Json> kept;
    // When decode() throws, nothing has been assigned, so the next call reads the asset again.
    if (!kept)
        kept = std::make_shared<const Json>(decode(assets));
    co_return AppRegistry(*kept);
}

AppRegistry::AppRegistry(const Json& decoded)
    : m_categories(objects(valueAt(decoded, "categories")))
    , m_labels(object(valueAt(decoded, "labels")))
    , m_rail(objects(valueAt(decoded, "rail")))
    , m_account(Json::array())
{
    const Json& groups = valueAt(decoded, "account");
    if (groups.is_array()) {
        for (const Json& group : groups)
            m_account.push_back(objects(group));
    }
}

QString AppRegistry::copy(const std::string& key, const QString& language) const
{
    const Json labels = object(valueAt(m_labels, key));
    for (const std::string& code : {utf8(language), std::string("en")}) {
        if (const std::optional<std::string> text = stringAt(labels, code))
            return qstr(*text);
    }
    return qstr(key);
}

Json AppRegistry::visible(const QString& search, const std::set<std::string>& expanded) const
{
    Json shown = Json::array();
    for (const Json& category : m_categories) {
        Json apps = items(category, search, expanded);
        if (apps.empty())
            continue;
        // The extra key goes on a copy, which leaves m_categories as loaded for later searches.
        Json copy = category;
        copy["visible"] = std::move(apps);
        shown.push_back(std::move(copy));
    }
    return shown;
}

QString labelIn(const Json& labels, const QString& language)
{
    const Json map = object(labels);
    for (const std::string& code : {utf8(language), std::string("en")}) {
        if (const std::optional<std::string> text = stringAt(map, code))
            return qstr(*text);
    }
    return QString();
}

QString appLabel(const Json& app, const QString& language)
{
    return labelIn(valueAt(app, "label"), language);
}
