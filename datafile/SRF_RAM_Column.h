#pragma once
// In-memory column slices: one field's values for every row in a compact array, so that
// sorting, grouping, filtering and cross-tabs read a field without going through the row cache.
// TDozoColumnSet manages the slices of one reader: reference-counted loading and unloading, a
// memory budget (free physical memory less 5,000,000 bytes; the probe is replaceable), and the
// field's side structures (value dictionary, link dictionary, multi-value container).
//
// The per-row arrays keep the stored slot bytes (fixed-size and indexed classes) or the texts in
// a pool (plain strings). Values are decoded by the field definition from those bytes, so a
// column answers exactly what the row path answers. Dictionary and container entries are read
// through the field definition too (its memory copy, or its stream when the copy was freed), so
// freeing a side structure never leaves a column pointing at released memory.
//
// Columns take no lock: they are used under the reader's lock, which LoadColumns,
// UnloadColumns and GetMaxDataSize hold for their whole work.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "OB_CONSTS.h"
#include "RtlStrings.h"
#include "RtlVariant.h"
#include "SRF_FieldDefs.h"
#include "SRF_Reader.h"

namespace dozo {

class TobLocality;

// Base of our column classes: the per-row operations the reader and its users call directly.
class TDozoRamColumn : public TDozoColumn {
 public:
  TDozoRamColumn(TDozoFieldDef& def, int32_t rowCount, uint8_t encoding);

  // Reads this field of one row (rowBytes from the row's first slot byte).
  virtual void ReadRow(int32_t row, std::span<const uint8_t> rowBytes) = 0;
  virtual bool IsNull(int32_t row) = 0;
  virtual void GetValue(int32_t row, TDozoVariant& out, const TobMvPosition& position) = 0;
  // The cells of count rows from firstRow at the whole-value position, into a batch the caller
  // has reset for the field's type.
  virtual void ReadCells(int32_t firstRow, int32_t count, TobCellBatch& out);
  virtual Variant GetAsVariant(int32_t row) = 0;
  AnsiString GetAsString(int32_t row) override = 0;
  // The value through the locale and the format record (items joined for multi-values).
  virtual AnsiString GetDisplayText(int32_t row, const TobFormatRec& format, const TobMvPosition& position,
                                    const TobLocality& locality);
  virtual int32_t GetValueCount(int32_t row) { return IsNull(row) ? 0 : 1; }
  virtual AnsiString GetItemAsString(int32_t row, int32_t itemIndex) { return {}; }
  virtual Variant GetItemAsVariant(int32_t row, int32_t itemIndex) { return Variant::Null(); }
  // The longest stored text in bytes (string kinds), 0 for the others.
  virtual int32_t MaxTextSize() { return 0; }
  size_t MemorySize() const override;

  TDozoFieldDef& Def() const { return def_; }
  int32_t RowCount() const { return rowCount_; }

 protected:
  void CheckRow(int32_t row) const;
  TDozoFieldDef& def_;
  int32_t rowCount_;
  uint8_t encoding_;
};

// Fixed-size classes: the slot bytes of every row, decoded through the field definition.
class TDozoFixedColumn : public TDozoRamColumn {
 public:
  TDozoFixedColumn(TDozoFieldDef& def, int32_t rowCount, uint8_t encoding);
  void ReadRow(int32_t row, std::span<const uint8_t> rowBytes) override;
  bool IsNull(int32_t row) override;
  void GetValue(int32_t row, TDozoVariant& out, const TobMvPosition& position) override;
  Variant GetAsVariant(int32_t row) override;
  AnsiString GetAsString(int32_t row) override;
  // Integers and floats straight from the slots, as the row read decodes them.
  void ReadCells(int32_t firstRow, int32_t count, TobCellBatch& out) override;
  size_t MemorySize() const override;
  // The stored slot of a row.
  std::span<const uint8_t> Slot(int32_t row) const;

