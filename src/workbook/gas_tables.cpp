/*
 * Links gas calibration table types to sheets of one workbook loaded from a template, and reads
 * and writes the set points, measured values and computed tables on those sheets. GasSheetFor and
 * TblTypeForSheetName search the same kSheets list in opposite directions. frmExcelGasTables loads
 * the book lazily in Book, and every read or write goes through SelectSheet, which makes the
 * type's sheet current. Entries written by one call are therefore seen by later reads of that
 * sheet until Unload drops the book.
 */
#include "workbook/gas_tables.h"

#include "workbook/template_loader.h"

namespace benchcal::workbook {

namespace {

// The third value of each entry is the number of measured values ReadTab writes for that type.
constexpr GasSheetInfo kSheets[] = {
    {tbl::InletP, "Inlet-P", 6},        {tbl::SplitFlow, "Split-Flow", 7}, {tbl::PurgeFlow, "Purge-Flow", 5},
    {tbl::FidH2, "FID-H2", 6},          {tbl::FidAir, "FID-Air", 6},       {tbl::FidMkup, "FID-Mkup", 6},
    {tbl::NpdH2, "NPD-H2", 6},          {tbl::NpdAir, "NPD-Air", 6},       {tbl::NpdMkup, "NPD-Mkup", 6},
    {tbl::EcdMkup, "ECD-Mkup", 6},      {tbl::TcdMkup, "TCD-Mkup", 6},     {tbl::AuxP, "Aux-P", 6},
    {tbl::GsvSplitFlow, "GSVSplit-Flow", 7},
};

// Set points and measured values start at row 10, while the 256-entry tables start at row 4.
constexpr int kFirstDataRow = 10;
constexpr int kTableFirstRow = 4;
constexpr int kLinearColumn = 19;       // S
constexpr int kCalibrationColumn = 22;  // V

// Numbers are handed to the sheet as text, the way a person would type
// them; single precision keeps seven digits.
QString typed(float value)
{
    // Example: 12.3456789f is written as "12.34568".
    return QString::number(static_cast<double>(value), 'g', 7);
}

}  // namespace

// A linear search in which the first entry with the type wins; an unknown type gives nullopt.
std::optional<GasSheetInfo> GasSheetFor(int tblType)
{
    for (const auto& s : kSheets) {
        if (s.tblType == tblType)
            return s;
    }
    return std::nullopt;
}

// The sheet name must match exactly, including case.
std::optional<int> TblTypeForSheetName(const QString& name)
{
    for (const auto& s : kSheets) {
        if (name == QLatin1String(s.name))
            return s.tblType;
    }
    return std::nullopt;
}

frmExcelGasTables::frmExcelGasTables(Session& session) : session_(session) {}

// Loads the template on first use. A failed load keeps its message in loadError_ and leaves the
// book empty, so the next call tries again.
Workbook* frmExcelGasTables::Book()
{
    if (!book_) {
        TemplateLoad load = loadNamedTemplate(QStringLiteral("gas_setpoints.wbt"));
        loadError_ = load.error;
        book_ = std::move(load.workbook);
    }
    return book_ ? &*book_ : nullptr;
}

// Discards the book together with every entry made in it; the next Book call loads the template
// afresh.
void frmExcelGasTables::Unload()
{
    book_.reset();
}

Sheet* frmExcelGasTables::SelectSheet(int TblType)
{
    const auto info = GasSheetFor(TblType);
    Workbook* book = info ? Book() : nullptr;
    if (!book)
        return nullptr;
    // A missing sheet leaves the current one selected.
    book->selectSheet(QString::fromLatin1(info->name));
    return &book->current();
}

// Reads set points down column 1 from row 10 and stops at the first one that reads as 0, which is
// stored but not counted. Example: 5, 10, 20 then 0 give nCalibPoints 3 and SetPointArray[3] 0,
// leaving later elements untouched. Returns 0 even when no sheet is found, in which case every
// output is left unchanged.
int frmExcelGasTables::ReadSetPointsTab(int TblType, std::array<float, 100>& SetPointArray, int& nCalibPoints,
                                        float& FullScale)
{
    Sheet* sheet = SelectSheet(TblType);
    if (!sheet)
        return 0;
    nCalibPoints = 0;
    for (int i = 0; i < static_cast<int>(SetPointArray.size()); ++i) {
        SetPointArray[i] = static_cast<float>(sheet->number(kFirstDataRow + i, 1));
        if (SetPointArray[i] == 0.0f)
            break;
        nCalibPoints = i + 1;
    }
    FullScale = static_cast<float>(sheet->number(2, 2));
    return 0;
}

// Measured values go into column 2 only when they do not sum to zero, so an all-zero set leaves
// the sheet's own entries in place. They are written before the 256-row tables in columns V and S
// are read, so those reads see the new inputs.
int frmExcelGasTables::ReadTab(int TblType)
{
    Sheet* sheet = SelectSheet(TblType);
    if (!sheet)
        return 0;
    TablesRead = false;
    const int m = GasSheetFor(TblType)->measuredCount;
    double sum = 0.0;
    for (int i = 0; i < m; ++i)
        sum += MeasuredValues[i];
    if (sum != 0.0) {
        for (int i = 0; i < m; ++i)
            sheet->setEntry(kFirstDataRow + i, 2, typed(MeasuredValues[i]));
    }
    for (int k = 0; k < 256; ++k)
        CalibrationTable[k] = static_cast<float>(sheet->number(kTableFirstRow + k, kCalibrationColumn));
    TablesRead = true;
    for (int k = 0; k < 256; ++k)
        LinearTable[k] = static_cast<float>(sheet->number(kTableFirstRow + k, kLinearColumn));
    CurrentTblType = TblType;
    return 0;
}

// Writes T into row 3, column 2 of every sheet except the inlet pressure one, and always returns
// 0.
int frmExcelGasTables::SetBlockT(int TblType, float T)
{
    Sheet* sheet = SelectSheet(TblType);
    if (sheet && TblType != tbl::InletP)
        sheet->setEntry(3, 2, typed(T));
    return 0;
}

float frmExcelGasTables::ReadCorrelationFactor(int TblType)
{
    Sheet* sheet = SelectSheet(TblType);
    // Gives 0 when the type has no sheet or the book cannot load.
    return sheet ? static_cast<float>(sheet->number(34, 7)) : 0.0f;
}

// Returns -1 for the excluded types, a missing sheet or a failed save, and only the failed save is
// reported to the user. On success the path is remembered and logged with the seconds of the day.
int frmExcelGasTables::SaveCalibrationTableFile(int TblType, const CalibrationSerials& serials)
{
    // Split and purge flows are saved with the inlet's pressure sheet.
    if (TblType >= 1 && TblType <= 3)
        return -1;
    Sheet* sheet = SelectSheet(TblType);
    if (!sheet)
        return -1;
    // The inlet and aux pressure sheets use their own serials; every other sheet uses the detector
    // serial.
    const std::string& serial = TblType == tbl::InletP ? serials.inlet
        : TblType == tbl::AuxP                         ? serials.auxPressure
                                                       : serials.detector;
    // Book() is already loaded here, because SelectSheet succeeded.
    const SaveOutcome saved = SaveBookUnderSerial(*Book(), session_.ProgramFolder(),
                                                  QString::fromLatin1(kCalibrationFileFolder),
                                                  QString::fromStdString(serial));
    if (!saved.ok) {
        Message message;
        message.text = "Unable to write calibration excel file: " + saved.name.toStdString() + "\n"
            + saved.error.toStdString();
        message.title = session_.TitleText;
        message.icon = Icon::Critical;
        session_.op.Ask(message);
        return -1;
    }
    lastSavedPath_ = saved.path;
    session_.StatusLog.push_back(
        {session_.clock.SecondsOfDay(), "Calibration table saved as " + saved.path.toStdString()});
    return 0;
}

}  // namespace benchcal::workbook
