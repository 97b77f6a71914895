// The Excel grid exporter, read back with xlrd: cell values and types, the sheet columns of
// grouped columns and band lines, merges, shared cell formats, number formats and widths.
#include "obGrExptXLS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <sstream>

#include "CrossTabGridTestSupport.h"
#include "ExportTestGrid.h"
#include "OB_CrossTab.h"
#include "OB_Grid.h"
#include "OB_GridBands.h"
#include "OB_GridColumns.h"
#include "Exp_Util.h"
#include "QELDoc.h"
#include "SRF_Types.h"
#include "obGrExpt.h"

namespace dozo {
namespace {

using namespace exporttest;

struct TXlsCell {
  std::string Type, Value, Format;
  int XF = -1;
};
struct TXlsSheet {
  std::map<std::pair<int, int>, TXlsCell> Cells;
  std::vector<std::array<int, 4>> Merges;  // first row, row after, first col, col after
  std::map<int, int> Widths;
  bool Read = false;
  const TXlsCell* At(int r, int c) const {
    auto it = Cells.find({r, c});
    return it == Cells.end() ? nullptr : &it->second;
  }
  std::string Text(int r, int c) const {
    const TXlsCell* cell = At(r, c);
    return cell ? cell->Value : std::string("<none>");
  }
};

// The sheet as xlrd reads it; Read is false when xlrd is not installed.
TXlsSheet ReadSheet(const std::string& file) {
  TXlsSheet sheet;
  int status = 0;
  RunCommand("/usr/bin/python3 -c 'import xlrd' 2>/dev/null", &status);
  if (status != 0) return sheet;
  const std::string out =
      RunCommand("/usr/bin/python3 " + std::string(std::getenv("DOZO_TEST_DATA")) + "/xls_cells.py '" + file + "'", &status);
  EXPECT_EQ(status, 0) << out;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::istringstream ls(line);
    std::string part;
    while (std::getline(ls, part, '\t')) f.push_back(part);
    if (f.size() == 5 && f[0] == "merge")
      sheet.Merges.push_back({std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3]), std::stoi(f[4])});
    else if (f.size() == 3 && f[0] == "colwidth")
      sheet.Widths[std::stoi(f[1])] = std::stoi(f[2]);
    else if (f.size() >= 5)
      sheet.Cells[{std::stoi(f[0]), std::stoi(f[1])}] = {f[2], f[3], f.size() > 5 ? f[5] : std::string(), std::stoi(f[4])};
  }
  sheet.Read = true;
  return sheet;
}

std::string Dump(const TXlsSheet& s) {
  std::string out;
  for (const auto& [rc, cell] : s.Cells)
    out += std::to_string(rc.first) + "," + std::to_string(rc.second) + " " + cell.Type + " [" + cell.Value + "] xf" +
           std::to_string(cell.XF) + " " + cell.Format + "\n";
  for (const auto& m : s.Merges)
    out += "merge " + std::to_string(m[0]) + " " + std::to_string(m[1]) + " " + std::to_string(m[2]) + " " +
           std::to_string(m[3]) + "\n";
  return out;
}

struct ExportXLS : ::testing::Test {
  TTempFolder dir{"xls"};
  std::string data = dir.File("sales.dozo");
  void SetUp() override { WriteSalesFile(data, SaleRows()); }
};

// The sheet rows whose column 0 holds the text, in order.
std::vector<int> RowsWith(const TXlsSheet& s, int col, const std::string& text) {
  std::vector<int> rows;
  for (const auto& [rc, cell] : s.Cells)
    if (rc.second == col && cell.Value == text) rows.push_back(rc.first);
  return rows;
}

