// The module transaction on the virtual clock against a scripted link.
#include <gtest/gtest.h>

#include <ostream>

#include "fake_module.h"
#include "core/services.h"
#include "protocol/encoding.h"
#include "protocol/instrument.h"
#include "scripted_link.h"
#include "support/test_session.h"

namespace benchcal {
namespace {

using testing::ScriptedLink;
using testing::WireReply;

// kTimeout is how long a read waits on the virtual clock before giving up on a reply that never
// arrives.
constexpr int kTimeout = ScriptedLink::kIoTimeoutMs;
// kPause is the wait between attempts; the elapsed checks count four of them between five
// attempts.
constexpr int kPause = 200;

class TransactionTest : public ::testing::Test {
protected:
    void SetUp() override { t.session.CommOpen = true; }

    // The command is kept in command_ because TCP_IP_Tx_Rx takes it by reference and rewrites it:
    // a trailing "~ck" is replaced by the computed checksum.
    int Run(std::string command = "~23~20~02~18~07~9C") {
        command_ = std::move(command);
        return gc.TCP_IP_Tx_Rx(command_, payload, value);
    }
    std::int64_t Elapsed() const { return t.clock.ElapsedMs(); }

    testing::TestSession t;
    ScriptedLink link{t.clock};
    Instrument gc{t.session, link};
    std::string command_;
    // Both sentinels let a test prove that a failed transaction leaves the outputs as they were.
    std::string payload = "untouched";
    float value = -7;
};

// The two replies differ only in their fourth field. The transaction treats kGroupError as an
// invalid reply and kHeaterReply as a valid one.
const std::string kHeaterReply = WireReply("~23~20~05~18~07~00~8D~DB~ck");
const std::string kGroupError = WireReply("~23~20~05~10~07~00~8D~DB~ck");

TEST_F(TransactionTest, DecodesTheReplyAndEndsWhenTheFrameIsComplete) {
    // With ReplyFormat 12, the heater reply's data decodes to the text "90" and the value 90.
    t.session.ReplyFormat = 12;
    link.Reply(kHeaterReply);
    const double started = t.clock.SecondsOfDay();
    EXPECT_EQ(Run("~23~20~02~18~07~ck"), 0);
    EXPECT_EQ(payload, "90");
    EXPECT_EQ(value, 90.0f);
    EXPECT_EQ(command_, "~23~20~02~18~07~9C");
    ASSERT_EQ(link.Sent().size(), 1u);
    // On the wire the command loses its tildes and is framed by 0x02 in front and a carriage
    // return behind: "~23~20~02~18~07~9C" is sent as "23200218079C" inside that frame.
    EXPECT_EQ(link.Sent()[0], "\x02" "232002180" "79C\r");
    // The link is flushed once before each send.
    EXPECT_EQ(link.Flushes(), 1);
    EXPECT_EQ(t.session.LastTxTime, started);
    EXPECT_EQ(Elapsed(), 0);  // no dead time once the reply is complete
}

TEST_F(TransactionTest, LogsEveryReplyLongerThanTwoCharacters) {
    link.Reply(kGroupError).Reply(kHeaterReply);
    ASSERT_EQ(Run(), 0);
    const std::string log = t.folder.Read("Debug.$$$");
    // The log drops each reply's first and last character, which are its framing bytes.
    const std::string bad = kGroupError.substr(1, kGroupError.size() - 2);
    const std::string good = kHeaterReply.substr(1, kHeaterReply.size() - 2);
    EXPECT_EQ(log, "TCP_IP_Tx_Rx  ~23~20~02~18~07~9C  " + bad + "  \r\n\r\n" +
                       "TCP_IP_Tx_Rx  ~23~20~02~18~07~9C  " + good + "  \r\n\r\n");
}

TEST_F(TransactionTest, FiveSilentAttemptsFail) {
    link.Silence(10);
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(link.Reads(), 5);
    EXPECT_EQ(payload, "untouched");
    EXPECT_EQ(value, -7.0f);
    // Five full time-outs, plus the four pauses between attempts.
    EXPECT_EQ(Elapsed(), 5 * kTimeout + 4 * kPause);
    // A silent meter produces no log, because only replies longer than two characters are logged.
    EXPECT_FALSE(FileExists(t.folder.File("Debug.$$$")));
}

TEST_F(TransactionTest, EachBudgetCountsItsOwnFailures) {
    // Four silences leave the silence budget one short. The five group errors then use up the
    // invalid budget on the ninth read, so the heater reply is never read.
    link.Silence(4);
    for (int i = 0; i < 5; ++i)
        link.Reply(kGroupError);
    link.Reply(kHeaterReply);
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(link.Reads(), 9);
    // Nine reads make eight gaps, each paid as a pause; only the four silent reads also run to the
    // time-out.
    EXPECT_EQ(Elapsed(), 4 * kTimeout + 8 * kPause);
}

TEST_F(TransactionTest, SucceedsOnTheLastAttemptBothBudgetsAllow) {
    // Four of each failure leave both budgets one short, so the ninth read gets the good reply.
    link.Silence(4);
    for (int i = 0; i < 4; ++i)
        link.Reply(kGroupError);
    link.Reply(kHeaterReply);
    t.session.ReplyFormat = 12;
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(link.Reads(), 9);
    EXPECT_EQ(payload, "90");
}

TEST_F(TransactionTest, FollowsRetryCount) {
    // RetryCount takes the place of the default five attempts: only two silent reads are made.
    t.session.RetryCount = 2;
    link.Silence(10);
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(link.Reads(), 2);
}

TEST_F(TransactionTest, WhileClosedNothingIsSentOrRead) {
    // A closed session fails each attempt without touching the link, yet every attempt and every
    // gap between them still takes time.
    t.session.CommOpen = false;
    EXPECT_EQ(Run(), -1);
    EXPECT_TRUE(link.Sent().empty());
    EXPECT_EQ(link.Reads(), 0);
    EXPECT_EQ(link.Flushes(), 0);
    // About 0.4 s an attempt.
    EXPECT_EQ(Elapsed(), 5 * kPause + 4 * kPause);
}

TEST_F(TransactionTest, SendErrorsAreShownAndSpendTheInvalidBudget) {
    // Five send errors use up the invalid budget with no read at all, and each one shows the
    // operator its own message.
    link.FailSends(5);
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(link.Reads(), 0);
    ASSERT_EQ(t.op.MessageTexts().size(), 5u);
    EXPECT_EQ(t.op.MessageTexts()[0], "Error sending to the instrument: connection reset");
    EXPECT_EQ(t.op.History()[0].message.title, t.session.ModeTitle);
}

TEST_F(TransactionTest, SendErrorThenReplySucceeds) {
    link.FailSends(1).Reply(kHeaterReply);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(link.Sent().size(), 1u);
}

TEST_F(TransactionTest, NothingMalformedReachesTheWire) {
    // A command with an over-long field, or an empty command, fails before anything is written to
    // the link.
    EXPECT_EQ(Run("~23~20~04~18~09~aabb~ck"), -1);
    EXPECT_EQ(Run(""), -1);
    EXPECT_TRUE(link.Sent().empty());
    EXPECT_EQ(link.Reads(), 0);
}

TEST_F(TransactionTest, BytesAfterTheFrameEndAreNotPartOfTheReply) {
    // Everything after the first frame's closing carriage return is ignored, so the trailing junk
    // does not spoil the decode.
    link.Reply(kHeaterReply + "\x02junk");
    t.session.ReplyFormat = 12;
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(payload, "90");
}

struct BadInput {
    const char* name;
    std::string reply;
};
// Test listings name the case, not its bytes.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

// Runs the transaction fixture once for each malformed reply listed below.
class BadInputTest : public TransactionTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(BadInputTest, FailsWithinTheBudgets) {
    // Ten replies are queued, but whichever budget a reply spends, it runs out after five reads.
    for (int i = 0; i < 10; ++i)
        link.Reply(GetParam().reply);
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(link.Reads(), 5);
    EXPECT_EQ(payload, "untouched");
    // The time is an upper bound, because an invalid reply can end its read before the time-out.
    EXPECT_LE(Elapsed(), 5 * kTimeout + 4 * kPause);
}

// Each instance is named after its case, so listings show names like "oversized" instead of
// control bytes.
INSTANTIATE_TEST_SUITE_P(
    Replies, BadInputTest,
    ::testing::Values(BadInput{"garbage", "hello, instrument\r"},
                      BadInput{"halfFrame", "\x02" "232005180700"},
                      BadInput{"oversized", "\x02" + std::string(2047, '1') + "\r"},
                      BadInput{"zeros", std::string(40, '\0')},
                      BadInput{"zerosFramed", "\x02" + std::string(16, '\0') + "\r"},
                      BadInput{"lengthBelowTwo", WireReply("~23~20~01~18~07~ck")},
                      BadInput{"dataPastTheEnd", WireReply("~23~20~09~18~07~00~ck")},
                      BadInput{"wrongType", WireReply("~23~20~03~18~08~00~ck")},
                      BadInput{"badChecksum", "\x02" "2320031807" "0011\r"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransactionTest, ShortRepliesCountAsSilence) {
    // Each reply is at most two characters long, so it counts as silence and is never logged; the
    // empty string counts too.
    link.Reply("\x02\r").Reply("\r").Reply("ab").Reply("\x02\r").Reply("");
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(link.Reads(), 5);
    EXPECT_FALSE(FileExists(t.folder.File("Debug.$$$")));
}

}  // namespace
}  // namespace benchcal
