/*
 * Start arms a one-second timer that drives Tick. Each tick builds the display from the session's
 * busy and escape flags, logs a changed status, and hands the display to the show callback. It
 * then takes the real elapsed time off Countdown.
 */
#include "core/status_pump.h"

#include <algorithm>

namespace benchcal {

StatusPump::StatusPump(Session& session, Show show, PhaseTexts texts)
    : session_(session),
      show_(std::move(show)),
      texts_(std::move(texts)),
      previous_(session.clock.SecondsOfDay()) {}

void StatusPump::Start() {
    // Restarting the base here keeps time spent before Start from being taken off Countdown.
    previous_ = session_.clock.SecondsOfDay();
    timer_ = session_.clock.StartTimer(1000, [this] { Tick(); });
}

void StatusPump::Stop() { timer_.reset(); }

PumpDisplay StatusPump::Current() const {
    PumpDisplay display;
    display.status = session_.EscPressed ? "Escape pressed by the user." : session_.StatusText;
    if (session_.CalibrationBusy)
        display.phase = texts_.calibration;
    else if (session_.ValidationBusy)
        display.phase = texts_.validation;
    else
        display.phase = texts_.idle;
    display.idle = !session_.CalibrationBusy && !session_.ValidationBusy;
    return display;
}

void StatusPump::Tick() {
    const PumpDisplay display = Current();
    // Only a status that differs from the last logged one is added, so a status repeated over many
    // ticks is logged once.
    if (session_.StatusLog.empty() || session_.StatusLog.back().text != display.status)
        session_.StatusLog.push_back({session_.clock.SecondsOfDay(), display.status});
    // Showing never lets events run: a click delivered here would start its
    // procedure inside this tick, and the status line would stop.
    if (show_)
        show_(display);
    const double now = session_.clock.SecondsOfDay();
    // A clock that steps back, as SecondsOfDay does at midnight, takes nothing off Countdown.
    const double elapsed = std::max(0.0, now - previous_);
    session_.Countdown = std::max(0.0, session_.Countdown - elapsed);
    previous_ = now;
}

}  // namespace benchcal
