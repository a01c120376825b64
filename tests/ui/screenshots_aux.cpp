// Renders the auxiliary modules' windows to PNG files for review:
//   screenshots_aux OUT_DIR
// The three direct-command windows on a virtual bench after a button and a
// refresh of every line, the three report windows (the pressure one with a
// failed point) and the set-up picture of the pressure calibration.
// scripts/screenshots runs it with every other renderer.
#include "auxiliary/aux_reports.h"
#include "inlets/gas_table_source.h"
#include "support/bench_ports.h"
#include "support/screenshot.h"
#include "support/test_session.h"
#include "support/virtual_station.h"
#include "ui/frmAOIDirectCommands.h"
#include "ui/frmAuxPDirectCommands.h"
#include "ui/frmAuxTDirectCommands.h"
#include "ui/frmConnectionPicture.h"
#include "ui/frmReport.h"
#include "workbook/gas_tables.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

using namespace benchcal;

// Builds the bench description text: the three modules, with channel 2 of the pressure module at
// gain 1.01, followed by the instruments chosen by pressureMeter.
std::string BenchOf(const char* pressureMeter) {
    return std::string(R"({"name": "screenshots", "modules": [
        {"position": "aux pressure 1", "kind": "AuxPressure", "serial": "US1235101001",
         "channels": {"2": {"gain": 1.01}}},
        {"position": "aux temperature 1", "kind": "AuxTemperature", "serial": "US1235001003"},
        {"position": "aoi", "kind": "AOI", "serial": "US1235401005"}], )") +
           testing::BenchInstruments(pressureMeter) + "}";
}

bool Save(QWidget& window, const QString& out, const char* file) {
    window.show();
    return testing::SaveShot(window, QDir(out).filePath(QString::fromLatin1(file) + QStringLiteral(".png")));
}

// A station on a bench of the three modules, with its workbook's tables.
struct Bench : testing::VirtualStation {
    // Members are built in order: book uses the base's session, and tables uses book. A failed
    // Open is only printed here; main checks CommOpen and stops.
    explicit Bench(const char* pressureMeter)
        : testing::VirtualStation(testing::BenchChoice::Text(BenchOf(pressureMeter))), book(session), tables(book) {
        session.JigPrefix = "(2) ";
        if (!Open())
            std::fprintf(stderr, "%s\n", Error().c_str());
    }
    workbook::frmExcelGasTables book;
    WorkbookLinearTables tables;
};

// Presses a button, then lets every read-out line refresh once.
bool RenderDirect(DirectWindow& window, Bench& b, int row, int index, const QString& out, const char* file) {
    window.Commands().ChannelButton(row, index);
    // LineCount() + 1 ticks of kDirectTickMs let every read-out line refresh at least once after
    // the button press.
    for (int tick = 0; tick < window.Commands().LineCount() + 1; ++tick)
        b.clock.Advance(kDirectTickMs);
    return Save(window, out, file);
}

// Six set points per channel. Each module reading is offset 0.1 × channel and each meter reading
// −0.2. Channel 1's fifth point is then set to 402.6 against a set point of 400. The run lasts
// 2530 s, ending at the clock's 10:00.
AuxPressureReportRecord PressureRecord() {
    AuxPressureReportRecord r;
    r.Operator = "Operator";
    r.SerialNumber = "US1235101001";
    r.Date = "December 13, 2026";
    r.StartTime = 10 * 3600 - 2530;
    r.EndTime = 10 * 3600;
    const float setpoints[] = {100, 150, 200, 300, 400, 500};
    for (std::size_t c = 0; c < r.Channels.size(); ++c) {
        auto& channel = r.Channels[c];
        for (int k = 0; k < 6; ++k) {
            channel.Set[k] = setpoints[k];
            channel.Module[k] = setpoints[k] + 0.1f * static_cast<float>(c);
            channel.Meter[k] = setpoints[k] - 0.2f;
        }
        channel.Points = 6;
        channel.FullScale = 1000;
    }
    r.Channels[1].Module[4] = 402.6f;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Exit code 2 for wrong usage. Render failures give 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshots_aux OUT_DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    int status = 0;
    // A failed shot only marks the status, so the remaining windows are still rendered.
    const auto check = [&status](bool ok) {
        if (!ok)
            status = 1;
    };

    {
        Bench b("");
        // Without open communication no direct window is rendered, and the program ends with 1.
        if (!b.session.CommOpen)
            return 1;
        frmAuxPDirectCommands pressure(b.session, b.Gc(), b.Ports(), b.tables, 0);
        check(RenderDirect(pressure, b, 1, 4, out, "frmAuxPDirectCommands"));
        frmAuxTDirectCommands temperature(b.session, b.Gc(), b.Ports(), b.tables, 0);
        check(RenderDirect(temperature, b, 0, 5, out, "frmAuxTDirectCommands"));
    }
    {
        Bench b(R"("upper": "voltage")");
        if (!b.session.CommOpen)
            return 1;
        frmAOIDirectCommands aoi(b.session, b.Gc(), b.Ports(), b.tables);
        check(RenderDirect(aoi, b, 2, 6, out, "frmAOIDirectCommands"));
        // The same window again with factory meters off, saved under a "-field" name.
        b.session.UseFactoryMeters = false;
        frmAOIDirectCommands field(b.session, b.Gc(), b.Ports(), b.tables);
        check(RenderDirect(field, b, 0, 3, out, "frmAOIDirectCommands-field"));
    }

    // The report windows need only a session.
    testing::TestSession windows;
    AuxPressureReportRecord pressure = PressureRecord();
    ModuleReportRecord module = pressure;
    // Each request is built by a lambda that reads the records by reference when the report is
    // filled.
    const struct {
        const ReportKind* kind;
        std::function<ReportRequest()> request;
        const char* file;
    } reports[] = {
        {&kReportExtP, [&] { return AuxPressureReportRequest(pressure, true); }, "frmReportExtP-failed"},
        {&kReportExtT, [&] { return AuxTemperatureReportRequest(module); }, "frmReportExtT"},
        {&kReportAOI, [&] { return AoiReportRequest(module, true); }, "frmReportAOI"},
    };
    for (const auto& report : reports) {
        // Every report gets a fresh window on the one shared session.
        frmReport window(windows.session, *report.kind);
        window.Fill(report.request());
        check(Save(window, out, report.file));
    }

    frmConnectionPicture picture(ConnectionPicture::AuxPressureCalibration);
    check(Save(picture, out, "picAuxPressureCalibration"));
    // 0 only if every shot was saved.
    return status;
}
