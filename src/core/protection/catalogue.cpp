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
        // Keys are looked up like host names; the first category of a key wins.
        for (std::size_t i = 0; i < m_categories.size(); ++i) {
            const auto& key = m_categories[i].key();
            if (!find(key))
                m_positions.insert(HostIndex::hash(key), std::uint32_t(i));
        }
    }

    const std::vector<Category>& categories() const { return m_categories; }

    const Category* find(std::string_view key) const { return find(key, HostIndex::hash(key)); }
    const Category* find(std::string_view key, std::uint32_t hash) const
    {
        const auto at = position(key, hash);
        return at ? &m_categories[*at] : nullptr;
    }

    // The key's HostIndex::hash is given.
    const DomainSet* setFor(std::string_view key, std::uint32_t hash) const
    {
        const auto at = position(key, hash);
        if (!at)
            return nullptr;
        // Built once, by whichever thread asks first; every later look is one atomic read.
        LazySet& lazy = m_sets[*at];
        if (const DomainSet* set = lazy.ready.load(std::memory_order_acquire))
            return set;
        std::lock_guard lock(lazy.building);
        if (!lazy.set) {
            lazy.set = std::make_unique<const DomainSet>(m_categories[*at].domains());
            lazy.ready.store(lazy.set.get(), std::memory_order_release);
        }
        return lazy.set.get();
    }

private:
    struct LazySet
    {
        std::mutex building;
        std::unique_ptr<const DomainSet> set;
        std::atomic<const DomainSet*> ready = nullptr;
    };

    std::optional<std::uint32_t> position(std::string_view key, std::uint32_t hash) const
    {
        return m_positions.find(key, hash,
            [this](std::uint32_t at) -> std::string_view { return m_categories[at].key(); });
    }

    std::vector<Category> m_categories;
    HostIndex m_positions;
    // Parallel to the categories.
    std::unique_ptr<LazySet[]> m_sets;
};

