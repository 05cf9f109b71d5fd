#pragma once
// The registry of the product's apps and destinations ("assets/data/app-registry.json"): the apps
// page's categories with their labels in each language, search keywords, links and line-art
// glyphs; the texts of the apps page; the desktop rail's sections; the account panel's links.

#include <QString>

#include "core/assets.h"
#include "core/json.h"

#include <QCoroTask>

#include <memory>
#include <set>
#include <string>

class AppRegistry
{
public:
    // A registry over the asset. The shipped asset is read and decoded once and kept for the rest
    // of the process; any other reader (tests) is read at every call. Throws PlatformFailure when
    // the asset is missing and FormatError when it is not JSON; nothing is kept then.
    static QCoro::Task<AppRegistry> load(const AssetReader& assets = bundledAssets());

    // Over an already decoded asset; a top level that is not a map gives an empty registry.
    explicit AppRegistry(const Json& decoded = Json::object());

    // A text of the page ("search", "viewAll", "noResults") in `language`, else in English, else
    // the key itself.
    QString copy(const std::string& key, const QString& language) const;

    // The categories that have an app to show for the search text and the expanded category ids,
    // in registry order, each with its apps to show under the extra key "visible".
    Json visible(const QString& search, const std::set<std::string>& expanded) const;

    const Json& categories() const { return m_categories; }
    const Json& labels() const { return m_labels; }
    const Json& rail() const { return m_rail; }
    // A list of groups, each a list of link maps.
    const Json& account() const { return m_account; }

private:
    Json m_categories;
    Json m_labels;
    Json m_rail;
    Json m_account;
};

// A label map ({"en": …, "bn": …}) in `language`, else in English; empty without either.
QString labelIn(const Json& labels, const QString& language);

// An app's (or a rail item's, or an account link's) "label" in `language`, else in English.
QString appLabel(const Json& app, const QString& language);
