#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "DbMemDataSet.h"
#include "MorApplication.h"
#include "MorChart.h"
#include "MorDOZODataSet.h"
#include "MorDataController.h"
#include "MorDataMngr.h"
#include "MorFilterManager.h"
#include "SRF_DB.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

class DataSetController : public TMorDataController {
 public:
  explicit DataSetController(TComponent* owner = nullptr) : TMorDataController(owner) { OwnsConnector = true; }
  TMorDataConnector* CreateConnector() override { return new TMorDatasetConnector(); }
  void SourcesLoaded() override { ++sourcesLoaded; }
  void DataSetDefLoaded(const WideString& name, TMorDataSetDef*) override { loaded.push_back(name); }
  int sourcesLoaded = 0;
  std::vector<WideString> loaded;
};

class ThrowingConnector : public TMorDataConnector {
 public:
  bool LoadFields(TObject*, TMorDataSetDef* def) override {
    def->Fields()->Add()->SetName(u"half");
    throw Exception("the source cannot be described");
  }
};

class ThrowingController : public TMorDataController {
 public:
  ThrowingController() { OwnsConnector = true; }
  TMorDataConnector* CreateConnector() override { return new ThrowingConnector(); }
};

// Says "Name" and every date part of "When" filter natively.
class NamesFilterHelper : public TMorDefaultFilterHelper {
 public:
  bool IsFilterable(TMorDBFilterManager& m, const WideString& fieldName) override {
    return fieldName == u"Name" || (fieldName == u"When" && m.CurrentPeriod() != apNone);
  }
};

TMorDataMngr* DataMngr() {
  StartupMorDataMngr();
  TMorApplication* app = MorApplication::GetApplication();
  if (!GetDataMngr(app)) app->RegisterManager(new TMorDataMngr(), nullptr);
  return GetDataMngr(app);
}

void MakeFields(TMemoryDataSet& ds) {
  ds.FieldDefs().Add("Name", ftWideString, 20);
  ds.FieldDefs().Add("Count", ftInteger);
  ds.FieldDefs().Add("When", ftDateTime);
  ds.FieldDefs().Add("Picture", ftBlob);
}

std::vector<WideString> FieldNames(TMorDataSetDef* def) {
  std::vector<WideString> out;
  for (int i = 0; i < def->Fields()->Count(); ++i) out.push_back(def->Fields()->Items(i)->Name());
  return out;
}

void ExpectStringIntegerDate(TMorDataSetDef* def) {
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(FieldNames(def), (std::vector<WideString>{u"Name", u"Count", u"When"}));
  EXPECT_EQ(def->Fields()->Items(0)->DataKind(), fdkString);
  EXPECT_EQ(def->Fields()->Items(1)->DataKind(), fdkNumeric);
  TMorFieldDef* when = def->Fields()->Items(2);
  EXPECT_EQ(when->DataKind(), fdkDateTime);
  ASSERT_EQ(when->Functions()->Count(), 7);
  const char16_t* names[] = {u"Year", u"Quarter", u"Month", u"Week", u"Day", u"Day of the Week", u"Hour"};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(when->Functions()->Items(i)->Name(), names[i]);
    EXPECT_EQ(when->Functions()->Items(i)->Tag(), 7 - i);
  }
  EXPECT_EQ(def->Fields()->Items(0)->Functions()->Count(), 0);
}

}  // namespace

TEST(MorDataController, EmptyNameAddsNothingAndCaseVariantsShareOneDefinition) {
  DataSetController c;
  EXPECT_EQ(c.FindDataSetDef(u""), nullptr);
  EXPECT_EQ(c.DataSets()->Count(), 0);
  EXPECT_EQ(c.SourcesCache()->FindOrAddDataSetDef(u""), -1);
  TMorDataSetDef* a = c.FindDataSetDef(u"Sales");
  TMorDataSetDef* b = c.FindDataSetDef(u"SALES");
  EXPECT_EQ(a, b);
  EXPECT_EQ(c.DataSets()->Count(), 1);
  EXPECT_EQ(a->Name(), u"Sales");
  EXPECT_EQ(c.sourcesLoaded, 1);  // once, whatever the number of look-ups
  // No data set of that name: a definition without fields, nothing reported.
  EXPECT_EQ(a->Fields()->Count(), 0);
}

