#include <gtest/gtest.h>

#include <QWidget>

#include "DbDataSet.h"
#include "ColumnTestSupport.h"
#include "GridTestSupport.h"
#include "OB_CustFilter.h"
#include "OB_Filter.h"
#include "OB_FilterDlg.h"
#include "OB_FunctionDateTime.h"
#include "OB_FunctionLists.h"
#include "OB_FunctionStrings.h"
#include "OB_Grid.h"
#include "OB_GridBands.h"
#include "OB_GridColumns.h"
#include "OB_UNDOColumns.h"
#include "RtlServices.h"
#include "UiForms.h"

using namespace dozo;
using namespace dozo::gridtest;

TEST(ColumnRules, AllowedTotalKindsFollowTheFieldType) {
  struct Case { TFieldType type; uint8_t displayKind; uint16_t kinds; } cases[] = {
      {ftString, 0, 0x0131},   {ftFixedChar, 0, 0x0131}, {ftWideString, 0, 0x0131}, {ftSmallint, 0, 0x07FF},
      {ftInteger, 0, 0x07FF},  {ftWord, 0, 0x07FF},      {ftFloat, 0, 0x07FF},      {ftCurrency, 0, 0x07FF},
      {ftBCD, 0, 0x07FF},      {ftLargeint, 0, 0x07FF},  {ftBoolean, 0, 0x013D},   {ftDate, 0, 0x013D},
      {ftTime, 0, 0x013D},     {ftDateTime, 0, 0x013D},  {ftBlob, 0, 0x0111},      {ftMemo, 0, 0x0111},
      {ftGraphic, 0, 0x0111},  {ftVariant, 0, 0x0001},   {ftUnknown, 0, 0x0001},    {ftAutoInc, 0, 0x0001},
      // Texts shown as texts take the string row whatever the stored type.
      {ftFloat, 1, 0x0131},    {ftDateTime, 2, 0x0131},
  };
  for (const Case& c : cases) EXPECT_EQ(AllowedTotalKindsOfField(c.type, c.displayKind), c.kinds) << int(c.type);
  for (TFieldType t : {ftString, ftFloat, ftDate, ftMemo}) {
    const uint16_t set = AllowedTotalKindsOfField(t, 0);
    EXPECT_FALSE(TotalKindInSet(set, obtkFormula));
    EXPECT_FALSE(TotalKindInSet(set, obtkTotalCount));
    EXPECT_TRUE(TotalKindInSet(set, obtkNone));
  }
  EXPECT_FALSE(TotalKindInSet(0xFFFF, 16));
}

TEST(ColumnRules, DateGroupNamesIgnoreCaseAndKeepTheirOrder) {
  const char16_t* names[] = {u"Later", u"Next Month", u"Next Week", u"Tomorrow", u"Today", u"Yesterday",
                             u"This Week", u"Last Week", u"This Month", u"Last Month", u"Older"};
  for (int32_t i = 0; i < DateGroupNameCount; ++i) EXPECT_EQ(DateGroupCodeOfName(names[i]), i) << i;
  EXPECT_EQ(DateGroupCodeOfName(u"today"), 4);
  EXPECT_EQ(DateGroupCodeOfName(u"LAST MONTH"), 9);
  EXPECT_EQ(DateGroupCodeOfName(u""), -1);
  EXPECT_EQ(DateGroupCodeOfName(u"Today "), -1);
  EXPECT_EQ(DateGroupCodeOfName(u"last 7"), -1);
}

TEST(ColumnRules, AFormatLabelIsSplitAtTheFirstEqualsSign) {
  struct Case { const char16_t* prefix; const char16_t* format; const char16_t* newPrefix; const char16_t* newFormat; } cases[] = {
      {u"", u"Total=#,##0.00", u"Total=", u"#,##0.00"},
      {u"", u"a=b=c", u"a=", u"b=c"},
      {u"", u"#,##0", u"", u"#,##0"},
      {u"Sum: ", u"x=#0", u"Sum: ", u"x=#0"},  // a prefix already given keeps the text whole
      {u"", u"=0.0", u"=", u"0.0"},
  };
  for (const Case& c : cases) {
    TobFormatRec f;
    f.Prefix = c.prefix;
    f.Format = c.format;
    SplitFormatLabel(f);
    EXPECT_EQ(f.Prefix, c.newPrefix) << AnsiString(f.Format.begin(), f.Format.end());
    EXPECT_EQ(f.Format, c.newFormat);
  }
}

