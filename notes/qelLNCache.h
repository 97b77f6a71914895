#pragma once
// A two-dimensional table of Variants in which a document collection keeps the summary values of
// its entries: the outer index is the column, the inner one the row. Cells exist only once
// written; the table grows on demand, rows in steps of kRowSlack extra capacity so that filling
// it row by row reallocates rarely.
#include <memory>
#include <vector>

#include "RtlVariant.h"

namespace dozo {

class TqelCache {
 public:
  static constexpr int kRowSlack = 10000;

  TqelCache() = default;
  TqelCache(const TqelCache&) = delete;
  TqelCache& operator=(const TqelCache&) = delete;
  virtual ~TqelCache() = default;  // every cell is released with the lists

  virtual void Clear() = 0;
  virtual bool CellExists(int column, int row) const = 0;
  // Grows the table so that the cell lies inside and allocates it (Unassigned) when it has none.
  virtual void EnsureCell(int column, int row) = 0;

  int ColCount() const { return static_cast<int>(lists_.size()); }
  int RowCount() const { return lists_.empty() ? 0 : static_cast<int>(lists_[0].size()); }

  // Copies the cell into value when it exists.
  bool TryGet(int column, int row, Variant& value) const;
  // False for a negative index, else TryGet.
  bool TryGetChecked(int column, int row, Variant& value) const;
  // EnsureCell, then copies value into the cell. A negative index raises EListError.
  void Put(int column, int row, const Variant& value);
  // The same, taking the value over.
  void Put(int column, int row, Variant&& value);
  // False for a negative index, else Put and true.
  bool PutChecked(int column, int row, const Variant& value);
  // Rows beyond the new count and columns beyond the new count are freed with their cells; new
  // rows and columns start empty.
  void SetSize(int columns, int rows);

 protected:
  using Cell = std::unique_ptr<Variant>;
  std::vector<std::vector<Cell>>& Lists() { return lists_; }
  const std::vector<std::vector<Cell>>& Lists() const { return lists_; }

 private:
  static void GrowRows(std::vector<Cell>& list, size_t rows);
  Variant& CellFor(int column, int row);
  std::vector<std::vector<Cell>> lists_;
};

class TqelCacheTable : public TqelCache {
 public:
  void Clear() override { SetSize(0, 0); }
  bool CellExists(int column, int row) const override;
  void EnsureCell(int column, int row) override;
};

// The class the document collections use.
class TqelCacheCols : public TqelCacheTable {};

}  // namespace dozo
