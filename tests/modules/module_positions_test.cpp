// The rules of the modules window that are tables: serial-number patterns
// and the task window's boxes per kind.
#include <gtest/gtest.h>

#include "inlets/inlet_catalogue.h"
#include "modules/module_positions.h"
#include "support/test_session.h"

namespace benchcal {
namespace {

TEST(SerialNumberPatterns, EachFamilyHasItsDigits) {
    // Detector and inlet refusals differ only in the digit they name; the auxiliary temperature
    // and AOI ones use other wording, and each is pinned character for character.
    const std::string detector = "Sorry the valid Serial number must be like '7xx4xxxxxx' and always starts with '7'";
    const std::string inlet = "Sorry the valid Serial number must be like '7xx3xxxxxx' and always starts with '7'";
    const std::string auxP = "Sorry the valid Serial number must be like '7xx51xxxx' and always starts with '7'";
    const std::string auxT =
        "Sorry the valid Serial number must be like '7xx50xxxx' or '7xx53xxxx' and it starts always with '7'";
    const std::string aoi = "Sorry the valid Serial number must be like '7xx54xxxx' and it starts always with '7'";
    // The cases bound the length: nine and twelve characters pass, eight fail, and letters after
    // the leading digits are accepted; the AOI family takes a 3 as well as a 4 in the fifth place.
    struct Case {
        ModuleFamily family;
        const char* text;
        std::string refusal;  // "" accepted
    } cases[] = {
        {ModuleFamily::Detector, "712401234", ""},
        {ModuleFamily::Detector, "7124012345AB", ""},
        {ModuleFamily::Detector, "712301234", detector},
        {ModuleFamily::Detector, "812401234", detector},
        {ModuleFamily::Detector, "71240123", detector},  // eight characters
        {ModuleFamily::Detector, "", detector},
        {ModuleFamily::Detector, "71", detector},
        {ModuleFamily::Inlet, "712301234", ""},
        {ModuleFamily::Inlet, "712401234", inlet},
        {ModuleFamily::AuxPressure, "712511234", ""},
        {ModuleFamily::AuxPressure, "712501234", auxP},
        {ModuleFamily::AuxTemperature, "712501234", ""},
        {ModuleFamily::AuxTemperature, "712531234", ""},
        {ModuleFamily::AuxTemperature, "712541234", auxT},
        {ModuleFamily::Aoi, "712541234", ""},
        {ModuleFamily::Aoi, "712531234", ""},
        {ModuleFamily::Aoi, "712501234", aoi},
    };
    // CheckSerialNumber returns nothing for an accepted number, so value_or turns acceptance into
    // an empty refusal to compare.
    for (const Case& c : cases)
        EXPECT_EQ(CheckSerialNumber(c.family, c.text).value_or(""), c.refusal) << c.text;
}

TEST(SerialNumberPatterns, NumbersNoModuleMayCarryAreRefusedForEveryFamily) {
    // These refusals come before the family pattern: '712301..234' would also fail the detector
    // digits, yet the path message is what comes back.
    const std::string tooLong = "The serial number is too long: it may have at most 12 characters.";
    // A byte above the ASCII range such as 0xE9 counts as non-printable, as do tab and escape.
    const std::string control = "The serial number may hold printable characters only (no control characters).";
    const std::string path = "The serial number must not contain '/', '\\' or '..': it names the module's report files.";
    struct Case {
        std::string text;
        std::string refusal;
    } cases[] = {
        {"7ab3/../../x", path},
        {"712301..234", path},
        {"7123\\01234", path},
        {"\x1b[2J712301234", control},
        {"7123012\t34", control},
        {"71230123\xe9", control},
        {"7123012345678", tooLong},
        {std::string(300, '7'), tooLong},
    };
    // The same refusal for three different families shows that these checks do not depend on the
    // family.
    for (const ModuleFamily family : {ModuleFamily::Detector, ModuleFamily::Inlet, ModuleFamily::Aoi})
        for (const Case& c : cases)
            EXPECT_EQ(CheckSerialNumber(family, c.text).value_or(""), c.refusal) << c.text;
}

TEST(Positions, CommandLineNamesAndTheirShortAliases) {
    // Every position's long key must lead back to that position.
    for (const ModulePosition position : kAllPositions) {
        EXPECT_EQ(PositionFromKey(PositionKey(position)), position) << PositionKey(position);
    }
    EXPECT_EQ(PositionKey(ModulePosition::FrontInj), "front-inlet");
    EXPECT_EQ(PositionKey(ModulePosition::AuxT2), "aux-temperature-2");
    EXPECT_EQ(PositionFromKey("back-det"), ModulePosition::BackDet);
    EXPECT_EQ(PositionFromKey("auxp1"), ModulePosition::AuxP1);
    // A name that matches no position, even a prefix shared by several, gives an empty result.
    EXPECT_FALSE(PositionFromKey("front"));
}

TEST(SerialNumberPatterns, PromptsNameThePosition) {
    // The second argument becomes the entry's preset text.
    const ValueRequest back = SerialNumberRequest(ModulePosition::BackInj, "71230");
    EXPECT_EQ(back.caption, "Back Injector Serial number");
    EXPECT_EQ(back.generalLabel, "Please enter the serial number of the back injector module.");
    EXPECT_EQ(back.inputLabel, "Serial number:");
    EXPECT_EQ(back.initial, "71230");
    EXPECT_EQ(back.check, InputCheck::Text);
    // Matches the twelve-character limit of CheckSerialNumber.
    EXPECT_EQ(back.maxLength, 12);
    EXPECT_EQ(SerialNumberRequest(ModulePosition::Aoi, "").caption, "AOI (Analog Output) Serial number");
    // A position without its own wording falls back to the general sentence.
    EXPECT_EQ(SerialNumberRequest(ModulePosition::AuxT2, "").generalLabel,
              "Please enter the serial number of the module.");
}

// Captions in box order 0 … 6; "-" for a hidden box.
using Layout = std::array<const char*, kTaskBoxes>;

// A hidden box maps to '-' whatever its caption, so a layout only pins captions the window shows.
std::array<std::string, kTaskBoxes> Shown(const TaskBoxes& boxes) {
    std::array<std::string, kTaskBoxes> shown;
    for (std::size_t i = 0; i < shown.size(); ++i)
        shown[i] = boxes[i].visible ? boxes[i].caption : "-";
    return shown;
}

// Each mismatch is reported with the case name and box index, and the check goes on to the
// remaining boxes.
void ExpectLayout(const TaskBoxes& boxes, const Layout& expected, const std::string& what) {
    const auto shown = Shown(boxes);
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], expected[i]) << what << " box " << i;
}

