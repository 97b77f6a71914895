// Carrying formula columns into other grids (the drop and clone answers) and formula summaries.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "DatafileStartup.h"
#include "GroupTestSupport.h"
#include "OBDBData.h"
#include "OB_Evaluator.h"
#include "OB_GridSummary.h"
#include "RtlTempFolder.h"
#include "SRF_Reader.h"
#include "SRF_Writer.h"

namespace dozo {
namespace {
using namespace dozo::grouptest;

template <class T, class... A>
TobFunctionPtr Make(A&&... args) {
  return std::make_unique<T>(std::forward<A>(args)...);
}

// A, B (integers) and Region over six records: A = 1..6, B = 2 * A, Region West/East alternating.
class MoveTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartupDatafileLibrary();
    StartupEvaluatorFunctions();
    path_ = PrivateTempFolder() + "/evaluator-move-" + std::to_string(::getpid()) + ".dozo";
    auto w = TDozoWriter::CreateFile(Utf8ToWide(path_), deUtf8);
    w->AddFieldDef("A", dzInteger);
    w->AddFieldDef("B", dzInteger);
    w->AddFieldDef("Region", dzString);
    w->WriteHeader();
    for (int32_t r = 0; r < 6; ++r) {
      w->AddInteger(r + 1);
      w->AddInteger(2 * (r + 1));
      w->AddString(r % 2 ? "East" : "West");
      w->PostRecord();
    }
    w->Close();
  }
  static void TearDownTestSuite() { std::filesystem::remove(path_); }

  void SetUp() override {
    reader = TDozoReader::CreateFromFile(Utf8ToWide(path_));
    source = &hostA.MakeGrid();
    source->Open(*reader, {u"A", u"B", u"Region"});
    fileTarget = &hostB.MakeGrid();
    // Another order of columns and other captions: references re-bind by field name.
    fileTarget->Open(*reader, {u"Erste", u"Zweite", u"Gebiet"});
    fileTarget->Column(0)->FieldName = "B";
    fileTarget->Column(1)->FieldName = "A";
    ram = std::make_unique<TobRAMStorage>();
    ram->SetFieldType(0, ftInteger);
    ramTarget = &hostC.MakeGrid();
    ramTarget->Open(*ram, {u"A"});
  }

  TobgComputableColumn& AddFormula(TGroupGrid& g, const AnsiString& name, TobFunctionPtr f) {
    auto* c = new TobgComputableColumn(&g, name, std::move(f));
    g.Cols.Add(c);
    return *c;
  }
  TobFunctionPtr Ref(TGroupGrid& g, int col) { return TobCellAsFloat::CreateForColumn(*g.Column(col)); }

  static inline std::string path_;
  std::unique_ptr<TDozoReader> reader;
  TGroupHost hostA, hostB, hostC;
  TGroupGrid* source = nullptr;
  TGroupGrid* fileTarget = nullptr;
  TGroupGrid* ramTarget = nullptr;
  std::unique_ptr<TobRAMStorage> ram;
};

TEST_F(MoveTest, DropAnswers) {
  auto& sum = AddFormula(*source, "Sum", Make<TobPlus>(Ref(*source, 0), Ref(*source, 1)));
  auto& running = AddFormula(*source, "RS", TobRunningSum::Create(*source->Column(0), nullptr));
  auto& overRunning = AddFormula(*source, "Over", TobCellAsFloat::CreateForColumn(running));
  auto& region = AddFormula(*source, "R", TobCellAsVariant::CreateForColumn(*source->Column(2)));
  fileTarget->Column(2)->FieldName = "Area";  // the target lacks the field Region
  struct Case {
    const char* name;
    TobgComputableColumn& col;
    TobCustomDBGrid* target;
    uint8_t answer;
  };
  const Case cases[] = {
      {"same grid", sum, source, 0},
      {"data-file target", sum, fileTarget, 0},
      {"target without a data file", sum, ramTarget, 1},
      {"statistic", running, fileTarget, 2},
      {"statistic in its own grid", running, source, 0},
      {"reads a statistic column", overRunning, fileTarget, 2},
      {"target lacks the field", region, fileTarget, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.col.DropDependency(c.target), c.answer) << c.name;
    EXPECT_EQ(c.col.CanDropInto(c.target), c.answer != 2) << c.name;
  }
  sum.Grouped = true;  // a grouped formula column gives its values
  EXPECT_EQ(sum.DropDependency(fileTarget), 1) << "grouped";
  EXPECT_FALSE(running.SummaryFormula);
  EXPECT_FALSE(TotalKindInSet(running.GetAllowedTotalKinds(), obtkFormula));
}

