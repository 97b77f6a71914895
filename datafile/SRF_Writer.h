#pragma once
// The data-file writer: values are pushed field by field and row by row, buffered, and the
// ".dozo" file is assembled in one pass at Close (header, header extension, rows, dictionaries,
// multi-value containers).
//
// In indexed mode (the default, version 2) every string and binary goes into a per-field
// dictionary and rows have a fixed size; otherwise (version 1) rows are chained and carry their
// texts. A multi-value field that never held more than one item in a row is written as a
// single-value field of its item type; link dictionaries that stayed empty are dropped.
//
// A target file is written under a temporary name in its own folder and renamed over the target
// only when the file is complete, so a failed write leaves the previous file as it was.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OB_CONSTS.h"
#include "RtlDateTime.h"
#include "RtlStreams.h"
#include "RtlStrings.h"
#include "RtlVariant.h"
#include "SRF_FieldDefs.h"
#include "SRF_Format.h"
#include "SRF_Types.h"
#include "SRF_WriterBuffers.h"

namespace dozo {

class TGraphic;
class TDozoReader;

class TWriterDozoFieldDef : public TDozoFieldDef {
 public:
  using TDozoFieldDef::TDozoFieldDef;
  // As the base: no links on a calculated field.
  void SetHasLinks(bool value) override;
};

// Bytes of physical memory that are free for us now.
using TFreeMemoryProbe = std::function<uint64_t()>;
// MemAvailable of /proc/meminfo; a very large number when it cannot be read (never spill then).
uint64_t AvailablePhysicalMemory();

// The link text that goes with a value: nullptr (or an empty text) is no link.
using TDozoLinkText = const AnsiString*;

class TDozoWriter {
 public:
  // Below this many free bytes the row and multi-value buffers move to temporary files.
  static constexpr uint64_t LowMemoryLimit = 5'000'000;
  // Free memory is checked at the start of every this many rows.
  static constexpr int32_t MemoryCheckInterval = 1000;
  // The row and multi-value buffers also move to temporary files once they hold this many bytes
  // in memory, so that a large file is written in bounded memory whatever is free.
  static constexpr uint64_t BufferMemoryLimit = 32'000'000;

  // output: the stream that receives the file (not owned, stays open); nullptr writes FileName.
  TDozoWriter(TStream* output, uint8_t encoding);
  // The file is written when the writer is closed.
  static std::unique_ptr<TDozoWriter> CreateFile(const WideString& fileName, uint8_t encoding);
  // Closes (assembles) the file unless that was done; never raises: a failure is posted as an
  // alert and the target stays as it was.
  ~TDozoWriter();
  TDozoWriter(const TDozoWriter&) = delete;
  TDozoWriter& operator=(const TDozoWriter&) = delete;

  // Assembles the file and releases the buffers. Raises what went wrong (the previous target file
  // is left untouched). A second call does nothing.
  void Close();

  // ---- fields ------------------------------------------------------------------------------
  // A stored field; a multi-value text type (18..20) switches Indexed on. Types 14 and 21 (no
  // slot) and codes above 21 are refused.
  TWriterDozoFieldDef* AddFieldDef(const AnsiString& name, uint8_t type);
  // A calculated field (type 0, the formula text set).
  TWriterDozoFieldDef* AddFieldDef(const AnsiString& name, const WideString& formulaText);
  // Case-insensitive; -1 when absent.
  int32_t IndexOfField(std::string_view name) const;
  uint8_t GetFieldType(int32_t index) const;
  // Adds every field of an open reader (calculated ones with their formula text), with display
  // name, flags, separator and links flag.
  void CopyFieldDefs(TDozoReader& reader);
  TDozoFieldDefList& Fields() { return fields_; }
  int32_t FieldCount() const { return fields_.Count(); }

  bool Indexed() const { return indexed_; }
  void SetIndexed(bool value);
  uint8_t Encoding() const { return encoding_; }
  uint8_t EffectiveEncoding() const { return EffectiveDozoEncoding(encoding_, indexed_); }

