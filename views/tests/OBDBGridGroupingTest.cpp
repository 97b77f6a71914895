#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <sstream>
#include <string>

#include "DBGridTestHost.h"
#include "GroupTestSupport.h"
#include "OBDBData.h"
#include "OBDBGrid.h"
#include "OB_Evaluator.h"
#include "OB_ExprParser.h"
#include "OB_FunctionDateTime.h"
#include "OB_FunctionLists.h"
#include "OB_UNDOGrouping.h"
#include "RtlDateTime.h"
#include "RtlServices.h"
#include "RtlStrings.h"

namespace dozo {
namespace {

using dbgridtest::BindStorage;
using dbgridtest::ColumnByCaption;
using dbgridtest::GroupKeys;
using dbgridtest::TDBGridHost;
using grouptest::TUndoSink;

// Each dialog answers from its queue; an empty queue cancels.
class TScriptedDialogs : public IobGridDialogs {
 public:
  std::deque<std::function<bool(TobCalendarGrouping&)>> Calendar;
  std::deque<std::function<bool(TobgColumn&, TobFunctionPtr&)>> Ranges;
  std::deque<std::function<bool(TobCustomGrouping&)>> Custom;
  std::deque<std::function<bool(TobFuncDlgData&)>> Formula;
  std::vector<TobFuncDlgData> FormulaShown;  // what each formula dialog was opened with
  std::deque<std::function<bool(TobHighlightRequest&)>> Highlights;

  bool GroupByCalendar(TobDBGrid&, TobgColumn&, TobCalendarGrouping& list) override { return Next(Calendar, list); }
  bool RangeGrouping(TobDBGrid&, TobgColumn& column, TobFunctionPtr& formula) override {
    if (Ranges.empty()) return false;
    auto f = std::move(Ranges.front());
    Ranges.pop_front();
    return f(column, formula);
  }
  bool CustomGrouping(TobDBGrid&, TobCustomGrouping& g) override { return Next(Custom, g); }
  bool EditFormula(TobDBGrid&, TobFuncDlgData& data) override {
    FormulaShown.push_back(data);
    return Next(Formula, data);
  }
  bool Highlight(TobDBGrid&, TobHighlightRequest& request) override { return Next(Highlights, request); }

 private:
  template <class Q, class A>
  static bool Next(Q& q, A& a) {
    if (q.empty()) return false;
    auto f = std::move(q.front());
    q.pop_front();
    return f(a);
  }
};

// A highlight rule on one column, matching nothing.
class TTestRule : public TobgConditionFormat {
 public:
  TTestRule(TobCustomDBGrid* grid, const WideString& column)
      : TobgConditionFormat(grid, "", nullptr, 0xFF, CondFlag(cfBackground), std::make_unique<TobBooleanConst>(true)),
        column_(column) {}
  WideString GetColumnName() const override { return column_; }
  WideString GetCaption() const override { return u"rule"; }
  // As the grid's own column rules: a rule of another column is another rule.
  bool IsEqual(const TobgConditionFormat& other) const override {
    return TobgConditionFormat::IsEqual(other) && other.GetColumnName() == column_;
  }
  std::unique_ptr<TobgConditionFormat> Clone() const override {
    return std::make_unique<TTestRule>(Grid(), column_);
  }
  void Evaluate(TobgRow*, TobgCol*, const TobMvPosition&) override {}
  const char* ClassName() const override { return "TTestRule"; }

