/*
 * Builds the chosen virtual bench and wires a station to it. The constructor points the session at
 * a fixed instrument address and at the bench's COM ports. Open then loads a new bench and stacks
 * a link, the instrument, a serial factory and the meter ports on it, each built on the one
 * before. Only after that does it open the parts asked for and record the outcome in the session's
 * CommOpen.
 */
#include "support/virtual_station.h"

#include "support/bench_ports.h"

namespace benchcal::testing {

std::unique_ptr<sim::VirtualBench> BenchChoice::Make(Clock& clock, std::string& error) const {
    std::vector<std::string> errors;
    std::unique_ptr<sim::VirtualBench> bench;
    switch (from_) {
    // The built-in bench is returned straight away, and error is never set on this path.
    case From::kDefault: return sim::VirtualBench::Default(clock);
    case From::kText: bench = sim::VirtualBench::Load(source_, clock, errors); break;
    case From::kFile: bench = sim::VirtualBench::LoadFile(source_, clock, errors); break;
    }
    if (!bench)
        error = "the bench description was refused: " + (errors.empty() ? "no reason given" : errors.front());
    return bench;
}

StationOnClock::StationOnClock(Clock& clock, BenchChoice bench)
    : session(clock, op, folder.Path()), clock_(clock), choice_(std::move(bench)) {
    session.InstrumentAddress = "10.0.0.5";
    UseBenchComPorts(session);
}

bool StationOnClock::Open(StationParts parts) {
    error_.clear();
    bench_ = choice_.Make(clock_, error_);
    if (!bench_)
        return false;
    link_ = std::make_unique<sim::SimLink>(bench_->Instrument(), clock_);
    gc_ = std::make_unique<Instrument>(session, *link_);
    serial_ = std::make_unique<sim::SimSerialFactory>(*bench_);
    ports_ = std::make_unique<MeterPorts>(*serial_);
    std::string portError;
    // The instrument is tried before the meter ports. If the instrument fails, the ports are not
    // opened at all, so error_ names one part only.
    if ((parts & kStationInstrument) && !gc_->OpenInstrument(false))
        error_ = "the virtual bench's instrument did not open";
    else if ((parts & kStationMeterPorts) && !ports_->Open(session, portError))
        error_ = "the virtual bench's meter ports did not open: " + portError;
    session.CommOpen = error_.empty();
    return session.CommOpen;
}

}  // namespace benchcal::testing
