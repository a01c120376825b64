#pragma once
// The modules window's logic on a command-line run's instrument: the scan,
// the identification of one position, the serial-number edit. Nothing is
// started from it and no task is chosen.
#include "cli/cli.h"
#include "inlets/gas_table_source.h"
#include "modules/modules_available.h"
#include "workbook/gas_tables.h"

namespace benchcal::cli {

struct NoTasks : TaskChooser {
    bool Choose(const TaskBoxes&, TaskTicks&) override { return false; }
};

// Needs the context's instrument (Context::Gc() not null).
struct ModulesRun {
    explicit ModulesRun(Context& ctx)
        : book(ctx.session), tables(book), modules(ctx.session, *ctx.Gc(), procedures, tasks, tables) {}
    workbook::frmExcelGasTables book;
    WorkbookLinearTables tables;
    ModuleProcedures procedures;
    NoTasks tasks;
    ModulesAvailable modules;
};

}  // namespace benchcal::cli