 private:
  WideString column_;
};

// Orders: Order Date (2024-01-15 + 40 days per row), Amount (row % 7), Year (row), Region.
std::unique_ptr<TobDataStorage> MakeOrders(int32_t rows) {
  auto s = std::make_unique<TobRAMStorage>();
  s->SetFieldType(0, ftDateTime);
  s->SetFieldType(1, ftInteger);
  s->SetFieldType(2, ftInteger);
  s->SetFieldType(3, ftString);
  static const char* const kRegions[] = {"West", "North", "South"};
  for (int32_t r = 0; r < rows; ++r) {
    auto rec = std::make_unique<TobDataRecord>(4);
    TDozoVariant d;
    d.DataType = dzDateTime;
    d.IsNull = false;
    d.SetAsDateTime(EncodeDate(2024, 1, 15) + 40.0 * r);
    rec->Add(std::make_unique<TobDozoCell>(d));
    for (int32_t v : {r % 7, r}) {
      TDozoVariant i;
      i.DataType = dzInteger;
      i.IsNull = false;
      i.SetAsInteger(v);
      rec->Add(std::make_unique<TobDozoCell>(i));
    }
    rec->Add(TobDozoCell::CreateFromString(kRegions[r % 3]));
    s->AddRecord(std::move(rec));
  }
  return s;
}

class DBGridGrouping : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupFormulaFunctions();
    StartupEvaluatorFunctions();
    dialogs = std::make_shared<TScriptedDialogs>();
    SetGridDialogs(dialogs);
    boxes = std::make_shared<TRecordingDialogService>();
    SetDialogs(boxes);
    BindStorage(grid(), MakeOrders(12), {u"Order Date", u"Amount", u"Year", u"Region"});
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
  std::vector<WideString> groupCaptions() {
    std::vector<WideString> out;
    for (TobgColumn* c : grid().GetGroupColumns()) out.push_back(c->Caption);
    return out;
  }
  TobFunctionPtr parse(const WideString& text) {
    TobExprParser parser;
    InstallGridReferences(parser, grid());
    TobFunctionPtr f = parser.Parse(text);
    EXPECT_NE(f, nullptr) << WideToUtf8(parser.ErrorText);
    return f;
  }
  // A range formula over Amount: below 3, 3 and above.
  TobFunctionPtr amountRanges() {
    auto f = std::make_unique<TobIndexOfFirstTruth>();
    f->AddCondition(parse(u"Amount < 3"));
    f->AddCondition(parse(u"Amount >= 3"));
    return f;
  }
  // The group values of the root's children as integers.
  std::vector<int32_t> rootValues() {
    std::vector<int32_t> out;
    for (TobgRow* r : grid().Root()->Children)
      if (auto* g = dynamic_cast<TobgGroup*>(r)) out.push_back(g->GetValue().AsInteger());
    return out;
  }
  // Custom groups: the names of the first true of two conditions.
  TobFunctionPtr choose(const WideString& a, const WideString& b, TDynArrString names) {
    auto index = std::make_unique<TobIndexOfFirstTruth>();
    index->AddCondition(parse(a));
    index->AddCondition(parse(b));
    TobArgs args;
    args.Add(std::move(index));
    args.Add(std::make_unique<TobStringsConst>(std::move(names)));
    return TobFunction::CreateWithArgs(TobStringChoose::Class(), std::move(args));
  }
  int32_t formulaColumnCount() {
    int32_t n = 0;
    for (TobgVerticalBar* b : grid().Cols) n += dynamic_cast<TobgComputableColumn*>(b) != nullptr;
    return n;
  }

