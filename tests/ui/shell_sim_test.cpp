// Identification, the serial numbers window and benchcal-cli unit against
// the virtual bench.
#include "bench/relay_box.h"
#include "cli/cli.h"
#include "protocol/identification.h"
#include "protocol/instrument.h"
#include "protocol/unit_data.h"
#include "sim/sim_link.h"
#include "sim/sim_serial.h"
#include "sim/virtual_bench.h"
#include "support/test_session.h"
#include "ui/app_session_control.h"
#include "ui/frmMain.h"
#include "ui/frmSerialNumbersandManufacturingDate.h"
#include "support/bench_ports.h"
#include "support/qt_app.h"
#include "support/borrowed.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <sstream>

namespace benchcal {
namespace {

using testing::App;
using testing::Child;

// The fixture wires the instrument to the simulated bench through a link that shares the session
// clock; each member is built from those declared above it.
class OnTheVirtualBench : public ::testing::Test {
protected:
    OnTheVirtualBench()
        : bench(sim::VirtualBench::Default(s.clock)), link(bench->Instrument(), s.clock), gc(s.session, link) {
        s.session.CommOpen = true;
    }
    testing::TestSession s;
    std::unique_ptr<sim::VirtualBench> bench;
    sim::SimLink link;
    Instrument gc;
};

TEST_F(OnTheVirtualBench, ProbeFindsTheDetectorsAndTheirSerialNumbers) {
    // The instrument must open before any query, and RetryCount is set only after that.
    ASSERT_TRUE(gc.OpenInstrument(false));
    s.session.RetryCount = 2;
    // The default bench has kind 1 at position 0 and kind 2 at position 1; reads and writes take
    // the position first, then the kind.
    EXPECT_EQ(ProbeDetectorKind(gc, 0), 1);
    EXPECT_EQ(ProbeDetectorKind(gc, 1), 2);
    EXPECT_EQ(ReadDetectorSerial(gc, 0, 1), "US1232030003");
    EXPECT_EQ(WriteDetectorSerial(gc, "US9999999999", 1, 2), 0);
    EXPECT_EQ(ReadDetectorSerial(gc, 1, 2), "US9999999999");
}

TEST_F(OnTheVirtualBench, SerialNumbersWindowChecksSendsAndResets) {
    App();
    ASSERT_TRUE(gc.OpenInstrument(false));
    s.session.FactoryMode = true;
    // Factory mode allows the date to be sent, and the window loads the bench's values when it is
    // built.
    frmSerialNumbersandManufacturingDate w(s.session, gc);
    const auto value = [&](int i) {
        return w.findChild<QLineEdit*>(QStringLiteral("lblSerialNumbersValues(%1)").arg(i));
    };
    const auto send = [&](int i) {
        w.findChild<QPushButton*>(QStringLiteral("cmdSendSerialNumbers(%1)").arg(i))->click();
    };
    EXPECT_EQ(value(0)->text(), QStringLiteral("06152024"));
    EXPECT_EQ(value(1)->text(), QStringLiteral("712001234"));
    EXPECT_EQ(Child<QLabel>(w, "LblTotRun")->text(), QStringLiteral("1234"));

    // 12311999 is refused and the reload restores the bench's date, while 12312025 is kept.
    value(0)->setText(QStringLiteral("12311999"));
    send(0);
    EXPECT_EQ(value(0)->text(), QStringLiteral("06152024"));
    value(0)->setText(QStringLiteral("12312025"));
    send(0);
    EXPECT_EQ(value(0)->text(), QStringLiteral("12312025"));

    // S1201234 has only eight characters and is refused, while the cassette 712111111 is accepted
    // and read back.
    value(1)->setText(QStringLiteral("S1201234"));
    send(1);
    EXPECT_EQ(value(1)->text(), QStringLiteral("712001234"));
    value(2)->setText(QStringLiteral("712111111"));
    send(2);
    EXPECT_EQ(value(2)->text(), QStringLiteral("712111111"));

    value(3)->setText(QStringLiteral("103.5"));
    send(3);
    // 2.18 is 103.5 minus the pressure the bench reports, just as 101.3 against a reading of 99.87
    // gives 1.43 on the fake unit.
    EXPECT_EQ(Child<QLabel>(w, "lblPressureOffset")->text(), QStringLiteral("2.18"));
    EXPECT_DOUBLE_EQ(ReadPressureOffset(gc), 2.18);

    s.op.Answer(Reply::Ok);  // the confirmation
    Child<QPushButton>(w, "cmdResetTotalRun")->click();
    EXPECT_EQ(Child<QLabel>(w, "LblTotRun")->text(), QStringLiteral(" 0"));
    EXPECT_EQ(ReadTotalRuns(gc), "0");
    // Accepted sends add no message, so the four messages are two refusals, the reset question and
    // its notice; rfind at 0 checks the start of each.
    const auto texts = s.op.MessageTexts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].rfind("Sorry the date must be 8 characters", 0), 0u);
    EXPECT_EQ(texts[1].rfind("Sorry the Serial number must be 9 characters", 0), 0u);
    EXPECT_EQ(texts[2].rfind("Reset the total run count of the GC to 0?", 0), 0u);
    EXPECT_EQ(texts[3], "Total runs zeroed!!!!!");
}

