#include "SRF_RAM_Column.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>
#include <string>

#include "OB_Locale.h"
#include "OB_Util.h"
#include "SRF_Writer.h"
#include "qelLocale.h"

namespace dozo {

namespace {
constexpr int64_t kMemoryReserve = 5000000;
}  // namespace

// ---- base --------------------------------------------------------------------------------------

TDozoRamColumn::TDozoRamColumn(TDozoFieldDef& def, int32_t rowCount, uint8_t encoding)
    : def_(def), rowCount_(std::max(rowCount, 0)), encoding_(encoding) {}

void TDozoRamColumn::CheckRow(int32_t row) const {
  if (row < 0 || row >= rowCount_)
    throw ERangeError("Row index " + std::to_string(row) + " out of range (" + std::to_string(rowCount_) + " rows)");
}

AnsiString TDozoRamColumn::GetDisplayText(int32_t row, const TobFormatRec& format, const TobMvPosition& position,
                                          const TobLocality& locality) {
  TDozoVariant v;
  GetValue(row, v, position);
  if (v.IsNull) return {};
  return WideToAnsi(TobLocale(locality).FormatDozoValue(v, format));
}

void TDozoRamColumn::ReadCells(int32_t firstRow, int32_t count, TobCellBatch& out) {
  TDozoVariant v;
  for (int32_t i = 0; i < count; ++i) {
    GetValue(firstRow + i, v, WholeValuePosition);
    out.Set(i, v);
  }
}

size_t TDozoRamColumn::MemorySize() const { return sizeof(*this); }

// ---- fixed-size slots --------------------------------------------------------------------------

TDozoFixedColumn::TDozoFixedColumn(TDozoFieldDef& def, int32_t rowCount, uint8_t encoding)
    : TDozoRamColumn(def, rowCount, encoding), slotSize_(def.GetSlotSize(def.LayoutEncoding())) {
  data_.resize(static_cast<size_t>(rowCount_) * slotSize_);
  scratch_.assign(static_cast<size_t>(std::max(def.RecordOffset, 0)) + slotSize_, 0);
}

void TDozoFixedColumn::ReadRow(int32_t row, std::span<const uint8_t> rowBytes) {
  CheckRow(row);
  const size_t at = static_cast<size_t>(def_.RecordOffset);
  if (def_.RecordOffset < 0 || at + slotSize_ > rowBytes.size())
    throw EDozoException("Dozo reader could not read " + std::to_string(slotSize_) +
                         " bytes (see TDozoColumn.ReadToBuffer)");
  std::memcpy(data_.data() + static_cast<size_t>(row) * slotSize_, rowBytes.data() + at, slotSize_);
}

std::span<const uint8_t> TDozoFixedColumn::Slot(int32_t row) const {
  CheckRow(row);
  return {data_.data() + static_cast<size_t>(row) * slotSize_, slotSize_};
}

std::span<const uint8_t> TDozoFixedColumn::AsRow(int32_t row) {
  const auto s = Slot(row);
  std::memcpy(scratch_.data() + static_cast<size_t>(def_.RecordOffset), s.data(), slotSize_);
  return scratch_;
}

bool TDozoFixedColumn::IsNull(int32_t row) { return def_.IsNull(AsRow(row)); }
void TDozoFixedColumn::GetValue(int32_t row, TDozoVariant& out, const TobMvPosition& position) {
  def_.ReadValue(AsRow(row), position, out, encoding_);
}
Variant TDozoFixedColumn::GetAsVariant(int32_t row) { return def_.GetAsVariant(AsRow(row), encoding_); }
AnsiString TDozoFixedColumn::GetAsString(int32_t row) { return def_.GetAsString(AsRow(row), encoding_); }
void TDozoFixedColumn::ReadCells(int32_t firstRow, int32_t count, TobCellBatch& out) {
  static_assert(std::endian::native == std::endian::little, "slots hold little-endian numbers");
  const uint8_t type = def_.DataType & DozoTypeMask;
  const bool ints = type == dzInteger && out.Kind == TobCellBatch::bkInt32 && slotSize_ >= 4;
  const bool floats = type == dzFloat && out.Kind == TobCellBatch::bkDouble && slotSize_ >= 8;
  if ((!ints && !floats) || count <= 0) {
    TDozoRamColumn::ReadCells(firstRow, count, out);
    return;
  }
  CheckRow(firstRow);
  CheckRow(firstRow + count - 1);
  const uint8_t* p = data_.data() + static_cast<size_t>(firstRow) * slotSize_;
  const size_t n = static_cast<size_t>(count);
  if (ints) {
    for (size_t i = 0; i < n; ++i, p += slotSize_) {
      int32_t x;
      std::memcpy(&x, p, 4);
      out.Ints[i] = x;
      out.Nulls[i] = IsInt32Null(x);
    }
  } else {
    for (size_t i = 0; i < n; ++i, p += slotSize_) {
      double x;
      std::memcpy(&x, p, 8);
      out.Doubles[i] = x;
      out.Nulls[i] = IsDoubleNull(x);
    }
  }
}

size_t TDozoFixedColumn::MemorySize() const { return sizeof(*this) + data_.capacity() + scratch_.capacity(); }

// ---- binaries ----------------------------------------------------------------------------------

void TDozoBinaryColumn::ReadRow(int32_t row, std::span<const uint8_t> rowBytes) {
  CheckRow(row);
  if (kinds_.empty()) kinds_.assign(static_cast<size_t>(rowCount_), 0);
  kinds_[static_cast<size_t>(row)] = def_.ReadBlobKind(rowBytes);
  TDozoFixedColumn::ReadRow(row, rowBytes);
}

uint8_t TDozoBinaryColumn::Kind(int32_t row) {
  CheckRow(row);
  return kinds_.empty() ? 0 : kinds_[static_cast<size_t>(row)];
}

bool TDozoBinaryColumn::IsNull(int32_t row) { return def_.IsNull(AsRow(row)); }

void TDozoBinaryColumn::GetValue(int32_t row, TDozoVariant& out, const TobMvPosition&) {
  ResetDozoValue(out, dzBinary);
  out.IsNull = IsNull(row);
}

// As the row path: True for a stored value.
Variant TDozoBinaryColumn::GetAsVariant(int32_t row) { return IsNull(row) ? Variant::Null() : Variant(true); }

// ---- indexed -----------------------------------------------------------------------------------

uint32_t TDozoIndexedColumn::Reference(int32_t row) const {
  const auto s = Slot(row);
  uint32_t v;
  std::memcpy(&v, s.data(), 4);
  return v;
}

int32_t TDozoIndexedColumn::MaxTextSize() {
  int32_t m = 0;
  const uint8_t t = def_.DataType & DozoTypeMask;
  for (int32_t r = 0; r < rowCount_; ++r) {
    const uint32_t ref = Reference(r);
    if (ref == DozoNullReference) continue;
    // Wide texts count their UTF-16 bytes, whichever form the dictionary stores them in.
    int32_t n;
    if (t == dzString)
      n = static_cast<int32_t>(def_.DictAnsiString(ref).size());
    else if (auto* wide = dynamic_cast<TDozoIndexedUTF8StringColumn*>(this))
      n = static_cast<int32_t>(wide->WideTextRaw(r).size() * 2);
    else
      n = static_cast<int32_t>(def_.DictWideString(ref).size() * 2);
    m = std::max(m, n);
  }
  return m;
}

WideString TDozoIndexedWideStringColumn::WideTextRaw(int32_t row) { return def_.DictWideString(Reference(row)); }
WideString TDozoIndexedUTF8StringColumn::WideTextRaw(int32_t row) {
  return Utf8ToWide(def_.DictUtf8String(Reference(row)));
}

// ---- multi-values ------------------------------------------------------------------------------

int32_t TDozoMultiValueColumn::GetValueCount(int32_t row) {
  const uint32_t off = ContainerOffset(row);
  if (off == DozoNullReference) return 0;
  return def_.LoadMvValue(off).Count;
}

AnsiString TDozoMultiValueColumn::GetItemAsString(int32_t row, int32_t itemIndex) {
  if (itemIndex < 0 || itemIndex >= GetValueCount(row)) return {};
  return def_.GetMvItemAsString(AsRow(row), static_cast<uint32_t>(itemIndex));
}

Variant TDozoMultiValueColumn::GetItemAsVariant(int32_t row, int32_t itemIndex) {
  if (itemIndex < 0 || itemIndex >= GetValueCount(row)) return Variant::Null();
  return def_.GetMvItemAsVariant(AsRow(row), static_cast<uint32_t>(itemIndex));
}

AnsiString TDozoMultiValueColumn::GetDisplayText(int32_t row, const TobFormatRec& format,
                                                 const TobMvPosition& position, const TobLocality& locality) {
  const uint32_t off = ContainerOffset(row);
  if (off == DozoNullReference) return {};
  // Through the format when there is one, else the item text at the position.
  if (!format.Format.empty()) return WideToAnsi(def_.GetMvDisplayText(off, position, locality, format));
  return position.Mode == 0 ? GetItemAsString(row, position.ItemIndex) : AnsiString();
}

int32_t TDozoMultiValueColumn::MaxTextSize() {
  int32_t m = 0;
  const bool wide = (def_.DataType & DozoTypeMask) == dzMvWideString;
  for (int32_t r = 0; r < rowCount_; ++r) {
    const int32_t n = GetValueCount(r);
    for (int32_t i = 0; i < n; ++i) {
      TDozoVariant v;
      GetValue(r, v, TobMvPosition{0, i});
      const int32_t size = wide ? static_cast<int32_t>(v.AsWideString.size() * 2) : static_cast<int32_t>(v.AsString.size());
      m = std::max(m, size);
    }
  }
  return m;
}

// ---- plain texts -------------------------------------------------------------------------------

TDozoVariableSizeColumn::TDozoVariableSizeColumn(TDozoFieldDef& def, int32_t rowCount, uint8_t encoding)
    : TDozoRamColumn(def, rowCount, encoding),
      lengths_(static_cast<size_t>(rowCount_), 0),
      texts_(static_cast<size_t>(rowCount_), nullptr) {}

void TDozoVariableSizeColumn::ReserveBlock(size_t bytes) {
  if (bytes == 0 || !blocks_.empty()) return;
  blocks_.push_back(std::make_unique<uint8_t[]>(bytes));
  free_ = blocks_.back().get();
  end_ = free_ + bytes;
  poolTotal_ += bytes;
}

void TDozoVariableSizeColumn::Store(int32_t row, const void* bytes, size_t length) {
  CheckRow(row);
  if (length > 0xFFFF) length = 0xFFFF;
  lengths_[static_cast<size_t>(row)] = static_cast<uint16_t>(length);
  if (length == 0) {
    texts_[static_cast<size_t>(row)] = nullptr;
    return;
  }
  if (static_cast<size_t>(end_ - free_) < length || !free_) {
    const size_t size = std::max<size_t>(length, 4096);
    blocks_.push_back(std::make_unique<uint8_t[]>(size));
    free_ = blocks_.back().get();
    end_ = free_ + size;
    poolTotal_ += size;
  }
  std::memcpy(free_, bytes, length);
  texts_[static_cast<size_t>(row)] = free_;
  free_ += length;
}

std::span<const uint8_t> TDozoVariableSizeColumn::Bytes(int32_t row) const {
  CheckRow(row);
  const size_t r = static_cast<size_t>(row);
  return {texts_[r], lengths_[r]};
}

bool TDozoVariableSizeColumn::IsNull(int32_t row) {
  CheckRow(row);
  return lengths_[static_cast<size_t>(row)] == 0;
}

int32_t TDozoVariableSizeColumn::MaxTextSize() {
  uint16_t m = 0;
  for (uint16_t l : lengths_) m = std::max(m, l);
  return m;
}

size_t TDozoVariableSizeColumn::MemorySize() const {
  return sizeof(*this) + lengths_.capacity() * 2 + texts_.capacity() * sizeof(void*) + poolTotal_;
}

void TDozoStringColumn::ReadRow(int32_t row, std::span<const uint8_t> rowBytes) {
  const auto b = def_.ReadPlainData(rowBytes);
  Store(row, b.data(), b.size());
}

void TDozoStringColumn::GetValue(int32_t row, TDozoVariant& out, const TobMvPosition&) {
  ResetDozoValue(out, dzString);
  out.AsString = GetAsString(row);
  out.IsNull = out.AsString.empty();
}

AnsiString TDozoStringColumn::GetAsString(int32_t row) {
  const auto b = Bytes(row);
  return AnsiString(reinterpret_cast<const char*>(b.data()), b.size());
}

Variant TDozoStringColumn::GetAsVariant(int32_t row) {
  AnsiString s = GetAsString(row);
  return s.empty() ? Variant::Null() : Variant(std::move(s));
}

void TDozoWideStringColumn::ReadRow(int32_t row, std::span<const uint8_t> rowBytes) {
  // Every encoding ends as UTF-16 in the pool; the length counts its bytes.
  const WideString w = def_.ReadWideString(rowBytes, encoding_);
  Store(row, w.data(), w.size() * 2);
}

WideString TDozoWideStringColumn::WideText(int32_t row) {
  const auto b = Bytes(row);
  WideString w(b.size() / 2, u'\0');
  if (!w.empty()) std::memcpy(w.data(), b.data(), w.size() * 2);
  return w;
}

void TDozoWideStringColumn::GetValue(int32_t row, TDozoVariant& out, const TobMvPosition&) {
  ResetDozoValue(out, dzWideString);
  out.AsWideString = WideText(row);
  out.IsNull = out.AsWideString.empty();
}

AnsiString TDozoWideStringColumn::GetAsString(int32_t row) { return WideToAnsi(WideText(row)); }

Variant TDozoWideStringColumn::GetAsVariant(int32_t row) {
  WideString s = WideText(row);
  return s.empty() ? Variant::Null() : Variant(std::move(s));
}

// ---- classes -----------------------------------------------------------------------------------

TDozoColumnKind ColumnKindOf(const TDozoFieldDef& def, uint8_t encoding) {
  if (def.Calculated()) return TDozoColumnKind::None;
  const uint8_t t = def.DataType & DozoTypeMask;
  if (def.Indexed()) {
    switch (t) {
      case dzString: return TDozoColumnKind::Indexed;
      case dzWideString: return encoding == deUtf8 ? TDozoColumnKind::IndexedUtf8 : TDozoColumnKind::IndexedWide;
      case dzBinary: return TDozoColumnKind::Binary;
      case dzMvString:
      case dzMvWideString: return TDozoColumnKind::MultiValue;
      default: break;
    }
  } else if (t == dzString) {
    return TDozoColumnKind::String;
  } else if (t == dzWideString) {
    return TDozoColumnKind::WideString;
  } else if (t == dzBinary) {
    return TDozoColumnKind::Binary;
  }
  switch (t) {
    case dzInteger: case dzInt64: case dzFloat: case dzCurrency: case dzDate: case dzTime: case dzDateTime:
    case dzBoolean:
      return TDozoColumnKind::Fixed;
    case dzMvInteger: case dzMvInt64: case dzMvFloat: case dzMvDate: case dzMvTime: case dzMvDateTime:
      return TDozoColumnKind::MultiValue;
    default:
      // Multi-value currency, UTF-8 text and boolean have no class: they stay on the row path.
      return TDozoColumnKind::None;
  }
}

uint64_t ColumnMemorySize(const TDozoFieldDef& def, uint8_t encoding, int32_t rowCount) {
  const uint64_t rows = static_cast<uint64_t>(std::max(rowCount, 0));
  switch (ColumnKindOf(def, encoding)) {
    case TDozoColumnKind::None: return 0;
    case TDozoColumnKind::String:
    case TDozoColumnKind::WideString: return sizeof(TDozoWideStringColumn) + rows * (2 + sizeof(void*)) + 100;
    case TDozoColumnKind::Binary: return sizeof(TDozoBinaryColumn) + rows * (1 + def.GetSlotSize(def.LayoutEncoding()));
    default: return sizeof(TDozoMultiValueColumn) + rows * def.GetSlotSize(def.LayoutEncoding());
  }
}

std::unique_ptr<TDozoRamColumn> CreateColumn(TDozoFieldDef& def, int32_t rowCount, uint8_t encoding) {
  const uint8_t t = def.DataType & DozoTypeMask;
  switch (ColumnKindOf(def, encoding)) {
    case TDozoColumnKind::None: return nullptr;
    case TDozoColumnKind::String: return std::make_unique<TDozoStringColumn>(def, rowCount, encoding);
    case TDozoColumnKind::WideString: return std::make_unique<TDozoWideStringColumn>(def, rowCount, encoding);
    case TDozoColumnKind::Binary:
      if (def.Indexed()) return std::make_unique<TDozoIndexedBinaryColumn>(def, rowCount, encoding);
      return std::make_unique<TDozoBinaryColumn>(def, rowCount, encoding);
    case TDozoColumnKind::Indexed: return std::make_unique<TDozoIndexedStringColumn>(def, rowCount, encoding);
    case TDozoColumnKind::IndexedWide: return std::make_unique<TDozoIndexedWideStringColumn>(def, rowCount, encoding);
    case TDozoColumnKind::IndexedUtf8: return std::make_unique<TDozoIndexedUTF8StringColumn>(def, rowCount, encoding);
    case TDozoColumnKind::MultiValue:
      switch (t) {
        case dzMvString: return std::make_unique<TDozoMvStringColumn>(def, rowCount, encoding);
        case dzMvWideString: return std::make_unique<TDozoMvWideStringColumn>(def, rowCount, encoding);
        case dzMvInteger: return std::make_unique<TDozoMvInt32Column>(def, rowCount, encoding);
        case dzMvInt64: return std::make_unique<TDozoMvInt64Column>(def, rowCount, encoding);
        case dzMvFloat: return std::make_unique<TDozoMvDoubleColumn>(def, rowCount, encoding);
        case dzMvDate: return std::make_unique<TDozoMvDateColumn>(def, rowCount, encoding);
        case dzMvTime: return std::make_unique<TDozoMvTimeColumn>(def, rowCount, encoding);
        default: return std::make_unique<TDozoMvDateTimeColumn>(def, rowCount, encoding);
      }
    case TDozoColumnKind::Fixed:
      switch (t) {
        case dzInteger: return std::make_unique<TDozoInt32Column>(def, rowCount, encoding);
        case dzInt64: return std::make_unique<TDozoInt64Column>(def, rowCount, encoding);
        case dzFloat: return std::make_unique<TDozoDoubleColumn>(def, rowCount, encoding);
        case dzCurrency: return std::make_unique<TDozoCurrencyColumn>(def, rowCount, encoding);
        case dzDate: return std::make_unique<TDozoDateColumn>(def, rowCount, encoding);
        case dzTime: return std::make_unique<TDozoTimeColumn>(def, rowCount, encoding);
        case dzDateTime: return std::make_unique<TDozoDateTimeColumn>(def, rowCount, encoding);
        default: return std::make_unique<TDozoBooleanColumn>(def, rowCount, encoding);
      }
  }
  return nullptr;
}

// ---- the column set ----------------------------------------------------------------------------

// The writer's probe: memory available without swapping, page cache included (the free pages
// alone fall to nearly nothing on a machine whose memory holds cached files).
uint64_t TDozoColumnSet::SystemFreeMemory() { return AvailablePhysicalMemory(); }

TDozoColumnSet::TDozoColumnSet(TDozoReader& reader, TMemoryProbe probe)
    : reader_(reader), probe_(probe ? std::move(probe) : TMemoryProbe(&SystemFreeMemory)) {}

TDozoColumnSet::~TDozoColumnSet() = default;

TDozoColumnSet::TSlice& TDozoColumnSet::Slice(int32_t field) {
  const size_t n = static_cast<size_t>(reader_.GetFieldCount());
  if (slices_.size() < n) slices_.resize(n);
  return slices_[static_cast<size_t>(field)];
}

int32_t TDozoColumnSet::RefCount(int32_t field) const {
  if (field < 0 || static_cast<size_t>(field) >= slices_.size()) return 0;
  return slices_[static_cast<size_t>(field)].Refs;
}

int64_t TDozoColumnSet::GetAvailableMemory() const {
  const uint64_t free = probe_();
  return free > static_cast<uint64_t>(kMemoryReserve) ? static_cast<int64_t>(free - kMemoryReserve) : 0;
}

void TDozoColumnSet::CheckFields(std::span<const int32_t> fields) const {
  const int32_t n = reader_.GetFieldCount();
  for (int32_t f : fields)
    if (f < 0 || f >= n)
      throw ERangeError("Field index " + std::to_string(f) + " out of range (" + std::to_string(n) + " fields)");
}

std::vector<int32_t> TDozoColumnSet::Expand(std::span<const int32_t> fields) const {
  TDozoFieldDefList& defs = reader_.FieldDefs();
  const int32_t n = defs.Count();
  std::vector<uint8_t> wanted(static_cast<size_t>(n), 0);
  std::vector<int32_t> pending(fields.begin(), fields.end());
  std::vector<uint8_t> visited(static_cast<size_t>(n), 0);
  while (!pending.empty()) {
    const int32_t f = pending.back();
    pending.pop_back();
    if (visited[static_cast<size_t>(f)]) continue;
    visited[static_cast<size_t>(f)] = 1;
    TDozoFieldDef* def = defs[f];
    if (!def->Calculated()) {
      wanted[static_cast<size_t>(f)] = 1;
      continue;
    }
    // The fields the formula uses, through calculated fields to the stored ones.
    for (int32_t g = 0; g < n; ++g)
      if (g != f && def->DependsOn(*defs[g])) pending.push_back(g);
  }
  std::vector<int32_t> out;
  for (int32_t f = 0; f < n; ++f)
    if (wanted[static_cast<size_t>(f)]) out.push_back(f);
  return out;
}

void TDozoColumnSet::FreeColumn(int32_t field) {
  TSlice& s = Slice(field);
  s.Column.reset();
}

void TDozoColumnSet::ReleaseMemory(int64_t needed, bool alsoSideStructures) {
  const int32_t n = reader_.GetFieldCount();
  for (int32_t f = 0; f < n; ++f) {
    TSlice& s = Slice(f);
    if (!s.Column || s.Refs != 0) continue;
    if (needed < GetAvailableMemory()) return;
    FreeColumn(f);
  }
  if (!alsoSideStructures) return;
  TDozoFieldDefList& defs = reader_.FieldDefs();
  for (int pass = 0; pass < 3; ++pass) {
    for (int32_t f = 0; f < n; ++f) {
      if (Slice(f).Refs != 0) continue;
      if (needed < GetAvailableMemory()) return;
      TDozoFieldDef& d = *defs[f];
      if (pass == 0 && d.MvContainer.Loaded) d.FreeMvContainer();
      if (pass == 1 && d.ValueDict.Loaded) d.FreeValueDictionary();
      if (pass == 2 && d.LinkDict.Loaded) d.FreeLinkDictionary();
    }
  }
}

int64_t TDozoColumnSet::GetUnloadedSideDataSize() const {
  int64_t total = 0;
  for (const auto& d : reader_.FieldDefs()) {
    if (d->ValueDict.Open() && !d->ValueDict.Loaded && (d->DataType & DozoTypeMask) != dzBinary)
      total += static_cast<int64_t>(d->ValueDict.DataSize);
    if (d->LinkDict.Open() && !d->LinkDict.Loaded) total += static_cast<int64_t>(d->LinkDict.DataSize);
    if (d->MvContainer.Open() && !d->MvContainer.Loaded) total += static_cast<int64_t>(d->MvContainer.DataSize);
  }
  return total;
}

void TDozoColumnSet::LoadColumnData() {
  std::lock_guard<TCriticalSection> lock(reader_.Lock());
  for (const auto& d : reader_.FieldDefs()) {
    if (d->LinkDict.Open() && !d->LinkDict.Loaded &&
        static_cast<int64_t>(d->LinkDict.DataSize) < GetAvailableMemory())
      d->LoadLinkDictionary();
    if (d->ValueDict.Open() && !d->ValueDict.Loaded && (d->DataType & DozoTypeMask) != dzBinary &&
        static_cast<int64_t>(d->ValueDict.DataSize) < GetAvailableMemory())
      d->LoadValueDictionary();
    if (d->MvContainer.Open() && !d->MvContainer.Loaded && d->MvContainer.DataSize > 0 &&
        static_cast<int64_t>(d->MvContainer.DataSize) < GetAvailableMemory())
      d->LoadMvContainer();
  }
}

void TDozoColumnSet::LoadColumns(std::span<const int32_t> fields) {
  bool made = false;
  {
    std::unique_lock<TCriticalSection> lock(reader_.Lock());
    CheckFields(fields);
    TDozoFieldDefList& defs = reader_.FieldDefs();
    const uint8_t enc = reader_.Encoding();
    std::vector<int32_t> collect;
    for (int32_t f : Expand(fields))
      if (!Slice(f).Column && ColumnKindOf(*defs[f], enc) != TDozoColumnKind::None) collect.push_back(f);
    if (collect.empty()) return;
    const int32_t rows = reader_.GetRecordCount();
    ReportProgress(&reader_, u"Column slices loading------->");
    if (OnProgressStart) OnProgressStart(&reader_, "Column slices loading", rows);
    struct TProgressEnd {
      TDozoColumnSet& s;
      ~TProgressEnd() {
        if (s.OnProgressEnd) s.OnProgressEnd(&s.reader_, 0);  // the position of the end is always 0
      }
    } progressEnd{*this};
    for (int32_t f : collect) ++Slice(f).Refs;
    try {
      if (GetAvailableMemory() == 0) ReleaseMemory(0, false);
      int64_t need = 0;
      for (int32_t f : collect) {
        TDozoFieldDef& d = *defs[f];
        need += static_cast<int64_t>(ColumnMemorySize(d, enc, rows)) +
                static_cast<int64_t>(std::max<size_t>(4092, Slice(f).LastTextVolume));
        if ((d.DataType & DozoTypeMask) == dzBinary && d.ValueDict.Open())
          need += static_cast<int64_t>(d.ValueDict.DataSize);
      }
      ReleaseMemory(need, true);
      for (int32_t f : collect) {
        TDozoFieldDef& d = *defs[f];
        auto col = CreateColumn(d, rows, enc);
        if (auto* vs = dynamic_cast<TDozoVariableSizeColumn*>(col.get())) vs->ReserveBlock(Slice(f).LastTextVolume);
        const uint8_t t = d.DataType & DozoTypeMask;
        if (d.Indexed() && t != dzBinary && d.ValueDict.Open() && !d.ValueDict.Loaded) d.LoadValueDictionary();
        if (IsMultiValueDozoType(t) && d.MvContainer.Open() && !d.MvContainer.Loaded) d.LoadMvContainer();
        col->SetSource(nullptr, d.RecordOffset);
        Slice(f).Column = std::move(col);
      }
      for (int32_t j = 0; j < rows; ++j) {
        TDozoRowGuard row = reader_.GetRowBuffer(j);
        for (int32_t f : collect) Slice(f).Column->ReadRow(j, row.Bytes());
        if (OnProgressStep) OnProgressStep(&reader_, j);
      }
    } catch (...) {
      // A failed load leaves no half-filled column and no reference behind.
      for (int32_t f : collect) {
        TSlice& s = Slice(f);
        s.Column.reset();
        if (s.Refs > 0) --s.Refs;
      }
      throw;
    }
    for (int32_t f : collect)
      if (auto* vs = dynamic_cast<TDozoVariableSizeColumn*>(Slice(f).Column.get())) Slice(f).LastTextVolume = vs->PoolTotal();
    ReportProgress(&reader_, u"------->Column slices loaded");
    made = true;
  }
  if (made && reader_.OnColumnsLoaded) reader_.OnColumnsLoaded(&reader_);
}

void TDozoColumnSet::UnloadColumns(std::span<const int32_t> fields) {
  {
    std::lock_guard<TCriticalSection> lock(reader_.Lock());
    CheckFields(fields);
    for (int32_t f : Expand(fields)) {
      TSlice& s = Slice(f);
      if (!s.Column) continue;
      if (s.Refs > 0) --s.Refs;
      if (GetAvailableMemory() == 0 && s.Refs == 0) FreeColumn(f);
    }
    ReleaseMemory(GetUnloadedSideDataSize(), false);
    TDozoFieldDefList& defs = reader_.FieldDefs();
    for (int32_t f : fields) {
      if (GetAvailableMemory() != 0) break;
      // Reads of a column go through its field definition, so a column still referenced falls
      // back to the file for entries whose copy is freed here.
      defs[f]->FreeValueDictionary();
      defs[f]->FreeLinkDictionary();
    }
  }
  LoadColumnData();
}

int32_t TDozoColumnSet::GetMaxDataSize(int32_t field) {
  const int32_t f[1] = {field};
  CheckFields(f);
  TDozoFieldDef& d = *reader_.FieldDefs()[field];
  const uint8_t t = d.DataType & DozoTypeMask;
  if (t != dzString && t != dzWideString && t != dzMvString && t != dzMvWideString)
    return static_cast<int32_t>(d.GetSlotSize(d.LayoutEncoding()));
  LoadColumns(f);
  struct TUnload {
    TDozoColumnSet& s;
    const int32_t* f;
    ~TUnload() {
      try {
        s.UnloadColumns(std::span<const int32_t>(f, 1));
      } catch (...) {
      }
    }
  } unload{*this, f};
  std::lock_guard<TCriticalSection> lock(reader_.Lock());
  const int32_t rows = reader_.GetRecordCount();
  int32_t m = 0;
  if (!d.Calculated()) {
    if (TDozoRamColumn* c = Column(field)) return c->MaxTextSize();
  }
  for (int32_t r = 0; r < rows; ++r) {
    switch (t) {
      case dzString: m = std::max<int32_t>(m, static_cast<int32_t>(reader_.GetAsString(r, field).size())); break;
      case dzWideString: {
        const TDozoVariant v = reader_.GetValue(r, field, WholeValuePosition);
        m = std::max<int32_t>(m, static_cast<int32_t>(DozoVariantToWideStr(v, u",").size() * 2));
        break;
      }
      default: {
        const int32_t n = reader_.GetValueCount(r, field);
        for (int32_t i = 0; i < n; ++i) {
          if (t == dzMvString) {
            m = std::max<int32_t>(m, static_cast<int32_t>(reader_.GetItemAsString(r, field, i).size()));
          } else {
            const TDozoVariant v = reader_.GetValue(r, field, TobMvPosition{0, i});
            m = std::max<int32_t>(m, static_cast<int32_t>(DozoVariantToWideStr(v, u",").size() * 2));
          }
        }
      }
    }
  }
  return m;
}

}  // namespace dozo
