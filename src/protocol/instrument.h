#pragma once
// The instrument as the program talks to it: one Link, the session state the
// exchanges use (CommOpen, RetryCount, ReplyFormat, LastTxTime, the address
// and port) and the session's clock for every pause. Module transactions,
// board transactions and the session's opening and ending live here; every
// command set works through one Instrument.
#include <functional>
#include <string>
#include <string_view>

#include "protocol/board_frame.h"
#include "protocol/link.h"

namespace benchcal {

class Clock;
struct Session;

enum class TraceDirection { Sent, Received };

// The read time-out of a link that waits in real time, 500 ms on the real
// bench, made to last that long on the session's clock: on a sped-up bench a
// silent module (every absent kind a probe asks for) must not cost a real
// half second, a hundred seconds of bench time at 200 times.
void TimeReadsOnClock(Link& link, const Clock& clock);

class Instrument {
public:
    // Sees every frame sent and every reply received, as the bytes on the wire.
    using TraceFn = std::function<void(TraceDirection, std::string_view bytes)>;

    Instrument(Session& session, Link& link);

    Session& session() { return session_; }
    Link& link() { return link_; }
    void SetTrace(TraceFn trace) { trace_ = std::move(trace); }

    // The one module transaction. command is left holding the checksummed
    // text; on success payload and value receive the reply decoded by
    // session.ReplyFormat, on failure they keep what the caller put there.
    // Returns 0 or -1. Each attempt ends as soon as the reply frame is
    // complete; send errors and invalid replies spend one budget, silence
    // the other, both RetryCount.
    int TCP_IP_Tx_Rx(std::string& command, std::string& payload, float& value);
    // Overload for callers that want the payload only.
    int TCP_IP_Tx_Rx(std::string& command, std::string& payload);

    // Sends the wire form of a checksummed command while CommOpen; 0, or -1
    // after a send error (shown to the operator).
    int SendFrame(const std::string& command);

    // A board frame and its raw reply, 0 or -1. Only a whole frame that
    // answers this one counts as a reply (AnswersBoardRequest); send errors
    // and other replies spend one budget, silence the other, both
    // RetryCount. Each attempt ends as soon as the reply frame is whole.
    int BoardTransaction(std::string_view frame, std::string& reply);

    // Connects to the configured address and port and, with the handshake,
    // opens the board session (port 2552 through the boot loader, any other
    // port in bypass mode). False after the error box.
    bool OpenInstrument(bool handshake);
    // End of a boot-loader session: reconnect and ask the board to run its
    // main program; gives up silently after RetryCount attempts. True when
    // the board acknowledged (the program does not need to know).
    bool RunMain();
    // End of a bypass session: the reboot request; the board transaction's
    // result, which the program does not use.
    int RebootGc();

    static constexpr int kBootLoaderPort = 2552;

    // How the instrument has answered the transactions so far: a sound reply,
    // a reply this program cannot read, or nothing. Tells an instrument that
    // is busy with another client, or that answers garbage, from one whose
    // positions are simply empty.
    struct Heard {
        int answers = 0;
        int invalid = 0;
        int silent = 0;
    };
    const Heard& HeardSoFar() const { return heard_; }

private:
    enum class Handshake { Opened, Failed, ConnectFailed };

    bool Connect();
    Handshake ExchangeHandshake();
    void ShowOpenError();
    // One board frame from the link, ending as soon as it is whole.
    std::string ReceiveBoardFrame();
    // Sends bytes one OutputByte each; false after a send error (shown).
    bool SendBytes(std::string_view bytes);
    void ShowSendError(const std::string& what);
    void Trace(TraceDirection direction, std::string_view bytes) const;

    Session& session_;
    Link& link_;
    TraceFn trace_;
    Heard heard_;
};

// Why nothing could be read, for the operator: "" once the instrument gave
// one sound reply.
std::string NothingReadReason(const Instrument::Heard& heard, const std::string& address);

}  // namespace benchcal
