// The instrument's answers pinned to the byte examples of the format: the
// two handshakes, run-main, the unit attributes, module routing and the
// fault switches.
#include "sim_fixture.h"

namespace benchcal::sim::testing {
namespace {

const std::vector<int> kBypass{0x21, 0x00, 0x09, 0x78, 0x5B, 0x00, 0x01, 0x00, 0x0C, 0x05, 0x10, 0x5B, 0x01, 0x50};
const std::vector<int> kBootLoader{0x21, 0x00, 0x09, 0x78, 0x06, 0x00, 0x01, 0x00, 0x0C, 0x05, 0x78, 0x06, 0x01, 0x0E};
const std::vector<int> kRunMain{0x21, 0x00, 0x0A, 0x78, 0x5A, 0x00, 0x01, 0x01, 0x01, 0xC8, 0x78, 0x5A, 0x00, 0x02, 0x6F};
const std::vector<int> kReadTotalRuns{0x21, 0x00, 0x04, 0x45, 0x01, 0x7F, 0x0D, 0x00, 0xD2};
const std::vector<int> kResetTotalRuns{0x21, 0x00, 0x09, 0x35, 0x01, 0x7F, 0x0D, 0x04,
                                       0x00, 0x00, 0x00, 0x00, 0x00, 0xC6};
const std::vector<int> kAcknowledge{0x21, 0x00, 0x03, 0x35, 0x01, 0x2A, 0x00, 0x60};

// Takes the first n bytes, or the whole vector when it is shorter, so a short reply fails the
// comparison instead of reading past its end.
std::vector<int> Head(const std::vector<int>& bytes, std::size_t n) {
    return {bytes.begin(), bytes.begin() + static_cast<long>(std::min(n, bytes.size()))};
}

// A board frame around a payload, the sum worked out here.
std::vector<int> BoardFrame(const std::vector<int>& payload) {
    // Three header bytes, the last being the payload length, then the payload, then a two-byte
    // plain sum of the payload alone. For ReadFrame(134, 113) the sum is 69 + 1 + 134 + 113 = 317,
    // sent as 0x01, 0x3D.
    std::vector<int> frame{0x21, 0x00, static_cast<int>(payload.size())};
    int sum = 0;
    for (int b : payload) {
        frame.push_back(b);
        sum += b;
    }
    frame.push_back((sum >> 8) & 0xFF);
    frame.push_back(sum & 0xFF);
    return frame;
}

// Same shape as kReadTotalRuns, which is this frame for object 0x7F, attribute 0x0D: 0x45 + 0x01 +
// 0x7F + 0x0D = 0xD2, the trailing sum there.
std::vector<int> ReadFrame(int object, int attribute) { return BoardFrame({0x45, 0x01, object, attribute}); }

// Stops at the end of the bytes, so a truncated reply yields a shorter string rather than failing.
std::string Chars(const std::vector<int>& bytes, std::size_t from, std::size_t count) {
    std::string text;
    for (std::size_t i = from; i < from + count && i < bytes.size(); ++i)
        text.push_back(static_cast<char>(bytes[i]));
    return text;
}

// UseDefault loads the default bench and connects on port 2551, so each test starts with an open
// link.
class Board : public BenchFixture {
protected:
    void SetUp() override { UseDefault(); }
};

TEST_F(Board, BypassHandshakeOpensTheSession) {
    const auto reply = BoardTx(kBypass, 1000);
    EXPECT_GT(reply.size(), 8u);
    EXPECT_EQ(Head(reply, 7), (std::vector<int>{0x21, 0x00, 0x04, 0x78, 0x5B, 0x00, 0x06}));
}

// Connect builds a fresh SimLink on each call, so the refusal below comes from the restarting
// board, not from a stale link.
TEST_F(Board, BootLoaderSwitchesThenReportsItRunsAlready) {
    ASSERT_TRUE(Connect(2552));
    const auto accepted = BoardTx(kBootLoader, 1000);
    EXPECT_EQ(Head(accepted, 5), (std::vector<int>{0x21, 0x00, 0x02, 0x78, 0x06}));
    EXPECT_FALSE(link->IsOpen());
    EXPECT_FALSE(Connect(2552)) << "the board is restarting";
    // The board is unreachable until 20000 ms of virtual time have passed.
    clock.Idle(20000);
    ASSERT_TRUE(Connect(2552));
    EXPECT_TRUE(bench->Instrument().InBootLoader());

    // Once in the boot loader the same handshake gets a different reply (length byte 0x08) and
    // leaves the link open.
    const auto again = BoardTx(kBootLoader, 1000);
    EXPECT_GT(again.size(), 6u);
    EXPECT_EQ(again.at(2), 0x08);
    EXPECT_TRUE(link->IsOpen());

    // Modules still answer while the board runs its boot loader.
    EXPECT_TRUE(Tx("~23~20~02~10~01~ck").present);

    const auto runMain = BoardTx(kRunMain, 1000);
    EXPECT_GT(runMain.size(), 8u);
    EXPECT_EQ(Head(runMain, 4), (std::vector<int>{0x21, 0x00, 0x05, 0x78}));
    EXPECT_FALSE(bench->Instrument().InBootLoader());
}

// The default fixture is on 2551 here, so the boot-loader handshake is silent; after moving to
// 2552 the bypass handshake is silent too.
TEST_F(Board, HandshakesBelongToTheirPorts) {
    EXPECT_TRUE(BoardTx(kBootLoader, 1000).empty()) << "no boot loader on the normal port";
    ASSERT_TRUE(Connect(2552));
    EXPECT_TRUE(BoardTx(kBypass, 1000).empty());
    EXPECT_FALSE(Connect(4001)) << "nobody listens there";
}

// The fixture's link already holds the instrument; a second link succeeds only after it closes.
TEST_F(Board, OneClientAtATime) {
    SimLink second(bench->Instrument(), clock);
    second.SetRemoteTCPPort(2551);
    EXPECT_FALSE(second.Connect());
    link->CloseConnection();
    EXPECT_TRUE(second.Connect());
}

TEST_F(Board, TotalRunsReadAndReset) {
    auto reply = BoardTx(kReadTotalRuns, 1000);
    ASSERT_GT(reply.size(), 13u);
    EXPECT_EQ(Head(reply, 4), (std::vector<int>{0x21, 0x00, 0x09, 0x45}));
    // Bytes 8 to 11 carry the count big-endian; the default bench starts it at 1234.
    EXPECT_EQ((reply[8] << 24) | (reply[9] << 16) | (reply[10] << 8) | reply[11], 1234);

    // Head(…, 8) covers the whole eight-byte acknowledgement, so extra bytes after it are
    // tolerated.
    EXPECT_EQ(Head(BoardTx(kResetTotalRuns, 1000), 8), kAcknowledge);
    reply = BoardTx(kReadTotalRuns, 1000);
    ASSERT_GT(reply.size(), 13u);
    EXPECT_EQ(reply[8] | reply[9] | reply[10] | reply[11], 0);
}

TEST_F(Board, IdentityStringsAreWrittenPaddedAndReadBack) {
    // Twelve characters, blank padded; the 12 in the payload is their count.
    const std::string serial = "712001234   ";
    std::vector<int> payload{0x35, 0x01, 134, 112, 12};
    for (char c : serial)
        payload.push_back(c);
    EXPECT_EQ(BoardTx(BoardFrame(payload)), kAcknowledge);

    const auto reply = BoardTx(ReadFrame(134, 112));
    // 21 00 LEN 45 01 86 70 0C then twelve characters and the sum
    ASSERT_EQ(reply.size(), 22u);
    EXPECT_EQ(Head(reply, 8), (std::vector<int>{0x21, 0x00, 17, 0x45, 0x01, 134, 112, 12}));
    EXPECT_EQ(Chars(reply, 8, 12), serial);

    const auto date = BoardTx(ReadFrame(134, 113));
    // 18 = 3 + (5 + 8 characters) + 2.
    ASSERT_EQ(date.size(), 18u);
    EXPECT_EQ(Chars(date, 8, 8), "06152024");
}

TEST_F(Board, PressureOffsetIsSignedAndMovesTheBarometricReading) {
    // Three value bytes 0xFFFF6A read as a signed 24-bit number are 0xFFFF6A - 2^24 = -150, the
    // offset the pressure reading then shows.
    EXPECT_EQ(BoardTx(BoardFrame({0x35, 0x01, 127, 242, 3, 0xFF, 0xFF, 0x6A})), kAcknowledge);
    const auto offset = BoardTx(ReadFrame(127, 242));
    ASSERT_EQ(offset.size(), 13u);
    EXPECT_EQ(std::vector<int>(offset.begin() + 7, offset.begin() + 11), (std::vector<int>{3, 0xFF, 0xFF, 0x6A}));

    const auto pressure = BoardTx(ReadFrame(127, 6));
    ASSERT_EQ(pressure.size(), 12u);
    EXPECT_EQ(pressure[7], 2);
    // The reading is a two-byte value after length byte 2: 10132 moved by the -150 offset gives
    // 9982.
    EXPECT_EQ(pressure[8] * 256 + pressure[9], 10132 - 150);
}

TEST_F(Board, OvenAttributesHaveTheSizesTheReadersCount) {
    EXPECT_EQ(BoardTx(ReadFrame(127, 5)).size(), 12u);
    const auto oven = BoardTx(ReadFrame(112, 23));
    ASSERT_EQ(oven.size(), 13u);
    EXPECT_EQ(oven[7], 3);
    // A 24-bit value in hundredths of a kelvin: 35.0 °C needs (35 + 273.15) × 100 = 30815.
    EXPECT_NEAR(((oven[8] << 16) | (oven[9] << 8) | oven[10]) / 100.0 - 273.15, 35.0, 0.01);
    EXPECT_EQ(BoardTx(ReadFrame(112, 42)).size(), 12u);
    EXPECT_GT(BoardTx(ReadFrame(127, 83)).size(), 9u);
    EXPECT_EQ(BoardTx(BoardFrame({0x35, 0x01, 132, 1, 3, 0x00, 0x8D, 0xDB})), kAcknowledge);
}

TEST_F(Board, UnknownWritesAndBadSumsGetNoAnswer) {
    // Object 127, attribute 6 is the pressure read above; a write to it gets no reply at all.
    EXPECT_TRUE(BoardTx(BoardFrame({0x35, 0x01, 127, 6, 2, 0x27, 0x94})).empty()) << "read-only";
    auto broken = kReadTotalRuns;
    // Flipping the low bit of the last sum byte is enough for the board to drop the frame.
    broken.back() ^= 1;
    EXPECT_TRUE(BoardTx(broken).empty());
}

TEST_F(Board, RebootRequestAcknowledgesThenRestarts) {
    // A module write answers with empty data; 0x0004D2 is 1234.
    EXPECT_EQ(Tx("~23~20~05~20~02~0004D2~ck").data, "");
    EXPECT_EQ(BoardTx(BoardFrame({0x35, 0x01, 127, 241, 1, 0x55})), kAcknowledge);
    EXPECT_FALSE(link->IsOpen());
    // The restart takes the link down; after 10000 ms the board accepts a new connection.
    clock.Idle(10000);
    ASSERT_TRUE(Connect(2551));
    EXPECT_EQ(Tx("~23~20~02~20~01~9A").data, "000000") << "set-points start again from zero";
}

class Modules : public BenchFixture {
protected:
    void SetUp() override { UseDefault(); }
};

// Wire replaces the template's last two digits with a fresh checksum, so "ck" and "AA" both work.
TEST_F(Modules, NameAndSerialOfEveryPosition) {
    struct Case {
        const char* templ;
        const char* name;
    };
    const Case cases[] = {
        {"~23~20~02~10~01~AA", "SSL"},          {"~23~23~02~10~01~ck", "PTV"},
        {"~23~02~02~10~01~ck", "FID"},          {"~23~05~02~10~01~ck", "ECD"},
        {"~23~54~02~10~01~ck", "AUX PRESSURE"}, {"~23~55~02~10~01~ck", "AUX PRESSURE"},
        {"~23~50~02~10~01~ck", "AUX TEMP"},     {"~23~74~02~10~01~ck", "AOI"},
    };
    for (const auto& c : cases) {
        const Reply reply = Tx(c.templ);
        ASSERT_TRUE(reply.present) << c.templ;
        EXPECT_TRUE(reply.checksumOk) << c.templ;
        EXPECT_EQ(reply.group, 0x10);
        EXPECT_EQ(reply.type, 0x01);
        std::string text;
        // The reply data is hex digits; decoding them pair by pair gives the ASCII name.
        for (int b : HexBytes(reply.data))
            text.push_back(static_cast<char>(b));
        EXPECT_EQ(text, c.name) << c.templ;
    }
    EXPECT_EQ(Tx("~23~20~02~10~03~A8").data, "555331323330303130303031");  // "US1230010001"
}

TEST_F(Modules, EmptyPositionsStaySilentAndCostTheTimeout) {
    for (const char* templ : {"~23~22~02~10~01~ck", "~23~21~02~10~01~ck", "~23~04~02~10~01~ck",
                              "~23~51~02~10~01~ck", "~23~70~02~10~01~ck"}) {
        const auto before = clock.ElapsedMs();
        EXPECT_EQ(Raw(templ), "") << templ;
        // Each silent position costs exactly 500 ms of virtual time, the read's wait for the 0x0D.
        EXPECT_EQ(clock.ElapsedMs() - before, 500) << templ;
    }
}

TEST_F(Modules, AHeatedZoneKeepsItsSetPointAndState) {
    EXPECT_EQ(Tx("~23~50~02~18~01~ck").data, "007477") << "room temperature at power-up";
    // Three data bytes 00 8D DB set the zone's set-point, read back unchanged below.
    ASSERT_TRUE(Tx("~23~50~05~18~02~00~8D~DB~ck").present);
    EXPECT_EQ(Tx("~23~50~02~18~01~ck").data, "008DDB");
    ASSERT_TRUE(Tx("~23~50~03~18~04~02~ck").present);
    EXPECT_EQ(Tx("~23~50~02~18~03~ck").data, "01") << "any byte but 0 switches on";
    EXPECT_TRUE(Tx("~23~50~02~18~07~ck").present) << "the heater reads its temperature";
}

TEST_F(Modules, SerialNumberWriteIsKeptBlankPadded) {
    // Length 0x0E = 14 bytes: group, type and twelve characters; with the four other bytes the
    // frame has 18, which Parse checks as bytes[2] + 4.
    std::string templ = "~23~23~0E~10~04";
    for (char c : std::string("US9999      "))
        templ += "~" + TwoDigits(c);
    EXPECT_TRUE(Tx(templ + "~ck").present);
    EXPECT_EQ(Tx("~23~23~02~10~03~ck").data, "555339393939202020202020");
}

TEST_F(Modules, ReplyKeepsTheAddressAndAStaleTemplateChecksumDoesNotMatter) {
    // Wire replaces the stale 00 with the right checksum, so the reply still comes and echoes
    // address 0x20.
    const Reply reply = Tx("~23~20~02~28~01~00");
    EXPECT_TRUE(reply.present);
    EXPECT_EQ(reply.address, 0x20);
    EXPECT_EQ(reply.group, 0x28);
}

TEST_F(Modules, ABadChecksumFromTheProgramIsIgnored) {
    // Sent raw so that Wire cannot correct the checksum; the instrument drops the frame and
    // InputUntil returns empty.
    link->Output("\x02" "2320021001AB\r");
    EXPECT_EQ(link->InputUntil(255, 0x0D), "");
}

struct FaultCase {
    const char* name;
    const char* faults;
};

class Faults : public BenchFixture {
protected:
    // Two modules and a pressure meter on link "p" that goes silent after two answers; the faults
    // JSON is spliced in as given. Use connects on 2551 afterwards.
    void UseFaults(const std::string& faults) {
        Use(R"({"modules": [{"position": "front inlet", "kind": "SSL"},
                            {"position": "front detector", "kind": "FID"}],
                "instruments": {"pressureMeter": {"link": "p", "silentAfter": 2}},
                "faults": )" + faults + "}");
    }
};