TEST_F(ExportXLS, GroupedColumnsOnEveryDataRowAndGroupLinesMergedToTheLastColumn) {
  TExportGrid fixture(data);
  const std::string out = dir.File("sales.xls");
  ExportTo(fixture.Grid(), std::make_unique<TobDBGridExportXLS>(), out);
  const TXlsSheet sheet = ReadSheet(out);
  if (!sheet.Read) GTEST_SKIP() << "xlrd is not installed";
  SCOPED_TRACE(Dump(sheet));
  // Title, band captions, the two caption lines; then the data rows with their values.
  EXPECT_EQ(sheet.Text(0, 0), "Sales & <Stock>");
  EXPECT_EQ(sheet.Text(1, 2), "Sales");
  EXPECT_EQ(sheet.Text(1, 4), "Links");
  EXPECT_EQ(sheet.Text(2, 0), "Region");
  EXPECT_EQ(sheet.Text(2, 1), "Product");
  EXPECT_EQ(sheet.Text(2, 2), "Amount");
  EXPECT_EQ(sheet.Text(2, 3), "Code");
  EXPECT_EQ(sheet.Text(2, 4), "Link");
  EXPECT_EQ(sheet.Text(3, 2), "Note");
  // Every data row: region and product in their own columns, the band's second line (the note)
  // on the next sheet row under the band's first column.
  const std::vector<TSaleRow>& rows = SaleRows();
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string code = "C" + std::to_string(i + 1);
    const std::vector<int> at = RowsWith(sheet, 3, code);
    ASSERT_EQ(at.size(), 1u) << code;
    const int r = at[0];
    EXPECT_EQ(sheet.Text(r, 0), rows[i].Region) << code;
    EXPECT_EQ(sheet.Text(r, 1), rows[i].Product) << code;
    if (rows[i].Amount < 0) {
      EXPECT_EQ(sheet.At(r, 2)->Type, "blank") << code;
    } else {
      EXPECT_EQ(sheet.At(r, 2)->Type, "number") << code;
      EXPECT_EQ(std::stod(sheet.Text(r, 2)), rows[i].Amount) << code;
    }
    EXPECT_EQ(sheet.Text(r, 4), rows[i].Link[0] ? rows[i].Link : "") << code;
    const std::string note = rows[i].Note;
    EXPECT_EQ(sheet.Text(r + 1, 2), note == "Short" ? "Short" : note == "caf\xe9" ? "caf\xc3\xa9" : note) << code;
  }
  // Group lines: one merge each, from the group column's sheet column to the last one (5).
  int groupLines = 0;
  for (const auto& [rc, cell] : sheet.Cells) {
    const bool region = cell.Value.rfind("Region: ", 0) == 0, product = cell.Value.rfind("Product: ", 0) == 0;
    if (!region && !product) continue;
    ++groupLines;
    EXPECT_EQ(rc.second, region ? 0 : 1) << cell.Value;
    const int r = rc.first, c = rc.second;
    EXPECT_EQ(std::count_if(sheet.Merges.begin(), sheet.Merges.end(),
                            [&](const std::array<int, 4>& m) { return m == std::array<int, 4>{r, r + 1, c, 6}; }),
              1)
        << cell.Value;
  }
  EXPECT_EQ(groupLines, 2 + 4);  // North, South; Apples, Pears, Pears, Plums
  // The band captions merged over their bands' columns.
  EXPECT_EQ(std::count(sheet.Merges.begin(), sheet.Merges.end(), std::array<int, 4>{1, 2, 2, 4}), 1);
  EXPECT_EQ(std::count(sheet.Merges.begin(), sheet.Merges.end(), std::array<int, 4>{1, 2, 4, 6}), 1);
}

TEST_F(ExportXLS, EveryGridOfAClusterWritesItsOwnCells) {
  TExportGrid first(data), second(data, false, 1, false);
  TobSyncCluster cluster;
  cluster.Add(&first.Grid());
  cluster.Add(&second.Grid());
  const std::string out = dir.File("cluster.xls");
  ExportTo(first.Grid(), std::make_unique<TobDBGridExportXLS>(), out);
  cluster.Remove(&second.Grid());
  cluster.Remove(&first.Grid());
  const TXlsSheet sheet = ReadSheet(out);
  if (!sheet.Read) GTEST_SKIP() << "xlrd is not installed";
  SCOPED_TRACE(Dump(sheet));
  // Each code once per grid; the second grid's region stands in its own column beside it.
  for (size_t i = 0; i < SaleRows().size(); ++i) {
    const std::string code = "C" + std::to_string(i + 1);
    std::vector<std::pair<int, int>> at;
    for (const auto& [rc, cell] : sheet.Cells)
      if (cell.Value == code) at.push_back(rc);
    ASSERT_EQ(at.size(), 2u) << code;
    EXPECT_LT(at[0].first, at[1].first) << code;
    const int r = at[1].first;
    bool region = false;
    for (int c = 0; c < at[1].second; ++c) region = region || sheet.Text(r, c) == SaleRows()[i].Region;
    EXPECT_TRUE(region) << code;
  }
}

