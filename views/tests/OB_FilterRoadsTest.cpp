// The grid's and the pivot's filters decide runs of records at a time where the formula allows
// it: what they accept must stay what the filter accepts record by record, for every kind of
// condition a column builds, typed formulas, nulls and multi-values.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "DBGridTestHost.h"
#include "DatafileStartup.h"
#include "OB_BatchEval.h"
#include "OB_CrossTab.h"
#include "OB_CrossTabBars.h"
#include "OB_CustFilter.h"
#include "OB_Evaluator.h"
#include "OB_ExprParser.h"
#include "OB_Filter.h"
#include "OB_GridDataRows.h"
#include "RtlTempFolder.h"
#include "SRF_Reader.h"
#include "SRF_Writer.h"

namespace dozo {
namespace {

using dbgridtest::BindStorage;
using dbgridtest::ColumnByCaption;
using dbgridtest::TDBGridHost;

constexpr int32_t kRows = 2600;  // more than two batches
const std::vector<WideString> kCaptions{u"A", u"B", u"C", u"S", u"W", u"Z", u"M"};

// The second file also holds D, nearly distinct ANSI texts with nulls and empty texts.
const std::vector<WideString> kCodedCaptions{u"A", u"B", u"C", u"S", u"W", u"Z", u"M", u"D"};

// Integers and floats with nulls, ANSI and wide texts with nulls and empty texts, mixed case and letters outside
// ASCII, a column of nulls only and a multi-value text column (some records without items). The texts are stored
// as references into a dictionary per field (a multi-value field codes every text of the file). With coded, the
// writer is told so before any field, and D is added.
std::string WriteFile(bool coded) {
  const std::string path =
      PrivateTempFolder() + "/filter-roads-" + (coded ? "coded-" : "") + std::to_string(::getpid()) + ".dozo";
  auto w = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf8);
  if (coded) w->SetIndexed(true);
  w->AddFieldDef("A", dzInteger);
  w->AddFieldDef("B", dzInteger);
  w->AddFieldDef("C", dzFloat);
  w->AddFieldDef("S", dzString);
  w->AddFieldDef("W", dzWideString);
  w->AddFieldDef("Z", dzInteger);
  w->AddFieldDef("M", dzMvString);
  if (coded) w->AddFieldDef("D", dzString);
  w->WriteHeader();
  const char* ansi[] = {"Item 42 x", "ITEM 4 2", "caf\xe9 42", "\xc4\xd6 42", "", "item 042", "x"};
  const char16_t* wide[] = {u"Item 42 x", u"ITEM 4 2", u"stra\u00dfe 42", u"\u00c4\u00d6 42\u00fc", u"", u"item 042", u"x"};
  for (int32_t r = 0; r < kRows; ++r) {
    auto addInt = [&](bool null, int32_t v) { null ? w->AddNull() : w->AddInteger(v); };
    addInt(r % 7 == 0, (r * 37) % 1000 - 500);
    addInt(r % 5 == 0, r % 13 - 6);
    if (r % 2) w->AddNull();
    else w->AddFloat(r % 89 == 0 ? 0.0 : r * 0.25 - 100);
    if (r % 4 == 0) w->AddNull();
    else w->AddString(ansi[r % 7]);
    if (r % 3 == 0) w->AddNull();
    else w->AddWideString(wide[r % 7]);
    w->AddNull();
    if (r % 5 == 1) {
      w->AddNull();
    } else {
      TDozoVariant v;
      v.IsNull = false;
      v.DataType = dzMvString;
      TDozoMvVarArray items;
      for (int32_t i = 0; i < r % 3; ++i) {
        TDozoMvVariant item;
        item.IsNull = false;
        item.AsString = i == 0 ? ansi[r % 7] : "42";
        items.push_back(item);
      }
      v.SetItems(std::move(items));
      w->AddDozoVariant(v);
    }
    if (coded) {
      if (r % 11 == 0) w->AddNull();
      else w->AddString(r % 13 == 0 ? std::string() : (r % 2 ? "Item " : "item ") + std::to_string(r * 7919 % 100003));
    }
    w->PostRecord();
  }
  w->Close();
  return path;
}

// What a call gives: its result, or the class and message of what it raised.
std::string Outcome(const std::function<std::string()>& f) {
  try {
    return f();
  } catch (const Exception& e) {
    return std::string("raised ") + typeid(e).name() + ": " + e.what();
  }
}

class FilterRoadsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartupDatafileLibrary();
    StartupEvaluatorFunctions();
    path_ = WriteFile(false);
    codedPath_ = WriteFile(true);
  }
  static void TearDownTestSuite() {
    std::filesystem::remove(path_);
    std::filesystem::remove(codedPath_);
  }

  void SetUp() override { Open(path_, kCaptions); }
  // The grid over a fresh reader of the file; the reader.
  TDozoReader& Open(const std::string& path, const std::vector<WideString>& captions) {
    host_.reset();
    host_ = std::make_unique<TDBGridHost>(640, 400, false);
    std::unique_ptr<TDozoReader> reader = TDozoReader::CreateFromFile(Utf8ToWide(path));
    TDozoReader& r = *reader;
    BindStorage(Grid(), std::move(reader), captions);
    captions_ = captions;
    return r;
  }
  void TearDown() override { host_.reset(); }

  TobDBGrid& Grid() { return host_->Grid(); }
  TobgColumn& Column(const WideString& caption) {
    TobgColumn* c = ColumnByCaption(Grid(), caption);
    EXPECT_TRUE(c) << WideToUtf8(caption);
    return *c;
  }
  TobFunctionPtr Parse(const WideString& text) {
    TobExprParser parser;
    InstallGridReferences(parser, Grid());
    return parser.Parse(text);
  }

  // Every condition the columns build (each operator over a few texts, both cases), then typed
  // formulas over the columns.
  struct TCase {
    std::string Name;
    TobFunctionPtr Func;
  };
  std::vector<TCase> Cases() {
    std::vector<TCase> out;
    for (const WideString& caption : captions_) {
      TobgColumn& c = Column(caption);
      for (int32_t op = 0; op < TobCustomFilter::OperatorCount; ++op)
        for (const WideString& text : {WideString(u"42"), WideString(u"item"), WideString(u"3"), WideString(),
                                       WideString(u"x"), WideString(u"Item 42 x"), WideString(u"\u00c4\u00d6 42")})
          for (bool caseSensitive : {false, true}) {
            TobFunctionPtr f;
            try {
              f = c.CreateCondition(op, caseSensitive, text);
            } catch (const Exception&) {
              continue;  // a text that is no value of the column's type
            }
            if (!f) continue;
            out.push_back({WideToUtf8(caption) + " op " + std::to_string(op) + " '" + WideToUtf8(text) + "'" +
                               (caseSensitive ? " cs" : ""),
                           std::move(f)});
          }
    }
    for (const char16_t* text : {u"A + B * 2 > C", u"A * B >= 10", u"A - B < C / 2", u"(A > 3) and not (B < 0)",
                                 u"A > 3 or B < -2", u"Z + A > 0", u"Z > 1", u"A + Z * 2 > C", u"not (C <= A)"})
      out.push_back({WideToUtf8(text), Parse(text)});
    return out;
  }

  std::unique_ptr<TDBGridHost> host_;
  std::vector<WideString> captions_;
  static std::string path_, codedPath_;
};
std::string FilterRoadsTest::path_;
std::string FilterRoadsTest::codedPath_;

