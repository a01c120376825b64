// What the inlet procedures do when something goes wrong on the bench: the
// step's own text, the module's table put back where that is possible, and
// no file written half or at all.
#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <functional>

#include "core/services.h"
#include "inlets/calibration.h"
#include "inlets/validation.h"
#include "procedure_bench.h"

namespace benchcal::testing {
namespace {

namespace fs = std::filesystem;

using Step = std::function<int(InletRun&)>;

// Through the Calibrate entry with only these boxes ticked: 0 when it
// finished.
Step Entry(std::vector<int> boxes) {
    return [boxes = std::move(boxes)](InletRun& run) {
        run.session.TaskSelection.fill(false);
        for (int box : boxes)
            run.session.TaskSelection[box] = true;
        CalibrateInlet(run);
        return run.session.StatusText == ErrorStatusText(10) ? 0 : -1;
    };
}

struct FailureCase {
    const char* name;
    InletSetup setup;
    Step step;
    std::string text;  // the status text begins with it; empty: any
    std::optional<InletChannel> restored;
    std::function<void(ProcedureBench&)> arrange = {};
};
// Test listings name the case, not its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> FilesUnder(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path().filename().string());
    return files;
}

// From the given pressure-table block of the second upload (the fitted
// table) on, nothing reaches the instrument any more: the link is gone
// (the transaction's reconnect finds nobody either).
void DropLinkInFittedUpload(ProcedureBench& b) {
    auto blocks = std::make_shared<int>(0);
    b.link->SetDrop([blocks](const SentCommand& command) {
        if (command.group == 0x20 && command.type == 0x1A)
            ++*blocks;
        return *blocks >= 16 + 8;
    });
}

// Escape a minute into the procedure.
void EscapeAfterAMinute(ProcedureBench& b) {
    auto timer = std::shared_ptr<Clock::Timer>(b.clock.StartTimer(60'000, [&b] { b.session.EscPressed = true; }));
    b.link->SetObserver([timer](const SentCommand&) {});
}

class Failures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Failures, GiveTheStepsTextRestoreTheTableAndWriteNoFile) {
    const FailureCase& c = GetParam();
    ProcedureBench b(c.setup);
    for (int i = 0; i < 4; ++i)
        b.op.Answer(Reply::Ok);
    CalibrationTable marked{};
    if (c.restored)
        marked = b.MarkTable(inlet_kind::kSsl, *c.restored);
    if (c.arrange)
        c.arrange(b);
    InletRun run = b.Run(inlet_kind::kSsl);
    EXPECT_NE(c.step(run), 0);
    EXPECT_EQ(b.session.StatusText.rfind(c.text, 0), 0u) << b.session.StatusText;
    if (c.restored) {
        b.session.EscPressed = false;
        EXPECT_EQ(b.ModuleTable(inlet_kind::kSsl, *c.restored), marked);
    }
    EXPECT_TRUE(FilesUnder(b.folder.Path()).empty() ||
                FilesUnder(b.folder.Path()) == std::vector<std::string>{"Debug.$$$"});
}

const InletSetup kSsl = InletAt("front inlet", "SSL", "US1230010001");

InletSetup With(std::string module, std::string pressureMeter = "", std::string flowMeter = "") {
    InletSetup setup = kSsl;
    setup.module = std::move(module);
    setup.pressureMeter = std::move(pressureMeter);
    setup.flowMeter = std::move(flowMeter);
    return setup;
}

INSTANTIATE_TEST_SUITE_P(
    Bench, Failures,
    ::testing::Values(
        // A noisy reference gives a fit that does not hold.
        FailureCase{"CfBelowLimit", With("", "", R"("noise": 0.5)"), CalibrateInletPurge,
                    "Front Inj Purge CF is out of limits (<0.999):", InletChannel::Purge},
        FailureCase{"LeakingSplitValve", With(R"("leaks": {"split": 0.2})"), CheckValvesLeak,
                    "Leak found on Split valve on SSL module Front Inj modules", std::nullopt},
        FailureCase{"PressureMeterStopsAnswering", With("", R"("silentAfter": 30)"),
                    Entry({inlet_task::kPressure}), ErrorStatusText(2), InletChannel::Pressure},
        FailureCase{"LinkDroppedInTableUpload", kSsl, Entry({inlet_task::kPressure}), ErrorStatusText(1),
                    std::nullopt, DropLinkInFittedUpload},
        FailureCase{"EscapeInAWait", kSsl, CalibrateInletPressure, "", InletChannel::Pressure, EscapeAfterAMinute},
        // Each adjustment jumps past the flow asked: the offset would move for ever.
        FailureCase{"SplitValveThatNeverSettles",
                    With(R"("splitValve": {"offset": 950000, "ideal": 1000000, "flowPerOffset": 0.01})"),
                    CalibrateInletSplit,
                    "The split valve offset did not bring the split flow into range after 100 adjustments on Front Inj",
                    InletChannel::Split},
        FailureCase{"ManifoldOutOfRange", With(R"("manifold": {"temperature": 52})"), CalibrateInletPurge,
                    "Manifold temperature out of range (min 10C max 50C : ", InletChannel::Purge}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ManifoldLimits, FiftyTwoDegreesPassTheSslPressureCalibrationButNotThePtv) {
    for (const auto& [kind, setup, passes] :
         {std::tuple{inlet_kind::kSsl, InletAt("front inlet", "SSL", "US1230010001", R"("manifold": {"temperature": 52})"), true},
          std::tuple{inlet_kind::kPtv, InletAt("back inlet", "PTV", "US1231020002", R"("manifold": {"temperature": 52})"), false}}) {
        ProcedureBench b(setup);
        InletRun run = b.Run(kind);
        EXPECT_EQ(CalibrateInletPressure(run) == 0, passes) << b.session.StatusText;
    }
}

TEST(FieldMode, EveryReferenceIsTypedAndTheJigIsLeftAlone) {
    // No jig: the inlet has the unit's own gas lines, the jig's relay box
    // and meters serve another position.
    InletSetup field = InletAt("back inlet", "SSL", "US1230010001");
    field.otherModules = R"({"position": "front inlet", "kind": "SSL", "serial": "US1230010009"})";
    field.jig = R"({"connectedInlet": "front inlet"})";
    ProcedureBench b(field, false);
    using namespace inlet_task;
    b.session.TaskSelection.fill(false);
    for (int box : {kLeakCheck, kPressure, kSplit, kPurge, kLinearityReport, kVerifyTemperature})
        b.session.TaskSelection[box] = true;
    b.op.Answer(Reply::Ok);
    const std::vector<std::vector<double>> typed = {{10, 50, 100, 150, 200, 250},
                                                    {5, 10, 25, 50, 75, 100, 150},
                                                    {1, 1.5, 2.5, 4, 5},
                                                    {20, 100, 200, 300, 400, 500},
                                                    {10, 20, 50, 100, 150, 200, 300},
                                                    {2, 3, 5, 8, 10}};
    int readings = 0;
    for (const auto& values : typed)
        for (double v : values) {
            b.op.Type(std::to_string(v));
            ++readings;
        }
    InletRun run = b.Run(inlet_kind::kSsl);
    CalibrateInlet(run);
    EXPECT_EQ(b.session.StatusText, "Finished.");
    EXPECT_TRUE(b.op.ScriptDone());
    int entries = 0;
    for (const auto& asked : b.op.History())
        if (asked.isEntry) {
            ++entries;
            EXPECT_TRUE(asked.request.caption == "Actual Flow Read" || asked.request.caption.find("Pressure") != std::string::npos)
                << asked.request.caption;
        }
    EXPECT_EQ(entries, readings);
    EXPECT_EQ(b.bench->GetBench().JigOutputs(), 0);
    EXPECT_TRUE(fs::exists(b.CalibrationFile()));
    EXPECT_TRUE(b.report->Made());
}

}  // namespace
}  // namespace benchcal::testing