TEST_F(ExportXLS, WidthsAreScreenUnitsTimes36Plus36CappedAt65535) {
  TExportGrid fixture(data);
  fixture.Col("Code").Width = 100;
  fixture.Col("Link").Width = 5000;
  const std::string out = dir.File("widths.xls");
  ExportTo(fixture.Grid(), std::make_unique<TobDBGridExportXLS>(), out);
  const TXlsSheet sheet = ReadSheet(out);
  if (!sheet.Read) GTEST_SKIP() << "xlrd is not installed";
  EXPECT_EQ(sheet.Widths.at(3), 3636);
  EXPECT_EQ(sheet.Widths.at(4), 65535);
}

TDozoVariant Value(uint8_t type, double v) {
  TDozoVariant value;
  value.IsNull = false;
  value.DataType = type;
  if (type == dzCurrency)
    value.SetAsCurrency(v);
  else
    value.SetAsDouble(v);
  return value;
}

TEST_F(ExportXLS, TypedCellsShareFormatsByStyleAndKeepTheirTypes) {
  TExportGrid fixture(data, false, 0, false);
  const std::string out = dir.File("typed.xls");
  TobDBGridExportXLS exporter;
  exporter.SetGrid(&fixture.Grid());
  exporter.FileName = out;
  exporter.BeginExport();
  exporter.BeginTable(true);
  TobgCol* col = &fixture.Col("Amount");
  TobCellStyle plain;
  TobCellStyle filled = plain;
  filled.Color = 0x00FFFF;
  TobFormatRec date;
  date.Format = u"dd/mm/yyyy";
  TobFormatRec percent;
  percent.Format = u"#,##0.00 %";
  TobFormatRec clock;
  clock.Format = u"hh:nn";
  exporter.Row = 20;
  exporter.WriteCellValue(nullptr, col, 0, date, plain, Value(dzDate, 46000));
  exporter.Row = 21;
  exporter.WriteCellValue(nullptr, col, 0, date, plain, Value(dzDate, 46001));
  exporter.Row = 22;
  exporter.WriteCellValue(nullptr, col, 0, date, filled, Value(dzDate, 46002));
  exporter.Row = 23;
  exporter.WriteCellValue(nullptr, col, 0, percent, plain, Value(dzFloat, 12.5));
  exporter.Row = 24;
  exporter.WriteCellValue(nullptr, col, 0, TobFormatRec{}, plain, Value(dzDateTime, 46000.75));
  exporter.Row = 25;
  exporter.WriteCellValue(nullptr, col, 0, clock, plain, Value(dzTime, 0.5));
  exporter.Row = 26;
  exporter.WriteCellValue(nullptr, col, 0, TobFormatRec{}, plain, Value(dzCurrency, 9.25));
  exporter.EndTable(true);
  exporter.EndExport();
  const TXlsSheet sheet = ReadSheet(out);
  if (!sheet.Read) GTEST_SKIP() << "xlrd is not installed";
  SCOPED_TRACE(Dump(sheet));
  const int c = 2;  // Amount: the third column without bands
  ASSERT_TRUE(sheet.At(20, c) && sheet.At(21, c) && sheet.At(22, c));
  EXPECT_EQ(sheet.At(20, c)->Type, "date");
  EXPECT_EQ(sheet.At(20, c)->XF, sheet.At(21, c)->XF);
  EXPECT_NE(sheet.At(20, c)->XF, sheet.At(22, c)->XF);
  EXPECT_EQ(sheet.At(22, c)->Format, sheet.At(20, c)->Format);
  const std::string pct = sheet.At(23, c)->Format;
  EXPECT_EQ(pct.substr(pct.size() - 2), "\\%") << pct;
  EXPECT_EQ(std::stod(sheet.Text(23, c)), 12.5);
  EXPECT_EQ(sheet.At(24, c)->Type, "date");
  EXPECT_EQ(std::stod(sheet.Text(24, c)), 46000.75);
  EXPECT_EQ(sheet.At(25, c)->Type, "date");
  EXPECT_EQ(sheet.At(25, c)->Format, "hh:mm");
  EXPECT_EQ(std::stod(sheet.Text(25, c)), 0.5);
  EXPECT_EQ(sheet.At(26, c)->Type, "number");
  EXPECT_EQ(std::stod(sheet.Text(26, c)), 9.25);
}