// Row by row up to the first error, as the run must answer for the same records.
void ExpectSameDecisions(TobFilter& filter, int32_t first, int32_t count, const std::string& what) {
  std::vector<uint8_t> want;
  std::string wantError;
  for (int32_t r = first; r < first + count && wantError.empty(); ++r) {
    const std::string o = Outcome([&] { return std::string(filter.Accepts(r, WholeValuePosition) ? "1" : "0"); });
    if (o.size() == 1) want.push_back(o == "1");
    else wantError = o;
  }
  std::vector<uint8_t> got(static_cast<size_t>(count), 7);
  const std::string o = Outcome([&] {
    filter.AcceptRows(first, count, got.data());
    return std::string();
  });
  if (!wantError.empty()) {
    EXPECT_EQ(o, wantError) << what;
    return;
  }
  EXPECT_EQ(o, "") << what;
  EXPECT_EQ(got, want) << what;
}

TEST_F(FilterRoadsTest, RunsOfRecordsAnswerAsRecordByRecordForEveryCondition) {
  int32_t cases = 0;
  for (TCase& c : Cases()) {
    TobFilter filter(nullptr);
    filter.SetFunction(std::move(c.Func));
    ExpectSameDecisions(filter, 0, kRows, c.Name);
    ExpectSameDecisions(filter, 1001, 1100, c.Name + " from 1001");
    ++cases;
  }
  EXPECT_GT(cases, 300);
}

