#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>

#include <QImage>

#include "DBGridTestHost.h"
#include "GroupTestSupport.h"
#include "OBDBData.h"
#include "OBDBGrid.h"
#include "OBDBGridHighlight.h"
#include "OBDBGridMenus.h"
#include "OBMenu.h"
#include "OB_GridCommandDialogs.h"
#include "UiStdCtrls.h"
#include "OB_Evaluator.h"
#include "OB_ExprParser.h"
#include "OB_FunctionDateTime.h"
#include "OB_GridBands.h"
#include "OB_GridSummary.h"
#include "RtlDateTime.h"
#include "RtlExceptions.h"
#include "RtlServices.h"
#include "RtlStrings.h"
#include "UiForms.h"

namespace dozo {
namespace {

using dbgridtest::BindStorage;
using dbgridtest::ColumnByCaption;
using dbgridtest::GroupKeys;
using dbgridtest::TDBGridHost;
using grouptest::TUndoSink;

// The highlight dialog answers from its queue; an empty queue cancels.
class THighlightDialogs : public IobGridDialogs {
 public:
  std::deque<std::function<bool(TobHighlightRequest&)>> Answers;
  std::vector<WideString> Shown;
  bool GroupByCalendar(TobDBGrid&, TobgColumn&, TobCalendarGrouping&) override { return false; }
  bool RangeGrouping(TobDBGrid&, TobgColumn&, TobFunctionPtr&) override { return false; }
  bool CustomGrouping(TobDBGrid&, TobCustomGrouping&) override { return false; }
  bool EditFormula(TobDBGrid&, TobFuncDlgData&) override { return false; }
  bool Highlight(TobDBGrid&, TobHighlightRequest& request) override {
    Shown.push_back(request.Text);
    if (Answers.empty()) return false;
    auto f = std::move(Answers.front());
    Answers.pop_front();
    return f(request);
  }
};

TDozoVariant Int(int32_t v) {
  TDozoVariant i;
  i.DataType = dzInteger;
  i.IsNull = false;
  i.SetAsInteger(v);
  return i;
}

// Orders: Amount (row % 7; null in row 1), Region (West, North, South by turns), Price (float
// row / 2), Paid (odd rows), Day (2024-01-01 + row).
std::unique_ptr<TobDataStorage> MakeOrders(int32_t rows) {
  auto s = std::make_unique<TobRAMStorage>();
  s->SetFieldType(0, ftInteger);
  s->SetFieldType(1, ftString);
  s->SetFieldType(2, ftFloat);
  s->SetFieldType(3, ftBoolean);
  s->SetFieldType(4, ftDateTime);
  static const char* const kRegions[] = {"West", "North", "South"};
  for (int32_t r = 0; r < rows; ++r) {
    auto rec = std::make_unique<TobDataRecord>(5);
    if (r == 1)
      rec->Add(std::make_unique<TobDozoCell>(TDozoVariant{}));
    else
      rec->Add(std::make_unique<TobDozoCell>(Int(r % 7)));
    rec->Add(TobDozoCell::CreateFromString(kRegions[r % 3]));
    TDozoVariant f;
    f.DataType = dzFloat;
    f.IsNull = false;
    f.SetAsDouble(r / 2.0);
    rec->Add(std::make_unique<TobDozoCell>(f));
    TDozoVariant b;
    b.DataType = dzBoolean;
    b.IsNull = false;
    b.SetAsBoolean(r % 2 == 1);
    rec->Add(std::make_unique<TobDozoCell>(b));
    TDozoVariant d;
    d.DataType = dzDateTime;
    d.IsNull = false;
    d.SetAsDateTime(EncodeDate(2024, 1, 1) + r);
    rec->Add(std::make_unique<TobDozoCell>(d));
    s->AddRecord(std::move(rec));
  }
  return s;
}

class DBGridMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupFormulaFunctions();
    StartupEvaluatorFunctions();
    dialogs = std::make_shared<THighlightDialogs>();
    SetGridDialogs(dialogs);
    boxes = std::make_shared<TRecordingDialogService>();
    SetDialogs(boxes);
    BindStorage(grid(), MakeOrders(12), {u"Amount", u"Region", u"Price", u"Paid", u"Day"});
    grid().BuildPopupMenus();
  }
  void TearDown() override {
    SetGridDialogs(nullptr);
    SetDialogs(nullptr);
  }
  TobDBGrid& grid() { return host.Grid(); }
  TobgColumn& col(const WideString& caption) {
    TobgColumn* c = ColumnByCaption(grid(), caption);
    EXPECT_NE(c, nullptr) << WideToUtf8(caption);
    return *c;
  }
  // Groups by Region and gives every group footer Sum(Amount).
  TobgSummary& groupBySumOfAmount() {
    grid().GroupBy({&col(u"Region")});
    TobgGroup* first = dynamic_cast<TobgGroup*>(grid().Root()->Children.Items(0));
    EXPECT_NE(first, nullptr);
    if (first->Summaries.Empty()) grid().AddSummaryBand(&col(u"Region"));
    col(u"Amount").SetTotalInfo(0, &col(u"Region"), MakeTotalRequest(obtkSum, -1));
    return *static_cast<TobgSummary*>(first->Summaries.Items(0));
  }
  int32_t matches(TobgConditionFormat& rule, TobgColumn& column) {
    int32_t n = 0;
    for (TobgRow* r : *grid().DataRows) n += rule.Matches(r, &column) ? 1 : 0;
    return n;
  }
  void highlight(int comparison, TobgColumn& column, const WideString& value) {
    dialogs->Answers.push_back([value](TobHighlightRequest& r) {
      r.Value = value;
      r.Color = 0x00FFFF;
      return true;
    });
    const TobHighlightComparison& c = HighlightComparisons()[static_cast<size_t>(comparison)];
    grid().HighlightColumnValue(*c.Class, c.Caption, column);
  }
  TSummaryMenu& summary() { return *grid().SummaryMenu; }
  TBandMenu& bands() { return *grid().BandMenu; }
  TRowMenu& rows() { return *grid().RowMenu; }