TEST_F(ExportXLS, MoreRowsThanASheetHoldsFailsAndKeepsTheTarget) {
  TExportGrid fixture(data);
  const std::string out = dir.File("full.xls");
  { std::ofstream(out) << "earlier"; }
  auto exporter = std::make_unique<TobDBGridExportXLS>();
  exporter->Row = 65530;  // the fixture's rows run past the sheet's last row
  EXPECT_THROW(ExportTo(fixture.Grid(), std::move(exporter), out), EBIFF8_Exception);
  EXPECT_EQ(ReadFile(out), "earlier");
}

TEST_F(ExportXLS, ConvertedToCSVGivesTheGridsValues) {
  const std::string tool = FindTool("ssconvert");
  if (tool.empty()) GTEST_SKIP() << "no spreadsheet converter installed";
  TExportGrid fixture(data, false, 3, false);
  const std::string out = dir.File("plain.xls");
  ExportTo(fixture.Grid(), std::make_unique<TobDBGridExportXLS>(), out);
  int status = 0;
  RunCommand(tool + " '" + out + "' '" + dir.File("plain.csv") + "' 2>/dev/null", &status);
  ASSERT_EQ(status, 0);
  const std::string csv = ReadFile(dir.File("plain.csv"));
  for (size_t i = 0; i < SaleRows().size(); ++i) {
    const TSaleRow& r = SaleRows()[i];
    std::string line = std::string(r.Region) + "," + r.Product + "," + (r.Amount < 0 ? "" : std::to_string(r.Amount)) +
                       ",C" + std::to_string(i + 1);
    EXPECT_NE(csv.find(line), std::string::npos) << line << "\n" << csv;
  }
}

TEST_F(ExportXLS, ACrossTabGivesEachDataDefinitionItsOwnSheetColumn) {
  using test::TCellValue;
  test::TPivotHost host;
  TobCrossTabGrid& grid = host.Open({"Region:text", "Product:text", "Amount:int"},
                                    {{std::string("North"), std::string("Pen"), 10},
                                     {std::string("North"), std::string("Ink"), 20},
                                     {std::string("South"), std::string("Pen"), 5},
                                     {std::string("South"), std::string("Pen"), 7}});
  grid.SetDesign({"Region"}, {"Product"});
  grid.DefineData("Amount", obtkSum, 0, 0, 0);
  grid.DefineData("Amount", obtkCount, 0, 0, 1);
  grid.DefineData("Amount", obtkMax, 0, 0, 2);
  ASSERT_EQ(grid.DataDefs.Count(), 3);
  grid.InvalidateRowHeights();
  grid.WidthsDirty = true;
  grid.UpdateLayout();
  const std::string out = dir.File("pivot.xls");
  ExportTo(grid, std::make_unique<TobDBGridExportXLS>(), out);
  const TXlsSheet sheet = ReadSheet(out);
  if (!sheet.Read) GTEST_SKIP() << "xlrd is not installed";
  SCOPED_TRACE(Dump(sheet));
  // Ink, Pen and the grand total, three sheet columns each after the side head.
  const std::vector<int> north = RowsWith(sheet, 0, "North");
  const std::vector<int> south = RowsWith(sheet, 0, "South");
  ASSERT_EQ(north.size(), 1u);
  ASSERT_EQ(south.size(), 1u);
  auto number = [&](int r, int c) { return sheet.At(r, c) && sheet.At(r, c)->Type == "number" ? std::stod(sheet.Text(r, c)) : -1.0; };
  const double northRow[] = {20, 1, 20, 10, 1, 10, 30, 2, 20};
  for (int c = 0; c < 9; ++c) EXPECT_EQ(number(north[0], 1 + c), northRow[c]) << "North, sheet column " << 1 + c;
  EXPECT_EQ(sheet.At(south[0], 1)->Type, "blank");  // no ink in the south
  const double southPen[] = {12, 2, 7};
  for (int c = 0; c < 3; ++c) EXPECT_EQ(number(south[0], 4 + c), southPen[c]) << "South, sheet column " << 4 + c;
  // The caption row names each definition in its own column.
  const std::vector<int> captions = RowsWith(sheet, 1, "Sum_of_Amount");
  ASSERT_EQ(captions.size(), 1u);
  EXPECT_EQ(sheet.Text(captions[0], 2), "Count_of_Amount");
  EXPECT_EQ(sheet.Text(captions[0], 3), "Max_of_Amount");
  EXPECT_EQ(sheet.Text(captions[0], 4), "Sum_of_Amount");
  // Each definition's column is a third of the generic column's best width.
  TobgCol* ink = grid.DataColumns()[0];
  EXPECT_EQ(sheet.Widths.at(1), ink->CalcBestWidth(false) / 3 * 36 + 36);
  EXPECT_EQ(sheet.Widths.at(2), sheet.Widths.at(1));
}

