#pragma once
// A small client world for the generation tests: a view with texts, text lists, numbers, dates,
// an icon column, missing values, a non-ASCII title, hidden and thread columns, and a document
// listed under two categories in a categorized view.
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <string>

namespace dsatest {

using json = nlohmann::ordered_json;

inline json MixedDocuments(int extra) {
  json docs = json::array();
  docs.push_back({{"items",
                   {{"Form", "P"}, {"Name", "Ärger"}, {"Tags", {"a", "b"}}, {"Amount", 1234567.891234567},
                    {"When", {{"time", "2024-03-31T01:30:00.25Z"}}}, {"Status", 12}, {"Secret", "s"},
                    {"Region", {"North", "South"}}, {"Extra", 7}}}});
  docs.push_back({{"items", {{"Form", "P"}, {"Name", "Bob"}, {"Tags", {"c"}}, {"Amount", -2.5},
                             {"When", {{"time", "1901-01-02"}}}, {"Status", 0}, {"Region", "East"}, {"Extra", 8}}}});
  docs.push_back({{"items", {{"Form", "P"}, {"Name", "Cy"}, {"Status", 9999}, {"Region", "West"}, {"Extra", 9}}}});
  for (int i = 0; i < extra; ++i)
    docs.push_back({{"items", {{"Form", "P"}, {"Name", "n" + std::to_string(i)}, {"Amount", i}, {"Status", 1},
                               {"Region", "R"}, {"Extra", i}}}});
  return docs;
}

inline json MixedView() {
  return {{"title", "Mixed"},
          {"selection", "SELECT Form = \"P\""},
          {"columns", json::array({{{"item", "Name"}, {"title", "Näme"}},
                                   {{"item", "Tags"}, {"title", "Tags"}},
                                   {{"item", "Amount"}, {"title", "Amount"}, {"format", "number"}},
                                   {{"item", "Status"}, {"title", "Status"}, {"icon", true}},
                                   {{"item", "When"}, {"title", "When"}, {"format", "time"}},
                                   {{"item", "Secret"}, {"title", "Secret"}, {"hidden", true}},
                                   {{"item", "ThreadColumn"}, {"title", "T"}}})}};
}

inline json RegionView() {
  return {{"title", "By Region"},
          {"selection", "SELECT Form = \"P\""},
          {"columns", json::array({{{"item", "Region"}, {"title", "Region"}, {"categorized", true}, {"sorted", true}},
                                   {{"item", "Name"}, {"title", "Name"}}})}};
}

inline json AmountView() {
  return {{"title", "Amounts"},
          {"selection", "SELECT Form = \"P\""},
          {"columns", json::array({{{"item", "Name"}, {"title", "Who"}},
                                   {{"item", "Amount"}, {"title", "Amount"}, {"format", "number"}}})}};
}

// Date-times before 1899-12-30 with times of day, a date alone, names outside the code page, and a
// column whose formula runs over several lines with a line break inside one of its strings.
inline json OddDocuments() {
  json docs = json::array();
  docs.push_back({{"items", {{"Form", "P"}, {"Name", "a"}, {"When", {{"time", "1899-12-29T06:00:00Z"}}}}}});
  docs.push_back({{"items", {{"Form", "P"}, {"Name", "b"}, {"When", {{"time", "1850-07-01T13:28:24.78Z"}}}}}});
  docs.push_back({{"items", {{"Form", "P"}, {"Name", "c"}, {"When", {{"time", "1850-07-01"}}}}}});
  docs.push_back({{"items", {{"Form", "P"}, {"Name", "d"}, {"When", {{"time", "1899-12-30T18:00:00Z"}}}}}});
  return docs;
}

inline json OddView() {
  return {{"title", "Odd View ✓ Ä"},
          {"selection", "SELECT Form = \"P\""},
          {"columns", json::array({{{"item", "Name"}, {"title", "Name"}},
                                   {{"item", "When"}, {"title", "When"}, {"format", "time"}},
                                   {{"title", "Lines"}, {"formula", "x := Name;\r\ny := x + \"\r\n\";\r\ny + \"!\""}}})}};
}

inline json World(int extra = 0) {
  return json{{"servers", {{"Down/Acme", {{"status", 7287}}}, {"Odd/Acme", {{"status", 4000}}}}},
              {"databases", json::array({{{"path", "mixed.nsf"},
                                          {"documents", MixedDocuments(extra)},
                                          {"views", json::array({MixedView(), RegionView(), AmountView()})}},
                                         {{"path", "Öde ✓.nsf"},
                                          {"documents", OddDocuments()},
                                          {"views", json::array({OddView()})}}})}};
}

inline std::string ReadBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace dsatest
