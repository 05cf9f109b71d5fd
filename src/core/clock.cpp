#include "core/clock.h"

using namespace std::chrono;

Instant SystemClock::now() const
{
    return time_point_cast<microseconds>(system_clock::now());
}

microseconds SystemClock::monotonic() const
{
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch());
}

Clock& systemClock()
{
    static SystemClock clock;
    return clock;
}
