// Taking source data into a pivot, and filtering its records.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <string>
#include <vector>

#include "CrossTabGridTestSupport.h"
#include "DBGridTestHost.h"
#include "DatafileStartup.h"
#include "GridTestSupport.h"
#include "OBDBGrid.h"
#include "OB_CT_Func.h"
#include "OB_CrossTab.h"
#include "OB_CrossTabCondFormats.h"
#include "OB_FilterDlg.h"
#include "OB_Evaluator.h"
#include "OB_Filter.h"
#include "OB_GridColumns.h"
#include "OB_Total.h"
#include "SRF_RAM_Column.h"
#include "SRF_Reader.h"
#include "SRF_Types.h"
#include "Util_XML.h"
#include "XMLToolsV3.h"

namespace dozo {
namespace {

using test::TCellValue;
using test::TNull;
using Names = std::vector<AnsiString>;
using Strings = std::vector<std::string>;

class CrossTabSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultTextMeasurer(std::make_shared<TFixedTextMeasurer>(7, 13, 3));
    StartupDatafileLibrary();
    StartupCTFunctions();
    StartupEvaluatorFunctions();
  }
  void TearDown() override { SetDefaultTextMeasurer(nullptr); }

  test::TPivotHost host;
  TobCrossTabGrid& grid = host.Grid();

  TctGenericRow* Row(const std::string& caption) {
    const Strings captions = test::RowCaptions(grid);
    for (size_t i = 0; i < captions.size(); ++i)
      if (captions[i] == caption) return static_cast<TctGenericRow*>(grid.PivotRows.Bar(static_cast<int32_t>(i)));
    return nullptr;
  }
  double Grand(const std::string& row, int32_t def, TobTotalKind kind) {
    TctGenericRow* r = Row(row);
    EXPECT_TRUE(r) << row;
    return r ? test::TotalNumber(grid, *r, *grid.GrandTotalColumn, def, kind) : NAN;
  }
  std::vector<int32_t> Included() {
    std::vector<int32_t> out;
    for (int32_t r = 0; r < grid.SourceStorage->GetRecordCount(); ++r)
      if (grid.IsRecordIncluded(r)) out.push_back(r);
    return out;
  }
  // Filters the pivot by the field's value ("" clears the filter): the function reads the source
  // column, the filter is the field's own (side head, heading or source column).
  void FilterBy(const AnsiString& field, const WideString& text) {
    TobgColumn* c = grid.FindDataColumn(field);
    ASSERT_TRUE(c);
    grid.SetColumnFilter(field, text.empty() ? nullptr : c->CreateCondition(0, false, text));
    TobFilter* f = grid.GetColumnFilter(*c);
    ASSERT_TRUE(f);
    grid.ApplyFilter(*c, *f);
  }
};

const Strings kSalesFields{"Region:text", "Product:text", "Amount:int", "Tags:mtext"};
const std::vector<std::vector<TCellValue>> kSales{
    {std::string("North"), std::string("Pen"), 10, Strings{"a", "b"}},
    {std::string("North"), std::string("Ink"), 20, Strings{"b"}},
    {std::string("South"), std::string("Pen"), 5, Strings{"a", "c"}},
    {std::string("South"), std::string("Pen"), 7, TNull{}},
    {TNull{}, std::string("Ink"), 1, Strings{"c"}},
};

// ---- population from a data grid ----

class CrossTabFromGridTest : public CrossTabSourceTest {
 protected:
  dbgridtest::TDBGridHost source;
  TobDBGrid& sg = source.Grid();
  void BindSales(int32_t rows) {
    dbgridtest::BindStorage(sg, dbgridtest::MakeSales(rows), {u"Region", u"Product", u"Amount"});
  }
  TobgColumn* SourceCol(const WideString& caption) { return dbgridtest::ColumnByCaption(sg, caption); }
};