TEST(ColumnRules, DateGroupConditionsCompareTheGroupOfTheDate) {
  for (int32_t op : {0, 1, 2, 3, 4, 5}) {
    TobFunctionPtr f = BuildDateGroupCondition(op, 4, std::make_unique<TobDateTimeConst>());
    const bool negated = op % 2 == 1;
    EXPECT_EQ(&f->GetClass(), negated ? &TobNotEqual::Class() : &TobEqual::Class()) << op;
    ASSERT_EQ(f->Args.Count(), 2);
    auto* group = f->Args.GetItem(0);
    EXPECT_EQ(&group->GetClass(), &TobDateToDateGroup::Class());
    ASSERT_EQ(group->Args.Count(), 3);
    EXPECT_FALSE(static_cast<TobBooleanConst*>(group->Args.GetItem(1))->Value);  // no ISO weeks
    EXPECT_TRUE(static_cast<TobBooleanConst*>(group->Args.GetItem(2))->Value);   // future collapses
    auto* code = dynamic_cast<TobDateGroupConst*>(f->Args.GetItem(1));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->Value, 4);
  }
  EXPECT_EQ(DateGroupOperatorMessage(7, u"Today"),
            u"Operator '>= (greater than or equal to)' and argument 'Today' are incompatible");
}


// ---- columns in a grid ----------------------------------------------------------------------

namespace {

// Records the rebuild requests of the grid.
class TRebuildGrid : public TTestGrid {
 public:
  using TTestGrid::TTestGrid;
  void RequestRebuild(int32_t level, TobRebuildReason reason) override {
    Requests.emplace_back(level, reason);
    TTestGrid::RequestRebuild(level, reason);
  }
  std::vector<std::pair<int32_t, TobRebuildReason>> Requests;
};

class Columns : public ::testing::Test {
 protected:
  void SetUp() override {
    host = std::make_unique<TTestHost>(500, 300);
    InstallTestRowClasses();
    grid = CreateGrid<TRebuildGrid>(nullptr);
    grid->SetBounds(0, 0, 500, 300);
    grid->SetParent(&host->Window());
    storage = MakeTypedStorage(5);
    undo = std::make_unique<TUndoRecorder>(*grid);
  }
  void TearDown() override {
    SetColumnCellFunctionMaker({});
    SetDialogs(nullptr);
    delete grid;
  }
  // A data column over field f of the mixed storage (integer, text, float, date, boolean, text).
  TobgColumn* Add(int32_t f) {
    auto* c = TobgColumn::CreateNamed(grid, false, names[f], storage->GetFieldType(f), f, storage.get());
    grid->Cols.Add(c);
    undo->Items.clear();  // naming the column is no user's action
    return c;
  }
  std::unique_ptr<TTestHost> host;
  TRebuildGrid* grid = nullptr;
  std::unique_ptr<TobRAMStorage> storage;
  std::unique_ptr<TUndoRecorder> undo;
  const char* names[6] = {"Number", "Name", "Amount", "Date", "Done", "Note"};
};

}  // namespace