TEST(MorDataController, MemoryDataSetGivesThreeFieldsTheDateOneWithSevenParts) {
  TComponent owner;
  auto* ds = new TMemoryDataSet(&owner);
  ds->SetName("Orders");
  MakeFields(*ds);
  DataSetController c(&owner);  // found through the controller's owner
  ExpectStringIntegerDate(c.FindDataSetDef(u"orders"));
  EXPECT_EQ(c.loaded, (std::vector<WideString>{u"orders"}));
  // Loaded once and kept.
  c.FindDataSetDef(u"Orders");
  EXPECT_EQ(c.loaded.size(), 1u);
  EXPECT_EQ(c.DataSets()->Items(0)->Fields()->Count(), 3);
}

TEST(MorDataController, DataFileDataSetGivesTheSameDefinitions) {
  TMemoryDataSet src;
  MakeFields(src);
  src.Open();
  src.AppendRecord({Variant(u"a"), Variant(int32_t(1)), Variant::FromDateTime(40000.5), Variant("xy")});
  fs::path dir = fs::temp_directory_path() / ("morcontroller-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const WideString file = Utf8ToWide((dir / "orders.dozo").string());
  SRF_DB::ExportDataSetToFile(src, file, 2);

  DataSetController c;
  auto* ds = new TMorDOZODataSet(&c);
  ds->SetName("Orders");
  ds->SetFileName(WideToUtf8(file));
  TMorDataSetDef* def = c.FindDataSetDef(u"Orders");
  ASSERT_NE(def, nullptr);
  // The file keeps a blob as a blob: left out like in memory.
  ExpectStringIntegerDate(def);
  fs::remove_all(dir);
}

TEST(MorDataController, FindDataSetAsksTheEventThenItsOwnThenItsOwners) {
  TComponent owner;
  auto* ownersSet = new TMemoryDataSet(&owner);
  ownersSet->SetName("T");
  DataSetController c(&owner);
  EXPECT_EQ(c.FindDataSet(u"T"), ownersSet);
  auto* ownSet = new TMemoryDataSet(&c);
  ownSet->SetName("T");
  EXPECT_EQ(c.FindDataSet(u"t"), ownSet);
  TMemoryDataSet other;
  WideString asked;
  c.OnGetDataSource = [&](TObject* sender, const WideString& name) -> TComponent* {
    EXPECT_EQ(sender, &c);
    asked = name;
    return &other;
  };
  EXPECT_EQ(c.FindDataSet(u"T"), &other);
  EXPECT_EQ(asked, u"T");
  c.OnGetDataSource = [](TObject*, const WideString&) -> TComponent* { return nullptr; };
  EXPECT_EQ(c.FindDataSet(u"T"), nullptr);  // when assigned it alone decides
  TMorDataController bare;
  EXPECT_EQ(bare.FindDataSet(u"T"), nullptr);
  EXPECT_EQ(bare.Connector(), nullptr);
  EXPECT_EQ(bare.FindDataSetDef(u"T")->Fields()->Count(), 0);  // no connector: no fields
}

TEST(MorDataController, SortOrderLoadsFirstThenSortsAndNoneReloads) {
  TMemoryDataSet* ds;
  DataSetController c;
  ds = new TMemoryDataSet(&c);
  ds->SetName("T");
  ds->FieldDefs().Add("beta", ftInteger);
  ds->FieldDefs().Add("Alpha", ftInteger);
  ds->FieldDefs().Add("gamma", ftInteger);
  TMorDataSetDef* def = c.SourcesCache()->MetaData()->DataSets()->Add();
  def->SetName(u"T");
  ASSERT_EQ(def->Fields()->Count(), 0);
  c.SetFieldsSortOrder(u"T", def, soAsc);
  EXPECT_EQ(FieldNames(def), (std::vector<WideString>{u"Alpha", u"beta", u"gamma"}));
  EXPECT_EQ(def->FieldsSortOrder(), soAsc);
  c.SetFieldsSortOrder(u"T", def, soDesc);
  EXPECT_EQ(FieldNames(def), (std::vector<WideString>{u"gamma", u"beta", u"Alpha"}));
  c.SetFieldsSortOrder(u"T", def, soCustom);  // no sorting
  EXPECT_EQ(FieldNames(def), (std::vector<WideString>{u"gamma", u"beta", u"Alpha"}));
  c.SetFieldsSortOrder(u"T", def, soNone);
  EXPECT_EQ(FieldNames(def), (std::vector<WideString>{u"beta", u"Alpha", u"gamma"}));
  c.SetFieldsSortOrder(u"T", nullptr, soAsc);  // nothing without a definition
}

TEST(MorDataController, AFailingLoadEmptiesTheFieldsAndIsSwallowed) {
  ThrowingController c;
  TMorDataSetDef* def = nullptr;
  EXPECT_NO_THROW(c.LoadDataSetDef(u"X", def, false, nullptr));
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->Fields()->Count(), 0);
  TMorDataSetDef* none = nullptr;
  c.LoadDataSetDef(u"", none, false, nullptr);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(c.DataSets()->Count(), 1);
}

