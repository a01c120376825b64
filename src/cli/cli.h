#pragma once
// benchcal-cli: the procedures without windows.
//
// Adding a command group:
//   1. Write src/cli/cmd_<group>.cpp defining
//        std::span<const CliCommand> <Group>Commands();
//      with one CliCommand per command (name, usage line, summary, handler).
//   2. Add one line GROUP(<Group>) to BENCHCAL_CLI_GROUPS in cli_groups.h.
//   The CMake glob picks the new file up; nothing else changes.
//
// Handlers print plain text, one result per line, on ctx.out, and return an
// exit status: kExitOk, kExitFailed when the instrument or a procedure
// reported failure, kExitUsage for bad usage or a connection that could not
// be opened.
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bench/serial_channel.h"
#include "core/clock.h"
#include "core/session.h"
#include "protocol/instrument.h"
#include "protocol/link.h"

class QCoreApplication;

namespace benchcal::history {
class ResultsHistory;
}

namespace benchcal::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct GlobalOptions {
    std::string folder;
    std::string instrument;  // HOST:PORT, overrides the configuration
    bool yes = false;
    std::string answersFile;
    double timeScale = 1;
    bool trace = false;
    // --port N=DEVICE: the device of COM N for this run.
    std::map<int, std::string> ports;
};

// The serial ports of the machine the runner runs on.
std::unique_ptr<SerialChannelFactory> RealSerialPorts();

// What the program gives the runner; tests supply their own clock, link
// and serial ports.
struct Environment {
    std::ostream& out;
    std::ostream& err;
    std::string executableFolder;
    std::function<std::unique_ptr<Clock>(double timeScale)> makeClock;
    // The instrument connection; nullptr with the reason in error.
    std::function<std::unique_ptr<Link>(std::string& error)> makeLink;
    // Where the bench instruments' ports are opened.
    std::function<std::unique_ptr<SerialChannelFactory>()> makeSerialPorts = RealSerialPorts;
};

// One command's run: the session, its options and the instrument.
class Context {
public:
    Context(Environment& env, const GlobalOptions& options, Session& session);
    ~Context();

    std::ostream& out;
    std::ostream& err;
    const GlobalOptions& options;
    Session& session;

    // The instrument, its link loaded on first use; nullptr after a message
    // on err when the link cannot be loaded.
    Instrument* Gc();
    // OpenInstrument with or without the handshake; on success the session
    // counts as open (CommOpen).
    bool OpenSession(bool handshake);
    bool BootLoaderPort() const;
    // "HOST:PORT" of the instrument, for messages.
    std::string Address() const;
    // Why nothing could be read from the instrument; "" once it answered.
    std::string NothingRead();
    // What the bench instruments' ports are made by, for this run.
    SerialChannelFactory& SerialPorts();
    // The station's results history, opened on first use (its notice, such
    // as a database that cannot be reached, on err).
    history::ResultsHistory& History();

private:
    Environment& env_;
    std::unique_ptr<Link> link_;
    std::unique_ptr<Instrument> gc_;
    std::unique_ptr<SerialChannelFactory> serialPorts_;
    std::unique_ptr<history::ResultsHistory> history_;
};

using Args = std::vector<std::string>;

struct CliCommand {
    std::string_view name;
    std::string_view usage;    // arguments after the name
    std::string_view summary;
    int (*run)(Context& ctx, const Args& args);
};

// Runs one command line (without the program name).
int Run(const Args& args, Environment& env);

// Serial ports deliver through notifiers, which need an application object;
// a run that has none gets one for as long as the scope lasts.
class ApplicationScope {
public:
    ApplicationScope();
    ~ApplicationScope();
    ApplicationScope(const ApplicationScope&) = delete;
    ApplicationScope& operator=(const ApplicationScope&) = delete;

private:
    int argc_ = 1;
    char name_[13] = "benchcal-cli";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};

// Small helpers for handlers.
// A whole decimal number within [min, max]; false when the text is not.
bool ParseInt(std::string_view text, long min, long max, long& value);
int UsageError(Context& ctx, const CliCommand& command, std::string_view why);

}  // namespace benchcal::cli
