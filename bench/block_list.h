#pragma once
// The block list of the DNS benchmarks, held the way a user's own sites are.

#include "core/clock.h"
#include "core/protection/decision.h"
#include "core/protection/duration_lock.h"
#include "core/protection/policy.h"

#include <string>
#include <vector>

namespace bench {

// A protection state whose own sites are the names of the list, as the user's own block list
// would be. It is never changed while the filter runs, so the filter's thread may read it.
class BlockList
{
public:
    explicit BlockList(const std::vector<std::string>& names)
    {
        const Instant now = systemClock().now();
        RuleMap sites;
        for (const std::string& name : names)
            sites.set(name, Rule{DurationLock::start(LockDuration::year, now), std::nullopt});
        m_state = ProtectionState().copyWith({.sites = std::move(sites)});
    }

    Decision decide(const std::string& host) const
    {
        return m_state.decide(host, std::nullopt, m_localNow);
    }

private:
    ProtectionState m_state;
    // Only daily windows read the local time, and these rules have none.
    CivilDateTime m_localNow{2024, 6, 1, 12};
};

} // namespace bench
