#pragma once
// The default tables as the gas set-point workbook gives them.
#include "inlets/default_tables.h"

namespace benchcal {

namespace workbook {
class frmExcelGasTables;
}

class WorkbookLinearTables : public LinearTableSource {
public:
    explicit WorkbookLinearTables(workbook::frmExcelGasTables& book) : book_(book) {}
    bool LinearTable(int tblType, CalibrationTable& table) override;

private:
    workbook::frmExcelGasTables& book_;
};

}  // namespace benchcal
