#include "core/refresh_loop.h"

#include "core/session.h"

namespace benchcal {

namespace {

// Refreshes in a row that find nobody before the instrument counts as
// gone: one miss may be a disturbed frame.
constexpr int kLinkLostAfterSilentRefreshes = 2;

void Call(const std::function<void(bool)>& hook, bool on) {
    if (hook)
        hook(on);
}

}  // namespace

// One command or refresh: nothing else starts meanwhile, and the refresh
// period starts again when it ends, so that a slow refresh is not followed
// at once by the next. A command also keeps the window from being used.
class RefreshLoop::Operation {
public:
    Operation(RefreshLoop& owner, bool command) : owner_(owner), command_(command) {
        owner_.running_ = true;
        owner_.StopTimer();
        if (command_) {
            Call(owner_.hooks_.hourglass, true);
            Call(owner_.hooks_.enable, false);
        }
    }
    ~Operation() {
        if (command_) {
            Call(owner_.hooks_.enable, true);
            Call(owner_.hooks_.hourglass, false);
        }
        if (!owner_.closed_)
            owner_.StartTimer();
        owner_.running_ = false;
        owner_.Changed();
    }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

private:
    RefreshLoop& owner_;
    bool command_;
};

RefreshLoop::RefreshLoop(Session& session, int intervalMs, std::string linkLostText)
    : session_(session), intervalMs_(intervalMs), linkLostText_(std::move(linkLostText)) {}

RefreshLoop::~RefreshLoop() = default;

void RefreshLoop::Start() {
    closed_ = false;
    StartTimer();
}

void RefreshLoop::Stop() {
    closed_ = true;
    pending_ = nullptr;
    StopTimer();
}

void RefreshLoop::StartTimer() {
    if (!timer_)
        timer_ = session_.clock.StartTimer(intervalMs_, [this] { Tick(); });
}

void RefreshLoop::StopTimer() { timer_.reset(); }

void RefreshLoop::Changed() {
    if (hooks_.changed)
        hooks_.changed();
}

void RefreshLoop::Hourglass(bool on) { Call(hooks_.hourglass, on); }

void RefreshLoop::Tick() {
    if (running_ || closed_)
        return;
    if (!session_.CommOpen) {
        LoseLink();
        return;
    }
    {
        Operation refresh(*this, false);
        switch (refresh_ ? refresh_() : Exchange::None) {
        case Exchange::Answered: silentRefreshes_ = 0; break;
        case Exchange::Silent: ++silentRefreshes_; break;
        case Exchange::None: break;
        }
    }
    if (silentRefreshes_ >= kLinkLostAfterSilentRefreshes) {
        LoseLink();
        return;
    }
    Finish();
}

void RefreshLoop::Run(std::function<void()> command) {
    if (closed_ || closeRequested_)
        return;
    // A click that arrives while a refresh waits on the module runs after
    // it: two exchanges must never interleave on the link.
    if (running_) {
        if (!pending_)
            pending_ = std::move(command);
        return;
    }
    {
        Operation operation(*this, true);
        command();
    }
    Finish();
}

void RefreshLoop::Finish() {
    if (closeRequested_) {
        closeRequested_ = false;
        Close();
        return;
    }
    if (pending_) {
        auto command = std::move(pending_);
        pending_ = nullptr;
        // As any command: the refresh must not run inside its waits.
        Run(std::move(command));
    }
}

void RefreshLoop::LoseLink() {
    linkLost_ = true;
    Stop();
    if (restore_)
        restore_();
    Changed();
    session_.op.Ask({linkLostText_, session_.ModeTitle, Buttons::Ok, Icon::Critical});
    if (hooks_.close)
        hooks_.close();
}

void RefreshLoop::RequestClose() {
    if (running_) {
        closeRequested_ = true;
        return;
    }
    Close();
}

void RefreshLoop::Close() {
    Stop();
    if (hooks_.close)
        hooks_.close();
}

}  // namespace benchcal
