// benchsim: the virtual bench as a program. The instrument listens on TCP
// (normal port and boot-loader port); the bench instruments sit on
// pseudo-terminals whose device paths are printed and, on request, given
// fixed link names.
#include "core/clock.h"
#include "sim/pty_port.h"
#include "sim/tcp_server.h"
#include "sim/virtual_bench.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cmath>
#include <iostream>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace benchcal;
using namespace benchcal::sim;

// Real milliseconds between pumps at time scale 1; divided by the scale when the timer starts.
constexpr int kPumpIntervalMs = 20;

// A connected socket pair: the handler writes into end 1, the event loop watches end 0.
int signalPipe[2] = {-1, -1};

void OnSignal(int) {
    // ::write is async-signal-safe while Qt calls are not, so the handler only writes a byte and
    // the event loop does the quitting.
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM end the event loop, so the links are removed on exit.
void QuitOnSignals(QCoreApplication& app) {
    // When the pair cannot be made, no handlers are installed and the signals keep their default
    // action.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    // The byte is never read; quit only has to leave the event loop once. The notifier is parented
    // to app, which owns it.
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] { app.quit(); });
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
}

struct Options {
    QString benchFile;
    QString address = "127.0.0.1";
    int port = 2551;
    int bootPort = 2552;
    double timeScale = 1.0;
    QString linkDir;
    bool makeLinks = false;
    bool printDefault = false;
};

bool ParseOptions(QCoreApplication& app, Options& o) {
    QCommandLineParser parser;
    parser.setApplicationDescription("Virtual bench: a simulated GC or jig and its bench instruments.");
    parser.addHelpOption();
    const QCommandLineOption bench("bench", "Bench description (JSON); the built-in bench without it.", "FILE");
    const QCommandLineOption address("address", "Address to listen on (default 127.0.0.1).", "ADDRESS");
    const QCommandLineOption port("port", "Instrument port (default 2551; 0 picks a free one).", "PORT");
    const QCommandLineOption bootPort("boot-port", "Boot-loader port (default 2552; 0 picks a free one).", "PORT");
    const QCommandLineOption scale("time-scale", "Run time this much faster than real time.", "X");
    const QCommandLineOption links("links", "Give the serial devices the description's link names (file names only) in DIR.", "DIR");
    const QCommandLineOption printDefault("print-default-bench", "Print the built-in description and exit.");
    parser.addOptions({bench, address, port, bootPort, scale, links, printDefault});
    parser.process(app);

    bool ok = true;
    // Reads the option as a double, checks it is finite and in range, then casts to the fallback's
    // type, so "--port 2551.7" becomes 2551. A bad value prints a message, clears ok and keeps the
    // fallback, so every bad option is reported in one run.
    const auto number = [&](const QCommandLineOption& option, auto fallback, auto min, auto max) {
        if (!parser.isSet(option))
            return static_cast<decltype(fallback)>(fallback);
        bool converted = false;
        const double value = parser.value(option).toDouble(&converted);
        if (!converted || !std::isfinite(value) || value < min || value > max) {
            std::cerr << "benchsim: --" << option.names().first().toStdString() << " must be a number from "
                      << min << " to " << max << "\n";
            ok = false;
            return static_cast<decltype(fallback)>(fallback);
        }
        return static_cast<decltype(fallback)>(value);
    };
    // Empty when --bench is absent, which selects the built-in description below.
    o.benchFile = parser.value(bench);
    if (parser.isSet(address))
        o.address = parser.value(address);
    o.port = number(port, 2551, 0, 65535);
    o.bootPort = number(bootPort, 2552, 0, 65535);
    o.timeScale = number(scale, 1.0, 0.01, kMaxTimeScale);
    o.makeLinks = parser.isSet(links);
    o.linkDir = parser.value(links);
    o.printDefault = parser.isSet(printDefault);
    // Two zeros are allowed, since each then picks its own free port.
    if (ok && o.port == o.bootPort && o.port != 0) {
        std::cerr << "benchsim: --port and --boot-port must differ\n";
        ok = false;
    }
    return ok;
}

// Links are made only inside the folder named on the command line, whatever
// path the description gives: a description cannot place links elsewhere.
std::string LinkPath(const Options& o, const std::string& link) {
    // fileName strips any directories: a link "../../tmp/meter" becomes "meter" inside the --links
    // folder.
    const QString name = QFileInfo(QString::fromStdString(link)).fileName();
    return QDir(o.linkDir).filePath(name).toStdString();
}

