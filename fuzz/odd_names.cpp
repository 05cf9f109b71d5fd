// Names that programs may ask for, however odd, under a domain that the protection blocks: the
// decision must block every one of them, and during a prayer-lock window every name beneath an
// ordinary domain. The input is the front of the name; the same bytes, read as a query, go
// through the filter's plan too.

#include "core/protection/dns.h"
#include "core/protection/policy.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

const Instant start = Instant(std::chrono::seconds(1'717'200'000));
const CivilDateTime noon(2024, 6, 1, 12);

const ProtectionState& blocking()
{
    static const ProtectionState state = [] {
        RuleMap sites;
        sites.set("blocked.example", Rule{DurationLock::start(LockDuration::week, start), {}});
        return ProtectionState().copyWith({.sites = sites});
    }();
    return state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string front(reinterpret_cast<const char*>(data), size);
    const ProtectionState& state = blocking();

    const Decision beneath = state.decide(front + ".blocked.example", std::nullopt, noon);
    check(beneath.blocked && beneath.reason == BlockReason::own);

    const PrayerLockWindow window("fajr", start, start + std::chrono::minutes(10));
    const Decision praying = state.decide(front + ".example.org", window, noon);
    check(praying.blocked && praying.reason == BlockReason::prayer);

    // The whole input as a name never fails, and decides the same way twice.
    check(state.decide(front, window, noon) == state.decide(front, window, noon));

    // As a query: a name read through pointers is decided like any other.
    const DnsPlan plan = planAnswer(QByteArrayView(data, qsizetype(size)),
        [&](const std::string& name) { return state.decide(name, std::nullopt, noon); });
    if (plan.question && plan.question->name.ends_with(".blocked.example"))
        check(plan.blocked);
    return 0;
}
