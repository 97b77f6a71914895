#pragma once
// A scope over in-memory tables for the engine's tests: named tables (with an alias), typed
// columns, a current row per table and a null-row switch, parameters and placeholders.
#include <map>
#include <string>
#include <vector>

#include "xqExpr.h"
#include "xqExprBatch.h"

namespace dozo::sqlengine::test {

struct MemColumn {
  std::string name;
  TExprType type;
  int maxSize = 0;
};

struct MemTable {
  std::string name;
  std::string alias;
  std::vector<MemColumn> columns;
  std::vector<std::vector<TExprValue>> rows;
  int current = 0;
  bool nullRow = false;
};

class MemScope : public IExprScope, public IExprColumnSource {
 public:
  std::vector<MemTable> tables;  // the first is the default dataset
  std::map<std::string, TExprValue> params;
  std::map<std::pair<bool, int>, TExprValue> placeholders;

  bool ResolveField(std::string_view table, std::string_view field, TExprFieldRef& ref) override;
  TExprValue FieldValue(const TExprFieldRef& ref) override;
  bool ResolveParam(std::string_view name, TExprType& type) override;
  TExprValue ParamValue(std::string_view name) override;
  bool ResolvePlaceholder(bool aggregate, int n, TExprType& type) override;
  TExprValue PlaceholderValue(bool aggregate, int n) override;
  // Typed vectors for integer, float and boolean columns; for strings values, or with textViews
  // views of the rows' own strings.
  bool textViews = false;
  void ReadColumn(const TExprFieldRef& ref, int64_t first, int count, TExprColumn& out) override;
};

}  // namespace dozo::sqlengine::test
