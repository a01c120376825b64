/*
 * Exercises the operator layer. CheckEntry judges typed text against a ValueRequest's check kind,
 * limits and length. ScriptedOperator replays scripted replies and typed entries, then falls back
 * on fixed answers once the script is used up. Request builds the requests both tests share.
 */
#include "core/operator.h"

#include <gtest/gtest.h>

namespace benchcal {
namespace {

// Fills a ValueRequest field by field; the Number rows leave maxLength at its default of 0.
ValueRequest Request(InputCheck check, double min, double max, int maxLength = 0) {
    ValueRequest r;
    r.check = check;
    r.min = min;
    r.max = max;
    r.maxLength = maxLength;
    return r;
}

TEST(EntryChecks, Table) {
    struct Case {
        ValueRequest request;
        const char* text;
        bool accepted;
        const char* message;
        const char* kept;
    };
    // Each row gives the verdict, the exact message with its "\r" break and spacing, and the text
    // left in the field. A refused out-of-limits number keeps what was typed. "abc" passes the
    // Number check. A refused "12.5" leaves "12". A 13-character text is cut to its first 12.
    const Case cases[] = {
        {Request(InputCheck::Number, 0, 1200), "1200", true, "", "1200"},
        {Request(InputCheck::Number, 0, 1200), "1200.5", false,
         "The value you entered is out of limits.\rThe acceptable values are 0 - 1200.", "1200.5"},
        {Request(InputCheck::Number, -10, 10), "-10.5", false,
         "The value you entered is out of limits.\rThe acceptable values are-10 - 10.", "-10.5"},
        {Request(InputCheck::Number, 0, 1200), "abc", true, "", "abc"},
        {Request(InputCheck::WholeNumber, 0, 100, 4), "12", true, "", "12"},
        {Request(InputCheck::WholeNumber, 0, 100, 2), "12.5", false,
         "The entered value is not an integer.\rPlease enter only integers without decimals.", "12"},
        {Request(InputCheck::Text, 0, 0, 12), "ABCDEFGHIJKLM", false,
         "The characters you entered are too many.\rMaximum  12 characters.", "ABCDEFGHIJKL"},
        {Request(InputCheck::Text, 0, 0, 12), "ABCDEFGHIJKL", true, "", "ABCDEFGHIJKL"},
    };
    // SCOPED_TRACE labels any failure with the row's input text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const EntryVerdict v = CheckEntry(c.request, c.text);
        EXPECT_EQ(v.accepted, c.accepted);
        EXPECT_EQ(v.message, c.message);
        EXPECT_EQ(v.keptText, c.kept);
    }
}

TEST(ScriptedOperator, AnswersInOrderThenCautiously) {
    ScriptedOperator op;
    // The queued entries are used in order: Retry answers the first Ask; "5000" and "12" feed the
    // first EnterValue; the cancel ends the second.
    op.Answer(Reply::Retry).Type("5000").Type("12").CancelEntry();
    EXPECT_EQ(op.Ask({"q1", "t", Buttons::AbortRetryIgnore}), Reply::Retry);
    // A single EnterValue consumes "5000", refuses it as outside 0 to 100, then takes "12".
    const ValueReply v = op.EnterValue(Request(InputCheck::Number, 0, 100));
    EXPECT_TRUE(v.accepted);
    EXPECT_EQ(v.value, 12);
    EXPECT_FALSE(op.EnterValue(Request(InputCheck::Number, 0, 100)).accepted);
    EXPECT_TRUE(op.ScriptDone());
    // Nothing scripted: OK alone, otherwise the cautious choice.
    EXPECT_EQ(op.Ask({"q2", "t", Buttons::Ok}), Reply::Ok);
    EXPECT_EQ(op.Ask({"q3", "t", Buttons::OkCancel}), Reply::Cancel);
    EXPECT_EQ(op.Ask({"q4", "t", Buttons::AbortRetryIgnore}), Reply::Abort);
    EXPECT_FALSE(op.EnterValue(Request(InputCheck::Number, 0, 1)).accepted);
    const auto texts = op.MessageTexts();
    // The refusal of 5000 is recorded as a message of its own: it is the second of the five texts.
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[1], "The value you entered is out of limits.\rThe acceptable values are 0 - 100.");
}

}  // namespace
}  // namespace benchcal
