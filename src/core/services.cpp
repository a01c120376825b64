/*
 * Shared helpers for waiting, timing, error status texts, the escape confirmation, logging and
 * file tests, working through the session's clock, operator and log.
 */
#include "core/services.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

namespace benchcal {

namespace {
constexpr double kSecondsPerDay = 86400.0;
}

void WaitMs(Session& session, int ms) {
    Clock& clock = session.clock;
    double start = clock.SecondsOfDay();
    for (;;) {
        const double now = clock.SecondsOfDay();
        // After midnight the clock's seconds fall below start, and the full wait counts again from
        // then. For 1000 ms at 86399.5, the loop idles 500 ms up to midnight, then another 1000
        // ms.
        if (now < start)
            start = now;
        // Below half a millisecond is rounding in the clock's seconds, not
        // time still to wait.
        const double remaining = start + ms / 1000.0 - now;
        if (remaining < 0.0005)
            return;
        // Never sleep across midnight in one step, so the restart above
        // happens when the day turns, not after the whole step.
        const double untilMidnight = kSecondsPerDay - now;
        const double step = std::min(remaining, std::max(untilMidnight, 0.001));
        // Rounds up to whole milliseconds, at least 1. The 1e-6 absorbs floating error, so 0.5 s
        // idles 500 ms, not 501.
        clock.Idle(std::max(1, static_cast<int>(std::ceil(step * 1000.0 - 1e-6))));
    }
}

// Gives the seconds since last and moves last to now. A negative difference, as across midnight,
// counts as 0.
double SecondsSince(Session& session, double& last) {
    const double now = session.clock.SecondsOfDay();
    const double elapsed = std::max(0.0, now - last);
    last = now;
    return elapsed;
}

std::string ErrorStatusText(int code) {
    static const std::array<const char*, 10> texts = {
        "Error communicating with the instrument.",
        "Error, the P. meter is not responding. Check auto shutdown is off",
        "Error, the F. meter is not responding. Check auto shutdown is off",
        "Error, the T. meter is not responding. Check auto shutdown is off",
        "Error, the Keytley 6430 current generator is not responding.",
        "Error, the Temperature meter for Oven calibration is not responding. Check auto shutdown is off",
        "Error, the ECD Cell frequency is out of expected values, can't find adequate current",
        "Error, while sending A/D-V/F calibration commands, can't complte the required command",
        "Error, the V. meter is not responding. Check auto shutdown is off",
        "Finished.",
    };
    // Codes 1 to 10 map to the texts in order, 10 being "Finished."; any other code gives an empty
    // text.
    if (code < 1 || code > static_cast<int>(texts.size()))
        return "";
    return texts[code - 1];
}

void SetErrorStatus(Session& session, int code) {
    const std::string text = ErrorStatusText(code);
    // Only code 1 is also shown to the operator. Every code replaces the status, and an
    // out-of-range one empties it.
    if (code == 1)
        session.op.Ask({text, session.ModeTitle, Buttons::Ok, Icon::Critical});
    session.StatusText = text;
}

void ConfirmEscape(Session& session) {
    // Nothing is asked outside calibration or validation. Only OK sets EscPressed, and any other
    // reply leaves it as it was.
    if (!session.CalibrationBusy && !session.ValidationBusy)
        return;
    const Reply reply = session.op.Ask({"You pressed the ESC key. Do you really want to stop?",
                                        session.ModeTitle, Buttons::OkCancel, Icon::Question});
    if (reply == Reply::Ok)
        session.EscPressed = true;
}

void DebugLog(Session& session, const std::string& label, const std::string& first,
              const std::string& second, const std::string& third) {
    session.Log().Append(label, first, second, third);
}

// A path counts as existing when its modification time can be read. Any error, a missing path
// included, counts as absent.
bool FileExists(const std::string& path) {
    std::error_code ec;
    (void)std::filesystem::last_write_time(path, ec);
    return !ec;
}

}  // namespace benchcal