// The whole session from the main window: meters on the jig's serial
// adapter, the bypass handshake, a look at the detectors, the end of the
// session with the jig's inlets off and the reboot.
TEST(MainWindowOnTheVirtualBench, OpenRunsTheSessionAndEndsItWithAReboot) {
    App();
    testing::TestSession s;
    auto bench = sim::VirtualBench::Default(s.clock);
    // The empty factory.txt is the factory marker, and the jig and port files are in place before
    // the window starts.
    s.folder.Write("factory.txt", "");
    s.folder.Write("InjdetJigConfig.cfg",
                   "10.0.0.5\r\n2551\r\n 5\r\n1\r\nAnn\r\n 20 \r\n0\r\n 2 \r\n1\r\n 1\r\n>0-00\r\n");
    s.folder.Write("SerialPorts.cfg", testing::BenchComPortsFile());
    sim::SimSerialFactory serial(*bench);
    // Every connection the session opens gets a fresh link onto the same simulated instrument, so
    // the instrument's state survives reconnects.
    AppSessionControl control(s.session, serial, [&](std::string&) -> std::unique_ptr<Link> {
        return std::make_unique<sim::SimLink>(bench->Instrument(), s.clock);
    });
    std::vector<int> kinds;
    StartedWindows windows;
    // The modules hook runs inside the session: it probes both detector positions and switches jig
    // output 2 on, so a later output count of zero shows that the session's end switched it off.
    windows.modules = [&](QWidget*) {
        s.session.RetryCount = 2;
        kinds = {ProbeDetectorKind(*control.Gc(), 0), ProbeDetectorKind(*control.Gc(), 1)};
        SetJigOutput(s.session, control.Ports(), 2, true);
    };
    MainWindowOptions options;
    // A UTF-8 codeset passes the double-byte check at start.
    options.codeset = [] { return std::string("UTF-8"); };
    frmMain w(s.session, control, windows, options);
    ASSERT_TRUE(w.Start());
    w.show();
    // The click runs the whole session before it returns, so every check below sees the session's
    // end.
    Child<QPushButton>(w, "cmd_Open")->click();

    EXPECT_EQ(kinds, (std::vector<int>{1, 2}));
    // The only message is the one from the bypass handshake.
    ASSERT_EQ(s.op.MessageTexts().size(), 1u);
    EXPECT_NE(s.op.MessageTexts()[0].find("specific bypass mode"), std::string::npos);
    EXPECT_TRUE(w.SessionEnded());
    EXPECT_EQ(s.session.JigOutputs, 0) << "the inlets are switched off at the end";
    EXPECT_FALSE(s.session.CommOpen);
    sim::SimLink again(bench->Instrument(), s.clock);
    again.SetRemoteTCPPort(2551);
    EXPECT_FALSE(again.Connect()) << "the GC is rebooting";
}

TEST(UnitCliOnTheVirtualBench, SetSerialThenShowReadsItBack) {
    VirtualClock clock;
    auto bench = sim::VirtualBench::Default(clock);
    testing::TempFolder folder;
    std::ostringstream out, err;
    // Each run borrows the one virtual clock and connects afresh to the same bench, so the serial
    // set by the first run is there for the second.
    cli::Environment env{out, err, "",
                         [&](double) { return std::make_unique<testing::BorrowedClock>(clock); },
                         [&](std::string&) -> std::unique_ptr<Link> {
                             return std::make_unique<sim::SimLink>(bench->Instrument(), clock);
                         }};
    ASSERT_EQ(cli::Run({"--folder", folder.Path(), "unit", "set", "serial", "712005555"}, env), cli::kExitOk)
        << err.str();
    // Output is cleared between runs so the search sees only what show printed.
    out.str("");
    ASSERT_EQ(cli::Run({"--folder", folder.Path(), "unit", "show"}, env), cli::kExitOk) << err.str();
    EXPECT_NE(out.str().find("serial 712005555\n"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace benchcal
