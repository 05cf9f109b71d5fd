#include "core/protection/catalogue.h"

#include "core/protection/policy.h"

#include <mutex>
#include <unordered_map>

namespace {

// How the built-in catalogue is written in its generated data.
struct BuiltInCategory
{
    const char* key;
    const char* label;
    Tier tier;
    const char* icon;
    SafeSearch safeSearch;
    bool contested;
    bool seed;
    std::vector<std::string> domains;
    std::vector<std::pair<std::string, std::string>> evidence;
};

struct KeyHash
{
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const
    {
        return std::hash<std::string_view>()(key);
    }
};

// One version of the active catalogue. It never changes once made, apart from its host sets,
// which are built on first use; a new catalogue is a new snapshot.
class CatalogueSnapshot
{
public:
    explicit CatalogueSnapshot(std::vector<Category> categories)
        : m_categories(std::move(categories))
        , m_sets(std::make_unique<LazySet[]>(m_categories.size()))
    {
        for (std::size_t i = 0; i < m_categories.size(); ++i)
            m_positions.try_emplace(m_categories[i].key(), i);
    }

    const std::vector<Category>& categories() const { return m_categories; }

    const Category* find(std::string_view key) const
    {
        const auto it = m_positions.find(key);
        return it == m_positions.end() ? nullptr : &m_categories[it->second];
    }

    const DomainSet* setFor(std::string_view key) const
    {
        const auto it = m_positions.find(key);
        if (it == m_positions.end())
            return nullptr;
        LazySet& lazy = m_sets[it->second];
        std::call_once(lazy.once, [&] {
            lazy.set = std::make_unique<const DomainSet>(m_categories[it->second].domains());
        });
        return lazy.set.get();
    }

private:
    struct LazySet
    {
        std::once_flag once;
        std::unique_ptr<const DomainSet> set;
    };

    std::vector<Category> m_categories;
    std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> m_positions;
    // Parallel to the categories.
    std::unique_ptr<LazySet[]> m_sets;
};

// The DNS filter decides on a thread of its own while the application replaces the catalogue:
// readers take the present snapshot and keep it alive for as long as they look at it.
struct ActiveCatalogue
{
    std::mutex mutex;
    std::shared_ptr<const CatalogueSnapshot> snapshot
        = std::make_shared<const CatalogueSnapshot>(builtInCatalogue());
};

ActiveCatalogue& active()
{
    static ActiveCatalogue catalogue;
    return catalogue;
}

std::shared_ptr<const CatalogueSnapshot> snapshot()
{
    auto& catalogue = active();
    std::lock_guard lock(catalogue.mutex);
    return catalogue.snapshot;
}

void replaceSnapshot(std::vector<Category> categories)
{
    auto next = std::make_shared<const CatalogueSnapshot>(std::move(categories));
    auto& catalogue = active();
    std::lock_guard lock(catalogue.mutex);
    catalogue.snapshot = std::move(next);
}

bool anyManagedIn(const RuleMap& categories, const CatalogueSnapshot& catalogue)
{
    for (const auto& [key, rule] : categories) {
        const Category* category = catalogue.find(key);
        if (category && category->tier() == Tier::managed)
            return true;
    }
    return false;
}

bool safeSearchIn(const RuleMap& categories, const CatalogueSnapshot& catalogue)
{
    for (const auto& [key, rule] : categories) {
        const Category* category = catalogue.find(key);
        if (category && category->safeSearch() == SafeSearch::enforce)
            return true;
    }
    return false;
}

std::optional<Tier> parseTier(const Json& value)
{
    if (value == "managed")
        return Tier::managed;
    if (value == "suggested")
        return Tier::suggested;
    return std::nullopt;
}

} // namespace

std::optional<std::string_view> textFor(const LanguageTexts& texts, std::string_view code)
{
    for (const auto& [language, text] : texts) {
        if (language == code)
            return std::string_view(text);
    }
    return std::nullopt;
}

Category::Category(std::string key, std::string label, LanguageTexts labels, Tier tier,
    std::vector<std::string> domains, std::string icon, SafeSearch safeSearch,
    std::vector<Evidence> evidence, bool contested, bool seed)
    : m_key(std::move(key))
    , m_label(std::move(label))
    , m_labels(std::move(labels))
    , m_tier(tier)
    , m_domains(std::make_shared<const std::vector<std::string>>(std::move(domains)))
    , m_icon(std::move(icon))
    , m_safeSearch(safeSearch)
    , m_evidence(std::move(evidence))
    , m_contested(contested)
    , m_seed(seed)
{ }