  TDBGridHost host;
  std::shared_ptr<TScriptedDialogs> dialogs;
  std::shared_ptr<TRecordingDialogService> boxes;
};

TEST_F(DBGridGrouping, UniqueFieldNamesCountUpCaseInsensitively) {
  struct Case {
    AnsiString text, expected;
  };
  for (const Case& k : std::vector<Case>{{"Amount", "Amount_1"}, {"amount", "amount_1"}, {"Sum", "Sum"}})
    EXPECT_EQ(grid().MakeUniqueFieldName(k.text), k.expected) << k.text;
  auto* one = new TobgComputableColumn(&grid(), "Amount_1", parse(u"Amount * 2"));
  grid().Cols.Add(one);
  EXPECT_EQ(grid().MakeUniqueFieldName("Amount"), AnsiString("Amount_2"));
}

TEST_F(DBGridGrouping, CalendarYearBesideAYearColumnIsNamedAfterTheFunction) {
  TUndoSink undo(grid());
  TobgColumn& date = col(u"Order Date");
  dialogs->Calendar.push_back([&](TobCalendarGrouping& list) {
    list = {{&date, 0}, {&col(u"Region"), -1}};
    return true;
  });
  const int32_t rebuilds = grid().RebuildCount;
  EXPECT_TRUE(grid().ExecuteColumnCommand(4, &date));
  EXPECT_EQ(grid().RebuildCount, rebuilds + 1);
  ASSERT_EQ(groupCaptions(), (std::vector<WideString>{u"YearOf(Order Date)", u"Region"}));
  TobgComputableColumn* year = grid().FindDatePartColumn(0, date);
  ASSERT_NE(year, nullptr);
  EXPECT_EQ(year->FieldName, AnsiString("YearOf(Order Date)"));
  EXPECT_EQ(grid().FindDatePartColumn(2, date), nullptr);
  EXPECT_EQ(year->Evaluator().GetValue(0, 0, WholeValuePosition).AsInteger(), 2024);
  EXPECT_EQ(year->Evaluator().GetValue(11, 0, WholeValuePosition).AsInteger(), 2025);
  // Dates from 2024-01-15, 40 days apart: 12 rows reach into 2025.
  EXPECT_EQ(grid().Root()->Children.Count(), 2);
  ASSERT_EQ(undo.Items.size(), 1u);
  EXPECT_EQ(undo.Items[0]->Caption(), u"Group By Calendar");

  // The same grouping again: nothing changes, nothing is rebuilt or recorded.
  grid().ApplyCalendarGrouping({{&date, 0}, {&col(u"Region"), -1}});
  EXPECT_EQ(grid().RebuildCount, rebuilds + 1);
  EXPECT_EQ(undo.Items.size(), 1u);
  EXPECT_EQ(formulaColumnCount(), 1);

  undo.Items[0]->DoUndo();
  EXPECT_TRUE(groupCaptions().empty());
  EXPECT_EQ(grid().FindDatePartColumn(0, date), nullptr);
  undo.Items[0]->DoRedo();
  EXPECT_EQ(groupCaptions(), (std::vector<WideString>{u"YearOf(Order Date)", u"Region"}));
  EXPECT_EQ(grid().Root()->Children.Count(), 2);
}

TEST_F(DBGridGrouping, CalendarPeriodNamesAndAKeptTopLevel) {
  TobgColumn& date = col(u"Order Date");
  grid().ApplyCalendarGrouping({{&col(u"Region"), -1}});
  const int32_t rebuilds = grid().RebuildCount;
  // The top level stays; the new level is a period without a name clash.
  grid().ApplyCalendarGrouping({{&col(u"Region"), -1}, {&date, 2}});
  EXPECT_EQ(grid().RebuildCount, rebuilds + 1);
  EXPECT_EQ(groupCaptions(), (std::vector<WideString>{u"Region", u"Month"}));
  // A shorter list ungroups the deeper levels.
  grid().ApplyCalendarGrouping({{&col(u"Region"), -1}});
  EXPECT_EQ(groupCaptions(), (std::vector<WideString>{u"Region"}));
  EXPECT_EQ(PeriodName(5), u"Day Of The Week");
  EXPECT_EQ(PeriodName(10), u"");
  TobFunctionPtr dow = MakePeriodFormula(5, date);
  ASSERT_NE(dow, nullptr);
  EXPECT_EQ(dow->Args.Count(), 2);
  EXPECT_EQ(MakePeriodFormula(-1, date), nullptr);
}

TEST_F(DBGridGrouping, RangeGroupingReplacesTheOldOneAndTheCommandAgainRemovesIt) {
  TUndoSink undo(grid());
  TobgColumn& amount = col(u"Amount");
  grid().ApplyCalendarGrouping({{&col(u"Region"), -1}});
  for (int round = 0; round < 2; ++round)
    dialogs->Ranges.push_back([&](TobgColumn&, TobFunctionPtr& f) {
      f = amountRanges();
      return true;
    });
  grid().ExecuteColumnCommand(5, &amount);
  EXPECT_EQ(groupCaptions(), (std::vector<WideString>{u"Region", u"Ranges of Amount"}));
  TobgColumn* first = ColumnByCaption(grid(), u"Ranges of Amount");
  grid().ExecuteColumnCommand(5, &amount);
  EXPECT_EQ(formulaColumnCount(), 1);
  TobgColumn* second = ColumnByCaption(grid(), u"Ranges of Amount");
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->Grouped);
  EXPECT_EQ(second->GroupingLevel(), 1);
  EXPECT_EQ(second->FieldName, AnsiString("Ranges of Amount"));
  (void)first;
  auto* west = dynamic_cast<TobgGrouper*>(grid().Root()->Children.Bar(0));
  ASSERT_NE(west, nullptr);
  EXPECT_EQ(GroupKeys(*west).size(), 2u);

