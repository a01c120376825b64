// The procedure catalogue and the outcome every procedure returns.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <tuple>

#include "core/services.h"
#include "inlets/GCInjGlb.h"
#include "procedures/catalogue.h"
#include "support/test_session.h"

namespace benchcal {
namespace {

// Each case starts from a fresh session holding only a status text and the Escape flag, and checks
// what OutcomeOf makes of them. "Finished." ends Finished with code 10. ErrorStatusText(n) ends
// Failed with code n. Any other text ends Failed with code 0 when Escape is clear and Stopped with
// code 0 when it is set. The text always comes back unchanged.
TEST(Outcome, FromTheStatusAndEscape) {
    struct Case {
        std::string text;
        bool escape;
        Outcome::End end;
        int code;
    };
    const Case cases[] = {
        {"Finished.", false, Outcome::End::Finished, 10},
        {ErrorStatusText(1), false, Outcome::End::Failed, 1},
        {ErrorStatusText(3), false, Outcome::End::Failed, 3},
        {"Leak found on SSL module Front Inj modules", false, Outcome::End::Failed, 0},
        {"Timeout waiting pressure stability on Front Inj", true, Outcome::End::Stopped, 0},
        // "Finished." stands even when Escape came too late to stop anything.
        {"Finished.", true, Outcome::End::Finished, 10},
    };
    for (const Case& c : cases) {
        // A new session per case keeps one case's status and Escape flag out of the next.
        testing::TestSession t;
        t.session.StatusText = c.text;
        t.session.EscPressed = c.escape;
        const Outcome outcome = OutcomeOf(t.session);
        EXPECT_EQ(outcome.end, c.end) << c.text;
        EXPECT_EQ(outcome.code, c.code) << c.text;
        EXPECT_EQ(outcome.text, c.text);
        // Finished() must agree with the end field in every case, including the late-Escape one.
        EXPECT_EQ(outcome.Finished(), c.end == Outcome::End::Finished);
    }
}

// For every entry and each kind, this counts the entries sharing its family and task that serve
// the kind. At most one may serve it, so a lookup by family, task and kind never has two answers.
// Kinds 7, 8 and 200 lie beyond the four named inlet kinds, so entries of either family are
// checked against them too.
TEST(Catalogue, OneProcedureForEachFamilyTaskAndKind) {
    const int kinds[] = {inlet_kind::kSsl, inlet_kind::kPtv, inlet_kind::kHeSaver, inlet_kind::kGsv, 7, 8, 200};
    for (const CatalogueEntry& entry : ProcedureCatalogue())
        for (const int kind : kinds) {
            int serving = 0;
            for (const CatalogueEntry& other : ProcedureCatalogue())
                serving += other.family == entry.family && other.task == entry.task && other.serves(kind);
            EXPECT_LE(serving, 1) << entry.command << " kind " << kind;
        }
}

TEST(Catalogue, TheInletProcedures) {
    for (const int kind : {inlet_kind::kSsl, inlet_kind::kPtv, inlet_kind::kHeSaver, inlet_kind::kGsv}) {
        // Each of the four inlet kinds needs both a calibration and a validation procedure.
        EXPECT_NE(FindProcedure(ModuleFamily::Inlet, ModuleTask::Calibrate, kind), nullptr) << kind;
        EXPECT_NE(FindProcedure(ModuleFamily::Inlet, ModuleTask::Validate, kind), nullptr) << kind;
    }
    // Temperature offset is served for PTV but not for GSV, and kNone is served by no calibration
    // at all.
    EXPECT_NE(FindProcedure(ModuleFamily::Inlet, ModuleTask::TemperatureOffset, inlet_kind::kPtv), nullptr);
    EXPECT_EQ(FindProcedure(ModuleFamily::Inlet, ModuleTask::TemperatureOffset, inlet_kind::kGsv), nullptr);
    EXPECT_EQ(FindProcedure(ModuleFamily::Inlet, ModuleTask::Calibrate, inlet_kind::kNone), nullptr);
}

TEST(Catalogue, TheDetectorProcedures) {
    // These kind numbers are local to the test. Kind 6 is left out of the loop and is checked
    // below to have no calibration.
    constexpr int kFid = 1, kEcd = 2, kTcd = 3, kNpd = 4, kFpd = 5, kPid = 6, kPdd = 7, kGdi = 8;
    for (const int kind : {kFid, kEcd, kTcd, kNpd, kFpd, kPdd, kGdi}) {
        EXPECT_NE(FindProcedure(ModuleFamily::Detector, ModuleTask::Calibrate, kind), nullptr) << kind;
        EXPECT_NE(FindProcedure(ModuleFamily::Detector, ModuleTask::Validate, kind), nullptr) << kind;
    }
    // Five kinds offer a temperature offset; kinds 8 and 7 are checked below to have none, and
    // kind 0 finds no calibration.
    for (const int kind : {kFid, kNpd, kEcd, kTcd, kFpd})
        EXPECT_NE(FindProcedure(ModuleFamily::Detector, ModuleTask::TemperatureOffset, kind), nullptr) << kind;
    EXPECT_EQ(FindProcedure(ModuleFamily::Detector, ModuleTask::TemperatureOffset, kGdi), nullptr);
    EXPECT_EQ(FindProcedure(ModuleFamily::Detector, ModuleTask::TemperatureOffset, kPdd), nullptr);
    EXPECT_EQ(FindProcedure(ModuleFamily::Detector, ModuleTask::Calibrate, kPid), nullptr);
    EXPECT_EQ(FindProcedure(ModuleFamily::Detector, ModuleTask::Calibrate, 0), nullptr);
}

// The task window of a detector kind as its calibration offers it: the
// bench-only boxes need the factory meters, the GDI has no converter task.
TEST(Catalogue, TheDetectorTaskBoxes) {
    struct Case {
        int kind;
        bool factory;
        std::array<const char*, kTaskBoxes> captions;  // nullptr: hidden
    };
    // Kind 1 without factory meters hides boxes 0 and 4 and keeps the rest. Kind 4 differs from
    // kind 1 only in the capital F of box 4. Kind 8 renames the gas boxes and hides box 4 even
    // with the meters.
    const Case cases[] = {
        {1, true, {"Valves leak check", "Hydrogen Gas Calibration", "Air Gas Calibration", "N2 Make-up Gas Calibration",
                   "A/D fitting Calibration", "Check linearity and create report", "Verify temperature control"}},
        {1, false, {nullptr, "Hydrogen Gas Calibration", "Air Gas Calibration", "N2 Make-up Gas Calibration", nullptr,
                    "Check linearity and create report", "Verify temperature control"}},
        {4, true, {"Valves leak check", "Hydrogen Gas Calibration", "Air Gas Calibration", "N2 Make-up Gas Calibration",
                   "A/D Fitting Calibration", "Check linearity and create report", "Verify temperature control"}},
        {8, true, {"Valves leak check", "Gas 1 Calibration", "Gas 2 Calibration", "Gas 3 Calibration", nullptr,
                   "Check linearity and create report", "Verify temperature control"}},
    };
    for (const Case& c : cases) {
        const CatalogueEntry* entry = FindProcedure(ModuleFamily::Detector, ModuleTask::Calibrate, c.kind);
        ASSERT_NE(entry, nullptr);
        // boxes is a function pointer; asserting it first stops the case instead of calling
        // through null.
        ASSERT_NE(entry->boxes, nullptr);
        const TaskBoxes boxes = entry->boxes(c.kind, c.factory);
        for (int i = 0; i < kTaskBoxes; ++i) {
            // Visibility is checked for every box, but a caption only where the box shows, so
            // hidden boxes may carry any caption.
            EXPECT_EQ(boxes[i].visible, c.captions[i] != nullptr) << c.kind << " box " << i;
            if (c.captions[i] != nullptr) EXPECT_EQ(boxes[i].caption, c.captions[i]) << c.kind << " box " << i;
        }
    }
}

// Every task name the command line accepts ticks a box the kind can show.
TEST(Catalogue, TaskNamesNameBoxesOfTheTaskWindow) {
    // Entries without task options are skipped; any other entry must supply a boxes function for
    // its options to point into.
    for (const CatalogueEntry& entry : ProcedureCatalogue()) {
        if (entry.taskOptions.empty())
            continue;
        ASSERT_NE(entry.boxes, nullptr) << entry.command;
        std::set<std::string_view> names;
        std::set<int> boxes;
        for (const TaskOption& option : entry.taskOptions) {
            // set::insert reports false for a repeat, so each option name and each box index may
            // appear only once, and every box must lie in 0 to kTaskBoxes - 1.
            EXPECT_TRUE(names.insert(option.name).second) << option.name;
            EXPECT_TRUE(boxes.insert(option.box).second) << option.name;
            EXPECT_GE(option.box, 0);
            EXPECT_LT(option.box, kTaskBoxes);
        }
    }
}

}  // namespace
}  // namespace benchcal