TEST_F(Faults, SilentModuleNeverAnswers) {
    UseFaults(R"({"silentPositions": ["front detector"]})");
    EXPECT_EQ(Raw("~23~02~02~10~01~ck"), "");
    EXPECT_TRUE(Tx("~23~20~02~10~01~ck").present);
}

TEST_F(Faults, BadChecksumEveryThirdReply) {
    UseFaults(R"({"badChecksumEvery": 3})");
    std::vector<bool> ok;
    for (int i = 0; i < 6; ++i)
        ok.push_back(Tx("~23~20~02~18~01~A2").checksumOk);
    // The fault counts replies, so every third one carries a bad checksum.
    EXPECT_EQ(ok, (std::vector<bool>{true, true, false, true, true, false}));
}

TEST_F(Faults, WrongGroupByteNamesAnotherGroup) {
    UseFaults(R"({"wrongGroupEvery": 1})");
    const Reply reply = Tx("~23~20~02~18~01~A2");
    // The instrument recomputes the checksum over the wrong group, so only the group byte betrays
    // it (0x10 instead of 0x18).
    EXPECT_TRUE(reply.checksumOk) << "the checksum still fits the wrong group";
    EXPECT_EQ(reply.group, 0x10);
}

TEST_F(Faults, ConnectionDropsAfterTheNthFrameAndTheBenchCarriesOn) {
    UseFaults(R"({"dropConnectionAfter": 3})");
    EXPECT_TRUE(Tx("~23~20~02~10~01~ck").present);
    EXPECT_TRUE(Tx("~23~20~02~10~01~ck").present);
    EXPECT_TRUE(Tx("~23~20~02~10~01~ck").present) << "the third reply still arrives";
    // The link closes right after the third reply, and Raw on it gets nothing until a reconnect.
    EXPECT_FALSE(link->IsOpen());
    EXPECT_EQ(Raw("~23~20~02~10~01~ck"), "");
    ASSERT_TRUE(Connect(2551));
    EXPECT_TRUE(Tx("~23~20~02~10~01~ck").present);
}

