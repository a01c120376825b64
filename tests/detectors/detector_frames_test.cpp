// Every frame the detector command sets send, for every kind, position,
// channel and operation the kind has, against the list kept in
// data/detector_frames.txt: the rows may be rewritten, the bytes on the
// wire may not change.
#include <gtest/gtest.h>

#include "detector_peers.h"
#include "detectors/detector_commands.h"
#include "frame_log.h"
#include "protocol/encoding.h"

namespace benchcal {
namespace {

using testing::DetectorPeers;

// Pairs an operation with the name used in its log title.
struct Named {
    ChannelOp op;
    const char* name;
};
// Every read listed here is logged for each channel whose command set has an entry for it; the
// others are skipped.
constexpr Named kReads[] = {{ChannelOp::ReadSetpoint, "ReadSetpoint"},
                            {ChannelOp::ReadOnState, "ReadOnState"},
                            {ChannelOp::ReadActual, "ReadActual"},
                            {ChannelOp::ReadParamA, "ReadParamA"},
                            {ChannelOp::ReadParamB, "ReadParamB"},
                            {ChannelOp::ReadHeaterOffset, "ReadHeaterOffset"},
                            {ChannelOp::ReadPidProportional, "ReadPidProportional"},
                            {ChannelOp::ReadParamC, "ReadParamC"},
                            {ChannelOp::ReadParamD, "ReadParamD"}};
constexpr Named kWrites[] = {{ChannelOp::WriteSetpoint, "WriteSetpoint"},
                             {ChannelOp::WriteOnState, "WriteOnState"},
                             {ChannelOp::WriteParamA, "WriteParamA"},
                             {ChannelOp::WriteParamB, "WriteParamB"},
                             {ChannelOp::WriteHeaterOffset, "WriteHeaterOffset"},
                             {ChannelOp::WritePidProportional, "WritePidProportional"},
                             {ChannelOp::WriteParamC, "WriteParamC"},
                             {ChannelOp::WriteParamD, "WriteParamD"}};
// Channels are walked as the numbers 1 up to CalibrationCommand's value. Each number is cast back
// to DetectorChannel.
constexpr int kLastChannel = static_cast<int>(DetectorChannel::CalibrationCommand);

// Side 1 is "back" and any other side is "front". For example, a front FID read gives "FID front
// channel 2 ReadActual".
std::string Title(int kind, int side, const std::string& what) {
    return DetectorKindName(kind) + (side == 1 ? " back " : " front ") + what;
}

// A read that succeeds logs the reply format it set.
void LogChannelOperations(testing::FrameLog& log, testing::PeerSession& s, int kind, int side) {
    const ChannelCommandSet& commands = *DetectorCommandSet(kind);
    for (int number = 1; number <= kLastChannel; ++number) {
        const auto channel = static_cast<DetectorChannel>(number);
        const std::string prefix = "channel " + std::to_string(number) + " ";
        for (const Named& read : kReads)
            if (commands.Find(read.op, number) != nullptr)
                log.Case(Title(kind, side, prefix + read.name), [&] {
                    float value = 0;
                    const int status = DetectorRead(s.gc, kind, read.op, channel, side, value);
                    return status == 0 ? s.session.ReplyFormat : status;
                });
        for (const Named& write : kWrites)
            if (commands.Find(write.op, number) != nullptr)
                log.Case(Title(kind, side, prefix + write.name),
                         [&] { return DetectorWrite(s.gc, kind, write.op, channel, side, 1); });
        // The table upload and read are logged only for channels that have a table-write command.
        if (commands.Find(ChannelOp::WriteCalTable, number) == nullptr)
            continue;
        CalibrationTable table{};
        // Entries 0, 257, 514 and so on, each one different, so a byte moved within the upload
        // shows up in the frames.
        for (int i = 0; i < kTableSize; ++i)
            table[static_cast<std::size_t>(i)] = static_cast<float>(i * 257);
        log.Case(Title(kind, side, prefix + "table upload"),
                 [&] { return WriteDetectorCalTable(s.gc, kind, channel, side, table); });
        // The read goes back into the same table and overwrites it. Only the frames are compared.
        log.Case(Title(kind, side, prefix + "table read"),
                 [&] { return ReadDetectorCalTable(s.gc, kind, channel, side, table); });
    }
}

void LogPolynomial(testing::FrameLog& log, testing::PeerSession& s, int kind, int side) {
    // Fixed coefficients with mixed signs and magnitudes. The read below overwrites them.
    AdPolynomial coefficients{1.5f, -0.25f, 0.125f, -3.5e-3f, 2.5e-5f};
    log.Case(Title(kind, side, "A/D polynomial write"),
             [&] { return WriteAdPolynomial(s.gc, kind, side, coefficients); });
    log.Case(Title(kind, side, "A/D polynomial read"),
             [&] { return ReadAdPolynomial(s.gc, kind, side, coefficients); });
}

TEST(DetectorFrames, EveryOperationSendsTheKeptBytes) {
    DetectorPeers peers;
    // Set once, before the log is made, so every case runs with the same retry count.
    peers.s.session.RetryCount = 2;
    testing::FrameLog log(peers.s);
    // Every kind the peers offer, on side 0 and on side 1, all in one log.
    for (int kind : DetectorPeers::kKinds)
        for (int side : {0, 1}) {
            LogChannelOperations(log, peers.s, kind, side);
            LogPolynomial(log, peers.s, kind, side);
        }
    // All logged lines are compared with the kept list at once, after every kind and side has run.
    testing::ExpectKeptLines(DETECTOR_FRAMES_FILE, log.Lines(), "detector_frames.actual.txt");
}

}  // namespace
}  // namespace benchcal
