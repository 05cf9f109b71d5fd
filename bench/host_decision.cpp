// How fast the decision for one host name is, and how much memory a host list costs, for a
// category or an own-site list of 1,000 to 1,000,000 generated names. Lookups mix exact hits,
// hits three labels deep, and misses of both depths, in random order.

#include "core/protection/catalogue.h"
#include "core/protection/policy.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace std::chrono;

namespace {

const Instant start = Instant(seconds(1'717'200'000));
const CivilDateTime noon(2024, 6, 1, 12);
constexpr size_t lookups = 1'000'000;

std::size_t heapInUse()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Names shaped like registrable domains: a label of 6 to 12 characters under a common suffix.
std::vector<std::string> generatedNames(size_t count, std::uint64_t seed)
{
    static const char* const suffixes[] = {".com", ".net", ".org", ".co.uk", ".com.bd", ".io"};
    std::mt19937_64 random(seed);
    std::vector<std::string> names;
    names.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        std::string label = "h";
        for (auto value = i;; value /= 36) {
            label += "0123456789abcdefghijklmnopqrstuvwxyz"[value % 36];
            if (value < 36)
                break;
        }
        while (label.size() < 6 + random() % 7)
            label += char('a' + random() % 26);
        names.push_back(label + suffixes[random() % 6]);
    }
    return names;
}

struct Query
{
    std::string host;
    bool hit;
};

// The queries in random order, their texts side by side in memory as a resolver's freshly read
// packets would be, so that reading a query costs no cache miss of its own.
struct Queries
{
    std::string texts;
    std::vector<std::pair<std::string_view, bool>> list;
};

Queries packed(const std::vector<Query>& queries)
{
    Queries packed;
    size_t total = 0;
    for (const auto& query : queries)
        total += query.host.size();
    packed.texts.reserve(total);
    for (const auto& query : queries)
        packed.texts += query.host;
    size_t offset = 0;
    for (const auto& query : queries) {
        packed.list.emplace_back(
            std::string_view(packed.texts).substr(offset, query.host.size()), query.hit);
        offset += query.host.size();
    }
    return packed;
}

Queries queriesFor(const std::vector<std::string>& names)
{
    std::mt19937_64 random(7);
    const auto misses = generatedNames(names.size(), 99); // same shapes, other letters
    std::vector<Query> queries;
    queries.reserve(lookups);
    for (size_t i = 0; i < lookups; ++i) {
        const auto& name = names[random() % names.size()];
        const auto& other = misses[random() % misses.size()];
        switch (i % 4) {
        case 0:
            queries.push_back({name, true});
            break;
        case 1:
            queries.push_back({"cdn.img.static." + name, true});
            break;
        case 2:
            queries.push_back({"x" + other, false});
            break;
        default:
            queries.push_back({"cdn.img.static.x" + other, false});
            break;
        }
    }
    std::shuffle(queries.begin(), queries.end(), random);
    return packed(queries);
}

// Nanoseconds per decision, after checking every answer.
double measure(const ProtectionState& state, const Queries& queries)
{
    size_t wrong = 0;
    const auto begin = steady_clock::now();
    for (const auto& [host, hit] : queries.list)
        wrong += state.decide(host, std::nullopt, noon).blocked != hit;
    const auto elapsed = duration<double, std::nano>(steady_clock::now() - begin).count();
    if (wrong != 0)
        std::printf("  %zu wrong decisions!\n", wrong);
    return elapsed / double(queries.list.size());
}

struct Figures
{
    double nanoseconds;
    double bytesPerName;
};

Figures categoryOf(const std::vector<std::string>& names, const Queries& queries)
{
    resetCatalogue();
    useCatalogue({Category("bench", "Bench", {}, Tier::suggested, names, "shield", SafeSearch::none,
        {}, false, false)});
    const auto state
        = *ProtectionState().enableCategory("bench", LockDuration::week, start).state();
    // The set is built on the first decision that needs it.
    const auto before = heapInUse();
    const auto buildBegin = steady_clock::now();
    state.decide("warm.example", std::nullopt, noon);
    const auto buildTime = duration<double, std::milli>(steady_clock::now() - buildBegin).count();
    const double bytes = double(heapInUse() - before) / double(names.size());
    const double nanoseconds = measure(state, queries);
    std::printf("category %7zu names: %6.1f ns/lookup, %5.1f bytes/name (set built in %.0f ms)\n",
        names.size(), nanoseconds, bytes, buildTime);
    return {nanoseconds, bytes};
}

Figures ownSitesOf(const std::vector<std::string>& names, const Queries& queries)
{
    resetCatalogue();
    const auto before = heapInUse();
    RuleMap sites;
    for (const auto& name : names)
        sites.set(name, Rule{DurationLock::start(LockDuration::year, start), std::nullopt});
    const double bytes = double(heapInUse() - before) / double(names.size());
    const auto state = ProtectionState().copyWith({.sites = std::move(sites)});
    const double nanoseconds = measure(state, queries);
    std::printf("own sites %6zu names: %6.1f ns/lookup, %5.1f bytes/name (with their rules)\n",
        names.size(), nanoseconds, bytes);
    return {nanoseconds, bytes};
}

} // namespace

int main()
{
    Figures last{};
    for (const size_t count : {1'000, 10'000, 100'000, 1'000'000}) {
        const auto names = generatedNames(count, 1);
        const auto queries = queriesFor(names);
        last = categoryOf(names, queries);
        ownSitesOf(names, queries);
    }
    std::printf("decide 1000000 names: %.1f ns/lookup, %.1f bytes/name\n", last.nanoseconds,
        last.bytesPerName);
    return 0;
}
