#include "xqLists.h"

#include <algorithm>
#include <cctype>

#include "xqSortList.h"

namespace dozo::sqlengine {

namespace {
// Field names compare without regard to case, as the datasets look them up.
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}
}  // namespace

void TAggregateList::Assign(const TAggregateList& other) {
  if (&other == this) return;
  Clear();
  for (int k = 0; k < other.Count(); ++k) {
    const TAggregateItem& from = other.Items(k);
    TAggregateItem& to = Add();
    to.AggregateStr = from.AggregateStr;
    to.Aggregate = from.Aggregate;
    to.IsDistinctAg = from.IsDistinctAg;
  }
}

TColumnItem::TColumnItem() : AggregateList(std::make_unique<TAggregateList>()) {}
TColumnItem::~TColumnItem() = default;

void TColumnList::DeleteAggregateRow(int row) {
  for (auto& column : items_)
    for (int k = 0; k < column->AggregateList->Count(); ++k)
      column->AggregateList->Items(k).SparseList->Delete(row);
}

void TColumnList::ReorderAggregates(TxqSortList& sortList) {
  std::vector<int32_t> rows;
  rows.reserve(static_cast<size_t>(sortList.Count()));
  for (int p = 1; p <= sortList.Count(); ++p) {
    sortList.GoTo(p);
    rows.push_back(sortList.GetRecno());
  }
  for (auto& column : items_) {
    for (int k = 0; k < column->AggregateList->Count(); ++k) {
      TAggregateItem& agg = column->AggregateList->Items(k);
      auto rebuilt = std::make_unique<TAggSparseList>(1000);
      for (size_t p = 0; p < rows.size(); ++p) {
        const int32_t row = rows[p];
        if (row < 0 || !agg.SparseList->HasValue(row)) continue;
        const int to = static_cast<int>(p) + 1;
        rebuilt->SetValue(to, agg.SparseList->GetValue(row));
        rebuilt->SetSqrValue(to, agg.SparseList->GetSqrValue(row));
        rebuilt->SetCount(to, agg.SparseList->GetCount(row));
      }
      agg.SparseList = std::move(rebuilt);
    }
  }
}

TCreateField& TCreateFields::Add(const std::string& fieldName, int32_t fieldType, bool mustDrop,
                                 int32_t blobType, int32_t size, int32_t scale,
                                 int32_t precision) {
  TCreateField& field = Add();
  field.FieldName = fieldName;
  field.FieldType = fieldType;
  field.MustDrop = mustDrop;
  field.BlobType = blobType;
  field.Size = size;
  field.Scale = scale;
  field.Precision = precision;
  return field;
}

std::string TCreateTableItem::CheckField(const TCreateField& field) const {
  for (int k = 0; k < Fields.Count(); ++k) {
    const TCreateField& other = Fields.Items(k);
    if (&other != &field && other.MustDrop == field.MustDrop &&
        SameName(other.FieldName, field.FieldName))
      return "Duplicate field name";
  }
  constexpr int32_t kBlobToken = 360;
  if (field.FieldType == kBlobToken && (field.BlobType < 1 || field.BlobType > 5))
    return "BLOB FIELD: wrong type (1-5)";
  return {};
}

std::string TCreateTableItem::CheckPrimaryKey() const {
  for (const std::string& name : PrimaryKey) {
    bool found = false;
    for (int k = 0; k < Fields.Count() && !found; ++k)
      found = SameName(Fields.Items(k).FieldName, name);
    if (!found) return "PRIMARY KEY: field not found";
  }
  return {};
}

}  // namespace dozo::sqlengine
