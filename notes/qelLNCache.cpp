#include "qelLNCache.h"

#include "RtlExceptions.h"

namespace dozo {

namespace {
[[noreturn]] void OutOfBounds(int column, int row) {
  throw EListError("Cache cell index out of bounds (" + std::to_string(column) + ", " + std::to_string(row) + ")");
}
}  // namespace

TqelCache::~TqelCache() { FreeRows(0); }

void TqelCache::FreeRows(size_t from) {
  const size_t rows = size_t(RowCount());
  for (size_t r = from; r < rows; ++r)
    for (auto& list : lists_) list[r].reset();
}

bool TqelCache::RawValue(int column, int row, Variant& value) const {
  if (!HasRaw(column, row) || !decoder_) return false;
  const Raw& raw = raws_[size_t(column)][size_t(row)];
  decoder_(bytes_.data() + raw.offset, raw.length, raw.flags, value);
  return !value.IsNull() && !value.IsEmpty();
}

bool TqelCache::TryGet(int column, int row, Variant& value) const {
  if (column < 0 || row < 0 || column >= ColCount() || row >= RowCount()) return false;
  if (const Cell& cell = lists_[size_t(column)][size_t(row)]) {
    if (!CellExists(column, row)) return false;
    value = *cell;
    return true;
  }
  Variant decoded;
  if (!RawValue(column, row, decoded)) return false;
  value = std::move(decoded);
  return true;
}

bool TqelCache::TryGetChecked(int column, int row, Variant& value) const {
  if (column < 0 || row < 0) return false;
  return TryGet(column, row, value);
}

Variant& TqelCache::CellFor(int column, int row) {
  if (column < 0 || row < 0) OutOfBounds(column, row);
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

void TqelCache::PutRaw(int column, int row, const uint8_t* bytes, size_t length, uint8_t flags,
                       TRawDecoder decoder) {
  if (column < 0 || row < 0) OutOfBounds(column, row);
  const bool inside = column < ColCount() && row < RowCount();
  if ((decoder_ && decoder != decoder_) || length > 0xFFFF || bytes_.size() + length > 0xFFFFFFFFu ||
      (inside && (lists_[size_t(column)][size_t(row)] || HasRaw(column, row)))) {
    // Over a cell that holds something the new value wins only when it has one.
    Variant v;
    decoder(bytes, length, flags, v);
    if (!v.IsNull() && !v.IsEmpty()) Put(column, row, std::move(v));
    return;
  }
  if (!inside) SetSize(std::max(column + 1, ColCount()), std::max(row + 1, RowCount()));
  if (raws_.empty()) {
    raws_.resize(lists_.size());
    for (auto& list : raws_) GrowRows(list, size_t(RowCount()));
  }
  decoder_ = decoder;
  Raw& raw = raws_[size_t(column)][size_t(row)];
  raw.offset = uint32_t(bytes_.size());
  raw.length = uint16_t(length);
  raw.flags = flags;
  raw.set = true;
  bytes_.insert(bytes_.end(), bytes, bytes + length);
}

template <class T>
void TqelCache::GrowRows(std::vector<T>& list, size_t rows) {
  if (list.capacity() < rows) list.reserve(rows + kRowSlack);
  list.resize(rows);
}

void TqelCache::SetSize(int columns, int rows) {
  const size_t c = size_t(std::max(columns, 0)), r = size_t(std::max(rows, 0));
  const size_t current = size_t(RowCount());
  if (current < r) {
    for (auto& list : lists_) GrowRows(list, r);
    for (auto& list : raws_) GrowRows(list, r);
  } else if (r < current) {
    FreeRows(r);
    for (auto& list : lists_) list.resize(r);
    for (auto& list : raws_) list.resize(r);
  }
  if (lists_.size() < c) {
    while (lists_.size() < c) {
      lists_.emplace_back();
      GrowRows(lists_.back(), r);
      if (!raws_.empty()) {
        raws_.emplace_back();
        GrowRows(raws_.back(), r);
      }
    }
  } else if (lists_.size() > c) {
    lists_.resize(c);
    if (!raws_.empty()) raws_.resize(c);
  }
  // Encoded bytes go with the last cell that could refer to them.
  if (c == 0 || r == 0) {
    raws_ = {};
    bytes_ = {};
    decoder_ = nullptr;
  }
}

bool TqelCacheTable::CellExists(int column, int row) const {
  if (column < 0 || row < 0 || column >= ColCount() || row >= RowCount()) return false;
  if (Lists()[size_t(column)][size_t(row)] != nullptr) return true;
  Variant v;
  return RawValue(column, row, v);
}

void TqelCacheTable::EnsureCell(int column, int row) {
  const bool colOutside = column >= ColCount(), rowOutside = row >= RowCount();
  if (colOutside && rowOutside) SetSize(column + 1, row + 1);
  else if (colOutside) SetSize(column + 1, RowCount());
  else if (rowOutside) SetSize(ColCount(), row + 1);
  Cell& cell = Lists()[size_t(column)][size_t(row)];
  if (cell) return;
  cell = std::make_unique<Variant>();
  if (HasRaw(column, row)) {
    Variant v;
    if (RawValue(column, row, v)) *cell = std::move(v);
    DropRaw(column, row);
  }
}

}  // namespace dozo
