// The demo sales database's generated data file (the orders view "All", 600 orders, as the
// main script generates it) grouped by region and product with Sum and Count summaries: every
// group total equals the total computed directly with TobTotal over the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "DatafileStartup.h"
#include "GroupTestSupport.h"
#include "OB_GridGroups.h"
#include "OB_GridSummary.h"
#include "OB_Total.h"
#include "SRF_Reader.h"
#include "SRF_Types.h"

namespace dozo {
namespace {

std::unique_ptr<TDozoReader> OpenDemoFile() {
  const char* data = std::getenv("DOZO_TEST_DATA");
  if (!data) return nullptr;
  return TDozoReader::CreateFromFile(Utf8ToWide(std::string(data) + "/sales-all.dozo"));
}

int32_t FieldIndex(TDozoReader& reader, const char* name) {
  for (int32_t f = 0; f < reader.GetFieldCount(); ++f)
    if (reader.GetFieldDef(f)->Name == name) return f;
  return -1;
}

TEST(GridDemoTotals, TwoLevelGroupTotalsEqualDirectTotals) {
  StartupDatafileLibrary();
  std::unique_ptr<TDozoReader> reader = OpenDemoFile();
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->GetRecordCount(), 600);
  const int32_t region = FieldIndex(*reader, "Region");
  const int32_t product = FieldIndex(*reader, "Product");
  const int32_t amount = FieldIndex(*reader, "Amount");
  const int32_t quantity = FieldIndex(*reader, "Quantity");
  ASSERT_GE(std::min({region, product, amount, quantity}), 0);

  grouptest::TGroupHost host;
  grouptest::TGroupGrid& grid = host.MakeGrid();
  std::vector<WideString> captions;
  for (int32_t f = 0; f < reader->GetFieldCount(); ++f) captions.push_back(Utf8ToWide(reader->GetFieldDef(f)->Name));
  grid.Open(*reader, captions);
  TobgColumn& regionCol = *grid.Column(region);
  TobgColumn& productCol = *grid.Column(product);
  TobgColumn& amountCol = *grid.Column(amount);
  TobgColumn& quantityCol = *grid.Column(quantity);
  grid.GroupBy({&regionCol, &productCol});
  // Sum of Amount and Count of Quantity in every summary row of both levels and the report footer.
  for (TobgCol* key : {static_cast<TobgCol*>(&regionCol), static_cast<TobgCol*>(&productCol), static_cast<TobgCol*>(nullptr)}) {
    const int32_t id = key ? key->Id : -1;
    amountCol.TotalInfos.Add(MakeTotalInfoKey(id, 0))->Request = MakeTotalRequest(obtkSum, -1);
    quantityCol.TotalInfos.Add(MakeTotalInfoKey(id, 0))->Request = MakeTotalRequest(obtkCount, -1);
  }

  // The same totals straight from the file.
  struct Direct {
    std::unique_ptr<TobTotal> Sum, Count;
  };
  auto make = [&] {
    return Direct{std::make_unique<TobTotal>(reader->GetDozoType(amount)),
                  std::make_unique<TobTotal>(reader->GetDozoType(quantity))};
  };
  std::map<std::pair<WideString, WideString>, Direct> byPair;
  std::map<WideString, Direct> byRegion;
  Direct all = make();
  for (int32_t r = 0; r < reader->GetRecordCount(); ++r) {
    const WideString rg = DozoVariantToWideStr(reader->GetValue(r, region, WholeValuePosition), u",");
    const WideString pr = DozoVariantToWideStr(reader->GetValue(r, product, WholeValuePosition), u",");
    const TDozoVariant a = reader->GetValue(r, amount, WholeValuePosition);
    const TDozoVariant q = reader->GetValue(r, quantity, WholeValuePosition);
    for (Direct* d : {&byPair.try_emplace({rg, pr}, make()).first->second, &byRegion.try_emplace(rg, make()).first->second, &all}) {
      d->Sum->AddValue(a);
      d->Count->AddValue(q);
    }
  }
  auto sumOf = [](Direct& d) { return DozoVariantToVariant(d.Sum->GetValue(MakeTotalRequest(obtkSum, -1))).AsDouble(); };
  auto countOf = [](Direct& d) { return d.Count->Count; };

  TobgGroupRoot& root = grid.Root();
  ASSERT_EQ(root.Children.Count(), static_cast<int32_t>(byRegion.size()));
  int checkedPairs = 0;
  for (TobgRow* row : root.Children) {
    auto* g = dynamic_cast<TobgGroup*>(row);
    ASSERT_NE(g, nullptr);
    const WideString rg = DozoVariantToWideStr(g->GetValue(), u",");
    TobgSummary& footer = *g->Summaries.Items(0);
    EXPECT_DOUBLE_EQ(footer.GetColTotalVariant(amountCol).AsDouble(), sumOf(byRegion.at(rg))) << WideToUtf8(rg);
    EXPECT_EQ(footer.GetColTotalVariant(quantityCol).AsInteger(), countOf(byRegion.at(rg)));
    for (TobgRow* sub : g->Children) {
      auto* pg = dynamic_cast<TobgGroup*>(sub);
      ASSERT_NE(pg, nullptr);
      const WideString pr = DozoVariantToWideStr(pg->GetValue(), u",");
      Direct& d = byPair.at({rg, pr});
      TobgSummary& f = *pg->Summaries.Items(0);
      EXPECT_DOUBLE_EQ(f.GetColTotalVariant(amountCol).AsDouble(), sumOf(d)) << WideToUtf8(rg + u"/" + pr);
      EXPECT_EQ(f.GetColTotalVariant(quantityCol).AsInteger(), countOf(d));
      // The group caption's count is the number of rows of the product within the region.
      EXPECT_EQ(pg->GetCountText(), GroupCountText(d.Count->TotalCount, *grid.Locality));
      ++checkedPairs;
    }
  }
  EXPECT_EQ(checkedPairs, static_cast<int>(byPair.size()));
  TobgSummary& report = *root.Summaries.Items(0);
  EXPECT_DOUBLE_EQ(report.GetColTotalVariant(amountCol).AsDouble(), sumOf(all));
  EXPECT_EQ(report.GetColTotalVariant(quantityCol).AsInteger(), countOf(all));
  EXPECT_FALSE(report.GetColTotalText(amountCol).empty());
}

}  // namespace
}  // namespace dozo