// Texts stored as dictionary references are decided once per reference: every condition over a
// text column answers as record by record, with the columns loaded and read from the rows, over
// few distinct texts and nearly distinct ones.
TEST_F(FilterRoadsTest, DictionaryCodedTextsAnswerAsRecordByRecord) {
  std::vector<uint64_t> codes;
  // The first file's texts are coded too: every test of it takes the same road.
  EXPECT_TRUE(Grid().Reader()->ReadCodes(3, 0, 10, codes));
  EXPECT_TRUE(Grid().Reader()->ReadCodes(4, 0, 10, codes));
  for (bool loaded : {false, true}) {
    TDozoReader& r = Open(codedPath_, kCodedCaptions);
    const std::vector<int32_t> texts{3, 4, 7};  // S, W, D
    if (loaded) r.LoadColumns(texts);
    for (int32_t f : texts) EXPECT_TRUE(r.ReadCodes(f, 0, kRows, codes)) << f;
    EXPECT_FALSE(r.ReadCodes(0, 0, 10, codes));  // an integer
    EXPECT_FALSE(r.ReadCodes(6, 0, 10, codes));  // a multi-value
    int32_t cases = 0;
    for (TCase& c : Cases()) {
      if (c.Name.rfind("S ", 0) != 0 && c.Name.rfind("W ", 0) != 0 && c.Name.rfind("D ", 0) != 0) continue;
      const std::string what = c.Name + (loaded ? " loaded" : "");
      TobFilter filter(nullptr);
      filter.SetFunction(std::move(c.Func));
      ExpectSameDecisions(filter, 0, kRows, what);
      ExpectSameDecisions(filter, 1001, 1100, what + " from 1001");
      ++cases;
    }
    EXPECT_GT(cases, 100);
  }
}

// The conditions a user types most take the batch road over the grid's cell references.
TEST_F(FilterRoadsTest, CellReferencesOfStoredNumbersAndTextsCompileToBatches) {
  auto compiles = [&](TobFunctionPtr f) { return f && TobBatchProgram::CompileFilter(*f) != nullptr; };
  EXPECT_TRUE(compiles(Parse(u"A + B * 2 > C")));
  EXPECT_TRUE(compiles(Parse(u"(A > 3) and not (B < 0)")));
  for (const char16_t* caption : {u"S", u"W"}) {
    EXPECT_TRUE(compiles(Column(caption).CreateCondition(4, false, u"42"))) << WideToUtf8(caption);
    EXPECT_TRUE(compiles(Column(caption).CreateCondition(5, true, u"item"))) << WideToUtf8(caption);
    EXPECT_TRUE(compiles(Column(caption).CreateCondition(0, false, u"x"))) << WideToUtf8(caption);  // equal
    EXPECT_TRUE(compiles(Column(caption).CreateCondition(1, false, u"x"))) << WideToUtf8(caption);  // not equal
  }
  EXPECT_TRUE(compiles(Column(u"A").CreateCondition(6, false, u"3")));  // greater than
  EXPECT_TRUE(compiles(Column(u"C").CreateCondition(9, false, u"3")));  // lesser or equal
  // A formatted text shows other characters than it holds: left to the tree.
  Column(u"S").Format.Prefix = u"#";
  EXPECT_FALSE(compiles(Column(u"S").CreateCondition(4, false, u"42")));
  // Multi-values are decided item by item by the tree.
  EXPECT_FALSE(compiles(Column(u"M").CreateCondition(4, false, u"42")));
  EXPECT_FALSE(compiles(Column(u"M").CreateCondition(0, false, u"42")));
}