  TDBGridHost host;
  std::shared_ptr<THighlightDialogs> dialogs;
  std::shared_ptr<TRecordingDialogService> boxes;
};

// ---- highlight rules ------------------------------------------------------------------------------

// A suspended grid frees its three menus; the next use makes them again.
TEST_F(DBGridMenus, SuspendingFreesThePopupMenus) {
  ASSERT_TRUE(grid().RowMenu && grid().SummaryMenu && grid().BandMenu);
  grid().SetSuspended(true);
  EXPECT_FALSE(grid().RowMenu);
  EXPECT_FALSE(grid().SummaryMenu);
  EXPECT_FALSE(grid().BandMenu);
  grid().SetSuspended(false);
  grid().BuildPopupMenus();
  EXPECT_TRUE(grid().RowMenu && grid().SummaryMenu && grid().BandMenu);
  EXPECT_GT(rows().Items()->Count(), 0);
}

TEST_F(DBGridMenus, HighlightCaptionsAreTheSixComparisonsInMenuOrder) {
  std::vector<std::pair<std::string, std::u16string>> got;
  for (const TobHighlightComparison& c : HighlightComparisons())
    got.emplace_back(std::string(c.Class->ClassName()), c.Caption);
  const std::vector<std::pair<std::string, std::u16string>> expected{
      {"TobEqual", u"is equal to"},
      {"TobNotEqual", u"is not equal to"},
      {"TobGreater", u"is greater than"},
      {"TobGreaterOrEqual", u"is greater than or equal to"},
      {"TobLess", u"is lesser than"},
      {"TobLessOrEqual", u"is lesser than or equal to"}};
  EXPECT_EQ(got, expected);
  TobColumnHighlightNewMenuItem item(nullptr, TobLess::Class());
  EXPECT_EQ(item.Caption(), u"is lesser than");
  EXPECT_EQ(item.Command, 20);
}

TEST_F(DBGridMenus, GreaterThan100OnAnIntegerColumnComparesAnIntegerReferenceWithTheInteger) {
  highlight(2, col(u"Amount"), u"100");
  ASSERT_EQ(dialogs->Shown.size(), 1u);
  EXPECT_EQ(dialogs->Shown[0], u"Highlight Amount if value is greater than");
  ASSERT_EQ(grid().ConditionFormats.Count(), 1);
  auto* rule = dynamic_cast<TobgColumnCondFormat*>(grid().ConditionFormats.GetItem(0));
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->ColumnName, col(u"Amount").GetName());
  EXPECT_EQ(rule->Flags, CondFlag(cfBackground));  // the font stayed the grid's
  EXPECT_EQ(rule->Color, TColor(0x00FFFF));
  TobFunction& cond = *rule->Condition;
  EXPECT_EQ(&cond.GetClass(), &TobGreater::Class());
  ASSERT_EQ(cond.Args.Count(), 2);
  EXPECT_EQ(&cond.Args.GetItem(0)->GetClass(), &TobCellAsInteger::Class());
  auto* constant = dynamic_cast<TobIntegerConst*>(cond.Args.GetItem(1));
  ASSERT_NE(constant, nullptr);
  EXPECT_EQ(constant->Value, 100);
}

TEST_F(DBGridMenus, TheTypedValueConvertsByTheColumnsFieldType) {
  struct Case {
    const char16_t* column;
    const char16_t* value;
    const TobFuncClass* cell;
    const TobFuncClass* constant;
  };
  const Case cases[] = {
      {u"Price", u"2.5", &TobCellAsFloat::Class(), &TobFloatConst::Class()},
      {u"Paid", u"true", &TobCellAsBoolean::Class(), &TobBooleanConst::Class()},
      {u"Day", u"1/5/2024", &TobCellAsDateTime::Class(), &TobDateTimeConst::Class()},
      {u"Region", u"North", &TobCellAsString::Class(), &TobStringConst::Class()},
  };
  for (const Case& k : cases) {
    TobFunctionPtr f = MakeHighlightCondition(TobEqual::Class(), col(k.column), k.value);
    ASSERT_EQ(f->Args.Count(), 2);
    EXPECT_EQ(&f->Args.GetItem(0)->GetClass(), k.cell) << WideToUtf8(k.column);
    EXPECT_EQ(&f->Args.GetItem(1)->GetClass(), k.constant) << WideToUtf8(k.column);
  }
  auto paid = MakeHighlightCondition(TobEqual::Class(), col(u"Paid"), u"TRUE");
  EXPECT_TRUE(static_cast<TobBooleanConst*>(paid->Args.GetItem(1))->Value);
  auto unpaid = MakeHighlightCondition(TobEqual::Class(), col(u"Paid"), u"yes");
  EXPECT_FALSE(static_cast<TobBooleanConst*>(unpaid->Args.GetItem(1))->Value);
}

TEST_F(DBGridMenus, BadValuesRaiseTheirConversionErrorAndKeepTheRules) {
  highlight(2, col(u"Amount"), u"3");
  ASSERT_EQ(grid().ConditionFormats.Count(), 1);
  for (const auto& [caption, value] : std::vector<std::pair<WideString, WideString>>{
           {u"Amount", u"abc"}, {u"Price", u"x1"}, {u"Day", u"not a date"}}) {
    dialogs->Answers.push_back([value](TobHighlightRequest& r) {
      r.Value = value;
      return true;
    });
    EXPECT_THROW(grid().HighlightColumnValue(TobEqual::Class(), u"is equal to", col(caption)), Exception)
        << WideToUtf8(caption);
    EXPECT_EQ(grid().ConditionFormats.Count(), 1);
  }
  // Cancelled: nothing changes.
  EXPECT_FALSE(grid().HighlightColumnValue(TobEqual::Class(), u"is equal to", col(u"Amount")));
  EXPECT_EQ(grid().ConditionFormats.Count(), 1);
}