  // Extension entries "LayoutSrc", "Creator", "Generator", "CXRate" (each when not empty), and
  // "Locale"; written before the writer's own entries, in the order of the calls.
  void SetFileInfo(const TobFileInfo& info);
  void SetLocale(const AnsiString& locale);

  // Ends the field list, prepares dictionaries and buffers and starts the first row.
  void WriteHeader();
  bool HeaderWritten() const { return headerWritten_; }
  uint32_t RowSlotSize() const { return rowSlotSize_; }

  // ---- values of the current row, one per stored field, in field order ---------------------
  void AddNull(TDozoLinkText link = nullptr);
  void AddInteger(int32_t value, TDozoLinkText link = nullptr);
  void AddInt64(int64_t value, TDozoLinkText link = nullptr);
  void AddFloat(double value, TDozoLinkText link = nullptr);
  void AddBoolean(bool value, TDozoLinkText link = nullptr);
  // The code left-trimmed, padded with blanks and cut to four characters, then the amount.
  void AddCurrency(std::string_view code, double amount, TDozoLinkText link = nullptr);
  void AddCurrencySlot(const TCurrencySlot& slot, TDozoLinkText link = nullptr);
  void AddDate(TDateTime date, TDozoLinkText link = nullptr);
  // tzSign 0: no zone; 1 "+", anything else "-".
  void AddTime(TDateTime time, uint8_t tzSign = 0, uint8_t tzHours = 0, uint8_t tzMinutes = 0,
               TDozoLinkText link = nullptr);
  void AddDateTime(TDateTime dateTime, uint8_t tzSign = 0, uint8_t tzHours = 0, uint8_t tzMinutes = 0,
                   TDozoLinkText link = nullptr);
  // An empty text is null.
  void AddString(std::string_view text, TDozoLinkText link = nullptr);
  void AddWideString(std::u16string_view text, TDozoLinkText link = nullptr);
  // Code units in big-endian order when bigEndian is set (encoding 4 stores them as they are).
  void AddWideStringFlagged(std::u16string_view text, bool bigEndian, TDozoLinkText link = nullptr);
  void AddUtf8String(std::string_view utf8, TDozoLinkText link = nullptr);
  // The stream's bytes: all of them, or from its position to the end. Kind 0, or 65,536 bytes
  // and more, is written as null.
  void AddBinary(TStream& stream, uint8_t kind, bool wholeStream, TDozoLinkText link = nullptr);
  void AddBinaryFromFile(const WideString& fileName, uint8_t kind, TDozoLinkText link = nullptr);
  // The picture saved to a memory stream; nullptr is null.
  void AddGraphic(const TGraphic* picture, uint8_t kind, TDozoLinkText link = nullptr);
  // By its DataType; multi-values by their items (empty texts dropped, none left: null).
  void AddDozoVariant(const TDozoVariant& value, TDozoLinkText link = nullptr);
  // A Variant array as a multi-value of the field's item type; an empty array is null.
  void AddVariantArray(const Variant& values, TDozoLinkText link = nullptr);

  // One value of another file with its link text: nulls as null, binaries with their bytes and
  // kind, multi-values whole, a single value into a multi-value field as one item.
  void CopyValue(TDozoReader& reader, int32_t row, int32_t field);

  // Ends the current row. Every stored field must have received its value.
  void PostRecord();
  int32_t RowCount() const { return rowCount_; }

  // ---- memory ------------------------------------------------------------------------------
  bool MemoryCheck() const { return memoryCheck_; }
  void SetMemoryCheck(bool on) { memoryCheck_ = on; }
  void SetFreeMemoryProbe(TFreeMemoryProbe probe) { probe_ = std::move(probe); }
  // True once the buffers moved to temporary files.
  bool Spilled() const { return rowStream_ && rowStream_->Spilled(); }

 private:
  enum class TDict : uint8_t { None, Ansi, Wide, Utf8, Binary };
  struct TFieldState;

