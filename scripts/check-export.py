#!/usr/bin/python3
"""Checks an exported file with an independent reader and compares it with the view.

    check-export.py FORMAT FILE SUMMARY

FORMAT is html, csv, csvdata (data only, no caption row), xls, xml, pdf or rtf; SUMMARY is what "dozo-view --summary" printed for
the view's data file ("N rows", "columns: A | B", "row 1: a | b", ...). The file must read
cleanly (xmllint, python's csv and xlrd, qpdf --check and pdftotext, unrtf), hold N data rows
and begin with the view's first rows. Numbers may be shown rounded, dates without their time,
and 8-bit formats show characters outside their code page as "?". Prints one line; exit 1 when
a check fails.
"""
import csv
import html.parser
import re
import subprocess
import sys
import xml.etree.ElementTree as ET


def fail(msg):
    print("FAILED: " + msg)
    sys.exit(1)


def read_summary(path):
    rows, columns, first = None, [], []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            m = re.search(r": (\d+) rows, ", line)
            if m and rows is None:
                rows = int(m.group(1))
            elif line.startswith("columns: "):
                columns = line[len("columns: "):].split(" | ")
            elif re.match(r"row \d+: ", line):
                first.append(line.split(": ", 1)[1].split(" | "))
    if rows is None or not columns or not first:
        fail("the view's summary is incomplete")
    return rows, columns, first


def number(text):
    try:
        return float(text.replace(",", ""))
    except ValueError:
        return None


def same_cell(expected, actual):
    expected, actual = expected.strip(), actual.strip()
    if expected == actual:
        return True
    e, a = number(expected), number(actual)
    if e is not None:
        return a is not None and abs(a - e) <= 1.0
    date = re.match(r"(\d+/\d+/\d{4}) ", expected)
    if date:
        return actual.startswith(date.group(1))
    # An 8-bit file shows what its code page lacks as "?".
    ansi = expected.encode("cp1252", errors="replace").decode("cp1252")
    return ansi == actual or expected.replace(",", ", ") == actual


def check_table(table, rows, columns, first, what, captions=True):
    """table: the file's rows as lists of cell texts; without captions its columns are the view's."""
    if not captions:
        table = [list(columns)] + table
    header_at = None
    for i, row in enumerate(table):
        cells = [c.strip() for c in row]
        if sum(1 for c in columns if c in cells) >= max(1, len(columns) - 1):
            header_at = i
            break
    if header_at is None:
        fail("%s: no caption row with the view's columns %s" % (what, columns))
    header = [c.strip() for c in table[header_at]]
    data = [r for r in table[header_at + 1:] if any(c.strip() for c in r)]
    if len(data) != rows:
        fail("%s: %d data rows, the view has %d" % (what, len(data), rows))
    for n, want in enumerate(first):
        got = data[n]
        for caption, cell in zip(columns, want):
            if caption not in header:
                continue
            at = header.index(caption)
            have = got[at] if at < len(got) else ""
            if not same_cell(cell, have):
                fail("%s: row %d, %s is %r, the view shows %r" % (what, n + 1, caption, have, cell))
    return "%d rows, the first %d as the view shows them" % (len(data), len(first))


def check_text(text, rows, first, what, count, ascii_only=False):
    for n, want in enumerate(first):
        for cell in want:
            if number(cell) is not None or re.match(r"\d+/\d+/\d{4} ", cell):
                continue
            # The PDF exporter places text outside ASCII as a picture: it has no text layer.
            if ascii_only and any(ord(ch) > 127 for ch in cell):
                continue
            # A text reader may drop or replace what lies outside ASCII (unrtf does).
            loose = "".join(re.escape(ch) if ord(ch) < 128 else "[^\t\n]{0,2}" for ch in cell)
            if cell not in text and not re.search(loose, text):
                fail("%s: row %d's %r is not in the file" % (what, n + 1, cell))
    if count != rows:
        fail("%s: %d data rows, the view has %d" % (what, count, rows))
    return "%d rows, the first %d rows' texts found" % (count, len(first))


