#pragma once
// A stored table as the expression engine sees it: names resolve to the storage's fields, rows
// are read one at a time (GetValue) for row evaluation and a batch at a time (ReadCells) for
// batch evaluation.
#include <string>
#include <vector>

#include "OB_Storage.h"
#include "xqExpr.h"
#include "xqExprBatch.h"

namespace dozo::sqlengine {

class TStorageScope : public IExprScope, public IExprColumnSource {
 public:
  // fieldNames: the storage's field names in field order (UTF-8); tableName qualifies them.
  TStorageScope(TobDataStorage& storage, std::vector<std::string> fieldNames, std::string tableName = {});

  void SetCurrentRow(int32_t row) { row_ = row; }
  int32_t CurrentRow() const { return row_; }

  bool ResolveField(std::string_view table, std::string_view field, TExprFieldRef& ref) override;
  TExprValue FieldValue(const TExprFieldRef& ref) override;
  void ReadColumn(const TExprFieldRef& ref, int64_t first, int count, TExprColumn& out) override;

 private:
  TobDataStorage& storage_;
  std::vector<std::string> names_;
  std::string table_;
  int32_t row_ = 0;
  TobCellBatch batch_;
};

}  // namespace dozo::sqlengine
