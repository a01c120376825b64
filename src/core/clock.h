#pragma once
// Time for procedures: seconds of the day, waits that keep the windows
// alive, and the timers the procedure windows rely on. Real time, real time
// sped up for simulated benches, or virtual time for tests.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace benchcal {

class Clock {
public:
    // A running timer; destroying it stops it.
    class Timer {
    public:
        virtual ~Timer() = default;
    };

    virtual ~Clock() = default;

    // Seconds since midnight.
    virtual double SecondsOfDay() const = 0;
    // Lets pending events and due timers run, sleeping for up to ms.
    virtual void Idle(int ms) = 0;
    // Lets pending events run without sleeping.
    virtual void ProcessEvents() = 0;
    // Calls onTick every intervalMs while events run.
    virtual std::unique_ptr<Timer> StartTimer(int intervalMs, std::function<void()> onTick) = 0;
};

// How much faster than real time a simulated bench may run. Beyond this the
// waits of a procedure shrink below the clock's resolution.
inline constexpr double kMaxTimeScale = 10000;

// A time scale typed on a command line: a plain finite number from min to
// kMaxTimeScale ("inf", "nan", "1e308" and trailing text are refused).
std::optional<double> ParseTimeScale(std::string_view text, double min = 1);

// Wall-clock time; with a scale above 1, time runs that much faster (for
// simulated benches only). Waits sleep in the Qt event loop when there is
// one, so a long wait costs almost no CPU.
class RealClock : public Clock {
public:
    explicit RealClock(double scale = 1.0);
    double SecondsOfDay() const override;
    void Idle(int ms) override;
    void ProcessEvents() override;
    std::unique_ptr<Timer> StartTimer(int intervalMs, std::function<void()> onTick) override;
    double Scale() const { return scale_; }

private:
    double scale_;
    double startOfDaySeconds_;
    std::int64_t startSteadyNs_;
};

// Time that moves only when somebody waits: a wait advances it at once and
// fires the timers that fall due, in order. A twenty-minute procedure runs
// in a test in milliseconds.
class VirtualClock : public Clock {
public:
    explicit VirtualClock(double startSecondsOfDay = 10 * 3600.0);
    double SecondsOfDay() const override;
    void Idle(int ms) override;
    void ProcessEvents() override;
    std::unique_ptr<Timer> StartTimer(int intervalMs, std::function<void()> onTick) override;

    // Milliseconds since this clock was made.
    std::int64_t ElapsedMs() const { return nowMs_; }
    void Advance(std::int64_t ms) { AdvanceTo(nowMs_ + ms); }

private:
    struct Entry;
    class VirtualTimer;
    void AdvanceTo(std::int64_t targetMs);
    std::shared_ptr<Entry> NextDue(std::int64_t limitMs) const;

    double startMs_;
    std::int64_t nowMs_ = 0;
    std::vector<std::shared_ptr<Entry>> timers_;
};

}  // namespace benchcal
