#pragma once
// Field definitions of a data file and the raw access to their values: TDozoFieldDef reads one
// field's slot out of a row, its dictionary entries and its multi-value container (in memory or
// through the file's stream); TDozoFieldDefList lays out the fixed row slots; TDozoColumn is the
// base of the in-memory columns; TDozoMemoryStream is a read-only stream over one binary value.
//
// A row is passed as a span from the row's first slot byte to the end of the row's bytes (for
// chained rows that includes the row's variable data). Every read is checked against its row,
// dictionary data area or container: a read outside raises EDozoException naming the field and
// the offset.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "OB_CONSTS.h"
#include "OB_Function.h"
#include "RtlStreams.h"
#include "RtlStrings.h"
#include "RtlVariant.h"
#include "SRF_Format.h"
#include "SRF_Types.h"

namespace dozo {

class TobLocality;

// One side structure of a field (value dictionary, link dictionary or multi-value container):
// where its data area lies, the stream it is read from (not owned), and the in-memory copy of the
// data area when one was loaded.
struct TDozoSideArea {
  uint64_t DataBase = 0;  // absolute position of the data area in Stream
  uint64_t DataSize = 0;
  TStream* Stream = nullptr;
  std::vector<uint8_t> Copy;
  bool Loaded = false;
  uint32_t Version = 0;     // block version
  uint32_t EntryCount = 0;  // dictionaries of version 2 and up
  // Bit i: an entry starts at offset i (found on the first reference, for entries of
  // StartsPrefix bytes before their data).
  std::vector<uint64_t> Starts;
  size_t StartsPrefix = 0;

  bool Open() const { return Stream != nullptr || Loaded; }
};

// Resets a value to null of the given type for reuse, keeping the capacity of its strings.
void ResetDozoValue(TDozoVariant& out, uint8_t type);

class TDozoFieldDef {
 public:
  TDozoFieldDef(const AnsiString& name, int32_t index, uint8_t dataType);
  virtual ~TDozoFieldDef();
  TDozoFieldDef(const TDozoFieldDef&) = delete;
  TDozoFieldDef& operator=(const TDozoFieldDef&) = delete;

  // Same name, index, type, links flag, record offset, formula text, a clone of the formula, and
  // what Assign copies.
  virtual std::unique_ptr<TDozoFieldDef> Clone() const;
  // DisplayName, ColumnFlag2, LinkedViewColumn, MvSeparator, and the links flag through SetHasLinks.
  void Assign(const TDozoFieldDef& other);

  AnsiString Name;
  AnsiString MvSeparator = ",";
  WideString DisplayName;
  int32_t Index = 0;
  int32_t RecordOffset = -1;
  bool ColumnFlag2 = false;
  bool LinkedViewColumn = false;
  bool LinksIndexed = false;
  uint8_t DataType = 0;
  int8_t MvMode = -1;  // 1 for codes 11..21, -1 otherwise (the reader also uses 0)
  uint8_t DisplayKind = 0;
  WideString FormulaText;
  TobFunctionPtr Formula;

  TDozoSideArea ValueDict;
  TDozoSideArea LinkDict;
  TDozoSideArea MvContainer;

  bool Indexed() const { return indexed_; }
  // Switching off for codes 18..20 raises EDozoException "Field "<Name>" must be indexed".
  void SetIndexed(bool value);
  bool HasLinks() const { return hasLinks_; }
  // Changes the flag, unless the field is calculated and the value is true.
  virtual void SetHasLinks(bool value);
  bool Calculated() const { return calculated_; }
  // Calculated := the text is not empty.
  void SetFormulaText(const WideString& text);
  // Null does nothing; otherwise takes the function, Calculated := true, and the type, the
  // multi-value mode and the display kind come from the function.
  void SetFormula(TobFunctionPtr function);

  TFieldType GetFieldType() const;
  uint32_t GetSlotSize(uint8_t encoding) const;
  // The encoding the field was laid out with (TDozoFieldDefList::CalcRecordOffsets).
  uint8_t LayoutEncoding() const { return encoding_; }
  void SetLayoutEncoding(uint8_t encoding) { encoding_ = encoding; }
  // Offset of the link part within the row.
  size_t LinkPartOffset() const;

  // True when the formula reads the other field (a field term with its index).
  bool DependsOn(const TDozoFieldDef& other) const;

  // ---- side structures ----------------------------------------------------------------------
  // Read and check the block header at position (restoring the stream's position) and remember
  // where its data lies. A type that cannot carry the structure is refused with
  // EDozoIncorrectHeader naming the field.
  void OpenValueDictionary(TStream& stream, uint64_t position);
  void OpenLinkDictionary(TStream& stream, uint64_t position);
  void OpenMvContainer(TStream& stream, uint64_t position);
  // Copy the whole data area into memory once (the container loader does nothing for calculated
  // fields); Free releases the copy.
  void LoadValueDictionary();
  void LoadLinkDictionary();
  void LoadMvContainer();
  void FreeValueDictionary();
  void FreeLinkDictionary();
  void FreeMvContainer();