// Through the grid's own filter command: each row is rejected exactly when the filter rejects
// its record at the column's position (the multi-value column item by item too).
TEST_F(FilterRoadsTest, TheGridRejectsTheRowsTheFilterRejects) {
  struct TApplied {
    const char16_t* Column;
    int32_t Operator;
    const char16_t* Text;
    uint8_t Mode;
  };
  const TApplied cases[] = {{u"S", 4, u"42", 255}, {u"W", 5, u"item", 255}, {u"A", 6, u"3", 255},
                            {u"Z", 6, u"3", 255},  {u"M", 4, u"42", 255},   {u"M", 4, u"42", 1}};
  for (const TApplied& a : cases) {
    SCOPED_TRACE(WideToUtf8(a.Column) + " " + std::to_string(a.Operator) + " mode " + std::to_string(a.Mode));
    TobgColumn& c = Column(a.Column);
    c.MvDisplay = a.Mode == 255 ? WholeValuePosition : EveryItemPosition;
    c.Filter->SetFunction(c.CreateCondition(a.Operator, false, a.Text));
    TobFilter check(nullptr);
    check.SetFunction(c.Filter->Func->Clone());
    int32_t rejected = 0;
    for (int32_t i = 0; i < Grid().DataRows->Count(); ++i) {
      auto* row = dynamic_cast<TobgDataRow*>(Grid().DataRows->Bar(i));
      ASSERT_TRUE(row);
      const bool accepts = check.Accepts(row->RecordNo, c.MvDisplay);
      EXPECT_EQ(row->IsFilteredOut(), !accepts) << row->RecordNo;
      rejected += !accepts;
    }
    EXPECT_GT(rejected, 0);
    c.Filter->Clear();
  }
  // A typed formula as a named filter of the grid.
  TobFilter* named = Grid().NamedFilters.GetItem(Grid().NamedFilters.Add(std::make_unique<TobFilter>(&Grid())));
  named->SetFunction(Parse(u"A + B * 2 > C"));
  Grid().ApplyFilter(nullptr, *named);
  TobFilter check(nullptr);
  check.SetFunction(Parse(u"A + B * 2 > C"));
  for (int32_t i = 0; i < Grid().DataRows->Count(); ++i) {
    auto* row = dynamic_cast<TobgDataRow*>(Grid().DataRows->Bar(i));
    EXPECT_EQ(row->IsFilteredOut(), !check.Accepts(row->RecordNo, WholeValuePosition)) << row->RecordNo;
  }
}

