// The procedure catalogue and the outcome every procedure returns.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "core/services.h"
#include "inlets/GCInjGlb.h"
#include "procedures/catalogue.h"
#include "support/test_session.h"

namespace benchcal {
namespace {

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
        testing::TestSession t;
        t.session.StatusText = c.text;
        t.session.EscPressed = c.escape;
        const Outcome outcome = OutcomeOf(t.session);
        EXPECT_EQ(outcome.end, c.end) << c.text;
        EXPECT_EQ(outcome.code, c.code) << c.text;
        EXPECT_EQ(outcome.text, c.text);
        EXPECT_EQ(outcome.Finished(), c.end == Outcome::End::Finished);
    }
}

TEST(Catalogue, OneProcedureForEachFamilyTaskAndKind) {
    const int kinds[] = {inlet_kind::kSsl, inlet_kind::kPtv, inlet_kind::kHeSaver, inlet_kind::kGsv, 7, 200};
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
        EXPECT_NE(FindProcedure(ModuleFamily::Inlet, ModuleTask::Calibrate, kind), nullptr) << kind;
        EXPECT_NE(FindProcedure(ModuleFamily::Inlet, ModuleTask::Validate, kind), nullptr) << kind;
    }
    EXPECT_NE(FindProcedure(ModuleFamily::Inlet, ModuleTask::TemperatureOffset, inlet_kind::kPtv), nullptr);
    EXPECT_EQ(FindProcedure(ModuleFamily::Inlet, ModuleTask::TemperatureOffset, inlet_kind::kGsv), nullptr);
    EXPECT_EQ(FindProcedure(ModuleFamily::Inlet, ModuleTask::Calibrate, inlet_kind::kNone), nullptr);
}

// Every task name the command line accepts ticks a box the kind can show.
TEST(Catalogue, TaskNamesNameBoxesOfTheTaskWindow) {
    for (const CatalogueEntry& entry : ProcedureCatalogue()) {
        if (entry.taskOptions.empty())
            continue;
        ASSERT_NE(entry.boxes, nullptr) << entry.command;
        std::set<std::string_view> names;
        std::set<int> boxes;
        for (const TaskOption& option : entry.taskOptions) {
            EXPECT_TRUE(names.insert(option.name).second) << option.name;
            EXPECT_TRUE(boxes.insert(option.box).second) << option.name;
            EXPECT_GE(option.box, 0);
            EXPECT_LT(option.box, kTaskBoxes);
        }
    }
}

}  // namespace
}  // namespace benchcal