TEST_F(Columns, AnswerTheCellProtocolForEachRowKind) {
  TobgColumn* name = Add(1);
  TobgColumn* number = Add(0);
  TCellDataRow data(grid, 2);
  TTestHeaderRow caption(grid, rkGroupRoot, u"Captions");
  TCellRow group(grid, rkGroup), summary(grid, rkGroupSummary), title(grid, rkTitlePanel);
  group.GroupCol = name;
  group.Value = IntegerValue(7);
  summary.Value = IntegerValue(12);

  AnsiString s;
  WideString w;
  Variant v;
  TDozoVariant d;
  // Caption rows: the caption.
  name->GetCellText(caption, s);
  name->GetCellWideText(caption, w);
  name->GetCellValue(caption, d);
  EXPECT_EQ(s, "Name");
  EXPECT_EQ(w, u"Name");
  EXPECT_EQ(d.DataType, 8);
  EXPECT_FALSE(d.IsNull);
  EXPECT_EQ(d.AsWideString, u"Name");
  // Data rows: the storage's record.
  name->GetCellText(data, s);
  number->GetCellWideText(data, w);
  number->GetCellValue(data, d);
  number->GetCellVariant(data, v);
  EXPECT_EQ(s, "Cedar");
  EXPECT_EQ(w, u"3");
  EXPECT_EQ(d.AsInteger(), 3);
  EXPECT_EQ(v.AsInteger(), 3);
  EXPECT_FALSE(name->IsCellEmpty(data));
  TCellDataRow blank(grid, 0);  // its note is empty
  EXPECT_TRUE(Add(5)->IsCellEmpty(blank));
  // Group rows: only the group's own column.
  name->GetCellWideText(group, w);
  EXPECT_EQ(w, u"Group caption");
  name->GetCellValue(group, d);
  EXPECT_EQ(d.AsInteger(), 7);
  number->GetCellWideText(group, w);
  EXPECT_EQ(w, u"");
  number->GetCellVariant(group, v);
  EXPECT_TRUE(v.IsNull());
  // Summary rows: the wide text and the total, never the 8-bit text.
  number->GetCellText(summary, s);
  number->GetCellWideText(summary, w);
  number->GetCellValue(summary, d);
  EXPECT_EQ(s, "");
  EXPECT_EQ(w, u"Sum 12");
  EXPECT_EQ(d.AsInteger(), 12);
  // Other rows: empty, Null.
  number->GetCellWideText(title, w);
  number->GetCellVariant(title, v);
  number->GetCellValue(title, d);
  EXPECT_EQ(w, u"");
  EXPECT_TRUE(v.IsNull());
  EXPECT_TRUE(d.IsNull);
}

TEST_F(Columns, TotalRequestsRefuseKindsTheFieldDoesNotAllow) {
  TobgColumn* name = Add(1);
  TobgColumn* amount = Add(2);
  name->SetTotalInfo(0, nullptr, MakeTotalRequest(obtkSum, 0));
  amount->SetTotalInfo(0, nullptr, MakeTotalRequest(obtkFormula, 0));
  amount->SetTotalInfo(0, nullptr, MakeTotalRequest(obtkTotalCount, 0));
  EXPECT_TRUE(undo->Items.empty());
  EXPECT_EQ(name->GetTotalInfo(0, nullptr).Kind, obtkNone);
  EXPECT_EQ(name->GetTotalInfo(0, nullptr).Level, -1);
  EXPECT_EQ(amount->GetTotalInfo(0, nullptr).Kind, obtkNone);

  amount->SetTotalInfo(1, name, MakeTotalRequest(obtkSum, 0));
  EXPECT_EQ(amount->GetTotalInfo(1, name).Kind, obtkSum);
  EXPECT_EQ(amount->GetTotalInfo(1, nullptr).Kind, obtkNone);  // another summary row
  ASSERT_EQ(undo->Items.size(), 1u);
  EXPECT_EQ(undo->Items[0]->Caption(), u"Sum(Amount)");
  undo->UndoLast();
  EXPECT_EQ(amount->GetTotalInfo(1, name).Kind, obtkNone);
  undo->RedoLast();
  EXPECT_EQ(amount->GetTotalInfo(1, name).Kind, obtkSum);
}

TEST_F(Columns, ACountReadsBackAsTotalCountWhileNullsAreCounted) {
  TobgColumn* name = Add(1);
  name->SetTotalInfo(0, nullptr, MakeTotalRequest(obtkCount, 0));
  EXPECT_EQ(name->GetTotalInfo(0, nullptr).Kind, obtkCount);
  TobBehaviourOptions b = grid->BehaviourOptions;
  b.Include(boCountNullValues);
  grid->SetBehaviourOptions(b);
  EXPECT_EQ(name->GetTotalInfo(0, nullptr).Kind, obtkTotalCount);
  EXPECT_EQ(name->TotalInfos.Find(MakeTotalInfoKey(-1, 0))->Request.Kind, obtkCount);
}

TEST_F(Columns, TotalFormatsFallBackToTheColumnFormatForValueKinds) {
  TobgColumn* amount = Add(2);
  amount->SetDisplayFormat(u"#,##0.000");
  EXPECT_EQ(amount->GetTotalFormat(obtkSum).Format, u"#,##0.000");
  EXPECT_EQ(amount->GetTotalFormat(obtkAverage).Format, u"#,##0.000");
  EXPECT_TRUE(SameFormatRec(amount->GetTotalFormat(obtkCount), DefaultNumberFormatRec));
  TobFormatRec f = DefaultNumberFormatRec;
  f.Format = u"0.0";
  amount->SetTotalFormat(obtkCount, f);
  EXPECT_EQ(amount->GetTotalFormat(obtkCount).Format, u"0.0");
}