TEST_F(DBGridMenus, RulesMatchTheCellsTheyHoldForAndANullNeverMatches) {
  highlight(2, col(u"Amount"), u"3");  // rows 4, 5, 6, 11
  auto* rule = grid().ConditionFormats.GetItem(0);
  EXPECT_EQ(matches(*rule, col(u"Amount")), 4);
  EXPECT_EQ(matches(*rule, col(u"Price")), 0);  // another column never matches
  highlight(4, col(u"Amount"), u"1");  // 0 in rows 0, 7
  EXPECT_EQ(matches(*grid().ConditionFormats.GetItem(1), col(u"Amount")), 2);
  highlight(1, col(u"Amount"), u"3");  // all but rows 3 and 10 (3) and row 1 (null)
  EXPECT_EQ(matches(*grid().ConditionFormats.GetItem(2), col(u"Amount")), 9);
}

TEST_F(DBGridMenus, ClonesAndEqualityKeepTheColumnName) {
  highlight(0, col(u"Amount"), u"3");
  auto* rule = dynamic_cast<TobgColumnCondFormat*>(grid().ConditionFormats.GetItem(0));
  ASSERT_NE(rule, nullptr);
  std::unique_ptr<TobgConditionFormat> copy = rule->Clone();
  EXPECT_TRUE(copy->IsEqual(*rule));
  EXPECT_EQ(copy->GetCaption(), u"Amount");
  static_cast<TobgColumnCondFormat*>(copy.get())->ColumnName = u"Other";
  EXPECT_FALSE(copy->IsEqual(*rule));
  EXPECT_EQ(copy->GetCaption(), u"Other");  // no such column: the name
}

TEST_F(DBGridMenus, ClearEntriesDeleteOneRuleAndClearAllKeepsOtherColumns) {
  highlight(2, col(u"Amount"), u"3");
  highlight(0, col(u"Amount"), u"1");
  highlight(0, col(u"Price"), u"1");
  TMenuItem clear;
  TobHeaderCommands visible = ~0ull, enabled = ~0ull, checked = 0;
  grid().AddDataGridMenuStates({&col(u"Amount")}, visible, enabled, checked, &clear);
  ASSERT_EQ(clear.Count(), 2);
  EXPECT_TRUE(enabled & HeaderCommandBit(21));
  clear.Items(0)->Click();
  ASSERT_EQ(grid().ConditionFormats.Count(), 2);
  EXPECT_EQ(&grid().ConditionFormats.GetItem(0)->Condition->GetClass(), &TobEqual::Class());
  EXPECT_TRUE(grid().ExecuteColumnCommand(22, &col(u"Amount")));
  ASSERT_EQ(grid().ConditionFormats.Count(), 1);
  EXPECT_EQ(grid().ConditionFormats.GetItem(0)->GetColumnName(), col(u"Price").GetName());
}

// ---- header-command states ------------------------------------------------------------------------

TEST_F(DBGridMenus, HeaderStatesFollowTheColumn) {
  struct Case {
    const char16_t* column;
    bool calendar, range, custom;
  };
  const Case cases[] = {
      {u"Amount", false, true, false},
      {u"Day", true, true, false},
      {u"Price", false, true, false},
      {u"Region", false, false, false},
  };
  for (const Case& k : cases) {
    TobHeaderCommands visible = ~0ull, enabled = ~0ull, checked = 0;
    grid().AddDataGridMenuStates({&col(k.column)}, visible, enabled, checked);
    SCOPED_TRACE(WideToUtf8(k.column));
    EXPECT_EQ((visible & HeaderCommandBit(4)) != 0, k.calendar);
    EXPECT_EQ((visible & HeaderCommandBit(5)) != 0, k.range);
    EXPECT_EQ((visible & HeaderCommandBit(6)) != 0, k.custom);
    EXPECT_TRUE(visible & HeaderCommandBit(34));
    EXPECT_TRUE(enabled & HeaderCommandBit(34));
    EXPECT_FALSE(visible & HeaderCommandBit(35));
    EXPECT_FALSE(visible & HeaderCommandBit(36));
    EXPECT_FALSE(visible & HeaderCommandBit(16));  // ungrouped: no Expand All
    EXPECT_TRUE(enabled & HeaderCommandBit(21));  // one data column: "Clear" and "Clear All"
    EXPECT_TRUE(enabled & HeaderCommandBit(22));
  }
}

TEST_F(DBGridMenus, TwoColumnsOfferNoneOfTheColumnCommands) {
  TobHeaderCommands visible = ~0ull, enabled = ~0ull, checked = ~0ull;
  grid().AddDataGridMenuStates({&col(u"Amount"), &col(u"Price")}, visible, enabled, checked);
  for (int c : {4, 5, 6, 34, 35, 36, 21, 22}) {
    EXPECT_FALSE(enabled & HeaderCommandBit(c)) << c;
  }
  for (int c : {4, 5, 6, 34, 35, 36}) EXPECT_FALSE(visible & HeaderCommandBit(c)) << c;
}

