// The instrument link: open the session, raw module transactions, board
// attribute reads and writes, and the end-of-session command.
#include <limits>
#include <ostream>

#include "cli/cli_groups.h"
#include "core/session.h"
#include "protocol/board_frame.h"
#include "protocol/command_template.h"
#include "protocol/encoding.h"

namespace benchcal::cli {

namespace {

int RunOpen(Context& ctx, const Args& args);
int RunTx(Context& ctx, const Args& args);
int RunBoard(Context& ctx, const Args& args);
int RunEnd(Context& ctx, const Args& args);

constexpr CliCommand kCommands[] = {
    {"open", "", "open the session with the board handshake (port 2552: boot loader, else bypass)",
     RunOpen},
    {"tx", "[--format N] [--back] [--no-handshake] TEMPLATE...",
     "one module transaction per template; prints each decoded payload", RunTx},
    {"board", "read OBJ ATTR | write OBJ ATTR SIZE VALUE",
     "board attribute read (value, then the raw reply in hex) or write (raw reply); "
     "opens without the handshake",
     RunBoard},
    {"end", "", "open without the handshake and send the end-of-session command", RunEnd},
};

// Falls back to the first entry for an unknown name; every caller here passes a name listed in
// kCommands.
const CliCommand& Command(std::string_view name) {
    for (const CliCommand& command : kCommands)
        if (command.name == name)
            return command;
    return kCommands[0];
}

std::string Address(const Session& session) {
    return session.InstrumentAddress + ":" + session.InstrumentPort;
}

// Reports the failure itself, so callers only pick the exit code, which for a failed open is
// kExitUsage.
bool Open(Context& ctx, bool handshake) {
    if (ctx.OpenSession(handshake))
        return true;
    ctx.err << "cannot open the session with " << Address(ctx.session) << "\n";
    return false;
}

int RunOpen(Context& ctx, const Args& args) {
    if (!args.empty())
        return UsageError(ctx, Command("open"), "takes no arguments");
    if (!Open(ctx, true))
        return kExitUsage;
    ctx.out << "open " << Address(ctx.session) << "\n";
    return kExitOk;
}

int RunTx(Context& ctx, const Args& args) {
    const CliCommand& self = Command("tx");
    long format = 0;
    bool back = false;
    bool handshake = true;
    std::vector<std::string> templates;
    // Options and templates may be mixed; the templates run in the order given.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--format") {
            // --format consumes the next argument and must lie between 0 and 255, so "--format
            // 300" or a trailing "--format" is refused.
            if (++i >= args.size() || !ParseInt(args[i], 0, 255, format))
                return UsageError(ctx, self, "--format needs a code from 0 to 255");
        } else if (args[i] == "--back") {
            back = true;
        } else if (args[i] == "--no-handshake") {
            handshake = false;
        } else if (args[i].starts_with("--")) {
            return UsageError(ctx, self, "unknown option " + args[i]);
        } else {
            templates.push_back(args[i]);
        }
    }
    // Checked before opening, so a bad command line never touches the link.
    if (templates.empty())
        return UsageError(ctx, self, "needs at least one template");
    if (!Open(ctx, handshake))
        return kExitUsage;
    for (const std::string& templ : templates) {
        // With --back, each template is rewritten by ApplySide before it is sent.
        std::string command = back ? ApplySide(templ) : templ;
        // Written into the session before each transaction, so every template is decoded with the
        // format given (0 when none).
        ctx.session.ReplyFormat = static_cast<int>(format);
        std::string payload;
        // A non-zero result stops the remaining templates; payloads already printed stay on
        // standard output.
        if (ctx.Gc()->TCP_IP_Tx_Rx(command, payload) != 0) {
            // Names the raw template when the rewritten command is empty.
            ctx.err << "transaction failed: " << (command.empty() ? templ : command) << "\n";
            return kExitFailed;
        }
        ctx.out << payload << "\n";
    }
    return kExitOk;
}

int BoardRead(Context& ctx, const Args& args) {
    long object = 0;
    long attribute = 0;
    // args[0] is "read", so OBJ and ATTR are args[1] and args[2].
    if (args.size() != 3 || !ParseInt(args[1], 0, 255, object) || !ParseInt(args[2], 0, 255, attribute))
        return UsageError(ctx, Command("board"), "read needs OBJ and ATTR from 0 to 255");
    if (!Open(ctx, false))
        return kExitUsage;
    std::string reply;
    if (ctx.Gc()->BoardTransaction(BuildReadFrame(static_cast<int>(object), static_cast<int>(attribute)),
                                   reply) != 0) {
        ctx.err << "no reply to the board read\n";
        return kExitFailed;
    }
    // The decoded value comes first, then the same reply as hex bytes.
    ctx.out << ParseBoardReply(reply) << "\n" << HexBytes(reply) << "\n";
    return kExitOk;
}

int BoardWrite(Context& ctx, const Args& args) {
    long object = 0;
    long attribute = 0;
    long size = 0;
    long value = 0;
    // VALUE may be signed or unsigned, from the int32 minimum to the uint32 maximum. The cast
    // below keeps its low 32 bits, so -1 and 4294967295 both send FFFFFFFF.
    if (args.size() != 5 || !ParseInt(args[1], 0, 255, object) ||
        !ParseInt(args[2], 0, 255, attribute) || !ParseInt(args[3], 1, 4, size) ||
        !ParseInt(args[4], std::numeric_limits<std::int32_t>::min(),
                  std::numeric_limits<std::uint32_t>::max(), value))
        return UsageError(ctx, Command("board"),
                          "write needs OBJ and ATTR from 0 to 255, SIZE from 1 to 4 and a 32-bit VALUE");
    if (!Open(ctx, false))
        return kExitUsage;
    const BoardWriteItem item{static_cast<int>(object), static_cast<int>(attribute),
                              static_cast<int>(size), static_cast<std::uint32_t>(value)};
    std::string reply;
    if (ctx.Gc()->BoardTransaction(BuildWriteFrame(item), reply) != 0) {
        ctx.err << "no reply to the board write\n";
        return kExitFailed;
    }
    ctx.out << HexBytes(reply) << "\n";
    return kExitOk;
}

int RunBoard(Context& ctx, const Args& args) {
    if (!args.empty() && args[0] == "read")
        return BoardRead(ctx, args);
    if (!args.empty() && args[0] == "write")
        return BoardWrite(ctx, args);
    return UsageError(ctx, Command("board"), "needs read or write");
}

int RunEnd(Context& ctx, const Args& args) {
    if (!args.empty())
        return UsageError(ctx, Command("end"), "takes no arguments");
    if (!Open(ctx, false))
        return kExitUsage;
    // The end command depends on the port: the boot-loader port gets run-main, any other gets a
    // reboot request.
    if (ctx.BootLoaderPort()) {
        // RunMain reports success as true, while RebootGc below reports it as 0.
        if (!ctx.Gc()->RunMain()) {
            ctx.err << "the board did not acknowledge run-main\n";
            return kExitFailed;
        }
        ctx.out << "run main\n";
        return kExitOk;
    }
    if (ctx.Gc()->RebootGc() != 0) {
        ctx.err << "no reply to the reboot request\n";
        return kExitFailed;
    }
    ctx.out << "reboot\n";
    return kExitOk;
}

}  // namespace

// The span refers to the static table, so it stays valid for the life of the program.
std::span<const CliCommand> LinkCommands() { return kCommands; }

}  // namespace benchcal::cli