TEST_F(Columns, DisplayFormatsCountDecimalsAndSplitLabels) {
  TobgColumn* amount = Add(2);
  struct Case { const char16_t* text; int32_t precision; } cases[] = {{u"0.000", 3}, {u"#,##0", 2}, {u"0.0", 2}, {u"0.0000", 4}};
  for (const Case& c : cases) {
    amount->SetDisplayFormat(c.text);
    EXPECT_EQ(amount->Format.Precision, c.precision) << AnsiString(c.text, c.text + 5);
  }
  TobFormatRec f = DefaultNumberFormatRec;
  f.Format = u"Total=#,##0";
  undo->Items.clear();
  amount->SetFormat(f);
  EXPECT_EQ(amount->Format.Prefix, u"Total=");
  EXPECT_EQ(amount->Format.Format, u"#,##0");
  ASSERT_EQ(undo->Items.size(), 1u);
  EXPECT_EQ(undo->Items[0]->Caption(), u"Amount Format");
  undo->UndoLast();
  EXPECT_EQ(amount->Format.Prefix, u"");
  EXPECT_EQ(amount->Format.Format, u"0.0000");
  EXPECT_EQ(amount->Format.Precision, 4);
}

TEST_F(Columns, OnlyStringColumnsStartLeftAligned) {
  for (int32_t f = 0; f < 6; ++f) EXPECT_EQ(Add(f)->Alignment, storage->GetFieldType(f) == ftString ? 0 : 1) << f;
}

TEST_F(Columns, TheFieldConstructorTakesTheFieldsSettings) {
  TFloatField amount;
  amount.FieldName = "Amount";
  amount.DisplayLabel = u"Betrag";
  amount.Precision = 4;
  auto* a = new TobgColumn(grid, &amount, 2, storage.get());
  grid->Cols.Add(a);
  EXPECT_EQ(a->GetCaption(), u"Betrag");
  EXPECT_EQ(a->FieldName, "Amount");
  EXPECT_EQ(a->Field, &amount);
  EXPECT_EQ(a->Alignment, 1);
  EXPECT_EQ(a->Format.Precision, 4);
  EXPECT_FALSE(a->WordWrap);
  TMemoField memo;
  memo.FieldName = "Note";
  memo.Alignment = 2;
  auto* m = new TobgColumn(grid, &memo, 5, storage.get());
  grid->Cols.Add(m);
  EXPECT_TRUE(m->WordWrap);
  EXPECT_EQ(m->Alignment, 2);
  EXPECT_EQ(m->GetCaption(), u"Note");
}