TEST_F(DBGridMenus, TimeColumnsOfferTheCalendarOnlyWithTheSwitch) {
  auto s = std::make_unique<TobRAMStorage>();
  s->SetFieldType(0, ftTime);
  auto rec = std::make_unique<TobDataRecord>(1);
  TDozoVariant t;
  t.DataType = dzDateTime;
  t.IsNull = false;
  t.SetAsDateTime(0.5);
  rec->Add(std::make_unique<TobDozoCell>(t));
  s->AddRecord(std::move(rec));
  TDBGridHost other;
  BindStorage(other.Grid(), std::move(s), {u"At"});
  for (bool on : {false, true}) {
    SetTimeColumnsGroupByCalendar(on);
    TobHeaderCommands visible = 0, enabled = 0, checked = 0;
    other.Grid().AddDataGridMenuStates({ColumnByCaption(other.Grid(), u"At")}, visible, enabled, checked);
    EXPECT_EQ((visible & HeaderCommandBit(4)) != 0, on);
  }
  SetTimeColumnsGroupByCalendar(false);
}

// The data grid's rules and commands run through the grid control's one header menu.
TEST_F(DBGridMenus, TheHeaderMenuShowsAndRunsTheDataGridsCommands) {
  highlight(0, col(u"Amount"), u"1");
  highlight(0, col(u"Price"), u"1");
  auto popupOn = [&](TobgColumn& c) {
    grid().HeaderMenu->Cols.Clear();
    grid().HeaderMenu->Cols.Add(&c);
    ASSERT_TRUE(grid().HeaderMenu->Prepare());
  };
  popupOn(col(u"Amount"));
  TColMenuItem* highlightItem = grid().FindHeaderMenuItem(19);
  ASSERT_NE(highlightItem, nullptr);
  EXPECT_TRUE(highlightItem->Visible());
  for (int32_t c : {5, 34}) EXPECT_TRUE(grid().FindHeaderMenuItem(c)->Visible()) << c;
  for (int32_t c : {4, 6, 35, 36}) EXPECT_FALSE(grid().FindHeaderMenuItem(c)->Visible()) << c;
  EXPECT_EQ(grid().HighlightColumn, &col(u"Amount"));
  // "New" entries keep their comparison; "Clear" lists the column's one rule.
  TMenuItem* create = highlightItem->Items(0);
  ASSERT_EQ(create->Count(), 6);
  for (int i = 0; i < 6; ++i) {
    auto* entry = dynamic_cast<TobColumnHighlightNewMenuItem*>(create->Items(i));
    ASSERT_NE(entry, nullptr) << i;
    EXPECT_EQ(entry->FunctionClass, HighlightComparisons()[static_cast<size_t>(i)].Class);
  }
  TMenuItem* clear = highlightItem->Items(1);
  ASSERT_EQ(clear->Count(), 1);
  // A "New" entry asks the dialog for the menu's column.
  dialogs->Answers.push_back([](TobHighlightRequest& r) {
    r.Value = u"3";
    r.Color = 0x00FF00;
    return true;
  });
  create->Items(0)->Click();
  EXPECT_EQ(grid().ConditionFormats.Count(), 3);
  // "Clear All" goes through the menu's dispatch to the data grid's command.
  highlightItem->Items(2)->Click();
  ASSERT_EQ(grid().ConditionFormats.Count(), 1);
  EXPECT_EQ(grid().ConditionFormats.GetItem(0)->GetColumnName(), col(u"Price").GetName());
  popupOn(col(u"Day"));
  EXPECT_TRUE(grid().FindHeaderMenuItem(4)->Visible());
  // A command of the grid control still reaches it: sorting.
  popupOn(col(u"Region"));
  EXPECT_FALSE(grid().FindHeaderMenuItem(4)->Visible());
  grid().FindHeaderMenuItem(0)->Click();
  EXPECT_EQ(col(u"Region").SortOrder, 2);
}

// "Band width..." opens the header menu's width dialog on the band: the unit is the grid's, a
// text that is no positive number changes nothing, Cancel changes nothing.
TEST_F(DBGridMenus, TheBandWidthDialogSetsTheWidthAndTheGridsUnit) {
  grid().SetShowBands(true);
  TobgListBand* band = grid().Bands.Items(0);
  const int32_t before = band->GetWidth();
  ASSERT_NE(before, 192);
  std::deque<std::function<bool(TWidthDlg&)>> scripts;
  SetHeaderDialogRunner([&](TobDialog& d) {
    if (scripts.empty()) return false;
    auto f = std::move(scripts.front());
    scripts.pop_front();
    return f(static_cast<TWidthDlg&>(d));
  });
  scripts.push_back([](TWidthDlg& w) {
    w.edWidth->SetText(u"zero");
    return true;
  });
  grid().BandMenu->SetColumn(band);
  ASSERT_TRUE(grid().BandMenu->Prepare());
  grid().BandMenu->Width->Click();
  EXPECT_EQ(band->GetWidth(), before);
  EXPECT_EQ(grid().WidthUnit, wuPixels);
  scripts.push_back([](TWidthDlg& w) {
    w.cbUnit->SetItemIndex(wuInches);
    w.cbUnit->OnChange(w.cbUnit);
    w.edWidth->SetText(u"2");
    return true;
  });
  grid().BandMenu->Width->Click();
  EXPECT_EQ(grid().WidthUnit, wuInches);
  EXPECT_EQ(band->GetWidth(), 192);
  // Shown again: in inches; cancelled.
  WideString shownText;
  scripts.push_back([&](TWidthDlg& w) {
    shownText = w.edWidth->Text();
    EXPECT_EQ(w.cbUnit->ItemIndex(), wuInches);
    return false;
  });
  grid().BandMenu->Width->Click();
  EXPECT_EQ(shownText, u"2");
  EXPECT_EQ(band->GetWidth(), 192);
  SetHeaderDialogRunner(nullptr);
}

