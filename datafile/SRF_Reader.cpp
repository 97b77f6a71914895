#include "SRF_Reader.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>
#include <string>

#include "GuiGraphic.h"
#include "OB_ExprParser.h"
#include "OB_Locale.h"
#include "OB_Util.h"
#include "SRF_RAM_Column.h"
#include "SRF_Format.h"
#include "SRF_PictureSize.h"
#include "SRF_Utils.h"
#include "qelLocale.h"

namespace dozo {

namespace {
// A reader error names the field and row it was met in; a null signal passes unchanged, and an
// error that already names its cell is not named twice.
void NameCellError(Exception& e, const TDozoFieldDefList& defs, int32_t row, int32_t field) {
  if (dynamic_cast<const EFuncIsNull*>(&e) || field < 0 || field >= defs.Count()) return;
  const WideString where = u"Field \"" + AnsiToWide(defs[field]->Name) + u"\", row " + AnsiToWide(std::to_string(row));
  if (e.Message().rfind(where, 0) == 0) return;
  WideString what = e.Message();
  if (what.empty()) what = dynamic_cast<const EIntOverflow*>(&e) ? WideString(u"integer overflow") : AnsiToWide(e.ClassName());
  e.SetMessage(where + u": " + what);
}
}  // namespace

namespace {
// Defined with the display-text reads below.
void AppendDecimal(int64_t value, AnsiString& text);

std::atomic<TDozoFuncParser*> gFuncParser{nullptr};

constexpr int32_t MaxCacheSlots = 20;

AnsiString Num(uint64_t v) { return std::to_string(v); }

// The reader's own file is read in blocks: rows of a few bytes each would otherwise cost a system
// call apiece. Read-only; the file is opened denying writes, so its size stays.
class TReadAheadStream : public TStream {
 public:
  static constexpr int32_t BlockSize = 64 * 1024;

  explicit TReadAheadStream(std::unique_ptr<TFileStream> inner)
      : inner_(std::move(inner)), size_(inner_->Size()), buffer_(BlockSize) {}

  const TFileStream& File() const { return *inner_; }

  int32_t Read(void* buffer, int32_t count) override {
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < count && pos_ < size_) {
      const int64_t want = count - done;
      if (pos_ >= bufStart_ && pos_ < bufStart_ + bufLen_) {
        const int64_t n = std::min(want, bufStart_ + bufLen_ - pos_);
        std::memcpy(out + done, buffer_.data() + (pos_ - bufStart_), static_cast<size_t>(n));
        pos_ += n;
        done += static_cast<int32_t>(n);
      } else if (want >= BlockSize) {
        inner_->SetPosition(pos_);
        const int32_t r = inner_->Read(out + done, static_cast<int32_t>(want));
        if (r <= 0) break;
        pos_ += r;
        done += r;
      } else {
        // A whole block only when reading on from the last one; a jump reads little, so that
        // rows visited in random order cost no more than their own bytes.
        const bool onward = pos_ >= bufStart_ + bufLen_ && pos_ - (bufStart_ + bufLen_) < BlockSize;
        const int32_t block = onward ? BlockSize : static_cast<int32_t>(std::max<int64_t>(want, 256));
        inner_->SetPosition(pos_);
        const int32_t r = inner_->Read(buffer_.data(), block);
        bufStart_ = pos_;
        bufLen_ = r > 0 ? r : 0;
        if (bufLen_ == 0) break;
      }
    }
    return done;
  }
  int32_t Write(const void*, int32_t) override { return 0; }
  int64_t Seek(int64_t offset, int origin) override {
    const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? pos_ : size_;
    const int64_t to = base + offset;
    if (to < 0) return inner_->Seek(to, soBeginning);  // the stream kind's own error
    pos_ = to;
    return pos_;
  }
  int64_t Size() override { return size_; }
  void SetSize(int64_t) override {}

 private:
  std::unique_ptr<TFileStream> inner_;
  int64_t size_ = 0;
  int64_t pos_ = 0;
  std::vector<uint8_t> buffer_;
  int64_t bufStart_ = 0;
  int64_t bufLen_ = 0;
};

std::unique_ptr<TReadAheadStream> OpenDataFile(const WideString& fileName) {
  return std::make_unique<TReadAheadStream>(std::make_unique<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite));
}

}  // namespace

TDozoFuncParser* GetDozoFuncParser() { return gFuncParser.load(std::memory_order_acquire); }
void SetDozoFuncParser(TDozoFuncParser* parser) { gFuncParser.store(parser, std::memory_order_release); }

// ---- row-cache tree -------------------------------------------------------------------------

TRAMRecsTree::TRAMRecsTree() {
  SetNodeClass(NodeClassOf<TRAMRecNode>());
  SetCopyHandler(&CopyRecNode);
}

void TRAMRecsTree::CopyRecNode(const TAVLTree& tree, const TAVLNode& source, TAVLNode& destination) {
  TIntTree::CopyNodeData(tree, source, destination);
  static_cast<TRAMRecNode&>(destination).SlotIndex = static_cast<const TRAMRecNode&>(source).SlotIndex;
}

// ---- construction ---------------------------------------------------------------------------

TDozoReader::TDozoReader(TCopyTag, TDozoProgressStart s, TDozoProgressStep p, TDozoProgressEnd e,
                         TDozoReaderDialogs d)
    : onProgressStart_(std::move(s)), onProgressStep_(std::move(p)), onProgressEnd_(std::move(e)),
      dialogs_(std::move(d)) {}

TDozoReader::TDozoReader(TStream* stream, TDozoProgressStart s, TDozoProgressStep p, TDozoProgressEnd e,
                         TDozoReaderDialogs d)
    : TDozoReader(TCopyTag{}, std::move(s), std::move(p), std::move(e), std::move(d)) {
  external_ = stream;
  Open();
}

std::unique_ptr<TDozoReader> TDozoReader::CreateFromFile(const WideString& fileName, TDozoProgressStart s,
                                                         TDozoProgressStep p, TDozoProgressEnd e,
                                                         TDozoReaderDialogs d) {
  std::unique_ptr<TDozoReader> r(new TDozoReader(TCopyTag{}, std::move(s), std::move(p), std::move(e), std::move(d)));
  r->fileName_ = fileName;
  r->Open();
  return r;
}

std::unique_ptr<TDozoReader> TDozoReader::CreateCopy(TDozoReader& source, TDozoProgressStart s, TDozoProgressStep p,
                                                     TDozoProgressEnd e, TDozoReaderDialogs d) {
  std::lock_guard g(source.lock_);
  if (source.fileName_.empty()) {
    throw EDozoException("A copy of a data-file reader needs the file name of its source");
  }
  // Field clones carry no side structures: a chained file that has any is read again.
  bool sideStructures = false;
  for (const auto& def : source.fieldDefs_)
    sideStructures = sideStructures || def->ValueDict.Open() || def->LinkDict.Open() || def->MvContainer.Open();
  if (source.indexed_ || sideStructures) {
    return CreateFromFile(source.fileName_, std::move(s), std::move(p), std::move(e), std::move(d));
  }
  std::unique_ptr<TDozoReader> r(new TDozoReader(TCopyTag{}, std::move(s), std::move(p), std::move(e), std::move(d)));
  r->fileName_ = source.fileName_;
  r->OpenOwnFile();
  r->indexed_ = false;
  r->rowAreaStart_ = source.rowAreaStart_;
  r->encoding_ = source.encoding_;
  r->rowHeaderSize_ = source.rowHeaderSize_;
  r->rowSlotSize_ = source.rowSlotSize_;
  r->recordCount_ = source.recordCount_.load();
  r->rowIndex_ = source.rowIndex_;
  r->maxRowSize_ = source.maxRowSize_;
  r->fileInfo_ = source.fileInfo_;
  r->fieldSizes_ = source.fieldSizes_;
  r->sideFiles_ = source.sideFiles_;
  r->formulaRefs_.assign(source.formulaRefs_.size(), {});
  r->formulaDepth_.assign(source.formulaDepth_.size(), 0);
  for (const auto& def : source.fieldDefs_) {
    r->fieldDefs_.Add(def->Clone());
  }
  // The cloned formulas name the source; the copy compiles them again against itself.
  for (const auto& def : r->fieldDefs_) def->Formula.reset();
  for (const auto& def : r->fieldDefs_)
    if (def->Calculated()) r->CompileFormula(*def);
  r->MarkMultiValueFormulas();
  r->AllocRowCache();
  return r;
}

