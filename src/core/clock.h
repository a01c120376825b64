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
    // How long a wait of ms on this clock lasts in real time, rounded up.
    virtual int RealMs(int ms) const { return ms; }

    // Runs what at once when no timer's callback is running, otherwise as
    // soon as the outermost one has returned. A click delivered while a
    // timer's callback waits (a keep-alive transaction lets events run) must
    // not start a procedure inside that callback: the timer could not fire
    // again until the procedure ended, and the status line would freeze.
    virtual void RunOutsideTimers(std::function<void()> what);

protected:
    // Timer implementations run every callback inside one of these, then
    // call FlushDeferred once the callback's own bookkeeping is done.
    class CallbackScope {
    public:
        explicit CallbackScope(Clock& clock) : clock_(clock) { ++clock_.callbackDepth_; }
        ~CallbackScope() { --clock_.callbackDepth_; }
        CallbackScope(const CallbackScope&) = delete;
        CallbackScope& operator=(const CallbackScope&) = delete;

    private:
        Clock& clock_;
    };
    void FlushDeferred();
    // How a deferred command gets run once no callback runs.
    virtual void RunDeferred(std::function<void()> what) = 0;

private:
    int callbackDepth_ = 0;
    std::vector<std::function<void()>> deferred_;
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
    int RealMs(int ms) const override;
    double Scale() const { return scale_; }

protected:
    // From the event loop, after the callback's slot has returned.
    void RunDeferred(std::function<void()> what) override;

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
    // Its waits take no real time.
    int RealMs(int) const override { return 0; }

    // Milliseconds since this clock was made.
    std::int64_t ElapsedMs() const { return nowMs_; }
    void Advance(std::int64_t ms) { AdvanceTo(nowMs_ + ms); }

protected:
    void RunDeferred(std::function<void()> what) override;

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