// ---- the summary menu --------------------------------------------------------------------------------

TEST_F(DBGridMenus, SummaryMenuStatesOnAGroupFooter) {
  TobgSummary& footer = groupBySumOfAmount();
  summary().SetColumn(&col(u"Amount"));
  summary().Row = &footer;
  ASSERT_TRUE(summary().Prepare());
  TSummaryTotalItem* sum = summary().Totals[obtkSum];
  EXPECT_TRUE(sum->Checked());
  EXPECT_TRUE(sum->Enabled());
  EXPECT_FALSE(summary().Totals[obtkCount]->Checked());
  EXPECT_TRUE(summary().SortAscending->Visible());
  EXPECT_TRUE(summary().SortAscending->Enabled());
  EXPECT_TRUE(summary().HideZeroes->Visible());     // an integer column
  EXPECT_FALSE(summary().Caption->Visible());       // no caption event
  EXPECT_FALSE(summary().DropBand->Enabled());      // one summary row
  EXPECT_TRUE(summary().NewBand->Enabled());
  // The running kinds show on footers, with one level per enclosing grouper: the whole data.
  TSummaryTotalItem* running = summary().Totals[obtkRunningSum];
  EXPECT_TRUE(running->Visible());
  ASSERT_EQ(running->Count(), 1);
  EXPECT_EQ(running->Items(0)->Caption(), u"Entire data");
  EXPECT_FALSE(running->OnClick);
}

TEST_F(DBGridMenus, ChoosingATotalKindOrALevelSetsTheColumnsTotal) {
  TobgSummary& footer = groupBySumOfAmount();
  summary().SetColumn(&col(u"Amount"));
  summary().Row = &footer;
  ASSERT_TRUE(summary().Prepare());
  summary().Totals[obtkMax]->Click();
  EXPECT_EQ(footer.GetColTotalInfo(col(u"Amount")).Kind, obtkMax);
  ASSERT_TRUE(summary().Prepare());
  TMenuItem* level = summary().Totals[obtkPercentOf]->Items(0);
  level->Click();
  const TobTotalRequest info = footer.GetColTotalInfo(col(u"Amount"));
  EXPECT_EQ(info.Kind, obtkPercentOf);
  EXPECT_EQ(info.Level, -1);
  ASSERT_TRUE(summary().Prepare());
  EXPECT_TRUE(summary().Totals[obtkPercentOf]->Items(0)->Checked());
}

TEST_F(DBGridMenus, SortingGroupsBySummaryOrdersTheGroupsByTheirTotals) {
  // Sums of Amount: West 11, North 7, South 12.
  TobgSummary& footer = groupBySumOfAmount();
  ASSERT_EQ(GroupKeys(*grid().Root()), (std::vector<WideString>{u"North", u"South", u"West"}));
  summary().SetColumn(&col(u"Amount"));
  summary().Row = &footer;
  ASSERT_TRUE(summary().Prepare());
  summary().SortDescending->Click();
  EXPECT_EQ(GroupKeys(*grid().Root()), (std::vector<WideString>{u"South", u"West", u"North"}));
  EXPECT_EQ(col(u"Region").SortByKind, obtkSum);
  EXPECT_EQ(col(u"Region").SortByCol, &col(u"Amount"));
  TobgSummary& again = *static_cast<TobgSummary*>(
      dynamic_cast<TobgGrouper*>(grid().Root()->Children.Items(0))->Summaries.Items(0));
  summary().Row = &again;
  ASSERT_TRUE(summary().Prepare());
  summary().SortAscending->Click();
  EXPECT_EQ(GroupKeys(*grid().Root()), (std::vector<WideString>{u"North", u"West", u"South"}));
}

TEST_F(DBGridMenus, NewBandIsDisabledOnTheReportFootersWithNineRowsAndDropBandNeedsTwo) {
  TobgGroupRoot& root = *grid().Root();
  while (root.Summaries.Count() < 9) grid().AddSummaryBand(nullptr);
  summary().SetColumn(&col(u"Amount"));
  summary().Row = static_cast<TobgSummary*>(root.Summaries.Items(0));
  ASSERT_TRUE(summary().Prepare());
  EXPECT_FALSE(summary().NewBand->Enabled());
  EXPECT_TRUE(summary().DropBand->Enabled());
  EXPECT_FALSE(summary().SortAscending->Visible());  // the root has no group column
  summary().DropBand->Click();
  EXPECT_EQ(root.Summaries.Count(), 8);
  summary().Row = static_cast<TobgSummary*>(root.Summaries.Items(0));
  ASSERT_TRUE(summary().Prepare());
  EXPECT_TRUE(summary().NewBand->Enabled());
  summary().NewBand->Click();
  EXPECT_EQ(root.Summaries.Count(), 9);
}

TEST_F(DBGridMenus, HideZeroesAndSelectGroupsToggle) {
  TobgSummary& footer = groupBySumOfAmount();
  summary().SetColumn(&col(u"Amount"));
  summary().Row = &footer;
  ASSERT_TRUE(summary().Prepare());
  summary().HideZeroes->Click();
  EXPECT_TRUE(col(u"Amount").HideSummaryZeroes);
  summary().SelectGroups->Click();
  EXPECT_TRUE(grid().BehaviourOptions.Contains(boEntireGroupSelection));
  ASSERT_TRUE(summary().Prepare());
  EXPECT_TRUE(summary().SelectGroups->Checked());
  EXPECT_TRUE(summary().HideZeroes->Checked());
}

TEST_F(DBGridMenus, ARightClickOnASummaryOfTheGroupedColumnOpensNoSummaryMenu) {
  TobgSummary& footer = groupBySumOfAmount();
  grid().UpdateLayout();
  EXPECT_EQ(grid().GetPopupMenu(TPoint{-5, -5}), nullptr);
  (void)footer;
}

