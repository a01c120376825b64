#pragma once
// The bench instruments on the serial lines: the pressure/temperature/
// voltage meter, the flow meter (streaming), the current source and the
// jig's relay box. Each takes the bytes the program writes and produces, in
// bench time, the bytes the program will read.
#include "sim/bench.h"

#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace benchcal::sim {

class SerialInstrument {
public:
    SerialInstrument(Bench& bench, const InstrumentSpec& spec, int baud);
    virtual ~SerialInstrument() = default;

    // Bytes from the program; complete lines (carriage return) are acted on.
    void Receive(std::string_view bytes);
    // What has arrived for the program by now; taken out of the instrument.
    std::string TakeOutput();
    // The line speed the instrument is set to; another speed gives garbage
    // both ways, which here means nothing gets through.
    int Baud() const { return baud_; }
    const InstrumentSpec& Spec() const { return spec_; }

protected:
    virtual void Line(const std::string& line) = 0;
    // Output the instrument sends by itself, up to now.
    virtual void Stream() {}
    // Queues text to arrive after a delay; false once the instrument has
    // stopped answering (the silentAfter fault).
    bool Send(const std::string& text, double delaySeconds);

    Bench& bench_;
    InstrumentSpec spec_;

private:
    struct Pending {
        double at;
        std::string text;
    };
    int baud_;
    std::string partial_;
    std::deque<Pending> output_;
    int answers_ = 0;
};

// The calibrator: "VAL?" gives upper reading, tag, lower reading, tag.
class PressureMeter : public SerialInstrument {
public:
    PressureMeter(Bench& bench, const InstrumentSpec& spec) : SerialInstrument(bench, spec, 9600) {}

protected:
    void Line(const std::string& line) override;
};

// Streams one reading after another whether anybody listens or not.
class FlowMeter : public SerialInstrument {
public:
    FlowMeter(Bench& bench, const InstrumentSpec& spec);

protected:
    void Line(const std::string&) override {}
    void Stream() override;

private:
    std::string Reading();
    double period_;
    double nextAt_;
};

// SCPI current/voltage source: answers the time query; its state is what
// it drives into the detector on the jig, so the bench keeps it.
class CurrentSource : public SerialInstrument {
public:
    CurrentSource(Bench& bench, const InstrumentSpec& spec) : SerialInstrument(bench, spec, 9600) {}
    const SourceDrive& Source() const { return bench_.Source(); }

protected:
    void Line(const std::string& line) override;
};

// Eight relay outputs: "!002XX" writes them, "?002" reads them back.
class RelayBox : public SerialInstrument {
public:
    RelayBox(Bench& bench, const InstrumentSpec& spec) : SerialInstrument(bench, spec, 19200) {}

protected:
    void Line(const std::string& line) override;
};

std::unique_ptr<SerialInstrument> MakeSerialInstrument(InstrumentRole role, Bench& bench,
                                                       const InstrumentSpec& spec);

}  // namespace benchcal::sim
