#pragma once
// The fixture world of the view benchmarks: a sales database of docs orders with a view "Ten"
// of ten columns, the first one sorted.
#include <string>

#include "NotesFixture.h"

namespace dozo::bench {

inline const char* const kSalesViewColumns[] = {"OrderNo", "Customer", "Region", "Product", "Quantity",
                                                "Price",   "Amount",   "OrderDate", "Tags", "Form"};

inline void BuildSalesTenView(const std::string& dir, int docs) {
  using json = nlohmann::ordered_json;
  json columns = json::array();
  for (const char* item : kSalesViewColumns) columns.push_back({{"item", item}, {"title", item}});
  columns[0]["sorted"] = true;
  nsf::FixtureBuilder(dir).Build(json{
      {"databases", json::array({{{"path", "sales.nsf"}, {"stock", "sales"}, {"count", docs},
                                  {"views", json::array({{{"title", "Ten"}, {"selection", "SELECT Form = \"Order\""},
                                                          {"columns", columns}}})}}})}});
}

}  // namespace dozo::bench
