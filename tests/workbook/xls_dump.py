#!/usr/bin/env python3
"""Reads an Excel 97 file with xlrd and prints what the tests check as JSON:
sheet names, cell values and types, number formats, fonts and column widths."""
import json
import sys

import xlrd


def cell_name(row, col):
    name = ""
    col += 1
    while col:
        col, rem = divmod(col - 1, 26)
        name = chr(65 + rem) + name
    return f"{name}{row + 1}"


def dump(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    sheets = []
    for sheet in book.sheets():
        cells = {}
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                xf = book.xf_list[cell.xf_index]
                font = book.font_list[xf.font_index]
                colour = book.colour_map.get(font.colour_index)
                value = cell.value
                if cell.ctype == xlrd.XL_CELL_ERROR:
                    value = xlrd.error_text_from_code.get(value, "?")
                cells[cell_name(r, c)] = {
                    "type": {xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number",
                             xlrd.XL_CELL_BOOLEAN: "bool", xlrd.XL_CELL_ERROR: "error",
                             xlrd.XL_CELL_BLANK: "blank"}.get(cell.ctype, "other"),
                    "value": value,
                    "format": book.format_map[xf.format_key].format_str,
                    "bold": bool(font.bold),
                    "italic": bool(font.italic),
                    "color": list(colour) if colour else None,
                    "align": xf.alignment.hor_align,
                    "border_bottom": xf.border.bottom_line_style,
                }
        widths = {str(c + 1): info.width / 256.0 for c, info in sheet.colinfo_map.items()}
        sheets.append({"name": sheet.name, "cells": cells, "widths": widths})
    return {"sheets": sheets}


if __name__ == "__main__":
    json.dump(dump(sys.argv[1]), sys.stdout)