class TableParser(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.row, self.cell = [], None, None

    def handle_starttag(self, tag, attrs):
        if tag == "tr":
            self.row = []
        elif tag in ("td", "th") and self.row is not None:
            self.cell = ""

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self.row is not None and self.cell is not None:
            self.row.append(self.cell.replace("\xa0", " "))
            self.cell = None
        elif tag == "tr" and self.row is not None:
            self.rows.append(self.row)
            self.row = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def run(cmd):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def main():
    if len(sys.argv) != 4:
        fail("usage: check-export.py FORMAT FILE SUMMARY")
    kind, path, summary = sys.argv[1:]
    rows, columns, first = read_summary(summary)
    if kind in ("csv", "csvdata"):
        with open(path, encoding="cp1252", errors="replace", newline="") as f:
            table = list(csv.reader(f))
        # Data only: every record, no caption row.
        print("csv (python csv): " + check_table(table, rows, columns, first, kind, kind == "csv"))
    elif kind == "xls":
        import xlrd
        sheet = xlrd.open_workbook(path).sheet_by_index(0)
        table = []
        for r in range(sheet.nrows):
            cells = []
            for c in sheet.row(r):
                v = c.value
                if c.ctype == xlrd.XL_CELL_DATE:
                    t = xlrd.xldate_as_tuple(v, 0)
                    v = "%d/%d/%d" % (t[1], t[2], t[0])
                elif isinstance(v, float):
                    v = repr(v)
                cells.append(str(v))
            table.append(cells)
        print("xls (xlrd): " + check_table(table, rows, columns, first, "xls"))
    elif kind == "html":
        r = run(["xmllint", "--html", "--noout", path])
        if r.returncode != 0:
            fail("xmllint --html: " + r.stderr.decode(errors="replace")[:300])
        p = TableParser()
        with open(path, encoding="utf-8", errors="replace") as f:
            p.feed(f.read())
        print("html (xmllint, html.parser): " + check_table(p.rows, rows, columns, first, "html"))
    elif kind == "xml":
        r = run(["xmllint", "--noout", path])
        if r.returncode != 0:
            fail("xmllint: " + r.stderr.decode(errors="replace")[:300])
        with open(path, "rb") as f:
            raw = f.read()
        text = raw.decode("cp1252", errors="replace")
        text = re.sub(r"^<\?xml[^>]*\?>", "", text)
        root = ET.fromstring(text)
        table = []
        for e in root:
            if e.tag not in ("Header", "Row"):
                continue
            cols = sorted((int(k[3:]), v) for k, v in e.attrib.items() if re.fullmatch(r"Col\d+", k))
            table.append([v for _, v in cols])
        print("xml (xmllint, ElementTree): " + check_table(table, rows, columns, first, "xml"))
    elif kind == "pdf":
        r = run(["qpdf", "--check", path])
        if r.returncode != 0:
            fail("qpdf --check: " + r.stdout.decode(errors="replace")[-300:])
        r = run(["pdftotext", "-layout", path, "-"])
        if r.returncode != 0:
            fail("pdftotext failed")
        text = r.stdout.decode("utf-8", errors="replace")
        # Every view holds the order number: one per data row.
        count = len(re.findall(r"(?<![\d.])1\d{5}(?:\.00)?(?![\d.])", text))
        print("pdf (qpdf, pdftotext): " + check_text(text, rows, first, "pdf", count, ascii_only=True))
    elif kind == "rtf":
        r = run(["unrtf", "--text", path])
        if r.returncode != 0:
            fail("unrtf failed")
        text = r.stdout.decode("utf-8", errors="replace")
        with open(path, "rb") as f:
            raw = f.read().decode("latin-1")
        # Table rows end with \row; the caption row is one of them.
        count = len(re.findall(r"\\row(?![a-z])", raw)) - 1
        print("rtf (unrtf): " + check_text(text, rows, first, "rtf", count))
    else:
        fail("unknown format " + kind)


main()