  // The command on the grouped range column takes it away.
  grid().ExecuteColumnCommand(5, second);
  EXPECT_EQ(groupCaptions(), (std::vector<WideString>{u"Region"}));
  EXPECT_EQ(formulaColumnCount(), 0);
  ASSERT_EQ(undo.Items.size(), 4u);
  EXPECT_EQ(undo.Items[3]->Caption(), u"Group by range");
  undo.Items[3]->DoUndo();
  EXPECT_EQ(groupCaptions(), (std::vector<WideString>{u"Region", u"Ranges of Amount"}));
  // A cancelled dialog changes nothing.
  const int32_t rebuilds = grid().RebuildCount;
  grid().ExecuteColumnCommand(5, &col(u"Year"));
  EXPECT_EQ(grid().RebuildCount, rebuilds);
  EXPECT_EQ(undo.Items.size(), 4u);
}

TEST_F(DBGridGrouping, CustomGroupingMakesAGroupedColumnAndEditsIt) {
  TobgColumn& amount = col(u"Amount");
  dialogs->Custom.push_back([&](TobCustomGrouping& g) {
    EXPECT_EQ(g.Source, &amount);
    EXPECT_EQ(g.Groups, nullptr);
    EXPECT_EQ(g.Caption, u"Custom Group of Amount");
    g.Formula = choose(u"Amount < 3", u"Amount >= 3", {"Low", "High"});
    return g.Formula != nullptr;
  });
  grid().ExecuteColumnCommand(6, &amount);
  ASSERT_EQ(groupCaptions(), (std::vector<WideString>{u"Custom Group of Amount"}));
  auto* custom = dynamic_cast<TobgComputableColumn*>(grid().GetGroupColumns()[0]);
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(GroupKeys(*grid().Root()).size(), 2u);
  // Editing: the dialog gets the source column, the groups and the caption.
  dialogs->Custom.push_back([&](TobCustomGrouping& g) {
    EXPECT_EQ(g.Source, &amount);
    EXPECT_EQ(g.Groups, &custom->GetFormula());
    EXPECT_EQ(g.Caption, u"Custom Group of Amount");
    g.Caption = u"Size";
    g.Formula = choose(u"Amount < 5", u"Amount >= 5", {"Small", "Big"});
    return g.Formula != nullptr;
  });
  grid().ExecuteColumnCommand(6, custom);
  EXPECT_EQ(groupCaptions(), (std::vector<WideString>{u"Size"}));
  EXPECT_EQ(formulaColumnCount(), 1);
}

TEST_F(DBGridGrouping, AHighlightRuleOnAFormulaColumnFindsTheColumnAgainWhenRedone) {
  TUndoSink undo(grid());
  TobgColumn& amount = col(u"Amount");
  dialogs->Formula.push_back([](TobFuncDlgData& d) {
    d.ColumnName = u"Double";
    d.FormulaText = u"Amount * 2";
    return true;
  });
  grid().ExecuteColumnCommand(34, &amount);
  ASSERT_EQ(undo.Items.size(), 1u);
  auto matches = [&] {
    TobgColumn* made = ColumnByCaption(grid(), u"Double");
    if (!made || grid().ConditionFormats.Count() != 1) return -1;
    int32_t n = 0;
    for (int32_t i = 0; i < grid().DataRows->Count(); ++i)
      n += grid().ConditionFormats.GetItem(0)->Matches(grid().DataRows->Bar(i), made);
    return n;
  };
  dialogs->Highlights.push_back([](TobHighlightRequest& r) {
    r.Value = u"4";
    r.Color = 0x00FFFF;
    return true;
  });
  ASSERT_TRUE(grid().HighlightColumnValue(TobEqual::Class(), u"is equal to", col(u"Double")));
  ASSERT_EQ(undo.Items.size(), 2u);
  const int32_t twos = 2;  // rows 2 and 9 of 12 hold Amount 2
  EXPECT_EQ(matches(), twos);
  undo.Items[1]->DoUndo();
  undo.Items[0]->DoUndo();
  EXPECT_EQ(ColumnByCaption(grid(), u"Double"), nullptr);
  // The column is made anew; the rule reads the new one, never the one freed.
  undo.Items[0]->DoRedo();
  grid().GroupBy({&amount});
  grid().GroupBy({});
  undo.Items[1]->DoRedo();
  EXPECT_EQ(matches(), twos);
  grid().UpdateLayout();
}

