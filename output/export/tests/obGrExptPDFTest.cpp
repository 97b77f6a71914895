// The PDF grid exporter: files checked by the PDF readers (qpdf, pdfinfo, pdftotext, pdfimages,
// pdftoppm), and the layout read from the content stream the pages wrote.
#include "obGrExptPDF.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "CrossTabGridTestSupport.h"
#include "Exp_Util.h"
#include "OB_CrossTab.h"
#include "OB_CrossTabBars.h"
#include "ExportTestGrid.h"
#include "OB_Grid.h"
#include "OB_GridBands.h"
#include "OB_GridColumns.h"
#include "OB_GridHeaders.h"
#include "OB_PDF.h"
#include "QELDoc.h"
#include "RtlStrUtils.h"
#include "obGrExpt.h"

namespace dozo {
namespace {

using namespace exporttest;

// Keeps the content stream (screen-unit layout turned into operators) and where every line began.
class TRecordingPDF : public TobDBGridExportPDF {
 public:
  struct TLine {
    int32_t page, y, height;
    int kind;  // 0 table start, 1 caption row, 2 data row, 3 summary row, 4 group row
  };
  std::vector<TLine> LinesSeen;
  struct TCell {
    TobgRow* row;
    TobgCol* col;
    int32_t x, y, height;
  };
  std::vector<TCell> CellsSeen;
  std::string Content;
  int32_t PagesMade = 0;

  void Record(int kind) { LinesSeen.push_back({int32_t(Document->Pages.size()), Y, CellHeight(), kind}); }
  void BeginTable(bool first) override {
    TobDBGridExportPDF::BeginTable(first);
    Record(0);
  }
  void BeginCaptionRow(TobgRow* row) override {
    TobDBGridExportPDF::BeginCaptionRow(row);
    Record(1);
  }
  void BeginDataRow(TobgRow* row) override {
    TobDBGridExportPDF::BeginDataRow(row);
    Record(2);
  }
  void BeginSummaryRow(TobgRow* row) override {
    TobDBGridExportPDF::BeginSummaryRow(row);
    Record(3);
  }
  void WriteGroupRow(TobgGroup* group) override {
    TobDBGridExportPDF::WriteGroupRow(group);
    Record(4);
  }
  void BeginCell(TobgRow* row, TobgCol* col, const TobCellStyle& style) override {
    TobDBGridExportPDF::BeginCell(row, col, style);
    CellsSeen.push_back({row, col, X, Y, CellHeight()});
  }
  void EndExport() override {
    if (Document) {
      TStream& s = Document->Content();
      Content.assign(size_t(s.Size()), '\0');
      s.Seek(0, soBeginning);
      s.ReadBuffer(Content.data(), int32_t(Content.size()));
      PagesMade = int32_t(Document->Pages.size());
    }
    TobDBGridExportPDF::EndExport();
  }
};

bool Have(const char* tool) { return !FindTool(tool).empty(); }

// Every tool the checks of a file need; the test skips naming the first one missing.
#define NEED_TOOLS(...)                                                         \
  for (const char* tool : {__VA_ARGS__})                                        \
    if (!Have(tool)) GTEST_SKIP() << tool << " is not installed";

struct PdfExport : ::testing::Test {
  TTempFolder dir{"pdf"};
  std::string data = dir.File("sales.dozo");
  void SetUp() override { WriteSalesFile(data, SaleRows()); }

  // The fixture with its note column held as wide text and wrapped: ASCII notes become PDF
  // text, the accented one a picture, the long one wraps without a line break of its own.
  static void WideWrappedNotes(TExportGrid& fixture) {
    fixture.Col("Note").SetUseWideText(true);
    fixture.Col("Note").SetWordWrap(true);
  }

  TRecordingPDF* Export(TobCustomDBGrid& grid, const std::string& file) {
    auto exporter = std::make_unique<TRecordingPDF>();
    TRecordingPDF* raw = exporter.get();
    exporter->SetGrid(&grid);
    exporter->FileName = file;
    exporter->Title = u"Kelvra";
    exporter->Execute();
    kept_.push_back(std::move(exporter));
    return raw;
  }