TEST_F(Faults, BoardReadRepliesAreSpoiltAsAsked) {
    // The date read; the sound reply is 21 00 0D 45 01 86 71 08 "06152024" and its sum.
    const std::vector<int> sound = BoardFrame({0x45, 0x01, 134, 113, 8, '0', '6', '1', '5', '2', '0', '2', '4'});
    // Reloads the bench for each fault, so counters and the connection start fresh each time.
    const auto spoilt = [this](const char* fault) {
        UseFaults(std::string(R"({"boardReadReplies": ")") + fault + "\"}");
        return BoardTx(ReadFrame(134, 113));
    };
    EXPECT_EQ(spoilt("sound"), sound);
    std::vector<int> wrongSum = sound;
    wrongSum.back() ^= 0x01;
    EXPECT_EQ(spoilt("badChecksum"), wrongSum);
    const auto serial = spoilt("serialItem");
    EXPECT_EQ(Head(serial, 7), (std::vector<int>{0x21, 0x00, 17, 0x45, 0x01, 134, 112}));
    // Rebuilding the frame from its own payload reproduces it, so length and sum fit the
    // substituted item.
    EXPECT_EQ(serial, BoardFrame(std::vector<int>(serial.begin() + 3, serial.end() - 2))) << "a consistent frame";
    std::vector<int> longLength = sound;
    // Only the length byte changes; payload and sum stay those of the sound reply.
    longLength[2] = 200;
    EXPECT_EQ(spoilt("longLength"), longLength);
    std::vector<int> shortLength = sound;
    shortLength[2] -= 1;
    EXPECT_EQ(spoilt("shortLength"), shortLength);
    const auto garbage = spoilt("garbage");
    ASSERT_FALSE(garbage.empty());
    EXPECT_NE(garbage.front(), 0x21);
    // The last bench loaded spoils only read replies; the write still gets the plain
    // acknowledgement.
    EXPECT_EQ(BoardTx(kResetTotalRuns), kAcknowledge) << "writes are answered soundly";
}

TEST_F(Faults, ClientVanishingMidFrameLeavesTheBenchRunning) {
    UseFaults("{}");
    // Half a module frame and a stray board byte, then the client goes away.
    link->Output("\x02" "232002");
    link->OutputByte(0x21);
    link->CloseConnection();
    ASSERT_TRUE(Connect(2551));
    EXPECT_TRUE(Tx("~23~20~02~10~01~ck").present);
}

TEST_F(Faults, MeterStopsAnsweringAfterItsCount) {
    UseFaults("{}");
    MakeSerial();
    auto meter = Port("p");
    int answers = 0;
    for (int i = 0; i < 4; ++i) {
        meter->ReadAll();
        meter->Write("VAL?\r");
        clock.Idle(200);
        // A full answer is taken as any read of at least 30 characters; with silentAfter 2 only
        // the first two of four requests get one.
        answers += meter->ReadAll().size() >= 30;
    }
    EXPECT_EQ(answers, 2);
}

}  // namespace
}  // namespace benchcal::sim::testing
