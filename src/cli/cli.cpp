/*
 * Runs one benchcal-cli command line. Global options are parsed up to the first word without "--",
 * and that word is looked up as a command across all groups. A Session is then built with the
 * operator, clock and configuration, plus any --port and --instrument overrides, before the
 * handler runs with a Context. Context creates its instrument link, serial port factory and
 * results history only on first use, so a command that never asks for them opens none.
 */
#include "cli/cli.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <ostream>

#include "bench/qserialport_channel.h"
#include "cli/cli_groups.h"
#include "cli/cli_operator.h"
#include "core/config.h"
#include "core/numtext.h"
#include "core/program_folder.h"
#include "history/results_history.h"
#include "protocol/board_frame.h"

namespace benchcal::cli {

namespace {

constexpr std::string_view kProgram = "benchcal-cli";
constexpr std::string_view kGlobalUsage =
    "[--folder DIR] [--instrument HOST:PORT] [--yes] [--answers FILE] [--time-scale X] [--trace] [--port N=DEVICE]...";

// Expands the group list macro into one span per group, in list order; FindCommand returns the
// first match, so a name repeated in a later group is never reached.
std::vector<std::span<const CliCommand>> AllGroups() {
#define BENCHCAL_CLI_LIST_GROUP(name) name##Commands(),
    return {BENCHCAL_CLI_GROUPS(BENCHCAL_CLI_LIST_GROUP)};
#undef BENCHCAL_CLI_LIST_GROUP
}

const CliCommand* FindCommand(std::string_view name) {
    for (const auto group : AllGroups())
        for (const CliCommand& command : group)
            if (command.name == name)
                return &command;
    return nullptr;
}

void PrintHelp(std::ostream& out) {
    out << "usage: " << kProgram << " " << kGlobalUsage << " COMMAND ...\n\ncommands:\n";
    for (const auto group : AllGroups())
        for (const CliCommand& command : group)
            out << "  " << command.name << " " << command.usage << "\n      " << command.summary
                << "\n";
    out << "\nexit status: 0 success, 1 the instrument or a procedure reported failure,\n"
           "2 bad usage or a connection that could not be opened\n";
}

// The global options before the command; false with the reason on bad usage.
bool ParseGlobalOptions(const Args& args, std::size_t& next, GlobalOptions& options,
                        std::string& error) {
    next = 0;
    // Options stop at the first argument not starting with "--"; that argument is the command
    // name, and next is left pointing at it.
    while (next < args.size() && args[next].starts_with("--")) {
        const std::string& option = args[next++];
        // Takes the following argument as the option's value and moves next past it; at the end of
        // the list it sets error and returns false.
        const auto value = [&](std::string& target) {
            if (next >= args.size()) {
                error = option + " needs a value";
                return false;
            }
            target = args[next++];
            return true;
        };
        if (option == "--yes") {
            options.yes = true;
        } else if (option == "--trace") {
            options.trace = true;
        } else if (option == "--folder") {
            if (!value(options.folder))
                return false;
        } else if (option == "--instrument") {
            if (!value(options.instrument))
                return false;
        } else if (option == "--answers") {
            if (!value(options.answersFile))
                return false;
        } else if (option == "--port") {
            std::string text;
            if (!value(text))
                return false;
            const auto eq = text.find('=');
            long com = 0;
            // The eq + 1 check rejects "3=" with an empty device, and "=x" fails because ParseInt
            // rejects the empty number. A repeated N keeps the last device given.
            if (eq == std::string::npos || eq + 1 >= text.size() ||
                !ParseInt(std::string_view(text).substr(0, eq), 1, 99, com)) {
                error = "--port needs N=DEVICE with N from 1 to 99";
                return false;
            }
            options.ports[static_cast<int>(com)] = text.substr(eq + 1);
        } else if (option == "--time-scale") {
            std::string text;
            if (!value(text))
                return false;
            const auto scale = ParseTimeScale(text);
            if (!scale) {
                error = std::string("--time-scale needs a number from 1 to ") + PlainNumber(kMaxTimeScale);
                return false;
            }
            options.timeScale = *scale;
        } else {
            error = "unknown option " + option;
            return false;
        }
    }
    return true;
}

// The dotted address of a host name or address text; "" when it has none.
std::string DottedAddress(const std::string& host) {
    in_addr numeric{};
    // Text that is already a dotted IPv4 address is returned as given, with no lookup.
    if (::inet_pton(AF_INET, host.c_str(), &numeric) == 1)
        return host;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    // Only the first result is used; the hints restrict results to IPv4, so the cast to
    // sockaddr_in matches the address family.
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const bool ok = ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
    ::freeaddrinfo(found);
    return ok ? text : "";
}

bool ApplyInstrumentOption(const std::string& hostPort, Session& session, std::string& error) {
    // rfind takes the last colon, so "host:1:2" gives port 2 and host name "host:1".
    const auto colon = hostPort.rfind(':');
    long port = 0;
    if (colon == std::string::npos || !ParseInt(std::string_view(hostPort).substr(colon + 1), 1, 65535, port)) {
        error = "--instrument needs HOST:PORT with a port from 1 to 65535";
        return false;
    }
    const std::string address = DottedAddress(hostPort.substr(0, colon));
    if (address.empty()) {
        error = "--instrument: no IPv4 address for " + hostPort.substr(0, colon);
        return false;
    }
    session.InstrumentAddress = address;
    // The port is stored as the parsed number's text, so "0080" becomes "80".
    session.InstrumentPort = std::to_string(port);
    return true;
}

// "12:34:56.789 > 02 32 33 …" on the error stream.
Instrument::TraceFn TraceTo(std::ostream& err, Session& session) {
    return [&err, &session](TraceDirection direction, std::string_view bytes) {
        const double seconds = session.clock.SecondsOfDay();
        const int whole = static_cast<int>(seconds);
        char stamp[32];
        // For 45296.789 seconds: 45296/3600 = 12, 45296/60 % 60 = 34 and 45296 % 60 = 56, giving
        // 12:34:56 with the fraction truncated to milliseconds.
        std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d", whole / 3600, whole / 60 % 60,
                      whole % 60, static_cast<int>((seconds - whole) * 1000));
        err << stamp << (direction == TraceDirection::Sent ? " > " : " < ") << HexBytes(bytes)
            << "\n";
    };
}

}  // namespace