TDozoReader::~TDozoReader() {
  std::lock_guard g(lock_);
  ClearAll();
}

bool TDozoReader::IsDozoFile(const WideString& fileName) {
  try {
    TFileStream f(fileName, fmOpenRead | fmShareDenyNone);
    uint8_t magic[4];
    return f.Read(magic, 4) == 4 && HasDozoMagic(magic);
  } catch (...) {
    return false;
  }
}

int32_t TDozoReader::CachedRow(int32_t slot) const {
  std::lock_guard g(lock_);
  return slot >= 0 && slot < static_cast<int32_t>(slots_.size()) ? slots_[static_cast<size_t>(slot)].Row : -1;
}

// ---- opening --------------------------------------------------------------------------------

void TDozoReader::ClearAll() {
  calcBatches_.clear();
  columns_.reset();  // columns refer to the field definitions
  fieldDefs_.Clear();
  fieldSizes_.clear();
  formulaRefs_.clear();
  formulaDepth_.clear();
  sideFiles_.clear();
  sideStreams_.clear();
  rowIndex_.reset();
  recordCount_ = 0;
  rowCountSeen_ = false;
  maxRowSize_ = 0;
  rowSlotSize_ = 0;
  rowAreaStart_ = 0;
  slots_.clear();
  currentSlot_ = -1;
  fileInfo_ = TobFileInfo{};
  fileInfo_.LocaleId = GetUserDefaultLCID();
  curRow_ = 0;
  curPos_ = WholeValuePosition;
  mapped_ = {};
  map_.reset();
  ownStream_.reset();
  stream_ = external_;
}

void TDozoReader::OpenOwnFile() {
  auto file = OpenDataFile(fileName_);
  fileSize_ = file->Size();
  // Rows are read straight from a view of the file when one can be had; every position read
  // from it is checked against the size taken here, which the view covers.
  auto map = std::make_unique<TReadOnlyFileMap>(file->File());
  if (fileSize_ > 0 && map->Bytes().size() >= static_cast<uint64_t>(fileSize_)) {
    map_ = std::move(map);
    mapped_ = map_->Bytes().first(static_cast<size_t>(fileSize_));
  }
  ownStream_ = std::move(file);
  stream_ = ownStream_.get();
}

void TDozoReader::Open() {
  std::lock_guard g(lock_);
  ClearAll();
  try {
    if (!stream_) {
      OpenOwnFile();
    } else {
      fileSize_ = stream_->Size();
    }
    stream_->SetPosition(0);
    ReadHeader();
    ReadHeaderExtension();
    for (const auto& def : fieldDefs_) {
      fieldSizes_[static_cast<size_t>(def->Index)] =
          def->ValueDict.Open() && def->ValueDict.Version >= 2 ? static_cast<int32_t>(def->ValueDict.EntryCount) : 0;
    }
    rowSlotSize_ = fieldDefs_.CalcRecordOffsets(encoding_);
    BuildRowIndex();
    AllocRowCache();
    // The side structures that fit into memory, so that dictionary cells are not read from the file.
    Columns().LoadColumnData();
  } catch (...) {
    ClearAll();
    throw;
  }
}

void TDozoReader::ReadHeader() {
  encoding_ = deUtf16LE;
  const TDozoHeader h = ReadDozoHeader(*stream_);
  indexed_ = h.Version >= DozoVersionFixed;
  encoding_ = h.Encoding;
  for (size_t i = 0; i < h.Fields.size(); ++i) {
    fieldDefs_.Add(std::make_unique<TDozoFieldDef>(h.Fields[i].Name, static_cast<int32_t>(i), h.Fields[i].TypeCode()));
  }
  fieldSizes_.assign(h.Fields.size(), 0);
  formulaRefs_.assign(h.Fields.size(), {});
  formulaDepth_.assign(h.Fields.size(), 0);
  sideFiles_.assign(h.Fields.size(), WideString());
}

void TDozoReader::ReadHeaderExtension() {
  const uint32_t n = static_cast<uint32_t>(fieldDefs_.Count());
  // A key we do not know hides how long its value is: whatever the answer, the entries after it
  // cannot be read, so the file is refused (the caller may still be told the question).
  auto ask = [this](const WideString& question) {
    if (dialogs_.Ask) (void)dialogs_.Ask(question);
    return false;
  };
  ReadDozoHeaderExt(
      *stream_, n, encoding_, [this](TDozoExtKey key, const TDozoExtValue& value) { ApplyExtEntry(key, value); }, ask);
  MarkMultiValueFormulas();
}

void TDozoReader::ApplyExtEntry(TDozoExtKey key, const TDozoExtValue& value) {
  // The handler moves the stream (side structures); the extension reader restores it.
  switch (key) {
    case TDozoExtKey::Creator:
      fileInfo_.Creator = std::get<WideString>(value);
      break;
    case TDozoExtKey::CXRate:
      fileInfo_.CXRate = std::get<WideString>(value);
      break;
    case TDozoExtKey::LayoutSrc:
      fileInfo_.LayoutSrc = std::get<WideString>(value);
      break;
    case TDozoExtKey::Generator:
      fileInfo_.Generator = std::get<AnsiString>(value);
      break;
    case TDozoExtKey::Locale:
      fileInfo_.LocaleId = ParseLocaleId(std::string_view(std::get<AnsiString>(value)), dialogs_.Ask);
      break;
    case TDozoExtKey::RowCount: {
      const uint32_t rows = std::get<uint32_t>(value);
      if (rows > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        throw EDozoIncorrectHeaderExt("Row count " + Num(rows) + " in header extension is too large");
      }
      fileInfo_.RowCount = static_cast<int32_t>(rows);
      recordCount_ = fileInfo_.RowCount;
      rowCountSeen_ = true;
      break;
    }
    case TDozoExtKey::DisplayNames: {
      const auto& names = std::get<std::vector<WideString>>(value);
      for (const auto& def : fieldDefs_) def->DisplayName = names[static_cast<size_t>(def->Index)];
      break;
    }
    case TDozoExtKey::ColumnTags: {
      const auto& tags = std::get<std::vector<uint8_t>>(value);
      for (const auto& def : fieldDefs_) {
        const uint8_t t = tags[static_cast<size_t>(def->Index)];
        def->SetHasLinks((t & DozoColumnTagHasLinks) != 0);
        def->ColumnFlag2 = (t & DozoColumnTagFlag2) != 0;
        def->LinkedViewColumn = (t & DozoColumnTagLinkedView) != 0;
      }
      break;
    }
    case TDozoExtKey::ColumnIndexes:
    case TDozoExtKey::URLIndexes:
    case TDozoExtKey::MvContainers: {
      const auto& pos = std::get<std::vector<uint64_t>>(value);
      for (const auto& def : fieldDefs_) {
        const uint64_t p = pos[static_cast<size_t>(def->Index)];
        if (p == 0) continue;
        if (key == TDozoExtKey::ColumnIndexes) {
          def->OpenValueDictionary(*stream_, p);
        } else if (key == TDozoExtKey::URLIndexes) {
          def->OpenLinkDictionary(*stream_, p);
        } else {
          def->OpenMvContainer(*stream_, p);
        }
      }
      break;
    }
    case TDozoExtKey::IndexFiles: {
      const auto& names = std::get<std::vector<AnsiString>>(value);
      for (const auto& def : fieldDefs_) OpenIndexFile(*def, names[static_cast<size_t>(def->Index)]);
      break;
    }
    case TDozoExtKey::Formulas: {
      const auto& texts = std::get<std::vector<AnsiString>>(value);
      // All texts first, so that a formula can name only stored fields and formulas compiled
      // before it: no formula can reach itself.
      for (const auto& def : fieldDefs_) {
        def->Formula.reset();
        def->SetFormulaText(Utf8ToWide(texts[static_cast<size_t>(def->Index)]));
      }
      for (const auto& def : fieldDefs_)
        if (def->Calculated()) CompileFormula(*def);
      break;
    }
  }
}

