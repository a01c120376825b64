#pragma once
// Workbook templates as readable text, one statement per line, so that a
// change to a layout is a reviewable diff:
//
//   # comment
//   include "common.wbt"          other template text, same folder
//   format NAME [base=NAME] [number="0.00"] [bold] [italic] [size=10]
//          [color=#RRGGBB] [align=left|center|right|general]
//          [border=thin|medium|thick|double|none] [border-left=...] ...
//   block NAME ... end            lines kept for "use NAME"
//   use NAME [at ROW]             the block's lines; "at" moves its row 1
//                                 to ROW (and every row with it)
//   sheet "NAME"                  following lines go to this sheet
//   width A:C 12.5                column widths in characters
//   page [landscape|portrait] [margin=MM] [fit-width] [grid]
//   style B2:D9 NAME              apply a named format
//   A1 "text" | B2 12.5 | C2 =B2*100
//   C10:C16 =A10*$B$5             fill: the formula is copied down/right
//                                 with its relative references moved
//   down A10 10 50 100            values down a column from A10
//   series R4:R259 "%1,"          numbered text, %1 counting from 0
#include "workbook/workbook.h"

#include <QString>

#include <optional>

namespace benchcal::workbook {

struct TemplateLoad {
    std::optional<Workbook> workbook;
    QString error;  // "file:line: reason" when workbook is empty
};

// path may be a file or a Qt resource (":/templates/...").
TemplateLoad loadTemplate(const QString& path);
TemplateLoad parseTemplate(const QString& text, const QString& sourceName, const QString& includeFolder);

// The program's own templates are built into it (":/templates/NAME").
TemplateLoad loadNamedTemplate(const QString& name);

}  // namespace benchcal::workbook