TEST_F(Columns, PositionsAreCheckedBeforeTheyChange) {
  TobgColumn* a = Add(0);
  TobgColumn* b = Add(1);
  struct Case { std::function<void()> set; const char16_t* message; } cases[] = {
      {[&] { a->SetRowIndex(-1); }, u"Incorrect column's RowIndex value"},
      {[&] { a->SetColIndex(-2); }, u"Incorrect column's ColIndex value"},
      {[&] { b->SetId(a->Id); }, u"Duplicate Col Id assignment"},
  };
  const int32_t bId = b->Id;
  for (const Case& c : cases) {
    try {
      c.set();
      ADD_FAILURE() << "no error";
    } catch (const EobGridException& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  EXPECT_EQ(a->RowIndex, 0);
  EXPECT_EQ(a->ColIndex, 0);
  EXPECT_EQ(b->Id, bId);
  a->SetRowIndex(5);  // outside bands any line is kept
  EXPECT_EQ(a->RowIndex, 5);
  b->SetId(bId + 100);
  EXPECT_EQ(b->Id, bId + 100);

  const int32_t at = b->GetListIndex();
  grid->GroupCount = 1;
  try {
    b->SetListIndex(at - 1);
    ADD_FAILURE() << "no error";
  } catch (const EobGridException& e) {
    EXPECT_EQ(e.Message(), u"Incorrect ListIndex assignment when data are grouped");
  }
  grid->GroupCount = 0;
  b->SetListIndex(at - 1);
  EXPECT_EQ(b->GetListIndex(), at - 1);
}

TEST_F(Columns, SortOrderRebuildsOnlyWhenItChangesSomething) {
  TobgColumn* a = Add(0);
  TobgColumn* b = Add(1);
  a->SetSortOrder(0);  // not the sort column: nothing
  EXPECT_TRUE(grid->Requests.empty());
  EXPECT_TRUE(undo->Items.empty());
  a->SetSortOrder(2);
  EXPECT_EQ(grid->SortColumn, a);
  ASSERT_EQ(grid->Requests.size(), 1u);
  EXPECT_EQ(grid->Requests[0], (std::pair<int32_t, TobRebuildReason>{0, obrrSortOrderChanged}));
  ASSERT_EQ(undo->Items.size(), 1u);
  EXPECT_EQ(undo->Items[0]->Caption(), u"Number Sort Order Ascending");
  undo->UndoLast();
  EXPECT_EQ(a->SortOrder, 0);
  EXPECT_EQ(grid->SortColumn, nullptr);
  undo->RedoLast();
  EXPECT_EQ(a->SortOrder, 2);
  EXPECT_EQ(grid->SortColumn, a);
  b->SetSortOrder(1);
  EXPECT_EQ(grid->SortColumn, b);
  a->SetSortOrder(0);  // another column sorts: a rebuild of the deepest level
  EXPECT_EQ(grid->Requests.back(), (std::pair<int32_t, TobRebuildReason>{0, obrrSortOrderChanged}));
  grid->Requests.clear();
  b->SetSortOrder(0);  // the sort column, no grouping: the indexing starts over
  EXPECT_EQ(grid->SortColumn, nullptr);
  ASSERT_EQ(grid->Requests.size(), 1u);
  EXPECT_EQ(grid->Requests[0], (std::pair<int32_t, TobRebuildReason>{0, obrrIndexingReset}));
}

TEST_F(Columns, SortByNeedsAKindThatOrdersAndALaterColumn) {
  TobgColumn* group = Add(1);
  TobgColumn* amount = Add(2);
  TobgColumn* number = Add(0);
  EXPECT_FALSE(group->CanSortBy(obtkRunningSum, amount));
  EXPECT_FALSE(group->CanSortBy(obtkRunningCount, amount));
  EXPECT_FALSE(group->CanSortBy(obtkSum, nullptr));
  EXPECT_TRUE(group->CanSortBy(obtkSum, amount));
  EXPECT_FALSE(group->CanSortBy(obtkSum, group));  // a text column has no sum
  EXPECT_FALSE(number->CanSortBy(obtkSum, amount));  // amount stands before number
  grid->State = gsCreatingDefs;
  EXPECT_TRUE(number->CanSortBy(obtkSum, amount));
  grid->State = gsNormal;
  try {
    number->SetSortBy(obtkSum, amount);
    ADD_FAILURE() << "no error";
  } catch (const EobGridException& e) {
    EXPECT_EQ(e.Message(), u"Incorrect \"Sort by\" setting");
  }
  group->SetSortBy(obtkSum, amount);
  EXPECT_EQ(group->SortByKind, obtkSum);
  EXPECT_EQ(group->SortByCol, amount);
  undo->UndoLast();
  EXPECT_EQ(group->SortByKind, 0);
  EXPECT_EQ(group->SortByCol, group);
}

TEST_F(Columns, MultiValueDisplayIsIgnoredForSingleValueFields) {
  TobgColumn* a = Add(1);
  ASSERT_EQ(a->MvDisplay.Mode, 255);
  a->SetMvDisplay(TobMvPosition{1, 0});
  EXPECT_EQ(a->MvDisplay.Mode, 255);
  a->MvDisplay.Mode = 0;
  a->SetMvDisplay(TobMvPosition{1, 0});
  EXPECT_EQ(a->MvDisplay.Mode, 1);
  EXPECT_FALSE(a->IsMultiLine());
  a->SetMvSeparator("\r\n");
  EXPECT_TRUE(a->IsMultiLine());
  // A column that is multi-line through its separator ignores word wrap on.
  undo->Items.clear();
  a->SetWordWrap(true);
  EXPECT_FALSE(a->WordWrap);
  EXPECT_TRUE(undo->Items.empty());
}

namespace {

// Cell functions as the views install them: a date-time term for typed reads, a text one.
void InstallCellFunctions() {
  SetColumnCellFunctionMaker([](TobgColumn&, bool asText) -> TobFunctionPtr {
    if (asText) return std::make_unique<TobWideStringConst>(u"text");
    return std::make_unique<TobDateTimeConst>();
  });
}

}  // namespace

TEST_F(Columns, DateKeywordsBuildGroupTestsOrRefuseOrderings) {
  InstallCellFunctions();
  auto dialogs = std::make_shared<TRecordingDialogService>();
  SetDialogs(dialogs);
  TobgColumn* date = Add(3);
  EXPECT_EQ(date->CreateCondition(7, false, u"Today"), nullptr);
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text, u"Operator '>= (greater than or equal to)' and argument 'Today' are incompatible");
  TobFunctionPtr f = date->CreateCondition(1, false, u"today");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(&f->GetClass(), &TobNotEqual::Class());
  EXPECT_EQ(static_cast<TobDateGroupConst*>(f->Args.GetItem(1))->Value, 4);
  // Last/next N days.
  TobFunctionPtr n = date->CreateCondition(0, false, u"last 7");
  TobNearestNDaysRange range;
  ASSERT_NE(n, nullptr);
  EXPECT_TRUE(TobNearestNDays::Recognize(n.get(), range));
  EXPECT_EQ(range.Days, 7);
}

TEST_F(Columns, ConditionsPickTheirTestByOperatorAndType) {
  InstallCellFunctions();
  TobgColumn* amount = Add(2);
  TobgColumn* number = Add(0);
  struct Case { TobgColumn* col; int32_t op; const TobFuncClass* cls; } cases[] = {
      {amount, 0, &TobEqual::Class()},      {amount, 1, &TobNotEqual::Class()},  // floats compare values
      {number, 0, &TobEqual::Class()},      {number, 1, &TobNotEqual::Class()},
      {number, 2, &TobLike::Class()},       {number, 3, &TobNotLike::Class()},
      {number, 4, &TobContains::Class()},   {number, 5, &TobNotContains::Class()},
      {number, 6, &TobGreater::Class()},    {number, 9, &TobLessOrEqual::Class()},
      {number, 10, &TobIsBlank::Class()},   {number, 11, &TobIsNotBlank::Class()},
  };
  for (const Case& c : cases) {
    TobFunctionPtr f = c.col->CreateCondition(c.op, false, u"12");
    ASSERT_NE(f, nullptr) << c.op;
    EXPECT_EQ(&f->GetClass(), c.cls) << c.op;
  }
  TobFunctionPtr eq = number->CreateCondition(0, false, u"12");
  auto* value = dynamic_cast<TobDozoConst*>(eq->Args.GetItem(1));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->Value.AsInteger(), 12);  // parsed as the column's type
  TobFunctionPtr like = number->CreateCondition(2, false, u"1*");
  EXPECT_EQ(static_cast<TobDozoConst*>(like->Args.GetItem(1))->Value.AsWideString, u"1*");
}