void TDozoReader::OpenIndexFile(TDozoFieldDef& def, const AnsiString& storedName) {
  const auto path = ResolveDozoIndexFile(fileName_, storedName, def.Name);
  if (!path) return;
  auto side = std::make_unique<TFileStream>(*path, fmOpenRead | fmShareDenyWrite);
  def.OpenValueDictionary(*side, 0);
  sideStreams_.push_back(std::move(side));
  sideFiles_[static_cast<size_t>(def.Index)] = *path;
}

bool TDozoReader::CanReference(int32_t field) const {
  if (field < 0 || field >= fieldDefs_.Count()) return false;
  const TDozoFieldDef& d = *fieldDefs_[field];
  if (!d.Calculated()) return true;
  return d.Formula != nullptr && formulaDepth_[static_cast<size_t>(field)] < MaxFormulaChain;
}

TobFunctionPtr TDozoReader::ResolveByDisplayName(const WideString& name) {
  for (const auto& def : fieldDefs_)
    if (def->DisplayName == name && CanReference(def->Index)) return CreateFieldTerm(def->Index);
  return nullptr;
}

TobFunctionPtr TDozoReader::ResolveByName(const WideString& name) {
  for (const auto& def : fieldDefs_)
    if (AnsiToWide(def->Name) == name && CanReference(def->Index)) return CreateFieldTerm(def->Index);
  return nullptr;
}

void TDozoReader::CompileFormula(TDozoFieldDef& def) {
  TobFunctionPtr fn;
  if (TDozoFuncParser* p = GetDozoFuncParser()) {
    try {
      fn = p->Parse(*this, WideToAnsi(def.FormulaText));
    } catch (const Exception&) {
      fn = nullptr;
    }
  }
  for (int pass = 0; pass < 2 && !fn; ++pass) {
    TobExprParser parser;
    parser.OnIdentifier = [this, pass](TobExprParser&, const WideString& name, TobFunctionPtr& node) {
      node = pass == 0 ? ResolveByDisplayName(name) : ResolveByName(name);
    };
    try {
      fn = parser.Parse(def.FormulaText);
    } catch (const Exception&) {
      fn = nullptr;
    }
  }
  if (fn) {
    def.SetFormula(std::move(fn));
  } else {
    SetIncorrectFormula(def);
  }
  // Which fields the formula reads, and how deep the chain of calculated fields below it goes.
  std::vector<int32_t> refs;
  def.Formula->ForEachNode([&](TobFunction& node) {
    if (auto* e = dynamic_cast<TobDozoFieldEvaluator*>(&node)) {
      const int32_t f = e->FieldIndex();
      if (f >= 0 && f < fieldDefs_.Count() && std::find(refs.begin(), refs.end(), f) == refs.end()) refs.push_back(f);
    }
  });
  int32_t depth = 1;
  for (int32_t f : refs)
    if (fieldDefs_[f]->Calculated()) depth = std::max(depth, formulaDepth_[static_cast<size_t>(f)] + 1);
  formulaDepth_[static_cast<size_t>(def.Index)] = depth;
  formulaRefs_[static_cast<size_t>(def.Index)] = std::move(refs);
}

void TDozoReader::SetIncorrectFormula(TDozoFieldDef& def) {
  def.SetFormula(std::make_unique<TobStringConst>("Incorrect formula '" + WideToAnsi(def.FormulaText) + "'"));
}

void TDozoReader::MarkMultiValueFormulas() {
  // Formulas depend only on fields compiled before them, so one pass in field order settles it.
  for (const auto& def : fieldDefs_) {
    if (!def->Calculated() || IsMulti(*def)) continue;
    for (int32_t f : formulaRefs_[static_cast<size_t>(def->Index)]) {
      if (f != def->Index && IsMulti(*fieldDefs_[f])) {
        def->MvMode = 1;
        break;
      }
    }
  }
}

// ---- rows -----------------------------------------------------------------------------------

void TDozoReader::BuildRowIndex() {
  rowAreaStart_ = static_cast<uint64_t>(stream_->Position());
  if (indexed_) {
    rowHeaderSize_ = 0;
    maxRowSize_ = rowSlotSize_;
    const uint64_t need = uint64_t{rowSlotSize_} * static_cast<uint64_t>(recordCount_);
    if (rowAreaStart_ > static_cast<uint64_t>(fileSize_) || need > static_cast<uint64_t>(fileSize_) - rowAreaStart_) {
      throw EDozoException("Row area of " + Num(static_cast<uint64_t>(recordCount_)) + " rows of " +
                           Num(rowSlotSize_) + " bytes at offset " + Num(rowAreaStart_) +
                           " runs past the end of the file");
    }
    return;
  }
  rowHeaderSize_ = DozoRowLinkSize;
  if (onProgressStart_) onProgressStart_(this, "Row index creation", fileSize_);
  ReportProgress(this, u"Row index building------->");
  try {
    WalkRowChain();
  } catch (const EDozoException& e) {
    if (dialogs_.ShowError) dialogs_.ShowError(e.Message());
    throw;
  }
  ReportProgress(this, u"------->Row index is built ");
  if (onProgressEnd_) onProgressEnd_(this, 0);
}

void TDozoReader::WalkRowChain() {
  auto index = std::make_shared<TRowIndex>();
  const uint64_t size = static_cast<uint64_t>(fileSize_);
  // A row takes at least its 4-byte link, which bounds what the count can ask for.
  if (rowCountSeen_) {
    const uint64_t cap = size / DozoRowLinkSize;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(recordCount_), cap));
    index->Positions.reserve(want);
    index->Sizes.reserve(want);
  }
  uint64_t p = rowAreaStart_;
  for (;;) {
    if (p > size || size - p < DozoRowLinkSize) {
      throw EDozoException("Row chain runs past the end of the file at offset " + Num(p));
    }
    uint8_t link[4];
    ReadToBuffer(p, link, 4);
    const uint32_t next = LoadU32(link, 0);
    if (next == DozoRowChainEnd) break;
    if (uint64_t{next} < p + DozoRowLinkSize) {
      throw EDozoException("Row chain is broken at offset " + Num(p) + ": the next row at " + Num(next) +
                           " does not lie after this row");
    }
    if (uint64_t{next} > size) {
      throw EDozoException("Row chain is broken at offset " + Num(p) + ": the next row at " + Num(next) +
                           " lies past the end of the file");
    }
    if (index->Positions.size() == index->Positions.capacity()) {
      // Geometric growth: a file whose RowCount understates its rows would otherwise copy the
      // arrays once per 16,384 rows, in time quadratic in the rows.
      const size_t more = std::max<size_t>(16384, index->Positions.size());
      index->Positions.reserve(index->Positions.size() + more);
      index->Sizes.reserve(index->Sizes.size() + more);
    }
    const uint32_t rowPos = static_cast<uint32_t>(p + DozoRowLinkSize);
    const uint32_t rowSize = next - rowPos;
    index->Positions.push_back(rowPos);
    index->Sizes.push_back(rowSize);
    maxRowSize_ = std::max(maxRowSize_, rowSize);
    if (onProgressStep_) onProgressStep_(this, static_cast<int32_t>(next));
    p = next;
  }
  if (index->Positions.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    throw EDozoException("Row chain holds too many rows");
  }
  recordCount_ = static_cast<int32_t>(index->Positions.size());
  rowIndex_ = std::move(index);
}

void TDozoReader::AllocRowCache() {
  const int32_t n = std::min(std::max(recordCount_.load(), 1), MaxCacheSlots);
  slots_.assign(static_cast<size_t>(n), TSlot{});
  currentSlot_ = -1;
}

void TDozoReader::ReadToBuffer(uint64_t position, void* buffer, uint32_t count) {
  uint32_t got = 0;
  if (position <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    stream_->SetPosition(static_cast<int64_t>(position));
    auto* out = static_cast<uint8_t*>(buffer);
    while (got < count) {
      const int32_t chunk = static_cast<int32_t>(std::min<uint32_t>(count - got, 1u << 30));
      const int32_t r = stream_->Read(out + got, chunk);
      if (r <= 0) break;
      got += static_cast<uint32_t>(r);
    }
  }
  if (got != count) {
    throw EDozoException(WideToAnsi(fileName_) + ": Only " + Num(got) + " bytes have been read instead of " +
                         Num(count) + " requested in procedure TDozoReader.ReadToBuffer");
  }
}