Context::Context(Environment& env, const GlobalOptions& opts, Session& s)
    : out(env.out), err(env.err), options(opts), session(s), env_(env) {}

Context::~Context() = default;

history::ResultsHistory& Context::History() {
    // The history is opened once per Context, so any notice from locating it is printed only the
    // first time.
    if (!history_) {
        std::string notice;
        history_ = std::make_unique<history::ResultsHistory>(history::HistoryPlaceOf(session, &notice));
        if (!notice.empty())
            err << notice << "\n";
    }
    return *history_;
}

Instrument* Context::Gc() {
    // A failed link leaves gc_ empty, so each later call tries makeLink again and prints its error
    // again.
    if (gc_)
        return gc_.get();
    std::string error;
    link_ = env_.makeLink(error);
    if (!link_) {
        err << error << "\n";
        return nullptr;
    }
    TimeReadsOnClock(*link_, session.clock);
    gc_ = std::make_unique<Instrument>(session, *link_);
    // Tracing is attached when the instrument is created, so --trace covers every exchange made
    // through this Context.
    if (options.trace)
        gc_->SetTrace(TraceTo(err, session));
    return gc_.get();
}

bool Context::OpenSession(bool handshake) {
    Instrument* gc = Gc();
    if (gc == nullptr || !gc->OpenInstrument(handshake))
        return false;
    // CommOpen is set only after OpenInstrument succeeds; a failure leaves it as it was.
    session.CommOpen = true;
    return true;
}

SerialChannelFactory& Context::SerialPorts() {
    if (!serialPorts_)
        serialPorts_ = env_.makeSerialPorts();
    return *serialPorts_;
}

bool Context::BootLoaderPort() const {
    return LeadingNumber(session.InstrumentPort) == Instrument::kBootLoaderPort;
}

std::unique_ptr<SerialChannelFactory> RealSerialPorts() { return std::make_unique<QSerialPortChannelFactory>(); }

std::string Context::Address() const { return session.InstrumentAddress + ":" + session.InstrumentPort; }

std::string Context::NothingRead() { return gc_ ? NothingReadReason(gc_->HeardSoFar(), Address()) : ""; }

ApplicationScope::ApplicationScope() {
    // If an application object already exists, app_ stays empty, and the scope's end destroys
    // nothing.
    if (QCoreApplication::instance() == nullptr)
        app_ = std::make_unique<QCoreApplication>(argc_, argv_);
}

ApplicationScope::~ApplicationScope() = default;

bool ParseInt(std::string_view text, long min, long max, long& value) {
    long parsed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // Empty text, trailing characters such as "12a", a leading '+' or a value outside [min, max]
    // all fail, and value is left unchanged.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || parsed < min ||
        parsed > max)
        return false;
    value = parsed;
    return true;
}

int UsageError(Context& ctx, const CliCommand& command, std::string_view why) {
    ctx.err << kProgram << " " << command.name << ": " << why << "\nusage: " << kProgram << " "
            << command.name << " " << command.usage << "\n";
    return kExitUsage;
}

int Run(const Args& args, Environment& env) {
    GlobalOptions options;
    std::size_t next = 0;
    std::string error;
    if (!ParseGlobalOptions(args, next, options, error)) {
        env.err << kProgram << ": " << error << "\n";
        return kExitUsage;
    }
    // With no command, help goes to err with status 2; "help" prints it to out with status 0.
    if (next >= args.size() || args[next] == "help") {
        PrintHelp(next >= args.size() ? env.err : env.out);
        return next >= args.size() ? kExitUsage : kExitOk;
    }
    const CliCommand* command = FindCommand(args[next]);
    if (command == nullptr) {
        env.err << kProgram << ": unknown command " << args[next] << "\n";
        PrintHelp(env.err);
        return kExitUsage;
    }

    CliOperator op(env.err, options.yes);
    // The answers file is loaded before the session is built, so a bad file stops the run with
    // status 2.
    if (!options.answersFile.empty() && !op.LoadAnswers(options.answersFile, error)) {
        env.err << kProgram << ": " << error << "\n";
        return kExitUsage;
    }
    const std::unique_ptr<Clock> clock = env.makeClock(options.timeScale);
    Session session(*clock, op, ResolveProgramFolder(options.folder, env.executableFolder));
    IdentifyInstallation(session);
    std::string notice;
    ReadConfiguration(session, &notice);
    if (!notice.empty())
        env.err << kProgram << ": " << notice << "\n";
    // These run after ReadConfiguration, so for the same COM number the option's device is the one
    // left in ComDevices.
    for (const auto& [com, device] : options.ports)
        session.ComDevices[com] = device;
    // --instrument is also applied after the configuration and replaces the session's address and
    // port.
    if (!options.instrument.empty() && !ApplyInstrumentOption(options.instrument, session, error)) {
        env.err << kProgram << ": " << error << "\n";
        return kExitUsage;
    }

    Context ctx(env, options, session);
    // The handler receives only the arguments after the command name.
    return command->run(ctx, Args(args.begin() + static_cast<long>(next) + 1, args.end()));
}

}  // namespace benchcal::cli