  // ---- raw slot reads (row: from the first slot byte) ---------------------------------------
  int32_t ReadInt32(std::span<const uint8_t> row) const;
  int64_t ReadInt64(std::span<const uint8_t> row) const;
  double ReadDouble(std::span<const uint8_t> row) const;
  TCurrencySlot ReadCurrencySlot(std::span<const uint8_t> row) const;
  TDateSlot ReadDateSlot(std::span<const uint8_t> row) const;
  TTimeSlot ReadTimeSlot(std::span<const uint8_t> row) const;
  TDateTimeSlot ReadDateTimeSlot(std::span<const uint8_t> row) const;
  uint8_t ReadBoolean(std::span<const uint8_t> row) const;
  // The uint16 length at the slot start (plain strings and binaries).
  uint16_t ReadLength(std::span<const uint8_t> row) const;
  // The dictionary reference of an indexed field.
  uint32_t ReadReference(std::span<const uint8_t> row) const;
  // Plain: the byte after the length; indexed: the kind of the entry (0 for a null reference).
  uint8_t ReadBlobKind(std::span<const uint8_t> row);
  // The bytes of a plain string or binary inside the row.
  std::span<const uint8_t> ReadPlainData(std::span<const uint8_t> row) const;
  // The byte-order flag of a plain type-8 slot in encoding 4.
  uint8_t ReadWideFlag(std::span<const uint8_t> row) const;
  // The bytes of the row's binary value (plain or from the binary dictionary).
  std::vector<uint8_t> ReadBinary(std::span<const uint8_t> row);

  // ---- values -------------------------------------------------------------------------------
  AnsiString GetAsString(std::span<const uint8_t> row, uint8_t encoding);
  Variant GetAsVariant(std::span<const uint8_t> row, uint8_t encoding);
  // IsNull and the value; the DataType of the result is the field's type (the item type for a
  // multi-value read at one item).
  void ReadValue(std::span<const uint8_t> row, const TobMvPosition& position, TDozoVariant& out,
                 uint8_t encoding);
  bool IsNull(std::span<const uint8_t> row);
  bool HasLinkText(std::span<const uint8_t> row) const;
  AnsiString GetLinkText(std::span<const uint8_t> row);
  WideString ReadWideString(std::span<const uint8_t> row, uint8_t encoding);
  AnsiString ReadAnsiString(std::span<const uint8_t> row);
  // ReadAnsiString's bytes in place: valid until the next read of this field or the row.
  std::string_view ReadAnsiStringView(std::span<const uint8_t> row);
  // Entries of the value dictionary: the empty text for the null reference.
  AnsiString DictAnsiString(uint32_t reference);
  WideString DictWideString(uint32_t reference);
  // A value dictionary entry as UTF-8 (wide strings of a UTF-8 file, item kind 20).
  Utf8String DictUtf8String(uint32_t reference);

  // ---- multi-values -------------------------------------------------------------------------
  uint32_t ReadMvOffset(std::span<const uint8_t> row) const;
  uint16_t GetMvCount(std::span<const uint8_t> row);
  size_t MvItemOffset(uint32_t n) const;
  uint8_t MvItemSize() const { return DozoMvItemSize(DataType); }
  AnsiString GetMvItemAsString(std::span<const uint8_t> row, uint32_t n);
  Variant GetMvItemAsVariant(std::span<const uint8_t> row, uint32_t n);
  // By container offset. Position mode 0: the item at ItemIndex; mode 1 and the whole-value mode
  // 255: every item (texts joined with MvSeparator); any other mode nothing.
  AnsiString GetMvAsString(uint32_t offset, const TobMvPosition& position);
  void GetMvAsDozoVariant(uint32_t offset, TDozoVariant& out, const TobMvPosition& position);
  Variant GetMvAsVariant(uint32_t offset);
  WideString GetMvDisplayText(uint32_t offset, const TobMvPosition& position, const TobLocality& locality,
                              const TobFormatRec& format);
  WideString GetMvItemDisplayText(uint32_t offset, uint32_t n, const TobLocality& locality,
                                  const TobFormatRec& format);
  // The value at the container offset: its count and items (valid until the next load). The null
  // offset gives count 0.
  TDozoMvValue LoadMvValue(uint32_t offset);
  // How many times the container was read from its stream (a repeated read of the same value is
  // served from the item buffer).
  uint64_t MvStreamReads() const { return mvStreamReads_; }

