#pragma once
// A channel's calibration table while the channel is calibrated: the
// module's own table is kept, the linear table of the gas set-point sheet
// uploaded so that the module works uncorrected, and the kept table put
// back when the swap ends without a committed calibration, whatever ended
// it (a failed step, Escape, a lost link).
#include <array>
#include <string>

#include "procedures/procedure_run.h"

namespace benchcal {

class TableSwap {
public:
    TableSwap(ProcedureRun& run, ChannelId channel, int sheet) : run_(run), channel_(channel.value), sheet_(sheet) {}
    ~TableSwap();
    TableSwap(const TableSwap&) = delete;
    TableSwap& operator=(const TableSwap&) = delete;

    // Reads the module's table (a failure changes nothing) and uploads the
    // linear one (a failure puts the kept table back).
    bool Begin();
    // Uploads the fitted table of the sheet; from then on the swap is
    // committed. A failed upload puts the kept table back.
    bool UploadCalibration();

private:
    void Restore();

    ProcedureRun& run_;
    int channel_;
    int sheet_;
    bool holding_ = false;  // the module works with a table that is not its own
    CalibrationTable saved_{};
};

// The set-points and full scale of a sheet of the gas set-point workbook,
// at most as many points as it takes measured values.
struct SheetPoints {
    std::array<float, 100> setpoints{};
    int count = 0;
    float fullScale = 0;
};
SheetPoints ReadSheetPoints(ProcedureRun& run, int sheet);

// A CF below 1 by more than the shortfall (0.0015 unless a channel allows
// more) means the fit does not hold; a fit that gave no number never holds.
inline constexpr double kCfShortfall = 0.0015;
bool CorrelationAcceptable(float cf, double shortfall = kCfShortfall);

// The end of a calibration once every point is measured: the manifold
// temperature, the sheet's fit and the upload of the fitted table.
struct TableFit {
    int sheet;
    ChannelId manifold;         // the channel whose actual value is the manifold temperature
    double manifoldMax;         // °C
    bool rereadHotManifold;     // see CheckManifold
    std::string cfText;         // the status text before the rejected CF
    std::string cfTail = "";    // and after it
    double cfShortfall = kCfShortfall;
};
// False, with the reason in StatusText and the kept table back, when the
// manifold is out of range, the CF is not acceptable or the upload fails.
bool FitAndCommit(ProcedureRun& run, TableSwap& table, const TableFit& fit);

// Keeps the sheet's correlation factor and the table just uploaded among the
// run's key figures, under the channel's name (the sheet's by default).
void NoteUploadedTable(ProcedureRun& run, int sheet, const std::string& channel = {});

// A channel's table moved with the progress text; 0 or -1.
int ReadChannelTable(ProcedureRun& run, ChannelId channel, CalibrationTable& values);
int WriteChannelTable(ProcedureRun& run, ChannelId channel, const CalibrationTable& values);

}  // namespace benchcal