  static void ExpectValid(const std::string& file) {
    int status = -1;
    const std::string out = RunCommand("qpdf --check '" + file + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
  }
  static std::vector<std::string> PageSizes(const std::string& file) {
    const std::string out = RunCommand("pdfinfo -f 1 -l 999 '" + file + "' 2>&1");
    std::vector<std::string> sizes;
    std::regex size(R"(Page +\d+ size: +([0-9.]+ x [0-9.]+) pts)");
    for (std::sregex_iterator it(out.begin(), out.end(), size), end; it != end; ++it) sizes.push_back((*it)[1]);
    return sizes;
  }
  static std::string Text(const std::string& file, const std::string& options = "-layout") {
    return RunCommand("pdftotext " + options + " '" + file + "' - 2>/dev/null");
  }
  static int Images(const std::string& file) {
    const std::string out = RunCommand("pdfimages -list '" + file + "' 2>&1");
    int n = 0;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
      if (std::regex_search(line, std::regex(R"(^\s*\d+\s+\d+\s+\w+)"))) ++n;
    return n;
  }

 private:
  std::vector<std::unique_ptr<TRecordingPDF>> kept_;
};

TEST_F(PdfExport, FixtureGridIsAValidNarrowPageWithPicturesForCaptionsAccentsAndPictureCells) {
  NEED_TOOLS("qpdf", "pdfinfo", "pdftotext", "pdfimages");
  TExportGrid fixture(data);
  WideWrappedNotes(fixture);
  const std::string file = dir.File("sales.pdf");
  Export(fixture.Grid(), file);
  ExpectValid(file);
  EXPECT_EQ(PageSizes(file), std::vector<std::string>{"595 x 842"});
  // Two band captions, the accented note, and the PNG, BMP and JPEG picture cells.
  EXPECT_EQ(Images(file), 6) << RunCommand("pdfimages -list '" + file + "'");
  const std::string text = Text(file);
  EXPECT_EQ(text.find("caf"), std::string::npos) << text;
  // The ASCII cells in row order, group lines before their rows.
  const char* order[] = {"Sales &", "Region: North", "Product: Apples", "1200", "C1", "Short", "5", "C2",
                         "Product: Pears", "42", "C3", "Region: South", "7", "C4", "C5", "Page 1 of 1"};
  size_t at = 0;
  for (const char* part : order) {
    const size_t found = text.find(part, at);
    ASSERT_NE(found, std::string::npos) << part << " after " << at << " in\n" << text;
    at = found + 1;
  }
  // The markup of the title and of a note is gone, its text kept.
  EXPECT_EQ(text.find("<Stock>"), std::string::npos);
  EXPECT_EQ(text.find("<script>"), std::string::npos);
  EXPECT_NE(text.find("alert(1)"), std::string::npos);
}

TEST_F(PdfExport, AWideGridWidensEveryPage) {
  NEED_TOOLS("qpdf", "pdfinfo");
  TTempFolder many{"many"};
  std::vector<TSaleRow> rows;
  for (int i = 0; i < 90; ++i) rows.push_back({"North", "Apples", i, "n", "", 0});
  WriteSalesFile(many.File("many.dozo"), rows);
  TExportGrid fixture(many.File("many.dozo"), false, 3, false);
  fixture.Col("Note").SetWordWrap(true);
  fixture.Col("Note").Width = 1400;
  const std::string file = many.File("wide.pdf");
  TRecordingPDF* pdf = Export(fixture.Grid(), file);
  ExpectValid(file);
  const std::vector<std::string> sizes = PageSizes(file);
  ASSERT_GE(sizes.size(), 2u);
  const std::string wide = std::to_string(PixelsToPoints(pdf->TotalWidth) + 2 * 59) + " x 842";
  EXPECT_GT(PixelsToPoints(pdf->TotalWidth) + 2 * 59, 595);
  for (const std::string& s : sizes) EXPECT_EQ(s, wide);
}

TEST_F(PdfExport, TheRowCrossingThePageLimitStartsTheNextPageAndEveryPageIsNumbered) {
  NEED_TOOLS("qpdf", "pdfinfo", "pdftotext");
  TTempFolder many{"many"};
  std::vector<TSaleRow> rows;
  for (int i = 0; i < 90; ++i) rows.push_back({"North", "Apples", 1000 + i, "n", "", 0});
  WriteSalesFile(many.File("many.dozo"), rows);
  TExportGrid fixture(many.File("many.dozo"), false, 3, false);
  const std::string file = many.File("pages.pdf");
  TRecordingPDF* pdf = Export(fixture.Grid(), file);
  ExpectValid(file);
  const int pages = pdf->PagesMade;
  ASSERT_GE(pages, 2);
  EXPECT_EQ(int(PageSizes(file).size()), pages);
  // Each line begins on a new page exactly when the previous line's top plus its own height
  // crosses the printable height (842 - 2 x 84 points); a page's first line is at its top.
  for (size_t i = 1; i < pdf->LinesSeen.size(); ++i) {
    const auto& prev = pdf->LinesSeen[i - 1];
    const auto& line = pdf->LinesSeen[i];
    if (line.kind == 0) continue;
    const bool crosses = 842 - 2 * 84 < PixelsToPoints(line.height + prev.y);
    EXPECT_EQ(line.page, prev.page + (crosses ? 1 : 0)) << i;
    if (line.page != prev.page) {
      EXPECT_EQ(line.y, 0) << i;
    }
  }
  // Every amount once, in order, across the pages; the footer on each.
  std::string all;
  for (int p = 1; p <= pages; ++p) {
    const std::string page = Text(file, "-layout -f " + std::to_string(p) + " -l " + std::to_string(p));
    EXPECT_NE(page.find("Page " + std::to_string(p) + " of " + std::to_string(pages)), std::string::npos) << page;
    all += page;
  }
  size_t at = 0;
  for (int i = 0; i < 90; ++i) {
    const size_t found = all.find(std::to_string(1000 + i), at);
    ASSERT_NE(found, std::string::npos) << 1000 + i;
    at = found + 4;
  }
}

TEST_F(PdfExport, TheLineStartTestUsesThePreviousLinesTop) {
  TobDBGridExportPDF pdf;
  pdf.BeginExport();
  pdf.NewPage();
  // 674 points of room: PixelsToPoints(h + Y) of 674 still fits, 675 does not.
  struct Case {
    int32_t y, lineHeight, h;
    bool newPage;
  } cases[] = {{880, 17, 18, false}, {880, 17, 19, true}, {0, 500, 17, false}, {898, 0, 0, false}};
  for (const Case& c : cases) {
    TobPDFPage* before = pdf.Page;
    pdf.Y = c.y;
    pdf.LineHeight = c.lineHeight;
    pdf.X = 40;
    pdf.LineStart(c.h);
    EXPECT_EQ(pdf.Page != before, c.newPage) << c.y << "+" << c.h;
    EXPECT_EQ(pdf.Y, c.newPage ? 0 : c.y + c.lineHeight) << c.y;
    EXPECT_EQ(pdf.X, 0);
    EXPECT_EQ(pdf.LineHeight, 0);
    EXPECT_EQ(pdf.LastBand, nullptr);
  }
  pdf.ExportFailed();
  pdf.EndExport();
}

TEST_F(PdfExport, TheSecondGridOfAClusterStarts21UnitsBelowTheFirstOnesLastLine) {
  NEED_TOOLS("qpdf");
  TExportGrid first(data), second(data, false, 1, false);
  TobShowOptions show = second.Grid().ShowOptions;
  show.Exclude(soGroupingPanel);
  second.Grid().SetShowOptions(show);
  TobSyncCluster cluster;
  cluster.Add(&first.Grid());
  cluster.Add(&second.Grid());
  const std::string file = dir.File("cluster.pdf");
  TRecordingPDF* pdf = Export(first.Grid(), file);
  cluster.Remove(&second.Grid());
  cluster.Remove(&first.Grid());
  ExpectValid(file);
  auto start = std::find_if(pdf->LinesSeen.begin() + 1, pdf->LinesSeen.end(), [](auto& l) { return l.kind == 0; });
  ASSERT_NE(start, pdf->LinesSeen.end());
  const auto& last = *(start - 1);
  ASSERT_NE(start + 1, pdf->LinesSeen.end());
  EXPECT_EQ(start->page, last.page);
  EXPECT_EQ(start->y, last.y + 21);
  EXPECT_EQ((start + 1)->y, last.y + 21);  // the second grid's first line
  // The second table has its own widths: its grid lines are vertical only, its columns not
  // grouped, so the region column has a box of its own there.
  EXPECT_TRUE(std::any_of(pdf->CellsSeen.begin(), pdf->CellsSeen.end(),
                          [&](auto& c) { return c.col == &second.Col("Region"); }));
}

TEST_F(PdfExport, WithoutTheBandCaptionRowTheBandsStillStandSideBySide) {
  NEED_TOOLS("qpdf", "pdfimages");
  TExportGrid fixture(data, false, 3, false);
  fixture.Grid().BandCaptions->SetVisible(false);
  const std::string file = dir.File("nocaptions.pdf");
  TRecordingPDF* pdf = Export(fixture.Grid(), file);
  ExpectValid(file);
  TobgListBand* sales = fixture.Grid().Bands.Items(0);
  TobgListBand* links = fixture.Grid().Bands.Items(1);
  ASSERT_GT(pdf->BandWidths[sales], 0);
  int seen = 0;
  for (const auto& cell : pdf->CellsSeen) {
    if (cell.col->Band == links) {
      EXPECT_EQ(cell.x - (cell.col->RowIndex == 0 && cell.col->ColIndex > 0 ? pdf->ColWidths[&fixture.Col("Link")] : 0),
                pdf->BandWidths[sales]);
      ++seen;
    }
    if (cell.col->Band == sales) {
      EXPECT_LT(cell.x, pdf->BandWidths[sales]);
    }
  }
  EXPECT_GT(seen, 0);
  // No band caption pictures: only the three picture cells.
  EXPECT_EQ(Images(file), 3);
}

TEST_F(PdfExport, ACrossTabIsAValidPageWithItsValuesInRowOrder) {
  NEED_TOOLS("qpdf", "pdftotext");
  test::TPivotHost host;
  TobCrossTabGrid& grid = host.Open({"Region:text", "Product:text", "Amount:int"},
                                    {{std::string("North"), std::string("Pen"), 10},
                                     {std::string("North"), std::string("Ink"), 20},
                                     {std::string("South"), std::string("Pen"), 5},
                                     {std::string("South"), std::string("Pen"), 7}});
  grid.SetDesign({"Region"}, {"Product"});
  grid.DefineData("Amount", obtkSum, 0, 0, 0);
  grid.InvalidateRowHeights();
  grid.WidthsDirty = true;
  grid.UpdateLayout();
  const std::string file = dir.File("pivot.pdf");
  Export(grid, file);
  ExpectValid(file);
  const std::string text = Text(file);
  // Ink and Pen of the north, then the south's pen, and the grand total.
  const char* order[] = {"Ink", "Pen", "North", "20", "10", "30", "South", "12", "42", "Page 1 of 1"};
  size_t at = 0;
  for (const char* part : order) {
    const size_t found = text.find(part, at);
    ASSERT_NE(found, std::string::npos) << part << " in\n" << text;
    at = found + 1;
  }
}

TEST_F(PdfExport, ACrossTabsDataDefinitionsShareTheirColumnsWidth) {
  test::TPivotHost host;
  TobCrossTabGrid& grid = host.Open({"Region:text", "Product:text", "Amount:int"},
                                    {{std::string("North"), std::string("Pen"), 10},
                                     {std::string("North"), std::string("Ink"), 20},
                                     {std::string("South"), std::string("Pen"), 5}});
  grid.SetDesign({"Region"}, {"Product"});
  grid.DefineData("Amount", obtkSum, 0, 0, 0);
  grid.DefineData("Amount", obtkCount, 0, 0, 1);
  grid.DefineData("Amount", obtkMax, 0, 0, 2);
  grid.InvalidateRowHeights();
  grid.WidthsDirty = true;
  grid.UpdateLayout();
  TRecordingPDF* pdf = Export(grid, dir.File("pivot3.pdf"));
  std::map<std::pair<TobgRow*, int32_t>, int32_t> right;  // the right edge of each line's cells
  for (const auto& c : pdf->CellsSeen) {
    auto& r = right[{c.row, c.y}];
    // Cells follow one another without overlapping and stay inside the table.
    EXPECT_GE(c.x, r) << WideToUtf8(c.col->GetCaption());
    r = c.x + (dynamic_cast<TctGenericColumn*>(c.col) ? pdf->ColWidths[c.col] / grid.DataDefs.PositionCount
                                                       : pdf->ColWidths[c.col]);
    EXPECT_LE(r, pdf->TotalWidth) << WideToUtf8(c.col->GetCaption());
  }
  EXPECT_GT(right.size(), 2u);
  EXPECT_EQ(grid.DataDefs.PositionCount, 3);
}

// ---- the layout in the content stream --------------------------------------------------------

struct TRect4 {
  int x, y, w, h;
};
// The rectangles of "x y w h re" operators, in order.
std::vector<TRect4> Rects(const std::string& content) {
  std::vector<TRect4> out;
  std::regex re(R"((-?\d+) (-?\d+) (-?\d+) (-?\d+) re )");
  for (std::sregex_iterator it(content.begin(), content.end(), re), end; it != end; ++it)
    out.push_back({std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4])});
  return out;
}
// The positions of "x y Td (text) Tj" operators for the text.
std::vector<std::pair<int, int>> TextAt(const std::string& content, const std::string& text) {
  std::vector<std::pair<int, int>> out;
  std::regex td(R"((-?\d+) (-?\d+) Td \((.*?)\) Tj)");
  for (std::sregex_iterator it(content.begin(), content.end(), td), end; it != end; ++it)
    if ((*it)[3] == text) out.push_back({std::stoi((*it)[1]), std::stoi((*it)[2])});
  return out;
}

TEST_F(PdfExport, GroupingPanelButtonsFollowTheLayout) {
  TExportGrid fixture(data, false, 3, true);
  TobCustomDBGrid& g = fixture.Grid();
  TobShowOptions show = g.ShowOptions;
  show.Include(soGroupingPanel);
  g.SetShowOptions(show);
  auto* panel = dynamic_cast<TobgGroupingPanel*>(g.GroupingPanel);
  ASSERT_NE(panel, nullptr);
  TobgColumn& region = fixture.Col("Region");
  TobgColumn& product = fixture.Col("Product");
  struct Case {
    uint8_t layout;
  } cases[] = {{0}, {1}, {2}};
  for (const Case& c : cases) {
    panel->SetLayout(c.layout);
    g.UpdateLayout();
    TRecordingPDF* pdf = Export(g, dir.File("panel" + std::to_string(c.layout) + ".pdf"));
    const int32_t top = pdf->LinesSeen[0].y;  // the panel is the table's first line
    const int32_t cw = region.CaptionWidth, th = region.GetTextHeight();
    int32_t x2 = 2, y2 = 2;
    if (c.layout == 0) x2 += cw + 4;
    if (c.layout == 1) x2 += cw + 6, y2 += (th + pdf->PadY + 2) / 2;
    if (c.layout == 2) x2 += 6, y2 += th + pdf->PadY + 4;
    TobPDFPage page(nullptr);
    const TRect4 want[] = {
        {page.X(0), page.Y(top), PixelsToPoints(pdf->TotalWidth), -PixelsToPoints(panel->GetHeight())},
        {page.X(2), page.Y(top + 2), PixelsToPoints(cw + 2), -PixelsToPoints(th + 2)},
        {page.X(x2), page.Y(top + y2), PixelsToPoints(product.CaptionWidth + 2),
         -PixelsToPoints(product.GetTextHeight() + 2)}};
    const std::vector<TRect4> rects = Rects(pdf->Content);
    ASSERT_GE(rects.size(), 3u) << int(c.layout);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(rects[size_t(k)].x, want[k].x) << int(c.layout) << " box " << k;
      EXPECT_EQ(rects[size_t(k)].y, want[k].y) << int(c.layout) << " box " << k;
      EXPECT_EQ(rects[size_t(k)].w, want[k].w) << int(c.layout) << " box " << k;
      EXPECT_EQ(rects[size_t(k)].h, want[k].h) << int(c.layout) << " box " << k;
    }
  }
}

