// The demo sales database's generated data file (the orders view "All", as the main script
// generates it, shipped with the grid's tests) pivoted by region against order month and day (the
// orders span three weeks, so the days give the months their members) with the Sum and the Count
// of the amount: every cell, subtotal and grand total equals the same aggregation computed
// directly over the file, on both ways of computing the totals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <tuple>
#include <string>

#include "CrossTabGridTestSupport.h"
#include "DatafileStartup.h"
#include "GuiText.h"
#include "OB_CT_Func.h"
#include "OB_CrossTab.h"
#include "RtlDateTime.h"
#include "SRF_Reader.h"
#include "SRF_Types.h"

namespace dozo {
namespace {

// The file lives with the grid's tests: <source>/grid/tests/data beside <source>/views/tests/data.
std::unique_ptr<TDozoReader> OpenDemoFile() {
  const char* data = std::getenv("DOZO_TEST_DATA");
  if (!data) return nullptr;
  const std::filesystem::path source = std::filesystem::path(data).parent_path().parent_path().parent_path();
  return TDozoReader::CreateFromFile(Utf8ToWide((source / "grid" / "tests" / "data" / "sales-all.dozo").string()));
}

int32_t FieldIndex(TDozoReader& reader, const char* name) {
  for (int32_t f = 0; f < reader.GetFieldCount(); ++f)
    if (reader.GetFieldDef(f)->Name == name) return f;
  return -1;
}

struct Direct {
  double Sum = 0;
  int32_t Count = 0;
  void Add(const TDozoVariant& v) {
    if (v.IsNull) return;
    Sum += v.DataType == dzInteger ? v.AsInteger() : v.AsDouble();
    ++Count;
  }
};

TEST(CrossTabDemo, RegionsByMonthAndDayEqualTheDirectAggregation) {
  SetDefaultTextMeasurer(std::make_shared<TFixedTextMeasurer>(7, 13, 3));
  StartupDatafileLibrary();
  StartupCTFunctions();
  std::unique_ptr<TDozoReader> reader = OpenDemoFile();
  ASSERT_TRUE(reader);
  const int32_t region = FieldIndex(*reader, "Region");
  const int32_t amount = FieldIndex(*reader, "Amount");
  const int32_t date = FieldIndex(*reader, "OrderDate") >= 0 ? FieldIndex(*reader, "OrderDate") : FieldIndex(*reader, "Date");
  ASSERT_GE(std::min({region, amount, date}), 0);
  ASSERT_EQ(reader->GetDozoType(amount) & DozoTypeMask, dzFloat);

  // The pivot's source: region, month and day of the order date, amount (nulls stay null), once
  // per way of computing.
  std::unique_ptr<test::TTypedRAMStorage> sources[2];
  for (auto& source : sources) {
    source = std::make_unique<test::TTypedRAMStorage>();
    source->SetFieldType(0, ftString);
    source->SetFieldType(1, ftInteger);
    source->SetFieldType(2, ftInteger);
    source->SetFieldType(3, ftFloat);
    source->Types = {dzString, dzInteger, dzInteger, dzFloat};
  }
  // Keyed by (region, month, day); "" region, month 0 and day 0 stand for "all", -1 for null.
  std::map<std::tuple<std::string, int32_t, int32_t>, Direct> direct;
  auto integer = [](int32_t v) {
    TDozoVariant x;
    x.IsNull = false;
    x.DataType = dzInteger;
    x.SetAsInteger(v);
    return x;
  };
  for (int32_t r = 0; r < reader->GetRecordCount(); ++r) {
    TDozoVariant rg = reader->GetValue(r, region, WholeValuePosition);
    const TDozoVariant d = reader->GetValue(r, date, WholeValuePosition);
    const TDozoVariant a = reader->GetValue(r, amount, WholeValuePosition);
    TDozoVariant month, day;
    int32_t mk = -1, dk = -1;
    if (!d.IsNull) {
      int y, m, dd;
      DecodeDate(d.AsDateTime(), y, m, dd);
      month = integer(mk = m);
      day = integer(dk = dd);
    }
    if (!rg.IsNull && rg.DataType == dzWideString) {
      rg.AsString = WideToAnsi(rg.AsWideString);
      rg.DataType = dzString;
    }
    for (auto& source : sources) {
      auto rec = std::make_unique<TobDataRecord>(4);
      rec->Add(std::make_unique<TobDozoCell>(rg));
      rec->Add(std::make_unique<TobDozoCell>(month));
      rec->Add(std::make_unique<TobDozoCell>(day));
      rec->Add(std::make_unique<TobDozoCell>(a));
      source->AddRecord(std::move(rec));
    }
    const std::string rk = rg.IsNull ? "-" : rg.AsString;
    for (const std::string& rr : {rk, std::string()})
      for (const auto& [m, dd] : {std::pair{mk, dk}, std::pair{mk, 0}, std::pair{0, 0}}) direct[{rr, m, dd}].Add(a);
  }

  // Both ways of computing: bottom up, and per record (the amount read item by item).
  for (const bool itemWise : {false, true}) {
    test::TPivotHost host;
    TobCrossTabGrid& grid = host.Grid();
    grid.SetSourceData(std::move(sources[itemWise ? 1 : 0]), {"Region", "Month", "Day", "Amount"});
    if (itemWise) grid.FindDataColumn("Amount")->MvDisplay = EveryItemPosition;
    grid.SetDesign({"Region"}, {"Month", "Day"});
    const int32_t sum = grid.DefineData("Amount", obtkSum, 0, 0, 0);
    const int32_t count = grid.DefineData("Amount", obtkCount, 0, 0, 1);
    EXPECT_GT(itemWise ? grid.PerRecordRuns : grid.BottomUpRuns, 0);
    EXPECT_EQ(itemWise ? grid.BottomUpRuns : grid.PerRecordRuns, 0);

    auto key = [](TobDataCell* cell) {
      auto* c = static_cast<TobDozoCell*>(cell);
      return c->Value.IsNull ? -1 : c->Value.AsInteger();
    };
    int32_t checked = 0;
    for (TobgRow* row : grid.PivotRows) {
      const auto* r = static_cast<TctGenericRow*>(row);
      std::string rk;
      if (r != grid.GrandTotalRow.get()) {
        auto* cell = static_cast<TobDozoCell*>(grid.SideCells.FindCell(r->RecordNo, 0));
        rk = cell->Value.IsNull ? "-" : WideToAnsi(cell->AsWideString());
      }
      for (TctGenericColumn* col : grid.DataColumns()) {
        int32_t mk = 0, dk = 0;
        if (col != grid.GrandTotalColumn.get()) mk = key(grid.DataCells.FindCell(0, col->FieldIndex));
        if (col->IsBody()) dk = key(grid.DataCells.FindCell(1, col->FieldIndex));
        const Direct& want = direct[{rk, mk, dk}];
        double got = test::TotalNumber(grid, *row, *col, sum, obtkSum);
        if (std::isnan(got) && want.Count == 0) got = 0;
        EXPECT_NEAR(got, want.Sum, 1e-6) << itemWise << ": " << rk << "/" << mk << "/" << dk;
        EXPECT_EQ(test::TotalNumber(grid, *row, *col, count, obtkCount), want.Count) << itemWise << ": " << rk << "/" << mk << "/" << dk;
        ++checked;
      }
    }
    EXPECT_GT(checked, 5 * 20);
  }
  // 600 orders, every 17th from the 6th without an amount.
  const Direct& everything = direct[std::make_tuple(std::string(), 0, 0)];
  EXPECT_EQ(everything.Count, 565);
  SetDefaultTextMeasurer(nullptr);
}

}  // namespace
}  // namespace dozo
