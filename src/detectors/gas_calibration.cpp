/*
 * Calibrates one detector gas channel against the external flow meter. It shows the setting text
 * and writes a PID proportional value when the profile asks for one. It opens a table swap on the
 * channel's sheet and runs one gas pass at the sheet's own set-points, storing each meter
 * reference in the book. Then it fits and commits the table, leaves the channel at the lowest
 * set-point and routes the outlets back to the exhaust.
 */
#include "detectors/gas_calibration.h"

#include "core/session.h"
#include "detectors/gas_pass.h"
#include "procedures/table_swap.h"
#include "workbook/gas_tables.h"

namespace benchcal {

namespace {

// The swap must begin before any point is taken; each step stops the calibration with -1 at its
// first failure.
int CalibrationSteps(DetectorRun& run, const GasChannelProfile& gas, TableSwap& table) {
    if (!table.Begin()) return -1;
    const SheetPoints points = ReadSheetPoints(run, gas.sheet);
    const auto measured = [&run](int k, const PassPoint& point) {
        // k is the point's index in the sheet, so MeasuredValues must hold at least points.count
        // entries; the reference is narrowed to float.
        run.book.MeasuredValues[static_cast<std::size_t>(k)] = static_cast<float>(point.reference);
    };
    if (!RunGasPass(run, gas, gas.calibration, points, 1, measured)) return -1;
    const TableFit fit{.sheet = gas.sheet,
                       .manifold = DetectorChannel::Manifold,
                       .manifoldMax = run.profile.manifoldMax,
                       .rereadHotManifold = false,
                       .cfText = DetectorSideText(run.side) + gas.cfText,
                       .cfShortfall = gas.cfShortfall};
    // Set-point 0 is the one RunGasPass treats as the lowest.
    if (!FitAndCommit(run, table, fit) || !Write(run, Set(gas.channel, points.setpoints[0]))) return -1;
    return SwitchJig(run, jig_route::kOutletsToExhaust) ? 0 : -1;
}

}  // namespace

int CalibrateGasChannel(DetectorRun& run, const GasChannelProfile& gas) {
    run.session.StatusText = gas.settingText;
    // A zero value in the profile skips this write.
    if (gas.pidBeforeCalibration != 0 &&
        !Write(run, {ChannelOp::WritePidProportional, gas.channel, gas.pidBeforeCalibration}))
        return -1;
    // The swap is made here rather than in CalibrationSteps, so it outlives every step, including
    // one that fails.
    TableSwap table(run, gas.channel, gas.sheet);
    return CalibrationSteps(run, gas, table);
}

}  // namespace benchcal
