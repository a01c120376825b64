// Renders the four inlet direct-command windows to PNG files for review:
//   screenshots_inlet_direct OUT_DIR
// Each window runs against a virtual bench with its inlet kind until every
// read-out line has been refreshed once; the GSV window is also shown in
// field mode. scripts/screenshots runs it with every other renderer.
#include "bench/meter_ports.h"
#include "core/clock.h"
#include "core/operator.h"
#include "core/session.h"
#include "inlets/GCInjGlb.h"
#include "inlets/default_tables.h"
#include "protocol/instrument.h"
#include "sim/sim_link.h"
#include "sim/sim_serial.h"
#include "sim/virtual_bench.h"
#include "support/bench_ports.h"
#include "ui/frmGSVDirectCommands.h"
#include "ui/frmHeSaverDirectCommands.h"
#include "ui/frmPTVDirectCommands.h"
#include "ui/frmSSLDirectCommands.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

using namespace benchcal;

// The windows are only looked at; nothing is reset.
struct NoTables : LinearTableSource {
    bool LinearTable(int, CalibrationTable&) override { return false; }
};

std::string BenchOf(const char* kind) {
    return std::string(R"({"name": "screenshots", "modules": [{"position": "front inlet", "kind": ")") + kind +
           R"(", "serial": "US1234520001"}], )" + testing::BenchInstruments() + "}";
}

struct Shot {
    int kind;
    const char* benchKind;
    bool factory;
    const char* file;
};

bool Render(const Shot& shot, const QString& out, const std::string& folder) {
    VirtualClock clock;
    ScriptedOperator op;
    Session session(clock, op, folder);
    session.JigPrefix = "(2) ";
    session.UseFactoryMeters = shot.factory;
    session.InstrumentAddress = "10.0.0.5";
    testing::UseBenchComPorts(session);
    std::vector<std::string> errors;
    auto bench = sim::VirtualBench::Load(BenchOf(shot.benchKind), clock, errors);
    if (!bench) {
        std::fprintf(stderr, "bench refused: %s\n", errors.empty() ? "" : errors.front().c_str());
        return false;
    }
    sim::SimLink link(bench->Instrument(), clock);
    Instrument gc(session, link);
    sim::SimSerialFactory serial(*bench);
    MeterPorts ports(serial);
    std::string error;
    if (!gc.OpenInstrument(false) || !ports.Open(session, error))
        return false;
    session.CommOpen = true;
    NoTables tables;

    std::unique_ptr<InletDirectWindow> window;
    switch (shot.kind) {
    case inlet_kind::kPtv: window = std::make_unique<frmPTVDirectCommands>(session, gc, ports, tables); break;
    case inlet_kind::kGsv: window = std::make_unique<frmGSVDirectCommands>(session, gc, ports, tables); break;
    case inlet_kind::kHeSaver: window = std::make_unique<frmHeSaverDirectCommands>(session, gc, ports, tables); break;
    default: window = std::make_unique<frmSSLDirectCommands>(session, gc, ports, tables); break;
    }
    window->show();
    window->Commands().ChannelButton(0, 4);
    for (int tick = 0; tick < kReadoutLines + 1; ++tick)
        clock.Advance(kDirectTickMs);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const QString path = QDir(out).filePath(QString::fromLatin1(shot.file) + QStringLiteral(".png"));
    if (!window->grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshots_inlet_direct OUT_DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir programFolder;
    const Shot shots[] = {
        {inlet_kind::kSsl, "SSL", true, "frmSSLDirectCommands"},
        {inlet_kind::kPtv, "PTV", true, "frmPTVDirectCommands"},
        {inlet_kind::kGsv, "GSV", true, "frmGSVDirectCommands"},
        {inlet_kind::kHeSaver, "HeSaver", true, "frmHeSaverDirectCommands"},
        {inlet_kind::kGsv, "GSV", false, "frmGSVDirectCommands-field"},
    };
    int status = 0;
    for (const Shot& shot : shots)
        if (!Render(shot, out, programFolder.path().toStdString() + "/"))
            status = 1;
    return status;
}
