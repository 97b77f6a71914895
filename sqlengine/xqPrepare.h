#pragma once
// Preparing a SELECT: the FROM tables found in the query's registry (or handed over by
// OnResolveDataset), names resolved among them without case, parameters bound as typed values
// and the statement's subqueries as placeholders the executor answers.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "DbDataSet.h"
#include "xqAnalyzer.h"
#include "xqExpr.h"

namespace dozo::sqlengine {

class TCustomxQuery;

// One FROM table with its records read column by column on first use.
struct TxqTable {
  TDataSet* DataSet = nullptr;
  std::string Name;
  std::string Alias;
  bool NullRowOnly = false;  // a null-row dataset: one record whose fields read as NULL
  std::vector<int64_t> Bookmarks;
  std::vector<std::vector<TExprValue>> Columns;  // by field index; empty until read
  std::vector<bool> ColumnRead;
  int Current = 0;
  bool NullRow = false;
  int RecordCount() const { return NullRowOnly ? 1 : static_cast<int>(Bookmarks.size()); }
};

// The names of a statement: fields of its tables, parameters and subquery placeholders.
class TxqScope : public IExprScope {
 public:
  explicit TxqScope(TCustomxQuery& query) : query_(query) {}
  std::vector<TxqTable> Tables;

  // The table named or aliased so (without case, one pair of brackets removed), -1 for none.
  int FindTable(std::string_view name) const;
  // The first table (in FROM order) with a field of that name, -1 for none; field gets its index.
  int FindFieldInTables(std::string_view name, int& field) const;
  // Whether the field belongs to the table.
  bool IsFieldOfTable(int table, std::string_view name, int& field) const;
  // The source field a reference resolved to.
  TField* SourceField(const TExprFieldRef& ref) const;

  bool ResolveField(std::string_view table, std::string_view field, TExprFieldRef& ref) override;
  TExprValue FieldValue(const TExprFieldRef& ref) override;
  bool ResolveParam(std::string_view name, TExprType& type) override;
  TExprValue ParamValue(std::string_view name) override;
  bool ResolvePlaceholder(bool aggregate, int n, TExprType& type) override;
  TExprValue PlaceholderValue(bool aggregate, int n) override;

  // Subquery placeholders: resolved (type and values) on first use through the resolver.
  std::function<bool(int n, TExprType& type)> OnResolveSubquery;
  std::function<TExprValue(int n)> OnSubqueryValue;

 private:
  bool Bind(int table, int field, std::string_view name, TExprFieldRef& ref) const;
  void ReadColumn(TxqTable& t, int field);
  TCustomxQuery& query_;
};

// Finds every FROM table's dataset: the registry's entry of its alias, else the one
// OnResolveDataset gives; "DataSet %s doesn't exists" otherwise. Each dataset is handed to keep
// first, before it moves.
void PrepareTables(TCustomxQuery& query, TSqlAnalizer& analizer, TxqScope& scope,
                   const std::function<void(TDataSet*)>& keep);

// The table's records as the dataset delivers them now (after any filter or range the host set).
void ReadRecords(TxqTable& t);

// SELECT * and t.*: a column per field of every (or that) table, named by the field (with the
// table's name before it when several tables are read).
void ExpandSelectAll(TSqlAnalizer& analizer, const TxqScope& scope);

// A WHERE name that is a column's explicit alias stands for that column's expression (before a
// field of the same name); the expression's own names are fields only, so one level is replaced.
std::string ResolveNames(const std::string& where, const TColumnList& columns);

// The variant of a parameter or field as an expression value of the given type.
TExprValue VariantToExprValue(const Variant& v, TExprType type);
TExprType VariantExprType(const Variant& v, TFieldType declared);

}  // namespace dozo::sqlengine