TEST_F(MoveTest, CloneRebindsByFieldNameOrCopiesValues) {
  // A * 10 + B
  auto& f = AddFormula(*source, "F",
                       Make<TobPlus>(Make<TobMultiply>(Ref(*source, 0), Make<TobFloatConst>(10.0)), Ref(*source, 1)));
  std::unique_ptr<TobgColumn> carried(f.CloneInto(fileTarget, reader.get(), true, 0));
  auto* fc = dynamic_cast<TobgComputableColumn*>(carried.get());
  ASSERT_NE(fc, nullptr);
  EXPECT_EQ(fc->FieldName, AnsiString("F"));
  EXPECT_EQ(fc->Evaluator().RecordCount, 6);
  // The target's column named A reads the file's second field: the reference follows the name.
  for (int32_t r = 0; r < 6; ++r)
    EXPECT_DOUBLE_EQ(fc->Evaluator().GetValue(r, 0, WholeValuePosition).AsDouble(), 2 * (r + 1) * 10 + (r + 1)) << r;

  // Into a grid without a data file: the values, for the visible rows only.
  source->Row(1)->SetVisible(false);
  std::unique_ptr<TobgColumn> values(f.CloneInto(ramTarget, nullptr, false, 0));
  ASSERT_NE(values, nullptr);
  EXPECT_EQ(dynamic_cast<TobgComputableColumn*>(values.get()), nullptr);
  ASSERT_EQ(values->Storage->GetRecordCount(), 5);
  EXPECT_DOUBLE_EQ(values->Storage->GetAsVariant(1, 0).AsDouble(), 36);  // record 2
  EXPECT_EQ(values->Caption, f.Caption);

  auto& running = AddFormula(*source, "RS", TobRunningSum::Create(*source->Column(0), nullptr));
  EXPECT_EQ(running.CloneInto(fileTarget, reader.get(), true, 0), nullptr);
}

TEST_F(MoveTest, FormulaSummaryIsTheFormulaOfTheTotals) {
  TobgColumn& a = *source->Column(0);
  TobgColumn& b = *source->Column(1);
  TobgColumn& region = *source->Column(2);
  source->GroupBy({&region});  // the grouped column moves first
  auto& ratio = AddFormula(*source, "Ratio", Make<TobDivide>(TobCellAsFloat::CreateForColumn(a),
                                                             TobCellAsFloat::CreateForColumn(b)));
  ASSERT_TRUE(ratio.SummaryFormula);
  EXPECT_TRUE(TotalKindInSet(ratio.GetAllowedTotalKinds(), obtkFormula));
  // Every group: Sum(A) / Sum(B); East holds A = 2, 4, 6 and B = 4, 8, 12 -> 12 / 24.
  a.TotalInfos.Add(MakeTotalInfoKey(region.Id, 0))->Request = MakeTotalRequest(obtkSum, -1);
  source->Root().ResetTotals();
  for (int g = 0; g < 2; ++g) {
    TobgSummary& footer = *source->Group(g)->Summaries.Items(0);
    TDozoVariant v;
    EvaluateFormulaTotal(ratio, footer, v);
    EXPECT_FALSE(v.IsNull);
    EXPECT_DOUBLE_EQ(v.AsDouble(), 0.5) << g;
    // Through the grid's formula total kind as well.
    TDozoVariant viaGrid;
    source->Group(g)->GetTotalDozoValue(ratio, MakeTotalRequest(obtkFormula, -1), viaGrid, &footer);
    EXPECT_DOUBLE_EQ(viaGrid.AsDouble(), 0.5);
  }
  // A column without formula totals answers "N/A".
  auto& running = AddFormula(*source, "RS", TobRunningSum::Create(a, nullptr));
  TDozoVariant na;
  try {
    EvaluateFormulaTotal(running, *source->Group(0)->Summaries.Items(0), na);
    ADD_FAILURE() << "no error";
  } catch (const EIncorrectTotalParams& e) {
    EXPECT_EQ(e.Message(), u"N/A");
  }
  EXPECT_TRUE(na.IsNull);
}

TEST_F(MoveTest, RunningSumRestartsPerGroupAndSkipsHiddenRows) {
  TobgColumn& a = *source->Column(0);
  TobgColumn& region = *source->Column(2);
  source->GroupBy({&region});
  auto& rs = AddFormula(*source, "RS", TobRunningSum::Create(a, &region));
  auto at = [&](int32_t record) { return rs.Evaluator().GetValue(record, 0, WholeValuePosition).AsDouble(); };
  // East (records 1, 3, 5: A = 2, 4, 6) comes first in ascending order, then West (1, 3, 5).
  EXPECT_DOUBLE_EQ(at(1), 2);
  EXPECT_DOUBLE_EQ(at(5), 12);
  EXPECT_DOUBLE_EQ(at(0), 1);
  EXPECT_DOUBLE_EQ(at(4), 9);
  source->Row(2)->SetVisible(false);  // West, A = 3
  rs.ResetFormula();
  EXPECT_TRUE(rs.Evaluator().GetValue(2, 0, WholeValuePosition).IsNull);
  EXPECT_DOUBLE_EQ(at(4), 6);
}

}  // namespace
}  // namespace dozo