 protected:
  using TReadValueProc = void (TDozoFieldDef::*)(std::span<const uint8_t>, const TobMvPosition&, TDozoVariant&,
                                                 uint8_t);
  // The per-type reader chosen at construction.
  TReadValueProc ReadValueProc = nullptr;

 private:
  void ChooseReader();
  void ReadSingle(std::span<const uint8_t> row, const TobMvPosition& pos, TDozoVariant& out, uint8_t encoding);
  void ReadMulti(std::span<const uint8_t> row, const TobMvPosition& pos, TDozoVariant& out, uint8_t encoding);
  std::span<const uint8_t> Slot(std::span<const uint8_t> row, size_t size) const;
  std::span<const uint8_t> Entry(TDozoSideArea& area, uint32_t reference, size_t prefix, std::string_view what,
                                 std::vector<uint8_t>& scratch);
  void LoadArea(TDozoSideArea& area, std::string_view what);
  // Walks the entries of a dictionary once and marks where each starts.
  static void FindEntryStarts(TDozoSideArea& area, size_t prefix);
  void FillMvItem(const TDozoMvValue& v, uint32_t n, TDozoMvVariant& item);
  AnsiString MvItemText(const TDozoMvValue& v, uint32_t n);
  Variant MvItemVariant(const TDozoMvValue& v, uint32_t n);
  WideString MvItemDisplay(const TDozoMvValue& v, uint32_t n, const TobLocality& locality, const TobFormatRec& format);
  [[noreturn]] void OutOfRange(std::string_view what, uint64_t offset, uint64_t size) const;

  bool indexed_ = false;
  bool hasLinks_ = false;
  bool calculated_ = false;
  uint8_t encoding_ = deUtf16LE;
  // The item buffer of the last multi-value read from the stream.
  std::vector<uint8_t> mvBuffer_;
  uint32_t mvLoadedOffset_ = DozoNullReference;
  uint16_t mvLoadedCount_ = 0;
  uint64_t mvStreamReads_ = 0;
  std::vector<uint8_t> scratch_;
};

// The field definitions of one file, in file order; owns them.
class TDozoFieldDefList {
 public:
  TDozoFieldDef* Add(std::unique_ptr<TDozoFieldDef> def);
  // EListError "List index out of bounds (<i>)" outside 0..Count-1.
  TDozoFieldDef* GetItem(int32_t index) const;
  TDozoFieldDef* operator[](int32_t index) const { return GetItem(index); }
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  void Clear() { items_.clear(); }
  // Each field's RecordOffset := the sum of the slot sizes before it; returns the row size.
  uint32_t CalcRecordOffsets(uint8_t encoding);

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<std::unique_ptr<TDozoFieldDef>> items_;
};

// A read-only stream over the bytes of one row's plain binary value; nothing is copied, so the
// row must outlive it. Writes write nothing.
class TDozoMemoryStream : public TStream {
 public:
  TDozoMemoryStream(const TDozoFieldDef& field, std::span<const uint8_t> row);
  explicit TDozoMemoryStream(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override { return 0; }
  int64_t Seek(int64_t offset, int origin) override;
  int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }
  void SetSize(int64_t newSize) override {}
  std::span<const uint8_t> Bytes() const { return bytes_; }

 private:
  std::span<const uint8_t> bytes_;
  int64_t pos_ = 0;
};

// Base of the in-memory columns: the source stream and the offset of the field's slot in a row,
// and five accessor hooks (value as typed value, two left unset, as Variant, as text).
class TDozoColumn {
 public:
  TDozoColumn() = default;
  virtual ~TDozoColumn() = default;
  TDozoColumn(const TDozoColumn&) = delete;
  TDozoColumn& operator=(const TDozoColumn&) = delete;

  virtual void SetSource(TStream* stream, int32_t recordOffset);
  virtual AnsiString GetAsString(int32_t row) { return {}; }
  // Bytes held; the object itself in the base.
  virtual size_t MemorySize() const { return sizeof(*this); }
  // Reads exactly count bytes from the source or raises EDozoException "Dozo reader could not
  // read %d bytes (see TDozoColumn.ReadToBuffer)".
  void ReadToBuffer(void* buffer, int32_t count);

  TStream* Source() const { return source_; }
  int32_t RecordOffset() const { return recordOffset_; }

  std::function<void(int32_t row, TDozoVariant& out)> GetDozoValueHook = [](int32_t, TDozoVariant& out) {
    out.IsNull = true;
  };
  std::function<void(int32_t row)> Hook2;
  std::function<void(int32_t row)> Hook3;
  std::function<Variant(int32_t row)> GetVariantHook = [](int32_t) { return Variant::Null(); };
  std::function<AnsiString(int32_t row)> GetTextHook = [](int32_t) { return AnsiString(); };

 protected:
  TStream* source_ = nullptr;
  int32_t recordOffset_ = -1;
};

}  // namespace dozo
