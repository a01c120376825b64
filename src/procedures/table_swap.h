#pragma once
// A channel's calibration table while the channel is calibrated: the
// module's own table is kept, the linear table of the gas set-point sheet
// uploaded so that the module works uncorrected, and the kept table put
// back when the swap ends without a committed calibration, whatever ended
// it (a failed step, Escape, a lost link).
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

// A channel's table moved with the progress text; 0 or -1.
int ReadChannelTable(ProcedureRun& run, ChannelId channel, CalibrationTable& values);
int WriteChannelTable(ProcedureRun& run, ChannelId channel, const CalibrationTable& values);

}  // namespace benchcal
