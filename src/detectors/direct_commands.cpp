/*
 * Describes each detector kind's direct-command window in static tables of value rows, read-out
 * lines, jig valves, first-tick module writes and default-table sheets, and turns them into
 * DirectLayout records for the shared direct window. DetectorDirectLayout builds all layouts once,
 * on first call, into a function-local static vector and returns pointers into it. The
 * default-table upload finds the kind's sheets in the same table and hands one upload per gas
 * channel to UploadDefaultTables. The PDD has no gas rows, valves or sheets, so its layout gets no
 * upload function and an empty reset caption.
 */
#include "detectors/direct_commands.h"

#include <string>
#include <vector>

#include "bench/relay_box.h"
#include "detectors/detector_commands.h"
#include "inlets/default_tables.h"
#include "protocol/instrument.h"

namespace benchcal {

namespace {

namespace dk = detector_kind;
using C = DetectorChannel;
using Values = std::array<double, kDirectRowValues>;

// Eight preset values per row, the size fixed by kDirectRowValues; every kind's heater row and the
// FPD's second zone use this set.
constexpr Values kTemperatures{0, 50, 100, 150, 200, 250, 300, 400};
constexpr Values kHydrogen{0, 5, 10, 15, 25, 50, 75, 100};
constexpr Values kAir{0, 10, 50, 100, 200, 250, 400, 500};
constexpr Values kMakeupN2{0, 5, 10, 15, 20, 30, 40, 50};
constexpr Values kGdiGas{0, 5, 10, 15, 20, 30, 40, 50};

// Shared by all seven kinds, always as the last row but for the FPD, whose second zone follows it.
constexpr DirectRow kTemperatureRow{C::Heater, "Temperature", kTemperatures};

constexpr std::array<DirectRow, 4> kFidRows{{{C::Gas1, "Hydrogen", kHydrogen},
                                             {C::Gas2, "Air", kAir},
                                             {C::Gas3, "Make-up N2", kMakeupN2},
                                             kTemperatureRow}};
// The NPD differs from the FID only in its hydrogen row, with finer steps up to 10.
constexpr std::array<DirectRow, 4> kNpdRows{{{C::Gas1, "Hydrogen", {0, 1, 2, 3, 4, 5, 7.5, 10}},
                                             {C::Gas2, "Air", kAir},
                                             {C::Gas3, "Make-up N2", kMakeupN2},
                                             kTemperatureRow}};
// All three GDI channels carry helium and share one value set.
constexpr std::array<DirectRow, 4> kGdiRows{{{C::Gas1, "Gas 1 : Helium", kGdiGas},
                                             {C::Gas2, "Gas 2 : Helium", kGdiGas},
                                             {C::Gas3, "Gas 3 : Helium", kGdiGas},
                                             kTemperatureRow}};
// No 0 for the make-up: the window never switches it off.
constexpr std::array<DirectRow, 2> kEcdRows{{{C::Gas1, "Make-up", {2, 5, 10, 30, 50, 100, 250, 500}},
                                             kTemperatureRow}};
// The TCD make-up starts at 0 and rises in half steps to 2.
constexpr std::array<DirectRow, 2> kTcdRows{{{C::Gas1, "Make-up", {0, 0.5, 1, 1.5, 2, 3, 4, 5}}, kTemperatureRow}};
constexpr std::array<DirectRow, 4> kFpdRows{{{C::Gas1, "Hydrogen", kHydrogen},
                                             {C::Gas2, "Air", kAir},
                                             kTemperatureRow,
                                             {C::HeaterZone2, "Temperature 2", kTemperatures}}};
// The PDD has only the heater row.
constexpr std::array<DirectRow, 1> kPddRows{kTemperatureRow};

// What the external flow reading needs while every detector gas is helium.
constexpr const char* kHeliumNote = "\r\rShould be corrected by\r*2 for H2, *.90 for N2, *.90 for Air";
constexpr const char* kFpdHeliumNote = "\r\rShould be corrected by\r*2 for H2, *.90 for Air";

constexpr const char* kTemperatureText = "T Set \xBA" "C:";
constexpr const char* kFlowText = "F ext ref. ml/min:";

// row indexes the kind's rows: in kFidLines the temperature line uses 3, the fourth FID row; Flow
// lines read the external meter and carry a note or nullptr.
constexpr DirectLine Channel(const char* text, int row) { return {LineSource::Channel, text, row}; }
constexpr DirectLine Flow(const char* note) {
    return {.source = LineSource::FlowMeter, .text = kFlowText, .heliumNote = note};
}

// The FID and NPD share these lines because their rows line up index by index.
constexpr std::array<DirectLine, 5> kFidLines{Channel("Hydrogen Set ml/min:", 0), Channel("Air set ml/min:", 1),
                                              Channel("N2 Set ml/min:", 2), Channel(kTemperatureText, 3),
                                              Flow(kHeliumNote)};
constexpr std::array<DirectLine, 5> kGdiLines{Channel("Gas #1 Set ml/min:", 0), Channel("Gas #2 set ml/min:", 1),
                                              Channel("Gas #3 Set ml/min:", 2), Channel(kTemperatureText, 3),
                                              Flow(nullptr)};
constexpr std::array<DirectLine, 3> kEcdLines{Channel("Make up Set ml/min:", 0), Channel(kTemperatureText, 1),
                                              Flow(kHeliumNote)};
constexpr std::array<DirectLine, 3> kTcdLines{Channel("Make up Set ml/min:", 0), Channel(kTemperatureText, 1),
                                              Flow(nullptr)};
// Both temperature lines share one label; rows 2 and 3 are the heater and its second zone.
constexpr std::array<DirectLine, 5> kFpdLines{Channel("Hydrogen Set ml/min:", 0), Channel("Air set ml/min:", 1),
                                              Channel(kTemperatureText, 2), Channel(kTemperatureText, 3),
                                              Flow(kFpdHeliumNote)};
// The PDD has no flow-meter line, matching its lack of gas channels.
constexpr std::array<DirectLine, 1> kPddLines{Channel(kTemperatureText, 0)};

// The valves by output; the state is the one the first tick switches to
// (the detector outlet and the exhaust open, everything else closed).
constexpr DirectValve kCarrierIn{kCarrierInOutput, "Solenoid valve for Carrier Helium IN", false};
// Drives the same output as kCarrierIn under another label; the GDI lists this one, the TCD the
// carrier one.
constexpr DirectValve kHeliumIn{kCarrierInOutput, "Solenoid valve for Helium IN", false};
constexpr DirectValve kHydrogenIn{kHydrogenInOutput, "Solenoid valve for Hydrogen IN", false};
constexpr DirectValve kAirIn{kAirInOutput, "Solenoid valve for Air IN", false};
constexpr DirectValve kMakeupIn{kMakeupInOutput, "Solenoid valve for Make-up N2 IN", false};
constexpr DirectValve kDetectorOut{kDetectorOutOutput, "Solenoid valve for Detecor OUT", true};
constexpr DirectValve kFlowMeter{kFlowMeterOutput, "Solenoid valve to J&W Flow meter", false};
constexpr DirectValve kExhaust{kExhaustOutput, "Solenoid valve to exhaust", true};

// The FID, NPD and FPD share these six valves; each other gas kind has one supply valve plus
// outlet, meter and exhaust, and the PDD none.
constexpr std::array<DirectValve, 6> kFlameValves{kHydrogenIn, kAirIn, kMakeupIn, kDetectorOut, kFlowMeter, kExhaust};
constexpr std::array<DirectValve, 4> kGdiValves{kHeliumIn, kDetectorOut, kFlowMeter, kExhaust};
constexpr std::array<DirectValve, 4> kEcdValves{kMakeupIn, kDetectorOut, kFlowMeter, kExhaust};
constexpr std::array<DirectValve, 4> kTcdValves{kCarrierIn, kDetectorOut, kFlowMeter, kExhaust};

// The same eight steps, in this order, serve every kind.
constexpr std::array<JigStep, 8> kJigSetUp{{{7, true}, {5, true}, {0, false}, {1, false},
                                            {2, false}, {3, false}, {4, false}, {6, false}}};

// Written on the first tick to each channel in the set-ups below.
constexpr double kParamA = 0.1;
constexpr double kParamB = 1.0;
// Gas channels: parameter A, then B; heaters: B, then A.
constexpr std::array<ModuleWrite, 8> kThreeGasSetUp{
    ParamA(C::Gas1, kParamA),   ParamB(C::Gas1, kParamB), ParamA(C::Gas2, kParamA), ParamB(C::Gas2, kParamB),
    ParamA(C::Gas3, kParamA),   ParamB(C::Gas3, kParamB), ParamB(C::Heater, kParamB), ParamA(C::Heater, kParamA)};
// Set-up for the one-gas kinds, ECD and TCD.
constexpr std::array<ModuleWrite, 4> kOneGasSetUp{ParamA(C::Gas1, kParamA), ParamB(C::Gas1, kParamB),
                                                  ParamB(C::Heater, kParamB), ParamA(C::Heater, kParamA)};
// The FPD's two gases, then both heater zones, each heater B before A.
constexpr std::array<ModuleWrite, 8> kFpdSetUp{
    ParamA(C::Gas1, kParamA),   ParamB(C::Gas1, kParamB),   ParamA(C::Gas2, kParamA),        ParamB(C::Gas2, kParamB),
    ParamB(C::Heater, kParamB), ParamA(C::Heater, kParamA), ParamB(C::HeaterZone2, kParamB), ParamA(C::HeaterZone2, kParamA)};
// The PDD only sets up its heater.
constexpr std::array<ModuleWrite, 2> kPddSetUp{ParamB(C::Heater, kParamB), ParamA(C::Heater, kParamA)};

// The default tables: each gas channel's sheet of the gas set-point workbook.
struct DefaultSheet {
    DetectorChannel channel;
    // Which sheet of the gas set-point workbook holds the channel's linear table.
    int sheet;
    const char* gas;  // as the status names it
};
// The NPD has its own three sheets; the FPD reuses the FID's hydrogen and air sheets.
constexpr std::array<DefaultSheet, 3> kFidSheets{{{C::Gas1, 4, "Hydrogen"}, {C::Gas2, 5, "Air"},
                                                  {C::Gas3, 6, "Nitrogen Flow"}}};
constexpr std::array<DefaultSheet, 3> kNpdSheets{{{C::Gas1, 7, "Hydrogen"}, {C::Gas2, 8, "Air"},
                                                  {C::Gas3, 9, "Nitrogen Flow"}}};
// The GDI has no sheets of its own: the FID make-up sheet serves all three.
constexpr std::array<DefaultSheet, 3> kGdiSheets{{{C::Gas1, 6, "Hydrogen"}, {C::Gas2, 6, "Air"},
                                                  {C::Gas3, 6, "Nitrogen Flow"}}};
constexpr std::array<DefaultSheet, 1> kEcdSheets{{{C::Gas1, 10, "Nitrogen Flow"}}};
constexpr std::array<DefaultSheet, 1> kTcdSheets{{{C::Gas1, 11, "Nitrogen Flow"}}};
constexpr std::array<DefaultSheet, 2> kFpdSheets{{{C::Gas1, 4, "Hydrogen"}, {C::Gas2, 5, "Air"}}};

// Fits the uploadDefaults slot of the layout by forwarding the context's module, kind, position
// and table source.
int UploadDefaults(const DirectContext& c) { return UploadDetectorDefaultTables(c.gc, c.layout.kind, c.side, c.tables); }

// How a kind's reset asks: plain boxes with OK and Cancel, or the calling
// message whose retry question has OK only.
enum class Questions { Plain, CallingOkOnlyRetry };

// Per-kind source of a DirectLayout; the spans point at the static tables above.
struct DetectorWindow {
    int kind;
    const char* name;  // in status texts
    const char* caption;
    const char* objectName;
    std::span<const DirectRow> rows;
    std::span<const DirectLine> lines;
    std::span<const DirectValve> valves;
    std::span<const ModuleWrite> setUp;
    std::span<const DefaultSheet> sheets;
    const char* resetCaption;
    Questions questions;
};

constexpr const char* kResetTables = "Reset calibration tables to default";
constexpr const char* kResetTable = "Reset calibration table to default";

// Layouts are built in this order and lookups take the first match, so a repeated kind would hide
// its later row.
constexpr DetectorWindow kWindows[] = {
    {dk::kFid, "FID", "FID Direct commands", "frmFIDDirectCommands", kFidRows, kFidLines, kFlameValves, kThreeGasSetUp, kFidSheets, kResetTables, Questions::Plain},
    {dk::kNpd, "NPD", "NPD Direct commands", "frmNPDDirectCommands", kNpdRows, kFidLines, kFlameValves, kThreeGasSetUp, kNpdSheets, kResetTables, Questions::Plain},
    {dk::kGdi, "GDI", "GDI Direct commands", "frmGDIDirectCommands", kGdiRows, kGdiLines, kGdiValves, kThreeGasSetUp, kGdiSheets, kResetTables, Questions::Plain},
    {dk::kEcd, "ECD", "ECD Direct commands", "frmECDDirectCommands", kEcdRows, kEcdLines, kEcdValves, kOneGasSetUp, kEcdSheets, kResetTable, Questions::Plain},
    {dk::kTcd, "TCD", "TCD Direct commands", "frmTCDDirectCommands", kTcdRows, kTcdLines, kTcdValves, kOneGasSetUp, kTcdSheets, kResetTable,
     Questions::CallingOkOnlyRetry},
    {dk::kFpd, "FPD", "FPD Direct commands", "frmFPDDirectCommands", kFpdRows, kFpdLines, kFlameValves, kFpdSetUp, kFpdSheets, kResetTables,
     Questions::CallingOkOnlyRetry},
    {dk::kPdd, "PDD", "PDD Direct commands", "frmPDDDirectCommands", kPddRows, kPddLines, {}, kPddSetUp, {}, "", Questions::Plain},
};

// Returns a pointer into the static array, or nullptr for an unknown kind.
const DetectorWindow* WindowOf(int kind) {
    for (const DetectorWindow& window : kWindows)
        if (window.kind == kind)
            return &window;
    return nullptr;
}

// Both question flags come from one enum, so exactly one is true; only a kind with sheets gets an
// upload function, which leaves the PDD without one.
DirectLayout MakeLayout(const DetectorWindow& w) {
    return {.kind = w.kind,
            .caption = w.caption,
            .objectName = w.objectName,
            .commands = DetectorCommandSet(w.kind),
            .rows = w.rows,
            .lines = w.lines,
            .valves = w.valves,
            .jigSetUp = kJigSetUp,
            .setUpWrites = w.setUp,
            .uploadDefaults = w.sheets.empty() ? nullptr : UploadDefaults,
            .resetCaption = w.resetCaption,
            .plainQuestions = w.questions == Questions::Plain,
            .retryOkOnly = w.questions == Questions::CallingOkOnlyRetry};
}

}  // namespace

// The lambda runs once on first call; the vector is never changed afterwards, so returned pointers
// stay valid. An unknown kind gives nullptr.
const DirectLayout* DetectorDirectLayout(int kind) {
    static const std::vector<DirectLayout> layouts = [] {
        std::vector<DirectLayout> all;
        for (const DetectorWindow& window : kWindows)
            all.push_back(MakeLayout(window));
        return all;
    }();
    for (const DirectLayout& layout : layouts)
        if (layout.kind == kind)
            return &layout;
    return nullptr;
}

// Returns -1 before any write for an unknown kind or one without sheets, so for the PDD.
int UploadDetectorDefaultTables(Instrument& gc, int kind, int side, LinearTableSource& tables) {
    const DetectorWindow* window = WindowOf(kind);
    if (window == nullptr || window->sheets.empty())
        return -1;
    std::vector<DefaultTableUpload> uploads;
    // One upload per sheet row in channel order, e.g. "Sending Air default calibration table to
    // FID"; gc is captured by reference for the call to UploadDefaultTables below.
    for (const DefaultSheet& sheet : window->sheets)
        uploads.push_back({sheet.sheet,
                           std::string("Sending ") + sheet.gas + " default calibration table to " + window->name,
                           [&gc, kind, channel = sheet.channel, side](const CalibrationTable& linear) {
                               return WriteDetectorCalTable(gc, kind, channel, side, linear);
                           }});
    return UploadDefaultTables(gc.session(), tables, uploads);
}

}  // namespace benchcal