TEST(MorDataController, FilterAvailabilityAsksTheHelperForEveryFieldAndPart) {
  TMorDBFilterManager* fm = DataMngr()->FilterManager();
  DataSetController c;
  auto* ds = new TMemoryDataSet(&c);
  ds->SetName("T");
  MakeFields(*ds);
  TMorFilters filters;
  TMorFilter* filter = filters.Add();
  filter->SetOperatorTable(fm->OperatorTable());
  TMorDataSetDef* def = nullptr;

  // The default helper: every flag false.
  c.LoadDataSetDef(u"T", def, true, nullptr);
  ASSERT_NE(def, nullptr);
  c.UpdateFilterAvailability(def, filter);
  for (int i = 0; i < def->Fields()->Count(); ++i) {
    EXPECT_FALSE(def->Fields()->Items(i)->Filterable());
    for (int j = 0; j < def->Fields()->Items(i)->Functions()->Count(); ++j)
      EXPECT_FALSE(def->Fields()->Items(i)->Functions()->Items(j)->Filterable());
  }
  EXPECT_EQ(fm->SourceName(), u"T");

  fm->SetDBFilterHelper(std::make_shared<NamesFilterHelper>());
  c.UpdateFilterAvailability(def, filter);
  EXPECT_TRUE(def->Fields()->Items(0)->Filterable());
  EXPECT_FALSE(def->Fields()->Items(1)->Filterable());
  EXPECT_FALSE(def->Fields()->Items(2)->Filterable());  // the field itself, period none
  for (int j = 0; j < 7; ++j) EXPECT_TRUE(def->Fields()->Items(2)->Functions()->Items(j)->Filterable());
  // Without a filter every flag is false again.
  c.UpdateFilterAvailability(def, nullptr);
  EXPECT_FALSE(def->Fields()->Items(0)->Filterable());
  EXPECT_FALSE(def->Fields()->Items(2)->Functions()->Items(0)->Filterable());
  fm->ClearDBFilterHelper();

  // GetFilter: a filter passes through; anything else gets the working filter for the source.
  EXPECT_EQ(c.GetFilter(filter, u"T"), filter);
  TComponent series;
  EXPECT_EQ(c.GetSourceFilter(&series, u"Other", 0), fm->WorkingFilter());
  EXPECT_EQ(fm->SourceName(), u"Other");
}

TEST(MorDataController, AFreedControllerLeavesTheFilterManager) {
  TMorDBFilterManager fm;
  {
    DataSetController c;
    fm.SetDataController(&c);
    EXPECT_EQ(fm.DataController(), &c);
  }
  EXPECT_EQ(fm.DataController(), nullptr);
  fm.SetSourceName(u"T");
  EXPECT_EQ(fm.GetDataSet(), nullptr);
}

TEST(MorDataController, TheLastChartsControllerBecomesTheFilterManagersCurrentOne) {
  StartupMorChart();
  TMorDBFilterManager* fm = DataMngr()->FilterManager();
  DataSetController first, second;
  TMorChart a, b;
  a.SetDataController(&first);
  EXPECT_EQ(fm->DataController(), &first);
  b.SetDataController(&second);
  EXPECT_EQ(fm->DataController(), &second);
  a.SetDataController(nullptr);
  EXPECT_EQ(fm->DataController(), nullptr);
  // A data set found through the current controller.
  auto* ds = new TMemoryDataSet(&second);
  ds->SetName("T");
  b.SetDataController(nullptr);
  b.SetDataController(&second);
  fm->SetSourceName(u"T");
  EXPECT_EQ(fm->GetDataSet(), ds);
  b.SetDataController(nullptr);
}
