#pragma once
// What the A/D frequency monitor does, without its window: twice a second
// the detector's converter frequency and signal level, the source buttons
// that feed the detector's input from the current/voltage source, the
// GDI's input range, and the ECD's cell-simulator checks with their F0
// reference, sampling and range verdict. The window shows this object's
// state and forwards clicks to it.
#include <array>
#include <functional>
#include <span>
#include <string>

#include "core/readout_history.h"
#include "core/refresh_loop.h"

namespace benchcal {

struct Session;
class Instrument;
class MeterPorts;

inline constexpr int kAdMonitorTickMs = 500;
// The monitor reads four times as often as a direct window refreshes a
// line: two minutes of it show settling well enough.
inline constexpr double kAdMonitorHistorySeconds = 120;

// How a kind's source buttons drive the source.
enum class AdSource {
    None,
    Current,     // a running cell check stops; "0 pA" switches the output off
    EcdCurrent,  // the cell check goes on
    Voltage      // no source check; the output is switched on for every value
};

struct AdSourceButton {
    const char* caption;
    double value;  // pA, or mV for a voltage
    bool off;      // switches the output off instead
};

struct AdMonitorKind {
    int kind;
    const char* levelFormat;  // "###########0.00 pA"
    const char* levelUnit;    // "pA"
    AdSource source;
    const char* sourceFrame;  // "Input current (Keithtley 6430): "
    const char* buttonsName;  // "cmdFIDNPDISet"
    std::span<const AdSourceButton> buttons;
    bool cellSimulator;       // the ECD's "Cell simulator:" frame
    bool voltInput;           // the GDI's "Volt input:" frame
    double setToLevel;        // the set value in the level's unit; 0 when they do not compare
};

// nullptr for a kind without a monitor.
const AdMonitorKind* AdMonitorKindOf(int kind);

// The ECD's cell-simulator checks, numbered 1 to 4.
struct CellCheck {
    const char* objectName;
    const char* caption;
    double refCurr;     // nA
    double pulseAmpl;   // V
    double pulseWidth;  // us
    double f0Times;     // nominal = f0Times × F0; 0 for the F0 check's fixed limits
    double tolerance;   // of the nominal
    const char* text;
};
std::span<const CellCheck> CellChecks();
inline constexpr double kF0Nominal = 2;
inline constexpr double kF0Low = 1;
inline constexpr double kF0High = 4;

// What the monitor keeps for the whole run, per position: F0, the limits
// and a running check carry over to its next opening.
struct AdMonitorMemory {
    bool running = false;
    int counter = 0;                // 0 … 8
    std::array<double, 7> samples{};  // samples 1 … 6
    int check = 0;                  // 1 … 4
    double nominal = 0;
    double low = 0;
    double high = 0;
    double f0 = 0;
};

// The read-out: "I Set =  100 pA", "Freq = 123457 Hz" (the module reports
// ten times the hertz) and "Signal = " in the kind's format, two line
// breaks apart.
std::string AdDisplay(const AdMonitorKind& kind, double setValue, double reportedFrequency, double level);

extern const char* const kAdMonitorLinkLostText;
inline constexpr const char* kSourceSilentText = "Sorry the Keytley current generator is off or not connected";

class AdMonitor {
public:
    using Hooks = RefreshLoop::Hooks;
    enum class Verdict { None, InRange, OutOfRange };

    // The kind must have a monitor (AdMonitorKindOf).
    AdMonitor(Session& session, Instrument& gc, MeterPorts& ports, int kind, int side, AdMonitorMemory& memory);
    ~AdMonitor();
    AdMonitor(const AdMonitor&) = delete;
    AdMonitor& operator=(const AdMonitor&) = delete;

    void SetHooks(Hooks hooks) { loop_.SetHooks(std::move(hooks)); }
    // Shows the cell simulator's set-up picture (modal).
    void SetShowCellSimulator(std::function<void()> show) { showCellSimulator_ = std::move(show); }

    const AdMonitorKind& Kind() const { return kind_; }

    void Start();
    void Stop() { loop_.Stop(); }
    bool Refreshing() const { return loop_.Refreshing(); }
    void Tick() { loop_.Tick(); }
    void RequestClose() { loop_.RequestClose(); }
    bool Busy() const { return loop_.Busy(); }
    bool LinkLost() const { return loop_.LinkLost(); }

    // Source button `index` of the kind.
    void SourceButton(int index);
    // The GDI's input range: 0 = 10 V, 1 = 5 V, 2 = 1 V.
    void InputRange(int index);
    // Cell-simulator check 1 to 4.
    void CellCheckButton(int check);

    const std::string& Display() const { return display_; }
    const std::string& TimeLine() const { return timeLine_; }
    // What the cell simulator was set to, and the check's text.
    const std::string& SetText() const { return setText_; }
    // "Reading...  3", "Range is: 6 - 10  OK is in range", or empty.
    const std::string& ToleranceText() const { return toleranceText_; }
    Verdict RangeVerdict() const { return verdict_; }
    double SetValue() const { return setValue_; }
    int InputRangeIndex() const { return inputRange_; }
    const std::string& StatusLine() const { return status_; }
    const AdMonitorMemory& Memory() const { return memory_; }

    // Frequency (Hz) and signal (level unit) of the last minutes, and the
    // set value in the level's unit where it compares.
    const ReadoutHistory& History() const { return history_; }
    static constexpr const char* kFrequencyTrace = "Frequency";
    static constexpr const char* kSignalTrace = "Signal";
    static constexpr const char* kSetTrace = "Signal set-point";

private:
    RefreshLoop::Exchange Refresh();
    void Sample(double level);
    void ShowRange(double level);
    void UpdateTimeLine();
    void SetCurrent(const AdSourceButton& button);
    void SetVoltage(const AdSourceButton& button);
    void StopCheck();
    void SwitchSourceOff();
    void SetStatus(std::string text, bool fromRead);

    Session& session_;
    Instrument& gc_;
    MeterPorts& ports_;
    const AdMonitorKind& kind_;
    int side_;
    AdMonitorMemory& memory_;
    RefreshLoop loop_;
    ReadoutHistory history_{kAdMonitorHistorySeconds};
    std::function<void()> showCellSimulator_;

    bool cellSimulatorShown_ = false;
    bool sourceUsed_ = false;
    double setValue_ = 0;
    int inputRange_ = 0;
    std::string display_;
    std::string timeLine_;
    std::string setText_;
    std::string toleranceText_;
    Verdict verdict_ = Verdict::None;
    std::string status_;
    bool statusFromRead_ = false;
};

}  // namespace benchcal