std::span<const uint8_t> TDozoReader::RowBytes(int32_t row) {
  uint64_t pos;
  uint32_t size;
  if (indexed_) {
    pos = rowAreaStart_ + static_cast<uint64_t>(row) * rowSlotSize_;
    size = rowSlotSize_;
  } else {
    pos = rowIndex_->Positions[static_cast<size_t>(row)];
    size = rowIndex_->Sizes[static_cast<size_t>(row)];
  }
  // Opening checked that every row lies inside the file.
  if (!mapped_.empty()) return mapped_.subspan(static_cast<size_t>(pos), size);
  if (currentSlot_ >= 0) {
    const TSlot& cur = slots_[static_cast<size_t>(currentSlot_)];
    if (cur.Row == row) return cur.Bytes;
  }
  // At most 20 slots: a scan of them is cheaper than any map.
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].Row == row) {
      currentSlot_ = static_cast<int32_t>(i);
      return slots_[i].Bytes;
    }
  }
  const int32_t next = (currentSlot_ + 1) % static_cast<int32_t>(slots_.size());
  TSlot& slot = slots_[static_cast<size_t>(next)];
  slot.Row = -1;
  slot.Bytes.resize(size);
  ReadToBuffer(pos, slot.Bytes.data(), size);
  slot.Row = row;
  currentSlot_ = next;
  return slot.Bytes;
}

TDozoRowGuard TDozoReader::GetRowBuffer(int32_t row) {
  std::unique_lock g(lock_);
  CheckRowIn(row, recordCount_);
  auto bytes = RowBytes(row);
  g.release();  // the guard takes over the held lock
  return TDozoRowGuard(lock_, bytes, std::adopt_lock);
}

// ---- cells ----------------------------------------------------------------------------------

// Inline (and defined before their callers): every cell read passes through them.
inline const uint8_t* TDozoReader::FixedSlots(const TDozoFieldDef& d, int32_t firstRow, size_t size) const {
  static_assert(std::endian::native == std::endian::little, "slots are loaded as native numbers");
  if (!indexed_ || mapped_.empty() || d.RecordOffset < 0) return nullptr;
  if (static_cast<size_t>(d.RecordOffset) > rowSlotSize_ || size > rowSlotSize_ - static_cast<size_t>(d.RecordOffset))
    return nullptr;
  // Opening checked that every row lies inside the file.
  return mapped_.data() + rowAreaStart_ + static_cast<uint64_t>(firstRow) * rowSlotSize_ +
         static_cast<size_t>(d.RecordOffset);
}

inline TDozoRamColumn* TDozoReader::LoadedColumn(int32_t field) const {
  return columns_ ? columns_->Column(field) : nullptr;
}

TDozoFieldDef& TDozoReader::Def(int32_t field) {
  CheckFieldIn(field, fieldDefs_.Count());
  return *fieldDefs_[field];
}

inline TDozoFieldDef& TDozoReader::Cell(int32_t row, int32_t field) {
  CheckRowIn(row, recordCount_);
  CheckFieldIn(field, fieldDefs_.Count());
  return *fieldDefs_[field];
}

void TDozoReader::SetValueContext(TobFunction& node) {
  // Called for every row-dependent node of every row: the classes are compared before the
  // class tree is walked.
  const TobFuncClass& cls = node.GetClass();
  if (&cls == &TobRecordNumber::Class() ||
      (&cls != positionClass_ && cls.InheritsFrom(TobRecordNumber::Class()))) {
    static_cast<TobRecordNumber&>(node).Value = curRow_;
  } else {
    positionClass_ = &cls;
    SetValuePosition(node, curPos_);
  }
}

TobEvalCallback TDozoReader::At(int32_t row, TobMvPosition position) {
  curRow_ = row;
  curPos_ = position;
  return TobEvalCallback::Of<&TDozoReader::SetValueContext>(this);
}

uint8_t TDozoReader::ItemType(const TDozoFieldDef& def) const {
  const uint8_t t = def.DataType & DozoTypeMask;
  return IsMultiValueDozoType(t) ? MvTypeToItemType(t) : t;
}

int32_t TDozoReader::GetRecordCount() { return recordCount_.load(std::memory_order_acquire); }

int32_t TDozoReader::GetFieldCount() {
  std::lock_guard g(lock_);
  return fieldDefs_.Count();
}

uint8_t TDozoReader::GetDozoType(int32_t field) {
  std::lock_guard g(lock_);
  return Def(field).DataType;
}

TFieldType TDozoReader::GetFieldType(int32_t field) {
  std::lock_guard g(lock_);
  return Def(field).GetFieldType();
}

uint8_t TDozoReader::GetFieldDisplayKind(int32_t field) {
  std::lock_guard g(lock_);
  TDozoFieldDef& d = Def(field);
  return d.Calculated() && d.Formula ? d.Formula->GetDisplayKind() : 0;
}

int32_t TDozoReader::GetFieldSize(int32_t field) {
  std::lock_guard g(lock_);
  Def(field);
  return fieldSizes_[static_cast<size_t>(field)];
}

void TDozoReader::SetFieldSize(int32_t field, int32_t size) {
  std::lock_guard g(lock_);
  TDozoFieldDef& d = Def(field);
  if (d.ValueDict.Open() && d.ValueDict.Version >= 2) return;
  fieldSizes_[static_cast<size_t>(field)] = size;
}

AnsiString TDozoReader::GetMvSeparator(int32_t field) {
  std::lock_guard g(lock_);
  return Def(field).MvSeparator;
}

void TDozoReader::SetMvSeparator(int32_t field, const AnsiString& separator) {
  std::lock_guard g(lock_);
  Def(field).MvSeparator = separator;
}

int32_t TDozoReader::GetValueCount(int32_t row, int32_t field) try {
  std::lock_guard g(lock_);
  TDozoFieldDef& d = Cell(row, field);
  if (!IsMulti(d)) return IsNull(row, field) ? 0 : 1;
  if (d.Calculated()) {
    TEvalScope scope(*this);
    return d.Formula->GetValueCount(At(row, EveryItemPosition));
  }
  return d.GetMvCount(RowBytes(row));
} catch (Exception& e) {
  NameCellError(e, fieldDefs_, row, field);
  throw;
}

bool TDozoReader::IsNull(int32_t row, int32_t field) try {
  std::lock_guard g(lock_);
  TDozoFieldDef& d = Cell(row, field);
  if (!d.Calculated()) {
    if (TDozoRamColumn* c = LoadedColumn(field)) return c->IsNull(row);
    return d.IsNull(RowBytes(row));
  }
  TEvalScope scope(*this);
  // The non-raising read: a null is the common case in sparse columns, and an exception per
  // null cell dominated scans.
  TDozoVariant v;
  if (!TobFunction::ReadDozoValue(*d.Formula, At(row, WholeValuePosition), v)) return true;
  return v.IsNull;
} catch (Exception& e) {
  NameCellError(e, fieldDefs_, row, field);
  throw;
}

AnsiString TDozoReader::GetAsString(int32_t row, int32_t field) try {
  std::lock_guard g(lock_);
  TDozoFieldDef& d = Cell(row, field);
  if (!d.Calculated()) {
    if (TDozoRamColumn* c = LoadedColumn(field)) return c->GetAsString(row);
    return d.GetAsString(RowBytes(row), encoding_);
  }
  TEvalScope scope(*this);
  try {
    if (!IsMulti(d)) return d.Formula->AsString(At(row, WholeValuePosition));
    const int32_t n = d.Formula->GetValueCount(At(row, EveryItemPosition));
    AnsiString out;
    for (int32_t i = 0; i < n; ++i) {
      if (i > 0) out += d.MvSeparator;
      try {
        out += d.Formula->AsString(At(row, TobMvPosition{1, i}));
      } catch (const EFuncIsNull&) {
      }
    }
    return out;
  } catch (const EFuncIsNull&) {
    return {};
  }
} catch (Exception& e) {
  NameCellError(e, fieldDefs_, row, field);
  throw;
}

