#pragma once
// The data-file reader: opens a ".dozo" file read-only and serves its cells through the storage
// interface. It reads the header and the header extension (opening the side structures as their
// entries come), compiles the formulas of calculated fields once, indexes the rows (chained rows
// are walked once), reads rows in place from a view of its own file (or, on a caller's stream,
// keeps the last 20 rows read in a cache), and answers every cell operation
// under one re-entrant lock, because grid worker threads share a reader with the UI thread.
//
// The reader never shows anything: the questions and messages of opening a file go to the
// caller's TDozoReaderDialogs (answered "No" / not shown when unassigned).
//
// Everything read from the file is checked before it is used: counts against the file size, row
// chains for strictly increasing links inside the file, every slot, reference and length against
// the bytes it addresses. A bad file raises EDozoException (or a subclass) naming what is wrong.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "GuiGraphic.h"
#include "OB_BatchEval.h"
#include "OB_Storage.h"
#include "SRF_FieldDefs.h"
#include "SRF_Funcs.h"
#include "SRF_Types.h"
#include "Synchro.h"
#include "TypedTrees.h"

namespace dozo {

class TDozoReader;

// Progress notifications of opening (any may be unassigned).
using TDozoProgressStart = std::function<void(void* sender, const AnsiString& caption, int64_t max)>;
using TDozoProgressStep = std::function<void(void* sender, int32_t position)>;
using TDozoProgressEnd = std::function<void(void* sender, int32_t position)>;
using TDozoNotify = std::function<void(void* sender)>;

// The caller's answers to the reader's questions and its error display. Ask gets the question
// text and answers Yes (true) or No; ShowError shows a message box with the text.
struct TDozoReaderDialogs {
  std::function<bool(const WideString& question)> Ask;
  std::function<void(const WideString& message)> ShowError;
};

// The abstract formula-text parser that the reader tries first (the XML form of function trees).
class TDozoFuncParser {
 public:
  virtual ~TDozoFuncParser() = default;
  // A function tree for the text, or null when the text is not of the parser's form.
  virtual TobFunctionPtr Parse(TDozoReader& reader, const AnsiString& text) = 0;
};

// The parser the reader consults; null while none is installed (the reader then goes straight to
// the expression parser). Set at start-up, before any reader is opened.
TDozoFuncParser* GetDozoFuncParser();
void SetDozoFuncParser(TDozoFuncParser* parser);

// The row-number-to-slot map of the row cache.
class TRAMRecNode : public TIntNode {
 public:
  int32_t SlotIndex = -1;
};
class TRAMRecsTree : public TIntTree {
 public:
  TRAMRecsTree();
  TRAMRecNode* FindRow(int32_t row) const { return static_cast<TRAMRecNode*>(Find(row)); }
  TRAMRecNode* AddRow(int32_t row) { return static_cast<TRAMRecNode*>(Add(row)); }
  static void CopyRecNode(const TAVLTree& tree, const TAVLNode& source, TAVLNode& destination);
};

// A row's bytes (a copy) together with the reader's lock: no other thread uses the reader while
// the guard lives, and the bytes stay valid whatever this thread reads meanwhile.
class TDozoRowGuard {
 public:
  // Takes over a lock the caller holds.
  TDozoRowGuard(TCriticalSection& lock, std::span<const uint8_t> bytes, std::adopt_lock_t)
      : lock_(lock, std::adopt_lock), bytes_(bytes.begin(), bytes.end()) {}
  TDozoRowGuard(TDozoRowGuard&&) = default;
  TDozoRowGuard(const TDozoRowGuard&) = delete;
  TDozoRowGuard& operator=(const TDozoRowGuard&) = delete;
  std::span<const uint8_t> Bytes() const { return bytes_; }
  const uint8_t* Data() const { return bytes_.data(); }
  size_t Size() const { return bytes_.size(); }

 private:
  std::unique_lock<TCriticalSection> lock_;
  std::vector<uint8_t> bytes_;
};

// The stored text of a wide-string cell: UTF-8 bytes (IsUtf8, Length in bytes) or UTF-16 code
// units (Length in code units). A copy, so it stays valid after the lock is released.
struct TDozoWideTextBuffer {
  bool IsUtf8 = false;
  int32_t Length = 0;
  Utf8String Utf8;
  WideString Wide;
};

class TDozoColumnSet;
class TDozoRamColumn;

class TDozoReader : public TobDataStorage, public IDozoFieldDefSource {
 public:
  // A reader on an open stream that it does not own; opens it.
  TDozoReader(TStream* stream, TDozoProgressStart onProgressStart = {}, TDozoProgressStep onProgressStep = {},
              TDozoProgressEnd onProgressEnd = {}, TDozoReaderDialogs dialogs = {});
  // A reader on a file that it opens itself (read, deny write).
  static std::unique_ptr<TDozoReader> CreateFromFile(const WideString& fileName, TDozoProgressStart onProgressStart = {},
                                                     TDozoProgressStep onProgressStep = {},
                                                     TDozoProgressEnd onProgressEnd = {},
                                                     TDozoReaderDialogs dialogs = {});
  // A second reader on the file of an open reader (for another thread). A fixed-row source is
  // opened again from its file name; a chained-row source lends its row index (shared) and
  // clones of its field definitions, and the copy opens the file on a stream of its own.
  static std::unique_ptr<TDozoReader> CreateCopy(TDozoReader& source, TDozoProgressStart onProgressStart = {},
                                                 TDozoProgressStep onProgressStep = {},
                                                 TDozoProgressEnd onProgressEnd = {}, TDozoReaderDialogs dialogs = {});
  ~TDozoReader() override;

