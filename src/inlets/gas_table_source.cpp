/*
 * Copies a gas type's linear calibration table out of the set-point workbook, and fails when no
 * sheet matches the type or the tab was not read.
 */
#include "inlets/gas_table_source.h"

#include <algorithm>

#include "workbook/gas_tables.h"

namespace benchcal {

bool WorkbookLinearTables::LinearTable(int tblType, CalibrationTable& table) {
    if (!workbook::GasSheetFor(tblType))
        return false;
    book_.ReadTab(tblType);
    if (!book_.TablesRead)
        return false;
    std::copy(book_.LinearTable.begin(), book_.LinearTable.end(), table.begin());
    return true;
}

}  // namespace benchcal
