/*
 * Reads pressure, temperature or voltage from the calibrator on the PCL port, or temperature from
 * the oven meter on the first port. Each attempt sends "VAL?" and collects the reply for a wait
 * that grows with each attempt. ParsePclReply picks the field and the unit tag for the quantity
 * out of the comma-separated reply. TextsOf supplies the matching error texts and manual-entry
 * labels. Without factory meters, ReadMeter asks the operator instead; the oven meter is always
 * read.
 */
#include "bench/pcl_meter.h"

#include "bench/manual_entry.h"
#include "bench/zero_check.h"
#include "core/numtext.h"
#include "core/services.h"

#include <algorithm>
#include <cmath>

namespace benchcal {

namespace {

// Replies shorter than this count as no reply, before any field is looked at.
constexpr std::size_t kMinReplyLength = 30;

const ZeroCheck kPressureZero{20, 0.5, 180, 0.3, true, 2, "Checking Pressure meter zero: ", "kPa",
                              "Timeout checking Pressure meter zero",
                              "The Pressure meter zero is out of tolerance (max alowed is 0.3 kPa)"};

struct PclTexts {
    const char* failure;
    const char* tagMissing;
    const char* noReply;
    ManualReading manual;
};

// Any quantity other than pressure or temperature gets the voltage texts.
const PclTexts& TextsOf(PclQuantity quantity) {
    static const PclTexts pressure{
        "Error reading the Pressure from 'P' meter",
        "The returned value is missing the Pressure tag 'kPa'\r"
        "Please check the 'P' meter device, 'P' sensor and configuration",
        "There is no returned vale, the 'P' meter is off or disconnected",
        {"Actual Pressure Read", "Please enter the the pressure you measure with external P meter.",
         "Pressure (kPa):", 0, 1200}};
    static const PclTexts temperature{
        "Error reading the Temperature from 'T' meter",
        "The returned value is missing the Temperature tag 'CEL'\r"
        "Please check the 'T' meter device",
        "There is no returned vale, the 'T' meter is off or disconnected",
        {"Actual Temperature Read",
         "Please enter the the temperature you measure with external T meter.",
         "Pressure (\xBA" "C):", 0, 500}};
    static const PclTexts voltage{
        "Error reading the Voltage from 'V' meter",
        "The returned value is missing the Voltage tag 'V'\r"
        "Please check the 'P' meter Omega PCL 1200, and configuration",
        "There is no returned vale, the 'P' meter Omega PCL 1200 is off or disconnected",
        {"Actual Voltage Read", "Please enter the the Voltage you measure with external V meter.",
         "Volt:", 0, 1200}};
    switch (quantity) {
    case PclQuantity::Pressure: return pressure;
    case PclQuantity::Temperature: return temperature;
    default: return voltage;
    }
}

// Positions of the first three commas; npos where there are fewer.
struct Commas {
    std::size_t c1, c2, c3;
};

Commas FindCommas(std::string_view reply) {
    const std::size_t c1 = reply.find(',');
    const std::size_t c2 = c1 == std::string_view::npos ? c1 : reply.find(',', c1 + 1);
    const std::size_t c3 = c2 == std::string_view::npos ? c2 : reply.find(',', c2 + 1);
    return {c1, c2, c3};
}

// Gives up to count characters after the comma at pos. A missing comma gives an empty view, which
// can never match a tag.
std::string_view After(std::string_view reply, std::size_t pos, std::size_t count) {
    return pos == std::string_view::npos ? std::string_view() : reply.substr(pos + 1, count);
}

bool ReadFactoryMeter(Session& session, MeterPorts& ports, int port, PclQuantity quantity,
                      double& value) {
    const PclTexts& texts = TextsOf(quantity);
    value = 0;
    bool tagMissing = false;
    // At least one attempt is made even when RetryCount is 0, and none once the channels are
    // closed.
    for (int attempt = 0; session.CommOpen && attempt < std::max(1, session.RetryCount);
         ++attempt) {
        // Discards stale input so the reply that is parsed belongs to this query.
        PortRead(ports, port);
        // A failed send uses up an attempt without waiting.
        if (!PortSendLine(session, ports, port, "VAL?"))
            continue;
        // The collection wait grows by 50 ms per attempt: 200, 250, 300 ms and so on.
        const std::string reply = PortCollect(session, ports, port, 200 + 50 * attempt);
        double reading = 0;
        switch (ParsePclReply(reply, quantity, reading)) {
        case PclReply::Value: value = reading; return true;
        // Once any attempt saw an untagged reply, the final message names the missing tag, even if
        // later attempts got nothing.
        case PclReply::TagMissing: tagMissing = true; break;
        case PclReply::NoReply: break;
        }
    }
    session.MeterErrorText =
        std::string(texts.failure) + "\r" + (tagMissing ? texts.tagMissing : texts.noReply);
    if (const std::string lost = ports.LostReason(port); !lost.empty())
        session.MeterErrorText += "\r" + lost;
    return false;
}

bool ReadMeter(Session& session, MeterPorts& ports, PclQuantity quantity, double& value) {
    if (!session.UseFactoryMeters)
        return EnterReading(session, TextsOf(quantity).manual, TextsOf(quantity).failure, value);
    return ReadFactoryMeter(session, ports, kPclPort, quantity, value);
}

}  // namespace

PclReply ParsePclReply(std::string_view reply, PclQuantity quantity, double& value) {
    if (reply.size() < kMinReplyLength)
        return PclReply::NoReply;
    const Commas commas = FindCommas(reply);
    std::string_view field;
    bool tagged = false;
    switch (quantity) {
    case PclQuantity::Pressure:
        // For pressure, the reading lies before the first comma and "KPA" must appear in the three
        // characters after it. Without a comma the field is the whole reply, but the tag check
        // already fails.
        tagged = After(reply, commas.c1, 3).find("KPA") != std::string_view::npos;
        field = reply.substr(0, commas.c1);
        break;
    case PclQuantity::Voltage: {
        // For voltage, the single character after the first comma must be "V" or "O".
        const std::string_view tag = After(reply, commas.c1, 1);
        tagged = tag == "V" || tag == "O";
        field = reply.substr(0, commas.c1);
        break;
    }
    case PclQuantity::Temperature:
        // For temperature, the reading lies between the second and third comma and "CEL" must
        // follow the third. For example, "a,b,23.5,CEL..." gives 23.5. A missing third comma
        // leaves the tag view empty, so the substring below is never taken.
        tagged = commas.c2 != std::string_view::npos &&
                 After(reply, commas.c3, 3).find("CEL") != std::string_view::npos;
        if (tagged)
            field = reply.substr(commas.c2 + 1, commas.c3 - commas.c2 - 1);
        break;
    }
    // A tagged reply whose reading is not a number is as unusable as an
    // untagged one: reading garbage as 0 would pass for a real value.
    if (!tagged || !ParseReading(field, value))
        return PclReply::TagMissing;
    return PclReply::Value;
}

bool ReadPressure(Session& session, MeterPorts& ports, double& kPa) {
    return ReadMeter(session, ports, PclQuantity::Pressure, kPa);
}

bool ReadTemperature(Session& session, MeterPorts& ports, double& celsius) {
    return ReadMeter(session, ports, PclQuantity::Temperature, celsius);
}

bool ReadVoltage(Session& session, MeterPorts& ports, double& volts) {
    return ReadMeter(session, ports, PclQuantity::Voltage, volts);
}

// Goes straight to the factory read on slot 0, so manual entry never applies here.
bool ReadOvenCalibrationMeter(Session& session, MeterPorts& ports, double& celsius) {
    return ReadFactoryMeter(session, ports, kOvenMeterPort, PclQuantity::Temperature, celsius);
}

int CheckPressureZero(Session& session, MeterPorts& ports) {
    if (!session.UseFactoryMeters)
        return 0;
    double reading = 0;
    // The first reading only has to succeed; its value is not used. On failure the status is set
    // to 2 before returning -1.
    if (!ReadPressure(session, ports, reading)) {
        SetErrorStatus(session, 2);
        return -1;
    }
    return RunZeroCheck(session, kPressureZero,
                        [&](double& value) { return ReadPressure(session, ports, value); });
}

}  // namespace benchcal
