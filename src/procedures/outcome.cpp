/*
 * Turns the session's status text and Escape flag into an Outcome once a procedure has returned,
 * by matching the text against the shared error texts.
 */
#include "procedures/outcome.h"

#include "core/services.h"
#include "core/session.h"

namespace benchcal {

namespace {

constexpr int kFinishedCode = 10;
constexpr int kSharedCodes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};

}  // namespace

// Finished only when the text equals code 10's text exactly. Otherwise Escape decides between
// Stopped and Failed. Any text not among codes 1 to 9 keeps code 0.
Outcome OutcomeOf(const Session& session) {
    Outcome outcome;
    outcome.text = session.StatusText;
    if (outcome.text == ErrorStatusText(kFinishedCode)) {
        outcome.end = Outcome::End::Finished;
        outcome.code = kFinishedCode;
        return outcome;
    }
    outcome.end = session.EscPressed ? Outcome::End::Stopped : Outcome::End::Failed;
    for (const int code : kSharedCodes)
        if (outcome.text == ErrorStatusText(code))
            outcome.code = code;
    return outcome;
}

}  // namespace benchcal