struct TMaskCase {
  const char* Grid;
  uint8_t Type;
  const char* Excel;
};

TEST(ExcelNumberFormat, GridMasksBecomeExcelMasks) {
  const TMaskCase cases[] = {
      {"", dzFloat, ""},
      {"   ", dzFloat, ""},
      {"hh:nn", dzTime, "hh:mm"},
      {"hh:nn:ss am/pm", dzTime, "h:mm:ss AM/PM"},
      {"nn", dzTime, "mm"},
      {"ampm", dzTime, "h:mm AM/PM"},
      {"dd/mm/yy hh:nn", dzDateTime, "D/M/YY hh:mm"},
      {"mm/dd/yy h:n:s", dzDateTime, "M/D/YY h:mm:ss"},
      {"0.00,", dzFloat, "# ##0.00"},
      {"HH:NN", dzTime, "HH:NN"},  // the table matches case-sensitively
      {"#,##0.00 %", dzFloat, "#,##0.00 \\%"},
      {"0%", dzInteger, "0\\%"},
      {"%", dzFloat, "%"},
      {"0\\%", dzFloat, "0\\%"},
      {"0%", dzString, "0%"},  // only numbers move the percent sign
      {"Sum=", dzFloat, "\\Su\\m=0.00"},
      {"Day=", dzDate, "\\Da\\y=M/D/YY"},
      {"Total=", dzCurrency, "Total=#,##0.00"},
      {"Name=", dzWideString, "Na\\me=@"},
      {"N=", dzInt64, "N=0"},
      {"B=", dzBoolean, "B="},
      {"#,##0.00;(#,##0.00)", dzFloat, "#,##0.00"},
      {"#,##0;(#,##0)", dzFloat, "#,##0;(#,##0)"},
      {"$ #,##0.00", dzCurrency, "$ #,##0.00"},
      {"#,##0.00 $", dzCurrency, "#,##0.00 $"},
      {"  $#,##0.00", dzCurrency, "$#,##0.00"},
  };
  for (const TMaskCase& c : cases) EXPECT_EQ(ExcelNumberFormat(c.Grid, c.Type, "$"), c.Excel) << c.Grid;
}

TEST(ExcelCellStyles, KeysNameEveryPartOfTheStyle) {
  TFont font;
  const AnsiString style = FontToStyleText(font);
  EXPECT_EQ(TobBiff8CellTree::KeyOf(4, 0x0000FF, false, 1, "M/D/YY", "TBIFF8_Date", font),
            "TBIFF8_Date_1_4_FF0000_" + style + "_M/D/YY");
  EXPECT_EQ(TobBiff8CellTree::KeyOf(1, 0x123456, true, 0, "", "TBIFF8_Integer", font),
            "TBIFF8_Integer_0_1_563412_" + style + "_WordWrap");
  TobBiff8CellTree tree;
  TobBiff8CellNode* a = tree.FindOrAdd(4, 0, false, 0, "", "TBIFF8_Date", font);
  EXPECT_EQ(a->Cell, -1);
  a->Cell = 7;
  EXPECT_EQ(tree.FindOrAdd(4, 0, false, 0, "", "TBIFF8_Date", font), a);
  EXPECT_NE(tree.FindOrAdd(4, 0, false, 0, "", "tbiff8_date", font), a);
}

}  // namespace
}  // namespace dozo
