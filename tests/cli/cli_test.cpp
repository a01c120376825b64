// benchcal-cli run in process: the virtual clock and a scripted instrument
// stand in for time and the socket library.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "cli/cli.h"
#include "fake_module.h"
#include "protocol/board_frame.h"
#include "scripted_link.h"
#include "support/test_session.h"
#include "support/borrowed.h"

namespace benchcal {
namespace {

using testing::FakeModule;
using testing::ScriptedLink;

// Each int is narrowed to char, so values above 127 keep only their low eight bits.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (const int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

// This is the reply the scripted link queues for the open handshake in the in-process tests.
const std::string kBypassAccept = BoardFrame(Bytes({0x78, 0x5B, 0x00, 0x06}));

class CliTest : public ::testing::Test {
protected:
    // Prepends --folder and, unless instrument is empty, --instrument, then calls cli::Run in
    // process with env; the return value is the exit code.
    int Run(std::vector<std::string> args, const std::string& instrument = "127.0.0.1:2551") {
        std::vector<std::string> all{"--folder", folder.Path()};
        if (!instrument.empty()) {
            all.push_back("--instrument");
            all.push_back(instrument);
        }
        all.insert(all.end(), args.begin(), args.end());
        return cli::Run(all, env);
    }
    // Gives the hex form of every frame the scripted link was handed, in sending order.
    std::vector<std::string> SentHex() const {
        std::vector<std::string> sent;
        for (const std::string& bytes : link.Sent())
            sent.push_back(HexBytes(bytes));
        return sent;
    }

