#pragma once
// The jig's valves by what they switch, and the routes the procedures set
// them in. One place for every family, so that a route has one name.
#include <initializer_list>

namespace benchcal {

namespace jig_valve {
inline constexpr int kCarrierIn = 0;   // carrier helium in
inline constexpr int kHydrogenIn = 1;
inline constexpr int kAirIn = 2;
inline constexpr int kMakeupIn = 3;    // make-up N2 in
inline constexpr int kPurgeOut = 4;
inline constexpr int kSplitOut = 5;
inline constexpr int kDetectorOut = 5;  // on a detector jig: the detector's outlet
inline constexpr int kFlowMeter = 6;   // the outlets lead through the flow meter
inline constexpr int kExhaust = 7;     // the outlets lead to the exhaust
}  // namespace jig_valve

// Valves switched on and off in one change (bit n = output n).
struct JigChange {
    unsigned on = 0;
    unsigned off = 0;
};

constexpr unsigned Valves(std::initializer_list<int> valves) {
    unsigned mask = 0;
    for (int n : valves)
        mask |= 1u << n;
    return mask;
}

namespace jig_route {
// An inlet's carrier in and every outlet open to the exhaust; the detector
// gases and the flow meter closed.
inline constexpr JigChange kInletToExhaust{
    Valves({jig_valve::kCarrierIn, jig_valve::kPurgeOut, jig_valve::kSplitOut, jig_valve::kExhaust}),
    Valves({jig_valve::kHydrogenIn, jig_valve::kAirIn, jig_valve::kMakeupIn, jig_valve::kFlowMeter})};
// The same for a gas sampling valve, which has no purge outlet.
inline constexpr JigChange kGsvToExhaust{
    Valves({jig_valve::kCarrierIn, jig_valve::kSplitOut, jig_valve::kExhaust}),
    Valves({jig_valve::kHydrogenIn, jig_valve::kAirIn, jig_valve::kMakeupIn, jig_valve::kFlowMeter})};
inline constexpr JigChange kOutletsToFlowMeter{Valves({jig_valve::kFlowMeter}), Valves({jig_valve::kExhaust})};
inline constexpr JigChange kOutletsToExhaust{Valves({jig_valve::kExhaust}), Valves({jig_valve::kFlowMeter})};
// A detector's outlet open to the exhaust with only the given gas supplies
// open (none: every supply closed); the flow meter closed.
constexpr JigChange DetectorToExhaust(unsigned supplies) {
    const unsigned closable = Valves({jig_valve::kCarrierIn, jig_valve::kHydrogenIn, jig_valve::kAirIn,
                                      jig_valve::kMakeupIn, jig_valve::kPurgeOut, jig_valve::kFlowMeter});
    return {Valves({jig_valve::kDetectorOut, jig_valve::kExhaust}) | supplies, closable & ~supplies};
}
// A detector's signal input on the source: its outlet open, the helium,
// hydrogen and make-up supplies and the flow meter closed.
inline constexpr JigChange kDetectorSignal{
    Valves({jig_valve::kDetectorOut}),
    Valves({jig_valve::kCarrierIn, jig_valve::kHydrogenIn, jig_valve::kMakeupIn, jig_valve::kFlowMeter})};
inline constexpr JigChange kCarrierClosed{0, Valves({jig_valve::kCarrierIn})};
inline constexpr JigChange kCarrierOpen{Valves({jig_valve::kCarrierIn}), 0};
}  // namespace jig_route

}  // namespace benchcal