TEST_F(CrossTabFromGridTest, AFilteredOutRowIsNotCopiedUnlessAllRecordsAreAsked) {
  BindSales(6);
  ASSERT_EQ(sg.DataRows->Count(), 6);
  TobgDataRow* hidden = sg.DataRows->Items(2);
  hidden->RejectedBy.Add(99);
  const int32_t hiddenRecord = hidden->RecordNo;
  struct Case {
    bool allRecords;
    int32_t records;
  };
  for (const Case c : {Case{false, 5}, Case{true, 6}}) {
    grid.PopulateFromGrid(sg, c.allRecords, false, nullptr, -1, false);
    ASSERT_EQ(grid.SourceStorage->GetRecordCount(), c.records) << c.allRecords;
    EXPECT_TRUE(dynamic_cast<TobRAMStorage*>(grid.SourceStorage.get()));
    ASSERT_EQ(grid.RecordFilters.size(), static_cast<size_t>(c.records));
    // Every copied record holds the values of its source row, in row order.
    int32_t target = 0;
    for (int32_t i = 0; i < sg.DataRows->Count(); ++i) {
      TobgDataRow* row = sg.DataRows->Items(i);
      if (!c.allRecords && row->RecordNo == hiddenRecord) continue;
      for (const char* name : {"Region", "Product", "Amount"}) {
        TobgColumn* from = SourceCol(AnsiToWide(name));
        TobgColumn* to = grid.FindDataColumn(name);
        ASSERT_TRUE(to) << name;
        EXPECT_EQ(to->Storage->GetAsString(target, to->FieldIndex),
                  from->Storage->GetAsString(row->RecordNo, from->FieldIndex))
            << name << " row " << i;
      }
      ++target;
    }
    EXPECT_EQ(target, c.records);
  }
}

TEST_F(CrossTabFromGridTest, FieldNamesChooseAndOrderTheColumnsAndHiddenOnesCanStayBehind) {
  BindSales(3);
  const Names names{"Amount", "Region"};
  grid.PopulateFromGrid(sg, true, false, &names, -1, false);
  ASSERT_EQ(grid.SourceColumns.Count(), 2);
  EXPECT_EQ(grid.SourceColumns[0]->FieldName, "Amount");
  EXPECT_EQ(grid.SourceColumns[1]->FieldName, "Region");
  EXPECT_EQ(grid.SourceColumns[0]->FieldIndex, 0);
  EXPECT_EQ(grid.SourceColumns[1]->FieldIndex, 1);
  SourceCol(u"Product")->SetVisible(false);
  grid.PopulateFromGrid(sg, true, false, nullptr, -1, true);
  EXPECT_TRUE(grid.FindDataColumn("Region"));
  EXPECT_FALSE(grid.FindDataColumn("Product"));
}

TEST_F(CrossTabFromGridTest, TakingTheDesignGivesTheGroupingAsRowsAndOneDefinitionOfTheLowestKind) {
  BindSales(12);
  TobgColumn* region = SourceCol(u"Region");
  TobgColumn* product = SourceCol(u"Product");
  TobgColumn* amount = SourceCol(u"Amount");
  sg.GroupBy({region, product});
  // A count and a sum in the footers of both levels.
  for (TobgColumn* level : {region, product}) {
    amount->SetTotalInfo(0, level, MakeTotalRequest(obtkCount, -1));
    amount->SetTotalInfo(1, level, MakeTotalRequest(obtkSum, -1));
  }
  grid.PopulateFromGrid(sg, true, true, nullptr, -1, false);
  ASSERT_EQ(grid.RowFields.Count(), 2);
  EXPECT_EQ(static_cast<TobgColumn*>(grid.RowFields.Bar(0))->FieldName, "Region");
  EXPECT_EQ(static_cast<TobgColumn*>(grid.RowFields.Bar(1))->FieldName, "Product");
  ASSERT_EQ(grid.DataDefs.Count(), 1);
  EXPECT_EQ(grid.DataDefs[0]->GetTotalKind(), obtkSum);
  EXPECT_EQ(grid.DataDefs[0]->SourceColumn()->FieldName, "Amount");
}

TEST_F(CrossTabFromGridTest, WithoutFooterTotalsANumberIsSummedAndATextCounted) {
  struct Case {
    int32_t dataColumn;
    const char* field;
    TobTotalKind kind;
  };
  BindSales(6);
  for (const Case c : {Case{sg.Cols.IndexOf(SourceCol(u"Amount")), "Amount", obtkSum},
                       Case{sg.Cols.IndexOf(SourceCol(u"Product")), "Product", obtkCount}}) {
    grid.PopulateFromGrid(sg, true, true, nullptr, c.dataColumn, false);
    ASSERT_EQ(grid.DataDefs.Count(), 1) << c.field;
    EXPECT_EQ(grid.DataDefs[0]->GetTotalKind(), c.kind) << c.field;
    EXPECT_EQ(grid.DataDefs[0]->SourceColumn()->FieldName, c.field);
  }
}

