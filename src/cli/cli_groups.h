#pragma once
// The command groups of benchcal-cli: one line per group, named after the
// function its cmd_<group>.cpp defines (GROUP(Link) -> LinkCommands()).
#include <span>

#include "cli/cli.h"

#define BENCHCAL_CLI_GROUPS(GROUP) \
    GROUP(Link) \
    GROUP(Unit) \
    GROUP(Bench) \
    GROUP(Record) \
    GROUP(Table) \
    GROUP(Procedures) \
    GROUP(Detector) \
    GROUP(History) \
    GROUP(Modules) \
    GROUP(Oven)

namespace benchcal::cli {

#define BENCHCAL_CLI_DECLARE_GROUP(name) std::span<const CliCommand> name##Commands();
BENCHCAL_CLI_GROUPS(BENCHCAL_CLI_DECLARE_GROUP)
#undef BENCHCAL_CLI_DECLARE_GROUP

}  // namespace benchcal::cli
