#include "OB_GridExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <set>
#include <string>
#include <vector>

#include "DatafileStartup.h"
#include "GroupTestSupport.h"
#include "OB_GridCondFormats.h"
#include "OB_GridSummary.h"
#include "RtlStreams.h"
#include "SRF_Reader.h"
#include "SRF_Writer.h"

namespace dozo {
namespace {

using grouptest::TGroupGrid;
using grouptest::TGroupHost;

std::string Narrow(const WideString& w) { return WideToAnsi(w); }

// Writes one line per hook; cells by column caption and row kind.
class TRecordingExport : public TobDBGridExport {
 public:
  std::vector<std::string> log;
  std::vector<TobGridState> statesAtBegin;
  bool values = false;
  std::string failTextOf;  // WriteCellText raises for this text
  bool failBeginDataRow = false;
  bool clipboard = false;

  static std::string Col(TobgCol* c) { return c ? Narrow(c->GetCaption()) : "-"; }
  void BeginExport() override {
    statesAtBegin.push_back(Grid->State);
    log.push_back("BeginExport");
    if (failBeginExport) throw std::runtime_error("cannot open");
  }
  void EndExport() override { log.push_back("EndExport"); }
  void ExportFailed() override { log.push_back("ExportFailed"); }
  bool failBeginExport = false;
  void BeginTable(bool first) override { log.push_back(std::string("BeginTable ") + (first ? "T" : "F")); }
  void EndTable(bool last) override { log.push_back(std::string("EndTable ") + (last ? "T" : "F")); }
  bool IsClipboardExport() const override { return clipboard; }
  void BeginCaptionRow(TobgRow*) override { log.push_back("BeginCaptionRow"); }
  void EndCaptionRow(TobgRow*) override { log.push_back("EndCaptionRow"); }
  void WriteGroupRow(TobgGroup*) override { log.push_back("GroupRow"); }
  void BeginSummaryRow(TobgRow*) override { log.push_back("BeginSummaryRow"); }
  void EndSummaryRow(TobgRow*) override { log.push_back("EndSummaryRow"); }
  void BeginDataRow(TobgRow*) override {
    if (failBeginDataRow) throw std::runtime_error("row failed");
    log.push_back("BeginDataRow");
  }
  void EndDataRow(TobgRow*) override { log.push_back("EndDataRow"); }
  void BeginCell(TobgRow*, TobgCol* c, const TobCellStyle&) override { log.push_back("BeginCell " + Col(c)); }
  void WriteCellText(TobgRow*, TobgCol*, const TobCellStyle&, const AnsiString& s) override {
    if (!failTextOf.empty() && s == failTextOf) throw std::runtime_error("bad cell");
    log.push_back("Text " + s);
  }
  void WriteCellValue(TobgRow* r, TobgCol* c, int32_t res, const TobFormatRec& f, const TobCellStyle& st,
                      const TDozoVariant& v) override {
    log.push_back("Value type " + std::to_string(v.DataType));
    TobDBGridExport::WriteCellValue(r, c, res, f, st, v);
  }
  void WriteCellData(TobgRow*, TobgCol* c, const TobCellStyle&) override { log.push_back("Data " + Col(c)); }
  void EndCell(TobgRow*, TobgCol* c) override { log.push_back("EndCell " + Col(c)); }
  void BeginBand(TobgRow*, TobgListBand*) override { log.push_back("BeginBand"); }
  void EndBand(TobgRow*, TobgListBand*) override { log.push_back("EndBand"); }
  bool WantsValues() override { return values; }

