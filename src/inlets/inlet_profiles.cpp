// The inlet kinds side by side: what their procedures say and check
// differently. The sequences that differ live with their procedures.
#include <array>

#include "inlets/inlet_run.h"
#include "inlets/default_tables.h"

namespace benchcal {

namespace {

// Prompt lines shared by several kinds' preparation texts; GSV uses its own bottom-cap line in
// place of the top-cap one.
constexpr const char* kTopCap = "Also make sure the top cap is connected to";
constexpr const char* kMeterOn = "Pressure meter, and make sure P. meter is ON";
constexpr const char* kPressOk = "Please press OK when ready.";

// Built once on first call; SSL must stay first because ProfileOf falls back to element 0.
const std::array<InletProfile, 4>& Profiles() {
    // The kinds differ in the split flow and minimum pressure of the leak check (PTV 300 and 280
    // against 100 and 120), in validation tolerances and in the heater-offset window and
    // tolerance. GSV also has no purge, its own split sheet, a 55 °C purge manifold limit and
    // twice the tightness limit (8 kPa). He-Saver and GSV add a second prompt about a supply-line
    // pressure. He-Saver's first prompt ends with an empty line, and its second prompt carries the
    // request to press OK.
    static const std::array<InletProfile, 4> profiles{{
        {.kind = inlet_kind::kSsl,
         .family = InletFamily::SslType,
         .word = "SSL",
         .preparation = {{"SSL calibration",
                          {"Please make sure the SSL is fully sealed.", kTopCap, kMeterOn,
                           "Also check Split and Purge connection outlet burb", kPressOk}}},
         .manifoldMax = {55, 55, 50},
         .hasPurge = true,
         .splitSheet = inlet_sheet::kSplit,
         .leakStartSplit = 100,
         .leakMinPressure = 120,
         .tightnessLimit = 4,
         .splitValidationTolerance = 0.3,
         .purgeValidationTolerance = 0.5,
         .heaterOffsetWindow = 30,
         .heaterOffsetTolerance = 0.1},
        {.kind = inlet_kind::kPtv,
         .family = InletFamily::Ptv,
         .word = "PTV",
         .preparation = {{"PTV calibration",
                          {"Please make sure the PTV is fully sealed.", kTopCap, kMeterOn,
                           "Also check Split and Purge connection outlet burb", kPressOk}}},
         .manifoldMax = {50, 50, 50},
         .hasPurge = true,
         .splitSheet = inlet_sheet::kSplit,
         .leakStartSplit = 300,
         .leakMinPressure = 280,
         .tightnessLimit = 4,
         .splitValidationTolerance = 0.6,
         .purgeValidationTolerance = 0.6,
         .heaterOffsetWindow = 20,
         .heaterOffsetTolerance = 0.2},
        {.kind = inlet_kind::kHeSaver,
         .family = InletFamily::SslType,
         .word = "He-Saver",
         .preparation = {{"He-Saver calibration",
                          {"Please make sure the He-Saver is fully sealed.", kTopCap, kMeterOn,
                           "Also check Split/Purge tubes to outlet burbs", ""}},
                         {"He-Saver calibration",
                          {"Make sure Make-up line is set to 600 +/- 10 kPa",
                           "This is important for He Saver restrictions test.", "", kPressOk}}},
         .manifoldMax = {55, 55, 50},
         .hasPurge = true,
         .splitSheet = inlet_sheet::kSplit,
         .leakStartSplit = 100,
         .leakMinPressure = 120,
         .tightnessLimit = 4,
         .splitValidationTolerance = 0.3,
         .purgeValidationTolerance = 0.5,
         .heaterOffsetWindow = 30,
         .heaterOffsetTolerance = 0.1},
        {.kind = inlet_kind::kGsv,
         .family = InletFamily::SslType,
         .word = "GSV",
         .preparation = {{"GSV calibration",
                          {"Please make sure the GSV is fully sealed.", "Also make sure the bottom cap is connected to",
                           kMeterOn, "Also check Split connection outlet burb", kPressOk}},
                         {"Gas Sampling Valve calibration",
                          {"Make sure Carrier line is set to 500 +/- 10 kPa",
                           "This is important for Gas sampling valve test.",
                           "Do not exeed the pressure, valve can break.", "", kPressOk}}},
         .manifoldMax = {55, 55, 55},
         .hasPurge = false,
         .splitSheet = inlet_sheet::kGsvSplit,
         .leakStartSplit = 100,
         .leakMinPressure = 120,
         .tightnessLimit = 8,
         .splitValidationTolerance = 0.3,
         .purgeValidationTolerance = 0.5,
         .heaterOffsetWindow = 30,
         .heaterOffsetTolerance = 0.1},
    }};
    return profiles;
}

}  // namespace

// Linear search over the four profiles; an unknown kind gets the SSL profile instead of an error,
// so callers always receive a profile.
const InletProfile& ProfileOf(int kind) {
    for (const InletProfile& profile : Profiles())
        if (profile.kind == kind)
            return profile;
    // For example, ProfileOf(-1) returns SSL, with a leak check at 100 split flow and 120 kPa.
    return Profiles()[0];
}

// Side 0 is the front injector; every other value, negative ones included, reads as the back.
std::string PositionText(int side) { return side == 0 ? "Front Inj" : "Back Inj"; }

}  // namespace benchcal