TEST_F(Columns, CloneCopiesTheAppearance) {
  TobgColumn* a = Add(2);
  a->SetCaption(u"Betrag");
  a->SetWidth(120);
  a->SetDisplayFormat(u"0.000");
  a->HideSummaryZeroes = true;
  a->SetColor(0x00FF00);
  TobgColumn* c = a->Clone(grid, storage.get(), 2);
  grid->Cols.Add(c);
  EXPECT_EQ(c->GetCaption(), u"Betrag");
  EXPECT_EQ(c->Width, 120);
  EXPECT_EQ(c->Format.Format, u"0.000");
  EXPECT_EQ(c->Format.Precision, 3);
  EXPECT_TRUE(c->HideSummaryZeroes);
  EXPECT_EQ(c->GetColor(), TColor(0x00FF00));
  EXPECT_EQ(c->FieldName, "Amount");
  EXPECT_NE(c->Id, a->Id);
  EXPECT_FALSE(c->OwnsStorage);
}

TEST_F(Columns, TheFilterDropDownOpensUnderTheCaptionAndClosesWithTheGrid) {
  InstallCellFunctions();
  TobgColumn* a = Add(1);
  a->SetWidth(260);
  grid->UpdateLayout();
  a->FilterStripHeight = [] { return 7; };
  a->FilterValues = {IntegerValue(1)};
  a->ShowFilterDropDown();
  TobFilterDlg* d = a->FilterDialog;
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->Visible());
  EXPECT_EQ(d->Title(), u"Name");
  const int32_t left = a->GetLeft();
  const TRect r{left, grid->ColCaptions->GetTop(), left + a->GetWidth(), grid->ColCaptions->GetTop() + grid->ColCaptions->GetHeight()};
  EXPECT_GE(d->Width(), r.Width());
  const TPoint at = grid->ClientToScreen(TPoint{std::max(0, std::min(r.Right, grid->ClientWidth()) - d->Width()), r.Bottom - 7});
  EXPECT_EQ(d->Left(), at.X);
  EXPECT_EQ(d->Top(), at.Y);
  // The grid's window becoming active again closes the drop-down.
  d->Perform(WM_ACTIVATE, wa::INACTIVE, intptr_t(grid->Handle()));
  EXPECT_FALSE(d->Visible());
  // Choosing a value applies it as the column's filter.
  a->ShowFilterDropDown();
  d->ChooseEntry(d->SpecialRow(fsSelectAll), false);
  d->ChooseEntry(d->EntryCount() - 1, true);
  d->btnOk->Click();
  EXPECT_TRUE(a->IsFiltered());
  EXPECT_FALSE(d->Visible());
  // The drop-down goes with its column.
  const int32_t owned = grid->ComponentCount();
  delete a;
  EXPECT_EQ(grid->ComponentCount(), owned - 1);
}

