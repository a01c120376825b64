/*
 * Turns a kind's seven box rules into boxes with a caption and a visibility, then moves ticks
 * between the session's TaskSelection and the window: the window starts from the selection with
 * hidden boxes cleared, and its ticks go back only when it was not cancelled.
 */
#include "procedures/task_boxes.h"

#include "core/session.h"

namespace benchcal {

namespace {

constexpr const char* kDesignCaptions[kTaskBoxes] = {
    "Valves leak check", "Ch1", "Ch2", "Ch3", "Ch4", "Check linearity and create report",
    "Verify temperature control"};

}  // namespace

TaskBoxes ApplyBoxRules(const KindBoxRules& rules, bool factory) {
    TaskBoxes boxes;
    for (int i = 0; i < kTaskBoxes; ++i) {
        const BoxRule& rule = rules[static_cast<std::size_t>(i)];
        TaskBox& box = boxes[static_cast<std::size_t>(i)];
        const bool withCaption = rule.show == BoxShow::Caption || rule.show == BoxShow::CaptionWithFactory;
        // Only the two caption forms take the rule's caption; Design, Hidden and DesignWithFactory
        // keep the design caption of box i.
        box.caption = withCaption ? rule.caption : kDesignCaptions[i];
        switch (rule.show) {
        case BoxShow::Hidden: box.visible = false; break;
        case BoxShow::CaptionWithFactory:
        // The factory forms show the box only when factory is true; Design and Caption fall to the
        // default and always show.
        case BoxShow::DesignWithFactory: box.visible = factory; break;
        default: box.visible = true; break;
        }
    }
    return boxes;
}

TaskTicks InitialTicks(const Session& session, const TaskBoxes& boxes) {
    TaskTicks ticks{};
    for (std::size_t i = 0; i < ticks.size(); ++i)
        ticks[i] = boxes[i].visible && session.TaskSelection[i];
    return ticks;
}

void WriteBackTicks(Session& session, const TaskBoxes& boxes, const TaskTicks& ticks, bool cancelled) {
    if (cancelled)
        return;
    for (std::size_t i = 0; i < ticks.size(); ++i)
        session.TaskSelection[i] = boxes[i].visible && ticks[i];
}

}  // namespace benchcal
