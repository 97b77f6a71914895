#include "qelLNCache.h"

#include "RtlExceptions.h"

namespace dozo {

bool TqelCache::TryGet(int column, int row, Variant& value) const {
  if (!CellExists(column, row)) return false;
  value = *lists_[size_t(column)][size_t(row)];
  return true;
}

bool TqelCache::TryGetChecked(int column, int row, Variant& value) const {
  if (column < 0 || row < 0) return false;
  return TryGet(column, row, value);
}

Variant& TqelCache::CellFor(int column, int row) {
  if (column < 0 || row < 0)
    throw EListError("Cache cell index out of bounds (" + std::to_string(column) + ", " + std::to_string(row) + ")");
  EnsureCell(column, row);
  return *lists_[size_t(column)][size_t(row)];
}

void TqelCache::Put(int column, int row, const Variant& value) { CellFor(column, row) = value; }

void TqelCache::Put(int column, int row, Variant&& value) { CellFor(column, row) = std::move(value); }

bool TqelCache::PutChecked(int column, int row, const Variant& value) {
  if (column < 0 || row < 0) return false;
  Put(column, row, value);
  return true;
}

void TqelCache::GrowRows(std::vector<Cell>& list, size_t rows) {
  if (list.capacity() < rows) list.reserve(rows + kRowSlack);
  list.resize(rows);
}

void TqelCache::SetSize(int columns, int rows) {
  const size_t c = size_t(std::max(columns, 0)), r = size_t(std::max(rows, 0));
  const size_t current = size_t(RowCount());
  if (current < r) {
    for (auto& list : lists_) GrowRows(list, r);
  } else if (r < current) {
    for (auto& list : lists_) list.resize(r);  // frees the cells from r on
  }
  if (lists_.size() < c) {
    while (lists_.size() < c) {
      lists_.emplace_back();
      GrowRows(lists_.back(), r);
    }
  } else if (lists_.size() > c) {
    lists_.resize(c);
  }
}

bool TqelCacheTable::CellExists(int column, int row) const {
  if (column < 0 || row < 0 || column >= ColCount() || row >= RowCount()) return false;
  return Lists()[size_t(column)][size_t(row)] != nullptr;
}

void TqelCacheTable::EnsureCell(int column, int row) {
  const bool colOutside = column >= ColCount(), rowOutside = row >= RowCount();
  if (colOutside && rowOutside) SetSize(column + 1, row + 1);
  else if (colOutside) SetSize(column + 1, RowCount());
  else if (rowOutside) SetSize(ColCount(), row + 1);
  Cell& cell = Lists()[size_t(column)][size_t(row)];
  if (!cell) cell = std::make_unique<Variant>();
}

}  // namespace dozo