TEST_F(DBGridGrouping, ARenamedFormulaColumnIsStillFoundByItsUndoSteps) {
  TUndoSink undo(grid());
  dialogs->Formula.push_back([](TobFuncDlgData& d) {
    d.ColumnName = u"Double";
    d.FormulaText = u"Amount * 2";
    return true;
  });
  grid().ExecuteColumnCommand(34, &col(u"Amount"));
  ASSERT_EQ(undo.Items.size(), 1u);
  TobgColumn& made = col(u"Double");
  const AnsiString identity = made.FieldName;
  made.SetCaption(u"Größe");
  EXPECT_EQ(made.FieldName, identity);  // the caption is no identity
  ASSERT_EQ(undo.Items.size(), 2u);
  undo.Items[1]->DoUndo();
  EXPECT_EQ(made.Caption, u"Double");
  undo.Items[1]->DoRedo();
  EXPECT_EQ(made.Caption, u"Größe");
  undo.Items[1]->DoUndo();
  undo.Items[0]->DoUndo();
  EXPECT_EQ(formulaColumnCount(), 0);
  undo.Items[0]->DoRedo();
  undo.Items[1]->DoRedo();
  ASSERT_EQ(formulaColumnCount(), 1);
  EXPECT_NE(ColumnByCaption(grid(), u"Größe"), nullptr);
}

TEST_F(DBGridGrouping, AParseErrorReopensTheFormulaDialog) {
  TUndoSink undo(grid());
  TobgColumn& amount = col(u"Amount");
  dialogs->Formula.push_back([](TobFuncDlgData& d) {
    d.ColumnName = u"Amount";
    d.FormulaText = u"Amount * (";
    return true;
  });
  dialogs->Formula.push_back([](TobFuncDlgData& d) {
    EXPECT_EQ(d.FormulaText, u"Amount * (");  // the dialog keeps what was typed
    d.FormulaText = u"Amount * 2";
    return true;
  });
  grid().ExecuteColumnCommand(34, &amount);
  ASSERT_EQ(dialogs->FormulaShown.size(), 2u);
  EXPECT_EQ(dialogs->FormulaShown[0].Caption, u"Add new column");
  ASSERT_EQ(boxes->shown.size(), 1u);
  EXPECT_EQ(boxes->shown[0].text.rfind(u"Incorrect expression.\r\n", 0), 0u);
  EXPECT_GT(boxes->shown[0].text.size(), 24u);  // with the parser's message
  // The new column stands right after its anchor; its field name is unique, its caption as typed.
  auto* made = dynamic_cast<TobgComputableColumn*>(grid().Cols.Bar(grid().Cols.IndexOf(&amount) + 1));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Caption, u"Amount");
  EXPECT_EQ(made->FieldName, AnsiString("Amount_1"));
  EXPECT_EQ(made->Evaluator().GetValue(3, 0, WholeValuePosition).AsInteger(), 6);
  ASSERT_EQ(undo.Items.size(), 1u);
  undo.Items[0]->DoUndo();
  EXPECT_EQ(formulaColumnCount(), 0);
  undo.Items[0]->DoRedo();
  EXPECT_EQ(formulaColumnCount(), 1);
  // Cancel adds nothing.
  grid().ExecuteColumnCommand(34, &amount);
  EXPECT_EQ(formulaColumnCount(), 1);
}