// The pivot's filter keeps the records the filter accepts, on a column, a row field and the
// multi-value column item by item.
TEST_F(FilterRoadsTest, ThePivotIncludesTheRecordsTheFilterAccepts) {
  std::unique_ptr<TobCrossTabGrid> grid(CreateGrid<TobCrossTabGrid>(nullptr));
  grid->SetSourceData(TDozoReader::CreateFromFile(Utf8ToWide(path_)), {"A", "B", "C", "S", "W", "Z", "M"});
  grid->SetDesign({"M"}, {"S"});
  grid->DefineData("A", obtkSum, 0, 0, 0);
  struct TApplied {
    const char* Field;
    int32_t Operator;
    const char16_t* Text;
  };
  for (bool itemWise : {false, true}) {
    grid->FindDataColumn("M")->MvDisplay = itemWise ? EveryItemPosition : WholeValuePosition;
    const TApplied cases[] = {{"W", 4, u"42"}, {"S", 5, u"item"}, {"C", 7, u"3"}, {"M", 4, u"42"}, {"Z", 4, u"1"}};
    for (const TApplied& a : cases) {
      SCOPED_TRACE(std::string(a.Field) + " " + std::to_string(a.Operator) + (itemWise ? " item-wise" : ""));
      TobgColumn* c = grid->FindDataColumn(a.Field);
      ASSERT_TRUE(c);
      grid->SetColumnFilter(a.Field, c->CreateCondition(a.Operator, false, a.Text));
      TobFilter* f = grid->GetColumnFilter(*c);
      ASSERT_TRUE(f);
      grid->ApplyFilter(*c, *f);
      TobFilter check(nullptr);
      check.SetFunction(f->Func->Clone());
      const bool byItems = itemWise && std::string(a.Field) == "M";
      for (int32_t r = 0; r < kRows; ++r)
        EXPECT_EQ(grid->IsRecordIncluded(r), check.Accepts(r, byItems ? EveryItemPosition : WholeValuePosition)) << r;
      grid->SetColumnFilter(a.Field, nullptr);
      grid->ApplyFilter(*c, *grid->GetColumnFilter(*c));
    }
  }
  // A typed formula over the pivot's source columns.
  TobExprParser parser;
  parser.OnIdentifier = [&](TobExprParser&, const WideString& name, TobFunctionPtr& node) {
    if (TobgColumn* s = grid->FindDataColumn(WideToAnsi(name))) node = MakeColumnReference(*s);
  };
  TobgColumn* a = grid->FindDataColumn("A");
  grid->SetColumnFilter("A", parser.Parse(u"A + B * 2 > C"));
  TobFilter* f = grid->GetColumnFilter(*a);
  grid->ApplyFilter(*a, *f);
  ASSERT_NE(TobBatchProgram::CompileFilter(*f->Func), nullptr);
  TobFilter check(nullptr);
  check.SetFunction(f->Func->Clone());
  int32_t included = 0;
  for (int32_t r = 0; r < kRows; ++r) {
    EXPECT_EQ(grid->IsRecordIncluded(r), check.Accepts(r, WholeValuePosition)) << r;
    included += grid->IsRecordIncluded(r);
  }
  EXPECT_GT(included, 0);
  EXPECT_LT(included, kRows);
}

