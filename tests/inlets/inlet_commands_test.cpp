// The inlet command set against modules that misbehave in ways the virtual
// bench does not: modules that keep another value than the one written,
// names too short to count, tables the workbook cannot give.
#include <gtest/gtest.h>

#include <algorithm>

#include "fake_peer.h"
#include "frame_log.h"
#include "inlets/GCInjGlb.h"
#include "inlets/default_tables.h"
#include "protocol/encoding.h"
#include "protocol/module_frame.h"
#include "scripted_link.h"

namespace benchcal {
namespace {

using testing::PeerSession;
using testing::SentCommand;

// The same addresses as on the bench, now served by a FakePeer.
constexpr int kSslFront = 0x20, kSslBack = 0x21, kPtvFront = 0x22, kPtvBack = 0x23;

struct InletFixture : ::testing::Test {
    PeerSession s;
    // Plugs all four positions with module names before each test.
    void SetUp() override {
        for (int address : {kSslFront, kSslBack})
            s.peer.Plug(address, "SSL INLET");
        for (int address : {kPtvFront, kPtvBack})
            s.peer.Plug(address, "PTV INLET");
        // TablePair is keyed by group and types alone, so the pairs apply at every address.
        // Repeating them per address stores the same entries again.
        for (int address : {kSslFront, kSslBack, kPtvFront, kPtvBack}) {
            s.peer.TablePair(0x20, 0x19, 0x1A);
            s.peer.TablePair(0x28, 0x17, 0x18);
            s.peer.TablePair(0x30, 0x17, 0x18);
            (void)address;
        }
    }
    // Counts matching commands across every address.
    int Count(int group, int type) const {
        return static_cast<int>(std::count_if(s.peer.Sent().begin(), s.peer.Sent().end(),
                                              [&](const SentCommand& c) { return c.group == group && c.type == type; }));
    }
    const SentCommand& Last() const { return s.peer.Sent().back(); }
};

// The back position is one address higher; the checksum covers the changed
// address whatever the template held.
TEST_F(InletFixture, EveryChannelAnswersItsGroup) {
    struct Case {
        InletChannel channel;
        int group;
    } cases[] = {{InletChannel::Heater, 0x18}, {InletChannel::Pressure, 0x20}, {InletChannel::Split, 0x28},
                 {InletChannel::Purge, 0x30}};
    // On-state reads use type 0x03 in the group of their channel, for both families.
    for (const Case& c : cases)
        for (InletFamily family : {InletFamily::SslType, InletFamily::Ptv}) {
            float value = 0;
            ASSERT_EQ(InletRead(s.gc, family, ChannelOp::ReadOnState, c.channel, 0, value), 0);
            EXPECT_EQ(Last().group, c.group);
            EXPECT_EQ(Last().type, 0x03);
        }
    // Operations a family does not have send nothing.
    float value = 0;
    // Cleared so that the size check below counts only this section's frames.
    s.peer.ClearSent();
    EXPECT_EQ(ReadHeaterCounts(s.gc, 0, value), 0);
    // The heater-counts read at position 0 goes to the front PTV address.
    EXPECT_EQ(Last().address, kPtvFront);
    // SSL-type has no heater offset, so the call returns -1 without sending. Only the one frame
    // from the read above remains.
    EXPECT_EQ(InletRead(s.gc, InletFamily::SslType, ChannelOp::ReadHeaterOffset, InletChannel::Pressure, 0, value),
              -1);
    EXPECT_EQ(s.peer.Sent().size(), 1U);
}

TEST_F(InletFixture, ModuleThatKeepsAnotherValueFailsTheWrite) {
    s.session.RetryCount = 4;
    // 12.34 is written as 1234 = 0x0004D2, but this module keeps 0x0004D3. The verify read differs
    // in all 4 rounds.
    s.peer.At(kSslBack)->OnWrite([](const std::string&) { return std::string("0004D3"); });
    EXPECT_EQ(InletWrite(s.gc, InletFamily::SslType, ChannelOp::WriteSetpoint, InletChannel::Split, 1, 12.34), -1);
    EXPECT_EQ(Count(0x28, 0x02), 4);
    EXPECT_EQ(Last().address, kSslBack);
}

TEST_F(InletFixture, HeaterOffsetIsOneAttempt) {
    s.session.RetryCount = 5;
    // The module keeps zero whatever is sent. Heater offset gets one write attempt however high
    // RetryCount is.
    s.peer.At(kSslFront)->OnWrite([](const std::string&) { return std::string("0000"); });
    EXPECT_EQ(InletWrite(s.gc, InletFamily::SslType, ChannelOp::WriteHeaterOffset, InletChannel::Heater, 0, 2.5),
              -1);
    EXPECT_EQ(Count(0x18, 0x09), 1);
}

// Entry i is i * step across the whole table.
CalibrationTable Ramp(float step) {
    CalibrationTable table{};
    for (int i = 0; i < kTableSize; ++i)
        table[static_cast<std::size_t>(i)] = static_cast<float>(i) * step;
    return table;
}

TEST(InletIdentification, NameOfTwoCharactersIsNoModule) {
    PeerSession s;
    s.session.RetryCount = 1;
    // A two-character name is too short to identify, so no kind is found.
    s.peer.Plug(0x20, "AB");
    EXPECT_EQ(ReadInletType(s.gc, 0, ""), 0);
    // Kind codes map to display names, and an unlisted code gives "- Empty -".
    EXPECT_EQ(InletTypeName(102), "Gas-Samp-Valve");
    EXPECT_EQ(InletTypeName(3), "SSL-LV");
    EXPECT_EQ(InletTypeName(55), "- Empty -");
}

TEST_F(InletFixture, SerialNumberThatDoesNotStickFails) {
    // The module keeps "OLD" whatever is written.
    s.peer.At(kSslFront)->OnWrite([](const std::string&) { return TextToHex("OLD"); });
    std::string text = "712301234";
    EXPECT_EQ(WriteInletSerialNumber(s.gc, text, 0, inlet_kind::kSsl), -1);
    // After a failed write, the caller's text holds what the module read back.
    EXPECT_EQ(text, "OLD");

    // Kinds without a serial number: nothing is sent.
    s.peer.ClearSent();
    text = "712301234";
    // Kind 7 carries no serial number, so the write reports success and sends nothing.
    EXPECT_EQ(WriteInletSerialNumber(s.gc, text, 0, 7), 0);
    EXPECT_TRUE(s.peer.Sent().empty());
    // Kind 0 likewise reads an empty serial number without sending.
    EXPECT_EQ(ReadInletSerialNumber(s.gc, 0, 0), "");

}

// A table source that records which table types are asked for and fills each with Ramp(type + 1).
struct RampTables : LinearTableSource {
    std::vector<int> asked;
    bool fail = false;
    bool LinearTable(int tblType, CalibrationTable& table) override {
        asked.push_back(tblType);
        table = Ramp(static_cast<float>(tblType + 1));
        // When fail is set, the table is still filled but reported as unavailable.
        return !fail;
    }
};

TEST_F(InletFixture, DefaultTablesGoToEveryChannelOfTheKind) {
    RampTables tables;
    std::vector<std::string> statuses;
    // Replaces the link's responder so that each distinct status text is recorded as frames go
    // out, then still answers through the peer.
    s.link.Respond([&](const std::string& sent) {
        if (statuses.empty() || statuses.back() != s.session.StatusText)
            statuses.push_back(s.session.StatusText);
        return s.peer.Answer(sent);
    });
    ASSERT_EQ(UploadInletDefaultTables(s.gc, inlet_kind::kGsv, 1, tables), 0);
    // A GSV takes tables 0, 14 and 2, in that order.
    EXPECT_EQ(tables.asked, (std::vector<int>{0, 14, 2}));
    EXPECT_EQ(s.session.StatusText, "Default Calibration tables uploaded.");
    EXPECT_EQ(statuses.front(), "Sending Pressure default calibration table to GSV - block 1 of 16");
    EXPECT_NE(std::find(statuses.begin(), statuses.end(),
                        "Sending Purge Flow default calibration table to GSV - block 16 of 16"),
              statuses.end());
    // Three tables of 16 blocks each make 48 block writes.
    EXPECT_EQ(Count(0x20, 0x1A) + Count(0x28, 0x18) + Count(0x30, 0x18), 48);
}

TEST_F(InletFixture, DefaultTableFailureIsACommunicationError) {
    RampTables tables;
    s.session.RetryCount = 1;
    // With one attempt, the silent block 3 of the first table ends the upload, so no later table
    // is asked for.
    s.peer.FailBlock(kPtvFront, 3);
    EXPECT_EQ(UploadInletDefaultTables(s.gc, inlet_kind::kPtv, 0, tables), -1);
    EXPECT_EQ(s.session.StatusText, "Communication error sending Calibration tables");
    EXPECT_EQ(tables.asked, (std::vector<int>{0}));

    // No table from the workbook: nothing is sent.
    PeerSession other;
    RampTables missing;
    missing.fail = true;
    EXPECT_EQ(UploadInletDefaultTables(other.gc, inlet_kind::kSsl, 0, missing), -1);
    EXPECT_TRUE(other.peer.Sent().empty());
}

// Every frame the inlet command set sends, for every operation, channel,
// family and position, against the list kept in data/inlet_frames.txt: the
// rows may be rewritten, the bytes on the wire may not change.
struct InletPeers {
    InletPeers() {
        // Two attempts per transaction keeps the refused and silent cases short in virtual time.
        s.session.RetryCount = 2;
        for (int address : {kSslFront, kSslBack, kPtvFront, kPtvBack})
            s.peer.Plug(address, "INLET", "712345678");
        s.peer.TablePair(0x20, 0x19, 0x1A);
        s.peer.TablePair(0x28, 0x17, 0x18);
        s.peer.TablePair(0x30, 0x17, 0x18);
    }
    PeerSession s;
};

// InletPeers is listed first as a base, so its session exists before FrameLog stores a reference
// to it.
class InletFrameLog : public InletPeers, public testing::FrameLog {
public:
    InletFrameLog() : FrameLog(s) {}
    // Every module holds what it is written, or refuses and keeps "000007".
    void Refuse(bool refuse) {
        // An empty function restores the normal behaviour, where a module keeps what is written.
        for (int address : {kSslFront, kSslBack, kPtvFront, kPtvBack})
            s.peer.At(address)->OnWrite(refuse ? [](const std::string&) { return std::string("000007"); }
                                               : std::function<std::string(const std::string&)>());
    }
};

struct Named {
    ChannelOp op;
    const char* name;
};
constexpr Named kReads[] = {{ChannelOp::ReadSetpoint, "ReadSetpoint"},
                            {ChannelOp::ReadOnState, "ReadOnState"},
                            {ChannelOp::ReadActual, "ReadActual"},
                            {ChannelOp::ReadParamA, "ReadParamA"},
                            {ChannelOp::ReadParamB, "ReadParamB"},
                            {ChannelOp::ReadHeaterOffset, "ReadHeaterOffset"},
                            {ChannelOp::ReadCalTable, "ReadCalTable"}};
constexpr Named kWrites[] = {{ChannelOp::WriteSetpoint, "WriteSetpoint"},
                             {ChannelOp::WriteOnState, "WriteOnState"},
                             {ChannelOp::WriteParamA, "WriteParamA"},
                             {ChannelOp::WriteParamB, "WriteParamB"},
                             {ChannelOp::WriteHeaterOffset, "WriteHeaterOffset"},
                             {ChannelOp::WriteCalTable, "WriteCalTable"}};
// Channels are tried by number, from 1 through this count.
constexpr int kChannels = 10;

// Builds titles such as "ptv back channel 3 ReadSetpoint".
std::string Title(InletFamily family, int side, int channel, const char* op) {
    return std::string(family == InletFamily::Ptv ? "ptv" : "ssl") + (side == 1 ? " back" : " front") +
           " channel " + std::to_string(channel) + " " + op;
}

// A read that succeeds logs the reply format it set.
void LogChannelOperations(InletFrameLog& log, InletFamily family, int side) {
    // Module state carries from case to case, so the order of the cases is part of the kept
    // frames.
    for (int number = 1; number <= kChannels; ++number) {
        const auto channel = static_cast<InletChannel>(number);
        for (const Named& read : kReads)
            log.Case(Title(family, side, number, read.name), [&] {
                float value = 0;
                const int status = InletRead(log.s.gc, family, read.op, channel, side, value);
                // A successful read logs the reply format it set instead of 0, so a change in
                // format also shows as a difference.
                return status == 0 ? log.s.session.ReplyFormat : status;
            });
        for (const Named& write : kWrites)
            for (bool refuse : {false, true}) {
                log.Refuse(refuse);
                log.Case(Title(family, side, number, write.name) + (refuse ? " refused" : ""),
                         [&] { return InletWrite(log.s.gc, family, write.op, channel, side, 1); });
            }
        // Writes are accepted again, so that the table read below returns the uploaded values.
        log.Refuse(false);
        log.Case(Title(family, side, number, "table upload"), [&] {
            return WriteInletCalTable(log.s.gc, family, channel, side, Ramp(3));
        });
        log.Case(Title(family, side, number, "table read"), [&] {
            CalibrationTable table{};
            return ReadInletCalTable(log.s.gc, family, channel, side, table);
        });
    }
}

void LogModuleOperations(InletFrameLog& log, int side) {
    for (InletFamily family : {InletFamily::SslType, InletFamily::Ptv})
        log.Case(Title(family, side, 0, "status word"), [&] {
            std::string digits;
            return ReadStatusWord(log.s.gc, family, side, digits);
        });
    // The kinds cover those with and without a serial number.
    for (int kind : {0, 1, 4, 7, 101, 102}) {
        const std::string title = "kind " + std::to_string(kind) + (side == 1 ? " back" : " front");
        log.Case(title + " serial read", [&] {
            // Logs the length of the serial read, so the status line records how much came back.
            return static_cast<int>(ReadInletSerialNumber(log.s.gc, side, kind).size());
        });
        log.Case(title + " serial write", [&] {
            // The padded text exercises trimming and padding on the wire.
            std::string text = " 7123-ABC ";
            return WriteInletSerialNumber(log.s.gc, text, side, kind);
        });
    }
    log.Case(std::string("identity") + (side == 1 ? " back" : " front"),
             [&] { return ReadInletType(log.s.gc, side, "712345678"); });
    // With the SSL at this side unplugged, identification has to rely on other answers. This
    // unplug stays in force for the rest of the log.
    log.s.peer.Unplug(side == 1 ? kSslBack : kSslFront);
    log.Case(std::string("identity without SSL") + (side == 1 ? " back" : " front"),
             [&] { return ReadInletType(log.s.gc, side, ""); });
}

// Runs every channel case, both families and both positions, then the module cases. On any
// difference, the full log is written to inlet_frames.actual.txt.
TEST(InletFrames, EveryOperationSendsTheKeptBytes) {
    InletFrameLog log;
    for (InletFamily family : {InletFamily::SslType, InletFamily::Ptv})
        for (int side : {0, 1})
            LogChannelOperations(log, family, side);
    for (int side : {0, 1})
        LogModuleOperations(log, side);
    testing::ExpectKeptLines(INLET_FRAMES_FILE, log.Lines(), "inlet_frames.actual.txt");
}

}  // namespace
}  // namespace benchcal
