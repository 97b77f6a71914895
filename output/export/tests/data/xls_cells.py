# Prints every cell of the first sheet of an .xls file as one line:
# row<TAB>col<TAB>type<TAB>value<TAB>xf<TAB>format, then "merge" lines r0 r1 c0 c1 (exclusive ends)
# and "colwidth" lines. Types: text, number, date, blank, bool, error.
import sys
import xlrd

book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sheet = book.sheet_by_index(0)
kinds = {xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number", xlrd.XL_CELL_DATE: "date",
         xlrd.XL_CELL_BLANK: "blank", xlrd.XL_CELL_BOOLEAN: "bool", xlrd.XL_CELL_ERROR: "error",
         xlrd.XL_CELL_EMPTY: "empty"}
out = sys.stdout
for r in range(sheet.nrows):
    for c in range(sheet.ncols):
        cell = sheet.cell(r, c)
        if cell.ctype == xlrd.XL_CELL_EMPTY:
            continue
        xf = book.xf_list[cell.xf_index]
        fmt = book.format_map[xf.format_key].format_str
        value = cell.value
        if cell.ctype == xlrd.XL_CELL_NUMBER or cell.ctype == xlrd.XL_CELL_DATE:
            value = repr(float(value))
        out.write("%d\t%d\t%s\t%s\t%d\t%s\n" % (r, c, kinds[cell.ctype], str(value).replace("\t", " ").replace("\n", "\\n"),
                                           cell.xf_index, fmt))
for (r0, r1, c0, c1) in sheet.merged_cells:
    out.write("merge\t%d\t%d\t%d\t%d\n" % (r0, r1, c0, c1))
for c, info in sorted(sheet.colinfo_map.items()):
    out.write("colwidth\t%d\t%d\n" % (c, info.width))