TEST_F(CrossTabFromGridTest, ADataFileIsSharedThroughAReaderCopyWithoutCopyingCells) {
  sg.SetDataFileName(Utf8ToWide(dbgridtest::DemoDataFile()));
  ASSERT_TRUE(sg.Reader());
  TDozoReader& reader = *sg.Reader();
  for (int32_t f = 0; f < reader.GetFieldCount(); ++f) sg.AddColumnForFieldDef(*reader.FieldDefs().GetItem(f));
  sg.LoadRows();
  grid.PopulateFromGrid(sg, true, false, nullptr, -1, false);
  auto* copy = dynamic_cast<TDozoReader*>(grid.SourceStorage.get());
  ASSERT_TRUE(copy);
  EXPECT_NE(copy, sg.Reader());
  EXPECT_EQ(copy->GetRecordCount(), sg.Reader()->GetRecordCount());
  ASSERT_GT(grid.SourceColumns.Count(), 0);
  for (int32_t i = 0; i < grid.SourceColumns.Count(); ++i) {
    TobgColumn* c = grid.SourceColumns[i];
    EXPECT_EQ(c->Storage, copy) << c->FieldName;
    const int32_t last = copy->GetRecordCount() - 1;
    EXPECT_EQ(copy->GetAsString(last, c->FieldIndex), sg.Reader()->GetAsString(last, c->FieldIndex));
  }
  // Filtering loads the columns its function reads for the pass and releases them after it.
  {
    TobgColumn* first = nullptr;  // the first text column
    for (int32_t i = 0; i < grid.SourceColumns.Count() && !first; ++i)
      if (grid.SourceColumns[i]->GetDataType() == ftString || grid.SourceColumns[i]->GetDataType() == ftWideString)
        first = grid.SourceColumns[i];
    ASSERT_TRUE(first);
    int32_t loads = 0;
    TDozoNotify pivots = copy->OnColumnsLoaded;
    copy->OnColumnsLoaded = [&](void* sender) {
      ++loads;
      if (pivots) pivots(sender);
    };
    auto text = [&](int32_t r) {
      WideString w;
      first->GetRecordText(r, w);
      return w;
    };
    const WideString value = text(0);
    TobFilter* filter = grid.GetColumnFilter(*first);
    ASSERT_TRUE(filter);
    // The copy's loading is the pivot's progress (setting the filter's condition already filters).
    std::vector<WideString> started;
    int32_t ended = 0;
    grid.OnProgressStart = [&](TobCustomDBGrid&, const WideString& m, int32_t, int32_t) { started.push_back(m); };
    grid.OnProgressEnd = [&](TobCustomDBGrid&, bool) { ++ended; };
    filter->SetFunction(first->CreateCondition(0, false, value));
    grid.ApplyFilter(*first, *filter);
    grid.OnProgressStart = nullptr;
    grid.OnProgressEnd = nullptr;
    EXPECT_NE(std::find(started.begin(), started.end(), WideString(u"Column slices loading")), started.end());
    EXPECT_EQ(ended, static_cast<int32_t>(started.size()));
    EXPECT_GE(loads, 1);
    EXPECT_EQ(copy->Columns().RefCount(first->FieldIndex), 0);
    int32_t matching = 0;
    for (int32_t r = 0; r < copy->GetRecordCount(); ++r)
      matching += text(r) == value ? 1 : 0;
    EXPECT_EQ(static_cast<int32_t>(Included().size()), matching);
    EXPECT_LT(matching, copy->GetRecordCount());
    filter->SetFunction(nullptr);
    grid.ApplyFilter(*first, *filter);
    copy->OnColumnsLoaded = pivots;
  }
  TobFileInfo info;
  grid.GetFileInfo(info);
  EXPECT_EQ(info.RowCount, reader.FileInfo().RowCount);
  EXPECT_EQ(info.Generator, reader.FileInfo().Generator);
  EXPECT_EQ(info.LocaleId, reader.FileInfo().LocaleId);
  EXPECT_EQ(grid.Locality->GetLCID(), sg.Locality->GetLCID());
  // Visible rows only cannot share the file: the values are copied.
  grid.PopulateFromGrid(sg, false, false, nullptr, -1, false);
  EXPECT_TRUE(dynamic_cast<TobRAMStorage*>(grid.SourceStorage.get()));
  EXPECT_EQ(grid.SourceStorage->GetRecordCount(), sg.DataRows->Count());
  grid.GetFileInfo(info);
  EXPECT_EQ(info.RowCount, 0);
  EXPECT_TRUE(info.Generator.empty());
}

