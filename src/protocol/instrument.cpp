/*
 * Carries every exchange with the instrument over one Link: module commands as checksummed text
 * frames, board commands as binary frames, the connect-and-handshake that opens a board session,
 * and the requests that end it. Both transaction loops repeat the same steps (flush, send, read,
 * validate) and charge failures to two Budget counters of RetryCount attempts each. One counter is
 * for send errors and unreadable replies, the other for silence. The session's CommOpen gates
 * every send and read inside the transactions, so while it is false each attempt counts as
 * silence. The Heard tallies accumulate over all transactions of one Instrument and feed
 * NothingReadReason.
 */
#include "protocol/instrument.h"

#include <algorithm>
#include <exception>

#include "core/config.h"
#include "core/numtext.h"
#include "core/services.h"
#include "core/session.h"
#include "protocol/encoding.h"
#include "protocol/module_frame.h"

namespace benchcal {

namespace {

// The upper bound on bytes read for one reply, module or board.
constexpr int kReplyLimit = 255;
// The control's read time-out on the real bench.
constexpr int kReadTimeoutMs = 500;
// A round trip to a simulated bench on a busy machine may take this long.
constexpr int kMinRealReadTimeoutMs = 5;
// The pause after a send error, or after a silent or unreadable reply, before the next attempt.
constexpr int kRetryPauseMs = 200;
constexpr int kBoardReplyPauseMs = 150;
constexpr int kHandshakeReplyPauseMs = 1000;
constexpr int kBootLoaderRestartMs = 20000;
constexpr int kReconnectSettleMs = 1000;
constexpr int kOpenRetryPauseMs = 1000;
constexpr int kRunMainLeadMs = 500;
constexpr int kRunMainReplyPauseMs = 1000;
constexpr int kRunMainRetryPauseMs = 1000;

// The board already runs its boot loader: its reply's third byte.
constexpr char kBootLoaderRunning = 0x08;
constexpr std::string_view kBootLoaderAccepted{"\x21\x00\x02\x78\x06", 5};
constexpr std::string_view kBypassAccepted{"\x21\x00\x04\x78\x5B\x00\x06", 7};
constexpr std::string_view kRunMainAccepted{"\x21\x00\x05\x78", 4};

constexpr int kRebootObject = 127;
constexpr int kRebootAttribute = 241;
constexpr std::uint32_t kRebootValue = 0x55;

// A budget of failures of one kind; at least one attempt always runs.
class Budget {
public:
    // With RetryCount 3, SpendLast returns true on its third call, so three attempts run; 0 or a
    // negative count still allows one.
    explicit Budget(int units) : left_(std::max(1, units)) {}
    // Spends one unit; true when that was the last.
    bool SpendLast() { return --left_ <= 0; }

private:
    int left_;
};

// Counts an attempt that got no sound reply: true when its budget is spent,
// else after the pause before the next attempt.
bool Spent(Session& session, Budget& budget, int& tally) {
    // The tally grows even on the last attempt, so heard_ counts every failed attempt, not every
    // failed transaction.
    ++tally;
    if (budget.SpendLast())
        return true;
    WaitMs(session, kRetryPauseMs);
    return false;
}

}  // namespace

void TimeReadsOnClock(Link& link, const Clock& clock) {
    // Whatever RealMs yields for the 500 ms is raised to 5 when it is lower, so even a strong
    // speed-up leaves each read at least 5 ms.
    link.SetRealTimeout(std::max(kMinRealReadTimeoutMs, clock.RealMs(kReadTimeoutMs)));
}

Instrument::Instrument(Session& session, Link& link) : session_(session), link_(link) {}

void Instrument::Trace(TraceDirection direction, std::string_view bytes) const {
    // Empty reads (silence) are not traced.
    if (trace_ && !bytes.empty())
        trace_(direction, bytes);
}

void Instrument::ShowSendError(const std::string& what) {
    session_.op.Ask({"Error sending to the instrument: " + what, session_.ModeTitle, Buttons::Ok,
                     Icon::Critical});
}

int Instrument::SendFrame(const std::string& command) {
    // With the session closed nothing is sent and 0 comes back, so the transaction loop goes on to
    // count the attempt as silence.
    if (!session_.CommOpen)
        return 0;
    try {
        const std::string wire = WireFrame(command);
        Trace(TraceDirection::Sent, wire);
        link_.Output(wire);
        return 0;
    } catch (const std::exception& error) {
        ShowSendError(error.what());
        return -1;
    }
}

int Instrument::TCP_IP_Tx_Rx(std::string& command, std::string& payload, float& value) {
    // The time is stamped before the checksum check, so even a command refused as no frame updates
    // LastTxTime.
    session_.LastTxTime = session_.clock.SecondsOfDay();
    Budget invalid(session_.RetryCount);
    Budget silent(session_.RetryCount);
    // For example "~23~02~02~10~01~ck" becomes "~23~02~02~10~01~C8".
    command = FillChecksum(command);
    // A text that is no frame (an overflowing fill, a malformed template)
    // is never put on the wire.
    if (command.empty())
        return -1;

    for (;;) {
        if (session_.CommOpen)
            link_.Flush();
        session_.clock.ProcessEvents();
        // A send error charges the invalid budget but, unlike an unreadable reply, adds nothing to
        // heard_.
        if (SendFrame(command) != 0) {
            WaitMs(session_, kRetryPauseMs);
            if (invalid.SpendLast())
                return -1;
            continue;
        }
        // The reply window starts at once: the attempt ends when the frame's
        // last byte arrives, or after the control's receive time-out.
        std::string raw;
        if (session_.CommOpen) {
            raw = link_.InputUntil(kReplyLimit, kFrameEnd);
            Trace(TraceDirection::Received, raw);
        } else {
            // Without an open session this pause takes the place of the read, and raw stays empty.
            WaitMs(session_, kRetryPauseMs);
        }
        // Two bytes or fewer is at most the start and end bytes with nothing between them, so it
        // counts as silence.
        if (raw.size() <= 2) {
            if (Spent(session_, silent, heard_.silent))
                return -1;
            continue;
        }
        // The reply is logged without its first and last byte.
        DebugLog(session_, "TCP_IP_Tx_Rx", command, raw.substr(1, raw.size() - 2), "");
        // CheckReply compares group and command type with the command sent, so a reply whose group
        // or type differs counts as invalid and is retried.
        const std::string data = CheckReply(command, ReplyText(raw));
        if (IsReplyError(data)) {
            if (Spent(session_, invalid, heard_.invalid))
                return -1;
            continue;
        }
        ++heard_.answers;
        // Decoding follows session_.ReplyFormat as it stands at this point, so the caller must set
        // it before the call.
        payload = DecodePayload(session_.ReplyFormat, data);
        value = PayloadValue(payload);
        return 0;
    }
}

int Instrument::TCP_IP_Tx_Rx(std::string& command, std::string& payload) {
    // The decoded value is computed and dropped.
    float value = 0;
    return TCP_IP_Tx_Rx(command, payload, value);
}

bool Instrument::SendBytes(std::string_view bytes) {
    try {
        Trace(TraceDirection::Sent, bytes);
        for (const char byte : bytes)
            link_.OutputByte(static_cast<std::uint8_t>(byte));
        return true;
    } catch (const std::exception& error) {
        ShowSendError(error.what());
        return false;
    }
}

std::string Instrument::ReceiveBoardFrame() {
    // BoardFrameRemainder lets the read end as soon as the board frame is whole instead of waiting
    // out the time-out.
    std::string reply = link_.InputFrame(kReplyLimit, BoardFrameRemainder);
    Trace(TraceDirection::Received, reply);
    return reply;
}

int Instrument::BoardTransaction(std::string_view frame, std::string& reply) {
    // An empty frame fails at once, without touching the link or the budgets.
    if (frame.empty())
        return -1;
    Budget invalid(session_.RetryCount);
    Budget silent(session_.RetryCount);
    for (;;) {
        if (session_.CommOpen)
            link_.Flush();
        session_.clock.ProcessEvents();
        if (session_.CommOpen && !SendBytes(frame)) {
            WaitMs(session_, kRetryPauseMs);
            if (invalid.SpendLast())
                return -1;
            continue;
        }
        // Unlike a module command, a board frame gets a fixed 150 ms before its reply is read.
        WaitMs(session_, kBoardReplyPauseMs);
        const std::string raw = session_.CommOpen ? ReceiveBoardFrame() : std::string();
        if (raw.size() <= 2) {
            if (Spent(session_, silent, heard_.silent))
                return -1;
            continue;
        }
        // A reply that is no sound answer to this frame (torn, corrupt, or
        // about another attribute) counts as an invalid reply.
        if (!AnswersBoardRequest(frame, raw)) {
            if (Spent(session_, invalid, heard_.invalid))
                return -1;
            continue;
        }
        ++heard_.answers;
        // The reply is handed over raw, framing bytes included; only the module path decodes.
        reply = raw;
        return 0;
    }
}

bool Instrument::Connect() {
    // Closing first makes every call, including each retry from OpenInstrument, start from a fresh
    // connection.
    link_.CloseConnection();
    const ParsedAddress address = ParseAddress(session_.InstrumentAddress);
    // A port text such as "0" or "70000" is refused below before the link sees it.
    const double port = LeadingNumber(session_.InstrumentPort);
    // An address or port that names no peer is not tried at all.
    if (!address.valid || port < 1 || port > 65535)
        return false;
    link_.SetRemoteTCPServerIP(address.number);
    link_.SetRemoteTCPPort(static_cast<int>(port));
    return link_.Connect();
}

void Instrument::ShowOpenError() {
    link_.CloseConnection();
    session_.op.Ask({"Error opening communication through IP:" + session_.InstrumentAddress + ":" +
                         session_.InstrumentPort +
                         "\rIP address or Port not available, wrong configuration, or already in use."
                         "\r\rPlease make sure the GC Main firmware is version 1.07.00 or above.",
                     session_.ModeTitle, Buttons::Ok, Icon::Critical});
}

Instrument::Handshake Instrument::ExchangeHandshake() {
    // Only the leading number of the port text decides the mode, so the boot-loader path runs for
    // 2552 and bypass mode for any other port.
    const bool bootLoader = LeadingNumber(session_.InstrumentPort) == kBootLoaderPort;
    link_.Flush();
    // The handshake goes out before the session counts as open (CommOpen).
    if (!SendBytes(bootLoader ? kBootLoaderHandshake : kBypassHandshake))
        return Handshake::Failed;
    // A fixed one-second wait comes before the single read of the handshake reply.
    WaitMs(session_, kHandshakeReplyPauseMs);
    const std::string reply = ReceiveBoardFrame();
    if (!IsWholeBoardFrame(reply))
        return Handshake::Failed;

    if (bootLoader) {
        // The third byte is read only after IsWholeBoardFrame has accepted the reply.
        if (reply[2] == kBootLoaderRunning)
            return Handshake::Opened;
        if (ReplyStartsWith(reply, kBootLoaderAccepted)) {
            // The board restarts into its boot loader and drops the link.
            link_.CloseConnection();
            // The board gets 20 seconds to restart before the reconnect; a failed reconnect is
            // reported apart from a refused handshake, so OpenInstrument stops instead of
            // retrying.
            WaitMs(session_, kBootLoaderRestartMs);
            if (!Connect())
                return Handshake::ConnectFailed;
            WaitMs(session_, kReconnectSettleMs);
            return Handshake::Opened;
        }
        return Handshake::Failed;
    }
    if (ReplyStartsWith(reply, kBypassAccepted))
        return Handshake::Opened;
    return Handshake::Failed;
}

bool Instrument::OpenInstrument(bool handshake) {
    // Only a refused handshake is retried: a failed connect ends at once with the error box, on
    // the first attempt or a later one. With RetryCount 3, at most three handshakes run, one
    // second apart.
    const int attempts = std::max(1, session_.RetryCount);
    for (int attempt = 1;; ++attempt) {
        if (!Connect()) {
            ShowOpenError();
            return false;
        }
        if (!handshake)
            return true;
        switch (ExchangeHandshake()) {
        case Handshake::Opened: return true;
        case Handshake::ConnectFailed: ShowOpenError(); return false;
        case Handshake::Failed: break;
        }
        if (attempt >= attempts) {
            ShowOpenError();
            return false;
        }
        WaitMs(session_, kOpenRetryPauseMs);
    }
}

bool Instrument::RunMain() {
    // Its result is not used; the attempts below send through SendBytes directly and do not look
    // at CommOpen.
    OpenInstrument(false);
    const int attempts = std::max(1, session_.RetryCount);
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        link_.Flush();
        WaitMs(session_, kRunMainLeadMs);
        SendBytes(kRunMainMessage);
        WaitMs(session_, kRunMainReplyPauseMs);
        const std::string reply = ReceiveBoardFrame();
        // Any whole frame that begins with the accepted bytes ends the loop; anything else just
        // leads to the next attempt.
        if (IsWholeBoardFrame(reply) && ReplyStartsWith(reply, kRunMainAccepted))
            return true;
        if (attempt < attempts)
            WaitMs(session_, kRunMainRetryPauseMs);
    }
    return false;
}

int Instrument::RebootGc() {
    std::string reply;
    // The reply is discarded; only the board transaction's status returns.
    return BoardTransaction(BuildWriteFrame({kRebootObject, kRebootAttribute, 1, kRebootValue}), reply);
}

std::string NothingReadReason(const Instrument::Heard& heard, const std::string& address) {
    // The checks run in this order, so one sound reply outweighs any number of invalid or silent
    // attempts, and an unreadable reply outweighs silence.
    if (heard.answers > 0)
        return "";
    if (heard.invalid > 0)
        return "the instrument at " + address + " answers, but nothing it sends is a reply this program can read";
    return "the instrument at " + address +
           " does not answer: another program may be connected to it (it serves one client at a time), or it is "
           "busy";
}

}  // namespace benchcal
