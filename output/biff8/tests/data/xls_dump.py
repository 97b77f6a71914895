# Prints what an independent reader sees in a workbook: one line per cell with its value, number
# format, font and fill, then merged ranges, column widths and the palette.
import sys
import xlrd

book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sheet = book.sheet_by_index(0)
print('sheets %d %s %d %d' % (book.nsheets, sheet.name, sheet.nrows, sheet.ncols))


def rgb(index):
    c = book.colour_map.get(index)
    return 'none' if c is None else '%02X%02X%02X' % c


kinds = {xlrd.XL_CELL_TEXT: 'text', xlrd.XL_CELL_NUMBER: 'number', xlrd.XL_CELL_DATE: 'date',
         xlrd.XL_CELL_BLANK: 'blank'}
for r in range(sheet.nrows):
    for c in range(sheet.ncols):
        cell = sheet.cell(r, c)
        if cell.ctype == xlrd.XL_CELL_EMPTY:
            continue
        xf = book.xf_list[cell.xf_index]
        fmt = book.format_map[xf.format_key].format_str
        font = book.font_list[xf.font_index]
        kind = kinds.get(cell.ctype, str(cell.ctype))
        value = repr(cell.value)
        if kind == 'date':
            value += ' ' + '-'.join(str(p) for p in xlrd.xldate_as_tuple(cell.value, book.datemode))
        fill = rgb(xf.background.pattern_colour_index) if xf.background.fill_pattern else 'none'
        print('cell %d %d %s %s | fmt=%s font=%s/%d/%d/%d/%s fill=%s' % (
            r, c, kind, value, fmt, font.name, font.height, font.bold, font.italic, rgb(font.colour_index), fill))
for m in sheet.merged_cells:
    print('merge %d %d %d %d' % m)
for c in sorted(sheet.colinfo_map):
    print('width %d %d' % (c, sheet.colinfo_map[c].width))
for i in range(8, 64):
    print('colour %d %s' % (i, rgb(i)))
