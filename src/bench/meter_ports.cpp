/*
 * Maps the session's working mode to COM numbers and line settings, opens the planned ports into
 * fixed slots, and gives each instrument read, write, reopen and timed-collection calls.
 * PlanMeterPorts decides which slots are used. Open makes a channel for each used slot from the
 * factory and keeps its device and settings, so EnsureOpen can reopen the same device later. Read
 * and Write record why a port was lost, and the instrument code appends that to its error text.
 * The free functions add the session's CommOpen flag and its clock.
 */
#include "bench/meter_ports.h"

#include "core/config.h"
#include "core/numtext.h"
#include "core/services.h"

#include <algorithm>
#include <cmath>

namespace benchcal {

namespace {

// Longest single wait between polls in PortCollect.
constexpr int kPollMs = 50;
constexpr const char* kRelayBoxSettings = "19200,N,8,1";
constexpr const char* kMeterSettings = "9600,N,8,1";

std::string ModulesPortText(int com) {
    return "Error opening MOXA multi COMM port, base set to COMM" + Str(com) +
           "\r\r"
           "The MOXA multi COM port is not available, or already in use.\r"
           "The multi COM port is necessary to support factory meters connected through multi "
           "COM port.\r\r"
           "The multi COM port is needed ONLY for factory calibration.\r"
           "For field calibration the multi COM port is not needed.\r"
           "Please check the configuration setting and exclude the meters connected through "
           "multi COM port.";
}

std::string FlowMeterUsbText(int com) {
    return "Error opening ADM Flow meter USB port COMM" + Str(com) +
           "\r\r"
           "Please make sure the Flow meter driver is installed and check the port number in the "
           "configuration.";
}

std::string OvenPortText(int com) {
    return "Error opening COMM" + Str(com) +
           "\r\r"
           "The COM port is not available, or already in use.\r\r"
           "The COM port is necessary to support T meter connected through COM port.";
}

// Caps the total at kMaxKeptBytes. Later text is dropped, so a long collection keeps its earliest
// bytes.
void AppendCapped(std::string& into, const std::string& more) {
    if (into.size() < MeterPorts::kMaxKeptBytes)
        into.append(more, 0, MeterPorts::kMaxKeptBytes - into.size());
}

}  // namespace

std::array<PortPlan, kMeterPortCount> PlanMeterPorts(const Session& s) {
    std::array<PortPlan, kMeterPortCount> plan;
    // Oven mode fills only slot 0, with the temperature meter's own COM number.
    if (!s.ModulesMode) {
        plan[kOvenMeterPort] = {true, s.TMeterComPort, kMeterSettings};
        return plan;
    }
    // Modules mode takes consecutive COM numbers from the base. For example, base 5 gives the
    // relay box COM5 at 19200 baud and the other three ports COM6 to COM8 at 9600. With the newer
    // flow meter, slot 3 uses that meter's own port instead.
    plan[kRelayBoxPort] = {true, s.BaseComPort, kRelayBoxSettings};
    plan[kSourcePort] = {true, s.BaseComPort + 1, kMeterSettings};
    plan[kPclPort] = {true, s.BaseComPort + 2, kMeterSettings};
    plan[kFlowMeterPort] = {true, s.UseG6691a ? s.G6691aComPort : s.BaseComPort + 3,
                            kMeterSettings};
    return plan;
}

std::string PortOpenErrorText(const Session& s, int com, const std::string& reason) {
    std::string text;
    // The flow meter text is chosen only in modules mode, when the failing COM number equals the
    // newer meter's port.
    if (!s.ModulesMode)
        text = OvenPortText(com);
    else if (s.UseG6691a && com == s.G6691aComPort)
        text = FlowMeterUsbText(com);
    else
        text = ModulesPortText(com);
    return text + "\r\r" + reason;
}

MeterPorts::MeterPorts(SerialChannelFactory& factory) : factory_(factory) {}

MeterPorts::~MeterPorts() { CloseAll(); }

MeterPorts::Slot* MeterPorts::Valid(int port) {
    return port >= 0 && port < kMeterPortCount ? &slots_[port] : nullptr;
}

const MeterPorts::Slot* MeterPorts::Valid(int port) const {
    return port >= 0 && port < kMeterPortCount ? &slots_[port] : nullptr;
}

bool MeterPorts::Open(const Session& session, std::string& error, MeterPortSet wanted) {
    // Starting from closed slots means a new plan never inherits channels from an earlier Open.
    CloseAll();
    const auto plan = PlanMeterPorts(session);
    for (int port = 0; port < kMeterPortCount; ++port) {
        if (!plan[port].used || (wanted & OnlyPort(port)) == 0)
            continue;
        Slot& slot = slots_[port];
        slot.com = plan[port].com;
        slot.device = ComDevice(session, slot.com);
        ParseSerialSettings(plan[port].settings, slot.settings);
        slot.channel = factory_.Make();
        std::string reason;
        if (!slot.channel->Open(slot.device, slot.settings, reason)) {
            // When the channel gives no reason, the message names the device path instead.
            error = PortOpenErrorText(session, slot.com,
                                      reason.empty() ? "Device " + slot.device : reason);
            // Only the failing slot is reset; the slots opened before it keep their channels.
            slot = Slot{};
            return false;
        }
    }
    return true;
}

void MeterPorts::CloseAll() {
    for (Slot& slot : slots_) {
        if (slot.channel)
            slot.channel->Close();
        slot = Slot{};
    }
}

bool MeterPorts::IsOpen(int port) const {
    const Slot* slot = Valid(port);
    return slot != nullptr && slot->channel && slot->channel->IsOpen();
}

int MeterPorts::Com(int port) const {
    const Slot* slot = Valid(port);
    return slot ? slot->com : 0;
}

const std::string& MeterPorts::Device(int port) const {
    // A static empty string lets an out-of-range port still return a valid reference.
    static const std::string none;
    const Slot* slot = Valid(port);
    return slot ? slot->device : none;
}

void MeterPorts::NoteLoss(Slot& slot) {
    std::string why = slot.channel->LostReason();
    if (why.empty())
        why = "Device " + slot.device + ": the device went away.";
    slot.lostReason = "COMM" + Str(slot.com) + " lost. " + why;
}

std::string MeterPorts::Read(int port) {
    Slot* slot = Valid(port);
    if (slot == nullptr || !slot->channel || !slot->channel->IsOpen())
        return {};
    std::string bytes = slot->channel->ReadAll();
    // ReadAll has already drained the channel, so the excess cut here is gone for good.
    if (bytes.size() > kMaxKeptBytes)
        bytes.resize(kMaxKeptBytes);
    // A read that loses the device still returns the bytes received before the loss.
    if (!slot->channel->IsOpen())
        NoteLoss(*slot);
    return bytes;
}

bool MeterPorts::EnsureOpen(int port) {
    Slot* slot = Valid(port);
    // A slot that Open never filled has no channel and cannot be reopened.
    if (slot == nullptr || !slot->channel)
        return false;
    if (slot->channel->IsOpen())
        return true;
    std::string reason;
    // Reopens with the device and settings kept from Open; success clears the lost reason.
    if (!slot->channel->Open(slot->device, slot->settings, reason)) {
        slot->lostReason = "COMM" + Str(slot->com) + " lost. " + reason;
        return false;
    }
    slot->lostReason.clear();
    return true;
}

bool MeterPorts::Write(int port, std::string_view bytes) {
    if (!EnsureOpen(port))
        return false;
    // EnsureOpen succeeded, so the slot and its channel exist.
    Slot* slot = Valid(port);
    const bool sent = slot->channel->Write(bytes);
    if (!slot->channel->IsOpen())
        NoteLoss(*slot);
    return sent;
}

std::string MeterPorts::LostReason(int port) const {
    const Slot* slot = Valid(port);
    return slot ? slot->lostReason : std::string();
}

bool OpenMeterPorts(Session& session, MeterPorts& ports, MeterPortSet wanted) {
    std::string error;
    if (!ports.Open(session, error, wanted)) {
        session.op.Ask({error, session.ModeTitle, Buttons::Ok, Icon::Critical});
        return false;
    }
    // CommOpen is set only after every wanted port opened.
    session.CommOpen = true;
    return true;
}

void CloseMeterPorts(Session& session, MeterPorts& ports) {
    ports.CloseAll();
    session.CommOpen = false;
}

std::string PortRead(MeterPorts& ports, int port) { return ports.Read(port); }

bool PortSendLine(Session& session, MeterPorts& ports, int port, std::string_view text) {
    if (!session.CommOpen)
        return false;
    std::string line(text);
    line += '\r';
    if (ports.Write(port, line))
        return true;
    // After a failed send, the clock processes pending events before false is returned.
    session.clock.ProcessEvents();
    return false;
}

std::string PortCollect(Session& session, MeterPorts& ports, int port, int ms) {
    std::string received;
    // Time is taken from the clock, not summed from the steps, so the small
    // excess of each wait does not add up over a long collection.
    double last = session.clock.SecondsOfDay();
    double waitedMs = 0;
    while (waitedMs < ms) {
        // Each step waits at most 50 ms and no longer than what remains. For ms = 120 the steps
        // are 50, 50 and 20 when the clock advances as asked.
        WaitMs(session, static_cast<int>(std::min<double>(kPollMs, std::ceil(ms - waitedMs))));
        const double now = session.clock.SecondsOfDay();
        // A clock that goes backwards adds nothing to the time waited.
        waitedMs += std::max(0.0, now - last) * 1000.0;
        last = now;
        AppendCapped(received, ports.Read(port));
        // Stops once a read finds the port closed, keeping what came before.
        if (!ports.IsOpen(port))
            break;
    }
    return received;
}

}  // namespace benchcal