  // (Re)opens the data file from a cleared reader. A failure leaves the owned stream closed.
  virtual void Open();
  // True when the file can be read and starts with "DOZO"; never raises.
  static bool IsDozoFile(const WideString& fileName);

  // ---- state -------------------------------------------------------------------------------
  const WideString& FileName() const { return fileName_; }
  bool Indexed() const { return indexed_; }
  uint8_t Encoding() const { return encoding_; }
  const TobFileInfo& FileInfo() const { return fileInfo_; }
  TDozoFieldDefList& FieldDefs() { return fieldDefs_; }
  const TDozoFieldDef* GetFieldDef(int32_t field) const override { return fieldDefs_.GetItem(field); }
  uint64_t RowAreaStart() const { return rowAreaStart_; }
  uint32_t RowSlotSize() const { return rowSlotSize_; }
  uint32_t MaxRowSize() const { return maxRowSize_; }
  int32_t RowCacheSlots() const { return static_cast<int32_t>(slots_.size()); }
  // The row a cache slot holds (-1 for none), for tests of the eviction order.
  int32_t CachedRow(int32_t slot) const;
  TDozoNotify OnColumnsLoaded;
  // The reader's re-entrant lock, for work that spans many reads (the column slices).
  TCriticalSection& Lock() const { return lock_; }

  // ---- in-memory columns ---------------------------------------------------------------------
  // Reference-counted loads within the memory budget (free physical memory less 5,000,000
  // bytes); while a stored field's column is loaded its cells are read from memory.
  // OnColumnsLoaded fires after the lock is released.
  void LoadColumns(std::span<const int32_t> fields);
  void UnloadColumns(std::span<const int32_t> fields);
  int32_t GetMaxDataSize(int32_t field);
  // The column set (created on first use); tests give it their own memory probe.
  TDozoColumnSet& Columns();

  // ---- storage interface -------------------------------------------------------------------
  int32_t GetRecordCount() override;
  int32_t GetFieldCount() override;
  uint8_t GetDozoType(int32_t field) override;
  TFieldType GetFieldType(int32_t field) override;
  void SetFieldType(int32_t field, TFieldType fieldType) override {}
  uint8_t GetFieldDisplayKind(int32_t field) override;
  int32_t GetFieldSize(int32_t field) override;
  void SetFieldSize(int32_t field, int32_t size) override;
  int32_t GetValueCount(int32_t row, int32_t field) override;
  AnsiString GetMvSeparator(int32_t field) override;
  void SetMvSeparator(int32_t field, const AnsiString& separator) override;
  AnsiString GetItemAsString(int32_t row, int32_t field, int32_t itemIndex) override;
  Variant GetItemAsVariant(int32_t row, int32_t field, int32_t itemIndex) override;
  bool IsNull(int32_t row, int32_t field) override;
  AnsiString GetAsString(int32_t row, int32_t field) override;
  bool ReadAsString(int32_t row, int32_t field, AnsiString& text) override;
  AnsiString GetLinkText(int32_t row, int32_t field) override;
  WideString GetDisplayWideText(int32_t row, int32_t field, const TobFormatRec& format, const TobLocality& locality,
                                const TobMvPosition& position) override;
  Variant GetAsVariant(int32_t row, int32_t field) override;
  TDozoVariant GetValue(int32_t row, int32_t field, const TobMvPosition& position) override;
  AnsiString GetDisplayText(int32_t row, int32_t field, const TobFormatRec& format, const TobLocality& locality,
                            const TobMvPosition& position) override;
  AnsiString GetItemDisplayText(int32_t row, int32_t field, int32_t itemIndex, const TobFormatRec& format,
                                const TobLocality& locality) override;
  // Under one lock; a stored field's plain numbers and plain ASCII texts skip the wide round trip.
  TCellText ReadDisplayText(int32_t row, int32_t field, const TobFormatRec& format, const TobLocality& locality,
                            const TobMvPosition& position, bool wantText, AnsiString& text) override;
  void GetValueInto(int32_t row, int32_t field, const TobMvPosition& position, TDozoVariant& out) override;
  // Under one lock: from the loaded column when there is one, else from the rows.
  void ReadCells(int32_t field, int32_t firstRow, int32_t count, TobCellBatch& out) override;
  // Stored single texts of a dictionary-coded field: each cell's slot bytes (its dictionary
  // reference), whether its column is loaded or not.
  bool ReadCodes(int32_t field, int32_t firstRow, int32_t count, std::vector<uint64_t>& codes) override;