// ---- population from another pivot ----

TEST_F(CrossTabSourceTest, AnotherPivotsColumnsAndValuesAreTakenOverOwnStoragesIncluded) {
  host.Open(kSalesFields, kSales);
  // A column that keeps its values in a storage of its own, at field 1.
  auto* own = new TobRAMStorage();
  own->SetFieldType(1, ftInteger);
  for (int32_t r = 0; r < 5; ++r) {
    auto rec = std::make_unique<TobDataRecord>(2);
    rec->Add(std::make_unique<TobDozoCell>(TDozoVariant{}));
    rec->Add(std::make_unique<TobDozoCell>(test::MakeValue(100 + r)));
    own->AddRecord(std::move(rec));
  }
  grid.SourceColumns.Add(TobgColumn::CreateNamed(&grid, true, "Extra", ftInteger, 1, own));
  test::TPivotHost other;
  TobCrossTabGrid& copy = other.Grid();
  copy.PopulateFromCrossTab(grid);
  ASSERT_EQ(copy.SourceColumns.Count(), grid.SourceColumns.Count());
  ASSERT_EQ(copy.SourceStorage->GetRecordCount(), 5);
  for (int32_t i = 0; i < grid.SourceColumns.Count(); ++i) {
    TobgColumn* a = grid.SourceColumns[i];
    TobgColumn* b = copy.SourceColumns[i];
    EXPECT_EQ(a->FieldName, b->FieldName);
    EXPECT_EQ(a->FieldIndex, b->FieldIndex);
    EXPECT_EQ(b->Storage == copy.SourceStorage.get(), a->Storage == grid.SourceStorage.get()) << a->FieldName;
    for (int32_t r = 0; r < 5; ++r)
      EXPECT_EQ(b->Storage->GetAsString(r, b->FieldIndex), a->Storage->GetAsString(r, a->FieldIndex))
          << a->FieldName << " " << r;
  }
  // The copy designs and totals on its own.
  const Names rows{"Region"};
  copy.SetRowFields(&rows);
  copy.DefineData("Extra", obtkSum, 0, 0, 0);
  EXPECT_EQ(test::TotalNumber(copy, *copy.GrandTotalRow, *copy.GrandTotalColumn, 0, obtkSum), 510);
}

// ---- filters ----

// A source column's filter values come from the source records that pass the pivot's filters
// (all of them with "Show all values in filter dialog"), empty cells flagged.
TEST_F(CrossTabSourceTest, SourceColumnsListTheValuesOfTheRecordsThatPass) {
  host.Open(kSalesFields, kSales);
  const Names rows{"Region"};
  grid.SetRowFields(&rows);
  grid.DefineData("Amount", obtkSum, 0, 0, 0);
  TobgColumn* amount = grid.FindDataColumn("Amount");
  ASSERT_TRUE(amount);
  auto texts = [&] {
    amount->FilterValues.clear();
    amount->CollectFilterValues();
    Strings out;
    for (const TDozoVariant& v : amount->FilterValues) out.push_back(std::to_string(v.AsInteger()));
    return out;
  };
  ASSERT_TRUE(grid.FilterValuesFromStorage(*amount));
  grid.BehaviourOptions.Exclude(boShowAllFilterValues);
  const Strings all = texts();
  EXPECT_EQ(all, (Strings{"1", "5", "7", "10", "20"}));
  FilterBy("Product", u"Pen");  // records 0, 2, 3: amounts 10, 5, 7
  // Filtering dropped the list made before: it is made again from the records that pass.
  EXPECT_TRUE(amount->FilterValues.empty());
  amount->CollectFilterValues();
  EXPECT_EQ(amount->FilterValues.size(), 3u);
  EXPECT_EQ(texts(), (Strings{"5", "7", "10"}));
  EXPECT_FALSE(amount->HasEmptyValues);
  grid.BehaviourOptions.Include(boShowAllFilterValues);
  EXPECT_EQ(texts(), all);
  // Listing all values, a list stays over filtering.
  FilterBy("Product", u"Ink");
  EXPECT_EQ(amount->FilterValues.size(), all.size());
}

