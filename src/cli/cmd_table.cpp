// The gas set-point workbook without a calibration: what table and
// correlation factor a set of readings gives on one sheet.
#include <charconv>
#include <ostream>

#include "cli/cli_groups.h"
#include "workbook/gas_tables.h"
#include "workbook/xls_writer.h"

namespace benchcal::cli {

namespace {

int RunTable(Context& ctx, const Args& args);

constexpr CliCommand kCommands[] = {
    {"table", "SHEET --measured V1,V2,... [--block-temp T] [--out FILE]",
     "evaluates a sheet of the gas set-point workbook with the measured values; prints CF, then the "
     "256 calibration-table entries; --out also saves the workbook",
     RunTable},
};

// True only when the whole text is one number: from_chars skips no blanks and takes no leading
// '+', so ' 1.5', '+1.5' and '1.5x' all fail, and value stays unchanged on failure.
bool ParseFloat(std::string_view text, float& value) {
    float parsed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

bool ParseList(const std::string& text, std::vector<float>& values) {
    std::size_t start = 0;
    // The loop runs once more after the last comma, so an empty text or a trailing comma yields an
    // empty piece that fails: '1,2,' is rejected, while '1,2' gives two values.
    while (start <= text.size()) {
        // find gives npos when no comma is left; min turns that into the end of the text.
        const std::size_t comma = std::min(text.find(',', start), text.size());
        float v = 0;
        if (!ParseFloat(std::string_view(text).substr(start, comma - start), v))
            return false;
        values.push_back(v);
        start = comma + 1;
    }
    return true;
}

// Shortest text that reads back as the same float, or '0' if the conversion fails.
std::string Number(float value) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : "0";
}

std::string SheetNames() {
    std::string names;
    // Lists the sheet names of table types 0 to 15 that have a sheet, comma separated, for the
    // usage message.
    for (int tbl = 0; tbl < 16; ++tbl) {
        if (const auto sheet = workbook::GasSheetFor(tbl))
            names += std::string(names.empty() ? "" : ", ") + sheet->name;
    }
    return names;
}

int RunTable(Context& ctx, const Args& args) {
    const CliCommand& self = kCommands[0];
    std::string sheetName;
    std::string measuredText;
    std::string out;
    float blockTemp = 0;
    bool haveBlockTemp = false;
    // A known option whose value is missing falls through to the '--' branch, so a trailing
    // '--out' is reported as unknown or missing.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--measured" && hasValue) {
            measuredText = args[++i];
        } else if (args[i] == "--block-temp" && hasValue) {
            if (!ParseFloat(args[++i], blockTemp))
                return UsageError(ctx, self, "--block-temp needs a temperature in degrees C");
            haveBlockTemp = true;
        } else if (args[i] == "--out" && hasValue) {
            out = args[++i];
        } else if (args[i].starts_with("--")) {
            return UsageError(ctx, self, "unknown option or missing value: " + args[i]);
        } else if (sheetName.empty()) {
            sheetName = args[i];
        } else {
            return UsageError(ctx, self, "one sheet only");
        }
    }
    const auto tbl = workbook::TblTypeForSheetName(QString::fromStdString(sheetName));
    if (!tbl)
        return UsageError(ctx, self, "SHEET is one of " + SheetNames());
    // The measured list must match the sheet's count exactly: for a sheet taking 3, both '1,2' and
    // '1,2,3,4' are refused.
    const int count = workbook::GasSheetFor(*tbl)->measuredCount;
    std::vector<float> measured;
    if (!ParseList(measuredText, measured) || static_cast<int>(measured.size()) != count)
        return UsageError(ctx, self,
                          "--measured needs " + std::to_string(count) + " numbers for " + sheetName);

    workbook::frmExcelGasTables tables(ctx.session);
    if (!tables.Book()) {
        ctx.err << "cannot load the gas set-point workbook: " << tables.LoadError().toStdString() << "\n";
        return kExitFailed;
    }
    std::copy(measured.begin(), measured.end(), tables.MeasuredValues.begin());
    // The note is only a warning; the block temperature is still passed on below.
    if (haveBlockTemp && (*tbl == workbook::tbl::InletP || *tbl == workbook::tbl::AuxP))
        ctx.err << "note: " << sheetName << " has no temperature correction; --block-temp changes nothing\n";
    if (haveBlockTemp)
        tables.SetBlockT(*tbl, blockTemp);
    // ReadTab runs before the factor and the table are read, so both reflect the measured values
    // and any block temperature.
    tables.ReadTab(*tbl);
    ctx.out << Number(tables.ReadCorrelationFactor(*tbl)) << "\n";
    for (float entry : tables.CalibrationTable)
        ctx.out << Number(entry) << "\n";
    if (!out.empty()) {
        QString error;
        // Saved only after everything is printed, so a failed save still leaves CF and the table
        // on standard output but exits failed.
        if (!workbook::saveXlsFile(*tables.Book(), QString::fromStdString(out), &error)) {
            ctx.err << "cannot write " << out << ": " << error.toStdString() << "\n";
            return kExitFailed;
        }
    }
    return kExitOk;
}

}  // namespace

std::span<const CliCommand> TableCommands() {
    return kCommands;
}

}  // namespace benchcal::cli
