#pragma once
// Datasets as the expression engine sees them: names resolve to the datasets' fields and values
// are read through the fields from each dataset's current record. The first dataset is the
// default one; the others are found by table name or alias. A dataset set to its null row (the
// missing side of an outer join) reads as NULL.
#include <string>
#include <string_view>
#include <vector>

#include "DbDataSet.h"
#include "xqExpr.h"

namespace dozo::sqlengine {

class TDataSetScope : public IExprScope {
 public:
  // Returns the dataset's number in the scope. Names and aliases compare without case.
  int AddDataSet(TDataSet* dataSet, std::string name = {}, std::string alias = {});
  int Count() const { return static_cast<int>(sets_.size()); }
  TDataSet* DataSet(int k) const { return sets_[k].dataSet; }
  void SetNullRow(int k, bool isNull) { sets_[k].nullRow = isNull; }
  bool NullRow(int k) const { return sets_[k].nullRow; }

  // An unqualified name, or a qualifier that is no dataset's name or alias, is looked up in the
  // default dataset (the latter as the whole text "table.field", a field name with a point).
  bool ResolveField(std::string_view table, std::string_view field, TExprFieldRef& ref) override;
  TExprValue FieldValue(const TExprFieldRef& ref) override;

 private:
  struct Entry {
    TDataSet* dataSet;
    std::string name, alias;
    bool nullRow = false;
  };
  bool Find(int k, std::string_view field, TExprFieldRef& ref) const;
  std::vector<Entry> sets_;
};

// A field's value as the expression type of its field type (dates and times as day numbers,
// texts in UTF-8); Null when the field is null.
TExprValue FieldToExprValue(const TField& field, TExprType type);

}  // namespace dozo::sqlengine
