#include "OB_CrossTabDefs.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "CrossTabTestHost.h"
#include "GuiText.h"
#include "OB_CT_Func.h"
#include "OB_Filter.h"
#include "OB_Function.h"
#include "OB_ObjProps.h"

namespace dozo {
namespace {

using test::ColumnDef;
using test::TCrossTabTestHost;

class FixedMeasures {
 public:
  FixedMeasures() { SetDefaultTextMeasurer(std::make_shared<TFixedTextMeasurer>(7, 13, 3)); }
  ~FixedMeasures() { SetDefaultTextMeasurer(nullptr); }
};

class CrossTabDefsTest : public ::testing::Test {
 protected:
  void SetUp() override { StartupCTFunctions(); }
  FixedMeasures measures;
  TCrossTabTestHost host;
  TobCrossDataDefs defs;

  int32_t Add(const std::string& caption, int32_t line, int32_t position, bool visible = true,
              TobTotalKind kind = obtkSum) {
    return defs.Insert(ColumnDef(host, AnsiToWide(caption), kind, line, position, ctilTotalData, ftInteger, visible));
  }
  // "caption@line.position" per definition, hidden ones marked "-".
  std::string Order() const {
    std::string s;
    for (int32_t i = 0; i < defs.Count(); ++i) {
      const TobCrossDataDef& d = *defs[i];
      if (!s.empty()) s += " ";
      s += WideToAnsi(d.Source->Caption) + "@" + std::to_string(d.Line) + "." + std::to_string(d.Position);
      if (!d.Visible) s += "-";
    }
    return s;
  }
};

// ---- order -----------------------------------------------------------------------------------

TEST_F(CrossTabDefsTest, NewDefinitionAtTheSamePlaceGoesFirst) {
  Add("A", 0, 0);
  Add("B", 0, 0);
  EXPECT_EQ(Add("C", 0, 0), 0);
  EXPECT_EQ(Order(), "C@0.0 B@0.1 A@0.2");
  EXPECT_EQ(defs.LineCount, 1);
  EXPECT_EQ(defs.PositionCount, 3);
  EXPECT_EQ(defs.VisibleCount(), 3);
}

TEST_F(CrossTabDefsTest, LinesAreRenumberedWithoutGaps) {
  Add("A", 0, 0);
  Add("B", 1, 0);
  EXPECT_EQ(Add("N", 5, 0), 2);
  EXPECT_EQ(Order(), "A@0.0 B@1.0 N@2.0");
  EXPECT_EQ(defs.LineCount, 3);
  EXPECT_EQ(defs.PositionCount, 1);
  // A later position on an existing line goes after the ones before it.
  EXPECT_EQ(Add("P", 1, 1), 2);
  EXPECT_EQ(Order(), "A@0.0 B@1.0 P@1.1 N@2.0");
  EXPECT_EQ(defs.PositionCount, 2);
}

TEST_F(CrossTabDefsTest, DefinitionsSharingALineKeepSharingItAfterTheFirstLineGoes) {
  Add("A", 0, 0);
  Add("B", 1, 0);
  Add("C", 1, 1);
  defs.Delete(0);
  Add("D", 3, 0);
  EXPECT_EQ(Order(), "B@0.0 C@0.1 D@1.0");
}

TEST_F(CrossTabDefsTest, HiddenDefinitionsFollowTheVisibleOnes) {
  Add("H", 0, 0, false);
  Add("V", 7, 0);
  Add("W", 0, 0);
  EXPECT_EQ(Order(), "W@0.0 V@0.1 H@1.0-");
  EXPECT_EQ(defs.VisibleCount(), 2);
  EXPECT_EQ(defs.Hide(0), 1);
  EXPECT_EQ(Order(), "V@0.0 W@0.1- H@1.0-");
  EXPECT_EQ(defs.VisibleCount(), 1);
  EXPECT_EQ(defs.Show(2), 1);
  EXPECT_EQ(Order(), "V@0.0 H@1.0 W@2.0-");
  EXPECT_EQ(defs.VisibleCount(), 2);
  EXPECT_FALSE(defs[2]->Visible);
  // Hiding a hidden one changes nothing.
  EXPECT_EQ(defs.Hide(2), 2);
  EXPECT_THROW(defs.GetItem(3), EListError);
}

TEST_F(CrossTabDefsTest, AHiddenDefinitionOnAnEarlierLineStillFollowsTheVisibleOnes) {
  Add("A", 0, 0);
  Add("B", 1, 0);
  EXPECT_EQ(defs.Hide(0), 1);
  EXPECT_EQ(Order(), "B@0.0 A@1.0-");
  // Among the hidden ones the line decides again.
  EXPECT_EQ(Add("H", 0, 0, false), 1);
  EXPECT_EQ(Order(), "B@0.0 H@0.1- A@1.0-");
  EXPECT_EQ(defs.VisibleCount(), 1);
}

TEST_F(CrossTabDefsTest, RecountOfAnEmptyList) {
  defs.Recount();
  EXPECT_EQ(defs.LineCount, 0);
  EXPECT_EQ(defs.PositionCount, 1);
  EXPECT_EQ(defs.VisibleCount(), 0);
}

TEST_F(CrossTabDefsTest, SwapLinePosition) {
  auto d = ColumnDef(host, u"A", obtkSum, 2, 5);
  d->SwapLinePosition();
  EXPECT_EQ(d->Line, 5);
  EXPECT_EQ(d->Position, 2);
}

// ---- construction and names ------------------------------------------------------------------

TEST_F(CrossTabDefsTest, NamesOfColumnDefinitions) {
  struct Case {
    TobTotalKind kind;
    TctInterLeveling inter;
    TFieldType type;
    const char16_t* name;
  } cases[] = {
      {obtkSum, ctilTotalData, ftInteger, u"Sum_of_Amount"},
      {obtkPercentOf, ctilRow, ftFloat, u"Percent of_Amount_By_Row"},
      {obtkRunningSum, ctilOneColumnLevelAbove, ftFloat, u"Sum running through_Amount_By_Level"},
      {obtkRunningCount, ctilTotalData, ftFloat, u"Count running through_Amount"},
      {obtkRunningPercentOf, ctilRow, ftCurrency, u"Running percent of_Amount_By_Row"},
      // Only the running and percent kinds carry the inter-leveling.
      {obtkSum, ctilRow, ftInteger, u"Sum_of_Amount"},
      {obtkMin, ctilTotalData, ftDate, u"First_of_Amount"},
      {obtkMax, ctilTotalData, ftDateTime, u"Last_of_Amount"},
      {obtkMax, ctilTotalData, ftFloat, u"Max_of_Amount"},
      {obtkDistinctCount, ctilTotalData, ftString, u"Count distinct_of_Amount"},
  };
  for (const Case& c : cases) {
    auto d = ColumnDef(host, u"Amount", c.kind, 0, 0, c.inter, c.type);
    EXPECT_EQ(d->Name, c.name) << int(c.kind);
    EXPECT_EQ(d->GetTotalKind(), c.kind);
    EXPECT_EQ(d->GetInterLeveling(), c.inter);
  }
}

TEST_F(CrossTabDefsTest, ColumnDefinitionTakesTypeAndAlignmentByKind) {
  host.GridColor = 0x123456;
  auto sum = ColumnDef(host, u"Amount", obtkSum, 0, 0, ctilTotalData, ftFloat);
  EXPECT_EQ(sum->ValueType, ftFloat);
  EXPECT_EQ(sum->Alignment, 1);
  EXPECT_TRUE(sum->Numeric);
  EXPECT_TRUE(sum->DefaultColor);
  EXPECT_TRUE(sum->DefaultFont);
  EXPECT_EQ(sum->Color, 0x123456);
  auto count = ColumnDef(host, u"Name", obtkCount, 0, 0, ctilTotalData, ftString);
  EXPECT_EQ(count->ValueType, ftInteger);
  EXPECT_EQ(count->Alignment, 1);
  EXPECT_FALSE(count->Numeric);
  auto min = ColumnDef(host, u"Name", obtkMin, 0, 0, ctilTotalData, ftString);
  EXPECT_EQ(min->ValueType, ftString);
  EXPECT_EQ(min->Alignment, 0);
}

TEST_F(CrossTabDefsTest, FormulaDefinitionTakesTheFormulasType) {
  TobCrossDataDef f(host, std::make_unique<TobCT_Count>(u"Id", "Id"), u"Ids", 1, 2);
  EXPECT_TRUE(f.IsFormula());
  EXPECT_EQ(f.Name, u"Ids");
  EXPECT_EQ(f.GetTotalKind(), obtkFormula);
  EXPECT_EQ(f.ValueType, ftInteger);
  EXPECT_TRUE(f.Numeric);
  EXPECT_EQ(f.Alignment, 1);
  EXPECT_EQ(f.GetTotalValueType(), dzInteger);
  TobCrossDataDef text(host, std::make_unique<TobWideStringConst>(u"x"), u"T", 0, 0);
  EXPECT_TRUE(text.WideText);
  EXPECT_EQ(text.Alignment, 0);
  EXPECT_FALSE(text.Numeric);
}

TEST_F(CrossTabDefsTest, DestructionRemovesTheDefinitionsConditionFormats) {
  const TobCrossDataDef* raw;
  {
    auto d = ColumnDef(host, u"A", obtkSum);
    raw = d.get();
  }
  ASSERT_EQ(host.CondFormatsRemoved.size(), 1u);
  EXPECT_EQ(host.CondFormatsRemoved[0], raw);
}

TEST_F(CrossTabDefsTest, MultiValueColumnsTotalTheirItems) {
  TctSourceColumn s = test::SourceColumn(u"Tags", ftInteger);
  s.DozoType = dzMvFloat;
  TobCrossDataDef d(host, s, obtkSum, ctilTotalData, 0, 0, true);
  EXPECT_EQ(d.GetTotalValueType(), dzFloat);
}

// ---- references ------------------------------------------------------------------------------

TEST_F(CrossTabDefsTest, FindByTypeAndNameAndCountReferences) {
  Add("Amount", 0, 0, true, obtkSum);
  Add("Amount", 0, 1, true, obtkCount);
  defs.Insert(ColumnDef(host, u"Amount", obtkPercentOf, 0, 2, ctilRow));
  // Sum(Amount) / Count(Amount) and Sum(Amount) again; a reference nobody computes counts nowhere.
  auto formula = std::make_unique<TobDivide>(std::make_unique<TobCT_Sum>(u"Amount", "Amount"),
                                             std::make_unique<TobCT_Count>(u"Amount", "Amount"));
  defs.Insert(std::make_unique<TobCrossDataDef>(host, std::move(formula), u"Mean", 0, 3));
  defs.Insert(std::make_unique<TobCrossDataDef>(
      host,
      std::make_unique<TobPlus>(std::make_unique<TobCT_Sum>(u"Amount", "Amount"),
                                std::make_unique<TobCT_Sum>(u"Other", "Other")),
      u"Both", 0, 4));
  const int32_t sum = defs.FindByTypeAndName(MakeTotalType(obtkSum, 0), "Amount");
  const int32_t count = defs.FindByTypeAndName(MakeTotalType(obtkCount, 0), "Amount");
  ASSERT_GE(sum, 0);
  ASSERT_GE(count, 0);
  EXPECT_EQ(defs.FindByTypeAndName(MakeTotalType(obtkPercentOf, ctilRow), "Amount"), 2);
  EXPECT_EQ(defs.FindByTypeAndName(MakeTotalType(obtkPercentOf, 0), "Amount"), -1);  // both bytes
  EXPECT_EQ(defs.FindByTypeAndName(MakeTotalType(obtkSum, 0), "amount"), -1);        // case counts
  EXPECT_EQ(defs.FindByTypeAndName(MakeTotalType(obtkFormula, 0), ""), -1);          // no column
  const std::vector<int32_t> refs = defs.CountReferences();
  ASSERT_EQ(refs.size(), 5u);
  EXPECT_EQ(refs[static_cast<size_t>(sum)], 2);
  EXPECT_EQ(refs[static_cast<size_t>(count)], 1);
  EXPECT_EQ(refs[2] + refs[3] + refs[4], 0);
}

// ---- setters ---------------------------------------------------------------------------------

TEST_F(CrossTabDefsTest, SettersRecordUndoAndAskForRepaintOrRemeasure) {
  auto d = ColumnDef(host, u"A", obtkSum);
  d->SetAlignment(d->Alignment);  // equal: nothing
  EXPECT_TRUE(host.UndoRecorded.empty());
  d->SetAlignment(2);
  TobFormatRec f;
  f.Format = u"EUR =#,##0.00";
  d->SetFormat(f);
  d->SetFormat(d->Format);  // equal: nothing
  EXPECT_EQ(d->Format.Prefix, u"EUR =");
  EXPECT_EQ(d->Format.Format, u"#,##0.00");
  d->SetPrecision(d->GetPrecision());  // always recorded, no change
  d->SetPrecision(4);
  d->SetDisplayFormat(u"0.0000");
  EXPECT_EQ(d->GetDisplayFormat(), u"0.0000");
  EXPECT_EQ(d->Format.Prefix, u"EUR =");
  const std::vector<TctDataDefChange> undo{ctdcAlignment, ctdcFormat, ctdcPrecision, ctdcPrecision, ctdcFormat};
  ASSERT_EQ(host.UndoRecorded.size(), undo.size());
  for (size_t i = 0; i < undo.size(); ++i) EXPECT_EQ(host.UndoRecorded[i].first, undo[i]) << i;
  const std::vector<bool> remeasure{false, true, true, true};
  ASSERT_EQ(host.Changes.size(), remeasure.size());
  for (size_t i = 0; i < remeasure.size(); ++i) EXPECT_EQ(host.Changes[i].second, remeasure[i]) << i;
}

TEST_F(CrossTabDefsTest, ColourAndFontFollowTheGridUntilSetAndAfterReset) {
  auto d = ColumnDef(host, u"A", obtkSum);
  d->SetColor(0x0000FF);
  EXPECT_FALSE(d->DefaultColor);
  EXPECT_EQ(d->GetCellColor(nullptr, nullptr), 0x0000FF);
  host.DefaultCellColor = false;  // a cell with its own colour wins
  EXPECT_EQ(d->GetCellColor(nullptr, nullptr), host.CellBackColor);
  host.DefaultCellColor = true;
  EXPECT_FALSE(d->UsesDefaultColor(nullptr, nullptr));
  d->SetColor(host.GridColor);  // the grid colour is the default again
  EXPECT_TRUE(d->DefaultColor);
  EXPECT_EQ(d->GetCellColor(nullptr, nullptr), host.CellBackColor);
  d->SetColor(0x00FF00);
  d->ResetColor();
  d->ResetColor();  // already default: nothing
  EXPECT_TRUE(d->DefaultColor);
  EXPECT_EQ(d->Color, host.GridColor);

  TFont bold = host.GridFont;
  bold.SetStyle(fsBold);
  d->SetFont(bold);
  d->SetFont(bold);  // same: nothing
  EXPECT_FALSE(d->DefaultFont);
  EXPECT_TRUE(SameFont(d->GetCellFont(nullptr, nullptr), bold));
  EXPECT_FALSE(d->UsesDefaultFont(nullptr, nullptr));
  d->ResetFont();
  EXPECT_TRUE(d->DefaultFont);
  EXPECT_TRUE(SameFont(d->GetFont(), host.GridFont));
  EXPECT_TRUE(SameFont(d->GetCellFont(nullptr, nullptr), host.CellFont));
  const std::vector<TctDataDefChange> undo{ctdcColor, ctdcColor, ctdcColor, ctdcDefaultColor, ctdcFont,
                                           ctdcDefaultFont};
  ASSERT_EQ(host.UndoRecorded.size(), undo.size());
  for (size_t i = 0; i < undo.size(); ++i) EXPECT_EQ(host.UndoRecorded[i].first, undo[i]) << i;
}

TEST_F(CrossTabDefsTest, SnapshotRoundTrip) {
  auto d = ColumnDef(host, u"Amount", obtkPercentOf, 0, 0, ctilRow, ftFloat);
  auto plain = d->CreateProperties();
  auto* p = dynamic_cast<TobDataDefProperties*>(plain.get());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->FieldName, "Amount");
  EXPECT_EQ(p->TotalKind, obtkPercentOf);
  EXPECT_EQ(p->Flags, ctilRow);
  EXPECT_EQ(p->Text1, u"Percent of_Amount_By_Row");
  EXPECT_EQ(p->Color, static_cast<TColor>(kDefaultColorMarker));
  EXPECT_EQ(p->Font, nullptr);
  // Change everything, take a second snapshot, go back to the first and forward again.
  TobFormatRec f;
  f.Prefix = u"% =";
  f.Format = u"0.0";
  f.Precision = 1;
  d->SetFormat(f);
  d->SetAlignment(2);
  d->SetColor(0x00AA00);
  TFont big = host.GridFont;
  big.SetSize(20);
  d->SetFont(big);
  auto changed = d->CreateProperties();
  d->ApplyProperties(*plain);
  EXPECT_EQ(host.UpdateDepth, 0);
  EXPECT_EQ(host.UpdateBrackets, 1);
  EXPECT_TRUE(SameFormatRec(d->Format, p->Format));
  EXPECT_EQ(d->Alignment, p->Alignment);
  EXPECT_TRUE(d->DefaultColor);
  EXPECT_TRUE(d->DefaultFont);
  d->ApplyProperties(*changed);
  EXPECT_EQ(d->Format.Format, u"0.0");
  EXPECT_EQ(d->Format.Prefix, u"% =");
  EXPECT_EQ(d->Alignment, 2);
  EXPECT_EQ(d->Color, 0x00AA00);
  EXPECT_FALSE(d->DefaultColor);
  EXPECT_TRUE(SameFont(d->GetFont(), big));
  TobCrossDataDef formula(host, std::make_unique<TobCT_Count>(u"Id", "Id"), u"Ids", 0, 0);
  auto fp = formula.CreateProperties();
  EXPECT_EQ(static_cast<TobDataDefProperties&>(*fp).Text2, u"Count('Id')");
  EXPECT_EQ(static_cast<TobDataDefProperties&>(*fp).FieldName, "");
}

TEST_F(CrossTabDefsTest, CellFormatComesFromAMatchingConditionFormat) {
  auto d = ColumnDef(host, u"A", obtkSum);
  d->Format.Format = u"0.0";
  EXPECT_EQ(d->GetCellFormat(nullptr, nullptr).Format, u"0.0");
  host.CondFormats[d.get()] = u"Big: =#,##0.000";
  const TobFormatRec f = d->GetCellFormat(nullptr, nullptr);
  EXPECT_EQ(f.Prefix, u"Big: =");
  EXPECT_EQ(f.Format, u"#,##0.000");
  EXPECT_EQ(f.Precision, 3);
}

// ---- totals ----------------------------------------------------------------------------------

// A chain of totals of one definition: each Sum set directly, carries as the merge leaves them.
class TotalsTest : public CrossTabDefsTest {
 protected:
  TDozoVariant Int(int64_t v, uint8_t type = dzInteger) {
    TDozoVariant r;
    r.IsNull = false;
    r.DataType = type;
    if (type == dzInteger)
      r.SetAsInteger(static_cast<int32_t>(v));
    else
      r.SetAsInt64(v);
    return r;
  }
  template <class T = TctTotal>
  std::unique_ptr<TctTotal> Total(TobCrossDataDef& def, std::initializer_list<int32_t> values) {
    auto t = std::make_unique<T>(def);
    for (int32_t v : values) t->AddValue(Int(v));
    return t;
  }
};

// leaf (5, carry 20) -> subtotal column (50, carry 100) -> grand total column (200, carry 300)
// -> grand total row (1000); counts 1, 1, 1, 1 with carries 2, 3, 4.
struct Chain {
  std::unique_ptr<TctTotal> leaf, sub, master, grand;
};

class ChainTest : public TotalsTest {
 protected:
  Chain Make(TobCrossDataDef& def) {
    Chain c;
    c.grand = Link(def, 1000, -1, 0, nullptr);
    c.master = std::make_unique<TctMasterColumnTotal>(def);
    Fill(*c.master, 200, 300, 4, c.grand.get());
    c.sub = Link(def, 50, 100, 3, c.master.get());
    c.leaf = Link(def, 5, 20, 2, c.sub.get());
    return c;
  }
  std::unique_ptr<TctTotal> Link(TobCrossDataDef& def, int32_t sum, int64_t carry, int32_t carryCount,
                                 TobTotal* parent) {
    auto t = std::make_unique<TctTotal>(def);
    Fill(*t, sum, carry, carryCount, parent);
    return t;
  }
  void Fill(TctTotal& t, int32_t sum, int64_t carry, int32_t carryCount, TobTotal* parent) {
    t.AddValue(Int(sum));
    if (carry >= 0) t.SetSumBefore(TobTotalNumber::Of(Int(carry, dzInt64)));
    t.CountBefore = carryCount;
    t.Parent = parent;
  }
};

TEST_F(ChainTest, PercentByInterLeveling) {
  for (TctInterLeveling inter : {ctilTotalData, ctilRow, ctilOneColumnLevelAbove}) {
    auto def = ColumnDef(host, u"Amount", obtkPercentOf, 0, 0, inter);
    Chain c = Make(*def);
    // 5 of 1000 (0.5 rounds up), of the grand total column's 200 (2.5), of the level above's 50.
    const int32_t expected[] = {1, 3, 10};
    EXPECT_EQ(c.leaf->GetPercentOf(-1), expected[inter]) << int(inter);
    Variant v;
    c.leaf->GetVariant(v);
    EXPECT_EQ(v.AsInteger(), expected[inter]);
    // Without a chain link: 100.
    EXPECT_EQ(c.grand->GetPercentOf(-1), 100);
  }
}

TEST_F(ChainTest, RowPercentInTheGrandTotalColumnIsHundred) {
  auto def = ColumnDef(host, u"Amount", obtkPercentOf, 0, 0, ctilRow);
  Chain c = Make(*def);
  EXPECT_EQ(c.master->GetPercentOf(-1), 100);
  EXPECT_EQ(c.sub->GetPercentOf(-1), 25);  // 50 of 200
}

TEST_F(ChainTest, PercentEdges) {
  auto def = ColumnDef(host, u"Amount", obtkPercentOf, 0, 0, ctilRow);
  // No master total along the chain: the last total divides.
  auto top = Link(*def, 50, -1, 0, nullptr);
  auto mid = Link(*def, 60, -1, 0, top.get());
  auto leaf = Link(*def, 10, -1, 0, mid.get());
  EXPECT_EQ(leaf->GetPercentOf(-1), 20);
  // A zero divisor gives 0; a null own sum gives 0.
  auto zero = Link(*def, 0, -1, 0, nullptr);
  auto part = Link(*def, 3, -1, 0, zero.get());
  EXPECT_EQ(part->GetPercentOf(-1), 0);
  auto empty = std::make_unique<TctTotal>(*def);
  empty->Parent = top.get();
  EXPECT_EQ(empty->GetPercentOf(-1), 0);
  // Sums beyond 32 bits are divided exactly.
  auto bigDef = ColumnDef(host, u"Big", obtkPercentOf, 0, 0, ctilTotalData);
  auto whole = Total(*bigDef, {2000000000, 2000000000, 2000000000, 2000000000});
  auto half = Total(*bigDef, {2000000000, 2000000000});
  whole->AddTotal(*half, true);
  EXPECT_EQ(half->GetPercentOf(-1), 33);  // 4e9 of 12e9
}

TEST_F(ChainTest, RunningSumAndCountAddCarriesByInterLeveling) {
  for (TctInterLeveling inter : {ctilTotalData, ctilRow, ctilOneColumnLevelAbove}) {
    auto def = ColumnDef(host, u"Amount", obtkRunningSum, 0, 0, inter);
    Chain c = Make(*def);
    TDozoVariant v;
    c.leaf->GetRunningSum(-1, v);
    // The whole chain; up to the grand total column; only the own carry.
    const int64_t sums[] = {5 + 20 + 100 + 300, 5 + 20 + 100, 5 + 20};
    ASSERT_FALSE(v.IsNull);
    EXPECT_EQ(v.AsInt64(), sums[inter]) << int(inter);
    const int32_t counts[] = {1 + 2 + 3 + 4, 1 + 2 + 3, 1 + 2};
    EXPECT_EQ(c.leaf->GetRunningCount(-1), counts[inter]) << int(inter);
  }
  auto def = ColumnDef(host, u"Amount", obtkRunningSum);
  auto alone = std::make_unique<TctTotal>(*def);
  TDozoVariant v;
  alone->GetRunningSum(-1, v);
  EXPECT_TRUE(v.IsNull);
  // A null own sum with a carry is the carry.
  auto parent = Link(*def, 1, -1, 0, nullptr);
  alone->SetSumBefore(TobTotalNumber::Of(Int(9, dzInt64)));
  alone->Parent = parent.get();
  alone->GetRunningSum(-1, v);
  ASSERT_FALSE(v.IsNull);
  EXPECT_EQ(v.AsInt64(), 9);
}

TEST_F(ChainTest, RunningPercentByInterLeveling) {
  for (TctInterLeveling inter : {ctilTotalData, ctilRow, ctilOneColumnLevelAbove}) {
    auto def = ColumnDef(host, u"Amount", obtkRunningPercentOf, 0, 0, inter);
    Chain c = Make(*def);
    // 425 of 1000; 125 of 200 (the stop total's carry left out); 25 of 50.
    const int32_t expected[] = {43, 63, 50};
    EXPECT_EQ(c.leaf->GetRunningPercentOf(-1), expected[inter]) << int(inter);
    EXPECT_EQ(c.grand->GetRunningPercentOf(-1), 100);
  }
  auto def = ColumnDef(host, u"Amount", obtkRunningPercentOf);
  auto alone = std::make_unique<TctTotal>(*def);
  EXPECT_EQ(alone->GetRunningPercentOf(-1), 0);
}

TEST_F(TotalsTest, GetVariantByKind) {
  struct Case {
    TobTotalKind kind;
    double expected;
  } cases[] = {{obtkSum, 10}, {obtkMin, 1}, {obtkMax, 6}, {obtkCount, 3}, {obtkAverage, 10.0 / 3},
               {obtkRunningSum, 10}, {obtkRunningCount, 3}};
  for (const Case& c : cases) {
    auto def = ColumnDef(host, u"Amount", c.kind);
    auto t = Total(*def, {1, 3, 6});
    t->FinishDistinctCount();
    Variant v;
    t->GetVariant(v);
    EXPECT_DOUBLE_EQ(v.AsDouble(), c.expected) << int(c.kind);
  }
  auto def = ColumnDef(host, u"Amount", obtkDistinctCount);
  auto t = Total(*def, {1, 3, 3});
  t->FinishDistinctCount();
  Variant v;
  t->GetVariant(v);
  EXPECT_EQ(v.AsInteger(), 2);
}

// ---- cells -----------------------------------------------------------------------------------

TEST_F(TotalsTest, TotalCellTextsAndFormulaValues) {
  Add("Amount", 0, 0, true, obtkSum);
  Add("Amount", 0, 1, true, obtkCount);
  auto mean = std::make_unique<TobDivide>(std::make_unique<TobCT_Sum>(u"Amount", "Amount"),
                                          std::make_unique<TobCT_Count>(u"Amount", "Amount"));
  auto* meanRaw = mean.get();
  defs.Insert(std::make_unique<TobCrossDataDef>(host, std::move(mean), u"Mean", 0, 2));
  // A formula over a total no definition computes.
  defs.Insert(std::make_unique<TobCrossDataDef>(host, std::make_unique<TobCT_Sum>(u"Other", "Other"), u"Lost", 0, 3));
  defs.BindReferences();
  EXPECT_EQ(NodeAs<TobCT_Cell>(meanRaw->Args[1]->Args[0])->DataDefIndex, 1);
  EXPECT_EQ(NodeAs<TobCT_Cell>(defs[3]->Formula->Args[0])->DataDefIndex, -1);
  TobTotalCell cell;
  for (int32_t i = 0; i < defs.Count(); ++i) cell.Totals.push_back(std::make_unique<TctTotal>(*defs[i]));
  cell.ResetTotals(0, defs.Count() - 1);
  for (int32_t v : {3, 4, 5}) {
    cell.Totals[0]->AddValue(Int(v));
    cell.Totals[1]->AddValue(Int(v));
  }
  cell.FinishDistinctCounts(0, defs.Count() - 1);
  EXPECT_FALSE(cell.IsNull());
  EXPECT_EQ(cell.GetTotalText(0, DefaultFormatRec), "12");
  EXPECT_EQ(cell.GetTotalText(1, DefaultFormatRec), "3");
  const TDozoVariant m = cell.GetTotalValue(2);
  ASSERT_FALSE(m.IsNull);
  EXPECT_DOUBLE_EQ(m.AsDouble(), 4.0);
  EXPECT_EQ(cell.GetTotalText(2, DefaultFormatRec), "4");
  // The unbound reference: empty text, null value.
  EXPECT_EQ(defs[3]->Formula->Args.Count(), 1);
  EXPECT_EQ(cell.GetTotalText(3, DefaultFormatRec), "");
  EXPECT_EQ(cell.GetTotalWideText(3, DefaultFormatRec), u"");
  EXPECT_TRUE(cell.GetTotalValue(3).IsNull);
  EXPECT_TRUE(cell.GetTotalVariant(3).IsNull());
  EXPECT_EQ(cell.AsString(), "12 3 4");
  EXPECT_EQ(cell.GetTotalVariant(0).AsInteger(), 12);
  EXPECT_EQ(cell.GetTotalWideText(1, DefaultFormatRec), u"3");
  TobFormatRec twoPlaces;
  twoPlaces.Prefix = u"n=";
  twoPlaces.Format = u"0.00";
  EXPECT_EQ(cell.GetTotalWideText(0, twoPlaces), u"n=12.00");
  EXPECT_EQ(cell.GetTotalText(0, twoPlaces), "n=12.00");
  EXPECT_EQ(cell.GetTotalWideText(2, twoPlaces), u"n=4.00");
  EXPECT_EQ(cell.Clone(), nullptr);
  EXPECT_THROW(cell.GetTotalValue(9), EListError);
  TobTotalCell none;
  EXPECT_TRUE(none.IsNull());
  EXPECT_EQ(none.AsString(), "");
}

TEST_F(CrossTabDefsTest, HeadCellTexts) {
  TDozoVariant v;
  v.IsNull = false;
  v.DataType = dzInteger;
  v.SetAsInteger(42);
  TctHeadCell plain(v, u"");
  EXPECT_EQ(plain.AsString(), "42");
  TctHeadCell captioned(v, u"Forty-two");
  EXPECT_EQ(captioned.AsWideString(), u"Forty-two");
  TctHeadCell total(u"Total");
  EXPECT_EQ(total.AsWideString(), u"Total");
  EXPECT_EQ(total.DisplayKind, 0);
  captioned.ShowsText = false;
  captioned.HotButton = true;
  EXPECT_EQ(captioned.AsString(), "");
  auto copy = captioned.Clone();
  auto* c = dynamic_cast<TctHeadCell*>(copy.get());
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->ShowsText);
  EXPECT_TRUE(c->HotButton);
  EXPECT_TRUE(c->LineBefore && c->LineAfter);
  EXPECT_EQ(c->Text, u"Forty-two");
  EXPECT_EQ(c->Value.AsInteger(), 42);
  TDozoVariant mv;
  mv.IsNull = false;
  mv.DataType = dzMvString;
  TDozoMvVarArray items(2);
  items[0].IsNull = false;
  items[0].DataType = dzString;
  items[0].AsString = "a";
  items[1] = items[0];
  items[1].AsString = "b";
  mv.SetItems(items);
  EXPECT_EQ(TctHeadCell(mv, u"").AsString(), "a,b");
  TctTitleCell title(u"Region");
  EXPECT_EQ(title.AsWideString(), u"Region");
  EXPECT_NE(dynamic_cast<TctTitleCell*>(title.Clone().get()), nullptr);
}

