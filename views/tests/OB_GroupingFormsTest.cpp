#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "DBGridTestHost.h"
#include "OBDBData.h"
#include "OBDBGrid.h"
#include "OBDBGridHighlight.h"
#include "OB_Evaluator.h"
#include "OB_FunctionLists.h"
#include "OB_GridBands.h"
#include "OB_GroupingForms.h"
#include "RtlDateTime.h"
#include "RtlServices.h"
#include "RtlStrings.h"

namespace dozo {
namespace {

using dbgridtest::BindStorage;
using dbgridtest::ColumnByCaption;
using dbgridtest::GroupKeys;
using dbgridtest::TDBGridHost;

// Orders: Order Date (2024-01-15 + 40 days per row), Amount (row % 7), Region.
std::unique_ptr<TobDataStorage> MakeOrders(int32_t rows) {
  auto s = std::make_unique<TobRAMStorage>();
  s->SetFieldType(0, ftDateTime);
  s->SetFieldType(1, ftInteger);
  s->SetFieldType(2, ftString);
  static const char* const kRegions[] = {"West", "North", "South"};
  for (int32_t r = 0; r < rows; ++r) {
    auto rec = std::make_unique<TobDataRecord>(3);
    TDozoVariant d;
    d.DataType = dzDateTime;
    d.IsNull = false;
    d.SetAsDateTime(EncodeDate(2024, 1, 15) + 40.0 * r);
    rec->Add(std::make_unique<TobDozoCell>(d));
    TDozoVariant i;
    i.DataType = dzInteger;
    i.IsNull = false;
    i.SetAsInteger(r % 7);
    rec->Add(std::make_unique<TobDozoCell>(i));
    rec->Add(TobDozoCell::CreateFromString(kRegions[r % 3]));
    s->AddRecord(std::move(rec));
  }
  return s;
}

// Each shown form is handed to the next script, which fills it and answers its modal result;
// with no script left the form is cancelled.
class GroupingForms : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupFormulaFunctions();
    StartupEvaluatorFunctions();
    SetGridDialogs(std::make_shared<TobFormGridDialogs>());
    boxes = std::make_shared<TRecordingDialogService>();
    SetDialogs(boxes);
    SetGridFormRunner([this](TForm& form) {
      ++shown;
      if (scripts.empty()) return mrCancel;
      auto f = std::move(scripts.front());
      scripts.pop_front();
      return f(form);
    });
    BindStorage(grid(), MakeOrders(12), {u"Order Date", u"Amount", u"Region"});
  }
  void TearDown() override {
    SetGridFormRunner(nullptr);
    SetGridDialogs(nullptr);
    SetDialogs(nullptr);
  }
  TobDBGrid& grid() { return host.Grid(); }
  TobgColumn& col(const WideString& caption) {
    TobgColumn* c = ColumnByCaption(grid(), caption);
    EXPECT_NE(c, nullptr) << WideToUtf8(caption);
    return *c;
  }
  template <class F, class G>
  void script(G&& fill) {
    scripts.push_back([fill = std::forward<G>(fill)](TForm& form) {
      auto* f = dynamic_cast<F*>(&form);
      EXPECT_NE(f, nullptr);
      return f ? fill(*f) : mrCancel;
    });
  }
  std::vector<WideString> groupCaptions() {
    std::vector<WideString> out;
    for (TobgColumn* c : grid().GetGroupColumns()) out.push_back(c->Caption);
    return out;
  }

  TDBGridHost host;
  std::shared_ptr<TRecordingDialogService> boxes;
  std::deque<std::function<TModalResult(TForm&)>> scripts;
  int32_t shown = 0;
};

