#pragma once
// The heater procedures every module family with a heater runs: the check
// that the heater regulates at a few set-points, and the calibration of its
// temperature offset against a temperature the operator reads on an
// external meter. A family gives its heater channel, the word its texts
// use ("SSL", "FID") and its waits.
#include <optional>
#include <string>
#include <vector>

#include "procedures/steps.h"

namespace benchcal {

// Texts of a heater wait where a kind words them its own way; an empty one
// is the family's ("Act. FID temp.:", "Timeout waiting temperature
// stability on ", "The temperature control of FID ").
struct HeaterTexts {
    std::string waiting = "";
    std::string actual = "";   // + temperature + "°C -" + seconds + " sec."
    std::string timeout = "";  // + position + " modules"
    std::string failure = "";  // + position + " is not regulating." (or "... cool down too long.")
};

// One set-point of the regulation check and where the stable temperature
// must lie. A stage may work on another zone of the heater, after writes of
// its own.
struct HeaterStage {
    double setpoint;
    double low;
    double high;
    double timeoutSeconds = 180;
    std::optional<ChannelId> zone = std::nullopt;  // the check's heater when none
    HeaterTexts texts = {};
    Writes before = {};
};

struct HeaterCheck {
    ChannelId heater;
    std::string word;      // "Act. FID temp.:", "The temperature control of FID "
    std::string position;  // "Front Det"
    int samples;
    double tolerance;
    std::vector<HeaterStage> stages;
    double restSetpoint;  // where the heater is left
    // The text when the heater cannot be switched on; empty: the
    // communication error.
    std::string noHeaterText = "";
    // The status line's temperature in this pattern ("##0.00"), a blank
    // before the degree sign; empty: number text.
    std::string temperatureFormat = "";
};

// 0 when the heater settled inside every stage's window (it is left on at
// the rest set-point, on the last stage's zone); -1 with the reason in
// StatusText.
int CheckHeaterControl(ProcedureRun& run, const HeaterCheck& check);

struct HeaterOffsetCalibration {
    ChannelId heater;
    std::string word;
    std::string position;
    Stability stability;  // of each round's wait
    // At ambient: the heater regulates at 25 °C, the operator reads the
    // room's temperature and the module's reading, taken again then, must
    // lie within 5 °C of it. Otherwise the operator names the temperature.
    bool ambient = false;
    HeaterTexts texts = {};
};

// Rounds of offset, settle and compare until the external meter agrees
// within 0.5 °C. StatusText ends "Finished." or with the reason it stopped;
// on any stop but success the module gets its previous offset back.
void RunHeaterOffsetCalibration(ProcedureRun& run, const HeaterOffsetCalibration& calibration);

// The offset after a round: unchanged (done) when the external reading is
// within 0.5 °C of the module, else the difference added, to a tenth.
struct OffsetRound {
    bool done = true;
    double offset = 0;
};
OffsetRound NextHeaterOffset(double offset, double external, double module);

}  // namespace benchcal