// ---- base info -------------------------------------------------------------------------------

TEST_F(CrossTabDefsTest, BaseInfoTreeIsASortedSetOfTriples) {
  TctBaseInfoTree t;
  const int32_t triples[][3] = {{9, 1, 0}, {2, 0, MvSingleValueItem}, {5, 1, 2},
                                {5, 1, 1}, {2, 0, MvSingleValueItem}, {7, 0, 3}};
  for (const auto& x : triples) t.AddTriple(x[0], x[1], x[2]);
  std::string walk;
  for (TWordArrNode* n = t.FirstTriple(); n; n = t.NextTriple(n))
    walk += std::to_string(n->GetItem(0)) + "." + std::to_string(n->GetItem(1)) + "." +
            std::to_string(static_cast<int32_t>(n->GetItem(2))) + " ";
  EXPECT_EQ(walk, "2.0.2147483647 5.1.1 5.1.2 7.0.3 9.1.0 ");
  std::string pass;
  t.ForEachTriple([&](int32_t r, int32_t l, int32_t i) {
    pass += std::to_string(r) + "." + std::to_string(l) + "." + std::to_string(i) + " ";
    return true;
  });
  EXPECT_EQ(pass, walk);
  int32_t seen = 0;
  t.ForEachTriple([&](int32_t, int32_t, int32_t) { return ++seen < 2; });
  EXPECT_EQ(seen, 2);
  EXPECT_TRUE(t.Contains(5, 1));
  EXPECT_TRUE(t.Contains(2, 0));
  EXPECT_FALSE(t.Contains(5, 0));
  EXPECT_FALSE(t.Contains(3, 1));
  EXPECT_EQ(TctBaseInfoTree().FirstTriple(), nullptr);
}

