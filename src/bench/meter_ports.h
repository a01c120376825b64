#pragma once
// The four serial ports of the bench: which COM number and settings each one
// takes in the working mode, opening them in order with a message the
// operator can act on, and the three primitives every instrument uses.
#include "bench/serial_channel.h"
#include "core/session.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace benchcal {

// Roles of the four ports in modules mode. In oven mode only the first port
// is opened, for the oven's temperature meter.
enum MeterPort : int {
    kRelayBoxPort = 0,
    kSourcePort = 1,
    kPclPort = 2,
    kFlowMeterPort = 3,
    kOvenMeterPort = 0,
};
inline constexpr int kMeterPortCount = 4;
// A set of the four ports, bit n = port n.
using MeterPortSet = unsigned;
inline constexpr MeterPortSet kAllMeterPorts = 0xF;
inline constexpr MeterPortSet OnlyPort(int port) { return 1u << port; }

// What one port is set to before it is opened.
struct PortPlan {
    bool used = false;
    int com = 0;
    std::string settings;  // "9600,N,8,1"
};
std::array<PortPlan, kMeterPortCount> PlanMeterPorts(const Session& session);

class MeterPorts {
public:
    explicit MeterPorts(SerialChannelFactory& factory);
    ~MeterPorts();
    MeterPorts(const MeterPorts&) = delete;
    MeterPorts& operator=(const MeterPorts&) = delete;

    // Opens the ports of the working mode in order (of those in `wanted`:
    // a tool that drives one instrument opens only its port); false with the
    // message for the operator when one fails (the ones before it stay open).
    bool Open(const Session& session, std::string& error, MeterPortSet wanted = kAllMeterPorts);
    void CloseAll();

    bool IsOpen(int port) const;
    int Com(int port) const;
    const std::string& Device(int port) const;

    // Everything waiting on the port (at most kMaxKeptBytes; the rest is
    // drained and dropped). Empty for a closed port.
    std::string Read(int port);
    // True when every byte went out. A lost port is opened again first.
    bool Write(int port, std::string_view bytes);
    // True when the port is open; a port whose device went away is opened
    // again once, so a meter plugged back in works without a restart.
    bool EnsureOpen(int port);
    // Why the port was lost, naming its COM number and device; empty when not.
    std::string LostReason(int port) const;

    static constexpr std::size_t kMaxKeptBytes = 4096;

private:
    struct Slot {
        std::unique_ptr<SerialChannel> channel;
        int com = 0;
        std::string device;
        SerialSettings settings;
        std::string lostReason;
    };
    Slot* Valid(int port);
    const Slot* Valid(int port) const;
    void NoteLoss(Slot& slot);

    SerialChannelFactory& factory_;
    std::array<Slot, kMeterPortCount> slots_;
};

// The message box text for a port that failed to open: the usual words for
// the working mode, then the device and the reason.
std::string PortOpenErrorText(const Session& session, int com, const std::string& reason);

// Opens the ports of the working mode; on success CommOpen becomes true. A
// failure shows the error box and leaves CommOpen as it was.
bool OpenMeterPorts(Session& session, MeterPorts& ports, MeterPortSet wanted = kAllMeterPorts);
void CloseMeterPorts(Session& session, MeterPorts& ports);

// Empties the port's input and returns what was waiting.
std::string PortRead(MeterPorts& ports, int port);
// Sends text and a carriage return; false when nothing was sent, including
// while the channels are closed.
bool PortSendLine(Session& session, MeterPorts& ports, int port, std::string_view text);
// Collects what arrives on the port for ms milliseconds of the session's
// clock, polling as it waits; ends early when the device goes away.
std::string PortCollect(Session& session, MeterPorts& ports, int port, int ms);

}  // namespace benchcal
