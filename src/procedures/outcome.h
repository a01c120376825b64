#pragma once
// How a procedure ended, as a value: the status line shows its text, the
// command line's exit status and the tests read its end and code.
#include <string>

namespace benchcal {

struct Session;

struct Outcome {
    enum class End { Finished, Failed, Stopped };
    End end = End::Failed;
    // The shared error code the text stands for (1 communication, 2 to 6 and
    // 9 a bench instrument, 7 and 8 a detector's signal converter); 0 for a
    // step's own text, 10 when finished.
    int code = 0;
    std::string text;

    bool Finished() const { return end == End::Finished; }
};

// The outcome the session's status text and Escape stand for once a
// procedure has returned.
Outcome OutcomeOf(const Session& session);

}  // namespace benchcal