// The DNS filter decides on a thread of its own while the application replaces the catalogue.
// Each change bumps the version; a thread keeps the snapshot it last took together with its
// version, and takes the present one again only when the version has moved. A decision thus
// reads one atomic counter instead of taking a lock and a reference per query, and a snapshot
// lives on until the last thread that held it has taken a newer one (or ended).
struct ActiveCatalogue
{
    std::mutex mutex;
    std::shared_ptr<const CatalogueSnapshot> snapshot
        = std::make_shared<const CatalogueSnapshot>(builtInCatalogue());
    std::atomic<std::uint64_t> version = 0;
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

// What this thread last took. The plain pointer and version are read on every decision; the
// owner, whose destructor makes it costlier to reach, only when they are renewed.
struct Held
{
    const CatalogueSnapshot* snapshot = nullptr;
    std::uint64_t version = 0;
};
thread_local Held held;
thread_local std::shared_ptr<const CatalogueSnapshot> heldOwner;

// The present snapshot, valid on this thread until its next call.
const CatalogueSnapshot& heldSnapshot()
{
    auto& catalogue = active();
    Held& mine = held;
    if (!mine.snapshot || mine.version != catalogue.version.load(std::memory_order_acquire)) {
        std::lock_guard lock(catalogue.mutex);
        heldOwner = catalogue.snapshot;
        mine = Held{heldOwner.get(), catalogue.version.load(std::memory_order_relaxed)};
    }
    return *mine.snapshot;
}

void replaceSnapshot(std::vector<Category> categories)
{
    auto next = std::make_shared<const CatalogueSnapshot>(std::move(categories));
    auto& catalogue = active();
    std::lock_guard lock(catalogue.mutex);
    catalogue.snapshot = std::move(next);
    catalogue.version.fetch_add(1, std::memory_order_release);
}

bool anyManagedIn(const RuleMap& categories, const CatalogueSnapshot& catalogue)
{
    for (std::size_t i = 0; i < categories.size(); ++i) {
        const Category* category = catalogue.find(categories[i].first, categories.hashAt(i));
        if (category && category->tier() == Tier::managed)
            return true;
    }
    return false;
}

bool safeSearchIn(const RuleMap& categories, const CatalogueSnapshot& catalogue)
{
    for (std::size_t i = 0; i < categories.size(); ++i) {
        const Category* category = catalogue.find(categories[i].first, categories.hashAt(i));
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

std::vector<Category> activeCatalogue()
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
    // Held while its categories are read: a range over a temporary's member would outlive it.
    const std::shared_ptr<const CatalogueSnapshot> present = snapshot();
    for (const auto& category : present->categories())
        put(category, false);
    replaceSnapshot(std::move(merged));
}

void resetCatalogue()
{
    replaceSnapshot(builtInCatalogue());
}

std::optional<Category> categoryFor(std::string_view key)
{
    // Held until the copy is made: another thread may replace the active catalogue meanwhile.
    const std::shared_ptr<const CatalogueSnapshot> owner = snapshot();
    const Category* category = owner->find(key);
    if (!category)
        return std::nullopt;
    return *category;
}

std::shared_ptr<const DomainSet> domainSetFor(std::string_view key)
{
    std::shared_ptr<const CatalogueSnapshot> owner = snapshot();
    const DomainSet* set = owner->setFor(key, HostIndex::hash(key));
    if (!set)
        return nullptr;
    // The set lives as long as its snapshot: the pointer keeps the snapshot.
    return std::shared_ptr<const DomainSet>(std::move(owner), set);
}

// The decision for one host name reads the active catalogue and its host sets, so it lives here.

bool ProtectionState::anyManaged() const
{
    return anyManagedIn(m_categories, heldSnapshot());
}

bool ProtectionState::safeSearch() const
{
    return safeSearchIn(m_categories, heldSnapshot());
}

Decision ProtectionState::decide(std::string_view host,
    const std::optional<PrayerLockWindow>& window, const CivilDateTime& localNow) const
{
    // Nearly every query names a host in normal form already.
    const HostSuffixes suffixes(HostSuffixes::asQueried, host);
    if (suffixes.isHost())
        return decideHost(suffixes, window, localNow);
    return decideOddName(host, window, localNow);
}

// A resolver answers any name, and a domain's wildcard record answers every name beneath it,
// however odd its first labels: "x!.example.com", "a b.example.com" or "*.example.com" reach
// example.com's servers as surely as "www.example.com" does. Such a name is judged by the
// nearest parent that is a host as it stands.
Decision ProtectionState::decideOddName(std::string_view name,
    const std::optional<PrayerLockWindow>& window, const CivilDateTime& localNow) const
{
    // A typed site's normal form ("example.com:443", " Example.com") decides first, as it always
    // has.
    const HostSuffixes cut(HostSuffixes::normalise, name);
    std::optional<Decision> decision;
    if (cut.isHost()) {
        decision = decideHost(cut, window, localNow);
        if (decision->blocked)
            return *decision;
    }
    while (!name.empty() && name.back() == '.')
        name.remove_suffix(1);
    const std::size_t firstDot = name.find('.');
    if (firstDot == std::string_view::npos)
        return decision.value_or(Decision::allow()); // one label: the local machine's names
    if (!decision && window)
        return Decision::block(BlockReason::prayer, window->prayer());
    // No parent longer than a host can be is looked at, so a long name costs no more than a
    // short one.
    constexpr std::size_t longestHost = 253;
    std::size_t dot = firstDot;
    if (name.size() > longestHost + 1)
        dot = name.find('.', name.size() - longestHost - 1);
    for (; dot != std::string_view::npos; dot = name.find('.', dot + 1)) {
        const HostSuffixes parent(HostSuffixes::asQueried, name.substr(dot + 1));
        if (!parent.isHost())
            continue;
        const Decision parentDecision = decideHost(parent, window, localNow);
        if (parentDecision.blocked)
            return parentDecision;
        break;
    }
    return decision.value_or(Decision::allow());
}

Decision ProtectionState::decideHost(const HostSuffixes& suffixes,
    const std::optional<PrayerLockWindow>& window, const CivilDateTime& localNow) const
{
    if (alwaysAllowedHosts().match(suffixes))
        return Decision::allow();
    if (window)
        return Decision::block(BlockReason::prayer, window->prayer());
    // One catalogue for the whole decision, even when a new one arrives meanwhile.
    const CatalogueSnapshot& catalogue = heldSnapshot();
    const auto acts
        = [&](const Rule& rule) { return !rule.window || rule.window->covers(localNow); };
    // The sets of the categories that act now. A set may be too large for the caches: its read
    // starts here and arrives while the bypass step runs. (A state has a rule or two per
    // category; any beyond the first few dozen are looked up again below.)
    constexpr std::size_t remembered = 32;
    std::array<const DomainSet*, remembered> sets{};
    for (std::size_t i = 0; i < m_categories.size(); ++i) {
        if (!acts(m_categories[i].second))
            continue;
        const DomainSet* set = catalogue.setFor(m_categories[i].first, m_categories.hashAt(i));
        if (set)
            set->prefetch(suffixes);
        if (i < remembered)
            sets[i] = set;
    }
    // The cheap host test first: the state's categories are looked at only for a bypass host.
    if (bypassHosts().match(suffixes) && anyManagedIn(m_categories, catalogue))
        return Decision::block(BlockReason::bypass, "secure_dns");

    for (std::size_t i = 0; i < m_categories.size(); ++i) {
        const auto& [key, rule] = m_categories[i];
        if (!acts(rule))
            continue;
        const DomainSet* set
            = i < remembered ? sets[i] : catalogue.setFor(key, m_categories.hashAt(i));
        if (set && set->match(suffixes))
            return Decision::block(BlockReason::category, key);
    }

    // The first site rule in order that is the host or one of its parents; looking up each
    // parent finds it without walking every site.
    if (!m_sites.empty()) {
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
    }

    const auto target = safeSearchTarget(suffixes);
    if (target && *target != suffixes.host() && safeSearchIn(m_categories, catalogue))
        return Decision::redirectTo(std::string(*target));
    return Decision::allow();
}