TEST_F(GroupingForms, CalendarPeriodsGroupAndShowAgainChecked) {
  script<TobPeriodForm>([](TobPeriodForm& f) {
    f.Periods[0]->SetChecked(true);
    f.Periods[2]->SetChecked(true);
    return mrOk;
  });
  ASSERT_TRUE(grid().ExecuteColumnCommand(4, &col(u"Order Date")));
  ASSERT_EQ(grid().GetGroupColumns().size(), 2u);
  TobgComputableColumn* year = grid().FindDatePartColumn(0, col(u"Order Date"));
  TobgComputableColumn* month = grid().FindDatePartColumn(2, col(u"Order Date"));
  ASSERT_NE(year, nullptr);
  ASSERT_NE(month, nullptr);
  EXPECT_EQ(grid().GetGroupColumns()[0], year);
  EXPECT_EQ(grid().GetGroupColumns()[1], month);
  // Shown again: the current periods are checked; unchecking Month keeps Year only.
  script<TobPeriodForm>([](TobPeriodForm& f) {
    std::vector<bool> checked;
    for (TCheckBox* c : f.Periods) checked.push_back(c->Checked());
    EXPECT_EQ(checked, (std::vector<bool>{true, false, true, false, false, false, false, false, false, false}));
    f.Periods[2]->SetChecked(false);
    return mrOk;
  });
  ASSERT_TRUE(grid().ExecuteColumnCommand(4, &col(u"Order Date")));
  ASSERT_EQ(grid().GetGroupColumns().size(), 1u);
  EXPECT_EQ(grid().GetGroupColumns()[0], grid().FindDatePartColumn(0, col(u"Order Date")));
}

TEST_F(GroupingForms, CalendarPeriodsKeepTheOtherGroupedColumns) {
  grid().GroupBy({&col(u"Region")});
  script<TobPeriodForm>([](TobPeriodForm& f) {
    f.Periods[0]->SetChecked(true);
    return mrOk;
  });
  ASSERT_TRUE(grid().ExecuteColumnCommand(4, &col(u"Order Date")));
  const std::vector<TobgColumn*> groups = grid().GetGroupColumns();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0], &col(u"Region"));
  EXPECT_EQ(groups[1], grid().FindDatePartColumn(0, col(u"Order Date")));
}

TEST_F(GroupingForms, RangeLimitsThatDoNotConvertReopenTheForm) {
  script<TobRangeForm>([](TobRangeForm& f) {
    f.Limits->SetLines({u"2", u"x5"});
    return mrOk;
  });
  script<TobRangeForm>([](TobRangeForm& f) {
    EXPECT_EQ(f.Limits->Lines().size(), 2u);  // the same form, as left
    f.Limits->SetLines({u"2", u"", u"5"});
    return mrOk;
  });
  ASSERT_TRUE(grid().ExecuteColumnCommand(5, &col(u"Amount")));
  EXPECT_EQ(shown, 2);
  ASSERT_FALSE(boxes->shown.empty());
  EXPECT_NE(boxes->shown.front().text.find(u"x5"), WideString::npos);
  const std::vector<TobgColumn*> groups = grid().GetGroupColumns();
  ASSERT_EQ(groups.size(), 1u);
  auto* ranges = dynamic_cast<TobgComputableColumn*>(groups[0]);
  ASSERT_NE(ranges, nullptr);
  // Amounts 0..6: below 2, below 5, at or above 5.
  TobFunction& f = ranges->GetFormula();
  ASSERT_EQ(f.Args.Count(), 3);
  EXPECT_EQ(&f.Args.GetItem(0)->GetClass(), &TobLess::Class());
  EXPECT_EQ(&f.Args.GetItem(2)->GetClass(), &TobGreaterOrEqual::Class());
  EXPECT_EQ(grid().Root()->Children.Count(), 3);
}

TEST_F(GroupingForms, RangeFormWithoutLimitsOrCancelledChangesNothing) {
  const int32_t columns = grid().Cols.Count();
  script<TobRangeForm>([](TobRangeForm&) { return mrOk; });
  grid().ExecuteColumnCommand(5, &col(u"Amount"));  // OK without limits
  grid().ExecuteColumnCommand(5, &col(u"Amount"));  // cancelled
  EXPECT_EQ(shown, 2);
  EXPECT_TRUE(grid().GetGroupColumns().empty());
  EXPECT_EQ(grid().Cols.Count(), columns);
}

