#pragma once
// The program's link and bench ports behind the main window. The socket
// library is loaded on the first connection, so the main window comes up
// without waiting for it.
#include "bench/meter_ports.h"
#include "core/session.h"
#include "protocol/instrument.h"
#include "protocol/link.h"
#include "ui/session_control.h"

#include <functional>
#include <memory>

namespace benchcal {

class AppSessionControl : public SessionControl {
public:
    // makeLink returns the connection, or nullptr with the reason.
    using MakeLink = std::function<std::unique_ptr<Link>(std::string& error)>;

    AppSessionControl(Session& session, SerialChannelFactory& serialFactory, MakeLink makeLink);
    ~AppSessionControl() override;

    // The instrument once a connection was attempted; nullptr before.
    Instrument* Gc() { return gc_.get(); }
    MeterPorts& Ports() { return ports_; }

    bool OpenMeterPorts() override;
    void CloseMeterPorts() override;
    bool OpenInstrument(bool handshake) override;
    void RunMain() override;
    void RebootGc() override;
    bool ReadOvenCalibrationMeter() override;
    void SwitchJigOutputsOff() override;
    std::string ReadInstrumentSerial() override;

private:
    bool EnsureInstrument();

    Session& session_;
    MeterPorts ports_;
    MakeLink makeLink_;
    std::unique_ptr<Link> link_;
    std::unique_ptr<Instrument> gc_;
};

}  // namespace benchcal
