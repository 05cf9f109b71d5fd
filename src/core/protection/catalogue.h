#pragma once
// The categories of sites that protection can block, and the one active catalogue of them: the
// built-in list, over which the service's catalogue is merged by key. Each category's host set is
// built on first use and kept until the active catalogue changes.
//
// The application changes the active catalogue on its event loop. The decision for a host name
// may run on the DNS filter's thread: it reads a snapshot that a change replaces whole. What the
// functions below hand out is a copy or keeps its snapshot alive, so any thread may hold it
// across a change.

#include "core/json.h"
#include "core/protection/domains.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class Tier {
    managed, // only with a binding lock; while one is on, encrypted-DNS hosts are blocked
    suggested, // may also be switched on with an open lock
};

enum class SafeSearch {
    none,
    enforce, // while the category is on, search engines answer with their safe-search hosts
};

// Texts by language code ("en", "bn", "ar"), in the order given.
using LanguageTexts = std::vector<std::pair<std::string, std::string>>;
std::optional<std::string_view> textFor(const LanguageTexts& texts, std::string_view code);

// One reference shown under a category, with its meaning.
struct Evidence
{
    std::string reference;
    std::string meaningEn; // may be empty
    LanguageTexts meanings; // only non-empty texts

    bool operator==(const Evidence&) const = default;
};

class Category
{
public:
    Category(std::string key, std::string label, LanguageTexts labels, Tier tier,
        std::vector<std::string> domains, std::string icon, SafeSearch safeSearch,
        std::vector<Evidence> evidence, bool contested, bool seed);

    // One element of the service's catalogue; none unless it has a text "key" and a known "tier".
    static std::optional<Category> fromJson(const Json& value);

    const std::string& key() const { return m_key; }
    // The English label: the "en" label, else the key.
    const std::string& label() const { return m_label; }
    // Labels by language as the service sent them; empty for built-in categories.
    const LanguageTexts& labels() const { return m_labels; }
    Tier tier() const { return m_tier; }
    // The host names as given; they are normalised only when the set is built.
    const std::vector<std::string>& domains() const { return *m_domains; }
    const std::string& icon() const { return m_icon; }
    SafeSearch safeSearch() const { return m_safeSearch; }
    const std::vector<Evidence>& evidence() const { return m_evidence; }
    // Scholars differ on the category.
    bool contested() const { return m_contested; }
    // The host list is the built-in seed list.
    bool seed() const { return m_seed; }

private:
    std::string m_key;
    std::string m_label;
    LanguageTexts m_labels;
    Tier m_tier;
    // Shared: host lists from the service can be long, and catalogues are copied when merged.
    std::shared_ptr<const std::vector<std::string>> m_domains;
    std::string m_icon;
    SafeSearch m_safeSearch;
    std::vector<Evidence> m_evidence;
    bool m_contested;
    bool m_seed;
};

// The catalogue that ships with the application.
const std::vector<Category>& builtInCatalogue();

// The active catalogue, in order.
std::vector<Category> activeCatalogue();
// Merges a list over the active catalogue: the list's categories first, in their order, then
// the active ones it does not name. Empties the host-set cache.
void useCatalogue(const std::vector<Category>& categories);
// Puts the built-in catalogue back, as at start.
void resetCatalogue();
// The first category of the active catalogue with that key.
std::optional<Category> categoryFor(std::string_view key);
// The host set of that category, built on first use; none when no category has the key.
std::shared_ptr<const DomainSet> domainSetFor(std::string_view key);