 protected:
  // The slot of a row placed at the field's offset, as the field definition reads it.
  std::span<const uint8_t> AsRow(int32_t row);
  uint32_t slotSize_;
  std::vector<uint8_t> data_;
  std::vector<uint8_t> scratch_;
};

#define DOZO_RAM_COLUMN(Name, Base) \
  class Name : public Base {        \
   public:                          \
    using Base::Base;               \
  };

DOZO_RAM_COLUMN(TDozoInt32Column, TDozoFixedColumn)
DOZO_RAM_COLUMN(TDozoInt64Column, TDozoFixedColumn)
DOZO_RAM_COLUMN(TDozoDoubleColumn, TDozoFixedColumn)
DOZO_RAM_COLUMN(TDozoCurrencyColumn, TDozoFixedColumn)
DOZO_RAM_COLUMN(TDozoDateTimeColumn, TDozoFixedColumn)
DOZO_RAM_COLUMN(TDozoDateColumn, TDozoDateTimeColumn)
DOZO_RAM_COLUMN(TDozoTimeColumn, TDozoDateTimeColumn)
DOZO_RAM_COLUMN(TDozoBooleanColumn, TDozoFixedColumn)

// Binary values: the kind byte only (0 is null); the bytes stay in the file.
class TDozoBinaryColumn : public TDozoFixedColumn {
 public:
  using TDozoFixedColumn::TDozoFixedColumn;
  void ReadRow(int32_t row, std::span<const uint8_t> rowBytes) override;
  bool IsNull(int32_t row) override;
  void GetValue(int32_t row, TDozoVariant& out, const TobMvPosition& position) override;
  Variant GetAsVariant(int32_t row) override;
  AnsiString GetAsString(int32_t row) override { return {}; }
  AnsiString GetDisplayText(int32_t, const TobFormatRec&, const TobMvPosition&, const TobLocality&) override {
    return {};
  }
  uint8_t Kind(int32_t row);

 private:
  std::vector<uint8_t> kinds_;
};

// A 32-bit reference into the field's value dictionary.
class TDozoIndexedColumn : public TDozoFixedColumn {
 public:
  using TDozoFixedColumn::TDozoFixedColumn;
  uint32_t Reference(int32_t row) const;
  int32_t MaxTextSize() override;
};
DOZO_RAM_COLUMN(TDozoIndexedStringColumn, TDozoIndexedColumn)
DOZO_RAM_COLUMN(TDozoIndexedBinaryColumn, TDozoBinaryColumn)
class TDozoIndexedWideStringColumn : public TDozoIndexedColumn {
 public:
  using TDozoIndexedColumn::TDozoIndexedColumn;
  // The wide text without and with a null test ("" for null).
  virtual WideString WideTextRaw(int32_t row);
  virtual WideString WideText(int32_t row) { return IsNull(row) ? WideString() : WideTextRaw(row); }
};
class TDozoIndexedUTF8StringColumn : public TDozoIndexedWideStringColumn {
 public:
  using TDozoIndexedWideStringColumn::TDozoIndexedWideStringColumn;
  WideString WideTextRaw(int32_t row) override;
};

// A 32-bit offset into the field's multi-value container; items through the field definition.
class TDozoMultiValueColumn : public TDozoIndexedColumn {
 public:
  using TDozoIndexedColumn::TDozoIndexedColumn;
  uint32_t ContainerOffset(int32_t row) const { return Reference(row); }
  int32_t GetValueCount(int32_t row) override;
  AnsiString GetItemAsString(int32_t row, int32_t itemIndex) override;
  Variant GetItemAsVariant(int32_t row, int32_t itemIndex) override;
  AnsiString GetDisplayText(int32_t row, const TobFormatRec& format, const TobMvPosition& position,
                            const TobLocality& locality) override;
  int32_t MaxTextSize() override;
};
DOZO_RAM_COLUMN(TDozoMvStringColumn, TDozoMultiValueColumn)
DOZO_RAM_COLUMN(TDozoMvWideStringColumn, TDozoMultiValueColumn)
DOZO_RAM_COLUMN(TDozoMvInt32Column, TDozoMultiValueColumn)
DOZO_RAM_COLUMN(TDozoMvInt64Column, TDozoMultiValueColumn)
DOZO_RAM_COLUMN(TDozoMvDoubleColumn, TDozoMultiValueColumn)
DOZO_RAM_COLUMN(TDozoMvDateColumn, TDozoMultiValueColumn)
DOZO_RAM_COLUMN(TDozoMvTimeColumn, TDozoMultiValueColumn)
DOZO_RAM_COLUMN(TDozoMvDateTimeColumn, TDozoMultiValueColumn)

// Plain texts: a 16-bit byte length per row and the texts in a pool of blocks.
class TDozoVariableSizeColumn : public TDozoRamColumn {
 public:
  TDozoVariableSizeColumn(TDozoFieldDef& def, int32_t rowCount, uint8_t encoding);
  // Sizes the first pool block (the previous load's text volume).
  void ReserveBlock(size_t bytes);
  size_t PoolTotal() const { return poolTotal_; }
  bool IsNull(int32_t row) override;
  int32_t MaxTextSize() override;
  size_t MemorySize() const override;

 protected:
  void Store(int32_t row, const void* bytes, size_t length);
  std::span<const uint8_t> Bytes(int32_t row) const;
  std::vector<uint16_t> lengths_;
  std::vector<const uint8_t*> texts_;

