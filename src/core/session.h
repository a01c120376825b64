#pragma once
// The state one run of the program shares between its windows and
// procedures, kept in one place. Procedures receive the session they work
// for; nothing else is global.
#include "core/clock.h"
#include "core/debug_log.h"
#include "core/operator.h"

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace benchcal {

struct Session {
    Session(Clock& clock, Operator& op, std::string programFolder);

    Clock& clock;
    Operator& op;

    // Start-up and mode.
    std::string TitleText = "Kestrel 46x0";
    std::string JigPrefix;
    std::string ModeTitle = "Inj/Det calibration";
    bool FactoryMode = false;
    bool ModulesMode = true;

    // The link.
    bool CommOpen = false;
    int RetryCount = 5;
    double LastTxTime = 0;
    int ReplyFormat = 0;

    // Configuration.
    std::string InstrumentAddress;
    std::string InstrumentPort = "2551";
    bool UseFactoryMeters = true;
    int BaseComPort = 5;
    int TMeterComPort = 1;
    bool UseG6691a = false;
    int G6691aComPort = 0;
    int JwCorrectionIndex = 20;
    bool UseHeliumForAllDetGas = true;
    double SetpointFactor = 2;
    std::string OperatorName = "Operator";
    // Serial device of each "COM n" the configuration names; missing
    // entries use the default device.
    std::map<int, std::string> ComDevices;

    // Bench.
    int JigOutputs = 0;
    std::string MeterErrorText;

    // Progress and abort.
    std::string StatusText;
    // Every status the operator was shown, with its time of day, for the
    // whole session (the log panel, and the log saved beside each report).
    struct StatusLogLine {
        double secondsOfDay;
        std::string text;
    };
    std::vector<StatusLogLine> StatusLog;
    // The stability wait in progress, for a plot: its readings (seconds since
    // the wait began, value) and what it waits for.
    struct WaitTrace {
        bool active = false;
        int samples = 0;         // stability window size
        double tolerance = 0;
        double startSeconds = 0;
        std::vector<std::pair<double, double>> points;
    };
    WaitTrace CurrentWait;
    // The running procedure's plan: which of its steps runs now (from 1),
    // of how many, and its name; count 0 when no plan runs.
    struct RunSteps {
        int current = 0;
        int count = 0;
        std::string name;
    };
    RunSteps Steps;
    double Countdown = 0;
    bool EscPressed = false;
    bool CalibrationBusy = false;
    bool ValidationBusy = false;
    // Whole second of the last stability sample, shared by every test.
    int LastSampleSecond = -1;

    // Module selection.
    int CurrentSide = 0;
    std::array<bool, 7> TaskSelection{true, true, true, true, true, true, true};
    int FrontDetKind = 0;
    int BackDetKind = 0;
    int FrontInletKind = 0;
    int BackInletKind = 0;
    int SelectedDetKind = 0;
    int SelectedInletKind = 0;
    bool AuxTSecond = false;

    // Folder of the configuration, logs and reports; ends in "/".
    const std::string& ProgramFolder() const { return programFolder_; }
    DebugLogFile& Log() { return log_; }

private:
    std::string programFolder_;
    DebugLogFile log_;
};

}  // namespace benchcal