TEST_F(PdfExport, CellMarginsGrowByOneWithGridLines) {
  struct Case {
    int gridLines;
    int32_t pad;
    bool outlined;
  } cases[] = {{0, 2, false}, {1, 3, true}, {2, 3, true}, {3, 3, true}};
  for (const Case& c : cases) {
    TExportGrid fixture(data, false, c.gridLines, false);
    TRecordingPDF* pdf = Export(fixture.Grid(), dir.File("pad" + std::to_string(c.gridLines) + ".pdf"));
    EXPECT_EQ(pdf->PadX, c.pad) << c.gridLines;
    EXPECT_EQ(pdf->PadY, c.pad) << c.gridLines;
    EXPECT_EQ(pdf->GridLines, c.outlined);
    // "C1" sits PadX right of its box's left edge and ends at the box's bottom less PadY.
    auto cell = std::find_if(pdf->CellsSeen.begin(), pdf->CellsSeen.end(), [&](auto& s) {
      return s.col == &fixture.Col("Code") && s.row && s.row->AsDataRow();
    });
    ASSERT_NE(cell, pdf->CellsSeen.end());
    TobPDFPage page(nullptr);
    const auto at = TextAt(pdf->Content, "C1");
    ASSERT_EQ(at.size(), 1u) << c.gridLines;
    EXPECT_EQ(at[0].first, page.X(cell->x + c.pad)) << c.gridLines;
    EXPECT_EQ(at[0].second, page.Y(cell->y + cell->height - c.pad)) << c.gridLines;
    // Boxes are outlined ("B") only with grid lines; without, filled alone ("f").
    EXPECT_EQ(pdf->Content.find(" re B\r\n") != std::string::npos, c.outlined) << c.gridLines;
  }
}