bool TDozoReader::ReadAsString(int32_t row, int32_t field, AnsiString& text) {
  {
    std::lock_guard g(lock_);
    try {
      TDozoFieldDef& d = Cell(row, field);
      if (!d.Calculated()) {
        if (TDozoRamColumn* c = LoadedColumn(field)) {
          if (c->IsNull(row)) {
            text.clear();
            return true;
          }
          text = c->GetAsString(row);
          return false;
        }
        const std::span<const uint8_t> bytes = RowBytes(row);
        if (d.IsNull(bytes)) {
          text.clear();
          return true;
        }
        // The commonest kinds straight into the buffer, as GetAsString writes them.
        const uint8_t type = d.DataType & DozoTypeMask;
        if (type == dzString)
          text.assign(d.ReadAnsiStringView(bytes));
        else if (type == dzInteger)
          AppendDecimal(d.ReadInt32(bytes), text);
        else if (type == dzInt64)
          AppendDecimal(d.ReadInt64(bytes), text);
        else
          text = d.GetAsString(bytes, encoding_);
        return false;
      }
    } catch (Exception& e) {
      NameCellError(e, fieldDefs_, row, field);
      throw;
    }
  }
  // A formula: its own null test and text, each naming the cell on an error.
  return TobDataStorage::ReadAsString(row, field, text);
}

Variant TDozoReader::GetAsVariant(int32_t row, int32_t field) try {
  std::lock_guard g(lock_);
  TDozoFieldDef& d = Cell(row, field);
  if (!d.Calculated()) {
    if (TDozoRamColumn* c = LoadedColumn(field)) return c->GetAsVariant(row);
    if ((d.DataType & DozoTypeMask) == dzBinary) return d.IsNull(RowBytes(row)) ? Variant::Null() : Variant(true);
    return d.GetAsVariant(RowBytes(row), encoding_);
  }
  TEvalScope scope(*this);
  try {
    if (!IsMulti(d)) return d.Formula->AsVariant(At(row, WholeValuePosition));
    const int32_t n = d.Formula->GetValueCount(At(row, EveryItemPosition));
    std::vector<Variant> items;
    for (int32_t i = 0; i < n; ++i) {
      try {
        items.push_back(d.Formula->AsVariant(At(row, TobMvPosition{1, i})));
      } catch (const EFuncIsNull&) {
        items.push_back(Variant::Null());
      }
    }
    return VarArrayOf(items);
  } catch (const EFuncIsNull&) {
    return Variant::Null();
  }
} catch (Exception& e) {
  NameCellError(e, fieldDefs_, row, field);
  throw;
}

TDozoVariant TDozoReader::CalcEveryItem(TDozoFieldDef& d, int32_t row) {
  TDozoVariant out;
  const uint8_t itemType = ItemType(d);
  const uint8_t type = IsMultiValueDozoType(d.DataType) ? d.DataType : ItemTypeToMvType(itemType);
  if (d.Formula->TreatsListAsWhole()) {
    try {
      d.Formula->AsDozoValue(At(row, EveryItemPosition), out);
    } catch (const EFuncIsNull&) {
      out = TDozoVariant{};
      out.DataType = type;
      out.SetItems({});
      out.IsNull = true;
    }
    return out;
  }
  const int32_t n = GetValueCount(row, d.Index);
  TDozoMvVarArray items(static_cast<size_t>(std::max(n, 0)));
  for (int32_t i = 0; i < n; ++i) {
    TDozoMvVariant& item = items[static_cast<size_t>(i)];
    try {
      TDozoVariant v;
      d.Formula->AsDozoValue(At(row, TobMvPosition{1, i}), v);
      DozoVariantToMvItem(v, itemType, item);
      item.IsNull = v.IsNull;
    } catch (const EFuncIsNull&) {
      item.IsNull = true;
    }
  }
  out.DataType = type;
  out.IsNull = false;
  out.SetItems(std::move(items));
  return out;
}

TDozoVariant TDozoReader::GetValue(int32_t row, int32_t field, const TobMvPosition& position) {
  // Filled in place: the value is returned without a copy.
  TDozoVariant v;
  ReadFreshValue(row, field, position, v);
  return v;
}

void TDozoReader::ReadFreshValue(int32_t row, int32_t field, const TobMvPosition& position, TDozoVariant& v) try {
  std::lock_guard g(lock_);
  TDozoFieldDef& d = Cell(row, field);
  // A stored integer or float read in place from the mapped rows, as ReadCell's value read
  // decodes it (the fresh value needs no reset): cell-by-cell scans of number columns.
  const uint8_t type = d.DataType & DozoTypeMask;
  if ((type == dzInteger || type == dzFloat) && !d.Calculated() && !LoadedColumn(d.Index)) {
    if (const uint8_t* p = FixedSlots(d, row, type == dzInteger ? 4 : 8)) {
      v.DataType = d.DataType;
      if (type == dzInteger) {
        int32_t x;
        std::memcpy(&x, p, 4);
        v.IsNull = IsInt32Null(x);
        v.SetAsInteger(x);
      } else {
        double x;
        std::memcpy(&x, p, 8);
        v.IsNull = IsDoubleNull(x);
        v.SetAsDouble(x);
      }
      return;
    }
  }
  ReadCell(d, row, position, v);
} catch (Exception& e) {
  NameCellError(e, fieldDefs_, row, field);
  throw;
}

void TDozoReader::GetValueInto(int32_t row, int32_t field, const TobMvPosition& position, TDozoVariant& out) try {
  std::lock_guard g(lock_);
  ReadCell(Cell(row, field), row, position, out);
} catch (Exception& e) {
  NameCellError(e, fieldDefs_, row, field);
  throw;
}

bool TDozoReader::ReadCodes(int32_t field, int32_t firstRow, int32_t count, std::vector<uint64_t>& codes) {
  std::lock_guard g(lock_);
  CheckCellRun(field, firstRow, count, recordCount_, fieldDefs_.Count());
  TDozoFieldDef& d = *fieldDefs_[field];
  const uint8_t type = d.DataType & DozoTypeMask;
  if (d.Calculated() || !d.Indexed() || d.MvMode == 1 || (type != dzString && type != dzWideString)) return false;
  // The value is decoded from the slot alone (its reference into the field's dictionary), so
  // equal slots give equal cells.
  const size_t size = d.GetSlotSize(d.LayoutEncoding());
  if (size == 0 || size > sizeof(uint64_t) || d.RecordOffset < 0) return false;
  codes.resize(static_cast<size_t>(std::max(count, 0)));
  const auto code = [size](const uint8_t* p) {
    uint64_t k = 0;
    std::memcpy(&k, p, size);
    return k;
  };
  if (auto* c = dynamic_cast<TDozoFixedColumn*>(LoadedColumn(field))) {
    for (int32_t i = 0; i < count; ++i) codes[static_cast<size_t>(i)] = code(c->Slot(firstRow + i).data());
    return true;
  }
  if (const uint8_t* p = FixedSlots(d, firstRow, size)) {
    for (int32_t i = 0; i < count; ++i, p += rowSlotSize_) codes[static_cast<size_t>(i)] = code(p);
    return true;
  }
  const size_t at = static_cast<size_t>(d.RecordOffset);
  for (int32_t i = 0; i < count; ++i) {
    const std::span<const uint8_t> row = RowBytes(firstRow + i);
    if (at + size > row.size()) return false;
    codes[static_cast<size_t>(i)] = code(row.data() + at);
  }
  return true;
}