// Records kept alone read as their single-value triples, merged in order with the other triples
// and without duplicates, whichever way the triples are read and whenever records are added.
TEST_F(CrossTabDefsTest, SingleValuedRecordsReadAsTheirTriples) {
  struct Case {
    const char* name;
    std::vector<int32_t> plain;                 // AddSingleValuedRecord(r, 2)
    std::vector<std::array<int32_t, 3>> other;  // AddTriple before them
    std::vector<std::array<int32_t, 3>> later;  // AddTriple after them
    const char* expected;
  };
  const Case cases[] = {
      {"ascending", {1, 4}, {}, {}, "1.0.S 1.1.S 4.0.S 4.1.S "},
      {"out of order, repeated", {4, 1, 4, 4}, {}, {}, "1.0.S 1.1.S 4.0.S 4.1.S "},
      {"items before", {3}, {{2, 0, 1}, {2, 1, 0}}, {}, "2.0.1 2.1.0 3.0.S 3.1.S "},
      {"items after and between", {1, 5}, {}, {{3, 0, 0}, {1, 1, MvSingleValueItem}},
       "1.0.S 1.1.S 3.0.0 5.0.S 5.1.S "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto text = [&](int32_t r, int32_t l, int32_t i) {
      return std::to_string(r) + "." + std::to_string(l) + "." + (i == MvSingleValueItem ? "S" : std::to_string(i)) + " ";
    };
    auto fill = [&](TctBaseInfoTree& t) {
      for (const auto& x : c.other) t.AddTriple(x[0], x[1], x[2]);
      for (int32_t r : c.plain) t.AddSingleValuedRecord(r, 2);
      for (const auto& x : c.later) t.AddTriple(x[0], x[1], x[2]);
    };
    TctBaseInfoTree a;
    EXPECT_TRUE(a.IsEmpty());
    fill(a);
    EXPECT_FALSE(a.IsEmpty());
    std::string pass;
    a.ForEachTriple([&](int32_t r, int32_t l, int32_t i) {
      pass += text(r, l, i);
      return true;
    });
    EXPECT_EQ(pass, c.expected);
    int32_t spaces = 0;
    for (const char* p = c.expected; *p; ++p) spaces += *p == ' ';
    EXPECT_EQ(a.Count(), spaces);
    EXPECT_TRUE(a.Contains(c.plain.front(), 1));
    TctBaseInfoTree b;
    fill(b);
    std::string walk;
    for (TWordArrNode* n = b.FirstTriple(); n; n = b.NextTriple(n))
      walk += text(static_cast<int32_t>(n->GetItem(0)), static_cast<int32_t>(n->GetItem(1)),
                   static_cast<int32_t>(n->GetItem(2)));
    EXPECT_EQ(walk, c.expected);
  }
}

// The record number as a one-valued cell, as the filters of grid columns read it.
class TobTestRecordNo : public TobRecordNumber {
  DOZO_FUNC_CLASS(TobTestRecordNo, TobRecordNumber)
  int32_t GetValueCount(TobEvalCallback) override { return 1; }
};
DOZO_FUNC_CLASS_IMPL(TobTestRecordNo, TobRecordNumber)

TEST_F(CrossTabDefsTest, NoneAcceptedTestsOnlyTheLevel) {
  TctBaseInfoTree t;
  t.AddTriple(1, 0, 0);
  t.AddTriple(2, 1, 0);
  t.AddTriple(3, 1, 0);
  // Record number = 3.
  TobFilter filter(nullptr);
  filter.Func = std::make_unique<TobEqual>(std::make_unique<TobTestRecordNo>(), std::make_unique<TobIntegerConst>(3));
  EXPECT_FALSE(t.NoneAccepted(1, filter));
  EXPECT_TRUE(t.NoneAccepted(0, filter));
  EXPECT_TRUE(t.NoneAccepted(5, filter));
  // The item index is the filter's position: a single value answers at every item.
  TctBaseInfoTree items;
  items.AddTriple(3, 1, 1);
  EXPECT_FALSE(items.NoneAccepted(1, filter));
}

// ---- allocations -----------------------------------------------------------------------------

TEST_F(CrossTabDefsTest, LayoutOfTwoByTwoDefinitions) {
  Add("A", 0, 0);
  Add("B", 0, 1);
  Add("C", 1, 0);
  Add("D", 1, 1);
  TobAllocations a(defs);
  const int32_t widths[] = {30, 40, 20, 50}, heights[] = {13, 10, 13, 16}, lengths[] = {4, 6, 2, 8};
  for (int32_t i = 0; i < 4; ++i) {
    a.GetItem(i).Width = widths[i];
    a.GetItem(i).Height = heights[i];
    a.GetItem(i).TextLength = lengths[i];
  }
  a.Layout(TctCellMargins{2, 1, 2, 1});
  struct Box {
    int32_t left, top, width, height;
  } expected[] = {{0, 0, 30, 13}, {35, 0, 40, 13}, {0, 16, 20, 16}, {25, 16, 50, 16}};
  for (int32_t i = 0; i < 4; ++i) {
    const TobAllocation& x = a.GetItem(i);
    EXPECT_EQ(x.Left, expected[i].left) << i;
    EXPECT_EQ(x.Top, expected[i].top) << i;
    EXPECT_EQ(x.Width, expected[i].width) << i;
    EXPECT_EQ(x.Height, expected[i].height) << i;
  }
  // Line 0: 2+30+2 +1 +2+40+2 = 79; line 1: 2+20+2 +1 +2+50+2 = 79; less the last separator.
  EXPECT_EQ(a.TotalWidth, 78);
  // (13+1+1+1) + (16+1+1+1) - 1.
  EXPECT_EQ(a.TotalHeight, 34);
  EXPECT_EQ(a.MaxTextLength, 8);
  EXPECT_EQ(a.DefinitionAt(0, 0), defs[0]);
  EXPECT_EQ(a.DefinitionAt(36, 5), defs[1]);
  EXPECT_EQ(a.DefinitionAt(3, 20), defs[2]);
  EXPECT_EQ(a.DefinitionAt(500, 500), defs[3]);  // the last one matches past its origin
  EXPECT_EQ(a.DefinitionAt(-5, -5), defs[3]);    // nothing matches: the last one
}

TEST_F(CrossTabDefsTest, HiddenDefinitionsTakeNoSpace) {
  Add("A", 0, 0);
  Add("H", 0, 1, false);
  TobAllocations a(defs);
  a.GetItem(0).Width = 10;
  a.GetItem(0).Height = 13;
  a.GetItem(1).Width = 99;
  a.GetItem(1).Height = 99;
  a.Layout(TctCellMargins{1, 1, 1, 1});
  EXPECT_EQ(a.TotalWidth, 12 + 1 - 1);
  EXPECT_EQ(a.TotalHeight, 13 + 3 - 1);
}

TEST_F(TotalsTest, MeasuringACellTakesEachDefinitionsTextInItsCellFormat) {
  Add("Amount", 0, 0, true, obtkSum);
  Add("Amount", 1, 0, true, obtkCount);
  Add("Hidden", 1, 1, false, obtkSum);
  TobTotalCell cell;
  for (int32_t i = 0; i < defs.Count(); ++i) cell.Totals.push_back(std::make_unique<TctTotal>(*defs[i]));
  for (int32_t v : {1200, 34}) {
    cell.Totals[0]->AddValue(Int(v));
    cell.Totals[1]->AddValue(Int(v));
    cell.Totals[2]->AddValue(Int(v));
  }
  host.CondFormats[defs[0]] = u"Total: =0";
  TobAllocations a(defs);
  a.MeasureCell(cell, nullptr, nullptr, 0);
  EXPECT_EQ(a.GetItem(0).TextLength, 12);  // "Total: =1234": the prefix is shown as it is
  EXPECT_EQ(a.GetItem(0).Width, 7 * 12);
  EXPECT_EQ(a.GetItem(1).Width, 7);         // "2"
  EXPECT_EQ(a.GetItem(2).Width, 0);         // hidden: not measured
  a.Layout(TctCellMargins{1, 0, 1, 0});
  EXPECT_EQ(a.TotalWidth, 1 + 84 + 1 - 1);
  EXPECT_EQ(a.TotalHeight, 2 * (13 + 1) - 1);
}

TEST_F(TotalsTest, RemeasuringAColumnCoversCaptionsAndEveryShownCell) {
  Add("Amount", 0, 0, true, obtkSum);
  TobTotalCell small, large;
  for (TobTotalCell* c : {&small, &large}) c->Totals.push_back(std::make_unique<TctTotal>(*defs[0]));
  small.Totals[0]->AddValue(Int(7));
  large.Totals[0]->AddValue(Int(1234567890));
  TobAllocations one(defs);
  const TobAllocations::TctShownCell shown[] = {{&small, nullptr, nullptr}, {&large, nullptr, nullptr}};
  one.Remeasure(shown, TctCellMargins{2, 1, 2, 1}, 0);
  // One definition: no caption row, the widest text wins.
  EXPECT_EQ(one.GetItem(0).Width, 7 * 10);
  EXPECT_EQ(one.TotalWidth, 2 + 70 + 2 - 1);
  EXPECT_EQ(one.TotalHeight, 13 + 2 + 1 - 1);
  // Two definitions: the captions count ("Sum_of_Amount" is wider than "7").
  Add("Amount", 0, 1, true, obtkCount);
  for (TobTotalCell* c : {&small, &large}) c->Totals.push_back(std::make_unique<TctTotal>(*defs[1]));
  TobAllocations two(defs);
  const TobAllocations::TctShownCell first[] = {{&small, nullptr, nullptr}};
  two.Remeasure(first, TctCellMargins{0, 0, 0, 0}, 0);
  EXPECT_EQ(two.GetItem(0).Width, 7 * 13);                  // "Sum_of_Amount"
  EXPECT_EQ(two.GetItem(1).Width, 7 * 15);                  // "Count_of_Amount"
  EXPECT_EQ(two.TotalWidth, 91 + 1 + 105 - 1);
}

TEST_F(CrossTabDefsTest, EmptyAllocationList) {
  TobAllocations a(defs);
  a.Layout(TctCellMargins{2, 2, 2, 2});
  EXPECT_EQ(a.TotalWidth, 0);
  EXPECT_EQ(a.TotalHeight, 0);
  EXPECT_EQ(a.DefinitionAt(0, 0), nullptr);
}

TEST_F(CrossTabDefsTest, MeasuringTakesTheWidestTextAndTheFontHeight) {
  Add("A", 0, 0);
  TobAllocations a(defs);
  TobAllocation& x = a.GetItem(0);
  x.Measure(host.GridFont, AnsiString("12345"), 0);
  x.Measure(host.GridFont, WideString(u"12"), 0);
  EXPECT_EQ(x.Width, 35);
  EXPECT_EQ(x.Height, 13);
  EXPECT_EQ(x.TextLength, 5);
  a.ResetAll(0, false);
  EXPECT_EQ(x.Width, 0);
  a.ResetAll(0, true);  // the caption "Sum_of_A"
  EXPECT_EQ(x.Width, 7 * 8);
  a.Insert(0, *defs[0]);
  EXPECT_EQ(a.Count(), 2);
  a.Move(0, 1);
  a.Delete(1);
  EXPECT_EQ(a.GetItem(0).Width, 56);
}

}  // namespace
}  // namespace dozo
