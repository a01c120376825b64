/*
 * Gives the session two clocks behind one interface. RealClock follows the time of day, optionally
 * sped up by a scale factor, and turns waits and timer intervals into real milliseconds. It uses
 * Qt's event dispatch when an application object exists and a plain sleep otherwise. VirtualClock
 * moves only when asked to wait or process events, and runs each timer whose due time is reached,
 * earliest first. Each timer tick is followed by FlushDeferred, which runs the work
 * RunOutsideTimers queued while callbackDepth_ was above zero.
 */
#include "core/clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <thread>

namespace benchcal {

namespace {

constexpr double kSecondsPerDay = 86400.0;

std::int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class QtTimer : public Clock::Timer {
public:
    QtTimer(int intervalMs, std::function<void()> onTick) {
        timer_.setTimerType(Qt::PreciseTimer);
        // A scaled interval that rounds to 0 still waits 1 ms.
        timer_.setInterval(std::max(1, intervalMs));
        QObject::connect(&timer_, &QTimer::timeout, std::move(onTick));
        timer_.start();
    }

private:
    QTimer timer_;
};

// Without an event loop (a plain console run) timers cannot fire.
class InertTimer : public Clock::Timer {};

}  // namespace

std::optional<double> ParseTimeScale(std::string_view text, double min) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one finite number within min and kMaxTimeScale; '2x' or 'inf' give
    // nullopt.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value < min || value > kMaxTimeScale)
        return std::nullopt;
    return value;
}

// A non-finite, zero or negative scale falls back to 1; larger ones are capped at kMaxTimeScale.
RealClock::RealClock(double scale)
    : scale_(std::isfinite(scale) && scale > 0 ? std::min(scale, kMaxTimeScale) : 1.0),
      startOfDaySeconds_(QTime::currentTime().msecsSinceStartOfDay() / 1000.0),
      startSteadyNs_(SteadyNs()) {}

double RealClock::SecondsOfDay() const {
    if (scale_ == 1.0)
        return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
    // Scaled elapsed steady time is added to the starting time of day and wrapped at midnight:
    // starting at 86000 s with scale 10, 50 real seconds later gives 86500, returned as 100.
    const double elapsed = (SteadyNs() - startSteadyNs_) / 1e9 * scale_;
    return std::fmod(startOfDaySeconds_ + elapsed, kSecondsPerDay);
}

// Rounded up so a short wait is never cut to nothing: 1000 ms at scale 3 waits 334 real ms.
int RealClock::RealMs(int ms) const { return std::max(0, static_cast<int>(std::ceil(ms / scale_))); }

void RealClock::Idle(int ms) {
    const int realMs = RealMs(ms);
    if (QCoreApplication::instance() == nullptr) {
        // Without an application object there is no event loop, so the wait blocks the thread.
        std::this_thread::sleep_for(std::chrono::milliseconds(realMs));
        return;
    }
    if (realMs == 0) {
        // A zero wait still gives pending events one pass.
        QCoreApplication::processEvents();
        return;
    }
    // The dispatcher sleeps until the next event or timer and runs what is
    // pending first; the wait's own timer ends it. Unlike a nested event
    // loop this costs no wake-up call to end the loop, and so no extra turn.
    bool due = false;
    QTimer end;
    end.setTimerType(Qt::PreciseTimer);
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, [&due] { due = true; });
    end.start(realMs);
    while (!due)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void RealClock::ProcessEvents() {
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::processEvents();
}

std::unique_ptr<Clock::Timer> RealClock::StartTimer(int intervalMs, std::function<void()> onTick) {
    if (QCoreApplication::instance() == nullptr)
        return std::make_unique<InertTimer>();
    // Rounded to nearest: 500 ms at scale 4 ticks every 125 real ms.
    const int realMs = static_cast<int>(std::lround(intervalMs / scale_));
    // The scope closes before the flush, so work deferred during the tick runs once the callback
    // has returned.
    return std::make_unique<QtTimer>(realMs, [this, fn = std::move(onTick)] {
        {
            CallbackScope scope(*this);
            fn();
        }
        FlushDeferred();
    });
}