// Without column fields the body rows' totals come from one pass over the records: each row's
// Sum and Count stay those of the records it holds (as its record set gives them), every total
// row's those of its members, before and after a filter.
TEST_F(FilterRoadsTest, APivotWithoutColumnFieldsTotalsTheRecordsOfEachRow) {
  std::unique_ptr<TobCrossTabGrid> grid(CreateGrid<TobCrossTabGrid>(nullptr));
  grid->SetSourceData(TDozoReader::CreateFromFile(Utf8ToWide(path_)), {"A", "B", "C", "S", "W", "Z", "M"});
  grid->SetDesign({"S", "B"}, {});
  const int32_t sum = grid->DefineData("C", obtkSum, 0, 0, 0);
  const int32_t count = grid->DefineData("C", obtkCount, 0, 0, 1);
  std::unique_ptr<TDozoReader> source = TDozoReader::CreateFromFile(Utf8ToWide(path_));
  auto value = [&](int32_t r) { return source->GetValue(r, 2, WholeValuePosition); };
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    double allSum = 0;
    int32_t allCount = 0, bodies = 0;
    // Depth first: a total row's figures are its members' together.
    std::function<std::pair<double, int32_t>(TctGenericRow&)> walk = [&](TctGenericRow& row) -> std::pair<double, int32_t> {
      double s = 0;
      int32_t n = 0;
      if (auto* body = dynamic_cast<TctBodyRow*>(&row)) {
        ++bodies;
        body->RecordTree->ForEachTriple([&](int32_t record, int32_t level, int32_t) {
          if (level == 1 && grid->IsRecordIncluded(record))
            if (const TDozoVariant v = value(record); !v.IsNull) {
              s += v.AsDouble();
              ++n;
            }
          return true;
        });
      } else {
        for (auto& c : static_cast<TctTotalRow&>(row).Children) {
          const auto [cs, cn] = walk(*c);
          if (c->Counts()) {
            s += cs;
            n += cn;
          }
        }
      }
      TctTotal* t = grid->GetTotal(row, *grid->GrandTotalColumn, count);
      TctTotal* u = grid->GetTotal(row, *grid->GrandTotalColumn, sum);
      EXPECT_TRUE(t && u);
      if (t && u) {
        EXPECT_EQ(t->Count, n);
        EXPECT_DOUBLE_EQ(n ? DozoVariantToVariant(u->Sum).AsDouble() : 0.0, s);
      }
      return {s, n};
    };
    const auto [s, n] = walk(*grid->GrandTotalRow);
    allSum = s;
    allCount = n;
    EXPECT_GT(bodies, 10);
    EXPECT_GT(allCount, 0);
    EXPECT_NE(allSum, 0);
  };
  check("all records");
  TobgColumn* a = grid->FindDataColumn("A");
  grid->SetColumnFilter("A", a->CreateCondition(6, false, u"3"));
  grid->ApplyFilter(*a, *grid->GetColumnFilter(*a));
  check("filtered");
}

// The demo sales file through the grid's own commands: for every column, conditions on values
// its cells hold (equal, contains, not contains, ordering), each row kept exactly when the filter
// accepts its record.
TEST(FilterRoadsDemoFile, GridFiltersOfTheSalesFileKeepTheRowsTheFilterAccepts) {
  StartupDatafileLibrary();
  StartupEvaluatorFunctions();
  TDBGridHost host(640, 300, false);
  TobDBGrid& g = host.Grid();
  g.SetDataFileName(Utf8ToWide(dbgridtest::DemoDataFile()));
  TDozoReader& reader = *g.Reader();
  for (int32_t f = 0; f < reader.GetFieldCount(); ++f) g.AddColumnForFieldDef(*reader.FieldDefs().GetItem(f))->ColIndex = f;
  g.LoadRows();
  const int32_t records = g.DataRows->Count();
  ASSERT_GT(records, 100);
  int32_t applied = 0;
  for (int32_t f = 0; f < reader.GetFieldCount(); ++f) {
    TobgColumn* c = g.FindColumnByFieldName(reader.FieldDefs().GetItem(f)->Name);
    if (!c) continue;
    // A text the column shows in a middle row: its value and a part of it.
    const WideString shown = AnsiToWide(reader.GetAsString(records / 2, f));
    if (shown.empty()) continue;
    for (int32_t op : {0, 4, 5, 6, 9}) {
      const WideString text = op == 4 || op == 5 ? shown.substr(0, std::max<size_t>(1, shown.size() / 2)) : shown;
      TobFunctionPtr func;
      try {
        func = c->CreateCondition(op, false, text);
      } catch (const Exception&) {
        continue;
      }
      if (!func) continue;
      SCOPED_TRACE(std::string(reader.FieldDefs().GetItem(f)->Name) + " op " + std::to_string(op) + " " + WideToUtf8(text));
      TobFilter check(nullptr);
      check.SetFunction(func->Clone());
      c->Filter->SetFunction(std::move(func));
      for (int32_t i = 0; i < records; ++i) {
        auto* row = dynamic_cast<TobgDataRow*>(g.DataRows->Bar(i));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->IsFilteredOut(), !check.Accepts(row->RecordNo, c->MvDisplay)) << row->RecordNo;
      }
      c->Filter->Clear();
      ++applied;
    }
  }
  EXPECT_GT(applied, 10);
}

}  // namespace
}  // namespace dozo