void TDozoReader::ReadCells(int32_t field, int32_t firstRow, int32_t count, TobCellBatch& out) {
  std::lock_guard g(lock_);
  CheckCellRun(field, firstRow, count, recordCount_, fieldDefs_.Count());
  TDozoFieldDef& d = *fieldDefs_[field];
  out.Reset(d.DataType, firstRow, count);
  if (d.Calculated() && ReadCalcCells(d, firstRow, count, out)) return;
  if (!d.Calculated()) {
    if (TDozoRamColumn* c = LoadedColumn(field)) {
      c->ReadCells(firstRow, count, out);
      return;
    }
    // Stored numbers straight from the rows, as the field definition's value read decodes them.
    const size_t n = static_cast<size_t>(count);
    const size_t stride = rowSlotSize_;
    switch (d.DataType & DozoTypeMask) {
      case dzInteger:
        if (const uint8_t* p = FixedSlots(d, firstRow, 4)) {
          for (size_t i = 0; i < n; ++i, p += stride) {
            int32_t x;
            std::memcpy(&x, p, 4);
            out.Ints[i] = x;
            out.Nulls[i] = IsInt32Null(x);
          }
          return;
        }
        for (size_t i = 0; i < n; ++i) {
          const int32_t x = d.ReadInt32(RowBytes(firstRow + static_cast<int32_t>(i)));
          out.Ints[i] = x;
          out.Nulls[i] = IsInt32Null(x);
        }
        return;
      case dzInt64:
        for (size_t i = 0; i < n; ++i) {
          const int64_t x = d.ReadInt64(RowBytes(firstRow + static_cast<int32_t>(i)));
          out.Int64s[i] = x;
          out.Nulls[i] = IsInt64Null(x);
        }
        return;
      case dzFloat:
        if (const uint8_t* p = FixedSlots(d, firstRow, 8)) {
          for (size_t i = 0; i < n; ++i, p += stride) {
            double x;
            std::memcpy(&x, p, 8);
            out.Doubles[i] = x;
            out.Nulls[i] = IsDoubleNull(x);
          }
          return;
        }
        for (size_t i = 0; i < n; ++i) {
          const double x = d.ReadDouble(RowBytes(firstRow + static_cast<int32_t>(i)));
          out.Doubles[i] = x;
          out.Nulls[i] = IsDoubleNull(x);
        }
        return;
      default:
        break;
    }
  }
  TDozoVariant v;
  for (int32_t i = 0; i < count; ++i) {
    ReadCell(d, firstRow + i, WholeValuePosition, v);
    out.Set(i, v);
  }
}

TobBatchProgram* TDozoReader::CalcProgram(TDozoFieldDef& d) {
  if (calcBatches_.size() < static_cast<size_t>(fieldDefs_.Count())) calcBatches_.resize(static_cast<size_t>(fieldDefs_.Count()));
  TCalcBatch& b = calcBatches_[static_cast<size_t>(d.Index)];
  if (!b.Tried) {
    b.Tried = true;
    // The batch gives integers or floats at the whole-value position: a single field of the
    // formula's kind.
    const uint8_t type = d.DataType & DozoTypeMask;
    if (d.Formula && !IsMulti(d) && (type == dzFloat || type == dzInteger)) {
      b.Program = TobBatchProgram::CompileNumber(*d.Formula);
      if (b.Program && b.Program->IsInteger() != (type == dzInteger)) b.Program.reset();
    }
  }
  return b.Program.get();
}

bool TDozoReader::ReadCalcCells(TDozoFieldDef& d, int32_t firstRow, int32_t count, TobCellBatch& out) {
  TobBatchProgram* p = CalcProgram(d);
  if (!p) return false;
  TDozoVariant v;
  TDozoVariant null;  // as ReadCell gives a null signal
  null.DataType = d.DataType;
  null.IsNull = true;
  for (int32_t done = 0; done < count;) {
    const int32_t n = std::min(count - done, TobBatchProgram::MaxRows);
    const int32_t first = firstRow + done;
    bool ran = false;
    if (p->Covers(first, n)) {
      try {
        p->Run(first, n);
        ran = true;
      } catch (const Exception&) {
        // A cell that cannot be read: the rows one by one raise what GetValue raises.
      }
    }
    for (int32_t i = 0; i < n; ++i) {
      const size_t at = static_cast<size_t>(done + i);
      if (ran && !p->NeedsTree(i)) {
        if (p->IsNull(i)) {
          out.Set(done + i, null);
        } else if (p->IsInteger()) {
          out.Nulls[at] = 0;
          out.Ints[at] = static_cast<int32_t>(p->Value(i));
        } else {
          out.Nulls[at] = 0;
          out.Doubles[at] = p->Value(i);
        }
      } else {
        ReadCell(d, first + i, WholeValuePosition, v);
        out.Set(done + i, v);
      }
    }
    done += n;
  }
  return true;
}

bool TDozoReader::ReadCalcCell(TDozoFieldDef& d, int32_t row, TDozoVariant& v) {
  TobBatchProgram* p = CalcProgram(d);
  if (!p) return false;
  TCalcBatch& b = calcBatches_[static_cast<size_t>(d.Index)];
  const bool next = row == b.NextRow;
  b.NextRow = row + 1;
  if (!p->Holds(row)) {
    // Only a walk in row order pays for a batch; a cell here and there is evaluated alone.
    if (!next) return false;
    const int32_t n = std::min(recordCount_ - row, TobBatchProgram::MaxRows);
    if (!p->Covers(row, n)) return false;
    try {
      p->Run(row, n);
    } catch (const Exception&) {
      return false;
    }
  }
  const int32_t i = row - p->FirstRow();
  if (p->NeedsTree(i)) return false;
  // What the tree's float value gives (see ReadCell).
  if (p->IsNull(i)) {
    v = TDozoVariant{};
    v.DataType = d.DataType;
    v.IsNull = true;
    return true;
  }
  v.IsNull = false;
  if (p->IsInteger()) {
    v.DataType = dzInteger;
    v.SetAsInteger(static_cast<int32_t>(p->Value(i)));
  } else {
    v.DataType = dzFloat;
    v.SetAsDouble(p->Value(i));
  }
  v.DataType = d.DataType;
  return true;
}

void TDozoReader::ReadCell(TDozoFieldDef& d, int32_t row, const TobMvPosition& position, TDozoVariant& v) {
  if (!d.Calculated()) {
    if ((d.DataType & DozoTypeMask) == dzBinary) {
      ResetDozoValue(v, dzBinary);
      v.IsNull = d.IsNull(RowBytes(row));
      return;
    }
    TDozoRamColumn* c = LoadedColumn(d.Index);
    // Stored numbers (which have no items) as the field definition's value read decodes them:
    // formula terms read one per row.
    if (!c) {
      switch (d.DataType & DozoTypeMask) {
        case dzInteger: {
          ResetDozoValue(v, d.DataType);
          const int32_t x = d.ReadInt32(RowBytes(row));
          v.IsNull = IsInt32Null(x);
          v.SetAsInteger(x);
          return;
        }
        case dzFloat: {
          ResetDozoValue(v, d.DataType);
          const double x = d.ReadDouble(RowBytes(row));
          v.IsNull = IsDoubleNull(x);
          v.SetAsDouble(x);
          return;
        }
        default:
          break;
      }
    }
    // Inside an evaluation, the position {1, i} asks for item i in turn.
    const bool item = evalDepth_ > 0 && position.Mode == 1 && IsMulti(d);
    const TobMvPosition p = item ? TobMvPosition{0, position.ItemIndex} : position;
    if (c) c->GetValue(row, v, p);
    else d.ReadValue(RowBytes(row), p, v, encoding_);
    return;
  }
  if (position.Mode == WholeValuePosition.Mode && ReadCalcCell(d, row, v)) return;
  TEvalScope scope(*this);
  try {
    if (position.Mode == 1) {
      v = CalcEveryItem(d, row);
      return;
    }
    // A value that comes back flagged null stays null (clearing the flag would report the
    // bytes of a null as a value).
    if (TobFunction::ReadDozoValue(*d.Formula, At(row, position), v)) {
      v.DataType = position.Mode == 0 ? ItemType(d) : d.DataType;
      return;
    }
    v = TDozoVariant{};
    v.DataType = d.DataType;
    v.IsNull = true;
  } catch (const EFuncIsNull&) {
    v = TDozoVariant{};
    v.DataType = d.DataType;
    v.IsNull = true;
  }
}

AnsiString TDozoReader::GetItemAsString(int32_t row, int32_t field, int32_t itemIndex) try {
  std::lock_guard g(lock_);
  TDozoFieldDef& d = Cell(row, field);
  if (d.Calculated()) {
    TEvalScope scope(*this);
    return d.Formula->AsString(At(row, TobMvPosition{0, itemIndex}));
  }
  if (!IsMulti(d)) return itemIndex == 0 ? d.GetAsString(RowBytes(row), encoding_) : AnsiString();
  if (itemIndex < 0) return {};
  return d.GetMvItemAsString(RowBytes(row), static_cast<uint32_t>(itemIndex));
} catch (Exception& e) {
  NameCellError(e, fieldDefs_, row, field);
  throw;
}

