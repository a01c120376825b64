#!/usr/bin/env python3
"""Reference writer for the report benchmark: writes the cells described in
a JSON file with xlwt, ROUNDS times, and prints the mean seconds per file.

    xlwt_reference.py CELLS.json OUT.xls ROUNDS memory|synced

memory: the whole file built in memory; synced: written the way the
program keeps files, to a temporary file that is synced and renamed.
"""
import io
import json
import os
import sys
import time

import xlwt


def style_for(cache, cell):
    key = (cell["format"], cell["bold"], cell["color"])
    if key not in cache:
        style = xlwt.XFStyle()
        style.num_format_str = cell["format"]
        font = xlwt.Font()
        font.bold = cell["bold"]
        if cell["color"] == "red":
            font.colour_index = 0x0A
        style.font = font
        cache[key] = style
    return cache[key]


def build(desc):
    book = xlwt.Workbook()
    sheet = book.add_sheet(desc["name"])
    for col, width in desc["widths"].items():
        sheet.col(int(col) - 1).width = int(width * 256)
    styles = {}
    for cell in desc["cells"]:
        value = cell.get("value")
        sheet.write(cell["row"] - 1, cell["col"] - 1, "" if value is None else value, style_for(styles, cell))
    return book


def in_memory(desc, _path):
    build(desc).save(io.BytesIO())


def synced(desc, path):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        build(desc).save(f)
        f.flush()
        os.fsync(f.fileno())
    os.replace(tmp, path)


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        desc = json.load(f)
    path, rounds = sys.argv[2], int(sys.argv[3])
    write = {"memory": in_memory, "synced": synced}[sys.argv[4]]
    write(desc, path)  # warm-up
    start = time.perf_counter()
    for _ in range(rounds):
        write(desc, path)
    print((time.perf_counter() - start) / rounds)


if __name__ == "__main__":
    main()
