#pragma once
// The time source of everything that depends on time: UTC now, a monotonic stopwatch that no
// change of the wall clock can move, and a second one that also runs while the system is
// suspended. Tests hand in a FakeClock.

#include "core/instant.h"

#include <chrono>

class Clock
{
public:
    virtual ~Clock() = default;
    virtual Instant now() const = 0;
    // Time since an arbitrary fixed point; only differences mean anything.
    virtual std::chrono::microseconds monotonic() const = 0;
    // Like monotonic, but counting the time the system spends suspended too.
    virtual std::chrono::microseconds sinceBoot() const = 0;
};

class SystemClock final : public Clock
{
public:
    Instant now() const override;
    std::chrono::microseconds monotonic() const override;
    std::chrono::microseconds sinceBoot() const override;
};

// The real clock; it holds no state, so one serves the whole application.
Clock& systemClock();

class FakeClock final : public Clock
{
public:
    explicit FakeClock(Instant start = Instant(std::chrono::seconds(1'700'000'000)))
        : m_now(start)
    {
    }

    Instant now() const override { return m_now; }
    std::chrono::microseconds monotonic() const override { return m_monotonic; }
    std::chrono::microseconds sinceBoot() const override { return m_sinceBoot; }

    // Moves every clock forward.
    void advance(std::chrono::microseconds step)
    {
        m_now += step;
        m_monotonic += step;
        m_sinceBoot += step;
    }
    // A suspend of the system for the step: the wall clock and the clock since boot move on,
    // the monotonic stopwatch does not.
    void suspend(std::chrono::microseconds step)
    {
        m_now += step;
        m_sinceBoot += step;
    }
    // Sets the wall clock alone, as a user changing the system time would.
    void setNow(Instant now) { m_now = now; }

private:
    Instant m_now;
    std::chrono::microseconds m_monotonic{0};
    std::chrono::microseconds m_sinceBoot{0};
};
