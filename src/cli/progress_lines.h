#pragma once
// A procedure's progress on the command line: the status pump of a window,
// printing each new status text on the error stream; the session's log
// keeps them for the report's log.
#include <algorithm>
#include <ostream>
#include <string>

#include "core/numtext.h"
#include "core/status_pump.h"

namespace benchcal::cli {

// The program's texts separate lines with carriage returns and are Latin-1.
inline std::string Lines(std::string text) {
    std::replace(text.begin(), text.end(), '\r', '\n');
    return Latin1ToUtf8(text);
}

class ProgressLines {
public:
    ProgressLines(Session& session, std::ostream& err)
        : err_(err), pump_(session, [this](const PumpDisplay& display) { Show(display.status); }) {
        pump_.Start();
    }
    // The last status, once the procedure has returned.
    void Flush() { pump_.Tick(); }

private:
    void Show(const std::string& status) {
        if (status == shown_)
            return;
        shown_ = status;
        err_ << Lines(shown_) << "\n";
    }

    std::ostream& err_;
    std::string shown_;
    StatusPump pump_;
};

}  // namespace benchcal::cli
