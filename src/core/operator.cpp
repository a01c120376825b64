/*
 * Checks typed entries the way the value-entry dialog does, and supplies an operator that answers
 * from a script when no person is asked. CheckEntry judges one text against a ValueRequest.
 * ScriptedOperator hands out the steps queued by Answer, Type and CancelEntry in order. Once the
 * front step is not of the kind needed, it falls back to CautiousReply or a cancelled entry. Every
 * question, and every refusal of a typed text, is appended to the history that MessageTexts reads.
 */
#include "core/operator.h"

#include "core/numtext.h"

#include <cmath>

namespace benchcal {

// The limits are tested before length and wholeness, so a whole number out of range gets the
// limits message. The value is the number the text begins with, so "12abc" passes a Number check
// as 12.
EntryVerdict CheckEntry(const ValueRequest& request, const std::string& text) {
    EntryVerdict verdict;
    const double value = LeadingNumber(text);
    verdict.value = value;
    if (request.check == InputCheck::Number || request.check == InputCheck::WholeNumber) {
        if (value < request.min || value > request.max) {
            // Str puts a blank before non-negative numbers: min 1 and max 10 read "The acceptable
            // values are 1 - 10.".
            verdict.message = "The value you entered is out of limits.\rThe acceptable values are" +
                              Str(request.min) + " -" + Str(request.max) + ".";
            verdict.keptText = text;
            return verdict;
        }
    }
    // With the default maxLength of 0, every non-empty text is refused by a Text check.
    if (request.check == InputCheck::Text &&
        static_cast<int>(text.size()) > request.maxLength) {
        verdict.message = "The characters you entered are too many.\rMaximum " +
                          Str(request.maxLength) + " characters.";
        // std::max keeps a negative maxLength from reaching substr, so the box is emptied instead.
        verdict.keptText = text.substr(0, std::max(0, request.maxLength));
        return verdict;
    }
    // For example "2.5" is refused here, and the kept text is cut to maxLength like an over-long
    // text.
    if (request.check == InputCheck::WholeNumber && value != std::floor(value)) {
        verdict.message =
            "The entered value is not an integer.\rPlease enter only integers without decimals.";
        verdict.keptText = text.substr(0, std::max(0, request.maxLength));
        return verdict;
    }
    verdict.accepted = true;
    verdict.keptText = text;
    return verdict;
}

Reply CautiousReply(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok: return Reply::Ok;
    case Buttons::AbortRetryIgnore: return Reply::Abort;
    case Buttons::YesNo: return Reply::No;
    default: return Reply::Cancel;
    }
}

ScriptedOperator& ScriptedOperator::Answer(Reply reply) {
    script_.push_back({Step::Reply_, reply, {}});
    return *this;
}

ScriptedOperator& ScriptedOperator::Type(std::string text) {
    script_.push_back({Step::Text, Reply::Ok, std::move(text)});
    return *this;
}

ScriptedOperator& ScriptedOperator::CancelEntry() {
    script_.push_back({Step::Cancel, Reply::Cancel, {}});
    return *this;
}

Reply ScriptedOperator::Ask(const Message& message) {
    history_.push_back({message, {}, false});
    // A reply step is used only when it is at the front. A queued text or cancel stays for the
    // next entry, and the question gets the cautious reply.
    if (!script_.empty() && script_.front().kind == Step::Reply_) {
        const Reply reply = script_.front().reply;
        script_.pop_front();
        return reply;
    }
    return CautiousReply(message.buttons);
}

ValueReply ScriptedOperator::EnterValue(const ValueRequest& request) {
    history_.push_back({{}, request, true});
    // Texts at the front are tried in order until one is accepted. Each refusal is recorded as a
    // message titled with the caption, as the dialog shows it. A reply step at the front ends the
    // loop untouched, and the entry is cancelled.
    while (!script_.empty() && script_.front().kind == Step::Text) {
        const std::string text = script_.front().text;
        script_.pop_front();
        const EntryVerdict verdict = CheckEntry(request, text);
        if (verdict.accepted)
            return {true, text, verdict.value};
        history_.push_back({{verdict.message, request.caption}, {}, false});
    }
    // A cancel step is used up only when it follows the texts; in every case a default, not
    // accepted, reply is returned.
    if (!script_.empty() && script_.front().kind == Step::Cancel)
        script_.pop_front();
    return {};
}

std::vector<std::string> ScriptedOperator::MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto& a : history_)
        if (!a.isEntry)
            texts.push_back(a.message.text);
    return texts;
}

}  // namespace benchcal
