// Renders the auxiliary modules' windows to PNG files for review:
//   screenshots_aux OUT_DIR
// The three direct-command windows on a virtual bench after a button and a
// refresh of every line, the three report windows (the pressure one with a
// failed point) and the set-up picture of the pressure calibration.
// scripts/screenshots runs it with every other renderer.
#include "auxiliary/aux_reports.h"
#include "bench/meter_ports.h"
#include "core/clock.h"
#include "core/operator.h"
#include "core/session.h"
#include "inlets/gas_table_source.h"
#include "protocol/instrument.h"
#include "sim/sim_link.h"
#include "sim/sim_serial.h"
#include "sim/virtual_bench.h"
#include "support/bench_ports.h"
#include "ui/frmAOIDirectCommands.h"
#include "ui/frmAuxPDirectCommands.h"
#include "ui/frmAuxTDirectCommands.h"
#include "ui/frmConnectionPicture.h"
#include "ui/frmReport.h"
#include "workbook/gas_tables.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

using namespace benchcal;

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
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const QString path = QDir(out).filePath(QString::fromLatin1(file) + QStringLiteral(".png"));
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

struct Bench {
    explicit Bench(const std::string& folder, const char* pressureMeter) : session(clock, op, folder) {
        session.JigPrefix = "(2) ";
        session.InstrumentAddress = "10.0.0.5";
        testing::UseBenchComPorts(session);
        std::vector<std::string> errors;
        bench = sim::VirtualBench::Load(BenchOf(pressureMeter), clock, errors);
        if (!bench) {
            std::fprintf(stderr, "bench refused: %s\n", errors.empty() ? "" : errors.front().c_str());
            return;
        }
        link = std::make_unique<sim::SimLink>(bench->Instrument(), clock);
        gc = std::make_unique<Instrument>(session, *link);
        serial = std::make_unique<sim::SimSerialFactory>(*bench);
        ports = std::make_unique<MeterPorts>(*serial);
        std::string error;
        ready = gc->OpenInstrument(false) && ports->Open(session, error);
        session.CommOpen = ready;
    }
    VirtualClock clock;
    ScriptedOperator op;
    Session session;
    std::unique_ptr<sim::VirtualBench> bench;
    std::unique_ptr<sim::SimLink> link;
    std::unique_ptr<Instrument> gc;
    std::unique_ptr<sim::SimSerialFactory> serial;
    std::unique_ptr<MeterPorts> ports;
    bool ready = false;
};

// Presses a button, then lets every read-out line refresh once.
bool RenderDirect(DirectWindow& window, Bench& b, int row, int index, const QString& out, const char* file) {
    window.Commands().ChannelButton(row, index);
    for (int tick = 0; tick < window.Commands().LineCount() + 1; ++tick)
        b.clock.Advance(kDirectTickMs);
    return Save(window, out, file);
}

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
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshots_aux OUT_DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir programFolder;
    const std::string folder = programFolder.path().toStdString() + "/";
    int status = 0;
    const auto check = [&status](bool ok) {
        if (!ok)
            status = 1;
    };

    {
        Bench b(folder, "");
        workbook::frmExcelGasTables book(b.session);
        WorkbookLinearTables tables(book);
        if (!b.ready)
            return 1;
        frmAuxPDirectCommands pressure(b.session, *b.gc, *b.ports, tables, 0);
        check(RenderDirect(pressure, b, 1, 4, out, "frmAuxPDirectCommands"));
        frmAuxTDirectCommands temperature(b.session, *b.gc, *b.ports, tables, 0);
        check(RenderDirect(temperature, b, 0, 5, out, "frmAuxTDirectCommands"));
    }
    {
        Bench b(folder, R"("upper": "voltage")");
        workbook::frmExcelGasTables book(b.session);
        WorkbookLinearTables tables(book);
        if (!b.ready)
            return 1;
        frmAOIDirectCommands aoi(b.session, *b.gc, *b.ports, tables);
        check(RenderDirect(aoi, b, 2, 6, out, "frmAOIDirectCommands"));
        b.session.UseFactoryMeters = false;
        frmAOIDirectCommands field(b.session, *b.gc, *b.ports, tables);
        check(RenderDirect(field, b, 0, 3, out, "frmAOIDirectCommands-field"));
    }

    VirtualClock clock;
    ScriptedOperator op;
    Session session(clock, op, folder);
    AuxPressureReportRecord pressure = PressureRecord();
    ModuleReportRecord module = pressure;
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
        frmReport window(session, *report.kind);
        window.Fill(report.request());
        check(Save(window, out, report.file));
    }

    frmConnectionPicture picture(ConnectionPicture::AuxPressureCalibration);
    check(Save(picture, out, "picAuxPressureCalibration"));
    return status;
}
