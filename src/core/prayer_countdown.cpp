/*
 * Turns a prayer window and an instant into a phase and the whole seconds left, with no state of
 * its own.
 */
#include "core/prayer_countdown.h"

namespace {

std::int64_t roundedUpSeconds(std::chrono::microseconds span)
{
    // Adding 999'999 before the truncating division rounds up: 1'000'000 microseconds give 1,
    // while 1'000'001 give 2.
    return (span.count() + 999'999) / 1'000'000;
}

} // namespace

const PrayerCountdownValue PrayerCountdownValue::ended(PrayerCountdownPhase::ended, std::nullopt);
const PrayerCountdownValue PrayerCountdownValue::unavailable(
    PrayerCountdownPhase::unavailable, std::nullopt);

PrayerCountdownValue PrayerCountdownValue::at(
    const std::optional<PrayerWindow>& window, Instant now)
{
    if (!window)
        return unavailable;
    return at(window->start(), window->end(), now);
}

PrayerCountdownValue PrayerCountdownValue::at(Instant start, Instant end, Instant now)
{
    if (!(end > start))
        return unavailable;
    // The end itself already counts as ended, just as the start already counts as active.
    if (now >= end)
        return ended;
    if (now < start)
        return PrayerCountdownValue(PrayerCountdownPhase::waiting, roundedUpSeconds(start - now));
    return PrayerCountdownValue(PrayerCountdownPhase::active, roundedUpSeconds(end - now));
}
