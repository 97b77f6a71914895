// The drop-down filter values of every column of the demo file, each chosen alone as the
// filter dialog chooses it, against the rows an independent pass over the data file keeps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "DBGridTestHost.h"
#include "DatafileStartup.h"
#include "OBDBGrid.h"
#include "OB_Evaluator.h"
#include "SRF_Types.h"
#include "RtlStrings.h"
#include "RtlTempFolder.h"
#include "SRF_Writer.h"
#include "OB_GridDataRows.h"
#include "RtlVariant.h"

namespace dozo {
namespace {

// The value's own text: numbers in full, whatever the column's display format.
WideString ValueKey(const TDozoVariant& v) { return DozoVariantToWideStr(v, u","); }

// The records holding the value in the field, as the item (any item of a multi-value cell).
int32_t RecordsHolding(TobDataStorage& storage, int32_t field, const TDozoVariant& value) {
  const WideString key = ValueKey(value);
  int32_t n = 0;
  for (int32_t r = 0; r < storage.GetRecordCount(); ++r) {
    const int32_t items = storage.GetValueCount(r, field);
    bool holds = false;
    for (int32_t i = 0; i < std::max(items, 1) && !holds; ++i) {
      TDozoVariant item;
      storage.GetValueInto(r, field, items > 1 ? TobMvPosition{0, i} : WholeValuePosition, item);
      holds = !item.IsNull && ValueKey(item) == key;
    }
    n += holds;
  }
  return n;
}

int32_t VisibleDataRows(TobDBGrid& g) {
  int32_t n = 0;
  for (int32_t i = 0; i < g.DataRows->Count(); ++i) n += g.DataRows->Bar(i)->GetVisible();
  return n;
}

struct TColumnCase {
  const char* field;
  bool multiValue;  // the cells hold several items
};

class DropDownValues : public ::testing::TestWithParam<TColumnCase> {};

TEST_P(DropDownValues, EachValueKeepsTheRowsHoldingItAndNotEqualKeepsTheRest) {
  StartupDatafileLibrary();
  StartupEvaluatorFunctions();
  dbgridtest::TDBGridHost host(640, 300);
  TobDBGrid& g = host.Grid();
  dbgridtest::OpenWithColumns(g, dbgridtest::DemoDataFile());
  TDozoReader& reader = *g.Reader();
  TobgColumn* column = g.FindColumnByFieldName(GetParam().field);
  ASSERT_NE(column, nullptr);
  const int32_t records = g.DataRows->Count();
  // An empty cell is neither equal nor unequal to a value.
  int32_t withValue = 0;
  for (int32_t r = 0; r < records; ++r) withValue += !reader.IsNull(r, column->FieldIndex);
  column->CollectFilterValues();
  const std::vector<TDozoVariant> values = column->FilterValues;
  ASSERT_GT(values.size(), 1u);
  bool severalItems = false, laterItem = false;
  for (int32_t r = 0; r < records && GetParam().multiValue; ++r)
    severalItems = severalItems || reader.GetValueCount(r, column->FieldIndex) > 1;
  EXPECT_EQ(severalItems, GetParam().multiValue);
  // At most a dozen values spread over the list, the first and the last among them.
  const size_t step = std::max<size_t>(1, values.size() / 12);
  std::vector<size_t> picked;
  for (size_t i = 0; i < values.size(); i += step) picked.push_back(i);
  if (picked.back() != values.size() - 1) picked.push_back(values.size() - 1);
  for (size_t i : picked) {
    const TDozoVariant& v = values[i];
    const WideString text = column->ValueToText(v);
    SCOPED_TRACE(WideToUtf8(text));
    const int32_t expected = RecordsHolding(reader, column->FieldIndex, v);
    ASSERT_GT(expected, 0);
    if (GetParam().multiValue)
      for (int32_t r = 0; r < records && !laterItem; ++r)
        for (int32_t k = 1; k < reader.GetValueCount(r, column->FieldIndex) && !laterItem; ++k) {
          TDozoVariant item;
          reader.GetValueInto(r, column->FieldIndex, TobMvPosition{0, k}, item);
          laterItem = !item.IsNull && ValueKey(item) == ValueKey(v);
        }
    column->Filter->SetFunction(column->CreateCondition(0, false, text));
    EXPECT_EQ(VisibleDataRows(g), expected);
    // Not equal keeps the other rows with a value (a multi-value cell: no item is the value).
    column->Filter->SetFunction(column->CreateCondition(1, false, text));
    EXPECT_EQ(VisibleDataRows(g), withValue - expected);
    column->Filter->SetFunction(nullptr);
    ASSERT_EQ(VisibleDataRows(g), records);
  }
  // A multi-value value was tried that some row holds after its first item.
  EXPECT_EQ(laterItem, GetParam().multiValue);
}

INSTANTIATE_TEST_SUITE_P(ColumnTypes, DropDownValues,
                         ::testing::Values(TColumnCase{"Quantity", false}, TColumnCase{"Price", false},
                                           TColumnCase{"Amount", false}, TColumnCase{"Region", false},
                                           TColumnCase{"Order", false}, TColumnCase{"Date", false},
                                           TColumnCase{"Customer", false}, TColumnCase{"Product", false},
                                           TColumnCase{"Tags", true}),
                         [](const auto& info) { return std::string(info.param.field); });

// "= value" holds when any item of the cell is the value; "<> value" is its negation: no item
// is the value. An empty cell is neither equal nor unequal, single- or multi-valued.
TEST(DropDownConditions, NotEqualOnAMultiValueColumnMeansNoItemIsTheValue) {
  StartupDatafileLibrary();
  StartupEvaluatorFunctions();
  const std::string path = PrivateTempFolder() + "/dropdown-conditions-" + std::to_string(::getpid()) + ".dozo";
  {
    auto w = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf8);
    w->AddFieldDef("Region", dzWideString);
    w->AddFieldDef("Tags", dzMvWideString);
    w->WriteHeader();
    // 0: West [phone, mail]   1: East [mail]   2: - [mail, phone, phone]
    // 3: West -               4: North [fax]   5: East [fax, phone]
    const char16_t* const regions[] = {u"West", u"East", nullptr, u"West", u"North", u"East"};
    const std::vector<std::vector<const char16_t*>> tags = {
        {u"phone", u"mail"}, {u"mail"}, {u"mail", u"phone", u"phone"}, {}, {u"fax"}, {u"fax", u"phone"}};
    for (size_t r = 0; r < 6; ++r) {
      if (regions[r])
        w->AddWideString(regions[r]);
      else
        w->AddNull();
      std::vector<Variant> items;
      for (const char16_t* t : tags[r]) items.emplace_back(WideString(t));
      if (items.empty())
        w->AddNull();
      else
        w->AddVariantArray(VarArrayOf(items));
      w->PostRecord();
    }
    w->Close();
  }
  struct TCase {
    const char* field;
    int32_t op;  // 0 =, 1 <>, 2 like, 3 not like, 4 contains, 5 not contains
    const char16_t* value;
    std::set<int32_t> records;
  };
  const TCase cases[] = {
      {"Region", 0, u"West", {0, 3}},     {"Region", 1, u"West", {1, 4, 5}},
      {"Region", 0, u"North", {4}},       {"Region", 1, u"North", {0, 1, 3, 5}},
      {"Tags", 0, u"phone", {0, 2, 5}},   {"Tags", 1, u"phone", {1, 4}},
      {"Tags", 0, u"mail", {0, 1, 2}},    {"Tags", 1, u"mail", {4, 5}},
      {"Tags", 0, u"fax", {4, 5}},        {"Tags", 1, u"fax", {0, 1, 2}},
      {"Tags", 2, u"ph*", {0, 2, 5}},     {"Tags", 3, u"ph*", {1, 4}},      // like, not like
      {"Tags", 4, u"ai", {0, 1, 2}},      {"Tags", 5, u"ai", {4, 5}},       // contains, not contains
  };
  {
    dbgridtest::TDBGridHost host(640, 300);
    TobDBGrid& g = host.Grid();
    dbgridtest::OpenWithColumns(g, path);
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.field) + " op " + std::to_string(c.op) + " " + WideToUtf8(c.value));
      TobgColumn* column = g.FindColumnByFieldName(c.field);
      ASSERT_NE(column, nullptr);
      column->CollectFilterValues();
      column->Filter->SetFunction(column->CreateCondition(c.op, false, c.value));
      std::set<int32_t> shown;
      for (int32_t i = 0; i < g.DataRows->Count(); ++i)
        if (auto* row = dynamic_cast<TobgDataRow*>(g.DataRows->Bar(i)); row && row->GetVisible()) shown.insert(row->RecordNo);
      EXPECT_EQ(shown, c.records);
      column->Filter->SetFunction(nullptr);
    }
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace dozo
