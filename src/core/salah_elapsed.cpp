/*
 * Decides what one prayer's slot shows by testing conditions in order of strength, so that the
 * first match wins: unready records, an exemption, a record, and last the prayer's window.
 */
#include "core/salah_elapsed.h"

std::string toString(SalahSlotStatus status)
{
    switch (status) {
    case SalahSlotStatus::unknown:
        return "SalahSlotStatus.unknown";
    case SalahSlotStatus::exempt:
        return "SalahSlotStatus.exempt";
    case SalahSlotStatus::recorded:
        return "SalahSlotStatus.recorded";
    case SalahSlotStatus::upcoming:
        return "SalahSlotStatus.upcoming";
    case SalahSlotStatus::active:
        return "SalahSlotStatus.active";
    case SalahSlotStatus::missed:
        return "SalahSlotStatus.missed";
    }
    return {};
}

SalahSlotStatus salahSlotStatus(bool exemptionsKnown, bool exemptOnDay, Instant now,
    const Json& record, bool recordsReady, const std::optional<PrayerWindow>& window)
{
    if (!recordsReady)
        return SalahSlotStatus::unknown;
    if (exemptOnDay)
        return SalahSlotStatus::exempt;
    if (record.is_object() && record.value("state", Json()) == "exempt")
        return SalahSlotStatus::exempt;
    // A record counts even when the exemptions or the window are unknown.
    if (!record.is_null())
        return SalahSlotStatus::recorded;
    if (!exemptionsKnown || !window)
        return SalahSlotStatus::unknown;
    // An empty or reversed window cannot place the present moment.
    if (!(window->end() > window->start()))
        return SalahSlotStatus::unknown;
    if (now < window->start())
        return SalahSlotStatus::upcoming;
    // The start belongs to the window and the end does not: for 12:00 to 15:00, 12:00 is active
    // and 15:00 is missed.
    if (now < window->end())
        return SalahSlotStatus::active;
    return SalahSlotStatus::missed;
}