void RealClock::RunDeferred(std::function<void()> what) {
    if (QCoreApplication::instance() == nullptr) {
        what();
        return;
    }
    // With an application the work is posted as a zero-delay timer and runs on a later event pass,
    // not inside the current call.
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(what));
}

void VirtualClock::RunDeferred(std::function<void()> what) { what(); }

void Clock::RunOutsideTimers(std::function<void()> what) {
    if (callbackDepth_ == 0) {
        what();
        return;
    }
    deferred_.push_back(std::move(what));
}

void Clock::FlushDeferred() {
    if (callbackDepth_ > 0)
        return;
    // Moving the queue out first means work queued while these run lands in a fresh queue for a
    // later flush, not in the list being walked.
    auto waiting = std::move(deferred_);
    deferred_.clear();
    for (auto& what : waiting)
        RunDeferred(std::move(what));
}

struct VirtualClock::Entry {
    std::int64_t intervalMs;
    std::int64_t dueMs;
    std::function<void()> onTick;
    // Cleared when the timer's handle is destroyed; the entry stays in timers_ until the end of
    // the next AdvanceTo.
    bool active = true;
    // Set while the callback runs, so a nested wait inside it never re-enters the same timer.
    bool running = false;
};

class VirtualClock::VirtualTimer : public Clock::Timer {
public:
    explicit VirtualTimer(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
    ~VirtualTimer() override { entry_->active = false; }

private:
    std::shared_ptr<Entry> entry_;
};

VirtualClock::VirtualClock(double startSecondsOfDay) : startMs_(startSecondsOfDay * 1000.0) {}

double VirtualClock::SecondsOfDay() const {
    return std::fmod((startMs_ + static_cast<double>(nowMs_)) / 1000.0, kSecondsPerDay);
}

void VirtualClock::Idle(int ms) { AdvanceTo(nowMs_ + std::max(0, ms)); }

void VirtualClock::ProcessEvents() { AdvanceTo(nowMs_); }

std::unique_ptr<Clock::Timer> VirtualClock::StartTimer(int intervalMs, std::function<void()> onTick) {
    const std::int64_t interval = std::max(1, intervalMs);
    auto entry = std::make_shared<Entry>(Entry{interval, nowMs_ + interval, std::move(onTick)});
    timers_.push_back(entry);
    return std::make_unique<VirtualTimer>(entry);
}

std::shared_ptr<VirtualClock::Entry> VirtualClock::NextDue(std::int64_t limitMs) const {
    std::shared_ptr<Entry> next;
    for (const auto& t : timers_)
        if (t->active && !t->running && t->dueMs <= limitMs && (!next || t->dueMs < next->dueMs))
            next = t;
    return next;
}

void VirtualClock::AdvanceTo(std::int64_t targetMs) {
    // A timer's callback may itself wait (a keep-alive transaction); the
    // clock may then already be past the target when it returns.
    while (auto timer = NextDue(targetMs)) {
        // Time never goes back: a callback that waited may already have moved it past this timer's
        // due time.
        nowMs_ = std::max(nowMs_, timer->dueMs);
        // With a 100 ms timer due at 100, Idle(250) from 0 runs it at 100 and 200, then stops
        // because 300 is past the target, and time ends at 250.
        timer->dueMs += timer->intervalMs;
        {
            CallbackScope scope(*this);
            timer->running = true;
            timer->onTick();
            timer->running = false;
        }
        FlushDeferred();
    }
    nowMs_ = std::max(nowMs_, targetMs);
    // Entries whose handles were destroyed are dropped here, once the loop has finished with them.
    std::erase_if(timers_, [](const auto& t) { return !t->active; });
}

}  // namespace benchcal