TEST_F(DBGridGrouping, EditingAFormulaUndoesToTheOldOne) {
  auto* f = new TobgComputableColumn(&grid(), "Twice", parse(u"Amount * 2"));
  grid().InsertComputedColumn(f, &col(u"Amount"), false);
  f->TobgColumn::SetCaption(u"Twice");
  TUndoSink undo(grid());  // after the set-up
  dialogs->Formula.push_back([](TobFuncDlgData& d) {
    EXPECT_EQ(d.Caption, u"Edit the formula");
    EXPECT_EQ(d.ColumnName, u"Twice");
    d.ColumnName = u"Thrice";
    d.FormulaText = u"Amount * 3";
    return true;
  });
  grid().ExecuteColumnCommand(35, f);
  EXPECT_EQ(dialogs->FormulaShown[0].FormulaText, u"'Amount' * 2");
  EXPECT_EQ(f->Caption, u"Thrice");
  EXPECT_EQ(f->Evaluator().GetValue(3, 0, WholeValuePosition).AsInteger(), 9);
  ASSERT_EQ(undo.Items.size(), 1u);
  undo.Items[0]->DoUndo();
  auto* back = dynamic_cast<TobgComputableColumn*>(ColumnByCaption(grid(), u"Twice"));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Evaluator().GetValue(3, 0, WholeValuePosition).AsInteger(), 6);
}

TEST_F(DBGridGrouping, DeletingAFormulaColumnUndoesWithItsHighlightRule) {
  auto* f = new TobgComputableColumn(&grid(), "Twice", parse(u"Amount * 2"));
  grid().InsertComputedColumn(f, &col(u"Amount"), false);
  f->TobgColumn::SetCaption(u"Twice");
  TUndoSink undo(grid());  // after the set-up
  const WideString name = f->GetName();
  grid().ConditionFormats.Add(std::make_unique<TTestRule>(&grid(), name));
  grid().ConditionFormats.Add(std::make_unique<TTestRule>(&grid(), col(u"Region").GetName()));
  boxes->QueueAnswer(id::No);
  grid().ExecuteColumnCommand(36, f);
  EXPECT_EQ(formulaColumnCount(), 1);  // No keeps it
  boxes->QueueAnswer(id::Yes);
  grid().ExecuteColumnCommand(36, f);
  ASSERT_EQ(boxes->shown.size(), 2u);
  EXPECT_EQ(boxes->shown[1].text, u"Delete Column Twice ?");
  EXPECT_EQ(boxes->shown[1].caption, u"Confirm");
  EXPECT_EQ(formulaColumnCount(), 0);
  EXPECT_EQ(grid().ConditionFormats.Count(), 1);
  ASSERT_EQ(undo.Items.size(), 1u);
  undo.Items[0]->DoUndo();
  EXPECT_EQ(formulaColumnCount(), 1);
  ASSERT_EQ(grid().ConditionFormats.Count(), 2);
  EXPECT_EQ(grid().ConditionFormats.GetItem(0)->GetColumnName(), name);
  undo.Items[0]->DoRedo();
  EXPECT_EQ(formulaColumnCount(), 0);
  EXPECT_EQ(grid().ConditionFormats.Count(), 1);
}

TEST_F(DBGridGrouping, ClearAllRemovesTheColumnsRulesOnly) {
  TUndoSink undo(grid());
  grid().ConditionFormats.Add(std::make_unique<TTestRule>(&grid(), col(u"Amount").GetName()));
  grid().ConditionFormats.Add(std::make_unique<TTestRule>(&grid(), col(u"Region").GetName()));
  grid().ExecuteColumnCommand(22, &col(u"Amount"));
  ASSERT_EQ(grid().ConditionFormats.Count(), 1);
  EXPECT_EQ(grid().ConditionFormats.GetItem(0)->GetColumnName(), col(u"Region").GetName());
  ASSERT_EQ(undo.Items.size(), 1u);
  undo.Items[0]->DoUndo();
  EXPECT_EQ(grid().ConditionFormats.Count(), 2);
}