TEST_F(PdfExport, AOneLineTextWrapsAtTheAverageNumberOfCharactersThatFit) {
  TobDBGridExportPDF pdf;
  pdf.BeginExport();
  pdf.NewPage();
  TFont font;
  font.SetName(u"Liberation Sans");
  font.SetSize(10);
  const TobCellStyle style = MakeCellStyle(clWhite, font, 0, 0, true, true, false, true);
  const AnsiString text = "alpha beta gamma delta epsilon zeta eta theta";
  pdf.Canvas->Canvas().SetFont(font);
  const int32_t tw = pdf.Canvas->Canvas().TextWidth(AnsiToWide(text));
  struct Case {
    int32_t width;
  } cases[] = {{tw / 2}, {tw / 3}, {tw / 5}, {tw * 2}};
  for (const Case& c : cases) {
    pdf.DrawPlainText(text, 0, true, style, 200, c.width, 0);
    const int n = int(std::floor(double(c.width) * double(text.size()) / double(tw)));
    std::vector<AnsiString> want;
    std::istringstream in(WrapText(text, n));
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      want.push_back(line);
    }
    EXPECT_EQ(pdf.Lines, want) << c.width;
    if (c.width < tw) {
      EXPECT_GT(pdf.Lines.size(), 1u);
    }
  }
  // Text with a line break of its own keeps its lines.
  pdf.DrawPlainText("one\r\ntwo three four five six seven", 0, true, style, 200, 10, 0);
  EXPECT_EQ(pdf.Lines, (std::vector<AnsiString>{"one", "two three four five six seven"}));
  pdf.ExportFailed();
  pdf.EndExport();
}