 private:
  std::vector<std::unique_ptr<uint8_t[]>> blocks_;
  uint8_t* free_ = nullptr;
  uint8_t* end_ = nullptr;
  size_t poolTotal_ = 0;
};

class TDozoStringColumn : public TDozoVariableSizeColumn {
 public:
  using TDozoVariableSizeColumn::TDozoVariableSizeColumn;
  void ReadRow(int32_t row, std::span<const uint8_t> rowBytes) override;
  void GetValue(int32_t row, TDozoVariant& out, const TobMvPosition& position) override;
  Variant GetAsVariant(int32_t row) override;
  AnsiString GetAsString(int32_t row) override;
};

// UTF-16 texts; a UTF-8 file's texts are converted at load, their length counting UTF-16 bytes.
class TDozoWideStringColumn : public TDozoVariableSizeColumn {
 public:
  using TDozoVariableSizeColumn::TDozoVariableSizeColumn;
  void ReadRow(int32_t row, std::span<const uint8_t> rowBytes) override;
  void GetValue(int32_t row, TDozoVariant& out, const TobMvPosition& position) override;
  Variant GetAsVariant(int32_t row) override;
  AnsiString GetAsString(int32_t row) override;
  WideString WideText(int32_t row);
  // The stored byte length of a row.
  uint16_t StoredLength(int32_t row) const { return lengths_.at(static_cast<size_t>(row)); }
};

// The class of a field, or none (calculated fields and types without a column class).
enum class TDozoColumnKind : uint8_t { None, Fixed, Binary, Indexed, IndexedWide, IndexedUtf8, MultiValue, String, WideString };
TDozoColumnKind ColumnKindOf(const TDozoFieldDef& def, uint8_t encoding);
// Instance size plus per-row bytes for rowCount rows (0 for kind None).
uint64_t ColumnMemorySize(const TDozoFieldDef& def, uint8_t encoding, int32_t rowCount);
std::unique_ptr<TDozoRamColumn> CreateColumn(TDozoFieldDef& def, int32_t rowCount, uint8_t encoding);

// ---- the reader's column slices -----------------------------------------------------------

class TDozoColumnSet {
 public:
  // Free physical memory in bytes.
  using TMemoryProbe = std::function<uint64_t()>;
  static uint64_t SystemFreeMemory();

  explicit TDozoColumnSet(TDozoReader& reader, TMemoryProbe probe = {});
  ~TDozoColumnSet();
  TDozoColumnSet(const TDozoColumnSet&) = delete;
  TDozoColumnSet& operator=(const TDozoColumnSet&) = delete;

  TDozoProgressStart OnProgressStart;
  TDozoProgressStep OnProgressStep;
  TDozoProgressEnd OnProgressEnd;

  // Every listed stored field, and every stored field a listed calculated field's formula uses,
  // gets its column. Field indexes outside the file raise ERangeError before anything changes.
  void LoadColumns(std::span<const int32_t> fields);
  void UnloadColumns(std::span<const int32_t> fields);
  // Free physical memory less 5,000,000 bytes, 0 when less is free.
  int64_t GetAvailableMemory() const;
  void ReleaseMemory(int64_t needed, bool alsoSideStructures);
  int64_t GetUnloadedSideDataSize() const;
  // Loads side structures that fit the budget (after opening, and after every unload).
  void LoadColumnData();
  int32_t GetMaxDataSize(int32_t field);

  // The field's column or null; its load references.
  TDozoRamColumn* Column(int32_t field) const;
  int32_t RefCount(int32_t field) const;
  void SetMemoryProbe(TMemoryProbe probe) { probe_ = std::move(probe); }

 private:
  struct TSlice {
    std::unique_ptr<TDozoRamColumn> Column;
    int32_t Refs = 0;
    size_t LastTextVolume = 0;
  };
  void CheckFields(std::span<const int32_t> fields) const;
  // The listed fields with the stored fields their formulas use, in field order, no repeats.
  std::vector<int32_t> Expand(std::span<const int32_t> fields) const;
  void FreeColumn(int32_t field);
  TSlice& Slice(int32_t field);

  TDozoReader& reader_;
  TMemoryProbe probe_;
  std::vector<TSlice> slices_;
};

// Inline: every cell read of the reader asks it first.
inline TDozoRamColumn* TDozoColumnSet::Column(int32_t field) const {
  if (field < 0 || static_cast<size_t>(field) >= slices_.size()) return nullptr;
  return slices_[static_cast<size_t>(field)].Column.get();
}

}  // namespace dozo
