#pragma once
// The operator of a run without windows: every question is printed on the
// error stream and answered from the answers file, in order, then from
// --yes (the affirmative button; entries are cancelled, there is no value
// to guess), else with the cautious reply.
//
// Answers file: one answer a line; blank lines and lines starting with "#"
// are skipped. Messages take ok, cancel, yes, no, abort, retry or ignore;
// value entries take "value TEXT" or cancel.
#include <deque>
#include <iosfwd>
#include <optional>
#include <string>

#include "core/operator.h"

namespace benchcal::cli {

class CliOperator : public Operator {
public:
    CliOperator(std::ostream& err, bool yes);

    // False (with the reason) when the file cannot be read or holds a line
    // that is no answer.
    bool LoadAnswers(const std::string& path, std::string& error);

    Reply Ask(const Message& message) override;
    ValueReply EnterValue(const ValueRequest& request) override;

private:
    std::optional<std::string> NextAnswer();

    std::ostream& err_;
    bool yes_;
    std::deque<std::string> answers_;
};

// The affirmative reply of a button set (OK, Yes, Retry).
Reply AffirmativeReply(Buttons buttons);

}  // namespace benchcal::cli
