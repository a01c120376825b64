/*
 * Implements the console operator. Each message or value request is echoed to the error stream. It
 * is then answered from a queue of lines that LoadAnswers fills, with the --yes or cautious reply
 * as the fallback. LoadAnswers has to run before the questions for its lines to count. Answers are
 * used strictly in order: Ask takes one per message, and EnterValue takes as many as it needs, so
 * a rejected value uses up its line. kReplyWords is the one table that both word-to-reply and
 * reply-to-word conversion read.
 */
#include "cli/cli_operator.h"

#include "core/numtext.h"
#include "core/text_file.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <utility>

namespace benchcal::cli {

namespace {

// Each Reply appears once, so ReplyOf and NameOf are inverses of each other over this table.
constexpr std::array<std::pair<std::string_view, Reply>, 7> kReplyWords{{
    {"ok", Reply::Ok},
    {"cancel", Reply::Cancel},
    {"yes", Reply::Yes},
    {"no", Reply::No},
    {"abort", Reply::Abort},
    {"retry", Reply::Retry},
    {"ignore", Reply::Ignore},
}};
// The trailing space belongs to the prefix: "value 3.5" yields "3.5", while a bare "value"
// (trailing blanks are trimmed away) is not an answer.
constexpr std::string_view kValuePrefix = "value ";

std::optional<Reply> ReplyOf(std::string_view word) {
    for (const auto& [name, reply] : kReplyWords)
        if (word == name)
            return reply;
    return std::nullopt;
}

std::string_view NameOf(Reply reply) {
    for (const auto& [name, value] : kReplyWords)
        if (value == reply)
            return name;
    // Reached only for a Reply that is missing from the table; it prints a marker instead of
    // failing.
    return "?";
}

// Message texts break lines with carriage returns.
std::string Printable(std::string text) {
    // The carriage returns are replaced before the Latin-1 conversion, so a message with several
    // lines prints as separate lines.
    std::replace(text.begin(), text.end(), '\r', '\n');
    return Latin1ToUtf8(text);
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    // The same set is trimmed from both ends, so "  yes\r" from a file with CRLF endings becomes
    // "yes".
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

// Used for --yes. Button sets not listed fall back to Ok.
Reply AffirmativeReply(Buttons buttons) {
    switch (buttons) {
    case Buttons::YesNo:
    case Buttons::YesNoCancel: return Reply::Yes;
    case Buttons::RetryCancel:
    case Buttons::AbortRetryIgnore: return Reply::Retry;
    default: return Reply::Ok;
    }
}

CliOperator::CliOperator(std::ostream& err, bool yes) : err_(err), yes_(yes) {}

bool CliOperator::LoadAnswers(const std::string& path, std::string& error) {
    std::string why;
    const auto lines = ReadLines(path, &why);
    if (!lines) {
        error = "Cannot read the answers file " + path + (why.empty() ? "" : ": " + why);
        return false;
    }
    // Counts every physical line, skipped ones included, so the number in an error message is the
    // line number in the file.
    int number = 0;
    for (std::string line : *lines) {
        ++number;
        line = Trim(line);
        if (line.empty() || line.front() == '#')
            continue;
        // Matching is exact and case-sensitive, so "Yes" is refused. Any "value ..." text passes
        // here and is checked only later, by CheckEntry.
        if (!ReplyOf(line) && !line.starts_with(kValuePrefix)) {
            error = path + ":" + std::to_string(number) + ": not an answer: " + line;
            return false;
        }
        answers_.push_back(line);
    }
    return true;
}

std::optional<std::string> CliOperator::NextAnswer() {
    if (answers_.empty())
        return std::nullopt;
    // Copied out before pop_front destroys the front element.
    std::string answer = answers_.front();
    answers_.pop_front();
    return answer;
}

Reply CliOperator::Ask(const Message& message) {
    err_ << "[" << message.title << "] " << Printable(message.text) << "\n";
    // The default is chosen first. A queued answer replaces it only when it names a reply; any
    // other answer is still used up, with a note.
    Reply reply = yes_ ? AffirmativeReply(message.buttons) : CautiousReply(message.buttons);
    if (const auto answer = NextAnswer()) {
        if (const auto given = ReplyOf(*answer))
            reply = *given;
        else
            err_ << "  (the answer \"" << *answer << "\" does not fit a message)\n";
    }
    err_ << "  -> " << NameOf(reply) << "\n";
    return reply;
}

ValueReply CliOperator::EnterValue(const ValueRequest& request) {
    err_ << "[" << request.caption << "] " << Printable(request.generalLabel) << " "
         << request.inputLabel << " " << request.unit << "\n";
    // Loops so that a value CheckEntry rejects is reported and the next queued answer is tried. A
    // non-value answer ends the entry and is used up; "cancel" ends it without a note.
    while (const auto answer = NextAnswer()) {
        if (!answer->starts_with(kValuePrefix)) {
            if (*answer != "cancel")
                err_ << "  (the answer \"" << *answer << "\" does not fit a value entry)\n";
            break;
        }
        const std::string text = answer->substr(kValuePrefix.size());
        const EntryVerdict verdict = CheckEntry(request, text);
        err_ << "  -> " << text << "\n";
        if (verdict.accepted)
            return {true, text, verdict.value};
        err_ << "  " << Printable(verdict.message) << "\n";
    }
    // Reached when the queue runs dry or a non-value answer arrives. --yes never fills a value,
    // and the default ValueReply stands for the cancelled entry.
    err_ << "  -> cancel\n";
    return {};
}

}  // namespace benchcal::cli