TEST_F(GroupingForms, CustomGroupsAreNamedConditionsAndEditShowsThemAgain) {
  auto* variant = dynamic_cast<TobgColumn*>(&col(u"Region"));
  ASSERT_NE(variant, nullptr);
  script<TobCustomGroupingForm>([](TobCustomGroupingForm& f) {
    f.Groups->SetLines({u"Low no equals sign"});
    return mrOk;
  });
  script<TobCustomGroupingForm>([](TobCustomGroupingForm& f) {
    f.CaptionEdit->SetEditText(u"Size");
    f.Groups->SetLines({u"Small=Amount < 3", u"Large=Amount >= 3"});
    return mrOk;
  });
  TobCustomGrouping g;
  g.Source = &col(u"Amount");
  g.Caption = u"Custom Group of Amount";
  ASSERT_TRUE(GridDialogs().CustomGrouping(grid(), g));
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(boxes->shown.size(), 1u);  // the line without "=" was reported
  EXPECT_EQ(g.Caption, u"Size");
  ASSERT_NE(g.Formula, nullptr);
  EXPECT_EQ(&g.Formula->GetClass(), &TobStringChoose::Class());
  // Editing shows the groups as lines again.
  TobCustomGrouping edit;
  edit.Groups = g.Formula.get();
  script<TobCustomGroupingForm>([](TobCustomGroupingForm& f) {
    const std::vector<WideString> lines = f.Groups->Lines();
    EXPECT_EQ(lines.size(), 2u);
    if (lines.size() == 2) {
      EXPECT_EQ(lines[0].substr(0, 6), u"Small=");
      EXPECT_EQ(lines[1].substr(0, 6), u"Large=");
    }
    return mrCancel;
  });
  EXPECT_FALSE(GridDialogs().CustomGrouping(grid(), edit));
  EXPECT_EQ(edit.Formula, nullptr);
}

TEST_F(GroupingForms, AFormulaColumnGetsTheNameAndTextTyped) {
  script<TobFormulaForm>([](TobFormulaForm& f) {
    EXPECT_GT(f.ColumnList->ItemCount(), 0);
    f.NameEdit->SetEditText(u"Double");
    f.FormulaMemo->SetLines({u"2 *"});
    for (int i = 0; i < f.ColumnList->ItemCount(); ++i)
      if (f.ColumnList->Items(i) == u"Amount") f.ColumnList->SetItemIndex(i);
    f.btnInsert->Click();
    EXPECT_EQ(f.FormulaMemo->MemoText(), u"2 * Amount");
    return mrOk;
  });
  const int32_t before = grid().Cols.Count();
  ASSERT_TRUE(grid().ExecuteColumnCommand(34, &col(u"Amount")));
  ASSERT_EQ(grid().Cols.Count(), before + 1);
  TobgColumn* d = ColumnByCaption(grid(), u"Double");
  ASSERT_NE(d, nullptr);
  auto* f = dynamic_cast<TobgComputableColumn*>(d);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Evaluator().GetValue(3, 0, WholeValuePosition).AsInteger(), 6);
}

TEST_F(GroupingForms, TheHighlightFormGivesValueAndColour) {
  TRecordingDialogService::Reply reply;
  reply.Color = 0x00FF00;
  boxes->QueueReply(reply);
  script<TobHighlightForm>([](TobHighlightForm& f) {
    EXPECT_EQ(f.Prompt->Caption(), u"Highlight Amount if value is greater than");
    f.ValueEdit->SetEditText(u"4");
    f.btnColor->Click();
    return mrOk;
  });
  const TobHighlightComparison& c = HighlightComparisons()[2];
  ASSERT_TRUE(grid().HighlightColumnValue(*c.Class, c.Caption, col(u"Amount")));
  ASSERT_EQ(grid().ConditionFormats.Count(), 1);
  EXPECT_EQ(grid().ConditionFormats.GetItem(0)->Color, TColor(0x00FF00));
  EXPECT_EQ(grid().ConditionFormats.GetItem(0)->Flags, CondFlag(cfBackground));
  // Cancelled: no rule.
  EXPECT_FALSE(grid().HighlightColumnValue(*c.Class, c.Caption, col(u"Amount")));
  EXPECT_EQ(grid().ConditionFormats.Count(), 1);
}

}  // namespace
}  // namespace dozo
