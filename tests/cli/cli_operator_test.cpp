/*
 * Tests for the command-line operator, which writes prompts to the given stream and decides
 * replies without a person. Without an answers file it picks the cautious choice, and with yes set
 * it picks the affirmative one. It never invents a value for EnterValue. An answers file is
 * consumed line by line, ahead of either default. Comment and blank lines are skipped, and a value
 * outside the request's limits is refused and the next answer used. Once the answers run out the
 * default applies again.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "cli/cli_operator.h"
#include "support/test_session.h"

namespace benchcal::cli {
namespace {

class CliOperatorTest : public ::testing::Test {
protected:
    // The operator writes to err, which belongs to the fixture, so it must not be used after the
    // fixture is gone. A failed load of the answers fails the test with the loader's error.
    CliOperator Make(bool yes, const std::string& answers = "") {
        CliOperator op(err, yes);
        if (!answers.empty()) {
            folder.Write("answers", answers);
            std::string error;
            EXPECT_TRUE(op.LoadAnswers(folder.File("answers"), error)) << error;
        }
        return op;
    }

    benchcal::testing::TempFolder folder;
    std::ostringstream err;
};

TEST_F(CliOperatorTest, WithoutAnswersRepliesCautiously) {
    CliOperator op = Make(false);
    // With only an Ok button, Ok is the only possible reply, so cautious still yields Ok.
    EXPECT_EQ(op.Ask({"Go on?", "T", Buttons::OkCancel}), Reply::Cancel);
    EXPECT_EQ(op.Ask({"Done.", "T", Buttons::Ok}), Reply::Ok);
    EXPECT_FALSE(op.EnterValue({}).accepted);
    // The prompt has the form "[title] text", a newline, then "  -> ". The 16 characters here
    // cover exactly the first prompt.
    EXPECT_EQ(err.str().substr(0, 16), "[T] Go on?\n  -> ");
}

TEST_F(CliOperatorTest, YesAnswersAffirmativelyButNeverInventsAValue) {
    CliOperator op = Make(true);
    EXPECT_EQ(op.Ask({"Go on?", "T", Buttons::OkCancel}), Reply::Ok);
    EXPECT_EQ(op.Ask({"Stop?", "T", Buttons::YesNo}), Reply::Yes);
    EXPECT_EQ(op.Ask({"Again?", "T", Buttons::RetryCancel}), Reply::Retry);
    EXPECT_FALSE(op.EnterValue({}).accepted);
}

TEST_F(CliOperatorTest, AnswersComeFirstInOrder) {
    // The comment line is skipped, "no" answers the question, the blank line is skipped, 500 is
    // refused against 0..100, 12.5 is accepted, and "cancel" refuses the next request.
    CliOperator op = Make(true, "# bench 2\nno\n\nvalue 500\nvalue 12.5\ncancel\n");
    EXPECT_EQ(op.Ask({"Stop?", "T", Buttons::YesNo}), Reply::No);
    ValueRequest request;
    request.min = 0;
    request.max = 100;
    // 500 is out of limits: the refusal is shown and the next answer used.
    const ValueReply reply = op.EnterValue(request);
    EXPECT_TRUE(reply.accepted);
    EXPECT_EQ(reply.value, 12.5);
    EXPECT_NE(err.str().find("The value you entered is out of limits."), std::string::npos);
    EXPECT_FALSE(op.EnterValue(request).accepted);
    // Used up: --yes again.
    EXPECT_EQ(op.Ask({"Go on?", "T", Buttons::OkCancel}), Reply::Ok);
}

// A line that is not an answer rejects the whole file, with an error naming its line number and
// text.
TEST_F(CliOperatorTest, RefusesAnAnswersFileWithAStrayLine) {
    folder.Write("answers", "ok\nperhaps\n");
    CliOperator op(err, false);
    std::string error;
    EXPECT_FALSE(op.LoadAnswers(folder.File("answers"), error));
    EXPECT_NE(error.find(":2: not an answer: perhaps"), std::string::npos);
}

}  // namespace
}  // namespace benchcal::cli
