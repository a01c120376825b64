#pragma once
// The default (linear) calibration tables of an inlet: the upload that
// makes a new or suspect module work uncorrected before it is calibrated.
#include <functional>
#include <span>
#include <string>

#include "protocol/channel_command.h"

namespace benchcal {

class Instrument;
struct Session;

// The linear table of a sheet of the gas set-point workbook (by its sheet
// selector); false when the workbook cannot give it.
class LinearTableSource {
public:
    virtual ~LinearTableSource() = default;
    virtual bool LinearTable(int tblType, CalibrationTable& table) = 0;
};

// Sheet selectors of the inlet channels.
namespace inlet_sheet {
inline constexpr int kPressure = 0;
inline constexpr int kSplit = 1;
inline constexpr int kPurge = 2;
inline constexpr int kGsvSplit = 14;
}  // namespace inlet_sheet

// One table of a default-table upload: the sheet it comes from, the status
// shown while it goes out and the upload itself (0 when the module took it).
struct DefaultTableUpload {
    int sheet;
    std::string status;
    std::function<int(const CalibrationTable&)> write;
};

// Uploads the tables in order, for any module family. 0 with "Default
// Calibration tables uploaded."; -1 at the first failure with
// "Communication error sending Calibration tables" (after the shared
// communication error) or, when the workbook gave no table, "Cannot read
// the default calibration tables.".
int UploadDefaultTables(Session& session, LinearTableSource& tables, std::span<const DefaultTableUpload> uploads);

// Uploads the pressure, split and purge default tables of the inlet kind in
// the position, as UploadDefaultTables.
int UploadInletDefaultTables(Instrument& gc, int kind, int side, LinearTableSource& tables);

}  // namespace benchcal
