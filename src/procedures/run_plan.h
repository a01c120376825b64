#pragma once
// A run as the list of steps it will take, so that the window can show
// "Step 3 of 7: Split flow calibration" and how far the whole run has come.
// The plan is built before the first step starts (only the ticked tasks are
// in it); the steps run in order and the first that fails ends the run.
#include <functional>
#include <string>
#include <vector>

namespace benchcal {

struct Session;

class RunPlan {
public:
    // A step: 0 to go on, anything else ends the run with that value.
    using Step = std::function<int()>;

    explicit RunPlan(Session& session) : session_(session) {}
    ~RunPlan();
    RunPlan(const RunPlan&) = delete;
    RunPlan& operator=(const RunPlan&) = delete;

    // Adds the step when the run includes it.
    RunPlan& Add(bool included, std::string name, Step step);
    RunPlan& Add(std::string name, Step step) { return Add(true, std::move(name), std::move(step)); }

    // Runs the steps in order, each shown in the session as it starts; the
    // first nonzero result, or 0 when every step passed.
    int Run();

private:
    struct Planned {
        std::string name;
        Step step;
    };
    Session& session_;
    std::vector<Planned> steps_;
};

// "Step 3 of 7: Split flow calibration"; "" when no plan runs.
std::string StepText(const Session& session);

}  // namespace benchcal