// "jig outputs: 48 (N2 in, flow meter)": what the relays route now; an
// inlet and a detector use the same outputs for their own valves.
std::string JigRoutingLine(std::uint8_t outputs) {
    // Bits missing from this table would print as "output N".
    static const std::pair<int, const char*> kNames[] = {
        {jig::kCarrierIn, "carrier/helium in"}, {jig::kHydrogenIn, "hydrogen in"},
        {jig::kAirIn, "air in"},                {jig::kN2In, "N2 in"},
        {jig::kPurgeOut, "purge out"},          {jig::kSplitOut, "split/detector out"},
        {jig::kFlowMeter, "flow meter"},        {jig::kExhaust, "exhaust"}};
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", outputs);
    std::string named;
    // Outputs 0x48 set bits 3 and 6, giving "jig outputs: 48 (N2 in, flow meter)".
    for (int bit = 0; bit < 8; ++bit) {
        if ((outputs & (1 << bit)) == 0)
            continue;
        std::string name = "output " + std::to_string(bit);
        for (const auto& [b, text] : kNames)
            if (b == bit)
                name = text;
        named += (named.empty() ? "" : ", ") + name;
    }
    // Zero outputs give "all off" rather than empty parentheses.
    return std::string("jig outputs: ") + hex + " (" + (named.empty() ? "all off" : named) + ")";
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("benchsim");
    Options options;
    // Exit 2 for bad options or address, 1 for a refused bench or a failure to listen or to open a
    // port.
    if (!ParseOptions(app, options))
        return 2;
    // Checked only after all options parsed, so a bad option still exits 2 even with
    // --print-default-bench.
    if (options.printDefault) {
        std::cout << Bench::DefaultDescription();
        return 0;
    }

    RealClock clock(options.timeScale);
    const InstrumentPorts ports{options.port, options.bootPort};
    std::vector<std::string> errors;
    auto bench = options.benchFile.isEmpty()
                     ? VirtualBench::Default(clock, ports)
                     : VirtualBench::LoadFile(options.benchFile.toStdString(), clock, errors, ports);
    // errors is filled only on the LoadFile path.
    if (!bench) {
        for (const auto& e : errors)
            std::cerr << "benchsim: " << e << "\n";
        std::cerr << "benchsim: bench description refused, nothing started\n";
        return 1;
    }

    const QHostAddress address(options.address);
    // QHostAddress takes numeric addresses only; a host name gives a null address.
    if (address.isNull()) {
        std::cerr << "benchsim: not an address: " << options.address.toStdString() << "\n";
        return 2;
    }
    InstrumentServer server(bench->Instrument(), address);
    std::string error;
    if (!server.Listen(error)) {
        std::cerr << "benchsim: " << error << "\n";
        return 1;
    }

    std::vector<std::unique_ptr<PtyPort>> ptys;
    for (const auto& [role, instrument] : bench->SerialInstruments()) {
        auto pty = std::make_unique<PtyPort>(*instrument);
        // The link is attempted only after Open succeeds and only with --links; on any failure
        // main returns and the ports opened so far are destroyed with ptys.
        if (!pty->Open(error) || (options.makeLinks && !pty->MakeLink(LinkPath(options, instrument->Spec().link), error))) {
            std::cerr << "benchsim: " << RoleName(role) << ": " << error << "\n";
            return 1;
        }
        std::cout << RoleName(role) << ": " << pty->Device()
                  << (pty->Link().empty() ? "" : " (" + pty->Link() + ")") << "\n";
        ptys.push_back(std::move(pty));
    }

    QTimer pump;
    // The operator watching the bench sees each change of the jig's routing.
    std::uint8_t shownOutputs = bench->GetBench().JigOutputs();
    // Captures locals by reference; they live until app.exec returns.
    QObject::connect(&pump, &QTimer::timeout, [&ptys, &bench, &shownOutputs] {
        for (auto& pty : ptys)
            pty->Pump();
        const std::uint8_t outputs = bench->GetBench().JigOutputs();
        if (outputs != shownOutputs) {
            shownOutputs = outputs;
            std::cout << JigRoutingLine(outputs) << std::endl;
        }
    });
    // Sped-up time must not let answers wait a whole interval: the program
    // reads the instruments after the same bench time either way.
    pump.setTimerType(Qt::PreciseTimer);
    // Scale 10 gives 2 ms; at scale 100 the division gives 0 and max raises it to 1 ms.
    pump.start(std::max(1, static_cast<int>(kPumpIntervalMs / options.timeScale)));

    QuitOnSignals(app);
    // The ports printed come from the instrument, not straight from the options.
    const InstrumentPorts& listening = bench->Instrument().Ports();
    std::cout << "bench \"" << bench->GetBench().Name() << "\" listening on " << options.address.toStdString() << ":"
              << listening.main << " (boot loader " << listening.bootLoader << ")"
              << (options.timeScale != 1.0 ? ", time x" + std::to_string(options.timeScale) : "") << "\n"
              << "benchsim: ready" << std::endl;
    // Returns after a signal's quit; the PTYs, server and bench are then destroyed as main's
    // locals unwind.
    return app.exec();
}