TEST_F(Columns, GoldenOpenFilterDropDown) {
  InstallCellFunctions();
  TobgColumn* a = Add(1);
  grid->UpdateLayout();
  a->FilterValues.clear();
  for (const char* name : {"Alder", "Birch", "Cedar"}) {
    TDozoVariant v;
    v.IsNull = false;
    v.DataType = 8;
    v.AsWideString = AnsiToWide(name);
    a->FilterValues.push_back(v);
  }
  a->OffersBlankEntries = true;
  a->ShowFilterDropDown();
  TobFilterDlg* d = a->FilterDialog;
  ASSERT_NE(d, nullptr);
  // Blank entries offered; a text column has no calendar periods and no top N.
  EXPECT_GE(d->SpecialRow(fsBlank), 0);
  EXPECT_EQ(d->SpecialRow(fsCalendar), -1);
  EXPECT_EQ(d->SpecialRow(fsTopN), -1);
  EXPECT_EQ(d->EntryCount(), 6);
  const QImage image = d->Widget()->grab().toImage();
  EXPECT_EQ(CompareGoldenImage(image, "filter_dropdown.png"), "");
  d->Close();
}

TEST_F(Columns, ASnapshotRecreatesTheColumnWithItsSettings) {
  TobgColumn* a = Add(2);
  a->SetCaption(u"Betrag");
  a->SetWidth(140);
  a->SetDisplayFormat(u"0.000");
  a->SetHideSummaryZeroes(true);
  a->SetColor(0x0000FF);
  a->SetRowIndex(3);
  a->SetSortOrder(2);
  TobFormatRec sum = DefaultNumberFormatRec;
  sum.Format = u"#,##0";
  a->SetTotalFormat(obtkSum, sum);  // in sizing mode None this best-fits the column
  a->SetWidth(140);
  const int32_t id = a->Id;
  ASSERT_EQ(a->Width, 140);
  std::unique_ptr<TobObjectProperties> snap = a->CreateProperties();
  delete a;  // leaves the grid's list
  EXPECT_EQ(grid->SortColumn, nullptr);
  auto* back = dynamic_cast<TobgColumn*>(TobgObject::CreateFromProperties(*snap, grid).release());
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(grid->Cols.Contains(back));
  EXPECT_EQ(back->Id, id);
  EXPECT_EQ(back->GetCaption(), u"Betrag");
  EXPECT_EQ(back->Width, 140);
  EXPECT_EQ(back->Format.Format, u"0.000");
  EXPECT_EQ(back->Format.Precision, 3);
  EXPECT_TRUE(back->HideSummaryZeroes);
  EXPECT_EQ(back->GetColor(), TColor(0x0000FF));
  EXPECT_EQ(back->RowIndex, 3);
  EXPECT_EQ(back->SortOrder, 2);
  EXPECT_EQ(grid->SortColumn, back);
  EXPECT_EQ(back->TotalFormats[obtkSum].Format, u"#,##0");
  EXPECT_EQ(back->FieldName, "Amount");
  EXPECT_EQ(back->FieldIndex, 2);
  AnsiString s;
  TCellDataRow row(grid, 1);
  back->GetCellText(row, s);
  EXPECT_EQ(s, "9.250");
}

