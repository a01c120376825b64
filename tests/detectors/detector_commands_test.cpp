// The detector command sets against modules in process: the bytes each
// kind sends, how its replies decode, and how writes are confirmed.
#include <gtest/gtest.h>

#include <functional>

#include "detector_peers.h"
#include "detectors/detector_commands.h"
#include "protocol/encoding.h"

namespace benchcal {
namespace {

using C = DetectorChannel;
using testing::DetectorPeers;
namespace dk = detector_kind;

// DetectorPeers provides modules in process at each kind's address. s refers into it, so every
// test uses the same peer, link, clock, session and gc as the commands under test.
struct DetectorCommands : ::testing::Test {
    DetectorPeers p;
    testing::PeerSession& s = p.s;
};

// What an action sends, as the frames' digits between 0x02 and 0x0D, and
// what it returns.
struct ByteCase {
    // Label printed with any mismatch.
    const char* what;
    // Runs against the session's instrument and returns the status compared with status.
    std::function<int(Instrument&)> action;
    int status;
    // Expected frames, in order, sent from the start of the action.
    std::vector<std::string> frames;
};

// Cases share one session, so the FPD offset set above stays for both FPD cases. Most writes
// expect two frames: the write and its read-back. The back FPD case expects -1 after the same two
// frames, because the module it reaches was not given a matching offset.
TEST_F(DetectorCommands, FramesCarryTheEncodedValueToTheAddressedPosition) {
    // Named once for the three offset cases.
    constexpr auto kOffset = ChannelOp::WriteHeaterOffset;
    // The front FPD shows -0.3 °C where its zone-2 offset reads back.
    s.peer.At(0x0A)->Set(0x38, 0x08, "FFE2");
    const ByteCase cases[] = {
        {"FID heater set-point 90 °C in kelvin hundredths",
         [](Instrument& gc) { return DetectorWrite(gc, dk::kFid, ChannelOp::WriteSetpoint, C::Heater, 0, 90); }, 0,
         {"2302051802008DDB54", "2302021801C0"}},
        {"FID back heater offset -0.5 °C, one attempt",
         [=](Instrument& gc) { return DetectorWrite(gc, dk::kFid, kOffset, C::Heater, 1, -0.5); }, 0,
         {"2303041809FFCEE8", "2303021808B8"}},
        {"GDI flow set-point 50 ml/min in three bytes",
         [](Instrument& gc) { return DetectorWrite(gc, dk::kGdi, ChannelOp::WriteSetpoint, C::Gas1, 0, 50); }, 0,
         {"230E0520020013880D", "230E022001AC"}},
        {"FID flow set-point 50 ml/min in two bytes",
         [](Instrument& gc) { return DetectorWrite(gc, dk::kFid, ChannelOp::WriteSetpoint, C::Gas1, 0, 50); }, 0,
         {"230204200213881A", "2302022001B8"}},
        {"NPD back air actual",
         [](Instrument& gc) {
             // Only the status and the frame matter here; the value read is discarded.
             float value = 0;
             return DetectorRead(gc, dk::kNpd, ChannelOp::ReadActual, C::Gas2, 1, value);
         }, 0,
         {"2307022807A5"}},
        {"GDI parameter D at the channel's group, front channel 1 and back channel 2",
         [](Instrument& gc) {
             float value = 0;
             // Returns the sum of both statuses; the case expects 0 and the two frames in order.
             return ReadParamD(gc, C::Gas1, 0, value) + ReadParamD(gc, C::Gas2, 1, value);
         }, 0,
         {"230E02201F8E", "230F02281F85"}},
        {"ECD reference current 0.5 nA in tenths, one attempt",
         [](Instrument& gc) { return WriteRefCurrOnce(gc, 0, 0.5); }, 0, {"23040338020597", "23040238019E"}},
        {"ECD pulse amplitude 13 V",
         [](Instrument& gc) { return WritePulseAmpl(gc, 0, 13); }, 0, {"230403381A0D77", "230402381986"}},
        {"ECD pulse width 0.5 µs",
         [](Instrument& gc) { return WritePulseWidth(gc, 0, 0.5); }, 0, {"23040338200579", "230402381F80"}},
        {"FPD zone-2 offset -0.3 °C, read back through the signal group",
         [=](Instrument& gc) { return DetectorWrite(gc, dk::kFpd, kOffset, C::HeaterZone2, 0, -0.3); }, 0,
         {"230A041839FFE29D", "230A02380891"}},
        {"the back FPD, whose signal group shows another offset",
         [=](Instrument& gc) { return DetectorWrite(gc, dk::kFpd, kOffset, C::HeaterZone2, 1, -0.3); }, -1,
         {"230B041839FFE29C", "230B02380890"}},
        {"ECD calibration command: the transaction's result only",
         [](Instrument& gc) { return WriteCalibrationCommand(gc, 0, 3); }, 0, {"23040338260375"}},
        {"ECD cell parameters in their order",
         [](Instrument& gc) {
             // Its result is not checked. The six frames pair up as the reference current, pulse
             // amplitude and pulse width writes, each followed by its read-back.
             ExecuteParamSet(gc, 1, 0.5, 13, 1);
             return 0;
         },
         0,
         {"23050338020596", "23050238019D", "230503381A0D76", "230502381985", "23050338200A73", "230502381F7F"}},
    };
    for (const ByteCase& c : cases) {
        // The count is taken before each action, so FramesSince compares only that action's
        // frames.
        const std::size_t before = s.link.Sent().size();
        EXPECT_EQ(c.action(s.gc), c.status) << c.what;
        EXPECT_EQ(p.FramesSince(before), c.frames) << c.what;
    }
}

// The value each read hands back from the digits a module answers with.
TEST_F(DetectorCommands, EachReadDecodesItsKindsReply) {
    // One reply to decode: kind, operation, channel at position 0, the group and type the request
    // must address, the reply digits stored there, and the float expected.
    struct Case {
        int kind;
        ChannelOp op;
        C channel;
        int group, type;
        const char* data;
        float value;
    } cases[] = {
        {dk::kNpd, ChannelOp::ReadActual, C::Gas2, 0x28, 0x07, "9C40", 400},
        // Through the signed reading of the other channels 9C40 is negative.
        {dk::kNpd, ChannelOp::ReadActual, C::Gas1, 0x20, 0x07, "9C40", -255.36f},
        {dk::kFpd, ChannelOp::ReadActual, C::Gas2, 0x28, 0x07, "9C40", 400},
        {dk::kFid, ChannelOp::ReadSetpoint, C::Heater, 0x18, 0x01, "008DDB", 90},
        {dk::kFid, ChannelOp::ReadHeaterOffset, C::Heater, 0x18, 0x08, "FFCE", -0.5f},
        {dk::kTcd, ChannelOp::ReadActual, C::Heater, 0x18, 0x07, "0046", 70},
        {dk::kEcd, ChannelOp::ReadActual, C::Heater, 0x18, 0x07, "008DDB", 90},
        {dk::kFpd, ChannelOp::ReadActual, C::HeaterZone2, 0x18, 0x37, "008DDB", 90},
        {dk::kGdi, ChannelOp::ReadSetpoint, C::TemperatureParam, 0x18, 0x27, "0106F3", 400},
        {dk::kEcd, ChannelOp::ReadSetpoint, C::RefCurr, 0x38, 0x01, "05", 0.5f},
        {dk::kEcd, ChannelOp::ReadSetpoint, C::PulseAmpl, 0x38, 0x19, "0D", 13},
        {dk::kEcd, ChannelOp::ReadSetpoint, C::PulseWidth, 0x38, 0x1F, "0A", 1},
        {dk::kEcd, ChannelOp::ReadActual, C::CellFrequency, 0x38, 0x1E, "0186A0", 1000},
        {dk::kEcd, ChannelOp::ReadActual, C::CalibrationCommand, 0x38, 0x25, "0302", 302},
        {dk::kEcd, ChannelOp::ReadActual, C::SignalFrequency, 0x38, 0x1D, "0186A0", 1000},
        {dk::kTcd, ChannelOp::ReadActual, C::SignalFrequency, 0x38, 0x19, "1388", 50},
        {dk::kFid, ChannelOp::ReadActual, C::SignalFrequency, 0x38, 0x19, "3D09", 156250},
        {dk::kPdd, ChannelOp::ReadActual, C::SignalFrequency, 0x38, 0x19, "3D09", 156250},
        {dk::kFid, ChannelOp::ReadActual, C::SignalLevel, 0x38, 0x0B, "4120000000", 10},
        {dk::kGdi, ChannelOp::ReadActual, C::AdScale, 0x38, 0x23, "3F800000", 1},
        {dk::kGdi, ChannelOp::ReadActual, C::AdOffset, 0x38, 0x25, "BF000000", -0.5f},
        {dk::kGdi, ChannelOp::ReadSetpoint, C::InputRange, 0x38, 0x21, "02", 2},
        {dk::kGdi, ChannelOp::ReadParamC, C::Gas3, 0x30, 0x21, "001388", 50},
        {dk::kGdi, ChannelOp::ReadParamD, C::Gas1, 0x20, 0x1F, "01", 1},
        {dk::kFid, ChannelOp::ReadPidProportional, C::Gas2, 0x28, 0x08, "061A80", 400000},
        {dk::kNpd, ChannelOp::ReadActual, C::Manifold, 0x18, 0x19, "7284", 20.01f},
    };
    // The address comes from the kind's command set, so each case's data sits where that kind's
    // read goes.
    for (const Case& c : cases) {
        const int address = DetectorCommandSet(c.kind)->Address();
        s.peer.At(address)->Set(c.group, c.type, c.data);
        // Preset to a value no case expects, so a read that leaves value unchanged fails the
        // comparison.
        float value = -1234;
        // A successful read sends exactly one request with no retry, and that request must carry
        // the case's group and type.
        const std::size_t before = s.peer.Sent().size();
        EXPECT_EQ(DetectorRead(s.gc, c.kind, c.op, c.channel, 0, value), 0) << c.data;
        EXPECT_EQ(value, c.value) << "kind " << c.kind << " group " << c.group << " type " << c.type;
        ASSERT_EQ(s.peer.Sent().size(), before + 1);
        EXPECT_EQ(s.peer.Sent().back().group, c.group);
        EXPECT_EQ(s.peer.Sent().back().type, c.type);
    }
}

// With RetryCount 1, each failed read makes a single attempt. Each kind unplugs its own address,
// and value must stay 123 after both the channel read and the signal-level read.
TEST_F(DetectorCommands, FailedReadLeavesTheValueInEveryKind) {
    s.session.RetryCount = 1;
    for (int kind : DetectorPeers::kKinds) {
        s.peer.Unplug(DetectorCommandSet(kind)->Address());
        float value = 123;
        EXPECT_NE(DetectorRead(s.gc, kind, ChannelOp::ReadSetpoint, C::Heater, 0, value), 0);
        EXPECT_EQ(value, 123.0f) << kind;
        EXPECT_NE(ReadSignalLevel(s.gc, kind, 0, value), 0);
        EXPECT_EQ(value, 123.0f) << kind;
    }
}

// Unsupported operation and channel pairs, and kinds 0 and 6, return -1 from both read and write
// before any frame is built.
TEST_F(DetectorCommands, WhatAKindDoesNotHaveSendsNothing) {
    struct Case {
        int kind;
        ChannelOp op;
        C channel;
    } cases[] = {
        {dk::kEcd, ChannelOp::ReadSetpoint, C::Gas2},      {dk::kTcd, ChannelOp::ReadParamA, C::Gas3},
        {dk::kFpd, ChannelOp::ReadOnState, C::Gas3},       {dk::kPdd, ChannelOp::ReadSetpoint, C::Gas1},
        {dk::kPdd, ChannelOp::ReadHeaterOffset, C::Heater}, {dk::kPdd, ChannelOp::ReadActual, C::Manifold},
        {dk::kGdi, ChannelOp::WritePidProportional, C::Gas1}, {dk::kTcd, ChannelOp::ReadPidProportional, C::Gas1},
        {dk::kFid, ChannelOp::ReadParamC, C::Gas1},        {dk::kFid, ChannelOp::ReadSetpoint, C::HeaterZone2},
        {dk::kFid, ChannelOp::ReadSetpoint, C::InputRange}, {dk::kNpd, ChannelOp::ReadActual, C::CellFrequency},
        {6, ChannelOp::ReadSetpoint, C::Heater},           {0, ChannelOp::ReadSetpoint, C::Heater},
    };
    for (const Case& c : cases) {
        float value = 0;
        EXPECT_EQ(DetectorRead(s.gc, c.kind, c.op, c.channel, 0, value), -1) << c.kind;
        EXPECT_EQ(DetectorWrite(s.gc, c.kind, c.op, c.channel, 0, 1), -1) << c.kind;
    }
    // Checked after the loop, so it covers all 28 calls.
    EXPECT_TRUE(s.peer.Sent().empty());
    // Kind 6 has no command set at all, unlike the supported kinds whose addresses are used above.
    EXPECT_EQ(DetectorCommandSet(6), nullptr);
}

// 12.34 survives the field, so the write takes one write and one read-back. 12.345 does not, so
// each of the 3 rounds sends both frames and pauses 200 ms: 6 frames and 600 ms on the virtual
// clock.
TEST_F(DetectorCommands, WriteVerifiesOnlyWhatTheFieldCarries) {
    s.session.RetryCount = 3;
    EXPECT_EQ(DetectorWrite(s.gc, dk::kFid, ChannelOp::WriteSetpoint, C::Gas3, 0, 12.34), 0);
    EXPECT_EQ(s.peer.Sent().size(), 2u);
    s.peer.ClearSent();
    const auto start = s.clock.ElapsedMs();
    EXPECT_EQ(DetectorWrite(s.gc, dk::kFid, ChannelOp::WriteSetpoint, C::Gas3, 0, 12.345), -1);
    EXPECT_EQ(s.peer.Sent().size(), 2u * 3);
    EXPECT_EQ(s.clock.ElapsedMs() - start, 3 * 200);
}

// Decoded in double and compared as singles: 523.15 - 273.15 in single
// precision would not give 250.
TEST_F(DetectorCommands, TemperaturesVerifyExactly) {
    // Every kind at the back position, with fractional and negative values, must verify on the
    // read-back.
    for (double celsius : {250.0, 90.0, 37.37, 400.0, -20.5})
        for (int kind : DetectorPeers::kKinds)
            EXPECT_EQ(DetectorWrite(s.gc, kind, ChannelOp::WriteSetpoint, C::Heater, 1, celsius), 0)
                << kind << " " << celsius;
    // The FPD zone-2 heater and the temperature parameter verify through their own paths.
    EXPECT_EQ(DetectorWrite(s.gc, dk::kFpd, ChannelOp::WriteSetpoint, C::HeaterZone2, 0, 250), 0);
    EXPECT_EQ(WriteTemperatureParam(s.gc, 0, 250), 0);
}

// The pause before the read-back depends on kind and operation. ParamA takes 200 ms on FID but 100
// ms on NPD, and ECD takes 200 ms for RefCurr but 100 ms for RefCurrOnce.
TEST_F(DetectorCommands, EachKindPausesItsOwnTimeBeforeTheReadBack) {
    struct Case {
        int kind;
        ChannelOp op;
        C channel;
        double value;
        int pauseMs;
    } cases[] = {
        {dk::kFid, ChannelOp::WriteParamA, C::Heater, 1, 200}, {dk::kNpd, ChannelOp::WriteParamA, C::Heater, 1, 100},
        {dk::kGdi, ChannelOp::WriteParamA, C::Heater, 1, 200}, {dk::kEcd, ChannelOp::WriteParamA, C::Heater, 1, 100},
        {dk::kTcd, ChannelOp::WriteParamA, C::Heater, 1, 100}, {dk::kFpd, ChannelOp::WriteParamA, C::Heater, 1, 200},
        {dk::kPdd, ChannelOp::WriteParamA, C::Heater, 1, 200},
        {dk::kFid, ChannelOp::WritePidProportional, C::Gas1, 400000, 100},
        {dk::kFid, ChannelOp::WriteHeaterOffset, C::Heater, 1, 100},
        {dk::kGdi, ChannelOp::WriteHeaterOffset, C::Heater, 1, 100},
        {dk::kEcd, ChannelOp::WriteSetpoint, C::RefCurr, 1, 200},
        {dk::kEcd, ChannelOp::WriteSetpoint, C::RefCurrOnce, 1, 100},
        {dk::kFpd, ChannelOp::WriteParamB, C::HeaterZone2, 1, 200},
    };
    // Each write verifies in its first round, so the elapsed time equals exactly one pause.
    for (const Case& c : cases) {
        const auto start = s.clock.ElapsedMs();
        EXPECT_EQ(DetectorWrite(s.gc, c.kind, c.op, c.channel, 0, c.value), 0) << c.kind;
        EXPECT_EQ(s.clock.ElapsedMs() - start, c.pauseMs) << c.kind;
    }
}

// Every round encodes the value asked for, never the one read back.
TEST_F(DetectorCommands, EveryRoundSendsTheRequestedValue) {
    // Only the first reply differs from what was written, so round one fails and round two
    // succeeds. Both rounds' frames are identical, which shows the value sent stays the one
    // requested.
    int writes = 0;
    s.peer.At(0x04)->OnWrite([&](const std::string& data) { return ++writes == 1 ? std::string("0009") : data; });
    EXPECT_EQ(DetectorWrite(s.gc, dk::kEcd, ChannelOp::WriteParamA, C::Gas1, 0, 0.1), 0);
    EXPECT_EQ(p.FramesSince(0),
              (std::vector<std::string>{"2304042013000A98", "2304022012A5", "2304042013000A98", "2304022012A5"}));
}

// With RetryCount 5, WriteRefCurrOnce stops after one write and read-back pair, while WriteRefCurr
// spends all five rounds for 10 more frames.
TEST_F(DetectorCommands, OneAttemptWritesFailAtOnce) {
    s.session.RetryCount = 5;
    // The module keeps 0.4 nA.
    s.peer.At(0x05)->OnWrite([](const std::string&) { return std::string("04"); });
    EXPECT_EQ(WriteRefCurrOnce(s.gc, 1, 0.5), -1);
    EXPECT_EQ(s.peer.Sent().size(), 2u);
    EXPECT_EQ(WriteRefCurr(s.gc, 1, 0.5), -1);
    EXPECT_EQ(s.peer.Sent().size(), 2u + 2 * 5);
    // A negative value overflows its one-byte field: the message, no frame.
    s.peer.ClearSent();
    // The one-byte field cannot hold -1, so only an operator message is recorded and no frame goes
    // out.
    EXPECT_EQ(WritePulseWidth(s.gc, 0, -1), -1);
    EXPECT_TRUE(s.peer.Sent().empty());
    EXPECT_EQ(s.op.MessageTexts().size(), 1u);
}

}  // namespace
}  // namespace benchcal
