/*
 * Swaps a module channel's calibration table for the workbook's linear table while points are
 * measured, then either uploads the fitted table or puts the module's own table back. TableSwap
 * keeps the table it read and a holding_ flag: Begin sets the flag before its first write,
 * UploadCalibration clears it on success, and the destructor restores whenever it is still set, so
 * a step that fails between Begin and the upload leaves the module with its own table.
 * FitAndCommit checks the manifold and the correlation factor before uploading, then notes the
 * uploaded table in the run's figures.
 */
#include "procedures/table_swap.h"

#include <algorithm>
#include <cmath>

#include "core/numtext.h"
#include "core/services.h"
#include "core/session.h"
#include "procedures/run_record.h"
#include "procedures/steps.h"
#include "workbook/gas_tables.h"

namespace benchcal {

int ReadChannelTable(ProcedureRun& run, ChannelId channel, CalibrationTable& values) {
    // The progress object lives only for the one transfer and reports it to the session.
    TableProgress progress(run.session);
    return run.commands.ReadTable(run.gc, run.side, channel.value, values, progress.Callback());
}

int WriteChannelTable(ProcedureRun& run, ChannelId channel, const CalibrationTable& values) {
    TableProgress progress(run.session);
    return run.commands.WriteTable(run.gc, run.side, channel.value, values, progress.Callback());
}

TableSwap::~TableSwap() {
    if (holding_)
        Restore();
}

bool TableSwap::Begin() {
    if (ReadChannelTable(run_, channel_, saved_) != 0) {
        SetErrorStatus(run_.session, 1);
        return false;
    }
    // Measured values are cleared before the sheet is read, so no points from an earlier run enter
    // it.
    run_.book.MeasuredValues.fill(0);
    run_.book.ReadTab(sheet_);
    if (!run_.book.TablesRead) {
        // An unreadable workbook must not put a table of zeros into a module.
        run_.session.StatusText = "Cannot read the default calibration tables.";
        return false;
    }
    CalibrationTable linear{};
    std::copy(run_.book.LinearTable.begin(), run_.book.LinearTable.end(), linear.begin());
    // From the first block on, the module may hold part of the linear table.
    holding_ = true;
    if (WriteChannelTable(run_, channel_, linear) == 0)
        return true;
    SetErrorStatus(run_.session, 1);
    Restore();
    return false;
}

void TableSwap::Restore() {
    // The flag is cleared first, so the destructor does not restore a second time even when this
    // write fails.
    holding_ = false;
    // The failing step's text stays what the operator reads, unless the
    // module cannot even take its own table back.
    const std::string text = run_.session.StatusText;
    if (WriteChannelTable(run_, channel_, saved_) != 0) {
        // Only here does the module's error replace the failing step's text.
        SetErrorStatus(run_.session, 1);
        return;
    }
    run_.session.StatusText = text;
}

bool TableSwap::UploadCalibration() {
    CalibrationTable fitted{};
    std::copy(run_.book.CalibrationTable.begin(), run_.book.CalibrationTable.end(), fitted.begin());
    if (WriteChannelTable(run_, channel_, fitted) == 0) {
        holding_ = false;
        return true;
    }
    SetErrorStatus(run_.session, 1);
    Restore();
    return false;
}

SheetPoints ReadSheetPoints(ProcedureRun& run, int sheet) {
    SheetPoints points;
    run.book.ReadSetPointsTab(sheet, points.setpoints, points.count, points.fullScale);
    // The count is clamped to the measured-value array, so callers indexing it by count stay in
    // range.
    points.count = std::min<int>(points.count, static_cast<int>(run.book.MeasuredValues.size()));
    return points;
}

bool CorrelationAcceptable(float cf, double shortfall) {
    // NaN and infinite factors fail; otherwise only a factor below 1 by more than shortfall fails.
    // With shortfall 0.001, 0.9985 fails and 1.002 passes.
    return std::isfinite(cf) && !(std::fabs(1 - cf) > shortfall && cf < 1);
}

bool FitAndCommit(ProcedureRun& run, TableSwap& table, const TableFit& fit) {
    double manifold = 0;
    if (!CheckManifold(run, fit.manifold, fit.manifoldMax, fit.rereadHotManifold, manifold)) return false;
    // The manifold temperature is written into the sheet before it is read again, so the fit and
    // its correlation factor use it.
    run.book.SetBlockT(fit.sheet, static_cast<float>(manifold));
    run.book.ReadTab(fit.sheet);
    const float cf = run.book.ReadCorrelationFactor(fit.sheet);
    if (!CorrelationAcceptable(cf, fit.cfShortfall)) {
        run.session.StatusText = fit.cfText + Str(cf) + fit.cfTail;
        return false;
    }
    if (!table.UploadCalibration()) return false;
    NoteUploadedTable(run, fit.sheet);
    return true;
}

void NoteUploadedTable(ProcedureRun& run, int sheet, const std::string& channel) {
    if (run.figures == nullptr) return;
    // Without a channel name the gas sheet's own name is used.
    const std::string name = channel.empty() ? workbook::GasSheetFor(sheet)->name : channel;
    run.figures->Correlation(name, run.book.ReadCorrelationFactor(sheet));
    run.figures->Table(name, run.book.CalibrationTable);
}

}  // namespace benchcal