Variant TDozoReader::GetItemAsVariant(int32_t row, int32_t field, int32_t itemIndex) try {
  std::lock_guard g(lock_);
  TDozoFieldDef& d = Cell(row, field);
  if (d.Calculated()) {
    TEvalScope scope(*this);
    return d.Formula->AsVariant(At(row, TobMvPosition{0, itemIndex}));
  }
  if (!IsMulti(d)) return itemIndex == 0 ? GetAsVariant(row, field) : Variant::Null();
  if (itemIndex < 0) return Variant::Null();
  return d.GetMvItemAsVariant(RowBytes(row), static_cast<uint32_t>(itemIndex));
} catch (Exception& e) {
  NameCellError(e, fieldDefs_, row, field);
  throw;
}

AnsiString TDozoReader::GetLinkText(int32_t row, int32_t field) {
  std::lock_guard g(lock_);
  TDozoFieldDef& d = Cell(row, field);
  if (!d.HasLinks()) return {};
  return d.GetLinkText(RowBytes(row));
}

bool TDozoReader::HasLinkText(int32_t row, int32_t field) {
  std::lock_guard g(lock_);
  TDozoFieldDef& d = Cell(row, field);
  if (!d.HasLinks()) return false;
  return d.HasLinkText(RowBytes(row));
}

AnsiString TDozoReader::FormatCalcText(TDozoFieldDef& d, int32_t row, const TobMvPosition& pos,
                                       const TobFormatRec& format, const TobLocality& locality) {
  TEvalScope scope(*this);
  const TobLocale loc(locality);
  const uint8_t itemType = ItemType(d);
  auto byItem = [&](TobMvPosition p) -> WideString {
    if (itemType == dzString) return loc.FormatStringValue(d.Formula->AsString(At(row, p)), format);
    TDozoVariant v;
    d.Formula->AsDozoValue(At(row, p), v);
    return loc.FormatDozoValue(v, format);
  };
  try {
    if (pos.Mode == 255) {
      if ((d.DataType & DozoTypeMask) == dzString) {
        return WideToAnsi(loc.FormatStringValue(d.Formula->AsString(At(row, pos)), format));
      }
      switch (d.Formula->GetDisplayKind()) {
        case 1:
          return WideToAnsi(loc.FormatStringValue(d.Formula->AsString(At(row, pos)), format));
        case 2:
          return WideToAnsi(loc.FormatWideStringValue(d.Formula->AsWideString(At(row, pos)), format));
        default: {
          TDozoVariant v;
          d.Formula->AsDozoValue(At(row, pos), v);
          return WideToAnsi(loc.FormatDozoValue(v, format));
        }
      }
    }
    if (pos.Mode == 0) return WideToAnsi(byItem(pos));
    if (pos.Mode == 1) {
      const int32_t n = GetValueCount(row, d.Index);
      WideString out;
      const WideString sep = AnsiToWide(d.MvSeparator);
      for (int32_t i = 0; i < n; ++i) {
        if (i > 0) out += sep;
        try {
          out += byItem(TobMvPosition{1, i});
        } catch (const EFuncIsNull&) {
        }
      }
      return WideToAnsi(out);
    }
    return {};
  } catch (const EFuncIsNull&) {
    return {};
  }
}

AnsiString TDozoReader::StoredDisplayText(TDozoFieldDef& d, std::span<const uint8_t> row, const TobFormatRec& format,
                                          const TobLocality& locality, const TobMvPosition& position) {
  if (IsMulti(d)) {
    if (position.Mode == 255 || position.ItemIndex < 0) return {};
    const uint32_t item = static_cast<uint32_t>(position.ItemIndex);
    if (format.Format.empty()) return d.GetMvItemAsString(row, item);
    return WideToAnsi(d.GetMvItemDisplayText(d.ReadMvOffset(row), item, locality, format));
  }
  TDozoVariant v;
  d.ReadValue(row, WholeValuePosition, v, encoding_);
  if (v.IsNull) return {};
  return WideToAnsi(TobLocale(locality).FormatDozoValue(v, format));
}

AnsiString TDozoReader::GetDisplayText(int32_t row, int32_t field, const TobFormatRec& format,
                                       const TobLocality& locality, const TobMvPosition& position) try {
  std::lock_guard g(lock_);
  TDozoFieldDef& d = Cell(row, field);
  if ((d.DataType & DozoTypeMask) == dzBinary && !d.Calculated()) return {};
  if (d.Calculated()) return FormatCalcText(d, row, position, format, locality);
  return StoredDisplayText(d, RowBytes(row), format, locality, position);
} catch (Exception& e) {
  NameCellError(e, fieldDefs_, row, field);
  throw;
}