// Captions shared by most kinds; the others are spelled out per case, exact capitals included.
constexpr const char* kLeak = "Valves leak check";
constexpr const char* kLinearity = "Check linearity and create report";
constexpr const char* kTemperature = "Verify temperature control";

TEST(TaskWindow, BoxesPerKind) {
    // The second argument picks the factory (true) or field (false) layout, as the case names
    // show; inlet kinds 101 and 102 are the He-Saver and gas sampling valve, as the modules window
    // tests read them back.
    struct Case {
        const char* what;
        TaskBoxes boxes;
        Layout layout;
    } cases[] = {
        {"SSL", TaskBoxesForInlet(1, false),
         {kLeak, "Pressure Calibration", "Split Flow Calibration", "Purge Flow Calibration", "-", kLinearity,
          kTemperature}},
        {"He saver", TaskBoxesForInlet(101, true),
         {kLeak, "Pressure Calibration", "Split Flow Calibration", "Purge Flow Calibration", "-", kLinearity,
          kTemperature}},
        {"PTV factory", TaskBoxesForInlet(4, true),
         {kLeak, "Pressure Calibration", "Split Flow Calibration", "Purge Flow Calibration",
          "Temperature Calibration", kLinearity, kTemperature}},
        {"PTV field", TaskBoxesForInlet(4, false),
         {kLeak, "Pressure Calibration", "Split Flow Calibration", "Purge Flow Calibration", "-", kLinearity,
          kTemperature}},
        {"GSV", TaskBoxesForInlet(102, true),
         {kLeak, "Pressure Calibration", "Split Flow Calibration", "-", "-", kLinearity, kTemperature}},
        {"FID factory", TaskBoxesForDetector(1, true),
         {kLeak, "Hydrogen Gas Calibration", "Air Gas Calibration", "N2 Make-up Gas Calibration",
          "A/D fitting Calibration", kLinearity, kTemperature}},
        {"FID field", TaskBoxesForDetector(1, false),
         {"-", "Hydrogen Gas Calibration", "Air Gas Calibration", "N2 Make-up Gas Calibration", "-", kLinearity,
          kTemperature}},
        {"NPD factory", TaskBoxesForDetector(4, true),
         {kLeak, "Hydrogen Gas Calibration", "Air Gas Calibration", "N2 Make-up Gas Calibration",
          "A/D Fitting Calibration", kLinearity, kTemperature}},
        {"ECD factory", TaskBoxesForDetector(2, true),
         {kLeak, "-", "-", "N2 Make-Up Gas Calibration)", "A/D Fitting Calibration", kLinearity, kTemperature}},
        {"TCD field", TaskBoxesForDetector(3, false),
         {"-", "-", "-", "Helium Gas Calibration", "-", kLinearity, kTemperature}},
        {"FPD factory", TaskBoxesForDetector(5, true),
         {kLeak, "Hydrogen Gas Calibration", "Air Gas Calibration", "-", "A/D fitting Calibration", kLinearity,
          kTemperature}},
        {"PDD factory", TaskBoxesForDetector(7, true),
         {"-", "-", "-", "-", "A/D fitting Calibration", kLinearity, kTemperature}},
        {"PDD field", TaskBoxesForDetector(7, false), {"-", "-", "-", "-", "-", "-", kTemperature}},
        {"GDI factory", TaskBoxesForDetector(8, true),
         {kLeak, "Gas 1 Calibration", "Gas 2 Calibration", "Gas 3 Calibration", "-", kLinearity, kTemperature}},
        {"aux pressure", TaskBoxesForAuxPressure(),
         {kLeak, "Pressure Channel 1", "Pressure Channel 2", "Pressure Channel 3", "-", kLinearity, "-"}},
    };
    // Read across the table: only the PTV in factory mode shows Temperature Calibration in box 4,
    // field detectors lose the leak check and A/D fitting, and the auxiliary pressure module has
    // no temperature box.
    for (const Case& c : cases)
        ExpectLayout(c.boxes, c.layout, c.what);
}

