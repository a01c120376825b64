#pragma once
// Every question a procedure asks a person goes through Operator: the GUI
// answers with the program's dialogs, the command-line runner from its
// options and answers file, tests from a script.
#include <deque>
#include <string>
#include <vector>

namespace benchcal {

enum class Buttons { Ok, OkCancel, AbortRetryIgnore, YesNo, YesNoCancel, RetryCancel };
enum class Icon { None, Information, Exclamation, Critical, Question };
enum class Reply { Ok, Cancel, Abort, Retry, Ignore, Yes, No };

struct Message {
    std::string text;
    std::string title;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    // The beeping message that calls the operator back to the bench.
    bool callsBack = false;
    // A set-up picture window of that name (with OK) instead of the text.
    std::string picture{};
};

// The checks of the value-entry dialog.
enum class InputCheck { Number = 1, WholeNumber = 2, Text = 3 };

struct ValueRequest {
    std::string initial;
    std::string caption = "Input value";
    std::string generalLabel = "Please type in the value";
    std::string inputLabel = "Input value:";
    std::string unit = "(...)";
    InputCheck check = InputCheck::Number;
    double min = 0;
    double max = 0;
    int maxLength = 0;
    // A password: what is typed is not shown.
    bool hidden = false;
};

struct ValueReply {
    bool accepted = false;  // false: the operator cancelled
    std::string text;
    double value = 0;
};

// What the entry dialog does with a typed text when OK is pressed.
struct EntryVerdict {
    bool accepted = false;
    std::string message;   // shown, titled with the caption, when refused
    std::string keptText;  // what stays in the text box when refused
    double value = 0;
};
EntryVerdict CheckEntry(const ValueRequest& request, const std::string& text);

class Operator {
public:
    virtual ~Operator() = default;
    virtual Reply Ask(const Message& message) = 0;
    virtual ValueReply EnterValue(const ValueRequest& request) = 0;
};

// The reply a person would most likely give when nobody is there to ask:
// OK where it is the only button, otherwise the cautious choice.
Reply CautiousReply(Buttons buttons);

// Answers from a script, in order, and records everything that was asked.
// When the script runs out it answers cautiously and cancels entries, so a
// test never hangs on a question nobody expected.
class ScriptedOperator : public Operator {
public:
    struct Asked {
        Message message;      // for Ask
        ValueRequest request; // for EnterValue
        bool isEntry = false;
    };

    ScriptedOperator& Answer(Reply reply);
    // Typed texts for the next entry; refused texts are followed by the next.
    ScriptedOperator& Type(std::string text);
    ScriptedOperator& CancelEntry();

    Reply Ask(const Message& message) override;
    ValueReply EnterValue(const ValueRequest& request) override;

    const std::vector<Asked>& History() const { return history_; }
    // Texts of every message shown, entry refusals included.
    std::vector<std::string> MessageTexts() const;
    bool ScriptDone() const { return script_.empty(); }

private:
    struct Step {
        enum Kind { Reply_, Text, Cancel } kind;
        Reply reply = Reply::Ok;
        std::string text;
    };
    std::deque<Step> script_;
    std::vector<Asked> history_;
};

}  // namespace benchcal
