// The inlet kinds side by side: what their procedures say and check
// differently. The sequences that differ live with their procedures.
#include <array>

#include "inlets/inlet_run.h"
#include "inlets/default_tables.h"

namespace benchcal {

namespace {

constexpr const char* kTopCap = "Also make sure the top cap is connected to";
constexpr const char* kMeterOn = "Pressure meter, and make sure P. meter is ON";
constexpr const char* kPressOk = "Please press OK when ready.";

const std::array<InletProfile, 4>& Profiles() {
    static const std::array<InletProfile, 4> profiles{{
        {inlet_kind::kSsl, InletFamily::SslType, "SSL",
         {{"SSL calibration",
           {"Please make sure the SSL is fully sealed.", kTopCap, kMeterOn,
            "Also check Split and Purge connection outlet burb", kPressOk}}},
         {55, 55, 50}, true, inlet_sheet::kSplit, 100, 120, 4, 0.3, 0.5, 30, 0.1},
        {inlet_kind::kPtv, InletFamily::Ptv, "PTV",
         {{"PTV calibration",
           {"Please make sure the PTV is fully sealed.", kTopCap, kMeterOn,
            "Also check Split and Purge connection outlet burb", kPressOk}}},
         {50, 50, 50}, true, inlet_sheet::kSplit, 300, 280, 4, 0.6, 0.6, 20, 0.2},
        {inlet_kind::kHeSaver, InletFamily::SslType, "He-Saver",
         {{"He-Saver calibration",
           {"Please make sure the He-Saver is fully sealed.", kTopCap, kMeterOn,
            "Also check Split/Purge tubes to outlet burbs", ""}},
          {"He-Saver calibration",
           {"Make sure Make-up line is set to 600 +/- 10 kPa", "This is important for He Saver restrictions test.",
            "", kPressOk}}},
         {55, 55, 50}, true, inlet_sheet::kSplit, 100, 120, 4, 0.3, 0.5, 30, 0.1},
        {inlet_kind::kGsv, InletFamily::SslType, "GSV",
         {{"GSV calibration",
           {"Please make sure the GSV is fully sealed.", "Also make sure the bottom cap is connected to", kMeterOn,
            "Also check Split connection outlet burb", kPressOk}},
          {"Gas Sampling Valve calibration",
           {"Make sure Carrier line is set to 500 +/- 10 kPa", "This is important for Gas sampling valve test.",
            "Do not exeed the pressure, valve can break.", "", kPressOk}}},
         {55, 55, 55}, false, inlet_sheet::kGsvSplit, 100, 120, 8, 0.3, 0.5, 30, 0.1},
    }};
    return profiles;
}

}  // namespace

const InletProfile& ProfileOf(int kind) {
    for (const InletProfile& profile : Profiles())
        if (profile.kind == kind)
            return profile;
    return Profiles()[0];
}

std::string PositionText(int side) { return side == 0 ? "Front Inj" : "Back Inj"; }

}  // namespace benchcal