  int Count(const std::string& line) const { return int(std::count(log.begin(), log.end(), line)); }
  std::vector<std::string> Tables() const {
    std::vector<std::string> out;
    for (const std::string& l : log)
      if (l.rfind("BeginTable", 0) == 0 || l.rfind("EndTable", 0) == 0) out.push_back(l);
    return out;
  }
};

struct ExportFixture : ::testing::Test {
  TGroupHost host;
  TGroupGrid* grid = nullptr;
  std::unique_ptr<TobDataStorage> storage = grouptest::MakeSalesStorage(6);
  void SetUp() override {
    grid = &host.MakeGrid();
    grid->Open(*storage, {u"Region", u"Product", u"Amount"});
  }
};

TEST(GridExport, DefaultsAndNoGrid) {
  TRecordingExport e;
  EXPECT_EQ(e.RowKinds, 0x01AC);
  EXPECT_TRUE(e.ExportAll());
  EXPECT_FALSE(e.AcceptsGroupedCols());
  e.Execute();  // no grid: nothing at all
  EXPECT_TRUE(e.log.empty());
}

TEST_F(ExportFixture, PlainGridWalksRowsAndCellsInsideTheFrame) {
  TRecordingExport e;
  e.Grid = grid;
  const TobGridState before = grid->State;
  e.Execute();
  EXPECT_EQ(grid->State, before);
  ASSERT_EQ(e.statesAtBegin.size(), 1u);
  EXPECT_EQ(e.statesAtBegin[0], gsSaving);
  ASSERT_GE(e.log.size(), 4u);
  // No caption line without bands; the first data row comes straight after the table begins.
  const std::vector<std::string> head(e.log.begin(), e.log.begin() + 12);
  EXPECT_EQ(head, (std::vector<std::string>{"BeginExport", "BeginTable T", "BeginDataRow", "BeginCell Region",
                                            "Text North", "EndCell Region", "BeginCell Product", "Text Apples",
                                            "EndCell Product", "BeginCell Amount", "Text 0", "EndCell Amount"}));
  EXPECT_EQ(e.Count("BeginDataRow"), 6);
  EXPECT_EQ(e.Count("EndDataRow"), 6);
  EXPECT_EQ(e.Count("BeginCaptionRow"), 0);
  // The null amount of row 5 is an empty cell, and so is every cell of the report footer.
  EXPECT_EQ(e.Count("Data Amount"), 2);
  EXPECT_EQ(e.Count("BeginSummaryRow"), 1);
  EXPECT_EQ(e.log[e.log.size() - 2], "EndTable T");
  EXPECT_EQ(e.log.back(), "EndExport");
}

TEST_F(ExportFixture, ProgressRunsOverTheDataRowsFromTableToTable) {
  std::vector<std::string> events;
  grid->OnProgressStart = [&](TobCustomDBGrid&, const WideString&, int32_t maximum, int32_t) {
    events.push_back("start " + std::to_string(maximum));
  };
  grid->OnProgressEnd = [&](TobCustomDBGrid&, bool) { events.push_back("end"); };
  struct TWatch : TRecordingExport {
    std::vector<std::string>* events = nullptr;
    void BeginTable(bool first) override {
      TRecordingExport::BeginTable(first);
      events->push_back("table " + std::to_string(Grid->ProgressMaximum));
    }
    void EndDataRow(TobgRow* r) override {
      TRecordingExport::EndDataRow(r);
      positions.push_back(Grid->ProgressPosition);
    }
    std::vector<int32_t> positions;
  } e;
  e.events = &events;
  e.Grid = grid;
  e.Execute();
  EXPECT_EQ(events, (std::vector<std::string>{"start 6", "table 6", "end"}));
  // Each data row steps after its line has ended.
  EXPECT_EQ(e.positions, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(grid->RunningProgress, 0);
}

TEST_F(ExportFixture, GroupsSendTheirRowAndSummaries) {
  grid->GroupBy({grid->Column(0)});
  TRecordingExport e;
  e.Grid = grid;
  e.Execute();
  EXPECT_EQ(e.Count("GroupRow"), 3);
  EXPECT_EQ(e.Count("BeginDataRow"), 6);
  // One footer per group and the report footer, each a bracketed line.
  EXPECT_EQ(e.Count("BeginSummaryRow"), e.Count("EndSummaryRow"));
  EXPECT_GE(e.Count("BeginSummaryRow"), 1);
  // Group rows precede their data rows.
  const auto firstGroup = std::find(e.log.begin(), e.log.end(), "GroupRow");
  const auto firstData = std::find(e.log.begin(), e.log.end(), "BeginDataRow");
  EXPECT_LT(firstGroup, firstData);
  // Collapsed groups keep their row and footer but no data rows.
  for (int i = 0; i < 3; ++i) grid->Group(i)->Expanded = false;
  TRecordingExport c;
  c.Grid = grid;
  c.Execute();
  EXPECT_EQ(c.Count("GroupRow"), 3);
  EXPECT_EQ(c.Count("BeginDataRow"), 0);
}

TEST_F(ExportFixture, AGroupedColumnGoesOutOnlyToExportersThatTakeGroupedColumns) {
  grid->GroupBy({grid->Column(0)});
  TRecordingExport e;
  e.Grid = grid;
  e.Execute();
  EXPECT_EQ(e.Count("BeginCell Region"), 0);
  EXPECT_EQ(grid->CountExportedCols(e), 2);
  struct TWithGrouped : TRecordingExport {
    bool AcceptsGroupedCols() override { return true; }
  } g;
  g.Grid = grid;
  g.Execute();
  EXPECT_EQ(g.Count("BeginCell Region"), 10);  // six data rows, three group footers, the report footer
  EXPECT_EQ(grid->CountExportedCols(g), 3);
}

TEST_F(ExportFixture, FailingCellBecomesEmptyAndTheWalkGoesOn) {
  TRecordingExport e;
  e.Grid = grid;
  e.failTextOf = "Pears";
  e.Execute();
  EXPECT_EQ(e.Count("Text Pears"), 0);
  EXPECT_EQ(e.Count("Data Product"), 3 + 1);  // rows 3..5 hold Pears; the footer's cell is empty
  EXPECT_EQ(e.Count("BeginCell Product"), e.Count("EndCell Product"));
  EXPECT_EQ(e.Count("Text South"), 2);
  EXPECT_EQ(e.log.back(), "EndExport");
}

TEST_F(ExportFixture, FailingHookClosesEverythingAndPropagates) {
  TRecordingExport e;
  e.Grid = grid;
  e.failBeginDataRow = true;
  const TobGridState before = grid->State;
  EXPECT_THROW(e.Execute(), std::runtime_error);
  EXPECT_EQ(e.log,
            (std::vector<std::string>{"BeginExport", "BeginTable T", "ExportFailed", "EndTable T", "EndExport"}));
  EXPECT_EQ(grid->State, before);
}

TEST_F(ExportFixture, FailingBeginExportRestoresOnlyTheGridState) {
  TRecordingExport e;
  e.Grid = grid;
  e.failBeginExport = true;
  const TobGridState before = grid->State;
  EXPECT_THROW(e.Execute(), std::runtime_error);
  // Nothing was opened, so nothing is closed.
  EXPECT_EQ(e.log, (std::vector<std::string>{"BeginExport"}));
  EXPECT_EQ(grid->State, before);
  EXPECT_EQ(grid->StateStack.size(), 0u);
}

TEST_F(ExportFixture, ValuesGoTypedToExportersThatWantThem) {
  TRecordingExport e;
  e.Grid = grid;
  e.values = true;
  e.Execute();
  // The 8-bit text columns send their typed strings, the integer column its typed value; the
  // default turns each into text with the cell's format.
  EXPECT_EQ(e.Count("Value type 7"), 12);
  EXPECT_EQ(e.Count("Text North"), 2);
  EXPECT_EQ(e.Count("Value type " + std::to_string(int(dzInteger))), 5);
  EXPECT_EQ(e.Count("Text 10"), 1);
}

TEST_F(ExportFixture, CountTotalOfATextColumnGoesTypedOrAsText) {
  TobgColumn& product = *grid->Column(1);
  product.TotalInfos.Add(MakeTotalInfoKey(-1, 0))->Request = MakeTotalRequest(obtkCount, -1);
  grid->Root().ResetTotals();
  TRecordingExport typed;
  typed.Grid = grid;
  typed.values = true;
  typed.Execute();
  // The footer's count arrives as a number, not as the column's text.
  auto footer = std::find(typed.log.begin(), typed.log.end(), "BeginSummaryRow");
  ASSERT_NE(footer, typed.log.end());
  const std::vector<std::string> line(footer, footer + 10);
  EXPECT_EQ(line[4], "BeginCell Product");
  EXPECT_NE(line[5], "Value type 7");
  EXPECT_NE(line[5], "Value type 8");
  EXPECT_EQ(line[6], "Text 6");
  TRecordingExport text;
  text.Grid = grid;
  text.Execute();
  EXPECT_EQ(text.Count("Text 6"), 1);
}

// Each cell is handed the style of its own cell, also after cells of other kinds (data rows
// follow group footers) and while an export started from a cell hook runs in between.
TEST_F(ExportFixture, EveryCellGetsItsOwnStyleAlsoAroundANestedExport) {
  grid->GroupBy({grid->Column(0)});
  TobgColumn& region = *grid->Column(0);
  TobgColumn& product = *grid->Column(1);
  TobgColumn& amount = *grid->Column(2);
  product.WordWrap = true;
  amount.HideSummaryZeroes = true;
  for (int32_t group : {int32_t(region.Id), -1})
    amount.TotalInfos.Add(MakeTotalInfoKey(group, 0))->Request = MakeTotalRequest(obtkCount, -1);
  grid->Root().ResetTotals();
  auto fields = [](const TobCellStyle& s) {
    return std::to_string(s.Color) + "/" + Narrow(s.Font.Name()) + "/" + std::to_string(s.Font.Height()) + "/" +
           std::to_string(s.Font.Style()) + "/" + std::to_string(s.Font.Color()) + "/" + std::to_string(s.Alignment) +
           "/" + std::to_string(s.TotalKind) + std::to_string(s.IsDefaultColor) + std::to_string(s.IsDefaultFont) +
           std::to_string(s.HideZeroes) + std::to_string(s.WordWrap);
  };
  struct TStyleCheck : TRecordingExport {
    std::function<std::string(const TobCellStyle&)> fields;
    std::vector<std::string> wrong;
    std::vector<std::string> seen;  // TotalKind, HideZeroes, WordWrap of each cell
    bool nest = false;
    void Check(TobgRow* r, TobgCol* c, const TobCellStyle& s, const char* where) {
      if (fields(s) != fields(MakeCellStyle(*c, *r))) wrong.push_back(std::string(where) + " " + Col(c));
    }
    void BeginCell(TobgRow* r, TobgCol* c, const TobCellStyle& s) override {
      Check(r, c, s, "begin");
      seen.push_back(std::to_string(s.TotalKind) + std::to_string(s.HideZeroes) + std::to_string(s.WordWrap));
      if (nest) {
        nest = false;
        TRecordingExport inner;
        inner.Grid = Grid;
        ExportGridTo(*Grid, inner);
        EXPECT_GT(inner.Count("EndDataRow"), 0);
      }
    }
    void WriteCellText(TobgRow* r, TobgCol* c, const TobCellStyle& s, const AnsiString&) override {
      Check(r, c, s, "text");
    }
    void WriteCellData(TobgRow* r, TobgCol* c, const TobCellStyle& s) override { Check(r, c, s, "data"); }
  } e;
  e.Grid = grid;
  e.fields = fields;
  e.nest = true;
  e.Execute();
  EXPECT_EQ(e.wrong, std::vector<std::string>{});
  // Product wraps, each footer counts amounts with zeroes hidden, every other cell is plain.
  const auto count = [&](const std::string& s) { return int(std::count(e.seen.begin(), e.seen.end(), s)); };
  EXPECT_EQ(count("001"), 6 + 4);  // six data rows, three group footers and the report footer
  EXPECT_EQ(count(std::to_string(int(obtkCount)) + "10"), 4);
  EXPECT_EQ(count("000"), 6);
}

// A condition format that holds for one cell, named by its row and column.
class TOneCellFormat : public TobgConditionFormat {
 public:
  TOneCellFormat(TobCustomDBGrid* grid, TobgRow* row, TobgCol* col, TobCondFormatFlags flags, TColor color,
                 const TFont* font)
      : TobgConditionFormat(grid, {}, font, color, flags, nullptr), Row(row), Col(col) {}
  std::unique_ptr<TobgConditionFormat> Clone() const override {
    return std::make_unique<TOneCellFormat>(Grid(), Row, Col, Flags, Color, &Font);
  }
  WideString GetColumnName() const override { return Col->GetCaption(); }
  WideString GetCaption() const override { return Col->GetCaption(); }
  bool Matches(TobgRow* row, TobgCol* col) const override { return row == Row && col == Col; }
  void Evaluate(TobgRow*, TobgCol*, const TobMvPosition&) override {}
  const char* ClassName() const override { return "TOneCellFormat"; }
  TobgRow* Row;
  TobgCol* Col;
};

// Every cell's style is the grid's own answer for that cell, whatever decides it: nothing, a
// cell colour, a cell font, a condition format on the background or the font, a row's font,
// column fonts that differ only in a name of the same length, in colour or in style.
TEST_F(ExportFixture, EveryCellsStyleIsTheGridsOwnAnswerForIt) {
  TobgRow* second = grid->DataRows->Items(1);
  TobgColumn* product = grid->Column(1);
  TobgColumn* amount = grid->Column(2);
  TFont big;
  big.SetName(u"Arimo");
  big.SetSize(14);
  const std::vector<std::pair<std::string, std::function<void()>>> setups = {
      {"plain", [] {}},
      {"cell colour", [&] { grid->SetCellColor(second, product, clRed); }},
      {"cell font", [&] { grid->SetCellFont(second, amount, big); }},
      {"background condition",
       [&] {
         grid->ConditionFormats.Add(
             std::make_unique<TOneCellFormat>(grid, second, amount, CondFlag(cfBackground), clLime, nullptr));
       }},
      {"font condition",
       [&] {
         grid->ConditionFormats.Add(
             std::make_unique<TOneCellFormat>(grid, second, product, kCondFontMask, clNone, &big));
       }},
      {"row kinds' font",
       [&] {
         TFont rowFont;
         rowFont.SetName(u"Tinos");
         grid->SetFontForKinds(TobRowKinds(RowKindBit(rkDataRow) | RowKindBit(rkReportFooter)), rowFont);
       }},
      {"column fonts",
       [&] {
         TFont a;
         a.SetName(u"Arial");
         grid->Column(0)->SetFont(a);
         a.SetName(u"Arimo");  // the same length, other letters
         product->SetFont(a);
         a.SetColor(clBlue);  // only the colour differs
         amount->SetFont(a);
       }},
      {"column styles",
       [&] {
         TFont a;
         a.SetName(u"Arimo");
         product->SetFont(a);
         a.SetStyle(TFontStyles{fsBold});
         amount->SetFont(a);
       }},
  };
  struct TAgainstGrid : TRecordingExport {
    std::vector<std::string> wrong;
    int cells = 0;
    void BeginCell(TobgRow* r, TobgCol* c, const TobCellStyle& s) override {
      ++cells;
      TobCustomDBGrid& g = *Grid;
      const TFont& f = g.GetCellFont(r, c);
      const bool same = s.Color == g.GetCellBackColor(r, c) && s.IsDefaultColor == g.IsDefaultCellColor(r, c) &&
                        s.IsDefaultFont == g.IsDefaultCellFont(r, c) && s.Font.Name() == f.Name() &&
                        s.Font.Height() == f.Height() && s.Font.Style() == f.Style() && s.Font.Color() == f.Color() &&
                        s.Font.Charset() == f.Charset() && s.Font.Pitch() == f.Pitch();
      if (!same) wrong.push_back(Col(c) + " of a row of kind " + std::to_string(r->GetRowKind()));
    }
  };
  for (const auto& [name, setup] : setups) {
    SCOPED_TRACE(name);
    setup();
    for (const bool values : {false, true}) {
      TAgainstGrid e;
      e.Grid = grid;
      e.values = values;
      e.Execute();
      EXPECT_EQ(e.wrong, std::vector<std::string>{});
      EXPECT_GE(e.cells, 18);
    }
  }
  // The setups were seen: the last cells differ from the plain ones.
  EXPECT_FALSE(grid->IsDefaultCellColor(second, product));
  EXPECT_FALSE(grid->IsDefaultCellFont(second, amount));
}

// A grid that lets the walk take one style per column and parity for plain data rows gives every
// cell the grid's own answer still: with the column's colour and font, the alternate colour, a
// row's own colour and font, a grouped column, and then a cell colour, a cell font and a
// condition format (which each end the sharing). Where the style is shared, each column's data
// cells see one style of their own.
TEST_F(ExportFixture, StylesSharedByAColumnsDataCellsAreTheGridsOwnAnswers) {
  TobgRow* second = grid->DataRows->Items(1);
  TobgRow* third = grid->DataRows->Items(2);
  TobgColumn* product = grid->Column(1);
  TobgColumn* amount = grid->Column(2);
  TFont big;
  big.SetName(u"Arimo");
  big.SetSize(14);
  struct TSetup {
    std::string name;
    std::function<void()> apply;
    bool shared;  // each column's plain data cells share one style
  };
  const std::vector<TSetup> setups = {
      {"plain", [] {}, true},
      {"column colour and font",
       [&] {
         amount->SetColor(clYellow);
         product->SetFont(big);
       },
       true},
      {"alternate colour",
       [&] {
         TobBehaviourOptions options = grid->BehaviourOptions;
         grid->SetBehaviourOptions(options.Include(boAlternateColor));
         grid->SetAlternateColor(clSilver);
         for (int i = 0; i < 6; ++i) grid->Row(i)->SeqNumber = i + 1;
       },
       true},
      {"a row's own colour and font",
       [&] {
         grid->UniformRowFormat = false;  // these two rows only
         second->SetColor(clAqua);
         TFont rowFont;
         rowFont.SetName(u"Tinos");
         third->SetFont(rowFont);
       },
       true},
      {"grouped", [&] { grid->GroupBy({grid->Column(0)}); }, true},
      {"cell colour", [&] { grid->SetCellColor(third, product, clRed); }, false},
      {"cell font",
       [&] {
         grid->ResetCellColor(third, product);
         grid->SetCellFont(third, amount, big);
       },
       false},
      {"font condition",
       [&] {
         grid->ConditionFormats.Add(
             std::make_unique<TOneCellFormat>(grid, second, product, kCondFontMask, clNone, &big));
       },
       false},
  };
  struct TAgainstGrid : TRecordingExport {
    std::vector<std::string> wrong;
    std::set<const TobCellStyle*> dataStyles;
    int cells = 0;
    void BeginCell(TobgRow* r, TobgCol* c, const TobCellStyle& s) override {
      ++cells;
      TobCustomDBGrid& g = *Grid;
      const TFont& f = g.GetCellFont(r, c);
      const bool same = s.Color == g.GetCellBackColor(r, c) && s.IsDefaultColor == g.IsDefaultCellColor(r, c) &&
                        s.IsDefaultFont == g.IsDefaultCellFont(r, c) && s.Font.Name() == f.Name() &&
                        s.Font.Height() == f.Height() && s.Font.Style() == f.Style() && s.Font.Color() == f.Color() &&
                        s.Font.Charset() == f.Charset() && s.Font.Pitch() == f.Pitch() &&
                        s.Alignment == c->Alignment;
      if (!same) wrong.push_back(Col(c) + " of a row of kind " + std::to_string(r->GetRowKind()));
      if (r->GetRowKind() == rkDataRow && !c->IsGrouped()) dataStyles.insert(&s);
    }
    void WriteCellText(TobgRow* r, TobgCol* c, const TobCellStyle& s, const AnsiString&) override {
      if (r->GetRowKind() == rkDataRow && !c->IsGrouped()) dataStyles.insert(&s);
    }
  };
  for (const TSetup& setup : setups) {
    SCOPED_TRACE(setup.name);
    setup.apply();
    for (const bool follow : {false, true}) {
      grid->StylesFollowColumns = follow;
      for (const bool values : {false, true}) {
        TAgainstGrid e;
        e.Grid = grid;
        e.values = values;
        e.Execute();
        EXPECT_EQ(e.wrong, std::vector<std::string>{}) << (follow ? "shared" : "each cell its own");
        EXPECT_GE(e.cells, 18);
        // The data cells of the columns not grouped, two parities at most, and the cells of the
        // rows with their own colour or font in the one style slot of the walk.
        if (follow && setup.shared) {
          EXPECT_GE(e.dataStyles.size(), 2u);
          EXPECT_LE(e.dataStyles.size(), 7u);
        } else {
          EXPECT_EQ(e.dataStyles.size(), 1u);
        }
      }
    }
  }
  grid->StylesFollowColumns = false;
}

TEST_F(ExportFixture, DefaultValueWritingTurnsValuesIntoText) {
  TRecordingExport e;
  e.Grid = grid;
  TobCellStyle style;
  TDozoVariant wide;
  wide.IsNull = false;
  wide.DataType = 8;
  wide.AsWideString = u"caf\u00e9";
  e.TobDBGridExport::WriteCellValue(nullptr, nullptr, 0, DefaultNumberFormatRec, style, wide);
  TDozoVariant n;
  n.DataType = dzInteger;
  n.IsNull = false;
  n.SetAsInteger(0);
  style.TotalKind = obtkSum;
  style.HideZeroes = true;
  e.TobDBGridExport::WriteCellValue(nullptr, nullptr, 0, DefaultNumberFormatRec, style, n);
  ASSERT_EQ(e.log.size(), 2u);
  EXPECT_EQ(e.log[0], "Text caf\xe9");  // 8-bit text in the ANSI code page
  EXPECT_EQ(e.log[1], "Text ");          // a hidden zero total
}

// Band lines: a band with 3 columns on its first line and 1 on its second.
struct BandExportFixture : ExportFixture {
  TobgListBand* band = nullptr;
  TobgColumn* extra = nullptr;
  void SetUp() override {
    ExportFixture::SetUp();
    grid->BeginUpdate();
    grid->ShowBands = true;
    grid->Captions->Visible = true;
    band = new TobgListBand(grid);
    grid->Bands.Add(band);
    band->Width = 270;
    for (int i = 0; i < 3; ++i) {
      grid->Column(i)->RowIndex = 0;
      grid->Column(i)->ColIndex = i;
    }
    extra = new TobgColumn(grid, storage->GetFieldType(0), 0, storage.get());
    extra->SetCaption(u"Region2");
    extra->Width = 90;
    extra->RowIndex = 1;
    extra->ColIndex = 0;
    grid->Cols.Add(extra);
    for (int i = 0; i < 3; ++i) band->AddColumn(grid->Column(i));
    band->AddColumn(extra);
    grid->EndUpdate();
    grid->Relayout();
  }
  // The hooks of the first data row's lines.
  static std::vector<std::string> FirstRowLines(const TRecordingExport& e) {
    auto from = std::find(e.log.begin(), e.log.end(), "BeginDataRow");
    std::vector<std::string> out;
    int rows = 0;
    for (auto it = from; it != e.log.end(); ++it) {
      out.push_back(*it);
      if (*it == "EndDataRow" && ++rows == 2) break;
    }
    return out;
  }
};

TEST_F(BandExportFixture, EveryLineOfTheBandIsFilledUpWithFillerCells) {
  ASSERT_EQ(band->GetColCount(), 4);
  TRecordingExport e;
  e.Grid = grid;
  e.Execute();
  EXPECT_EQ(e.ExportLineCount, 2);
  EXPECT_EQ(band->ExportCellCount, 3);
  EXPECT_EQ(FirstRowLines(e),
            (std::vector<std::string>{"BeginDataRow", "BeginBand", "BeginCell Region", "Text North", "EndCell Region",
                                      "BeginCell Product", "Text Apples", "EndCell Product", "BeginCell Amount",
                                      "Text 0", "EndCell Amount", "EndBand", "EndDataRow", "BeginDataRow",
                                      "BeginBand", "BeginCell Region2", "Text North", "EndCell Region2",
                                      "BeginCell Product", "Data Product", "EndCell Product", "BeginCell Amount",
                                      "Data Amount", "EndCell Amount", "EndBand", "EndDataRow"}));
  // Two caption lines of the column caption row come before the data.
  EXPECT_EQ(e.Count("BeginCaptionRow"), 2);
  EXPECT_EQ(e.Count("EndCaptionRow"), 2);
  EXPECT_EQ(e.Count("Text Region"), 1);  // the caption cells carry the captions
  EXPECT_EQ(e.Count("Text Region2"), 1);
  EXPECT_EQ(e.Count("BeginDataRow"), 12);
}

// A walk of another exporter from inside a cell hook (one that exports only the selected column)
// leaves the outer walk's columns as they were: every cell of every line still goes out.
TEST_F(BandExportFixture, ANestedWalkOfAnotherSelectionLeavesTheOuterColumns) {
  grid->Column(1)->SelectedCells.push_back(grid->DataRows->Items(0));
  struct TNesting : TRecordingExport {
    int nested = 0;
    std::vector<std::string> inner;
    void BeginCell(TobgRow* r, TobgCol* c, const TobCellStyle& s) override {
      TRecordingExport::BeginCell(r, c, s);
      if (nested++ != 0) return;
      TRecordingExport e;
      e.Grid = Grid;
      e.SetExportAll(false);
      ExportGridTo(*Grid, e);
      for (const std::string& l : e.log)
        if (l.rfind("BeginCell ", 0) == 0) inner.push_back(l);
    }
  };
  TRecordingExport plain;
  plain.Grid = grid;
  plain.Execute();
  TNesting e;
  e.Grid = grid;
  e.Execute();
  EXPECT_EQ(e.log, plain.log);
  ASSERT_FALSE(e.inner.empty());
  EXPECT_EQ(std::count(e.inner.begin(), e.inner.end(), "BeginCell Product"), long(e.inner.size()));
}

TEST_F(BandExportFixture, CaptionRowOutsideTheKindsIsLeftOut) {
  TRecordingExport e;
  e.Grid = grid;
  e.RowKinds = TobRowKinds(e.RowKinds & ~RowKindBit(rkGroupRoot));
  e.Execute();
  EXPECT_EQ(e.Count("BeginCaptionRow"), 0);
  EXPECT_EQ(e.Count("BeginDataRow"), 12);
}

TEST_F(BandExportFixture, FillerCellsAskTheExporterFirst) {
  struct TPicky : TRecordingExport {
    bool AcceptsCell(TobgRow*, TobgCol*) override { return false; }
  } e;
  e.Grid = grid;
  e.Execute();
  EXPECT_EQ(e.Count("Data Product"), 1);        // only the report footer's own empty cell
  EXPECT_EQ(e.Count("BeginCell Region2"), 8);  // six data rows, a caption line and the footer
}

TEST(GridExportCluster, ThreeGridsAreConsecutiveTablesAndTheClipboardSeesOne) {
  TGroupHost h1, h2, h3;
  auto s = grouptest::MakeSalesStorage(3);
  TGroupGrid* grids[] = {&h1.MakeGrid(), &h2.MakeGrid(), &h3.MakeGrid()};
  for (TGroupGrid* g : grids) g->Open(*s, {u"Region", u"Product", u"Amount"});
  ASSERT_TRUE(grids[0]->JoinSyncCluster(*grids[1]));
  ASSERT_TRUE(grids[0]->JoinSyncCluster(*grids[2]));
  ASSERT_NE(grids[0]->SyncCluster, nullptr);
  ASSERT_EQ(grids[0]->SyncCluster->Members().size(), 3u);
  TRecordingExport e;
  e.Grid = grids[0];
  e.Execute();
  EXPECT_EQ(e.Tables(), (std::vector<std::string>{"BeginTable T", "EndTable F", "BeginTable F", "EndTable F",
                                                  "BeginTable F", "EndTable T"}));
  EXPECT_EQ(e.Count("BeginDataRow"), 9);
  for (TGroupGrid* g : grids) EXPECT_NE(g->State, gsSaving);
  // Each table's hooks see the grid the table comes from; the export's own grid comes back.
  struct TTableGrids : TRecordingExport {
    std::vector<TobCustomDBGrid*> atBegin, atEnd, atRow;
    TobCustomDBGrid* atExportEnd = nullptr;
    void BeginTable(bool) override { atBegin.push_back(Grid); }
    void EndTable(bool) override { atEnd.push_back(Grid); }
    void BeginDataRow(TobgRow* row) override {
      if (atRow.size() < atBegin.size()) atRow.push_back(row->Grid() == Grid ? Grid : nullptr);
    }
    void EndExport() override { atExportEnd = Grid; }
  } t;
  t.Grid = grids[0];
  t.Execute();
  const std::vector<TobCustomDBGrid*> members = grids[0]->SyncCluster->Members();
  EXPECT_EQ(t.atBegin, members);
  EXPECT_EQ(t.atEnd, members);
  EXPECT_EQ(t.atRow, members);
  EXPECT_EQ(t.atExportEnd, grids[0]);
  EXPECT_EQ(t.Grid, grids[0]);
  TRecordingExport clip;
  clip.clipboard = true;
  clip.Grid = grids[1];
  clip.Execute();
  EXPECT_EQ(clip.Tables(), (std::vector<std::string>{"BeginTable T", "EndTable T"}));
  EXPECT_EQ(clip.Count("BeginDataRow"), 3);
}

// A data file's cells go out with the texts the grid gives them one call at a time: stored and
// calculated, 8-bit and wide, nulls, a display format, the text event, a column that uses wide
// text, and only the selected cells when not everything is exported.
TEST(GridExportOfAFile, DataCellsGoOutWithTheGridsOwnTexts) {
  StartupDatafileLibrary();
  TGroupHost host;
  TMemoryStream file;
  {
    TDozoWriter w(&file, deUtf8);
    w.AddFieldDef("I", dzInteger);
    w.AddFieldDef("S", dzString);
    w.AddFieldDef("W", dzWideString);
    w.AddFieldDef("F", dzFloat);
    w.AddFieldDef("Twice", u"I * 2");
    w.AddFieldDef("Text", u"W");
    w.WriteHeader();
    const char* ansi[] = {"North", "caf\xe9", "\x81"};
    const char16_t* wide[] = {u"plain", u"\u00e9t\u00e9", u"\u65e5"};
    for (int r = 0; r < 3; ++r) {
      w.AddInteger(r * 7 - 3);
      w.AddString(ansi[r]);
      w.AddWideString(wide[r]);
      w.AddFloat(r * 0.5);
      w.PostRecord();
    }
    for (int f = 0; f < 4; ++f) w.AddNull();
    w.PostRecord();
    w.Close();
  }
  file.SetPosition(0);
  TDozoReader reader(&file, nullptr, nullptr, nullptr, TDozoReaderDialogs{});
  TGroupGrid& grid = host.MakeGrid();
  grid.Open(reader, {u"I", u"S", u"W", u"F", u"Twice", u"Text"});
  grid.Column(3)->Format.Format = u"0.00";
  grid.Column(0)->Format.Prefix = u"# ";
  grid.Column(2)->UseWideText = true;
  grid.OnGetCellAnsiText = [](TobCustomDBGrid&, TobgCol* col, TobgRow*, AnsiString& text) {
    if (col->GetCaption() == u"S") text += "!";
  };
  // What the grid gives each data cell, in the walk's order.
  const auto expected = [&] {
    std::vector<std::string> out;
    for (int32_t r = 0; r < grid.DataRows->Count(); ++r) {
      TobgRow* row = grid.DataRows->Items(r);
      for (int32_t c = 0; c < 6; ++c) {
        TobgColumn* col = grid.Column(c);
        const std::string name = Narrow(col->GetCaption());
        if (grid.IsCellEmpty(row, col)) {
          out.push_back("Data " + name);
        } else if (col->UseWideText || col->GetFieldKind() != 0) {
          WideString w;
          grid.GetCellWideText(row, col, w);
          out.push_back("Text " + WideToAnsi(w));
        } else {
          AnsiString a;
          grid.GetCellText(row, col, a);
          out.push_back("Text " + a);
        }
      }
    }
    return out;
  };
  const auto exported = [&](bool all) {
    TRecordingExport e;
    e.Grid = &grid;
    e.SetExportAll(all);
    e.Execute();
    std::vector<std::string> out;  // the data rows' cells
    bool inData = false;
    for (const std::string& l : e.log) {
      if (l == "BeginDataRow" || l == "EndDataRow") inData = l == "BeginDataRow";
      if (inData && (l.rfind("Text ", 0) == 0 || l.rfind("Data ", 0) == 0)) out.push_back(l);
    }
    return out;
  };
  const std::vector<std::string> all = exported(true);
  EXPECT_EQ(all, expected());
  // Spot checks of the comparison's own side.
  ASSERT_EQ(all.size(), 24u);
  EXPECT_EQ(all[0], "Text # -3");
  EXPECT_EQ(all[7], "Text caf\xe9!");
  EXPECT_EQ(all[9], "Text 0.50");
  EXPECT_EQ(all[13], "Text \x81!");
  EXPECT_EQ(all[17], "Text ?");
  EXPECT_EQ(all[18], "Data I");
  // An exporter that wants values gets each cell's typed value, a text field's as wide text.
  const auto expectedValues = [&] {
    std::vector<std::string> out;
    for (int32_t r = 0; r < grid.DataRows->Count(); ++r) {
      TobgRow* row = grid.DataRows->Items(r);
      for (int32_t c = 0; c < 6; ++c) {
        TobgColumn* col = grid.Column(c);
        if (grid.IsCellEmpty(row, col)) {
          out.push_back("Data " + Narrow(col->GetCaption()));
        } else if (col->GetFieldKind() == 1 || col->GetFieldKind() == 2) {
          out.push_back("Value type 8");
        } else {
          TDozoVariant v;
          col->GetCellValue(*row, v);
          out.push_back("Value type " + std::to_string(v.DataType));
        }
      }
    }
    return out;
  };
  const auto exportedValues = [&](bool all) {
    TRecordingExport e;
    e.Grid = &grid;
    e.values = true;
    e.SetExportAll(all);
    e.Execute();
    std::vector<std::string> out;
    bool inData = false;
    for (const std::string& l : e.log) {
      if (l == "BeginDataRow" || l == "EndDataRow") inData = l == "BeginDataRow";
      if (inData && (l.rfind("Value ", 0) == 0 || l.rfind("Data ", 0) == 0)) out.push_back(l);
    }
    return out;
  };
  const std::vector<std::string> values = exportedValues(true);
  EXPECT_EQ(values, expectedValues());
  ASSERT_EQ(values.size(), 24u);
  EXPECT_EQ(values[0], "Value type " + std::to_string(int(dzInteger)));
  EXPECT_EQ(values[2], "Value type 8");
  EXPECT_EQ(values[23], "Data Text");
  // The widths measured for the columns are those of the texts the grid shows, events included.
  for (int32_t c = 0; c < 6; ++c) {
    TobgColumn* col = grid.Column(c);
    if (col->UseWideText || col->HoldsWideText()) continue;
    int32_t widest = 0;
    for (int32_t r = 0; r < grid.DataRows->Count(); ++r) {
      TobgRow* row = grid.DataRows->Items(r);
      AnsiString a;
      grid.GetCellText(row, col, a);
      if (!a.empty()) widest = std::max(widest, grid.MeasureCellTextWidth(row, col, 0, AnsiToWide(a)));
    }
    col->DataWidthsInvalid = true;
    col->WidestData = 0;
    col->LongestData = 0;
    col->CalcDataWidth(false);
    EXPECT_EQ(col->WidestData, widest) << Narrow(col->GetCaption());
  }
  grid.Column(1)->SelectedCells.push_back(grid.DataRows->Items(1));
  grid.Column(4)->SelectedCells.push_back(grid.DataRows->Items(2));
  // Only the rows and columns that hold a selected cell, and only those cells with their text.
  EXPECT_EQ(exported(false), (std::vector<std::string>{"Text caf\xe9!", "Data Twice", "Data S", "Text 22"}));
  EXPECT_EQ(exportedValues(false), (std::vector<std::string>{"Value type " + std::to_string(int(dzString)),
                                                             "Data Twice", "Data S",
                                                             "Value type " + std::to_string(int(dzInteger))}));
}

}  // namespace
}  // namespace dozo