TEST_F(PdfExport, AWideTextCellEndsItsContentPadYAboveTheCellsBottom) {
  TExportGrid fixture(data, false, 3, false);
  fixture.Col("Note").SetUseWideText(true);
  TRecordingPDF* pdf = Export(fixture.Grid(), dir.File("wide.pdf"));
  // The first data row's note, on the second line of its band.
  auto cell = std::find_if(pdf->CellsSeen.begin(), pdf->CellsSeen.end(), [&](auto& s) {
    return s.col == &fixture.Col("Note") && s.row && s.row->AsDataRow();
  });
  ASSERT_NE(cell, pdf->CellsSeen.end());
  const int32_t h = cell->height;
  const int32_t c = std::min(fixture.Grid().GetCellBottomSpace(cell->row, &fixture.Col("Note"), true), h);
  ASSERT_GT(c, 0);
  const auto at = TextAt(pdf->Content, "Short");
  ASSERT_EQ(at.size(), 1u);
  TobPDFPage page(nullptr);
  // y = Y + row height - c + PadY, box height c - 2 PadY: the baseline at Y + h - PadY.
  EXPECT_EQ(at[0].second, page.Y(cell->y + h - c + pdf->PadY + c - 2 * pdf->PadY));
}

TEST_F(PdfExport, AnAccentedTextsPictureIsTallEnoughForItsFont) {
  NEED_TOOLS("pdfimages");
  TExportGrid fixture(data, false, 3, false);
  fixture.Col("Note").SetUseWideText(true);
  // Wider margins leave less room inside the box than the font's line needs.
  fixture.Grid().SetCellMargins(3, 3, 3, 3);
  fixture.Grid().UpdateLayout();
  const std::string file = dir.File("accent.pdf");
  TRecordingPDF* pdf = Export(fixture.Grid(), file);
  TBitmap measure;
  measure.Canvas().SetFont(fixture.Col("Note").GetFont());
  const int32_t line = measure.Canvas().TextHeight(u"\u00c9gq");
  const int32_t width = pdf->ColWidths[&fixture.Col("Note")] - 2 * pdf->PadX;
  auto cell = std::find_if(pdf->CellsSeen.begin(), pdf->CellsSeen.end(), [&](auto& c) {
    return c.col == &fixture.Col("Note") && c.row && c.row->AsDataRow() && c.row->AsDataRow()->RecordNo == 4;
  });
  ASSERT_NE(cell, pdf->CellsSeen.end());
  const int32_t boxBelowMargins = fixture.Grid().GetCellBottomSpace(cell->row, &fixture.Col("Note"), true) - 2 * pdf->PadY;
  ASSERT_LT(boxBelowMargins, line);
  const int32_t want = std::min(line, cell->height - pdf->PadY - 1);
  // The picture of "cafe" with its accent: its box's width and the font's line height as far as
  // the cell has room for it.
  const std::string out = RunCommand("pdfimages -list '" + file + "'");
  std::regex row(R"(^\s*\d+\s+\d+\s+image\s+(\d+)\s+(\d+))");
  int found = 0;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (std::regex_search(l, m, row) && std::stoi(m[1]) == width) {
      EXPECT_EQ(std::stoi(m[2]), want) << out;
      ++found;
    }
  }
  EXPECT_EQ(found, 1) << out;
}

