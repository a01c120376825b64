#pragma once
// The once-a-second tick of every procedure window: shows the status line
// and the phase, notes each new status in the session's log, and counts
// Countdown down by the time that really passed.
#include "core/session.h"

#include <functional>
#include <memory>
#include <string>

namespace benchcal {

struct PumpDisplay {
    std::string status;     // StatusText, or the escape notice
    std::string phase;      // the phase label
    bool idle = true;       // no procedure runs: Done and start may be used
};

struct PhaseTexts {
    std::string calibration = "Calibration procedure in progress....";
    std::string validation = "Validation procedure in progress....";
    std::string idle = "--- St-by ---";
};

class StatusPump {
public:
    using Show = std::function<void(const PumpDisplay&)>;

    StatusPump(Session& session, Show show, PhaseTexts texts = {});
    void Start();
    void Stop();
    // One tick; the timer calls it every second.
    void Tick();
    PumpDisplay Current() const;

private:
    Session& session_;
    Show show_;
    PhaseTexts texts_;
    double previous_;
    std::unique_ptr<Clock::Timer> timer_;
};

}  // namespace benchcal
