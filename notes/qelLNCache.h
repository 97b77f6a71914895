#pragma once
// A two-dimensional table of Variants in which a document collection keeps the summary values of
// its entries: the outer index is the column, the inner one the row. Cells exist only once
// written; the table grows on demand, rows in steps of kRowSlack extra capacity so that filling
// it row by row reallocates rarely.
//
// A cell may also keep a value still encoded (PutRaw): its bytes go into one buffer of the table
// and the value is decoded each time the cell is read. A view of many rows is read in a fraction
// of the time and memory, and a value read once (as a generation does) is decoded once.
#include <cstdint>
#include <memory>
#include <vector>

#include "RtlVariant.h"

namespace dozo {

class TqelCache {
 public:
  static constexpr int kRowSlack = 10000;
  // Decodes the bytes kept by PutRaw (with the flags given there); an Empty or Null result
  // means the cell has no value. It must not raise.
  using TRawDecoder = void (*)(const uint8_t* bytes, size_t length, uint8_t flags, Variant& value);

  TqelCache() = default;
  TqelCache(const TqelCache&) = delete;
  TqelCache& operator=(const TqelCache&) = delete;
  virtual ~TqelCache();  // every cell is released with the lists

  virtual void Clear() = 0;
  virtual bool CellExists(int column, int row) const = 0;
  // Grows the table so that the cell lies inside and allocates it (Unassigned) when it has none;
  // an encoded cell is decoded into it.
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
  // Keeps length encoded bytes as the cell, to be decoded by decoder when read (one decoder per
  // table). A cell that already holds something takes the decoded value at once instead, if
  // it has one, as Put would. A negative index raises EListError.
  void PutRaw(int column, int row, const uint8_t* bytes, size_t length, uint8_t flags, TRawDecoder decoder);
  // Rows beyond the new count and columns beyond the new count are freed with their cells; new
  // rows and columns start empty.
  void SetSize(int columns, int rows);

 protected:
  using Cell = std::unique_ptr<Variant>;
  std::vector<std::vector<Cell>>& Lists() { return lists_; }
  const std::vector<std::vector<Cell>>& Lists() const { return lists_; }
  // The decoded value of an encoded cell inside the table; false when it has none.
  bool RawValue(int column, int row, Variant& value) const;
  bool HasRaw(int column, int row) const { return !raws_.empty() && raws_[size_t(column)][size_t(row)].set; }
  void DropRaw(int column, int row) {
    if (!raws_.empty()) raws_[size_t(column)][size_t(row)].set = false;
  }

 private:
  struct Raw {
    uint32_t offset = 0;
    uint16_t length = 0;
    uint8_t flags = 0;
    bool set = false;
  };
  template <class T>
  static void GrowRows(std::vector<T>& list, size_t rows);
  // Frees the cells of rows from on, row by row: cells are made row by row, and freeing them in
  // that order is much faster than column by column.
  void FreeRows(size_t from);
  Variant& CellFor(int column, int row);
  std::vector<std::vector<Cell>> lists_;
  std::vector<std::vector<Raw>> raws_;  // parallel to lists_ once a cell was kept encoded
  std::vector<uint8_t> bytes_;
  TRawDecoder decoder_ = nullptr;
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
