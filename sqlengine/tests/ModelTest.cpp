// Golden statement models: every tests/data/models/NAME.sql parses into the model, or the
// refusal, that NAME.model holds (printed by the same printer as tools/xq-model).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "xqAnalyzer.h"

using namespace dozo::sqlengine;

namespace {
std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

TEST(Model, GoldenModels) {
  std::vector<std::filesystem::path> sqls;
  for (const auto& e : std::filesystem::directory_iterator(DOZO_SQL_MODELS))
    if (e.path().extension() == ".sql") sqls.push_back(e.path());
  std::sort(sqls.begin(), sqls.end());
  ASSERT_FALSE(sqls.empty());
  for (const auto& sql : sqls) {
    auto model = sql;
    model.replace_extension(".model");
    ASSERT_TRUE(std::filesystem::exists(model)) << model;
    EXPECT_EQ(XqDescribeStatement(ReadAll(sql), "m/d/yyyy"), ReadAll(model)) << sql.filename();
  }
}

TEST(Model, RefusalsLeaveTheirMessage) {
  struct Case {
    const char* sql;
    const char* message;
  };
  const Case cases[] = {
      {"CREATE TABLE 'x' (a INTEGER, a CHAR(3))", "Duplicate field name"},
      {"CREATE TABLE 'x' (m BLOB(0))", "BLOB FIELD: wrong type (1-5)"},
      {"CREATE TABLE 'x' (a INTEGER PRIMARY KEY (b))", "PRIMARY KEY: field not found"},
      {"SELECT a FROM t HAVING a > 1", "syntax error"},
  };
  for (const Case& c : cases) {
    const std::string text = XqDescribeStatement(c.sql, "");
    EXPECT_EQ(text.rfind(std::string("Error: ") + c.message + " at line 1, column ", 0), 0u)
        << c.sql << " -> " << text;
  }
}

TEST(Model, ALiteralCannotBecomeAColumnReference) {
  // The marker bytes are no part of any token, so a string holding them is refused.
  EXPECT_EQ(XqDescribeStatement("SELECT '\x01" "a\x02' FROM t", "").rfind("Error: ", 0), 0u);
}