namespace {

// Code pages whose first 128 characters are ASCII both ways.
bool AsciiCodePage() {
  const uint32_t cp = GetAnsiCodePage();
  return cp == 1252 || cp == 65001;
}
bool IsAscii(std::string_view s) {
  for (const char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}
bool IsAscii(std::u16string_view s) {
  for (const char16_t c : s)
    if (c >= 0x80) return false;
  return true;
}
// The text IntToStr gives, into the caller's buffer.
void AppendDecimal(int64_t value, AnsiString& text) {
  // Two digits a step: most stored numbers are short, and each cell of an export comes here.
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char buf[24];
  char* const end = buf + sizeof buf;
  char* p = end;
  uint64_t u = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  while (u >= 100) {
    const unsigned pair = static_cast<unsigned>(u % 100) * 2;
    u /= 100;
    *--p = kPairs[pair + 1];
    *--p = kPairs[pair];
  }
  if (u >= 10) {
    const unsigned pair = static_cast<unsigned>(u) * 2;
    *--p = kPairs[pair + 1];
    *--p = kPairs[pair];
  } else {
    *--p = static_cast<char>('0' + u);
  }
  if (value < 0) *--p = '-';
  text.assign(p, end);
}

}  // namespace

void TDozoReader::StoredDisplayTextInto(TDozoFieldDef& d, std::span<const uint8_t> row, const TobFormatRec& format,
                                        const TobLocality& locality, const TobMvPosition& position,
                                        AnsiString& text) {
  // Only what formats as its plain self (no format, prefix or byte scale) is written directly;
  // everything else goes the way StoredDisplayText formats it.
  const uint8_t type = d.DataType & DozoTypeMask;
  const bool plain = !IsMulti(d) && format.Format.empty() && format.Prefix.empty() && !format.ByteScale;
  if (!plain || (type != dzInteger && type != dzInt64 && type != dzString && type != dzWideString)) {
    text = StoredDisplayText(d, row, format, locality, position);
    return;
  }
  if (type == dzString) {
    // The stored bytes themselves; an empty text is the null one.
    const std::string_view stored = d.ReadAnsiStringView(row);
    if (AsciiCodePage() && IsAscii(stored))
      text.assign(stored);
    else
      text = WideToAnsi(AnsiToWide(stored));
    return;
  }
  // The slots as the field definition's value read decodes them.
  if (type == dzInteger) {
    const int32_t x = d.ReadInt32(row);
    if (IsInt32Null(x))
      text.clear();
    else
      AppendDecimal(x, text);
    return;
  }
  if (type == dzInt64) {
    const int64_t x = d.ReadInt64(row);
    if (IsInt64Null(x))
      text.clear();
    else
      AppendDecimal(x, text);
    return;
  }
  TDozoVariant& v = textValue_;
  d.ReadValue(row, WholeValuePosition, v, encoding_);
  if (v.IsNull)
    text.clear();
  else if (AsciiCodePage() && IsAscii(v.AsWideString))
    text.assign(v.AsWideString.begin(), v.AsWideString.end());
  else
    text = WideToAnsi(v.AsWideString);
}

TobDataStorage::TCellText TDozoReader::ReadDisplayText(int32_t row, int32_t field, const TobFormatRec& format,
                                                      const TobLocality& locality, const TobMvPosition& position,
                                                      bool wantText, AnsiString& text) try {
  std::lock_guard g(lock_);
  TDozoFieldDef& d = Cell(row, field);
  TCellText out;
  if (d.Calculated()) {
    // The formula decides both; the lock is re-entrant.
    out.DisplayKind = d.Formula ? d.Formula->GetDisplayKind() : 0;
    out.IsNull = IsNull(row, field);
    if (wantText && !out.IsNull && out.DisplayKind == 0)
      text = GetDisplayText(row, field, format, locality, position);
    else
      text.clear();
    return out;
  }
  TDozoRamColumn* c = LoadedColumn(field);
  const std::span<const uint8_t> bytes = c ? std::span<const uint8_t>() : RowBytes(row);
  out.IsNull = c ? c->IsNull(row) : d.IsNull(bytes);
  if (!wantText || out.IsNull || (d.DataType & DozoTypeMask) == dzBinary)
    text.clear();
  else
    StoredDisplayTextInto(d, c ? RowBytes(row) : bytes, format, locality, position, text);
  return out;
} catch (Exception& e) {
  NameCellError(e, fieldDefs_, row, field);
  throw;
}

WideString TDozoReader::GetDisplayWideText(int32_t row, int32_t field, const TobFormatRec& format,
                                           const TobLocality& locality, const TobMvPosition& position) try {
  std::lock_guard g(lock_);
  TDozoFieldDef& d = Cell(row, field);
  if ((d.DataType & DozoTypeMask) == dzWideString) {
    if (d.Calculated()) {
      TEvalScope scope(*this);
      return d.Formula->AsWideString(At(row, position));
    }
    return d.ReadWideString(RowBytes(row), encoding_);
  }
  if (d.Calculated() && (d.Formula->GetDisplayKind() == 1 || d.Formula->GetDisplayKind() == 2)) {
    TEvalScope scope(*this);
    return d.Formula->AsWideString(At(row, position));
  }
  return TobDataStorage::GetDisplayWideText(row, field, format, locality, position);
} catch (Exception& e) {
  NameCellError(e, fieldDefs_, row, field);
  throw;
}

AnsiString TDozoReader::GetItemDisplayText(int32_t row, int32_t field, int32_t itemIndex, const TobFormatRec& format,
                                           const TobLocality& locality) try {
  std::lock_guard g(lock_);
  TDozoFieldDef& d = Cell(row, field);
  if (format.Format.empty()) return GetItemAsString(row, field, itemIndex);
  if (d.Calculated()) {
    TEvalScope scope(*this);
    const TobLocale loc(locality);
    const TobMvPosition p{0, itemIndex};
    const uint8_t itemType = ItemType(d);
    if (itemType == dzString) return WideToAnsi(loc.FormatStringValue(d.Formula->AsString(At(row, p)), format));
    switch (itemType) {
      case dzInteger:
      case dzInt64:
      case dzFloat:
      case dzDate:
      case dzTime:
      case dzDateTime: {
        TDozoVariant v;
        d.Formula->AsDozoValue(At(row, p), v);
        v.DataType = itemType;
        return WideToAnsi(loc.FormatDozoValue(v, format));
      }
      default:
        return VarToStr(d.Formula->AsVariant(At(row, p)));
    }
  }
  auto bytes = RowBytes(row);
  if (!IsMulti(d)) {
    return itemIndex == 0 ? StoredDisplayText(d, bytes, format, locality, WholeValuePosition) : AnsiString();
  }
  if (itemIndex < 0) return {};
  return WideToAnsi(d.GetMvItemDisplayText(d.ReadMvOffset(bytes), static_cast<uint32_t>(itemIndex), locality, format));
} catch (Exception& e) {
  NameCellError(e, fieldDefs_, row, field);
  throw;
}

TDozoWideTextBuffer TDozoReader::GetWideTextBuffer(int32_t row, int32_t field) {
  std::lock_guard g(lock_);
  TDozoFieldDef& d = Cell(row, field);
  TDozoWideTextBuffer out;
  if (d.Calculated()) {
    TEvalScope scope(*this);
    try {
      out.Wide = d.Formula->AsWideString(At(row, WholeValuePosition));
    } catch (const EFuncIsNull&) {
    }
  } else if ((d.DataType & DozoTypeMask) == dzWideString && encoding_ == deUtf8) {
    auto bytes = RowBytes(row);
    out.IsUtf8 = true;
    if (d.Indexed()) {
      out.Utf8 = d.DictUtf8String(d.ReadReference(bytes));
    } else {
      auto b = d.ReadPlainData(bytes);
      out.Utf8.assign(reinterpret_cast<const char*>(b.data()), b.size());
    }
    out.Length = static_cast<int32_t>(out.Utf8.size());
    return out;
  } else if ((d.DataType & DozoTypeMask) == dzWideString) {
    out.Wide = d.ReadWideString(RowBytes(row), encoding_);
  } else {
    return out;
  }
  out.Length = static_cast<int32_t>(out.Wide.size());
  return out;
}

TobFunctionPtr TDozoReader::CreateFieldTerm(int32_t field) {
  std::lock_guard g(lock_);
  return ::dozo::CreateFieldTerm(this, field);
}

}  // namespace dozo

// ---- binary cells ---------------------------------------------------------------------------

namespace dozo {

TDozoReader::TBlob TDozoReader::LoadBlob(int32_t row, int32_t field) {
  TDozoFieldDef& d = Cell(row, field);
  TBlob b;
  if ((d.DataType & DozoTypeMask) != dzBinary || d.Calculated()) return b;
  auto bytes = RowBytes(row);
  if (d.IsNull(bytes)) return b;
  b.Kind = d.ReadBlobKind(bytes);
  if (d.Indexed()) {
    b.Copy = d.ReadBinary(bytes);
    b.Bytes = b.Copy;
  } else {
    b.Bytes = d.ReadPlainData(bytes);
  }
  return b;
}

uint8_t TDozoReader::GetBlobKind(int32_t row, int32_t field) {
  std::lock_guard g(lock_);
  return LoadBlob(row, field).Kind;
}

void TDozoReader::ReadBlobInto(int32_t row, int32_t field, TStream& target) {
  std::lock_guard g(lock_);
  const TBlob b = LoadBlob(row, field);
  auto* mem = dynamic_cast<TMemoryStream*>(&target);
  if (mem) {
    mem->Clear();
  } else {
    target.SetSize(0);
    target.SetPosition(0);
  }
  if (b.Kind == bkNone) return;
  target.WriteBuffer(b.Bytes.data(), static_cast<int32_t>(b.Bytes.size()));
  if (mem) mem->SetPosition(0);
}

void TDozoReader::ReadBlobInto(int32_t row, int32_t field, TGraphic& target) {
  std::lock_guard g(lock_);
  const TBlob b = LoadBlob(row, field);
  if (b.Kind != bkNone) target.LoadFromBytes(b.Bytes);
}

void TDozoReader::ReadBlobInto(int32_t row, int32_t field, TPicture& target) {
  std::lock_guard g(lock_);
  const TBlob b = LoadBlob(row, field);
  if (b.Kind != bkNone) target.LoadFromBytes(b.Bytes);
}

std::unique_ptr<TGraphic> TDozoReader::CreateBlobStream(int32_t row, int32_t field) {
  std::lock_guard g(lock_);
  const TBlob b = LoadBlob(row, field);
  auto picture = CreateBlobPicture(static_cast<uint8_t>(b.Kind & 0x7F));
  if (!picture) return nullptr;
  picture->LoadFromBytes(b.Bytes);
  return picture;
}

uint16_t TDozoReader::GetImageWidth(int32_t row, int32_t field) {
  std::lock_guard g(lock_);
  const TBlob b = LoadBlob(row, field);
  return ReadPictureSize(b.Kind, b.Bytes).Width;
}

uint16_t TDozoReader::GetImageHeight(int32_t row, int32_t field) {
  std::lock_guard g(lock_);
  const TBlob b = LoadBlob(row, field);
  return ReadPictureSize(b.Kind, b.Bytes).Height;
}

}  // namespace dozo

namespace dozo {

TDozoColumnSet& TDozoReader::Columns() {
  std::lock_guard g(lock_);
  if (!columns_) {
    columns_ = std::make_unique<TDozoColumnSet>(*this);
    // Loading columns reports through the reader's own notifications.
    columns_->OnProgressStart = onProgressStart_;
    columns_->OnProgressStep = onProgressStep_;
    columns_->OnProgressEnd = onProgressEnd_;
  }
  return *columns_;
}

void TDozoReader::LoadColumns(std::span<const int32_t> fields) { Columns().LoadColumns(fields); }

void TDozoReader::UnloadColumns(std::span<const int32_t> fields) {
  std::lock_guard g(lock_);
  if (columns_) columns_->UnloadColumns(fields);
}

int32_t TDozoReader::GetMaxDataSize(int32_t field) { return Columns().GetMaxDataSize(field); }

}  // namespace dozo