  // ---- further cell operations -------------------------------------------------------------
  // The row's bytes from its first slot byte, with the lock held for the guard's lifetime.
  TDozoRowGuard GetRowBuffer(int32_t row);
  bool HasLinkText(int32_t row, int32_t field);
  TDozoWideTextBuffer GetWideTextBuffer(int32_t row, int32_t field);
  // The field term of the formula language for a field (null for binaries and booleans).
  TobFunctionPtr CreateFieldTerm(int32_t field);

  // ---- binary cells ------------------------------------------------------------------------
  uint8_t GetBlobKind(int32_t row, int32_t field);
  // Empties a stream target (a picture is not emptied) and copies the value's bytes into it
  // when its kind is not 0.
  void ReadBlobInto(int32_t row, int32_t field, TStream& target);
  void ReadBlobInto(int32_t row, int32_t field, TGraphic& target);
  void ReadBlobInto(int32_t row, int32_t field, TPicture& target);
  // A new picture of the value's kind, filled; null for kinds without a picture class.
  std::unique_ptr<TGraphic> CreateBlobStream(int32_t row, int32_t field);
  // The stored picture's pixel size from its header; 0 when unknown, null or malformed.
  uint16_t GetImageWidth(int32_t row, int32_t field);
  uint16_t GetImageHeight(int32_t row, int32_t field);

  // Calculated fields over calculated fields nest at most this deep (each level is a nested
  // evaluation on the stack).
  static constexpr int32_t MaxFormulaChain = 32;
  // A formula may name a stored field or a calculated one whose formula is already compiled (so
  // that no formula can reach itself) and that is less than MaxFormulaChain levels deep.
  bool CanReference(int32_t field) const;
  // Identifier resolvers of the expression parser.
  TobFunctionPtr ResolveByDisplayName(const WideString& name);
  TobFunctionPtr ResolveByName(const WideString& name);

  // The evaluation callback of calculated fields: the row into record numbers, the position
  // into every other node.
  void SetValueContext(TobFunction& node);

 protected:
  struct TCopyTag {};
  TDozoReader(TCopyTag, TDozoProgressStart s, TDozoProgressStep p, TDozoProgressEnd e, TDozoReaderDialogs d);

 private:
  struct TRowIndex {
    std::vector<uint32_t> Positions;  // of the row's first slot byte
    std::vector<uint32_t> Sizes;
  };
  struct TSlot {
    int32_t Row = -1;
    std::vector<uint8_t> Bytes;
  };

  // Keeps the evaluation context of an outer evaluation across a nested one (a formula over a
  // calculated field evaluates that field's formula inside its own).
  struct TEvalScope {
    explicit TEvalScope(TDozoReader& reader) : r(reader), row(reader.curRow_), pos(reader.curPos_) { ++r.evalDepth_; }
    ~TEvalScope() {
      --r.evalDepth_;
      r.curRow_ = row;
      r.curPos_ = pos;
    }
    TDozoReader& r;
    int32_t row;
    TobMvPosition pos;
  };

  void ClearAll();
  // Opens fileName_ as the reader's own stream (and its view when it can be mapped).
  void OpenOwnFile();
  void ReadHeader();
  void ReadHeaderExtension();
  void ApplyExtEntry(TDozoExtKey key, const TDozoExtValue& value);
  void OpenIndexFile(TDozoFieldDef& def, const AnsiString& storedName);
  void CompileFormula(TDozoFieldDef& def);