std::optional<Category> Category::fromJson(const Json& value)
{
    const auto key = stringAt(value, "key");
    if (!key)
        return std::nullopt;
    const auto tierIt = value.find("tier");
    const auto tier = tierIt == value.end() ? std::nullopt : parseTier(*tierIt);
    if (!tier)
        return std::nullopt;

    LanguageTexts labels;
    if (const auto it = value.find("labels"); it != value.end() && it->is_object()) {
        for (const auto& [language, text] : it->items())
            labels.emplace_back(language, textOf(text));
    }
    std::string label(textFor(labels, "en").value_or(*key));

    std::vector<std::string> domains;
    if (const auto it = value.find("domains"); it != value.end() && it->is_array()) {
        domains.reserve(it->size());
        for (const auto& domain : *it) {
            if (domain.is_string())
                domains.push_back(domain.get<std::string>());
        }
    }

    std::vector<Evidence> evidence;
    if (const auto it = value.find("evidence"); it != value.end() && it->is_array()) {
        for (const auto& item : *it) {
            const auto reference = stringAt(item, "reference");
            if (!reference)
                continue;
            Evidence entry{*reference, {}, {}};
            if (const auto meaning = item.find("meaning_en");
                meaning != item.end() && !meaning->is_null())
                entry.meaningEn = textOf(*meaning);
            for (const char* language : {"en", "bn", "ar"}) {
                const auto meaning = stringAt(item, std::string("meaning_") + language);
                if (meaning && !meaning->empty())
                    entry.meanings.emplace_back(language, *meaning);
            }
            evidence.push_back(std::move(entry));
        }
    }

    return Category(*key, std::move(label), std::move(labels), *tier, std::move(domains),
        stringAt(value, "icon").value_or("shield"),
        boolAt(value, "safe_search") == true ? SafeSearch::enforce : SafeSearch::none,
        std::move(evidence), boolAt(value, "contested") == true, false);
}

const std::vector<Category>& builtInCatalogue()
{
    static const std::vector<Category> categories = [] {
        const BuiltInCategory entries[] = {
#include "core/protection/builtin_catalogue.inc"
        };
        std::vector<Category> list;
        for (const auto& entry : entries) {
            std::vector<Evidence> evidence;
            for (const auto& [reference, meaning] : entry.evidence)
                evidence.push_back(Evidence{reference, meaning, {}});
            list.emplace_back(entry.key, entry.label, LanguageTexts{}, entry.tier, entry.domains,
                entry.icon, entry.safeSearch, std::move(evidence), entry.contested, entry.seed);
        }
        return list;
    }();
    return categories;
}

const std::vector<Category>& activeCatalogue()
{
    return snapshot()->categories();
}

void useCatalogue(const std::vector<Category>& categories)
{
    std::vector<Category> merged;
    std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> positions;
    const auto put = [&](const Category& category, bool replace) {
        const auto [it, added] = positions.try_emplace(category.key(), merged.size());
        if (added)
            merged.push_back(category);
        else if (replace)
            merged[it->second] = category;
    };
    for (const auto& category : categories)
        put(category, true);
    for (const auto& category : snapshot()->categories())
        put(category, false);
    replaceSnapshot(std::move(merged));
}

void resetCatalogue()
{
    replaceSnapshot(builtInCatalogue());
}

const Category* categoryFor(std::string_view key)
{
    return snapshot()->find(key);
}

const DomainSet* domainSetFor(std::string_view key)
{
    return snapshot()->setFor(key);
}

// The decision for one host name reads the active catalogue and its host sets, so it lives here.

bool ProtectionState::anyManaged() const
{
    return anyManagedIn(m_categories, *snapshot());
}

bool ProtectionState::safeSearch() const
{
    return safeSearchIn(m_categories, *snapshot());
}

Decision ProtectionState::decide(std::string_view host,
    const std::optional<PrayerLockWindow>& window, const CivilDateTime& localNow) const
{
    const auto normal = normaliseHost(host);
    if (!normal)
        return Decision::allow();
    const HostSuffixes suffixes(*normal);
    if (alwaysAllowedHosts().match(suffixes))
        return Decision::allow();
    if (window)
        return Decision::block(BlockReason::prayer, window->prayer());
    // One catalogue for the whole decision, even when a new one arrives meanwhile.
    const auto catalogue = snapshot();
    // The cheap host test first: the state's categories are looked at only for a bypass host.
    if (bypassHosts().match(suffixes) && anyManagedIn(m_categories, *catalogue))
        return Decision::block(BlockReason::bypass, "secure_dns");

    const auto acts
        = [&](const Rule& rule) { return !rule.window || rule.window->covers(localNow); };
    for (const auto& [key, rule] : m_categories) {
        if (!acts(rule))
            continue;
        const DomainSet* set = catalogue->setFor(key);
        if (set && set->match(suffixes))
            return Decision::block(BlockReason::category, key);
    }

    // The first site rule in order that is the host or one of its parents; looking up each
    // parent finds it without walking every site.
    for (int i = 0; i < suffixes.count(); ++i)
        m_sites.prefetch(suffixes.hash(i));
    std::optional<std::size_t> first;
    for (int i = 0; i < suffixes.count(); ++i) {
        const auto position = m_sites.indexOf(suffixes.suffix(i), suffixes.hash(i));
        if (!position || (first && *position > *first) || !acts(m_sites[*position].second))
            continue;
        first = position;
    }
    if (first)
        return Decision::block(BlockReason::own, m_sites[*first].first);

    const auto target = safeSearchTarget(*normal);
    if (target && *target != *normal && safeSearchIn(m_categories, *catalogue))
        return Decision::redirectTo(std::string(*target));
    return Decision::allow();
}
