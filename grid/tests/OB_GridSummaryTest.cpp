#include "OB_GridSummary.h"

#include <gtest/gtest.h>

#include "SRF_Types.h"

namespace dozo {
namespace {

// Resolves every macro to a marker naming it, except Base, which it refuses.
bool MarkMacro(TobTotalMacro macro, WideString& text) {
  switch (macro) {
    case TobTotalMacro::Group: text = u"[G]"; return true;
    case TobTotalMacro::Column: text = u"[C]"; return true;
    case TobTotalMacro::Date: text = u"[D]"; return true;
    case TobTotalMacro::Time: text = u"[T]"; return true;
    case TobTotalMacro::DateTime: text = u"[DT]"; return true;
    case TobTotalMacro::Base: return false;
    case TobTotalMacro::Total: text = u"<total>"; return true;  // inserted text is not scanned
  }
  return false;
}

TEST(TotalMacros, RecogniserTable) {
  struct Case {
    const char16_t* In;
    const char16_t* Out;
  } cases[] = {
      {u"Sum of <column>:", u"Sum of [C]:"},
      {u"<group> <date> <time> <datetime>", u"[G] [D] [T] [DT]"},
      {u"<COLUMN>", u"<COLUMN>"},           // upper case stays
      {u"<Column>", u"<Column>"},           // so does mixed case
      {u"< column>", u"< column>"},         // a blank inside ends the macro
      {u"<colu mn>", u"<colu mn>"},
      {u"<base>", u"<base>"},               // refused by the resolver: left as written
      {u"<total>!", u"<total>!"},           // replaced by itself, not scanned again
      {u"<<column>>", u"<[C]>"},            // a second "<" restarts the macro
      {u"a<colum", u"a<colum"},             // unfinished at the end
      {u"<columns>", u"<columns>"},         // letters of the set, but no macro of that name
      {u"<>", u"<>"},
      {u"x > y < z", u"x > y < z"},
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandTotalMacros(c.In, MarkMacro), WideString(c.Out)) << WideToUtf8(c.In);
}

TDozoVariant I32(int32_t v) {
  TDozoVariant d;
  d.DataType = dzInteger;
  d.IsNull = false;
  d.SetAsInteger(v);
  return d;
}

TEST(TotalValueAsVariant, KindsTable) {
  TobTotal t(dzInteger);
  t.AddValue(I32(4));
  t.AddValue(I32(10));
  TDozoVariant null;
  null.DataType = dzInteger;
  t.AddValue(null);
  t.FinishDistinctCount();
  struct Case {
    TobTotalKind Kind;
    double Expect;
  } cases[] = {{obtkSum, 14}, {obtkMin, 4}, {obtkMax, 10}, {obtkCount, 2}, {obtkDistinctCount, 2},
               {obtkTotalCount, 3}, {obtkAverage, 7}};
  for (const Case& c : cases) {
    Variant v = TotalValueAsVariant(t, MakeTotalRequest(c.Kind, -1));
    EXPECT_DOUBLE_EQ(v.AsDouble(), c.Expect) << int(c.Kind);
  }
  EXPECT_TRUE(TotalValueAsVariant(t, MakeTotalRequest(obtkNone, -1)).IsEmpty());
  EXPECT_TRUE(TotalValueAsVariant(t, MakeTotalRequest(obtkFormula, -1)).IsEmpty());
  // A level outside the chain answers the total's message instead of raising.
  Variant na = TotalValueAsVariant(t, MakeTotalRequest(obtkRunningCount, 5));
  EXPECT_EQ(na.AsWideString(), u"N/A");
}

}  // namespace
}  // namespace dozo
