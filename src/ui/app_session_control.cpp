/*
 * Implements the main window's session controls on top of one instrument, created on demand, and
 * the bench's meter ports. Every instrument call first goes through EnsureInstrument. It builds
 * the link with the injected factory and wraps it in an Instrument only once. A failed attempt
 * shows an error and leaves both null, so the next call tries again. Meter, oven and jig calls go
 * to the bench functions with the session and the shared ports, and the destructor closes all
 * ports.
 */
#include "ui/app_session_control.h"

#include "bench/pcl_meter.h"
#include "bench/relay_box.h"
#include "protocol/unit_data.h"

namespace benchcal {

namespace {
constexpr int kSessionOutputs = 4;  // the jig's gas inlets, 0 to 3
}

AppSessionControl::AppSessionControl(Session& session, SerialChannelFactory& serialFactory,
                                     MakeLink makeLink)
    : session_(session), ports_(serialFactory), makeLink_(std::move(makeLink)) {}

AppSessionControl::~AppSessionControl() { ports_.CloseAll(); }

// gc_ is set only after a link was made, so it alone marks a completed connection. link_ is kept
// beside gc_ because gc_ is built on it.
bool AppSessionControl::EnsureInstrument() {
    if (gc_)
        return true;
    std::string error;
    link_ = makeLink_(error);
    if (!link_) {
        session_.op.Ask({"The socket library cannot be loaded:\r" + error, session_.ModeTitle, Buttons::Ok,
                         Icon::Critical});
        return false;
    }
    TimeReadsOnClock(*link_, session_.clock);
    gc_ = std::make_unique<Instrument>(session_, *link_);
    return true;
}

bool AppSessionControl::OpenMeterPorts() { return benchcal::OpenMeterPorts(session_, ports_); }

void AppSessionControl::CloseMeterPorts() { benchcal::CloseMeterPorts(session_, ports_); }

bool AppSessionControl::OpenInstrument(bool handshake) {
    return EnsureInstrument() && gc_->OpenInstrument(handshake);
}

void AppSessionControl::RunMain() {
    if (EnsureInstrument())
        gc_->RunMain();
}

void AppSessionControl::RebootGc() {
    if (EnsureInstrument())
        gc_->RebootGc();
}

bool AppSessionControl::ReadOvenCalibrationMeter() {
    double celsius = 0;
    // The temperature read here is dropped; only whether the read worked is returned.
    return benchcal::ReadOvenCalibrationMeter(session_, ports_, celsius);
}

void AppSessionControl::SwitchJigOutputsOff() {
    // Each of the four outputs is switched off in turn, 0 first.
    for (int output = 0; output < kSessionOutputs; ++output)
        SetJigOutput(session_, ports_, output, false);
}

std::string AppSessionControl::ReadInstrumentSerial() {
    // Before any connection attempt there is no instrument to ask, so the serial is empty.
    if (!gc_)
        return "";
    const std::string serial = ReadUnitText(*gc_, unit_attr::kIdentityObject, unit_attr::kInstrumentSerial);
    // A unit that answers with blanks has no serial number either.
    return serial.find_first_not_of(' ') == std::string::npos ? "" : serial;
}

}  // namespace benchcal