  void SetIncorrectFormula(TDozoFieldDef& def);
  void MarkMultiValueFormulas();
  void BuildRowIndex();
  void WalkRowChain();
  void AllocRowCache();
  void ReadToBuffer(uint64_t position, void* buffer, uint32_t count);
  std::span<const uint8_t> RowBytes(int32_t row);
  TDozoFieldDef& Def(int32_t field);
  TDozoFieldDef& Cell(int32_t row, int32_t field);
  TobEvalCallback At(int32_t row, TobMvPosition position);
  bool IsMulti(const TDozoFieldDef& def) const { return def.MvMode == 1; }
  uint8_t ItemType(const TDozoFieldDef& def) const;
  // GetValue of a checked cell with the lock held.
  void ReadCell(TDozoFieldDef& d, int32_t row, const TobMvPosition& position, TDozoVariant& v);
  // Calculated cells.
  TDozoVariant CalcEveryItem(TDozoFieldDef& def, int32_t row);
  AnsiString FormatCalcText(TDozoFieldDef& def, int32_t row, const TobMvPosition& pos, const TobFormatRec& format,
                            const TobLocality& locality);
  // Stored display text.
  AnsiString StoredDisplayText(TDozoFieldDef& def, std::span<const uint8_t> row, const TobFormatRec& format,
                               const TobLocality& locality, const TobMvPosition& position);
  // StoredDisplayText into the caller's buffer.
  void StoredDisplayTextInto(TDozoFieldDef& def, std::span<const uint8_t> row, const TobFormatRec& format,
                             const TobLocality& locality, const TobMvPosition& position, AnsiString& text);
  TDozoVariant textValue_;  // StoredDisplayTextInto's value, kept for its buffers (under the lock)
  // Binary cells: the value's kind and bytes (a copy for dictionary fields).
  struct TBlob {
    uint8_t Kind = bkNone;
    std::vector<uint8_t> Copy;
    std::span<const uint8_t> Bytes;
  };
  TBlob LoadBlob(int32_t row, int32_t field);

  mutable TCriticalSection lock_;
  WideString fileName_;
  TStream* stream_ = nullptr;
  TStream* external_ = nullptr;  // the caller's stream, not owned
  std::unique_ptr<TStream> ownStream_;
  // A view of the reader's own file (none for a caller's stream): rows are read from it in place.
  std::unique_ptr<TReadOnlyFileMap> map_;
  std::span<const uint8_t> mapped_;
  std::vector<std::unique_ptr<TStream>> sideStreams_;  // "_index.dain" files
  std::vector<WideString> sideFiles_;                   // per field, "" for none
  int64_t fileSize_ = 0;
  TDozoFieldDefList fieldDefs_;
  uint8_t encoding_ = deUtf16LE;
  bool indexed_ = false;
  TobFileInfo fileInfo_;
  // Written only under the lock (opening, an index, closing); read without it by GetRecordCount,
  // which a dataset asks on every move and value.
  std::atomic<int32_t> recordCount_{0};
  bool rowCountSeen_ = false;
  std::shared_ptr<const TRowIndex> rowIndex_;
  uint32_t maxRowSize_ = 0;
  uint64_t rowAreaStart_ = 0;
  uint32_t rowHeaderSize_ = 4;
  uint32_t rowSlotSize_ = 0;
  std::vector<int32_t> fieldSizes_;
  // Per field: the fields its formula reads, and how many calculated fields deep that goes.
  std::vector<std::vector<int32_t>> formulaRefs_;
  std::vector<int32_t> formulaDepth_;
  std::vector<TSlot> slots_;
  int32_t currentSlot_ = -1;
  int32_t curRow_ = 0;
  TobMvPosition curPos_ = WholeValuePosition;
  int32_t evalDepth_ = 0;
  // The last node class the evaluation callback found not to be a record number.
  const TobFuncClass* positionClass_ = nullptr;
  // Per calculated field: its formula compiled for batches (null when the formula has a node the
  // batch form does not cover), the row a sequential walk reads next, and whether it was tried.
  struct TCalcBatch {
    bool Tried = false;
    std::unique_ptr<TobBatchProgram> Program;
    int32_t NextRow = -1;
  };
  std::vector<TCalcBatch> calcBatches_;
  TobBatchProgram* CalcProgram(TDozoFieldDef& d);
  // The rows of a calculated field from its program: false when it has none.
  bool ReadCalcCells(TDozoFieldDef& d, int32_t firstRow, int32_t count, TobCellBatch& out);
  // A calculated cell at the whole-value position from its program's batch (evaluating the next
  // batch when a walk in row order reaches it): false when the tree must evaluate the cell.
  bool ReadCalcCell(TDozoFieldDef& d, int32_t row, TDozoVariant& v);
  // The first slot of a field in fixed-size rows of the view for rows from firstRow, when every
  // such slot of the given size lies inside its row; null otherwise.
  const uint8_t* FixedSlots(const TDozoFieldDef& d, int32_t firstRow, size_t size) const;
  // GetValue into a value just constructed.
  void ReadFreshValue(int32_t row, int32_t field, const TobMvPosition& position, TDozoVariant& v);
  std::unique_ptr<TDozoColumnSet> columns_;
  // The loaded column of a stored field, or null.
  TDozoRamColumn* LoadedColumn(int32_t field) const;
  TDozoProgressStart onProgressStart_;
  TDozoProgressStep onProgressStep_;
  TDozoProgressEnd onProgressEnd_;
  TDozoReaderDialogs dialogs_;
};

}  // namespace dozo
