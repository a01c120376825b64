/*
 * Holds the ticked steps of a run and runs them in order. Each step's number, the count and its
 * name are published in session.Steps, which StepText turns into the window's line.
 */
#include "procedures/run_plan.h"

#include "core/session.h"

namespace benchcal {

// Clearing Steps on destruction makes StepText return "" once the plan is gone, whether Run
// finished or stopped early.
RunPlan::~RunPlan() { session_.Steps = {}; }

RunPlan& RunPlan::Add(bool included, std::string name, Step step) {
    if (included)
        steps_.push_back({std::move(name), std::move(step)});
    return *this;
}

int RunPlan::Run() {
    const int count = static_cast<int>(steps_.size());
    // Numbering is 1-based and counts only the included steps, so three ticked tasks show 1 of 3
    // to 3 of 3.
    for (int i = 0; i < count; ++i) {
        session_.Steps = {i + 1, count, steps_[static_cast<std::size_t>(i)].name};
        if (const int result = steps_[static_cast<std::size_t>(i)].step(); result != 0)
            return result;
    }
    return 0;
}

std::string StepText(const Session& session) {
    const auto& steps = session.Steps;
    // A zero count marks "no plan running".
    if (steps.count == 0)
        return {};
    return "Step " + std::to_string(steps.current) + " of " + std::to_string(steps.count) + ": " + steps.name;
}

}  // namespace benchcal
