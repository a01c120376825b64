// The transfers of many frames: the converter polynomial and the gas
// channels' calibration tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "detector_peers.h"
#include "detectors/detector_commands.h"
#include "core/numtext.h"
#include "protocol/encoding.h"
#include "protocol/hex.h"

namespace benchcal {
namespace {

using C = DetectorChannel;
using testing::DetectorPeers;
namespace dk = detector_kind;

// Element k goes out with index 4 - k, so 1 travels first as 043F800000 and -3 last as 00C0400000
// (IEEE singles). The 1.234568e-05 element also checks that small values survive the single's hex
// form.
constexpr AdPolynomial kCoefficients{1, -0.5f, 0.25f, 1.234568e-05f, -3};

// A fresh peer set for every test. s must be declared after p, because members are initialised in
// declaration order and s binds to p.s.
struct Transfers : ::testing::Test {
    DetectorPeers p;
    testing::PeerSession& s = p.s;
};

// Modules that keep some coefficients off by a little from what they are
// sent: index to the error.
void Skew(DetectorPeers& peers, std::map<int, float> errors) {
    // The responder below replaces the peer's normal answering for every frame sent from now on,
    // so Skew must be called before the write under test.
    testing::PeerSession& s = peers.s;
    s.link.Respond([&s, errors](const std::string& sent) {
        const auto frame = testing::ParseSentFrame(sent);
        // Only coefficient writes (group 38, code 18) are altered; reads and every other frame
        // reach the peer unchanged.
        if (!frame || frame->group != 0x38 || frame->type != 0x18)
            return s.peer.Answer(sent);
        // The first two data digits are the coefficient index; an unparseable index counts as 0.
        const auto error = errors.find(ParseHexByte(frame->data.substr(0, 2)).value_or(0));
        if (error == errors.end())
            return s.peer.Answer(sent);
        // Decodes the sent single and adds the error. For example, index 2 carries 0.25, and an
        // error of -2e-6 leaves the module holding 0.249998.
        const double kept = LeadingNumber(HexToSingle(frame->data.substr(2))) + error->second;
        // The skewed value is rendered to nine digits before re-encoding, so an error as small as
        // 5e-7 is not rounded away.
        const std::string digits = frame->data.substr(0, 2) + SingleToHex(Str(kept, 9));
        std::string altered = sent;
        // Overwrites the data in place, starting where it appears in the sent text, so the peer
        // stores the skewed value and the later read-back sees it.
        altered.replace(sent.find(frame->data), digits.size(), digits);
        return s.peer.Answer(altered);
    });
}

TEST_F(Transfers, PolynomialGoesConstantTermFirstWithIndexFour) {
    ASSERT_EQ(WriteAdPolynomial(s.gc, dk::kFid, 1, kCoefficients), 0);
    const std::vector<std::string> frames = p.FramesSince(0);
    // Five coefficient writes followed by five read-backs for verification.
    ASSERT_EQ(frames.size(), 10u);
    // Address 03, length 07, group 38, code 18, index, the single.
    const char* written[] = {"043F800000", "03BF000000", "023E800000", "01374F204B", "00C0400000"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(frames[i].substr(0, 10), "2303073818") << i;
        EXPECT_EQ(frames[i].substr(10, 10), written[i]) << i;
        // The read-backs use code 17 and go in the same order as the writes, from index 4 down to
        // 0.
        EXPECT_EQ(frames[5 + i].substr(0, 12), "2303033817" + HexByte(static_cast<unsigned>(4 - i))) << i;
    }
    // 100 ms after each coefficient; the reads cost nothing here.
    EXPECT_EQ(s.clock.ElapsedMs(), 500);

    AdPolynomial read{};
    EXPECT_EQ(ReadAdPolynomial(s.gc, dk::kFid, 1, read), 0);
    EXPECT_EQ(read, kCoefficients);
    // Reading the polynomial leaves the session expecting replies with the single last.
    EXPECT_EQ(s.session.ReplyFormat, reply_format::kSingleLast);
}

// A coefficient of ten or more loses digits to its seven-digit text; the
// module holds what it was told, and that verifies.
TEST_F(Transfers, LargeCoefficientsVerifyAgainstWhatWasSent) {
    const AdPolynomial large{123.456789f, -98.7654321f, 12.3456789f, 0.5f, -1};
    EXPECT_EQ(WriteAdPolynomial(s.gc, dk::kFid, 0, large), 0);
    // Ten frames means no second round: verification compares against the value as sent, not
    // against the float given.
    EXPECT_EQ(p.FramesSince(0).size(), 10u) << "one round";
}

TEST_F(Transfers, PolynomialReadStopsAtTheFirstFailure) {
    ASSERT_EQ(WriteAdPolynomial(s.gc, dk::kPdd, 0, kCoefficients), 0);
    // With one try, the failure below is not repeated.
    s.session.RetryCount = 1;
    s.peer.FailBlock(0x0C, 2);
    // The 9s show which coefficients the failed read left untouched.
    AdPolynomial read{9, 9, 9, 9, 9};
    // Clears the writes so that only the read's frames are counted.
    s.peer.ClearSent();
    EXPECT_EQ(ReadAdPolynomial(s.gc, dk::kPdd, 0, read), -1);
    EXPECT_EQ(read, (AdPolynomial{1, -0.5f, 9, 9, 9}));
    // Two good reads and the failed third; nothing is asked after the failure.
    EXPECT_EQ(s.peer.Sent().size(), 3u);
}

// Each coefficient must read back within 1e-6 of its value; errors of
// opposite sign do not cancel.
TEST(PolynomialVerify, EveryCoefficientWithinItsTolerance) {
    // frames is 10 per write round; a failing write uses all RetryCount rounds, and a passing one
    // stops after the first.
    struct Case {
        std::map<int, float> errors;
        int status;
        std::size_t frames;
    } cases[] = {
        {{{2, -2e-6f}}, -1, 2 * 10},
        {{{3, 5e-6f}, {1, -5e-6f}}, -1, 2 * 10},
        {{{2, 5e-7f}}, 0, 10},
    };
    for (const Case& c : cases) {
        DetectorPeers peers;
        // Two rounds, so a failing case sends 2 x 10 frames.
        peers.s.session.RetryCount = 2;
        Skew(peers, c.errors);
        EXPECT_EQ(WriteAdPolynomial(peers.s.gc, dk::kNpd, 0, kCoefficients), c.status);
        EXPECT_EQ(peers.FramesSince(0).size(), c.frames);
    }
}

TEST_F(Transfers, PolynomialOnlyWhereTheKindHasOneAndOnlyFiniteCoefficients) {
    AdPolynomial read{};
    // Kinds that have no polynomial refuse both directions.
    for (int kind : {dk::kGdi, dk::kEcd, dk::kTcd, 6}) {
        EXPECT_EQ(WriteAdPolynomial(s.gc, kind, 0, kCoefficients), -1);
        EXPECT_EQ(ReadAdPolynomial(s.gc, kind, 0, read), -1);
    }
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        AdPolynomial coefficients = kCoefficients;
        // A non-finite value at one index rejects the whole polynomial, even for a kind that has
        // one.
        coefficients[3] = bad;
        EXPECT_EQ(WriteAdPolynomial(s.gc, dk::kFpd, 0, coefficients), -1);
    }
    // Every refusal above happens before anything is sent.
    EXPECT_TRUE(s.peer.Sent().empty());
}

// Entry i holds 250 x i; the largest, 255 x 250 = 63750, still fits the two-byte field.
CalibrationTable Ramp() {
    CalibrationTable table{};
    for (int i = 0; i < kTableSize; ++i)
        table[static_cast<std::size_t>(i)] = static_cast<float>(i * 250);
    return table;
}

TEST_F(Transfers, TableTravelsInSixteenBlocksOfTwoByteEntries) {
    std::vector<std::string> statuses;
    s.session.StatusText = "Sending table";
    // Records the status text as it stands when each block is sent.
    s.link.Respond([&](const std::string& sent) {
        statuses.push_back(s.session.StatusText);
        return s.peer.Answer(sent);
    });
    ASSERT_EQ(WriteDetectorCalTable(s.gc, dk::kFpd, C::Gas2, 1, Ramp()), 0);
    const std::vector<std::string> frames = p.FramesSince(0);
    // 256 entries in blocks of 16.
    ASSERT_EQ(frames.size(), 16u);
    // Block 3: address 0B, length 23, group 28, code 18, then entry 48 (12000 = 2EE0).
    EXPECT_EQ(frames[3].substr(0, 16), "230B232818032EE0");
    // 5 header bytes, 33 data bytes (the block number and 16 two-byte entries) and one more byte,
    // two hex digits each.
    EXPECT_EQ(frames[3].size(), 2u * (5 + 33 + 1));
    // 200 ms after each block.
    EXPECT_EQ(s.clock.ElapsedMs(), 16 * 200);
    EXPECT_EQ(statuses.front(), "Sending table - block 1 of 16");
    EXPECT_EQ(statuses.back(), "Sending table - block 16 of 16");
    // The block suffix is only added while sending; the original status text is restored
    // afterwards.
    EXPECT_EQ(s.session.StatusText, "Sending table");

    CalibrationTable read{};
    EXPECT_EQ(ReadDetectorCalTable(s.gc, dk::kFpd, C::Gas2, 1, read), 0);
    EXPECT_EQ(read, Ramp());
}

TEST_F(Transfers, TableReadKeepsTheBlocksThatAnswered) {
    ASSERT_EQ(WriteDetectorCalTable(s.gc, dk::kGdi, C::Gas3, 0, Ramp()), 0);
    s.session.RetryCount = 1;
    // Only block 5's read fails; unlike the polynomial read, the table read goes on past the
    // failure.
    s.peer.FailBlock(0x0E, 5);
    CalibrationTable read{};
    read.fill(-1);
    EXPECT_EQ(ReadDetectorCalTable(s.gc, dk::kGdi, C::Gas3, 0, read), -1);
    const CalibrationTable ramp = Ramp();
    int kept = 0;
    for (std::size_t i = 0; i < read.size(); ++i)
        kept += read[i] == ramp[i] ? 1 : 0;
    // The other 15 blocks x 16 entries = 240.
    EXPECT_EQ(kept, 240);
    // The failed block's entries keep the -1 they had before the read.
    EXPECT_EQ(read[5 * kTableBlock], -1.0f);
}

TEST_F(Transfers, UploadStopsAtTheFirstFailedBlock) {
    s.session.RetryCount = 1;
    // Block 3's upload fails, so blocks 0 to 3 go out (four frames) and nothing follows.
    s.peer.FailBlock(0x04, 3);
    EXPECT_EQ(WriteDetectorCalTable(s.gc, dk::kEcd, C::Gas1, 0, Ramp()), -1);
    EXPECT_EQ(s.peer.Sent().size(), 4u);
}

// An entry that does not fit two bytes would be cut to its low digits:
// the table is refused before any block goes out.
TEST_F(Transfers, TableWithAnEntryOutsideItsFieldSendsNothing) {
    struct Case {
        float entry;
        std::size_t messages;
    } cases[] = {{-1, 1}, {65536, 1}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        CalibrationTable table = Ramp();
        table[200] = c.entry;
        // The message count is taken relative to the count before each case, because s.op keeps
        // messages across cases.
        const std::size_t before = s.op.MessageTexts().size();
        EXPECT_EQ(WriteDetectorCalTable(s.gc, dk::kNpd, C::Gas1, 0, table), -1) << c.entry;
        EXPECT_EQ(s.op.MessageTexts().size() - before, c.messages) << c.entry;
    }
    // No case sent any block.
    EXPECT_TRUE(s.peer.Sent().empty());
    CalibrationTable widest{};
    widest.fill(65535);
    EXPECT_EQ(WriteDetectorCalTable(s.gc, dk::kNpd, C::Gas1, 0, widest), 0);
    // Characters 12 to 19 are the first two entries, after the 10-character header and the block
    // byte.
    EXPECT_EQ(p.FramesSince(0).front().substr(12, 8), "FFFFFFFF");
}

TEST_F(Transfers, NoTablesWhereThereIsNoGasChannel) {
    // Each call names a channel that has no table for its kind, such as the FID's heater or the
    // TCD's second gas.
    CalibrationTable table{};
    EXPECT_EQ(WriteDetectorCalTable(s.gc, dk::kPdd, C::Gas1, 0, Ramp()), -1);
    EXPECT_EQ(ReadDetectorCalTable(s.gc, dk::kTcd, C::Gas2, 0, table), -1);
    EXPECT_EQ(WriteDetectorCalTable(s.gc, dk::kFid, C::Heater, 0, Ramp()), -1);
    EXPECT_TRUE(s.peer.Sent().empty());
}

}  // namespace
}  // namespace benchcal
