// Wall-clock time in whole seconds since the epoch, behind an interface so that
// tests can move time forward instead of sleeping.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

class Clock
{
public:
    virtual ~Clock() = default;
    virtual int64_t now() const = 0;
};

class SystemClock : public Clock
{
public:
    int64_t now() const override
    {
        using namespace std::chrono;
        return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    }
};

// A clock that only moves when told to.
class ManualClock : public Clock
{
public:
    explicit ManualClock(int64_t start)
        : m_now(start)
    {
    }
    int64_t now() const override { return m_now.load(); }
    void advance(int64_t seconds) { m_now += seconds; }

private:
    std::atomic<int64_t> m_now;
};
