#pragma once
// The work of a window that refreshes its read-outs on a timer and sends
// commands when clicked: one refresh or command at a time, so that two
// exchanges never interleave on the link; a click during a refresh runs
// after it; a close during either waits for its end; and an instrument that
// is gone closes the window after telling the operator, while the program
// goes on.
#include <functional>
#include <memory>
#include <string>

#include "core/clock.h"

namespace benchcal {

struct Session;

class RefreshLoop {
public:
    // How the window follows the work: state changed, hourglass pointer,
    // whole window enabled, window to close.
    struct Hooks {
        std::function<void()> changed;
        std::function<void(bool)> hourglass;
        std::function<void(bool)> enable;
        std::function<void()> close;
    };

    // What one refresh asked of the instrument.
    enum class Exchange { None, Answered, Silent };

    // linkLostText is what the operator is told when the instrument is gone.
    RefreshLoop(Session& session, int intervalMs, std::string linkLostText);
    ~RefreshLoop();
    RefreshLoop(const RefreshLoop&) = delete;
    RefreshLoop& operator=(const RefreshLoop&) = delete;

    void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    // One refresh's work.
    void SetRefresh(std::function<Exchange()> refresh) { refresh_ = std::move(refresh); }
    // What is put back before the operator hears that the link is lost.
    void SetOnLinkLost(std::function<void()> restore) { restore_ = std::move(restore); }

    void Start();
    // Closing: no more refreshes, and a waiting click is dropped.
    void Stop();
    bool Refreshing() const { return timer_ != nullptr; }

    // One refresh, by the timer. Skipped while a command or the previous
    // refresh runs. Closed channels, or a module that stays silent for two
    // refreshes in a row, lose the link.
    void Tick();
    // A command: the window disabled, the hourglass shown and the refresh
    // stopped meanwhile. Runs after the running refresh when one runs.
    void Run(std::function<void()> command);

    // Closes now, or once the running command or refresh has ended.
    void RequestClose();
    // A command or refresh runs (closing must wait).
    bool Busy() const { return running_; }
    bool LinkLost() const { return linkLost_; }

    void Changed();
    void Hourglass(bool on);

private:
    class Operation;

    void StartTimer();
    void StopTimer();
    // After a command or refresh: a deferred close, or a click that waited.
    void Finish();
    void LoseLink();
    void Close();

    Session& session_;
    int intervalMs_;
    std::string linkLostText_;
    Hooks hooks_;
    std::function<Exchange()> refresh_;
    std::function<void()> restore_;
    std::unique_ptr<Clock::Timer> timer_;
    std::function<void()> pending_;
    bool running_ = false;
    bool closeRequested_ = false;
    bool closed_ = false;
    bool linkLost_ = false;
    int silentRefreshes_ = 0;
};

}  // namespace benchcal