    testing::TempFolder folder;
    VirtualClock clock;
    ScriptedLink link{clock};
    FakeModule module;
    std::ostringstream out;
    std::ostringstream err;
    // Both factories ignore their argument and return wrappers around the fixture's own clock and
    // link, so after Run the test can still read Sent(), Connects() and the clock.
    cli::Environment env{out, err, folder.Path(),
                         [this](double) { return std::make_unique<testing::BorrowedClock>(clock); },
                         [this](std::string&) -> std::unique_ptr<Link> { return std::make_unique<testing::BorrowedLink>(link); }};
};

TEST_F(CliTest, OpenPerformsTheHandshake) {
    link.Reply(kBypassAccept);
    EXPECT_EQ(Run({"open"}), 0);
    EXPECT_EQ(out.str(), "open 127.0.0.1:2551\n");
    EXPECT_EQ(link.Port(), 2551);
    EXPECT_EQ(link.Address(), 0x7F000001);
}

TEST_F(CliTest, OpenFailureExitsWithTwoAfterTheErrorBox) {
    // No reply is queued, so the handshake never succeeds; open tries five connections, then exits
    // with 2 and writes the error text to stderr only.
    EXPECT_EQ(Run({"open"}), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("Error opening communication through IP:127.0.0.1:2551\n"), std::string::npos);
    EXPECT_EQ(link.Connects(), 5);
}

TEST_F(CliTest, TxPrintsOnePayloadPerTemplate) {
    module.Set(0x18, 0x07, "008DDB");
    module.Set(0x10, 0x01, "53534C");
    // Reply answers the handshake once, then Respond answers every later frame from the fake
    // module.
    link.Reply(kBypassAccept).Respond([this](const std::string& sent) { return module.Answer(sent); });
    // The explicit 9C and the ~ck form print the same 90 under format 12, one line per template.
    EXPECT_EQ(Run({"tx", "--format", "12", "~23~20~02~18~07~9C", "~23~20~02~18~07~ck"}), 0);
    EXPECT_EQ(out.str(), "90\n90\n");
}

TEST_F(CliTest, TxBackAddressesTheBackPositionWithoutHandshake) {
    module.Set(0x10, 0x01, "53534C");
    link.Respond([this](const std::string& sent) { return module.Answer(sent); });
    // --no-handshake sends no handshake frame, and --back turns the 20 field into 21 while the
    // last field goes from AA to A9. Format 1 prints the payload 53534C as SSL.
    EXPECT_EQ(Run({"tx", "--no-handshake", "--back", "--format", "1", "~23~20~02~10~01~AA"}), 0);
    EXPECT_EQ(out.str(), "SSL\n");
    EXPECT_EQ(module.Commands(), std::vector<std::string>{"~23~21~02~10~01~A9"});
}

TEST_F(CliTest, TxStopsAtTheFirstFailure) {
    module.Set(0x18, 0x07, "008DDB");
    // The module gives no answer to 18/01, so the second template fails. The exit code is 1, only
    // the first payload is printed, and the error names the template with ~ck filled in as A2.
    module.Silence(0x18, 0x01);
    link.Respond([this](const std::string& sent) { return module.Answer(sent); });
    EXPECT_EQ(Run({"tx", "--no-handshake", "~23~20~02~18~07~ck", "~23~20~02~18~01~ck", "~23~20~02~18~07~ck"}), 1);
    EXPECT_EQ(out.str(), "008DDB\n");
    EXPECT_NE(err.str().find("transaction failed: ~23~20~02~18~01~A2"), std::string::npos);
}

TEST_F(CliTest, TxRefusesAMalformedTemplateWithoutSendingIt) {
    // The template is refused before any byte reaches the link; the exit code is 1, not the usage
    // code 2.
    EXPECT_EQ(Run({"tx", "--no-handshake", "~23~20~04~18~09~aabb~ck"}), 1);
    EXPECT_TRUE(link.Sent().empty());
}

TEST_F(CliTest, BoardReadPrintsTheValueAndTheRawReply) {
    // The value line comes first, then the raw reply in hex, and the request frame is checked byte
    // for byte.
    link.Reply(BoardFrame(Bytes({0x45, 1, 127, 242, 3, 0, 0, 0xF0})));
    EXPECT_EQ(Run({"board", "read", "127", "242"}), 0);
    EXPECT_EQ(out.str(), " 240\n21 00 08 45 01 7F F2 03 00 00 F0 02 AA\n");
    EXPECT_EQ(SentHex(), std::vector<std::string>{"21 00 04 45 01 7F F2 01 B7"});
}

TEST_F(CliTest, BoardWriteTakesNegativeValuesAsTwosComplement) {
    link.Reply(std::string(kWriteAcknowledge));
    // With size 3, -150 is sent as FF FF 6A, the low three bytes of its 32-bit two's complement
    // FFFFFF6A; the acknowledgement is echoed in hex.
    EXPECT_EQ(Run({"board", "write", "127", "242", "3", "-150"}), 0);
    EXPECT_EQ(out.str(), "21 00 03 35 01 2A 00 60\n");
    EXPECT_EQ(SentHex(), std::vector<std::string>{"21 00 08 35 01 7F F2 03 FF FF 6A 04 12"});
}

TEST_F(CliTest, BoardWithoutReplyExitsWithOne) {
    // With no reply queued the run fails with 1, not the usage code 2.
    EXPECT_EQ(Run({"board", "read", "127", "6"}), 1);
}

// An instrument that never gives a sound reply (busy with another client,
// or answering garbage) is named as such: no value is printed as read, no
// position is taken for empty, and the run fails.
TEST_F(CliTest, NothingReadIsSaidAndFails) {
    const struct {
        const char* name;
        std::function<std::string(const std::string&)> answer;
        const char* reason;
    } cases[] = {
        {"silent", [](const std::string&) { return std::string(); },
         "the instrument at 127.0.0.1:2551 does not answer: another program may be connected to it"},
        {"garbage", [](const std::string&) { return std::string("\x02" "9Zgarbage\r"); },
         "the instrument at 127.0.0.1:2551 answers, but nothing it sends is a reply this program can read"},
    };
    // Each answering style is run with both commands. out and err are emptied before each run, so
    // every check sees only that run's text.
    for (const auto& c : cases) {
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"unit", "show"}, std::vector<std::string>{"calibrate", "front-inlet"}}) {
            link.Respond(c.answer);
            out.str("");
            err.str("");
            EXPECT_EQ(Run(command), 1) << c.name << " " << command[0];
            EXPECT_EQ(out.str(), "") << c.name << " " << command[0];
            EXPECT_NE(err.str().find(c.reason), std::string::npos) << c.name << " " << command[0] << ": " << err.str();
        }
    }
}

// On the default port 2551, end sends one write frame and prints reboot.
TEST_F(CliTest, EndRebootsInBypassMode) {
    link.Reply(std::string(kWriteAcknowledge));
    EXPECT_EQ(Run({"end"}), 0);
    EXPECT_EQ(out.str(), "reboot\n");
    EXPECT_EQ(SentHex(), std::vector<std::string>{"21 00 06 35 01 7F F1 01 55 01 FC"});
}

