// Column filters and named filters: applying and clearing them, the rows they hide, the
// progress they report, the FILTERS element of the saved state and column-name resolution.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "DatafileStartup.h"
#include "OBDBData.h"
#include "GroupTestSupport.h"
#include "OB_Filter.h"
#include "OB_Function.h"
#include "OB_GridCondFormats.h"
#include "OB_GridQuickFilter.h"
#include "SRF_Funcs.h"
#include "SRF_RAM_Column.h"
#include "SRF_Reader.h"
#include "RtlNumbers.h"
#include "XmlDom.h"

namespace dozo {
namespace {

using grouptest::TGroupGrid;
using grouptest::TGroupHost;

// Region (field 0) equals the text.
TobFunctionPtr RegionIs(TobDataStorage& s, const char16_t* region) {
  return std::make_unique<TobEqual>(std::make_unique<TobDozoFieldAsWideString>(&s, 0),
                                    std::make_unique<TobWideStringConst>(region));
}
// The record number below n: needs no storage, so it survives saving and loading.
TobFunctionPtr RecordBelow(int32_t n) {
  return std::make_unique<TobLess>(std::make_unique<TobRecordNumber>(), std::make_unique<TobIntegerConst>(n));
}

struct Filters : ::testing::Test {
  TGroupHost host;
  TGroupGrid* grid = nullptr;
  std::unique_ptr<TobDataStorage> storage = grouptest::MakeSalesStorage(12);
  void SetUp() override {
    StartupFormulaFunctions();
    // The record number is no function of the table; the saved filters here use it.
    if (!FindFunctionClass("RecordNumber")) RegisterFunction(TobRecordNumber::Class(), false);
    grid = &host.MakeGrid();
    grid->Open(*storage, {u"Region", u"Product", u"Amount"});
    grid->Relayout();
  }
  TobgColumn& Region() const { return *grid->Column(0); }
  std::vector<int32_t> VisibleRecords() const {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < grid->OwnedRows.Count(); ++i)
      if (grid->Row(i)->GetVisible()) out.push_back(grid->Row(i)->RecordNo);
    return out;
  }
  TobFilter& AddNamed(int32_t key, TobFunctionPtr f) {
    auto filter = std::make_unique<TobFilter>(TobCustomDBGrid::NamedFilterKey(key));
    TobFilter* raw = filter.get();
    raw->OnChange = [this](TobFilter& fl) { grid->ApplyFilter(nullptr, fl); };
    grid->NamedFilters.Add(std::move(filter));
    raw->SetFunction(std::move(f));
    return *raw;
  }
};

// Amount (field 2) holds r % 3 + 1 items in record r: r * 10, r * 10 + 1, ...
class TMvAmounts : public TobRAMStorage {
 public:
  int32_t GetValueCount(int32_t row, int32_t field) override {
    return field == 2 ? row % 3 + 1 : TobRAMStorage::GetValueCount(row, field);
  }
  TDozoVariant GetValue(int32_t row, int32_t field, const TobMvPosition& p) override {
    if (field != 2 || p.Mode != 0) return TobRAMStorage::GetValue(row, field, p);
    TDozoVariant v;
    v.DataType = dzInteger;
    v.IsNull = false;
    v.SetAsInteger(row * 10 + p.ItemIndex);
    return v;
  }
};

TEST(MultiValueFilters, AFilterOverASplitColumnJudgesEverySplitRowByItsOwnItem) {
  TMvAmounts s;
  s.SetFieldType(0, ftString);
  s.SetFieldType(1, ftString);
  s.SetFieldType(2, ftInteger);
  for (int32_t r = 0; r < 6; ++r) {
    auto rec = std::make_unique<TobDataRecord>(3);
    rec->Add(TobDozoCell::CreateFromString("R"));
    rec->Add(TobDozoCell::CreateFromString("P"));
    TDozoVariant v;
    v.DataType = dzInteger;
    v.IsNull = false;
    v.SetAsInteger(r * 10);
    rec->Add(std::make_unique<TobDozoCell>(v));
    s.AddRecord(std::move(rec));
  }
  TGroupHost host;
  TGroupGrid& grid = host.MakeGrid();
  grid.Open(s, {u"Region", u"Product", u"Amount"});
  TobgColumn& amount = *grid.Column(2);
  amount.MvDisplay = TobMvPosition{2, 0};  // one row per item
  grid.ToggleMvExpansion(&amount);
  amount.Filter->SetFunction(std::make_unique<TobGreaterOrEqual>(std::make_unique<TobDozoFieldAsInteger>(&s, 2),
                                                                 std::make_unique<TobIntegerConst>(21)));
  // Every (record, item) pair once, shown exactly when its own item passes.
  std::set<std::pair<int32_t, int32_t>> seen;
  int32_t shown = 0;
  for (int32_t i = 0; i < grid.OwnedRows.Count(); ++i) {
    auto* row = dynamic_cast<TobgDataRow*>(grid.Row(i));
    ASSERT_NE(row, nullptr);
    std::vector<TobgDataRow*> all{row};
    row->CollectClones(all, true);
    for (TobgDataRow* r : all) {
      const int32_t item = r->ItemIndexOf(amount);
      EXPECT_TRUE(seen.insert({r->RecordNo, item}).second);
      const bool passes = r->RecordNo * 10 + item >= 21;
      EXPECT_EQ(r->IsFilteredOut(), !passes) << r->RecordNo << "/" << item;
      shown += passes ? 1 : 0;
    }
  }
  EXPECT_EQ(seen.size(), 12u);  // 1 + 2 + 3 items, twice
  EXPECT_EQ(shown, 8);          // 21, 22, 30, 40, 41, 50, 51, 52
  // Emptying the filter shows every split row again.
  amount.Filter->Clear();
  for (int32_t i = 0; i < grid.OwnedRows.Count(); ++i) {
    auto* row = dynamic_cast<TobgDataRow*>(grid.Row(i));
    std::vector<TobgDataRow*> all{row};
    row->CollectClones(all, true);
    for (TobgDataRow* r : all) EXPECT_FALSE(r->IsFilteredOut());
  }
}

TEST_F(Filters, ColumnFilterHidesRejectedRowsAndReportsProgressOfKind10) {
  std::vector<std::string> events;
  bool filtering = false;
  grid->OnProgressStart = [&](TobCustomDBGrid& g, const WideString&, int32_t max, int32_t min) {
    if ((g.RunningProgress >> pkColumnFilters) & 1) {
      filtering = true;
      events.push_back("start " + std::to_string(max) + " " + std::to_string(min));
    }
  };
  grid->OnProgressEnd = [&](TobCustomDBGrid& g, bool) {
    if (filtering && !((g.RunningProgress >> pkColumnFilters) & 1)) {
      filtering = false;
      events.push_back("end");
    }
  };
  TobgColumn* applied = nullptr;
  grid->OnApplyFilter = [&](TobCustomDBGrid& g, TobgColumn* col, TobFilter&) {
    applied = col;
    events.push_back(((g.RunningProgress >> pkColumnFilters) & 1) ? "applied while running" : "applied");
  };
  grid->Modified = false;
  Region().Filter->SetFunction(RegionIs(*storage, u"South"));
  EXPECT_EQ(VisibleRecords(), (std::vector<int32_t>{1, 4, 7, 10}));
  EXPECT_EQ(events, (std::vector<std::string>{"start 11 0", "end", "applied"}));
  EXPECT_EQ(applied, &Region());
  EXPECT_TRUE(grid->Modified);
  EXPECT_TRUE(grid->Row(0)->RejectedBy.Find(Region().Id));
  EXPECT_TRUE(grid->HasActiveFilters());
}

TEST_F(Filters, EmptyingOneFilterShowsTheRowsNoOtherFilterRejects) {
  Region().Filter->SetFunction(RegionIs(*storage, u"North"));  // 0 3 6 9
  AddNamed(grid->NewId(), RecordBelow(7));
  EXPECT_EQ(VisibleRecords(), (std::vector<int32_t>{0, 3, 6}));
  Region().ClearFilter();
  EXPECT_EQ(VisibleRecords(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
  for (int32_t i = 0; i < 12; ++i) EXPECT_FALSE(grid->Row(i)->RejectedBy.Find(Region().Id)) << i;
  EXPECT_TRUE(grid->HasActiveFilters());  // the named filter is still there
}

TEST_F(Filters, NamedFilterKeysNeverMeetColumnIds) {
  const int32_t key = grid->NewId();
  for (TobgVerticalBar* bar : grid->Cols) EXPECT_NE(bar->Id, key);
  EXPECT_EQ(grid->NextFilterId, key);
  EXPECT_GT(grid->NewId(), key);
}

TEST_F(Filters, ClearAllFiltersEmptiesEverythingAndTheQuickFilterText) {
  Region().Filter->SetFunction(RegionIs(*storage, u"West"));
  AddNamed(grid->NewId(), RecordBelow(3));
  grid->GetQuickFilterEdit().SetText(u"West");
  grid->ClearAllFilters();
  EXPECT_EQ(grid->NamedFilters.Count(), 0);
  EXPECT_FALSE(Region().IsFiltered());
  EXPECT_EQ(VisibleRecords().size(), 12u);
  EXPECT_TRUE(grid->GetQuickFilterEdit().Text().empty());
  EXPECT_FALSE(grid->HasActiveFilters());
}

TEST_F(Filters, CachedFilterValuesFollowTheShowAllValuesOption) {
  struct Case {
    bool showAll;
    bool kept;
  };
  for (const Case& c : {Case{false, false}, Case{true, true}}) {
    TobBehaviourOptions opts = grid->BehaviourOptions;
    if (c.showAll) opts.Include(boShowAllFilterValues);
    else opts.Exclude(boShowAllFilterValues);
    grid->BehaviourOptions = opts;
    grid->Column(1)->FilterValues = {TDozoVariant{}};
    Region().Filter->SetFunction(c.showAll ? RegionIs(*storage, u"North") : RegionIs(*storage, u"South"));
    EXPECT_EQ(!grid->Column(1)->FilterValues.empty(), c.kept) << c.showAll;
  }
}

TEST_F(Filters, SetColumnFilterFindsTheFieldIgnoringCaseAndIgnoresUnknownOnes) {
  grid->SetColumnFilter("REGION", RegionIs(*storage, u"North"));
  EXPECT_TRUE(Region().IsFiltered());
  EXPECT_EQ(VisibleRecords(), (std::vector<int32_t>{0, 3, 6, 9}));
  const int32_t layouts = grid->LayoutPassCount();
  grid->SetColumnFilter("Nowhere", RecordBelow(1));
  EXPECT_EQ(grid->LayoutPassCount(), layouts);
  EXPECT_EQ(VisibleRecords().size(), 4u);
}

TEST_F(Filters, ReapplyAllFiltersRecomputesFromTheFunctions) {
  Region().Filter->SetFunction(RegionIs(*storage, u"North"));
  AddNamed(grid->NewId(), RecordBelow(7));
  // Verdicts lost (the rows were rebuilt): reapplying brings them back.
  for (int32_t i = 0; i < 12; ++i) grid->Row(i)->RejectedBy.Clear();
  grid->ReapplyAllFilters();
  EXPECT_EQ(VisibleRecords(), (std::vector<int32_t>{0, 3, 6}));
}

TEST_F(Filters, FilterColumnsComeFromTheInstalledDependencyTest) {
  TobFunctionPtr f = RegionIs(*storage, u"North");
  EXPECT_TRUE(grid->FilterColumnsOf(*f).empty());  // nothing installed: no column is read
  SetColumnDependencyTest([this](TobFunction& formula, const TobgCol& col) {
    bool reads = false;
    formula.ForEachNode([&](TobFunction& n) {
      if (auto* w = dynamic_cast<TobDozoFieldAsWideString*>(&n); w && &col == grid->Column(0)) reads = true;
    });
    return reads;
  });
  EXPECT_EQ(grid->FilterColumnsOf(*f), (std::vector<TobgColumn*>{&Region()}));
  SetColumnDependencyTest({});
}

// A grid whose column loading fails once the data is wanted.
class TFailingLoadGrid : public TGroupGrid {
 public:
  using TGroupGrid::TGroupGrid;
  int releases = 0;
  void LoadColumnSlices(const std::vector<TobgColumn*>& cols, bool load) override {
    if (load) throw EobGridException(u"cannot load");
    ++releases;
  }
};

TEST(FilterFailures, AFailedPassEndsItsProgressAndClosesItsBracket) {
  StartupFormulaFunctions();
  TGroupHost host;
  auto* grid = CreateGrid<TFailingLoadGrid>(nullptr);
  grid->SetBounds(0, 0, host.Window().Width(), host.Window().Height());
  grid->SetParent(&host.Window());
  std::unique_ptr<TobDataStorage> storage = grouptest::MakeSalesStorage(6);
  grid->Open(*storage, {u"Region", u"Product", u"Amount"});
  SetColumnDependencyTest([](TobFunction&, const TobgCol&) { return true; });
  bool applied = false;
  grid->OnApplyFilter = [&](TobCustomDBGrid&, TobgColumn*, TobFilter&) { applied = true; };
  EXPECT_THROW(grid->Column(0)->Filter->SetFunction(RegionIs(*storage, u"North")), EobGridException);
  SetColumnDependencyTest({});
  EXPECT_EQ((grid->RunningProgress >> pkColumnFilters) & 1, 0);
  EXPECT_EQ(grid->UpdateCount, 0);
  EXPECT_FALSE(applied);
  for (int32_t i = 0; i < 6; ++i) EXPECT_TRUE(grid->Row(i)->GetVisible()) << i;
  delete grid;
}

TEST(FilterColumnSlices, TheColumnsAFilterReadsAreLoadedForThePassAndReleasedAfter) {
  StartupDatafileLibrary();
  StartupFormulaFunctions();
  const char* data = std::getenv("DOZO_TEST_DATA");
  ASSERT_TRUE(data);
  std::unique_ptr<TDozoReader> reader =
      TDozoReader::CreateFromFile(Utf8ToWide(std::string(data) + "/sales-all.dozo"));
  ASSERT_TRUE(reader);
  int32_t region = -1;
  std::vector<WideString> captions;
  for (int32_t f = 0; f < reader->GetFieldCount(); ++f) {
    captions.push_back(Utf8ToWide(reader->GetFieldDef(f)->Name));
    if (reader->GetFieldDef(f)->Name == "Region") region = f;
  }
  ASSERT_GE(region, 0);
  TGroupHost host;
  TGroupGrid& grid = host.MakeGrid();
  grid.Open(*reader, captions);
  TobgColumn& col = *grid.Column(region);
  SetColumnDependencyTest([&](TobFunction&, const TobgCol& c) { return &c == &col; });
  int loads = 0;
  reader->OnColumnsLoaded = [&](void*) { ++loads; };
  WideString first;
  col.GetCellWideText(*grid.Row(0), first);
  col.Filter->SetFunction(std::make_unique<TobEqual>(std::make_unique<TobDozoFieldAsWideString>(reader.get(), region),
                                                     std::make_unique<TobWideStringConst>(first)));
  SetColumnDependencyTest({});
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(reader->Columns().RefCount(region), 0);
  int32_t expected = 0, visible = 0;
  for (int32_t i = 0; i < grid.OwnedRows.Count(); ++i) {
    WideString text;
    col.GetCellWideText(*grid.Row(i), text);
    expected += text == first;
    visible += grid.Row(i)->GetVisible();
  }
  EXPECT_GT(expected, 0);
  EXPECT_LT(expected, 600);
  EXPECT_EQ(visible, expected);
}

TEST_F(Filters, NamedFiltersRoundTripThroughTheFiltersElement) {
  TXmlDocument doc;
  TXmlNode state = doc.CreateDocumentElement(u"GRID");
  const int32_t k1 = grid->NewId(), k2 = grid->NewId();
  AddNamed(k1, RecordBelow(9));
  AddNamed(k2, std::make_unique<TobGreater>(std::make_unique<TobRecordNumber>(), std::make_unique<TobIntegerConst>(2)));
  grid->SaveFiltersToXML(state);
  TXmlNode filters = state.FindChildElement(u"FILTERS");
  ASSERT_TRUE(filters);
  ASSERT_EQ(filters.ChildElements().size(), 2u);
  EXPECT_EQ(filters.ChildElements()[0].GetAttribute(u"FilterId"), IntToStrW(k1));
  EXPECT_EQ(filters.ChildElements()[1].GetAttribute(u"FilterId"), IntToStrW(k2));
  // Saving again replaces the filters instead of adding to them.
  grid->SaveFiltersToXML(state);
  EXPECT_EQ(state.FindChildElements(u"FILTERS").size(), 1u);
  EXPECT_EQ(filters.ChildElements().size(), 2u);

  TGroupHost host2;
  TGroupGrid& other = host2.MakeGrid();
  other.Open(*storage, {u"Region", u"Product", u"Amount"});
  other.LoadFiltersFromXML(state);
  ASSERT_EQ(other.NamedFilters.Count(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(other.NamedFilters.GetItem(i)->Key, grid->NamedFilters.GetItem(i)->Key);
    EXPECT_TRUE(other.NamedFilters.GetItem(i)->Func->IsEqual(grid->NamedFilters.GetItem(i)->Func.get()));
  }
  std::vector<int32_t> visible;
  for (int32_t i = 0; i < 12; ++i)
    if (other.Row(i)->GetVisible()) visible.push_back(i);
  EXPECT_EQ(visible, (std::vector<int32_t>{3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(visible, VisibleRecords());
}

TEST_F(Filters, LoadingGivesFreshKeysAndDropsUnreadableFilters) {
  TXmlDocument doc;
  TXmlNode filters = doc.CreateDocumentElement(u"GRID").AppendElement(u"FILTERS");
  TobFuncSaver saver;
  auto add = [&](const WideString& name, const char16_t* key, bool value) {
    TXmlNode e = filters.AppendElement(name);
    if (key) e.SetAttribute(u"FilterId", key);
    TobBooleanConst f(value);
    saver.SaveFunction(e, &f);
    return e;
  };
  add(u"FILTER", u"40", true);
  add(u"FILTER", u"40", true);     // a key in use
  add(u"FILTER", nullptr, true);   // no key
  add(u"FILTER", u"x", true);      // no number
  add(u"FILTER", u"41", false).SetAttribute(u"Id", u"NoSuchFunction");
  add(u"OTHER", u"42", false);     // not a filter element
  add(u"FILTER", u"43", false);
  grid->LoadFiltersFromXML(doc.DocumentElement());
  ASSERT_EQ(grid->NamedFilters.Count(), 5);
  std::vector<int32_t> keys;
  for (int32_t i = 0; i < 5; ++i) keys.push_back(TobCustomDBGrid::FilterKeyOf(nullptr, *grid->NamedFilters.GetItem(i)));
  EXPECT_EQ(keys[0], 40);
  // Every key is used once (a fresh key may take a number that a later element then repeats).
  for (int32_t i = 1; i < 5; ++i)
    for (int32_t j = 0; j < i; ++j) EXPECT_NE(keys[i], keys[j]) << i << " " << j;
  // The last filter rejects every row; the dropped one marked none.
  EXPECT_TRUE(VisibleRecords().empty());
  for (int32_t i = 0; i < 12; ++i) EXPECT_FALSE(grid->Row(i)->RejectedBy.Find(41)) << i;
}

TEST_F(Filters, ADroppedFilterTakesOnlyItselfAndFreshKeysAvoidLoadedOnes) {
  TXmlDocument doc;
  TXmlNode filters = doc.CreateDocumentElement(u"GRID").AppendElement(u"FILTERS");
  TobFuncSaver saver;
  TobBooleanConst yes(true);
  TXmlNode first = filters.AppendElement(u"FILTER");
  first.SetAttribute(u"FilterId", u"50");
  saver.SaveFunction(first, &yes);
  filters.AppendElement(u"FILTER").SetAttribute(u"Id", u"NoSuchFunction");  // no key, unreadable
  TXmlNode third = filters.AppendElement(u"FILTER");
  saver.SaveFunction(third, &yes);  // no key
  grid->LoadFiltersFromXML(doc.DocumentElement());
  ASSERT_EQ(grid->NamedFilters.Count(), 2);
  EXPECT_EQ(TobCustomDBGrid::FilterKeyOf(nullptr, *grid->NamedFilters.GetItem(0)), 50);
  EXPECT_GT(TobCustomDBGrid::FilterKeyOf(nullptr, *grid->NamedFilters.GetItem(1)), 50);
  EXPECT_GT(grid->NewId(), 50);
}

TEST_F(Filters, SavingWithoutNamedFiltersRemovesTheElement) {
  TXmlDocument doc;
  doc.LoadFromWide(u"<GRID><FILTERS><FILTER FilterId=\"1\"/></FILTERS><KEEP/></GRID>");
  grid->SaveFiltersToXML(doc.DocumentElement());
  EXPECT_FALSE(doc.DocumentElement().FindChildElement(u"FILTERS"));
  EXPECT_TRUE(doc.DocumentElement().FindChildElement(u"KEEP"));
}

TEST_F(Filters, ResolveColumnNameMatchesTheCaptionExactly) {
  SetColumnCellFunctionMaker([](TobgColumn& c, bool) -> TobFunctionPtr {
    return std::make_unique<TobDozoFieldAsWideString>(c.Storage, c.FieldIndex);
  });
  TobFunctionPtr f;
  grid->ResolveColumnName(nullptr, u"Product", f);
  ASSERT_TRUE(f);
  EXPECT_EQ(static_cast<TobDozoFieldAsWideString*>(f.get())->GetFormulaText(),
            TobDozoFieldAsWideString(storage.get(), 1).GetFormulaText());
  TobFunctionPtr none;
  grid->ResolveColumnName(nullptr, u"product", none);
  EXPECT_FALSE(none);
  SetColumnCellFunctionMaker({});
  std::vector<WideString> captions;
  grid->Column(1)->SetVisible(false);
  grid->GetColumnCaptions(captions);
  EXPECT_EQ(captions, (std::vector<WideString>{u"Region", u"Amount"}));
}

TEST_F(Filters, CustomFilterRequestGoesToTheEvent) {
  TobgCol* asked = nullptr;
  grid->OnCustomFilterRequest = [&](TobCustomDBGrid&, TobgCol* col) { asked = col; };
  TMessage m{};
  m.Msg = TobCustomDBGrid::kCustomFilterMessage;
  m.WParam = reinterpret_cast<uintptr_t>(grid->Column(2));
  grid->Perform(m);
  EXPECT_EQ(asked, grid->Column(2));
}

}  // namespace
}  // namespace dozo
