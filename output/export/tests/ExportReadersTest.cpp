// The written files read back by independent readers: xmllint and xsltproc for the XML, its
// stylesheet and the HTML page, python's csv module and a small reader of our own for the CSV,
// netpbm for the saved pictures. A reader that is not installed skips its test, naming it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ExportTestGrid.h"
#include "OB_Grid.h"
#include "OB_GridBands.h"
#include "OB_GridGroups.h"
#include "OB_GridHeaders.h"
#include "OB_Util.h"
#include "obGrExpt.h"

namespace dozo {
namespace {

using namespace exporttest;
using TRows = std::vector<std::vector<std::string>>;

std::string Utf8(const AnsiString& ansi) { return WideToUtf8(AnsiToWide(ansi)); }

// The grid's texts line by line as the walk hands them out (fillers as empty cells when
// accepted), in UTF-8.
struct TTextCollector : TobDBGridExport {
  TRows rows;
  std::vector<std::string> row;
  bool accept = true;
  bool quotesAsBlanks = false;  // as the XML writes 8-bit texts
  bool stripCells = true;       // tags removed from every cell, else on caption rows only
  void Start(TobgRow*) { row.clear(); }
  void Finish(TobgRow*) { rows.push_back(row); }
  void BeginCaptionRow(TobgRow* r) override { Start(r); }
  void EndCaptionRow(TobgRow* r) override { Finish(r); }
  void BeginDataRow(TobgRow* r) override { Start(r); }
  void EndDataRow(TobgRow* r) override { Finish(r); }
  void BeginSummaryRow(TobgRow* r) override { Start(r); }
  void EndSummaryRow(TobgRow* r) override { Finish(r); }
  void WriteGroupRow(TobgGroup* g) override {
    rows.push_back({Utf8(StripTags(WideToAnsi(g->GroupColumn->GetCaption()) + ": " + g->GetCaption()))});
  }
  void WriteBandCaption(TobgRow*, TobgListBand* b) override { row.push_back(Utf8(WideToAnsi(b->GetCaption()))); }
  void WriteCellText(TobgRow* r, TobgCol* c, const TobCellStyle&, const AnsiString& s) override {
    AnsiString text = stripCells || Grid->IsCaptionRow(r) ? StripTags(s) : s;
    if (quotesAsBlanks)
      for (char& ch : text)
        if (ch == '"') ch = ' ';
    row.push_back(Utf8(text));
  }
  void WriteCellData(TobgRow*, TobgCol*, const TobCellStyle&) override { row.push_back(""); }
  bool AcceptsCell(TobgRow*, TobgCol*) override { return accept; }
};

// Trailing empty cells go; blanks around a cell text (and no-break spaces) too.
std::string TrimCell(std::string s) {
  auto blank = [&](size_t at) {
    if (s[at] == ' ' || s[at] == '\t' || s[at] == '\r' || s[at] == '\n') return size_t(1);
    if (s.compare(at, 2, "\xc2\xa0") == 0) return size_t(2);
    return size_t(0);
  };
  while (!s.empty() && blank(0)) s.erase(0, blank(0));
  while (!s.empty()) {
    if (s.size() >= 2 && s.compare(s.size() - 2, 2, "\xc2\xa0") == 0)
      s.resize(s.size() - 2);
    else if (blank(s.size() - 1))
      s.resize(s.size() - 1);
    else
      break;
  }
  return s;
}
TRows Trimmed(TRows rows) {
  for (auto& r : rows) {
    for (auto& c : r) c = TrimCell(c);
    while (!r.empty() && r.back().empty()) r.pop_back();
  }
  return rows;
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// The text of serialized markup: tags dropped, entities decoded.
std::string MarkupText(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '<') {
      const size_t end = s.find('>', i);
      if (end == std::string::npos) break;
      i = end;
    } else if (s[i] == '&') {
      const size_t end = s.find(';', i);
      const std::string name = s.substr(i + 1, end - i - 1);
      if (name == "amp") out += '&';
      else if (name == "lt") out += '<';
      else if (name == "gt") out += '>';
      else if (name == "quot") out += '"';
      else if (name == "nbsp") out += "\xc2\xa0";
      else if (!name.empty() && name[0] == '#')
        AppendUtf8(out, uint32_t(name[1] == 'x' ? std::stoul(name.substr(2), nullptr, 16) : std::stoul(name.substr(1))));
      i = end;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The rows of serialized "<tr>" elements, cell by cell.
TRows TableRows(const std::string& serialized) {
  TRows rows;
  size_t at = 0;
  while ((at = serialized.find("<tr", at)) != std::string::npos) {
    const size_t end = serialized.find("</tr>", at);
    const std::string tr = serialized.substr(at, end - at);
    std::vector<std::string> cells;
    size_t c = 0;
    while (true) {
      const size_t td = tr.find("<td", c), th = tr.find("<th", c);
      c = std::min(td, th);
      if (c == std::string::npos) break;
      size_t next = std::min(tr.find("<td", c + 3), tr.find("<th", c + 3));
      std::string cell = tr.substr(c, next == std::string::npos ? std::string::npos : next - c);
      // A cell written as an empty element has no text.
      const size_t close = cell.find('>');
      if (close != std::string::npos && close > 0 && cell[close - 1] == '/') cell = "";
      cells.push_back(MarkupText(cell));
      if (next == std::string::npos) break;
      c = next;
    }
    rows.push_back(cells);
    at = end == std::string::npos ? serialized.size() : end;
  }
  return rows;
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

struct Readers : ::testing::Test {
  TTempFolder dir{"readers"};
  std::string data = dir.File("sales.dozo");
  std::unique_ptr<TExportGrid> fixture;
  void SetUp() override {
    WriteSalesFile(data, SaleRows());
    fixture = std::make_unique<TExportGrid>(data);
  }
  TRows GridTexts(bool accept, bool quotesAsBlanks = false, bool stripCells = true) {
    TTextCollector c;
    c.stripCells = stripCells;
    c.accept = accept;
    c.quotesAsBlanks = quotesAsBlanks;
    c.Grid = &fixture->Grid();
    c.Execute();
    return c.rows;
  }
  std::string Run(const std::string& command, int* status = nullptr) {
    std::string out = RunCommand(command + " 2>" + Quote(dir.File("stderr.txt")), status);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // An XPath expression for the shell (the expressions hold single quotes only).
  static std::string Expr(const std::string& e) { return "\"" + e + "\""; }
};

#define NEED_TOOL(var, name)                                  \
  const std::string var = FindTool(name);                     \
  if (var.empty()) GTEST_SKIP() << name << " is not installed"

TEST_F(Readers, XmllintFindsTheXMLAndItsStylesheetWellFormed) {
  NEED_TOOL(xmllint, "xmllint");
  ExportTo(fixture->Grid(), std::make_unique<TobDBGridExportXML>(), dir.File("s.xml"));
  for (const char* f : {"s.xml", "s.xsl"}) {
    int status = -1;
    Run(xmllint + " --noout " + Quote(dir.File(f)), &status);
    EXPECT_EQ(status, 0) << f << ": " << ReadFile(dir.File("stderr.txt"));
  }
}

TEST_F(Readers, XsltprocTurnsTheXMLIntoTheGridsRows) {
  NEED_TOOL(xsltproc, "xsltproc");
  NEED_TOOL(xmllint, "xmllint");
  ExportTo(fixture->Grid(), std::make_unique<TobDBGridExportXML>(), dir.File("s.xml"));
  int status = -1;
  Run(xsltproc + " -o " + Quote(dir.File("s.out.html")) + " " + Quote(dir.File("s.xsl")) + " " +
          Quote(dir.File("s.xml")),
      &status);
  ASSERT_EQ(status, 0) << ReadFile(dir.File("stderr.txt"));
  const TRows got = Trimmed(TableRows(Run(xmllint + " --html --xpath '//tr' " + Quote(dir.File("s.out.html")))));
  // The stylesheet shows the band headings, then every header line, then every row line: the
  // title first.
  TRows walked = GridTexts(true, true);
  const size_t captions = 1 + 2;  // the band-caption row and two lines of column captions
  walked.insert(walked.begin() + captions, {Utf8(WideToAnsi(u"Sales & <Stock>"))});
  EXPECT_EQ(got, Trimmed(walked));
  // No cell text became markup.
  EXPECT_EQ(Run(xmllint + " --html --xpath " + Expr("count(//script|//stock)") + " " + Quote(dir.File("s.out.html"))), "0");
}

TEST_F(Readers, TheHTMLPageHasTheGridsRowsAndNothingThatRuns) {
  NEED_TOOL(xmllint, "xmllint");
  const std::string page = dir.File("s.htm");
  ExportTo(fixture->Grid(), std::make_unique<TobDBGridExportHTML>(), page);
  auto xpath = [&](const std::string& expr) { return Run(xmllint + " --html --xpath " + Expr(expr) + " " + Quote(page)); };
  const TRows got = Trimmed(TableRows(xpath("//tr")));
  EXPECT_EQ(got, Trimmed(GridTexts(true)));
  // Rows: band captions, two caption lines, 6 groups, 5 data rows and 7 summary rows of two lines.
  EXPECT_EQ(xpath("count(//tr)"), std::to_string(1 + 2 + 6 + 2 * 5 + 2 * 7));
  EXPECT_EQ(xpath("count(//tr[1]/th)"), "2");
  EXPECT_EQ(xpath("count(//tr[2]/th)"), "4");
  EXPECT_EQ(xpath("string(//caption)"), "Sales & <Stock>");
  EXPECT_EQ(xpath("string(//body/@bgcolor)"), "#f0f0f0");
  EXPECT_EQ(xpath("string(//table/@bordercolor)"), "#c0c0c0");
  EXPECT_EQ(xpath("count(//td[@colspan='5'])"), "6");
  // The right-aligned number, the alternate row colour, the text cut nowhere but in text files.
  EXPECT_EQ(xpath("string(//td[@align='Right'][1])"), "1200");
  EXPECT_EQ(xpath("count(//td[@bgcolor='#ddf0f9'])"), "8");
  EXPECT_EQ(xpath("count(//script)"), "0");
  EXPECT_EQ(xpath("count(//a[contains(translate(@href,'JAVASCRIPT','javascript'),'javascript')])"), "0");
  EXPECT_EQ(xpath("count(//a[@href])"), "3");
  EXPECT_EQ(xpath("string(//a[1]/@href)"), "http://example.com/a?x=1&y=2");
  EXPECT_EQ(xpath("count(//img)"), "3");
  EXPECT_EQ(xpath("string(//img[1]/@src)"), "Picture0.png");
}

TEST_F(Readers, TheCSVReadsBackFieldByFieldInBothReaders) {
  NEED_TOOL(iconv, "iconv");
  const std::string csv = dir.File("s.csv");
  ExportTo(fixture->Grid(), std::make_unique<TobGridExportCSV>(), csv);
  int status = -1;
  Run(iconv + " -f WINDOWS-1252 -t UTF-8 " + Quote(csv) + " > " + Quote(dir.File("s.utf8.csv")), &status);
  ASSERT_EQ(status, 0) << ReadFile(dir.File("stderr.txt"));
  TRows expected = GridTexts(false, false, false);
  expected.push_back({});  // the line end after the table
  const TRows ours = ReadCSV(ReadFile(dir.File("s.utf8.csv")));
  EXPECT_EQ(ours, expected);
  // No line starts with a separator.
  const std::string raw = ReadFile(csv);
  EXPECT_NE(raw[0], ',');
  EXPECT_EQ(raw.find("\n,"), std::string::npos);
  const std::string python = FindTool("python3");
  if (python.empty()) GTEST_SKIP() << "python3 is not installed";
  const std::string script =
      "import csv,sys\n"
      "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8')))\n"
      "sys.stdout.write('\\x1e'.join('\\x1f'.join([str(len(r))]+r) for r in rows))\n";
  std::ofstream(dir.File("read.py")) << script;
  const std::string out =
      Run(python + " " + Quote(dir.File("read.py")) + " " + Quote(dir.File("s.utf8.csv")), &status);
  ASSERT_EQ(status, 0) << ReadFile(dir.File("stderr.txt"));
  TRows theirs;
  std::stringstream rows(out);
  std::string line;
  while (std::getline(rows, line, '\x1e')) {
    // The field count first, then the fields.
    std::vector<std::string> r;
    const size_t count = std::stoul(line);
    size_t at = line.find('\x1f');
    for (size_t i = 0; i < count; ++i) {
      const size_t next = line.find('\x1f', at + 1);
      r.push_back(line.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
      at = next;
    }
    theirs.push_back(r);
  }
  EXPECT_EQ(theirs, expected);
}

TEST_F(Readers, TheSavedPicturesDecode) {
  NEED_TOOL(pngtopnm, "pngtopnm");
  NEED_TOOL(bmptopnm, "bmptopnm");
  NEED_TOOL(jpegtopnm, "jpegtopnm");
  ExportTo(fixture->Grid(), std::make_unique<TobDBGridExportHTML>(), dir.File("p.htm"));
  struct Case {
    const std::string* tool;
    const char* file;
  };
  const Case cases[] = {{&pngtopnm, "Picture0.png"}, {&bmptopnm, "Picture1.bmp"}, {&jpegtopnm, "Picture3.jpg"}};
  for (const Case& c : cases) {
    int status = -1;
    const std::string pnm = Run(*c.tool + " " + Quote(dir.File(c.file)), &status);
    EXPECT_EQ(status, 0) << c.file << ": " << ReadFile(dir.File("stderr.txt"));
    EXPECT_EQ(pnm.substr(0, 7), "P6\n6 4\n") << c.file;
  }
}

}  // namespace
}  // namespace dozo