TEST_F(Columns, NDaysAreAskedWithAnIntegerInputBox) {
  InstallCellFunctions();
  auto dialogs = std::make_shared<TRecordingDialogService>();
  SetDialogs(dialogs);
  TobgColumn* date = Add(3);
  TobDateFilterDlg dialog;
  dialogs->QueueReply({true, u"ten"});
  dialogs->QueueReply({true, u" 10 "});
  date->NearestDaysChosen(dialog, 1);
  ASSERT_EQ(dialogs->shown.size(), 3u);
  EXPECT_EQ(dialogs->shown[0].kind, TDialogKind::dkInput);
  EXPECT_EQ(dialogs->shown[0].text, u"Next N days");
  EXPECT_EQ(dialogs->shown[0].caption, u"Date");
  EXPECT_EQ(dialogs->shown[1].text, u"'ten' is not a valid integer value");
  TobNearestNDaysRange range;
  ASSERT_TRUE(date->IsFiltered());
  ASSERT_TRUE(TobNearestNDays::Recognize(date->Filter->Func.get(), range));
  EXPECT_EQ(range.Days, 10);
  EXPECT_TRUE(range.Next);
  EXPECT_EQ(date->GetFilterText(), TobNearestNDays::GetCaption(range));
  // Cancel keeps the filter; zero days sets none.
  dialogs->QueueReply({false, u""});
  date->NearestDaysChosen(dialog, 0);
  EXPECT_TRUE(date->IsFiltered());
  dialogs->QueueReply({true, u"0"});
  date->NearestDaysChosen(dialog, 0);
  ASSERT_TRUE(TobNearestNDays::Recognize(date->Filter->Func.get(), range));
  EXPECT_EQ(range.Days, 10);
  date->ClearFilter();
  EXPECT_FALSE(date->IsFiltered());
}

TEST_F(Columns, QuickFilterTextBuildsTheColumnsFilter) {
  InstallCellFunctions();
  TobgColumn* name = Add(1);
  name->SetFilterFromText(u"ced");
  ASSERT_TRUE(name->IsFiltered());
  EXPECT_EQ(&name->Filter->Func->GetClass(), &TobContains::Class());  // the default operator
  EXPECT_EQ(name->GetFilterText(), u"ced");
  name->ColumnChanged();  // the data went away: so does the filter
  EXPECT_FALSE(name->IsFiltered());
  TobgColumn* date = Add(3);
  date->SetFilterFromText(u"next 3");
  TobNearestNDaysRange range;
  ASSERT_TRUE(TobNearestNDays::Recognize(date->Filter->Func.get(), range));
  EXPECT_EQ(range.Days, 3);
}

TEST_F(Columns, TheSideHeadIsFixedAndNeverExported) {
  auto* side = new TobgSideHead(grid);
  grid->Cols.Insert(0, side);
  EXPECT_EQ(grid->Indicator, side);
  EXPECT_EQ(side->GetScrollKind(), skFixedSideHead);
  EXPECT_FALSE(side->CanFocus());
  EXPECT_FALSE(side->IsIncludedIn(TobOutputTarget{}));
  side->Width = 17;
  EXPECT_EQ(side->CalcBestWidth(false), 17);
  delete side;
  EXPECT_EQ(grid->Indicator, nullptr);
}

TEST_F(Columns, BestWidthsMeasureCaptionAndData) {
  TobgColumn* name = Add(1);
  for (int32_t r = 0; r < 5; ++r) grid->OwnedRows.Add(new TCellDataRow(grid, r));
  name->SetCaption(u"N");
  name->DataWidthsInvalid = true;
  const int32_t best = name->CalcBestWidth(false);
  EXPECT_FALSE(name->DataWidthsInvalid);
  EXPECT_EQ(name->LongestData, 7);  // "Dogwood"
  EXPECT_GT(name->WidestData, name->CaptionWidth);
  const int32_t padding = grid->HorzMargins + (grid->ShowOptions.Contains(soVertLines) ? 1 : 0);
  EXPECT_EQ(best, std::max(name->GetMinWidth(), name->WidestData + padding));
  name->SetCaption(u"A much longer caption than any value");
  EXPECT_GT(name->CalcBestWidth(false), best);
  TobgColumn* other = Add(2);
  EXPECT_FALSE(other->IsReferenced());
  name->SetSortBy(obtkCount, other);
  EXPECT_TRUE(other->IsReferenced());  // name's groups follow other's counts
  EXPECT_FALSE(name->IsReferenced());
}
