#include "core/clock.h"
#include "core/replace_clock.h"

#include <atomic>

#if defined(__linux__)
#include <time.h>
#endif

using namespace std::chrono;

Instant SystemClock::now() const
{
    return time_point_cast<microseconds>(system_clock::now());
}

microseconds SystemClock::monotonic() const
{
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch());
}

microseconds SystemClock::sinceBoot() const
{
#if defined(__linux__)
    // CLOCK_MONOTONIC stops while the system is suspended; CLOCK_BOOTTIME does not.
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) == 0)
        return seconds(now.tv_sec) + duration_cast<microseconds>(nanoseconds(now.tv_nsec));
#endif
    // Elsewhere the steady clock of the standard library already counts a suspend (Windows'
    // performance counter does).
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch());
}

namespace {

SystemClock realClock;
// Read from any thread (the filter's loop asks for the time too).
std::atomic<Clock*> processClock{&realClock};

} // namespace

Clock& systemClock()
{
    return *processClock.load(std::memory_order_acquire);
}

void replaceSystemClock(Clock& clock)
{
    processClock.store(&clock, std::memory_order_release);
}