TEST_F(PdfExport, TheTitlePanelsTextIsCentredAcrossTheTable) {
  TExportGrid fixture(data, true, 0, false);
  TRecordingPDF* pdf = Export(fixture.Grid(), dir.File("title.pdf"));
  const auto at = TextAt(pdf->Content, "Sales &");
  ASSERT_EQ(at.size(), 1u) << pdf->Content.substr(0, 600);
  auto* panel = dynamic_cast<TobgTitlePanel*>(fixture.Grid().TitlePanel.get());
  TobPDFFile measure(false, false);
  measure.AddFont(panel->GetFont());
  measure.SetMeasureFont(0);
  const int32_t tw = measure.TextWidth("Sales &");
  TobPDFPage page(nullptr);
  const int32_t width = pdf->TotalWidth - 2 * pdf->PadX;
  EXPECT_EQ(at[0].first, page.X(pdf->PadX + (width - tw) / 2));
  EXPECT_EQ(at[0].second, page.Y(pdf->PadY + panel->GetHeight() - 2 * pdf->PadY));
}

TEST_F(PdfExport, AFailedSaveFreesTheDocumentAndLeavesNoFile) {
  TExportGrid fixture(data, false, 3, false);
  auto pdf = std::make_unique<TobDBGridExportPDF>();
  TobDBGridExportPDF* raw = pdf.get();
  pdf->SetGrid(&fixture.Grid());
  pdf->FileName = dir.File("no-such-folder/out.pdf");
  EXPECT_ANY_THROW(pdf->Execute());
  EXPECT_EQ(raw->Document, nullptr);
  EXPECT_FALSE(FileExists(dir.File("no-such-folder/out.pdf")));
}

