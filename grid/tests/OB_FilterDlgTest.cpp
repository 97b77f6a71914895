#include <gtest/gtest.h>

#include "OB_FilterDlg.h"
#include "OB_Function.h"
#include "UiApplication.h"

using namespace dozo;

namespace {

class FilterDlg : public ::testing::Test {
 protected:
  void SetUp() override { EnsureUiApplication(); }
};

TDozoVariant Text(const char16_t* s) {
  TDozoVariant v;
  v.IsNull = false;
  v.DataType = 8;
  v.AsWideString = s;
  return v;
}

// A filter dialog whose conditions record what they were asked for as Equal(op, text).
struct Recorder {
  std::vector<std::pair<int32_t, WideString>> asked;
  void Attach(TobFilterDlg& d) {
    d.ConditionFactory = [this](int32_t op, bool, const WideString& text) -> TobFunctionPtr {
      asked.emplace_back(op, text);
      return std::make_unique<TobEqual>(std::make_unique<TobWideStringConst>(text), std::make_unique<TobWideStringConst>(text));
    };
    d.CellFunctionFactory = [](bool) -> TobFunctionPtr { return std::make_unique<TobWideStringConst>(u"cell"); };
  }
};

}  // namespace

TEST_F(FilterDlg, ListsTheSpecialEntriesItIsGivenThenTheValues) {
  TobFilterDlg d;
  d.Values = {Text(u"Alpha"), Text(u"Beta")};
  d.Specials = (1 << fsSelectAll) | (1 << fsNotBlank) | (1 << fsTopN);
  d.Rebuild();
  ASSERT_EQ(d.EntryCount(), 5);
  const char16_t* expect[] = {u"(Select All)", u"Not Blank", u"TopN", u"Alpha", u"Beta"};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(d.EntryText(i), expect[i]) << i;
  EXPECT_EQ(d.SpecialRow(fsBlank), -1);
  // Without a filter, everything is chosen.
  EXPECT_TRUE(d.SpecialChosen(fsSelectAll));
}

TEST_F(FilterDlg, ConfirmingBuildsAnOrOfTheChosenValuesAndApplies) {
  TobFilterDlg d;
  Recorder r;
  r.Attach(d);
  d.Values = {Text(u"Alpha"), Text(u"Beta"), Text(u"Gamma")};
  d.Rebuild();
  d.ChooseEntry(d.SpecialRow(fsSelectAll), false);
  const int32_t first = d.EntryCount() - 3;
  d.ChooseEntry(first, true);
  d.ChooseEntry(first + 2, true);
  d.ChooseEntry(d.SpecialRow(fsBlank), true);
  int applied = 0;
  d.OnApply = [&](TobFilterDlg& s) { applied += &s == &d; };
  TPoint p{10, 10};
  d.ShowAt(p, false);
  d.btnOk->Click();
  EXPECT_EQ(applied, 1);
  EXPECT_FALSE(d.Visible());
  ASSERT_EQ(r.asked.size(), 2u);
  EXPECT_EQ(r.asked[0], (std::pair<int32_t, WideString>{0, u"Alpha"}));
  EXPECT_EQ(r.asked[1], (std::pair<int32_t, WideString>{0, u"Gamma"}));
  const TobFunction* f = d.BuiltFunction();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(&f->GetClass(), &TobOr::Class());
  EXPECT_EQ(&f->Args.GetItem(0)->GetClass(), &TobOr::Class());
  EXPECT_EQ(&f->Args.GetItem(0)->Args.GetItem(0)->GetClass(), &TobIsBlank::Class());

  // "(Select All)" means no filter at all.
  d.ChooseEntry(d.SpecialRow(fsSelectAll), true);
  d.btnOk->Click();
  EXPECT_EQ(d.BuiltFunction(), nullptr);
  EXPECT_EQ(applied, 2);
}

TEST_F(FilterDlg, TheDateVariantAsksForNDaysInsteadOfBuilding) {
  TobDateFilterDlg d;
  Recorder r;
  r.Attach(d);
  d.Values = {Text(u"2026-01-01")};
  d.Rebuild();
  const int32_t specials = 5;
  EXPECT_EQ(d.EntryText(specials), u"Last N days...");
  EXPECT_EQ(d.EntryText(specials + 1), u"Next N days...");
  std::vector<int32_t> directions;
  int applied = 0;
  d.OnNearestDays = [&](TobFilterDlg&, int32_t dir) { directions.push_back(dir); };
  d.OnApply = [&](TobFilterDlg&) { ++applied; };
  d.ChooseEntry(d.SpecialRow(fsSelectAll), false);
  d.ChooseEntry(specials + 1, true);
  d.btnOk->Click();
  EXPECT_EQ(directions, std::vector<int32_t>{1});
  EXPECT_EQ(applied, 0);
  EXPECT_TRUE(r.asked.empty());
}

TEST_F(FilterDlg, CalendarIsOfferedForDatesAndTopNForNumbersOnly) {
  struct Case {
    uint8_t type;
    bool date, calendar, topN;
  };
  const Case cases[] = {
      {dzWideString, false, false, false}, {dzString, false, false, false}, {dzMvWideString, false, false, false},
      {dzInteger, false, false, true},     {dzFloat, false, false, true},   {dzCurrency, false, false, true},
      {dzMvFloat, false, false, true},     {dzDate, true, true, false},     {dzDateTime, true, true, false},
      {dzBoolean, false, false, false},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TobFilterDlg> d = c.date ? std::make_unique<TobDateFilterDlg>() : std::make_unique<TobFilterDlg>();
    d->DataType = c.type;
    d->Specials = AllFilterSpecials & ~(1u << fsCustom);
    d->Rebuild();
    EXPECT_EQ(d->SpecialRow(fsCalendar) >= 0, c.calendar) << int(c.type);
    EXPECT_EQ(d->SpecialRow(fsTopN) >= 0, c.topN) << int(c.type);
    EXPECT_GE(d->SpecialRow(fsSelectAll), 0) << int(c.type);
  }
}