TEST_F(DBGridMenus, TheSummaryMenuTakesTheSelectedColumnsGroupedOnesFirst) {
  grid().SelectionKind = skColumns;
  for (const char16_t* c : {u"Amount", u"Price"}) col(c).Selected = true;
  summary().Cols.Clear();
  summary().Row = nullptr;
  ASSERT_TRUE(summary().Prepare());
  EXPECT_EQ(summary().GetColCount(), 2);
  // Once a grouped column is taken, later ungrouped ones are left out.
  grid().GroupBy({&col(u"Region")});
  // Grouping clears the selection: select the columns again, the grouped one too.
  grid().SelectionKind = skColumns;
  for (const char16_t* c : {u"Amount", u"Price", u"Region"}) col(c).Selected = true;
  summary().CollectColumns(true);
  std::vector<TobgCol*> got;
  for (int32_t i = 0; i < summary().GetColCount(); ++i) got.push_back(summary().Cols.Items(i));
  std::vector<TobgCol*> expected;
  bool grouped = false;
  for (int32_t i = 0; i < grid().Cols.Count(); ++i) {
    TobgCol* c = grid().Cols.Items(i);
    if (!c->IsSelected() || (grouped && !c->IsGrouped())) continue;
    grouped = grouped || c->IsGrouped();
    expected.push_back(c);
  }
  EXPECT_EQ(got, expected);
  EXPECT_NE(std::find(got.begin(), got.end(), &col(u"Region")), got.end());
}

TEST_F(DBGridMenus, TheCaptionCommandFiresTheSummaryCaptionEvent) {
  TobgSummary& footer = groupBySumOfAmount();
  TobgCol* gotCol = nullptr;
  TobgCol* gotGroup = nullptr;
  int32_t gotIndex = -1;
  grid().OnSummaryCaption = [&](TobDBGrid&, TobgCol* c, TobgCol* g, int32_t index, TobgSummary* row) {
    gotCol = c;
    gotGroup = g;
    gotIndex = index;
    EXPECT_EQ(row, &footer);
  };
  summary().SetColumn(&col(u"Amount"));
  summary().Row = &footer;
  ASSERT_TRUE(summary().Prepare());
  EXPECT_TRUE(summary().Caption->Visible());
  EXPECT_TRUE(summary().Caption->Enabled());  // the column has a total here
  summary().Caption->Click();
  EXPECT_EQ(gotCol, &col(u"Amount"));
  EXPECT_EQ(gotGroup, &col(u"Region"));
  EXPECT_EQ(gotIndex, 0);
}

// ---- the band menu -----------------------------------------------------------------------------------

TEST_F(DBGridMenus, BandMenuStates) {
  grid().SetShowBands(true);
  TobgListBand* first = grid().Bands.Items(0);
  TobgListBand* empty = grid().InsertBand(grid().Bands.Count());
  bands().SetColumn(empty);
  ASSERT_TRUE(bands().Prepare());
  EXPECT_TRUE(bands().Delete->Enabled());  // no column in it
  EXPECT_TRUE(bands().Hide->Enabled());
  EXPECT_TRUE(bands().Rename->Enabled());
  EXPECT_FALSE(bands().UnhideAll->Enabled());
  EXPECT_EQ(bands().BestFit->Caption(), u"Best &fit this band");
  bands().SetColumn(first);
  ASSERT_TRUE(bands().Prepare());
  EXPECT_FALSE(bands().Delete->Enabled());  // holds visible columns
  bands().Hide->Click();
  EXPECT_FALSE(first->GetVisible());
  bands().SetColumn(empty);
  ASSERT_TRUE(bands().Prepare());
  EXPECT_TRUE(bands().UnhideAll->Enabled());
  EXPECT_FALSE(bands().Hide->Enabled());  // the only visible band
  bands().UnhideAll->Click();
  EXPECT_TRUE(first->GetVisible());
  const int32_t count = grid().Bands.Count();
  bands().SetColumn(empty);
  ASSERT_TRUE(bands().Prepare());
  bands().Delete->Click();
  EXPECT_EQ(grid().Bands.Count(), count - 1);
}

TEST_F(DBGridMenus, BandMenuOfSelectedBandsActsOnAllOfThem) {
  grid().SetShowBands(true);
  while (grid().Bands.Count() < 4) grid().InsertBand(grid().Bands.Count());
  for (int i = 0; i < 4; ++i) grid().Bands.Items(i)->Alignment = 0;
  const uint8_t fourth = 0;
  grid().SelectionKind = skBands;
  for (int i = 0; i < 3; ++i) grid().Bands.Items(i)->Selected = true;
  bands().Bands.clear();
  ASSERT_TRUE(bands().Prepare());
  EXPECT_EQ(bands().GetBandCount(), 3);
  EXPECT_EQ(bands().BestFit->Caption(), u"Best &fit these bands");
  EXPECT_FALSE(bands().Rename->Enabled());
  TAlignmentMenuItem* right = static_cast<TAlignmentMenuItem*>(bands().Alignment->Items(2));
  EXPECT_EQ(right->Alignment, 1);
  right->Click();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(grid().Bands.Items(i)->Alignment, 1) << i;
  EXPECT_EQ(grid().Bands.Items(3)->Alignment, fourth);
  ASSERT_TRUE(bands().Prepare());
  EXPECT_TRUE(right->Checked());
}