  TWriterDozoFieldDef* AppendField(std::unique_ptr<TWriterDozoFieldDef> def);
  [[noreturn]] void RaiseHeaderWritten(const char* operation) const;
  [[noreturn]] void RaiseMisuse(const std::string& what) const;
  // The state of the field the next value goes to, checked against the operation's types.
  TFieldState& Current(const char* operation, std::initializer_list<uint8_t> types);
  TFieldState& CurrentAny(const char* operation);
  void StartRow();
  // Bytes the row and multi-value buffers hold in memory.
  uint64_t BufferedBytes() const;
  void Advance();
  uint8_t* SlotOf(TFieldState& f);
  void WriteLink(TFieldState& f, TDozoLinkText link, uint64_t valueEnd);
  void WriteNullValue(TFieldState& f);
  void WriteFixed(TFieldState& f, const void* bytes, size_t n, TDozoLinkText link);
  void WriteAnsiValue(TFieldState& f, std::string_view text, TDozoLinkText link);
  void WriteWideValue(TFieldState& f, std::u16string_view text, TDozoLinkText link);
  void WriteUtf8Value(TFieldState& f, std::string_view utf8, TDozoLinkText link);
  void WritePlainBytes(TFieldState& f, const void* bytes, size_t n, uint8_t flagOrKind, TDozoLinkText link);
  void WriteBinaryValue(TFieldState& f, const uint8_t* bytes, size_t n, uint8_t kind, TDozoLinkText link);
  void WriteMultiValue(TFieldState& f, const TDozoVariant& value, TDozoLinkText link);
  uint32_t AddDictText(TFieldState& f, std::string_view ansiOrUtf8, std::u16string_view wide);
  // A single value's dictionary text whose lookup waits for the end of the row (see
  // ResolveDictTexts); false when it must be looked up now (a dictionary near its limit, which
  // the lookup may have to report).
  bool DeferDictText(TFieldState& f, std::string_view ansiOrUtf8, std::u16string_view wide);
  // Looks up the row's deferred texts and puts their numbers in the row's slots.
  void ResolveDictTexts();
  void CountDictBytes(TFieldState& f, uint64_t& total, size_t entryBytes, const char* what);
  bool CheckDate(TFieldState& f, double value);
  // The one number of a type that reads back as null: written as null, with one alert per field.
  void AlertNullMarker(TFieldState& f, const std::string& value);
  void AlertCut(TFieldState& f, size_t length);
  void AlertOnce(TFieldState& f, bool& flag, const WideString& text);
  void CheckVarSpace(size_t more);

  void Assemble(TStream& out);
  // Runs the dictionaries' orderings of Assemble, on several threads when they are large.
  void RunOrderings(std::vector<std::function<void()>>& orderings) const;
  void ReleaseBuffers();

  WideString fileName_;
  TStream* output_ = nullptr;  // the caller's stream, or nullptr
  std::unique_ptr<TobDozoAuxStream> rowStream_;
  bool headerWritten_ = false;
  bool closed_ = false;
  bool indexed_ = true;
  bool hasMultiValues_ = false;
  bool memoryCheck_ = true;
  int32_t rowCount_ = 0;
  TDozoFieldDefList fields_;
  std::vector<std::unique_ptr<TFieldState>> state_;
  std::vector<uint8_t> slot_;  // the current row's fixed slots
  // The current row's deferred dictionary texts, their code units end to end in pendingAnsi_
  // or pendingWide_.
  struct TPendingText {
    TFieldState* Field;
    uint64_t Hash;
    size_t Start;
    size_t Length;
  };
  std::vector<TPendingText> pending_;
  std::string pendingAnsi_;
  std::u16string pendingWide_;
  TAuxStream var_;             // the current row's variable data (chained rows)
  // Extension entries collected before assembly, encoded then (the encoding is final only at
  // WriteHeader).
  std::vector<std::pair<TDozoExtKey, TDozoExtValue>> extEntries_;
  uint8_t encoding_ = deUtf16LE;
  uint32_t nextRowPointerSize_ = 0;
  uint32_t rowSlotSize_ = 0;
  int32_t currentField_ = 0;
  int32_t formulaCount_ = 0;
  TFreeMemoryProbe probe_;
};

}  // namespace dozo
