#pragma once
// The gas set-point workbook: the workbook every flow and pressure
// calibration is computed in. The procedures set measured values, the
// manifold temperature, read back the fitted 256-entry tables and the
// correlation factor, and save the workbook as the module's calibration
// file. The workbook is loaded from its template on first use; Unload()
// drops it so that the next run starts from the template again.
#include "core/session.h"
#include "workbook/report_file.h"
#include "workbook/workbook.h"

#include <array>
#include <optional>
#include <string>

namespace benchcal::workbook {

// Sheet selectors; 3, 13 and any other number have no sheet.
namespace tbl {
inline constexpr int InletP = 0, SplitFlow = 1, PurgeFlow = 2, FidH2 = 4, FidAir = 5, FidMkup = 6, NpdH2 = 7,
                     NpdAir = 8, NpdMkup = 9, EcdMkup = 10, TcdMkup = 11, AuxP = 12, GsvSplitFlow = 14;
}

// The sheet a selector works on and how many measured values it takes;
// nothing for selectors without sheet.
struct GasSheetInfo {
    int tblType;
    const char* name;
    int measuredCount;
};
std::optional<GasSheetInfo> GasSheetFor(int tblType);
// The selector of a sheet name; nothing when no sheet has that name.
std::optional<int> TblTypeForSheetName(const QString& name);

// Serial numbers of the modules whose calibration files are saved.
struct CalibrationSerials {
    std::string inlet;
    std::string detector;
    std::string auxPressure;
};

inline constexpr char kCalibrationFileFolder[] = "Tested modules - Calibration tables";

class frmExcelGasTables {
public:
    explicit frmExcelGasTables(Session& session);

    // Returns 0. SetPointArray receives the set-points down from A10 up to
    // and including the first 0; nCalibPoints counts the nonzero ones.
    int ReadSetPointsTab(int TblType, std::array<float, 100>& SetPointArray, int& nCalibPoints, float& FullScale);
    // Writes MeasuredValues (unless they are all zero) and reads back
    // CalibrationTable and LinearTable. Returns 0.
    int ReadTab(int TblType);
    // Records the manifold temperature (B3) of a flow sheet. Returns 0.
    int SetBlockT(int TblType, float T);
    // The correlation factor of the fit (G34); 0 for selectors without sheet.
    float ReadCorrelationFactor(int TblType);
    // Saves the workbook in the calibration-file folder under the module's
    // serial number. 0 when written; -1 (after telling the operator) when
    // not, and for selectors that have no calibration file.
    int SaveCalibrationTableFile(int TblType, const CalibrationSerials& serials);

    // Back to the template on next use.
    void Unload();
    bool IsLoaded() const { return book_.has_value(); }
    // The loaded workbook (loading it when needed); nothing when the
    // template could not be read.
    Workbook* Book();
    const QString& LoadError() const { return loadError_; }
    // Where the last successful SaveCalibrationTableFile wrote.
    const QString& LastSavedPath() const { return lastSavedPath_; }

    // The shared workbook record.
    int CurrentTblType = 0;
    std::array<float, 7> MeasuredValues{};
    std::array<float, 256> LinearTable{};
    std::array<float, 256> CalibrationTable{};
    bool TablesRead = false;

private:
    // Selects the selector's sheet; nothing for selectors without sheet.
    Sheet* SelectSheet(int TblType);

    Session& session_;
    std::optional<Workbook> book_;
    QString loadError_;
    QString lastSavedPath_;
};

}  // namespace benchcal::workbook
