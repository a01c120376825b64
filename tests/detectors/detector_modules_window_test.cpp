// The modules window's commands on a detector position, as the catalogue
// offers them: Calibrate shows the kind's task boxes and runs the ticked
// tasks, the offset menu starts the heater offset calibration.
#include <gtest/gtest.h>

#include "detector_bench.h"
#include "inlets/gas_table_source.h"
#include "modules/module_positions.h"
#include "modules/modules_available.h"

namespace benchcal::testing {
namespace {

// Ticks only the boxes asked for, and keeps what it was shown.
struct Ticking : TaskChooser {
    bool Choose(const TaskBoxes& boxes, TaskTicks& ticks) override {
        shown = boxes;
        ticks.fill(false);
        for (int box : tick) ticks[static_cast<std::size_t>(box)] = true;
        return true;
    }
    std::vector<int> tick;
    TaskBoxes shown{};
};

struct WindowOnBench {
    explicit WindowOnBench(DetectorBench& b) : tables(*b.book), window(b.session, *b.gc, procedures, chooser, tables) {
        AddCatalogueProcedures(procedures, b.session, [&b] { return b.gc.get(); }, *b.ports, *b.book, *b.report);
    }
    ModuleProcedures procedures;
    Ticking chooser;
    WorkbookLinearTables tables;
    ModulesAvailable window;
};

TEST(ModulesWindow, CalibrateAFidShowsItsBoxesAndRunsTheTickedTask) {
    DetectorBench b(DetectorOf("FID", "US1232030003"));
    WindowOnBench w(b);
    w.window.Identify(ModulePosition::FrontDet);
    ASSERT_EQ(w.window.State(ModulePosition::FrontDet).name, "FID");
    EXPECT_TRUE(w.window.Command(ModulePosition::FrontDet, ModuleCommand::Calibrate).enabled);
    EXPECT_TRUE(w.window.Command(ModulePosition::FrontDet, ModuleCommand::Validate).enabled);
    EXPECT_TRUE(w.window.OffsetMenu(3).enabled);

    w.chooser.tick = {6};  // "Verify temperature control"
    w.window.Calibrate(ModulePosition::FrontDet);
    EXPECT_EQ(b.session.StatusText, "Finished.");
    EXPECT_EQ(w.chooser.shown[1].caption, "Hydrogen Gas Calibration");
    EXPECT_EQ(w.chooser.shown[4].caption, "A/D fitting Calibration");
    EXPECT_TRUE(w.chooser.shown[4].visible);
    EXPECT_FALSE(b.session.CalibrationBusy);
}

// The boxes are the kind's: the ECD's make-up in the third box, its cell
// in the A/D box; the PDD's report box only with factory meters.
TEST(ModulesWindow, EachKindShowsItsOwnBoxes) {
    const struct {
        const char* kind;
        int box;
        const char* caption;
        bool visibleInTheField;
    } cases[] = {
        {"ECD", 3, "N2 Make-Up Gas Calibration)", true}, {"ECD", 4, "A/D Fitting Calibration", false},
        {"TCD", 3, "Helium Gas Calibration", true},      {"FPD", 2, "Air Gas Calibration", true},
        {"PDD", 5, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " box " + std::to_string(c.box));
        const int kind = DetectorBench(DetectorOf(c.kind, "US1")).kind;
        const TaskBoxes factory = TaskBoxesForDetector(kind, true);
        const TaskBoxes field = TaskBoxesForDetector(kind, false);
        EXPECT_TRUE(factory[static_cast<std::size_t>(c.box)].visible);
        if (*c.caption != 0) EXPECT_EQ(factory[static_cast<std::size_t>(c.box)].caption, c.caption);
        EXPECT_EQ(field[static_cast<std::size_t>(c.box)].visible, c.visibleInTheField);
    }
}

TEST(ModulesWindow, TheOffsetMenuCalibratesTheFrontDetectorsHeater) {
    DetectorBench b(DetectorOf("FID", "US1232030003"));
    WindowOnBench w(b);
    w.window.Identify(ModulePosition::FrontDet);
    b.op.Type("250").Type("247.96").Type("250.0");
    w.window.TemperatureOffset(3);
    EXPECT_EQ(b.session.StatusText, "Finished.");
    EXPECT_TRUE(b.op.ScriptDone());
}

}  // namespace
}  // namespace benchcal::testing
