#pragma once
// A sheet on paper: the used range laid out in pages, with the sheet's
// fonts, alignment, borders and column widths and its page setup.
#include "workbook/sheet.h"

#include <QPageLayout>

class QPagedPaintDevice;

namespace benchcal::workbook {

// The page layout the sheet's page setup asks for (A4).
QPageLayout pageLayoutFor(const PageSetup& setup);

// Paints the sheet onto the device, one page after another; the device's
// page layout is used as it stands. Returns the number of pages, 0 when
// painting could not start.
int printSheet(const Sheet& sheet, QPagedPaintDevice& device);

}  // namespace benchcal::workbook