TEST_F(CrossTabSourceTest, ClearingAFilterIncludesOnlyWhatItAloneRejected) {
  host.Open(kSalesFields, kSales);
  const Names rows{"Region"};
  grid.SetRowFields(&rows);
  const int32_t sum = grid.DefineData("Amount", obtkSum, 0, 0, 0);
  FilterBy("Product", u"Pen");
  EXPECT_EQ(Included(), (std::vector<int32_t>{0, 2, 3}));
  EXPECT_EQ(Grand("Total", sum, obtkSum), 22);
  FilterBy("Region", u"South");  // a filter on a row field
  EXPECT_EQ(Included(), (std::vector<int32_t>{2, 3}));
  EXPECT_FALSE(Row("North")->GetVisible());
  EXPECT_EQ(Grand("Total", sum, obtkSum), 12);
  // The product filter goes: what the region filter rejects stays out.
  FilterBy("Product", u"");
  EXPECT_EQ(Included(), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(Grand("Total", sum, obtkSum), 12);
  grid.ClearAllFilters();
  EXPECT_EQ(Included(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(Row("North")->GetVisible());
  EXPECT_EQ(Grand("Total", sum, obtkSum), 43);
}

TEST_F(CrossTabSourceTest, AnItemWiseFieldKeepsARecordInTheRowsOfItsAcceptedItemsOnly) {
  host.Open(kSalesFields, kSales);
  grid.FindDataColumn("Tags")->MvDisplay = EveryItemPosition;
  const Names rows{"Tags"};
  grid.SetRowFields(&rows);
  const int32_t sum = grid.DefineData("Amount", obtkSum, 0, 0, 0);
  FilterBy("Tags", u"a");
  // Records 0 ({a, b}) and 2 ({a, c}) have an accepted item.
  EXPECT_EQ(Included(), (std::vector<int32_t>{0, 2}));
  EXPECT_TRUE(Row("a")->GetVisible());
  EXPECT_EQ(Grand("a", sum, obtkSum), 15);
  // Record 0 is included, but not in the rows of its other items.
  EXPECT_FALSE(Row("b")->GetVisible());
  EXPECT_FALSE(Row("c")->GetVisible());
  EXPECT_EQ(Grand("Total", sum, obtkSum), 15);
}

TEST_F(CrossTabSourceTest, FiltersAndSortOrdersBelongToSideHeadsHeadingsOrSourceColumns) {
  host.Open(kSalesFields, kSales);
  grid.SetDesign(Names{"Region"}, Names{"Product"});
  ASSERT_EQ(grid.SideHeads.Count(), 1);
  ASSERT_EQ(grid.Headings.Count(), 1);
  TctSideHead* side = grid.SideHeads[0];
  TctHeading* heading = grid.Headings[0];
  TobgColumn* region = grid.FindDataColumn("Region");
  TobgColumn* product = grid.FindDataColumn("Product");
  TobgColumn* amount = grid.FindDataColumn("Amount");
  struct Case {
    TobgCol* column;
    TobFilter* filter;
  };
  for (const Case c : {Case{side, side->Filter.get()}, Case{region, side->Filter.get()},
                       Case{product, heading->Filter.get()}, Case{amount, amount->Filter.get()}})
    EXPECT_EQ(grid.GetColumnFilter(*c.column), c.filter);
  test::TPivotHost other;
  other.Open(kSalesFields, kSales);
  EXPECT_EQ(grid.GetColumnFilter(*other.Grid().FindDataColumn("Amount")), nullptr);

  // The side head filters through its source column's filter.
  EXPECT_EQ(side->Filter.get(), region->Filter.get());
  grid.SetColumnFilter("Region", product->CreateCondition(0, false, u"x"));
  EXPECT_FALSE(side->Filter->IsEmpty());
  EXPECT_TRUE(region->IsFiltered());
  grid.SetColumnFilter("Product", product->CreateCondition(0, false, u"Pen"));
  EXPECT_FALSE(heading->Filter->IsEmpty());
  grid.SetColumnFilter("Amount", amount->CreateCondition(0, false, u"5"));
  EXPECT_FALSE(amount->Filter->IsEmpty());
  grid.SetColumnFilter("Missing", amount->CreateCondition(0, false, u"5"));  // nothing happens
  grid.ClearAllFilters();
  EXPECT_TRUE(side->Filter->IsEmpty());
  EXPECT_TRUE(heading->Filter->IsEmpty());
  EXPECT_TRUE(amount->Filter->IsEmpty());

  side->SortOrder = 1;
  heading->SortOrder = 1;
  EXPECT_EQ(grid.GetColumnSortOrder(*side), 1);
  EXPECT_EQ(grid.GetColumnSortOrder(*region), 1);
  EXPECT_EQ(grid.GetColumnSortOrder(*product), 1);
  EXPECT_EQ(grid.GetColumnSortOrder(*amount), 0);
}

TEST_F(CrossTabSourceTest, ASideHeadFiltersItsSourceColumnUntilItHasAFilterOfItsOwn) {
  host.Open(kSalesFields, kSales);
  grid.SetDesign(Names{"Region"}, Names{});
  const int32_t sum = grid.DefineData("Amount", obtkSum, 0, 0, 0);
  TobgColumn* region = grid.FindDataColumn("Region");
  TctSideHead* side = grid.SideHeads[0];
  // Filtering the side head filters the source column, which every view of it reads.
  side->Filter->SetFunction(region->CreateCondition(0, false, u"South"));
  grid.ApplyFilter(*side, *side->Filter);
  EXPECT_TRUE(region->IsFiltered());
  EXPECT_EQ(grid.GetColumnFilter(*region), side->Filter.get());
  EXPECT_FALSE(Row("North")->GetVisible());
  EXPECT_EQ(Grand("Total", sum, obtkSum), 12);
  // Clearing the source column's filter clears the side head's.
  region->ClearFilter();
  EXPECT_TRUE(side->Filter->IsEmpty());
  // A filter of its own leaves the source column alone.
  side->CreateOwnFilter();
  ASSERT_NE(side->Filter.get(), region->Filter.get());
  side->Filter->SetFunction(region->CreateCondition(0, false, u"North"));
  EXPECT_FALSE(region->IsFiltered());
  // A rebuild frees the side heads, never the source column's filter (ASan watches).
  grid.SetDesign(Names{"Product"}, Names{"Region"});
  grid.SetDesign(Names{}, Names{});
  region->Filter->SetFunction(region->CreateCondition(0, false, u"North"));
  EXPECT_TRUE(region->IsFiltered());
}

TEST_F(CrossTabSourceTest, ASideHeadsFilterDialogListsAndAppliesToItsSourceColumn) {
  host.Open(kSalesFields, kSales);
  grid.SetDesign(Names{"Region"}, Names{});
  const int32_t sum = grid.DefineData("Amount", obtkSum, 0, 0, 0);
  TobgColumn* region = grid.FindDataColumn("Region");
  TctSideHead* side = grid.SideHeads[0];
  // The values are the source column's distinct values, taken over with their empty flag.
  auto texts = [](const TDozoVarArray& values) {
    std::vector<AnsiString> out;
    for (const TDozoVariant& v : values) out.push_back(v.AsString);
    return out;
  };
  side->CollectFilterValues();
  ASSERT_FALSE(region->FilterValues.empty());
  EXPECT_EQ(texts(side->FilterValues), texts(region->FilterValues));
  EXPECT_EQ(side->HasEmptyValues, region->HasEmptyValues);
  std::unique_ptr<TobFilterDlg> dialog(side->CreateFilterDialog());
  EXPECT_EQ(texts(dialog->Values), (std::vector<AnsiString>{"North", "South"}));
  // Applying goes to the source column's filter, even where the side head has one of its own.
  region->Filter->SetFunction(region->CreateCondition(0, false, u"South"));
  grid.ApplyFilter(*side, *side->Filter);
  ASSERT_EQ(Grand("Total", sum, obtkSum), 12);
  side->CreateOwnFilter();
  std::unique_ptr<TobFilterDlg> own(side->CreateFilterDialog());
  ASSERT_TRUE(own->OnApply);
  own->OnApply(*own);  // confirmed with nothing chosen: no filter
  EXPECT_FALSE(region->IsFiltered());
  // A dialog that goes is forgotten by the source column that shows it.
  region->FilterDialog = dialog.get();
  grid.Notification(dialog.get(), TOperation::opInsert);
  EXPECT_EQ(region->FilterDialog, dialog.get());
  grid.Notification(dialog.get(), TOperation::opRemove);
  EXPECT_EQ(region->FilterDialog, nullptr);
}

// ---- function trees over the pivot ----

// Saved function trees read back through the pivot's own loader: a pivot cell finds its data
// definition by name, a cell reference finds a source column that is no grid column, and a name
// that is not there is refused.
TEST_F(CrossTabSourceTest, ThePivotsLoaderBindsCellsToDefinitionsAndFieldsToSourceColumns) {
  host.Open(kSalesFields, kSales);
  grid.SetDesign(Names{"Region"}, Names{"Product"});
  grid.DefineData("Amount", obtkSum, 0, 0, 0);
  grid.DefineData("Amount", obtkCount, 0, 0, 1);
  std::unique_ptr<TobFuncLoader> loader = grid.CreateFuncLoader();
  EXPECT_NE(dynamic_cast<TobgCrossTabFuncLoader*>(loader.get()), nullptr);
  TobCrossDataDef& count = *grid.DataDefs[1];
  auto above = [](TobFunctionPtr cell, double limit) -> TobFunctionPtr {
    auto f = std::make_unique<TobGreater>();
    f->Args.Add(std::move(cell));
    f->Args.Add(std::make_unique<TobFloatConst>(limit));
    return f;
  };
  TobFunctionPtr condition = above(TobCrossTabCellAsFloat::Create(count), 1);
  auto model = FunctionToXmlModel(condition.get());
  EXPECT_NE(model->DocumentElement().OuterXml().find(u"DataDef=\"" + count.GetName() + u"\""), WideString::npos)
      << WideToUtf8(model->DocumentElement().OuterXml());
  TobFunctionPtr back = FunctionFromXmlModel(*model, grid);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->IsEqual(condition.get()));
  // As condition formats of the count, both mark the same cells (the counts above 1).
  grid.AddDataDefCondFormat(std::make_unique<TobgDataDefCondFormat>(&grid, "", nullptr, clRed, CondFlag(cfBackground),
                                                                   std::move(condition), &count));
  grid.AddDataDefCondFormat(std::make_unique<TobgDataDefCondFormat>(&grid, "", nullptr, clRed, CondFlag(cfBackground),
                                                                   std::move(back), &count));
  auto* made = static_cast<TobgDataDefCondFormat*>(grid.ConditionFormats.GetItem(0));
  auto* loaded = static_cast<TobgDataDefCondFormat*>(grid.ConditionFormats.GetItem(1));
  int32_t marked = 0;
  for (TobgRow* r : grid.PivotRows)
    for (TctGenericColumn* c : grid.DataColumns()) {
      EXPECT_EQ(loaded->Matches(r, c), made->Matches(r, c));
      marked += made->Matches(r, c) ? 1 : 0;
    }
  EXPECT_GT(marked, 0);
  // "Amount" is a source column only (no grid column reads it), found by its field name.
  ASSERT_EQ(grid.FindColumnByFieldName("Amount"), nullptr);
  TobgColumn* amount = grid.FindSourceColumn("Amount");
  ASSERT_TRUE(amount);
  TobFunctionPtr cell = TobCellAsInteger::CreateForColumn(*amount);
  TobFunctionPtr cellBack = FunctionFromXmlModel(*FunctionToXmlModel(cell.get()), grid);
  EXPECT_TRUE(cellBack->IsEqual(cell.get()));
  // A definition or a column that the pivot does not have.
  for (const char* bad : {R"(<F Id="CrossTabCellAsFloat" DataDef="Nowhere"/>)", R"(<F Id="CellAsInteger" Column="Nowhere"/>)"}) {
    auto doc = CreateXmlReader();
    LoadXmlFromString(bad, *doc);
    try {
      LoadGridFunction(doc->DocumentElement(), grid);
      ADD_FAILURE() << bad;
    } catch (const EBadFunction& e) {
      EXPECT_EQ(e.Message(), u"Incorrect column reference in function") << bad;
    }
  }
}

}  // namespace
}  // namespace dozo