TEST_F(DBGridGrouping, EventsTakeOverAndOtherCommandsAreTheControls) {
  TobgCol* seen = nullptr;
  grid().OnGroupByCalendar = [&](TobCustomDBGrid&, TobgCol* c) { seen = c; };
  dialogs->Calendar.push_back([](TobCalendarGrouping&) {
    ADD_FAILURE() << "the event replaces the dialog";
    return false;
  });
  EXPECT_TRUE(grid().ExecuteColumnCommand(4, &col(u"Order Date")));
  EXPECT_EQ(seen, &col(u"Order Date"));
  // Without a scripted answer every dialog cancels.
  dialogs->Calendar.clear();
  grid().OnGroupByCalendar = nullptr;
  const int32_t rebuilds = grid().RebuildCount;
  for (int32_t command : {4, 5, 6, 34}) EXPECT_TRUE(grid().ExecuteColumnCommand(command, &col(u"Amount")));
  EXPECT_EQ(grid().RebuildCount, rebuilds);
  EXPECT_EQ(formulaColumnCount(), 0);
  for (int32_t command : {0, 3, 21, 37, 50}) EXPECT_FALSE(grid().ExecuteColumnCommand(command, &col(u"Amount")));
}

// What the user sees of the columns, the grouping and the highlight rules.
std::string ColumnsFingerprint(TobDBGrid& g) {
  std::ostringstream o;
  for (TobgVerticalBar* b : g.Cols) {
    auto* c = dynamic_cast<TobgColumn*>(b);
    if (!c) continue;
    o << WideToUtf8(c->GetName()) << '|' << WideToUtf8(c->Caption) << '|' << c->Grouped << c->Visible;
    if (auto* f = dynamic_cast<TobgComputableColumn*>(c))
      o << '|' << WideToUtf8(f->GetFormula().GetFormulaText()) << '=' << f->Evaluator().GetValue(3, 0, WholeValuePosition).AsInteger();
    o << '\n';
  }
  o << "groups";
  for (TobgColumn* c : g.GetGroupColumns()) o << ' ' << WideToUtf8(c->GetName());
  o << "\nkeys";
  if (g.Root())
    for (const WideString& k : GroupKeys(*g.Root())) o << ' ' << WideToUtf8(k);
  o << "\nexpansion ";
  for (bool e : SaveGroupExpansion(g)) o << e;
  o << "\nrules";
  for (const auto& f : g.ConditionFormats) o << ' ' << WideToUtf8(f->GetColumnName());
  return o.str();
}

// Each column command is one item; undo gives the columns, groups and rules before it, redo
// those after it, undo again those before. One case per test: each on a fresh grid.
class DBGridColumnCommandUndo : public DBGridGrouping, public ::testing::WithParamInterface<size_t> {};

