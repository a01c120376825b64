// Renders the four inlet direct-command windows to PNG files for review:
//   screenshots_inlet_direct OUT_DIR
// Each window runs against a virtual bench with its inlet kind until every
// read-out line has been refreshed once; the GSV window is also shown in
// field mode. scripts/screenshots runs it with every other renderer.
#include "inlets/GCInjGlb.h"
#include "support/bench_ports.h"
#include "support/screenshot.h"
#include "support/virtual_station.h"
#include "ui/frmGSVDirectCommands.h"
#include "ui/frmHeSaverDirectCommands.h"
#include "ui/frmPTVDirectCommands.h"
#include "ui/frmSSLDirectCommands.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <memory>

namespace {

using namespace benchcal;

// The bench text puts the one module at the front inlet and then appends the instruments from
// testing::BenchInstruments(). The kind is inserted into the JSON string as it stands, so it must
// be a plain name such as "SSL".
std::string BenchOf(const char* kind) {
    return std::string(R"({"name": "screenshots", "modules": [{"position": "front inlet", "kind": ")") + kind +
           R"(", "serial": "US1234520001"}], )" + testing::BenchInstruments() + "}";
}

// kind chooses which window class Render builds, and benchKind is the module kind written into the
// bench, so the two must name the same inlet. factory selects the jig's factory meters, and file
// is the PNG name without its extension.
struct Shot {
    int kind;
    const char* benchKind;
    bool factory;
    const char* file;
};

// Each shot gets its own station, clock and window. Nothing carries over from one shot to the
// next.
bool Render(const Shot& shot, const QString& out) {
    testing::VirtualStation station(testing::BenchChoice::Text(BenchOf(shot.benchKind)));
    Session& session = station.session;
    session.JigPrefix = "(2) ";
    session.UseFactoryMeters = shot.factory;
    if (!station.Open()) {
        std::fprintf(stderr, "%s\n", station.Error().c_str());
        return false;
    }
    Instrument& gc = station.Gc();
    MeterPorts& ports = station.Ports();
    testing::NoLinearTables tables;

    // Any kind other than PTV, GSV or HeSaver, kSsl included, falls to the SSL window.
    std::unique_ptr<InletDirectWindow> window;
    switch (shot.kind) {
    case inlet_kind::kPtv: window = std::make_unique<frmPTVDirectCommands>(session, gc, ports, tables); break;
    case inlet_kind::kGsv: window = std::make_unique<frmGSVDirectCommands>(session, gc, ports, tables); break;
    case inlet_kind::kHeSaver: window = std::make_unique<frmHeSaverDirectCommands>(session, gc, ports, tables); break;
    default: window = std::make_unique<frmSSLDirectCommands>(session, gc, ports, tables); break;
    }
    window->show();
    // Value index 4 of row 0 is pressed before any tick, so the read-outs that follow show the
    // changed set-point and not the opening one.
    window->Commands().ChannelButton(0, 4);
    // The loop advances the clock kReadoutLines + 1 times, by kDirectTickMs each time.
    for (int tick = 0; tick < kReadoutLines + 1; ++tick)
        station.clock.Advance(kDirectTickMs);
    return testing::SaveShot(*window, QDir(out).filePath(QString::fromLatin1(shot.file) + QStringLiteral(".png")));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshots_inlet_direct OUT_DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // GSV appears twice. The second entry runs without factory meters and writes a "-field" name,
    // so it does not overwrite the first picture.
    const Shot shots[] = {
        {inlet_kind::kSsl, "SSL", true, "frmSSLDirectCommands"},
        {inlet_kind::kPtv, "PTV", true, "frmPTVDirectCommands"},
        {inlet_kind::kGsv, "GSV", true, "frmGSVDirectCommands"},
        {inlet_kind::kHeSaver, "HeSaver", true, "frmHeSaverDirectCommands"},
        {inlet_kind::kGsv, "GSV", false, "frmGSVDirectCommands-field"},
    };
    // One failed shot sets the exit status to 1 but does not stop the remaining shots.
    int status = 0;
    for (const Shot& shot : shots)
        if (!Render(shot, out))
            status = 1;
    return status;
}
