// What the detector procedures do when something goes wrong on the bench:
// the step's own text, the module's table or polynomial as it was, the
// source switched off, and no file written half or at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>

#include "core/services.h"
#include "detector_bench.h"
#include "detectors/ad_calibration.h"
#include "detectors/detector_entries.h"
#include "detectors/detector_validation.h"
#include "detectors/gas_calibration.h"

namespace benchcal::testing {
namespace {

namespace fs = std::filesystem;
using Step = std::function<int(DetectorRun&)>;

// Through the Calibrate entry with only these boxes ticked: 0 when it
// finished.
Step Entry(std::vector<int> boxes) {
    // Clears every task box, ticks only the boxes given and runs the whole Calibrate entry. The
    // lambda owns its own copy of the box numbers, so one Step can be shared by several cases.
    return [boxes = std::move(boxes)](DetectorRun& run) {
        // Boxes ticked by the bench or by an earlier run would otherwise stay ticked and run tasks
        // that the case did not ask for.
        run.session.TaskSelection.fill(false);
        for (int box : boxes) run.session.TaskSelection[static_cast<std::size_t>(box)] = true;
        CalibrateDetector(run);
        // Only the exact finished status text counts as success. Any other status, an error text
        // included, gives -1, and the test checks that text separately.
        return run.session.StatusText == ErrorStatusText(10) ? 0 : -1;
    };
}

// Runs CalibrateGasChannel on the profile gas whose slot matches, and returns that call's result
// as it is.
Step Calibration(int slot) {
    return [slot](DetectorRun& run) {
        for (const GasChannelProfile& gas : run.profile.gases)
            if (gas.slot == slot) return CalibrateGasChannel(run, gas);
        // A slot the kind's profile does not have is a mistake in the case itself. The step then
        // returns 0, so the Failures test's EXPECT_NE also fails for it.
        ADD_FAILURE() << "no gas slot " << slot;
        return 0;
    };
}

// Gathers the bare file names of every regular file under the folder, at any depth. Debug.$$$ is
// skipped, so an empty result means the procedure wrote no other file.
std::vector<std::string> FilesUnder(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename() != "Debug.$$$")
            files.push_back(entry.path().filename().string());
    return files;
}

// Escape a minute into the procedure.
void EscapeAfterAMinute(DetectorBench& b) {
    // After 60,000 ms on the bench clock the timer sets EscPressed. The shared_ptr is captured by
    // the link observer, so the timer outlives this function for as long as that observer is
    // installed. The observer itself ignores each command.
    auto timer = std::shared_ptr<Clock::Timer>(b.clock.StartTimer(60'000, [&b] { b.session.EscPressed = true; }));
    b.link->SetObserver([timer](const SentCommand&) {});
}

// From the first coefficient written on, nothing reaches the instrument:
// the link is gone (the transaction's reconnect finds nobody either).
void DropLinkInPolynomialUpload(DetectorBench& b) {
    // The flag is shared by every call of the drop predicate and acts as a latch. Once it is set,
    // it never goes back to false.
    auto gone = std::make_shared<bool>(false);
    b.link->SetDrop([gone](const SentCommand& sent) {
        *gone = *gone || (sent.group == 0x38 && sent.type == 0x18);
        return *gone;
    });
}

// From the first block of the fitted table on (the linear table's sixteen
// went through), the link is gone.
void DropLinkInFittedTableUpload(DetectorBench& b) {
    // Counts the commands with group 0x20 and type 0x18 seen so far.
    auto blocks = std::make_shared<int>(0);
    b.link->SetDrop([blocks](const SentCommand& sent) {
        if (sent.group == 0x20 && sent.type == 0x18) ++*blocks;
        // Commands of that kind numbered 1 to 16 pass. From the 17th on, the count stays above 16,
        // so that command and every later one, of any group, is dropped.
        return *blocks > 16;
    });
}

// One failing run. The step runs on a DetectorRun from the bench. The arrange hook, when set,
// changes the bench after the snapshots are taken and before the step.
struct FailureCase {
    const char* name;
    DetectorSetup setup;
    Step step;
    std::string text;         // the status text begins with it
    std::optional<int> slot;  // the gas channel whose table must be as it was
    std::function<void(DetectorBench&)> arrange = {};
};
// Lets gtest print a case by its name instead of by its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class Failures : public ::testing::TestWithParam<FailureCase> {};

// Snapshots the gas table and the A/D polynomial, disturbs the bench, and runs the step. It then
// checks the failure text, that the source is off, that both snapshots still match, and that no
// file exists.
TEST_P(Failures, GiveTheStepsTextPutBackWhatTheyChangedAndWriteNoFile) {
    const FailureCase& c = GetParam();
    DetectorBench b(c.setup);
    // Two OK replies are queued for the operator prompts that the procedure shows before it fails.
    b.op.Answer(Reply::Ok).Answer(Reply::Ok);
    CalibrationTable kept{};
    // Only cases naming a slot keep a table to compare afterwards.
    if (c.slot) kept = b.MarkTable(b.Gas(*c.slot));
    AdPolynomial polynomial{};
    const bool hasPolynomial = b.Profile().ad.fitting;
    // The polynomial is read only for kinds whose profile has A/D fitting; a nonzero status stops
    // the case.
    if (hasPolynomial) ASSERT_EQ(ReadAdPolynomial(*b.gc, b.kind, b.side, polynomial), 0);
    // Arrange runs after the snapshots, so they are read on an undisturbed link and before any
    // Escape timer exists.
    if (c.arrange) c.arrange(b);
    DetectorRun run = b.Run();
    EXPECT_NE(c.step(run), 0);
    // rfind(text, 0) == 0 tests for a prefix. An empty text matches any status, which is how the
    // Escape cases leave the text unchecked.
    EXPECT_EQ(b.session.StatusText.rfind(c.text, 0), 0u) << b.session.StatusText;
    EXPECT_FALSE(b.bench->GetBench().Source().output) << "the source is left off";
    // Escape and the link drop are cleared so that the reads below reach the module. A latched
    // drop would otherwise block them.
    b.session.EscPressed = false;
    b.link->SetDrop({});
    // The module's table must equal the snapshot, whether the procedure put it back or never
    // changed it.
    if (c.slot) EXPECT_EQ(b.ModuleTable(b.Gas(*c.slot).channel), kept);
    AdPolynomial after{};
    if (hasPolynomial) {
        ASSERT_EQ(ReadAdPolynomial(*b.gc, b.kind, b.side, after), 0);
        EXPECT_EQ(after, polynomial) << "the converter keeps its polynomial";
    }
    // No file at all may be left under the bench folder, not even a partly written one.
    EXPECT_TRUE(FilesUnder(b.folder.Path()).empty());
}

const DetectorSetup kFid = DetectorOf("FID", "US1232030003");
const DetectorSetup kEcd = DetectorOf("ECD", "US1233040004");
// On the back detector, so the TCD texts below say "Back Det".
const DetectorSetup kTcd = DetectorOf("TCD", "US1243040014", "back detector");
const DetectorSetup kFpd = DetectorOf("FPD", "US1245030012");
const DetectorSetup kPdd = DetectorOf("PDD", "US1247040015");
// Expected in full by EcdCellNeverFound and by the file-before-signal test.
constexpr char kCellNotFound[] = "Error, the ECD Cell frequency is out of expected values, can't find adequate current";

// Replaces module, flowMeter, source and faults all at once. An argument left out clears that
// field to empty rather than keeping the value from the setup. The setup is taken by value, so the
// shared constants are not changed.
DetectorSetup With(DetectorSetup setup, std::map<std::string, std::string> module, std::string flowMeter = "",
                   std::string source = "", std::string faults = "") {
    setup.module = std::move(module);
    setup.flowMeter = std::move(flowMeter);
    setup.source = std::move(source);
    setup.faults = std::move(faults);
    return setup;
}

// A channel whose flow rises too slowly to reach its cleaning point.
std::map<std::string, std::string> Slow(const char* gas) {
    // Builds the module entry "channels" with one gas object. For example, Slow("hydrogen") gives
    // {"hydrogen": {"timeConstant": 60}}.
    return {{"channels", R"({")" + std::string(gas) + R"(": {"timeConstant": 60}})"}};
}

// A converter on its design at 5 pA but 256 kHz off at 10 pA.
const std::map<std::string, std::string> kConverterOffAtTenPicoamps{
    {"signal", R"({"offset": 130000, "slope": 0.2, "quadratic": 20000, "cubic": 5000, "leak": 0.05, "noise": 0})"}};

using namespace detector_task;

// The name generator uses each case's name, so names must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Bench, Failures,
    ::testing::Values(
        // A noisy reference gives a fit that does not hold; the text keeps its "(<0.999)".
        FailureCase{"CfBelowLimit", With(kFid, {}, R"("noise": 2.0)"), Calibration(1),
                    "Front Det Hydrogen CF is out of limits (<0.999):", 1},
        FailureCase{"SetpointNotReached", With(kFid, Slow("hydrogen")), Calibration(1),
                    "Hydrogen Setpoint can't be reached, Inlet may be too low Front Det", 1},
        FailureCase{"NpdMakeupSetpointNotReached", With(DetectorOf("NPD", "US1242030011"), Slow("makeup")),
                    Calibration(3), "Make-up (N2) Setpoint can't be reached, Inlet may be too low Front Det", 3},
        FailureCase{"GdiGas3SetpointNotReached",
                    With(DetectorOf("GDI", "US1248030013", "back detector"), Slow("gas3")), Calibration(3),
                    "Gas 3 Setpoint can't be reached, Inlet may be too low Back Det", 3},
        FailureCase{"FrequencyOutOfRangeAtTenPicoamps", With(kFid, kConverterOffAtTenPicoamps),
                    Entry({kAdFitting}), "Something wrong on frequency read on Front Det", std::nullopt},
        FailureCase{"LeakingHydrogenValve",
                    With(kFid, {}, "", "",
                         R"({"leakingValves": [{"position": "front detector", "channel": 1, "flow": 1.5}]})"),
                    Entry({kLeakCheck, kGasSlot1, kLinearityReport}), "Hydrogen valve is leaking Front Det",
                    std::nullopt},
        FailureCase{"EscapeInAGasWait", kFid, Calibration(2), "", 2, EscapeAfterAMinute},
        FailureCase{"EscapeInTheAdFitting", kFid, CalibrateAdFitting, "", std::nullopt, EscapeAfterAMinute},
        FailureCase{"LinkLostInThePolynomialUpload", kFid, Entry({kAdFitting}), ErrorStatusText(1), std::nullopt,
                    DropLinkInPolynomialUpload},
        FailureCase{"SilentCurrentSource", With(kFid, {}, "", R"("silentAfter": 0)"), Entry({kAdFitting}),
                    ErrorStatusText(5), std::nullopt},
        // ECD: the make-up channel, the cell, the source, Escape, the link.
        FailureCase{"EcdCfBelowLimit", With(kEcd, {}, R"("noise": 6.0)"), Calibration(3),
                    "Front Det Make-Up (N2) CF is out of limits (<0.999):", 3},
        FailureCase{"EcdMakeupSetpointNotReached", With(kEcd, Slow("makeup")), Calibration(3),
                    "Make-up (N2) Setpoint can't be reached, Inlet may be too low Front Det", 3},
        FailureCase{"EcdLeakingMakeupValve",
                    With(kEcd, {}, "", "",
                         R"({"leakingValves": [{"position": "front detector", "channel": 1, "flow": 8}]})"),
                    Entry({kLeakCheck}), "N2 Make-up valve is leaking Front Det", std::nullopt},
        FailureCase{"EcdCellNeverFound", With(kEcd, {}, "", "", R"({"deadEcdCells": ["front detector"]})"),
                    Entry({kAdFitting}), kCellNotFound, std::nullopt},
        FailureCase{"EcdSilentCurrentSource", With(kEcd, {}, "", R"("silentAfter": 0)"), Entry({kAdFitting}),
                    ErrorStatusText(5), std::nullopt},
        FailureCase{"EcdEscapeInTheCell", kEcd, Entry({kAdFitting}), "", std::nullopt, EscapeAfterAMinute},
        FailureCase{"EcdLinkLostInTheTableUpload", kEcd, Calibration(3), ErrorStatusText(1), std::nullopt,
                    DropLinkInFittedTableUpload},
        // TCD: the helium channel's CF and its leak check.
        FailureCase{"TcdCfBelowLimit", With(kTcd, {}, R"("noise": 0.3)"), Calibration(3),
                    "Back Det Helium CF is out of limits (<0.998):", 3},
        FailureCase{"TcdLeakingHeliumValve",
                    With(kTcd, {}, "", "",
                         R"({"leakingValves": [{"position": "back detector", "channel": 1, "flow": 0.4}]})"),
                    Entry({kLeakCheck}), "Helium valve is leaking Back Det", std::nullopt},
        FailureCase{"TcdEscapeInAGasWait", kTcd, Calibration(3), "", 3, EscapeAfterAMinute},
        // FPD: its two channels, the converter, the link.
        FailureCase{"FpdAirSetpointNotReached", With(kFpd, Slow("air")), Calibration(2),
                    "Air Setpoint can't be reached, Inlet may be too low Front Det", 2},
        FailureCase{"FpdHydrogenCfBelowLimit", With(kFpd, {}, R"("noise": 2.0)"), Calibration(1),
                    "Front Det Hydrogen CF is out of limits (<0.999):", 1},
        FailureCase{"FpdLeakingAirValve",
                    With(kFpd, {}, "", "",
                         R"({"leakingValves": [{"position": "front detector", "channel": 2, "flow": 8}]})"),
                    Entry({kLeakCheck}), "Air valve is leaking Front Det", std::nullopt},
        FailureCase{"FpdSilentCurrentSource", With(kFpd, {}, "", R"("silentAfter": 0)"), Entry({kAdFitting}),
                    ErrorStatusText(5), std::nullopt},
        FailureCase{"FpdEscapeInTheAdFitting", kFpd, CalibrateAdFitting, "", std::nullopt, EscapeAfterAMinute},
        FailureCase{"FpdLinkLostInThePolynomialUpload", kFpd, Entry({kAdFitting}), ErrorStatusText(1),
                    std::nullopt, DropLinkInPolynomialUpload},
        // PDD: the converter only.
        FailureCase{"PddSilentCurrentSource", With(kPdd, {}, "", R"("silentAfter": 0)"), Entry({kAdFitting}),
                    ErrorStatusText(5), std::nullopt},
        FailureCase{"PddEscapeInTheAdFitting", kPdd, CalibrateAdFitting, "", std::nullopt, EscapeAfterAMinute},
        FailureCase{"PddLinkLostInThePolynomialUpload", kPdd, Entry({kAdFitting}), ErrorStatusText(1),
                    std::nullopt, DropLinkInPolynomialUpload}),
    [](const auto& info) { return std::string(info.param.name); });

// The same silent source as the A/D cases, with temperature and the first gas slot also ticked.
// The run still ends on ErrorStatusText(5), and no command at all reaches the module.
TEST(SilentCurrentSource, NothingIsSentToTheModule) {
    DetectorBench b(With(kFid, {}, "", R"("silentAfter": 0)"));
    b.op.Answer(Reply::Ok).Answer(Reply::Ok);
    // Traffic from building the bench is cleared, so only the run's own commands are counted.
    b.link->ClearSent();
    DetectorRun run = b.Run();
    EXPECT_NE(Entry({kVerifyTemperature, kGasSlot1, kAdFitting})(run), 0);
    EXPECT_EQ(b.session.StatusText, ErrorStatusText(5));
    EXPECT_TRUE(b.link->Sent().empty());
}

// The calibration file cannot be written, so the run does not finish. The report is not written
// either.
TEST(CalibrationFile, ARunWhoseFileCannotBeWrittenDoesNotFinish) {
    DetectorBench b(kFid);
    b.op.Answer(Reply::Ok);
    // A regular file takes the path where the calibration-file folder would go, so writing the
    // calibration file fails there.
    b.folder.Write(workbook::kCalibrationFileFolder, "a file where the folder belongs");
    DetectorRun run = b.Run();
    // kGasSlot1 + 2 ticks the box two after the first gas slot.
    EXPECT_NE(Entry({kGasSlot1 + 2})(run), 0);
    EXPECT_EQ(b.session.StatusText, "Unable to write calibration excel file: US1232030003.xls");
    EXPECT_FALSE(fs::exists(b.ReportFile()));
}

// The tables stay in the module when a later task fails: the file that
// records them is written before the converter is fitted or the cell
// calibrated.
TEST(CalibrationFile, IsWrittenBeforeTheSignalIsCalibrated) {
    // Each case makes the signal task fail after the gas box has finished: a converter off at 10
    // pA on the FID, a dead cell on the ECD.
    const struct {
        DetectorSetup setup;
        const char* text;
    } cases[] = {
        {With(kFid, kConverterOffAtTenPicoamps), "Something wrong on frequency read on Front Det"},
        {With(kEcd, {}, "", "", R"({"deadEcdCells": ["front detector"]})"), kCellNotFound},
    };
    for (const auto& c : cases) {
        // Labels any failure inside the loop with the detector kind.
        SCOPED_TRACE(c.setup.kind);
        // Each case gets its own bench, so its folder and module start fresh.
        DetectorBench b(c.setup);
        b.op.Answer(Reply::Ok).Answer(Reply::Ok);
        DetectorRun run = b.Run();
        EXPECT_NE(Entry({kGasSlot1 + 2, kAdFitting})(run), 0);
        EXPECT_EQ(b.session.StatusText, c.text);
        // The signal task failed, but the calibration file for the gas tables is still there.
        EXPECT_TRUE(fs::exists(b.CalibrationFile()));
    }
}

TEST(Preparation, CancelInTheSealingMessageStartsNothing) {
    DetectorBench b(kFid);
    // Only one reply is queued, and it cancels the first prompt.
    b.op.Answer(Reply::Cancel);
    b.link->ClearSent();
    DetectorRun run = b.Run();
    EXPECT_NE(Entry({kLeakCheck, kGasSlot1})(run), 0);
    // The exact text is expected, spelling included.
    EXPECT_EQ(b.session.StatusText, "Cancell pressed by the user.");
    // Nothing was sent, so the module was never touched.
    EXPECT_TRUE(b.link->Sent().empty());
    ASSERT_FALSE(b.op.History().empty());
    // The first prompt is the sealing message, titled with the kind and "calibration".
    EXPECT_EQ(b.op.History().front().message.title, "FID calibration");
    EXPECT_EQ(b.op.History().front().message.text,
              "Please make sure the FID is fully sealed.\rAlso make sure the top cap is connected to\r"
              "Flow meter, and make sure the F. meter is ON\r\rPlease press OK when ready.");
}

}  // namespace
}  // namespace benchcal::testing
