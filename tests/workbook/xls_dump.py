#!/usr/bin/env python3
"""Reads an Excel 97 file with xlrd and prints what the tests check as JSON:
sheet names, cell values and types, number formats, fonts and column widths."""
import json
import struct
import sys

import xlrd
from xlrd import compdoc
from xlrd import formula as xlrd_formula


def cell_name(row, col):
    name = ""
    col += 1
    while col:
        col, rem = divmod(col - 1, 26)
        name = chr(65 + rem) + name
    return f"{name}{row + 1}"


def formulas(book, path, index):
    """The formulas of a sheet as xlrd decompiles their tokens, by cell."""
    with open(path, "rb") as f:
        stream = compdoc.CompDoc(f.read()).locate_named_stream("Workbook")[0]
    pos = book._sh_abs_posn[index]
    found = {}
    while pos + 4 <= len(stream):
        code, length = struct.unpack("<HH", stream[pos:pos + 4])
        data = stream[pos + 4:pos + 4 + length]
        pos += 4 + length
        if code == 0x000A:
            break
        if code == 0x0006:
            row, col = struct.unpack("<HH", data[0:4])
            size = struct.unpack("<H", data[20:22])[0]
            found[cell_name(row, col)] = xlrd_formula.decompile_formula(
                book, data[22:22 + size], size, xlrd_formula.FMLA_TYPE_CELL, browx=row, bcolx=col)
    return found


def dump(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    sheets = []
    for index, sheet in enumerate(book.sheets()):
        sheet_formulas = formulas(book, path, index)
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
                    "formula": sheet_formulas.get(cell_name(r, c)),
                }
        widths = {str(c + 1): info.width / 256.0 for c, info in sheet.colinfo_map.items()}
        sheets.append({"name": sheet.name, "cells": cells, "widths": widths})
    return {"sheets": sheets}


if __name__ == "__main__":
    json.dump(dump(sys.argv[1]), sys.stdout)