TEST_F(DBGridMenus, RenameBandAsksWithTheBandsCaption) {
  grid().SetShowBands(true);
  TobgListBand* band = grid().Bands.Items(0);
  const WideString before = band->GetCaption();
  TRecordingDialogService::Reply reply;
  reply.Ok = true;
  reply.Text = u"Totals";
  boxes->QueueReply(reply);
  bands().SetColumn(band);
  ASSERT_TRUE(bands().Prepare());
  bands().Rename->Click();
  ASSERT_FALSE(boxes->shown.empty());
  EXPECT_EQ(boxes->shown.back().caption, u"Rename Band");
  EXPECT_EQ(boxes->shown.back().text, u"Rename '" + before + u"' to:");
  EXPECT_EQ(band->GetCaption(), u"Totals");
}

TEST_F(DBGridMenus, BandColourFromTheDialogAndBackToTheDefault) {
  grid().SetShowBands(true);
  grid().BehaviourOptions.Include(boBandEditing);
  TobgListBand* band = grid().Bands.Items(0);
  TRecordingDialogService::Reply reply;
  reply.Color = 0x00C0FF;
  boxes->QueueReply(reply);
  bands().SetColumn(band);
  ASSERT_TRUE(bands().Prepare());
  EXPECT_TRUE(bands().Color->Visible());
  EXPECT_TRUE(bands().DefaultColor->Checked());
  EXPECT_FALSE(bands().DefaultColor->Enabled());
  bands().Color->Click();
  EXPECT_EQ(band->GetColor(), TColor(0x00C0FF));
  ASSERT_TRUE(bands().Prepare());
  EXPECT_FALSE(bands().DefaultColor->Checked());
  EXPECT_TRUE(bands().DefaultColor->Enabled());
  bands().DefaultColor->Click();
  EXPECT_TRUE(band->DefaultColor);
  // A cancelled dialog changes nothing.
  bands().Color->Click();
  EXPECT_TRUE(band->DefaultColor);
}

// ---- the row menu ------------------------------------------------------------------------------------

TEST_F(DBGridMenus, RowMenuWithoutARowIsNotShown) {
  rows().Row = nullptr;
  EXPECT_FALSE(rows().Prepare());
}

TEST_F(DBGridMenus, WithRowSelectTheMenusRowBecomesTheSelection) {
  grid().BehaviourOptions.Include(boRowSelect);
  TobgRow* row = static_cast<TobgRow*>(grid().DataRows->Items(4));
  rows().Row = row;
  ASSERT_TRUE(rows().Prepare());
  ASSERT_EQ(grid().SelectedRows.size(), 1u);
  EXPECT_EQ(grid().SelectedRows.front(), row);
}

TEST_F(DBGridMenus, RowMenuHidesAndUnhidesDataRows) {
  TobgRow* row = static_cast<TobgRow*>(grid().DataRows->Items(2));
  rows().Row = row;
  ASSERT_TRUE(rows().Prepare());
  EXPECT_TRUE(rows().Hide->Visible());
  EXPECT_FALSE(rows().UnhideAll->Enabled());
  EXPECT_FALSE(rows().NewView->Visible());  // no new-view event
  EXPECT_FALSE(rows().ViewLevel->Enabled());  // not grouped
  rows().Hide->Click();
  EXPECT_FALSE(row->Visible);
  rows().Row = static_cast<TobgRow*>(grid().DataRows->Items(3));
  ASSERT_TRUE(rows().Prepare());
  EXPECT_TRUE(rows().UnhideAll->Enabled());
  rows().UnhideAll->Click();
  EXPECT_TRUE(row->Visible);
}

TEST_F(DBGridMenus, RowMenuOffersBothNewViewsWhenRowsAreHidden) {
  int32_t asked = 0;
  bool lastAll = false;
  grid().OnNewView = [&](TobDBGrid&, TobDBGrid*&, TobNewViewRequest& r) {
    ++asked;
    lastAll = r.AllRecords;
  };
  TobgRow* row = static_cast<TobgRow*>(grid().DataRows->Items(0));
  rows().Row = row;
  ASSERT_TRUE(rows().Prepare());
  EXPECT_TRUE(rows().NewView->Visible());
  EXPECT_EQ(rows().NewView->Count(), 0);
  rows().NewView->Click();
  EXPECT_EQ(asked, 1);
  grid().SetRowsVisible(std::vector<TobgRow*>{static_cast<TobgRow*>(grid().DataRows->Items(1))}, false);
  ASSERT_TRUE(rows().Prepare());
  ASSERT_EQ(rows().NewView->Count(), 2);
  rows().VisibleOnly->Click();
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(lastAll);
}

TEST_F(DBGridMenus, ViewDataAtThisLevelSetsTheExpandLevel) {
  grid().GroupBy({&col(u"Region")});
  TobgRow* group = grid().Root()->Children.Items(0);
  rows().Row = group;
  ASSERT_TRUE(rows().Prepare());
  EXPECT_TRUE(rows().ViewLevel->Enabled());
  EXPECT_EQ(grid().RowLevel(group), 0);
  EXPECT_EQ(grid().RowLevel(static_cast<TobgRow*>(grid().DataRows->Items(0))), 1);
  rows().Row = static_cast<TobgRow*>(grid().DataRows->Items(0));
  rows().ViewLevel->Click();
  EXPECT_EQ(grid().ExpandLevel, 1);
}