// On port 2552 the same command sends a different frame, whose reply is queued here, and prints
// run main.
TEST_F(CliTest, EndRunsMainOnTheBootLoaderPort) {
    link.Reply(BoardFrame(Bytes({0x78, 0x5A, 0x00, 0x01, 0x01})));
    EXPECT_EQ(Run({"end"}, "127.0.0.1:2552"), 0);
    EXPECT_EQ(out.str(), "run main\n");
    EXPECT_EQ(SentHex(), std::vector<std::string>{"21 00 0A 78 5A 00 01 01 01 C8 78 5A 00 02 6F"});
}

TEST_F(CliTest, TraceShowsEveryFrameWithATimeStamp) {
    module.Set(0x18, 0x07, "008DDB");
    link.Respond([this](const std::string& sent) { return module.Answer(sent); });
    // --trace comes before the command and writes each frame to err, > for sent and < for
    // received, in hex after a time stamp. The two stamps are equal, so the exchange took under a
    // millisecond of virtual time.
    EXPECT_EQ(Run({"--trace", "tx", "--no-handshake", "~23~20~02~18~07~ck"}), 0);
    EXPECT_EQ(err.str(),
              "10:00:00.000 > 02 32 33 32 30 30 32 31 38 30 37 39 43 0D\n"
              "10:00:00.000 < 02 32 33 32 30 30 35 31 38 30 37 30 30 38 44 44 42 33 31 0D\n");
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
};
// Test listings name the case, not its bytes.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class CliUsageTest : public CliTest, public ::testing::WithParamInterface<UsageCase> {};

// Every bad usage gives exit 2 with text on err and no connection attempt, so arguments are
// checked before any link is opened.
TEST_P(CliUsageTest, BadUsageExitsWithTwoAndSendsNothing) {
    EXPECT_EQ(Run(GetParam().args), 2);
    EXPECT_EQ(link.Connects(), 0);
    EXPECT_FALSE(err.str().empty());
}

// 4294967296 is 2^32, one past the largest four-byte value, and 0.5 is below ParseTimeScale's
// lower bound of 1. The lambda at the end turns each case's name into the test name.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CliUsageTest,
    ::testing::Values(UsageCase{"noCommand", {}},
                      UsageCase{"unknownCommand", {"frobnicate"}},
                      UsageCase{"unknownOption", {"--fast", "open"}},
                      UsageCase{"txWithoutTemplate", {"tx", "--back"}},
                      UsageCase{"txBadFormat", {"tx", "--format", "x", "~23~20~02~18~07~ck"}},
                      UsageCase{"boardNoVerb", {"board"}},
                      UsageCase{"boardBadObject", {"board", "read", "300", "1"}},
                      UsageCase{"boardBadSize", {"board", "write", "127", "13", "5", "0"}},
                      UsageCase{"boardBadValue", {"board", "write", "127", "13", "4", "4294967296"}},
                      UsageCase{"openWithArgument", {"open", "now"}},
                      UsageCase{"badTimeScale", {"--time-scale", "0.5", "open"}},
                      UsageCase{"missingAnswers", {"--answers", "/nonexistent/answers", "open"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing port, port 0 (outside PortIsValid's 1 to 32000) and a host name (ParseAddress takes
// only dotted numbers) each give 2 before any connect.
TEST_F(CliTest, InstrumentOptionNeedsHostAndPort) {
    EXPECT_EQ(Run({"open"}, "127.0.0.1"), 2);
    EXPECT_EQ(Run({"open"}, "127.0.0.1:0"), 2);
    EXPECT_EQ(Run({"open"}, "no.such.host.invalid:2551"), 2);
    EXPECT_EQ(link.Connects(), 0);
}

TEST_F(CliTest, HelpListsEveryCommand) {
    // An empty instrument leaves out --instrument, since help needs none. Each command must appear
    // indented by two spaces and followed by a space.
    EXPECT_EQ(Run({"help"}, ""), 0);
    for (const char* command : {"open", "tx", "board", "end"})
        EXPECT_NE(out.str().find(std::string("  ") + command + " "), std::string::npos) << command;
}

}  // namespace
}  // namespace benchcal
