#pragma once
// The seven boxes of the task window and how a module kind shows them: each
// family gives one rule a box for each of its kinds.
#include <array>
#include <string>

namespace benchcal {

struct Session;

// Box i shows TaskSelection entry i.
inline constexpr int kTaskBoxes = 7;
struct TaskBox {
    bool visible = true;
    std::string caption;
};
using TaskBoxes = std::array<TaskBox, kTaskBoxes>;
using TaskTicks = std::array<bool, kTaskBoxes>;

// How the task window shows one box for a kind.
enum class BoxShow { Design, Caption, Hidden, CaptionWithFactory, DesignWithFactory };
struct BoxRule {
    BoxShow show = BoxShow::Design;
    const char* caption = nullptr;
};
using KindBoxRules = std::array<BoxRule, kTaskBoxes>;

inline constexpr BoxRule kBoxHidden{BoxShow::Hidden};
inline constexpr BoxRule kBoxDesign{BoxShow::Design};
inline constexpr BoxRule kBoxFactoryDesign{BoxShow::DesignWithFactory};
constexpr BoxRule BoxCaption(const char* caption) { return {BoxShow::Caption, caption}; }
constexpr BoxRule FactoryBoxCaption(const char* caption) { return {BoxShow::CaptionWithFactory, caption}; }

// The boxes the rules give; factory is UseFactoryMeters.
TaskBoxes ApplyBoxRules(const KindBoxRules& rules, bool factory);

// The ticks the window starts with: the session's selection, hidden boxes
// unticked.
TaskTicks InitialTicks(const Session& session, const TaskBoxes& boxes);
// On closing: the ticks become the selection only when not cancelled;
// hidden boxes count as unticked.
void WriteBackTicks(Session& session, const TaskBoxes& boxes, const TaskTicks& ticks, bool cancelled);

}  // namespace benchcal