TEST_F(PdfExport, ASecondExportReplacesTheFileAndTheEmbedFontsArgumentReachesTheWriter) {
  NEED_TOOLS("qpdf", "pdffonts");
  TExportGrid fixture(data, false, 3, false);
  const std::string file = dir.File("fonts.pdf");
  for (int embed : {0, 1}) {
    auto pdf = std::make_unique<TobDBGridExportPDF>();
    pdf->SetGrid(&fixture.Grid());
    pdf->FileName = file;
    pdf->SetPageArgument(embed);
    EXPECT_EQ(pdf->EmbedFonts, embed != 0);
    pdf->Execute();
    ExpectValid(file);
    const std::string fonts = RunCommand("pdffonts '" + file + "'");
    EXPECT_EQ(fonts.find(" yes ") != std::string::npos, embed != 0) << fonts;
  }
}

TEST_F(PdfExport, KindFiveIsThePDFExporter) {
  StartupOutputExport();
  TobExportClass make = GridExporterClass(ekPDF);
  ASSERT_TRUE(make);
  EXPECT_NE(dynamic_cast<TobDBGridExportPDF*>(make().get()), nullptr);
}

// Page 1 of the fixture as pdftoppm draws it at 96 pixels per inch, against its golden picture.
TEST_F(PdfExport, FirstPageLooksAsItsGoldenPicture) {
  NEED_TOOLS("pdftoppm");
  TExportGrid fixture(data);
  WideWrappedNotes(fixture);
  const std::string file = dir.File("golden.pdf");
  Export(fixture.Grid(), file);
  int status = -1;
  RunCommand("pdftoppm -r 96 -f 1 -l 1 -png -singlefile '" + file + "' '" + dir.File("page") + "' 2>&1", &status);
  ASSERT_EQ(status, 0);
  QImage page(QString::fromStdString(dir.File("page.png")));
  ASSERT_FALSE(page.isNull());
  const std::string golden = GoldenFolder() + "/sales-page1.png";
  const char* update = std::getenv("DOZO_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    std::filesystem::copy_file(dir.File("page.png"), golden, std::filesystem::copy_options::overwrite_existing);
    return;
  }
  QImage want(QString::fromStdString(golden));
  ASSERT_FALSE(want.isNull()) << "no golden " << golden;
  ASSERT_EQ(page.size(), want.size());
  // Font rasterising may differ by a shade at glyph edges; the layout may not.
  int off = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QColor a = page.pixelColor(x, y), b = want.pixelColor(x, y);
      if (std::abs(a.red() - b.red()) > 48 || std::abs(a.green() - b.green()) > 48 || std::abs(a.blue() - b.blue()) > 48)
        ++off;
    }
  EXPECT_LT(off, page.width() * page.height() / 500) << off << " pixels differ";
}

}  // namespace
}  // namespace dozo