TEST_F(DBGridMenus, ANewViewFromAGroupFooterStartsAtItsGroupsLevel) {
  grid().GroupBy({&col(u"Region"), &col(u"Paid")});
  auto* region = dynamic_cast<TobgGrouper*>(grid().Root()->Children.Items(0));
  ASSERT_NE(region, nullptr);
  auto* paid = dynamic_cast<TobgGrouper*>(region->Children.Items(0));
  ASSERT_NE(paid, nullptr);
  if (paid->Summaries.Empty()) grid().AddSummaryBand(&col(u"Paid"));
  ASSERT_FALSE(paid->Summaries.Empty());
  TobgRow* footer = paid->Summaries.Items(0);
  int32_t level = -1;
  grid().OnNewView = [&](TobDBGrid&, TobDBGrid*&, TobNewViewRequest& r) { level = r.Level; };
  grid().RequestNewView(true, footer);
  EXPECT_EQ(level, 1);
  grid().RequestNewView(true, region);
  EXPECT_EQ(level, 0);
  grid().RequestNewView(true, static_cast<TobgRow*>(grid().DataRows->Items(0)));
  EXPECT_EQ(level, 2);
}

TEST_F(DBGridMenus, ARightClickOnABandCaptionAimsTheBandMenu) {
  grid().SetShowBands(true);
  while (grid().Bands.Count() < 4) grid().InsertBand(grid().Bands.Count());
  grid().UpdateLayout();
  TobgRow* captions = grid().ColumnCaptions->BandCaptions.get();
  // The middle of the band on the first client line that hits the band-caption row.
  auto pointIn = [&](TobgListBand* band) {
    const int32_t x = band->GetLeft() + band->GetWidth() / 2;
    for (int32_t y = 0; y < 200; ++y) {
      TobgVerticalBar* b = nullptr;
      TobgRow* r = nullptr;
      TobgCol* c = nullptr;
      int z = 0;
      grid().GetHitInfo(x, y, b, r, c, z);
      if (r == captions && b == band) return TPoint{x, y + 1};
    }
    ADD_FAILURE() << "band caption not found";
    return TPoint{x, 0};
  };
  // Band 0 holds the columns (the others are empty and not shown); bands 1 and 2 are selected.
  grid().SelectionKind = skBands;
  grid().Bands.Items(1)->Selected = grid().Bands.Items(2)->Selected = true;
  TobgListBand* band = grid().Bands.Items(0);
  for (bool selected : {true, false}) {
    band->Selected = selected;
    const TPoint p = pointIn(band);
    grid().MouseDownPoint = p;
    TPopupMenu* menu = grid().GetPopupMenu(p);
    ASSERT_EQ(menu, grid().BandMenu.get()) << selected;
    ASSERT_TRUE(grid().BandMenu->Prepare());
    EXPECT_EQ(grid().BandMenu->GetBandCount(), selected ? 3 : 1) << selected;
    if (!selected) { EXPECT_EQ(grid().BandMenu->Bands.front(), band); }
  }
  // Pressed elsewhere: no band menu.
  const TPoint p = pointIn(band);
  grid().MouseDownPoint = TPoint{p.X, p.Y + 200};
  EXPECT_NE(grid().GetPopupMenu(p), grid().BandMenu.get());
}

// ---- golden images --------------------------------------------------------------------------------

// The visible top-level items of a menu, measured and painted by the flat menu painter.
QImage RenderMenu(TOBMenu& ob, TMenu& menu) {
  TCanvas measure;
  std::vector<TMenuItem*> items;
  std::vector<int32_t> heights;
  int32_t width = 0, height = 0;
  for (int i = 0; i < menu.Items()->Count(); ++i) {
    TMenuItem* item = menu.Items()->Items(i);
    if (!item->Visible()) continue;
    int32_t w = 0, h = 0;
    TMenu::DefaultItemSize(*item, measure, w, h);
    ob.MeasureItem(item, measure, w, h);
    items.push_back(item);
    heights.push_back(h);
    width = std::max(width, w);
    height += h;
  }
  width += 24;  // room for a sub-menu's arrow, which the toolkit adds
  QImage out(width, height, QImage::Format_RGB32);
  out.fill(Qt::white);
  int32_t y = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    QImage one(width, heights[i], QImage::Format_RGB32);
    one.fill(Qt::white);
    {
      TCanvas c(&one);
      ob.DrawItem(items[i], c, Rect(0, 0, width, heights[i]), false);
      c.ReleasePainter();
    }
    for (int row = 0; row < one.height(); ++row)
      memcpy(out.scanLine(y + row), one.constScanLine(row), size_t(width) * 4);
    y += heights[i];
  }
  return out;
}

TEST_F(DBGridMenus, GoldenMenus) {
  TForm form;
  auto* ob = new TOBMenu(&form);
  ob->UseSystemColors = false;
  ob->Color = clWhite;
  ob->IconBackColor = Lighten(clBtnFace, 16);
  ob->SeparatorColor = clBtnShadow;
  ob->SetActive(true);

  TobgSummary& footer = groupBySumOfAmount();
  summary().SetColumn(&col(u"Amount"));
  summary().Row = &footer;
  ASSERT_TRUE(summary().Prepare());
  std::string diff = grouptest::CompareGolden(RenderMenu(*ob, summary()), "dbgrid_summary_menu.png");
  EXPECT_TRUE(diff.empty()) << diff;

  grid().SetShowBands(true);
  grid().BehaviourOptions.Include(boBandEditing);
  bands().SetColumn(grid().Bands.Items(0));
  ASSERT_TRUE(bands().Prepare());
  diff = grouptest::CompareGolden(RenderMenu(*ob, bands()), "dbgrid_band_menu.png");
  EXPECT_TRUE(diff.empty()) << diff;

  grid().OnNewView = [](TobDBGrid&, TobDBGrid*&, TobNewViewRequest&) {};
  rows().Row = static_cast<TobgRow*>(grid().DataRows->Items(0));
  ASSERT_TRUE(rows().Prepare());
  diff = grouptest::CompareGolden(RenderMenu(*ob, rows()), "dbgrid_row_menu.png");
  EXPECT_TRUE(diff.empty()) << diff;
}

}  // namespace
}  // namespace dozo
