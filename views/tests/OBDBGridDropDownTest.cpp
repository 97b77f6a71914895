// The drop-down filter values of every column of the demo file, each chosen alone as the
// filter dialog chooses it, against the rows an independent pass over the data file keeps.
#include <gtest/gtest.h>

#include "DBGridTestHost.h"
#include "DatafileStartup.h"
#include "OBDBGrid.h"
#include "OB_Evaluator.h"
#include "SRF_Types.h"
#include "RtlStrings.h"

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
  g.SetDataFileName(Utf8ToWide(dbgridtest::DemoDataFile()));
  TDozoReader& reader = *g.Reader();
  for (int32_t f = 0; f < reader.GetFieldCount(); ++f) g.AddColumnForFieldDef(*reader.FieldDefs().GetItem(f))->ColIndex = f;
  g.LoadRows();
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
    // Not equal to a single value keeps the other rows with a value.
    if (!GetParam().multiValue) {
      column->Filter->SetFunction(column->CreateCondition(1, false, text));
      EXPECT_EQ(VisibleDataRows(g), withValue - expected);
    }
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

}  // namespace
}  // namespace dozo