TEST_P(DBGridColumnCommandUndo, UndoAndRedoGiveTheSameColumns) {
  struct Case {
    const char* name;
    std::function<void()> setUp, operation;
    std::u16string caption;
  };
  TobgColumn& date = col(u"Order Date");
  TobgColumn& amount = col(u"Amount");
  TobgColumn& region = col(u"Region");
  auto ranges = [&] {
    dialogs->Ranges.push_back([&](TobgColumn&, TobFunctionPtr& f) {
      f = amountRanges();
      return true;
    });
    grid().ExecuteColumnCommand(5, &amount);
  };
  auto custom = [&] {
    dialogs->Custom.push_back([&](TobCustomGrouping& g) {
      g.Formula = choose(u"Amount < 3", u"Amount >= 3", {"Low", "High"});
      return true;
    });
    grid().ExecuteColumnCommand(6, &amount);
  };
  auto twice = [&] {
    auto* f = new TobgComputableColumn(&grid(), "Twice", parse(u"Amount * 2"));
    grid().InsertComputedColumn(f, &amount, false);
    f->TobgColumn::SetCaption(u"Twice");
    return f;
  };
  const std::vector<Case> cases{
      {"calendar over an old grouping", [&] { grid().ApplyCalendarGrouping({{&amount, -1}}); },
       [&] { grid().ApplyCalendarGrouping({{&date, 0}, {&region, -1}}); }, u"Group By Calendar"},
      {"range replacing a grouped range", [&] { grid().ApplyCalendarGrouping({{&region, -1}}), ranges(); },
       [&] {
         dialogs->Ranges.push_back([&](TobgColumn&, TobFunctionPtr& f) {
           auto index = std::make_unique<TobIndexOfFirstTruth>();
           index->AddCondition(parse(u"Amount < 5"));
           f = std::move(index);
           return true;
         });
         grid().ExecuteColumnCommand(5, &amount);
       },
       u"Group by range"},
      {"range removed", [&] { grid().ApplyCalendarGrouping({{&region, -1}}), ranges(); },
       [&] { grid().ExecuteColumnCommand(5, ColumnByCaption(grid(), u"Ranges of Amount")); }, u"Group by range"},
      {"custom grouping", [] {}, custom, u"Custom Grouping"},
      {"custom grouping edited",
       [&] { grid().ApplyCalendarGrouping({{&region, -1}}), custom(); },
       [&] {
         dialogs->Custom.push_back([&](TobCustomGrouping& g) {
           g.Caption = u"Size";
           g.Formula = choose(u"Amount < 5", u"Amount >= 5", {"Small", "Big"});
           return true;
         });
         grid().ExecuteColumnCommand(6, ColumnByCaption(grid(), u"Custom Group of Amount"));
       },
       u"Custom Grouping"},
      {"new formula column", [] {},
       [&] {
         dialogs->Formula.push_back([](TobFuncDlgData& d) {
           d.ColumnName = u"Plus";
           d.FormulaText = u"Amount + 100";
           return true;
         });
         grid().ExecuteColumnCommand(34, &amount);
       },
       u"New Column"},
      {"formula edited", [&] { twice(); },
       [&] {
         dialogs->Formula.push_back([](TobFuncDlgData& d) {
           d.ColumnName = u"Thrice";
           d.FormulaText = u"Amount * 3";
           return true;
         });
         grid().ExecuteColumnCommand(35, ColumnByCaption(grid(), u"Twice"));
       },
       u"Edit Twice"},
      {"grouped formula column deleted with its rule",
       [&] {
         TobgComputableColumn* f = twice();
         grid().ApplyCalendarGrouping({{&region, -1}, {f, -1}});
         grid().ConditionFormats.Add(std::make_unique<TTestRule>(&grid(), f->GetName()));
         grid().ConditionFormats.Add(std::make_unique<TTestRule>(&grid(), region.GetName()));
       },
       [&] {
         boxes->QueueAnswer(id::Yes);
         grid().ExecuteColumnCommand(36, ColumnByCaption(grid(), u"Twice"));
       },
       u"Delete Twice"},
  };
  ASSERT_LT(GetParam(), cases.size());
  const Case& k = cases[GetParam()];
  SCOPED_TRACE(k.name);
  k.setUp();
  TUndoSink undo(grid());  // after the set-up
  const std::string before = ColumnsFingerprint(grid());
  k.operation();
  const std::string after = ColumnsFingerprint(grid());
  ASSERT_NE(before, after) << "the command changed nothing";
  ASSERT_EQ(undo.Items.size(), 1u);
  EXPECT_EQ(undo.Items[0]->Caption(), k.caption);
  undo.Items[0]->DoUndo();
  EXPECT_EQ(ColumnsFingerprint(grid()), before);
  undo.Items[0]->DoRedo();
  EXPECT_EQ(ColumnsFingerprint(grid()), after);
  undo.Items[0]->DoUndo();
  EXPECT_EQ(ColumnsFingerprint(grid()), before);
  EXPECT_EQ(undo.Items.size(), 1u) << "undo and redo record nothing";
}

INSTANTIATE_TEST_SUITE_P(Commands, DBGridColumnCommandUndo, ::testing::Range<size_t>(0, 8));

}  // namespace
}  // namespace dozo