TEST(TaskWindow, TicksComeFromTheSelectionAndGoBackOnlyWhenAccepted) {
    testing::TestSession t;
    // Boxes 3 and 4 start selected so the trace below shows them cleared.
    t.session.TaskSelection = {true, false, true, true, true, false, true};
    const TaskBoxes gsv = TaskBoxesForInlet(102, true);
    TaskTicks ticks = InitialTicks(t.session, gsv);
    // The GSV hides boxes 3 and 4, so their ticks start false though selected; box 5 is false
    // because the selection says so.
    EXPECT_EQ(ticks, (TaskTicks{true, false, true, false, false, false, true}));

    ticks = {false, true, true, true, true, true, false};
    // With true as the last argument the stored selection stays exactly as it was and the new
    // ticks are discarded.
    WriteBackTicks(t.session, gsv, ticks, true);
    EXPECT_EQ(t.session.TaskSelection, (std::array<bool, 7>{true, false, true, true, true, false, true}));

    // Hidden boxes switch their tasks off.
    WriteBackTicks(t.session, gsv, ticks, false);
    // Every other box takes its tick as given: the ticks {false, true, true, true, true, true,
    // false} are stored with boxes 3 and 4 turned off.
    EXPECT_EQ(t.session.TaskSelection, (std::array<bool, 7>{false, true, true, false, false, true, false}));
}

}  // namespace
}  // namespace benchcal
