#include "SRF_Writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <exception>
#include <fstream>
#include <functional>
#include <system_error>
#include <thread>

#include "GuiGraphic.h"
#include "RtlStrUtils.h"
#include "RtlTempFolder.h"
#include "SRF_Utils.h"
#include "qelAlert.h"

namespace dozo {

namespace {

constexpr size_t kMaxLength16 = 0xFFFF;           // uint16 lengths
constexpr uint64_t kMaxArea32 = 0xFFFFFFFEull;     // uint32 offsets (0xFFFFFFFF is null)
constexpr uint16_t kMaxMvItems = 0xFFFF;
constexpr size_t kOutChunk = 1 << 20;

WideString WName(const AnsiString& name) { return AnsiToWide(name); }

// The longest prefix of UTF-8 bytes of at most max bytes that ends on a character boundary.
size_t Utf8CutLength(std::string_view s, size_t max) {
  if (s.size() <= max) return s.size();
  size_t n = max;
  while (n > 0 && (static_cast<uint8_t>(s[n]) & 0xC0) == 0x80) --n;
  return n;
}

// The longest prefix of at most max code units that does not split a surrogate pair.
size_t WideCutLength(std::u16string_view s, size_t max) {
  if (s.size() <= max) return s.size();
  size_t n = max;
  if (n > 0 && s[n - 1] >= 0xD800 && s[n - 1] <= 0xDBFF && s[n] >= 0xDC00 && s[n] <= 0xDFFF) --n;
  return n;
}

void AppendLE16(std::vector<uint8_t>& out, std::u16string_view s) {
  const size_t at = out.size();
  out.resize(at + s.size() * 2);
  for (size_t i = 0; i < s.size(); ++i) {
    out[at + 2 * i] = static_cast<uint8_t>(s[i] & 0xFF);
    out[at + 2 * i + 1] = static_cast<uint8_t>(s[i] >> 8);
  }
}

WideString SwapUnits(std::u16string_view s) {
  WideString w(s);
  for (auto& c : w) c = static_cast<char16_t>((c >> 8) | (c << 8));
  return w;
}

// Output with large writes and a running position.
class TOutSink {
 public:
  explicit TOutSink(TStream& out) : out_(out) { buf_.reserve(kOutChunk); }
  void Put(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    pos_ += n;
    if (buf_.size() + n > kOutChunk) Flush();
    if (n >= kOutChunk) {
      while (n > 0) {
        const size_t k = std::min<size_t>(n, 1u << 30);
        out_.WriteBuffer(b, static_cast<int32_t>(k));
        b += k;
        n -= k;
      }
      return;
    }
    buf_.insert(buf_.end(), b, b + n);
  }
  void Put(const std::vector<uint8_t>& v) { Put(v.data(), v.size()); }
  void PutU16(uint16_t v) { Put(&v, 2); }
  void PutU32(uint32_t v) { Put(&v, 4); }
  void Flush() {
    if (!buf_.empty()) out_.WriteBuffer(buf_.data(), static_cast<int32_t>(buf_.size()));
    buf_.clear();
  }
  // Hands the stream over for a direct copy (the buffer is flushed first).
  TStream& Direct(uint64_t bytesToFollow) {
    Flush();
    pos_ += bytesToFollow;
    return out_;
  }
  uint64_t Written() const { return pos_; }

 private:
  TStream& out_;
  std::vector<uint8_t> buf_;
  uint64_t pos_ = 0;
};

// A private temporary file beside the target: same folder, so the final rename stays on one
// file system.
struct TTempTarget {
  std::string target;
  std::string temp;
  std::unique_ptr<TFileStream> stream;

  explicit TTempTarget(const WideString& fileName) : target(OsFileName(fileName)) {
    std::filesystem::path p(target);
    std::string folder = p.parent_path().string();
    if (folder.empty()) folder = ".";
    // Temporaries of this target left by writers that died are removed first.
    SweepAbandonedTempFiles(folder, "." + p.filename().string() + ".", ".tmp");
    const int fd = CreateUniqueFile(folder, "." + p.filename().string() + ".", ".tmp", temp);
    if (fd < 0) {
      const int err = errno;
      throw EFCreateError(u"Cannot create file \"" + fileName + u"\". " + W(std::strerror(err)));
    }
    ::close(fd);
    stream = std::make_unique<TFileStream>(Utf8ToWide(temp), fmOpenReadWrite | fmShareExclusive);
  }
  void Commit() {
    if (::fsync(stream->Handle()) != 0) {
      const int err = errno;
      throw EWriteError(W("Cannot write file \"" + target + "\". ") + W(std::strerror(err)));
    }
    stream.reset();
    // Created 0600 as every temporary file; the data file gets the usual rights.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temp.c_str(), 0666 & ~mask);
    if (::rename(temp.c_str(), target.c_str()) != 0) {
      const int err = errno;
      throw EFCreateError(W("Cannot create file \"" + target + "\". ") + W(std::strerror(err)));
    }
    temp.clear();
  }
  ~TTempTarget() {
    stream.reset();
    if (!temp.empty()) ::unlink(temp.c_str());
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------

uint64_t AvailablePhysicalMemory() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  uint64_t value = 0;
  std::string unit;
  while (in >> key >> value) {
    std::getline(in, unit);
    if (key == "MemAvailable:") return value * 1024;
  }
  return UINT64_MAX;
}

void TWriterDozoFieldDef::SetHasLinks(bool value) { TDozoFieldDef::SetHasLinks(value); }

// Per-field state of the writer.
struct TDozoWriter::TFieldState {
  TWriterDozoFieldDef* Def = nullptr;
  uint8_t Type = 0;
  uint8_t ItemType = 0;
  bool Stored = true;
  bool Multi = false;
  TDict Dict = TDict::None;
  std::unique_ptr<TAnsiTextDict> AnsiTree;
  std::unique_ptr<TWideTextDict> WideTree;
  std::unique_ptr<TAnsiTextDict> Utf8Tree;  // UTF-8 bytes, ordered as 8-bit text
  std::unique_ptr<TBinStreamTree> BinTree;
  std::unique_ptr<TFileStream> SideFile;
  std::string SideFileName;
  uint16_t SideHeaderSize = 0;
  std::unique_ptr<TAnsiTextDict> LinkTree;
  std::unique_ptr<TobMvStream> MvStream;
  bool MultiItemSeen = false;
  uint64_t DictBytes = 0;  // data area of the value dictionary so far
  uint64_t LinkBytes = 0;
  // Entry order of the dictionaries (numbers), computed at assembly.
  std::vector<uint32_t> DictOrder;
  std::vector<uint32_t> LinkOrder;
  // Layout of the buffered rows.
  uint32_t Offset = 0;
  uint32_t ValueSize = 0;
  bool Links = false;
  bool LinksIndexed = false;
  // Alerts already posted.
  bool CutAlerted = false;
  bool RangeAlerted = false;
  bool ItemsAlerted = false;
  bool BinaryAlerted = false;
  // Assembly.
  uint8_t WrittenType = 0;
  bool Demoted = false;
  bool WideAsUtf8 = false;  // a demoted wide-text field of a UTF-8 file: its entries are written as UTF-8
  bool FinalLinks = false;
  uint32_t FinalOffset = 0;
  uint32_t FinalValueSize = 0;

  ~TFieldState() {
    BinTree.reset();
    SideFile.reset();
    if (!SideFileName.empty()) ::unlink(SideFileName.c_str());
  }
  uint32_t TextReference(uint32_t number) const {
    switch (Dict) {
      case TDict::Ansi: return AnsiTree->FinalReference(number);
      case TDict::Wide: return WideTree->FinalReference(number);
      case TDict::Utf8: return Utf8Tree->FinalReference(number);
      default: return number;
    }
  }
  int32_t TreeCount() const {
    switch (Dict) {
      case TDict::Ansi: return static_cast<int32_t>(AnsiTree->Count());
      case TDict::Wide: return static_cast<int32_t>(WideTree->Count());
      case TDict::Utf8: return static_cast<int32_t>(Utf8Tree->Count());
      case TDict::Binary: return BinTree->Count();
      default: return 0;
    }
  }
};

TDozoWriter::TDozoWriter(TStream* output, uint8_t encoding)
    : output_(output), var_(1'000'000), encoding_(encoding), probe_(&AvailablePhysicalMemory) {
  if (!IsValidDozoEncoding(encoding))
    throw EDozoWriterException(W("TDozoWriter: unknown text encoding " + std::to_string(encoding) + " (1 to 4)"));
  rowStream_ = std::make_unique<TobDozoAuxStream>();
}

std::unique_ptr<TDozoWriter> TDozoWriter::CreateFile(const WideString& fileName, uint8_t encoding) {
  auto w = std::make_unique<TDozoWriter>(nullptr, encoding);
  w->fileName_ = fileName;
  return w;
}

TDozoWriter::~TDozoWriter() {
  try {
    Close();
  } catch (const std::exception& e) {
    Alert(e, nullptr, "TDozoWriter");
  } catch (...) {
  }
}

// ---- fields ---------------------------------------------------------------------------------

void TDozoWriter::RaiseHeaderWritten(const char* operation) const {
  throw EDozoWriterException(W(std::string("TDozoWriter.") + operation +
                               " has been called when dozo header is already written"));
}

void TDozoWriter::RaiseMisuse(const std::string& what) const {
  throw EDozoWriterException(AnsiToWide("TDozoWriter: " + what));
}

TWriterDozoFieldDef* TDozoWriter::AppendField(std::unique_ptr<TWriterDozoFieldDef> def) {
  auto* d = def.get();
  fields_.Add(std::move(def));
  return d;
}

TWriterDozoFieldDef* TDozoWriter::AddFieldDef(const AnsiString& name, uint8_t type) {
  if (headerWritten_) RaiseHeaderWritten("AddFieldDef");
  if (!IsValidDozoType(type) || type > dzMvBoolean)
    RaiseMisuse("field \"" + name + "\" has the unknown type code " + std::to_string(type));
  if (type == dzMvCurrency || type == dzMvBoolean)
    RaiseMisuse("field \"" + name + "\" has type " + std::to_string(type) +
                ", which data files cannot store (multi-value currencies and booleans have no slot)");
  auto* d = AppendField(std::make_unique<TWriterDozoFieldDef>(name, fields_.Count(), type));
  if (IsMultiValueDozoType(type)) hasMultiValues_ = true;
  if (type >= dzMvString && type <= dzMvUtf8 && !indexed_) SetIndexed(true);
  return d;
}

TWriterDozoFieldDef* TDozoWriter::AddFieldDef(const AnsiString& name, const WideString& formulaText) {
  if (headerWritten_) RaiseHeaderWritten("AddFieldDef");
  auto* d = AppendField(std::make_unique<TWriterDozoFieldDef>(name, fields_.Count(), dzInteger));
  d->SetFormulaText(formulaText);
  ++formulaCount_;
  return d;
}

int32_t TDozoWriter::IndexOfField(std::string_view name) const {
  for (int32_t i = 0; i < fields_.Count(); ++i)
    if (AnsiSameText(fields_[i]->Name, AnsiString(name))) return i;
  return -1;
}

uint8_t TDozoWriter::GetFieldType(int32_t index) const { return fields_.GetItem(index)->DataType; }

void TDozoWriter::SetIndexed(bool value) {
  if (value == indexed_) return;
  if (headerWritten_) RaiseHeaderWritten("Indexed");
  if (!value) {
    for (const auto& f : fields_)
      if (f->DataType >= dzMvString && f->DataType <= dzMvUtf8)
        throw EDozoException(AnsiToWide("Field \"" + f->Name + "\" must be indexed"));
  }
  indexed_ = value;
  nextRowPointerSize_ = indexed_ ? 0 : 4;
}

void TDozoWriter::SetFileInfo(const TobFileInfo& info) {
  if (!info.LayoutSrc.empty()) extEntries_.emplace_back(TDozoExtKey::LayoutSrc, info.LayoutSrc);
  if (!info.Creator.empty()) extEntries_.emplace_back(TDozoExtKey::Creator, info.Creator);
  if (!info.Generator.empty()) extEntries_.emplace_back(TDozoExtKey::Generator, info.Generator);
  if (!info.CXRate.empty()) extEntries_.emplace_back(TDozoExtKey::CXRate, info.CXRate);
}

void TDozoWriter::SetLocale(const AnsiString& locale) { extEntries_.emplace_back(TDozoExtKey::Locale, locale); }

// ---- header ---------------------------------------------------------------------------------

void TDozoWriter::WriteHeader() {
  if (headerWritten_) RaiseHeaderWritten("WriteHeader");
  if (!indexed_ && hasMultiValues_) {
    for (const auto& f : fields_)
      if (f->MvMode == 1 && !f->Calculated())
        RaiseMisuse("field \"" + f->Name +
                    "\" is a multi-value field; files without dictionaries (Indexed off) cannot hold multi-values");
  }
  const uint8_t enc = EffectiveEncoding();
  state_.clear();
  state_.reserve(fields_.Count());
  for (const auto& def : fields_) {
    auto st = std::make_unique<TFieldState>();
    TFieldState& f = *st;
    f.Def = static_cast<TWriterDozoFieldDef*>(def.get());
    f.Type = def->DataType;
    f.Stored = !def->Calculated();
    f.Multi = def->MvMode == 1;
    f.ItemType = f.Multi ? MvTypeToItemType(f.Type) : f.Type;
    if (def->Name.size() > 65000) RaiseMisuse("field name of " + std::to_string(def->Name.size()) + " bytes is too long");
    if (def->MvSeparator.size() > 255)
      RaiseMisuse("the separator of field \"" + def->Name + "\" is longer than 255 bytes");
    if (f.Stored && indexed_) {
      switch (f.Type) {
        case dzString:
        case dzMvString:
          def->SetIndexed(true);
          f.Dict = TDict::Ansi;
          f.AnsiTree = std::make_unique<TAnsiTextDict>();
          break;
        case dzWideString:
          def->SetIndexed(true);
          if (encoding_ == deUtf8) {
            f.Dict = TDict::Utf8;
            f.Utf8Tree = std::make_unique<TAnsiTextDict>();
          } else {
            f.Dict = TDict::Wide;
            f.WideTree = std::make_unique<TWideTextDict>();
          }
          break;
        case dzMvWideString:
          f.Dict = TDict::Wide;
          f.WideTree = std::make_unique<TWideTextDict>();
          break;
        case dzMvUtf8:
          f.Dict = TDict::Utf8;
          f.Utf8Tree = std::make_unique<TAnsiTextDict>();
          break;
        case dzBinary: {
          def->SetIndexed(true);
          f.Dict = TDict::Binary;
          // Kept private until it is copied into the file; the stored format is unchanged.
          const int fd = CreateUniqueFile("", "obi", std::string(DozoIndexFileSuffix), f.SideFileName);
          if (fd < 0) {
            const int err = errno;
            throw EFCreateError(AnsiToWide("Cannot create the binary dictionary of field \"" + def->Name + "\". ") +
                                W(std::strerror(err)));
          }
          ::close(fd);
          f.SideFile = std::make_unique<TFileStream>(Utf8ToWide(f.SideFileName), fmOpenReadWrite | fmShareExclusive);
          const auto header = EncodeDainHeader(0, def->Name, 0, 0);
          f.SideHeaderSize = static_cast<uint16_t>(header.size());
          f.SideFile->WriteBuffer(header.data(), static_cast<int32_t>(header.size()));
          f.BinTree = std::make_unique<TBinStreamTree>(*f.SideFile);
          break;
        }
        default:
          break;
      }
    }
    // Only the types above have dictionaries; a flag set on any other field would break the layout.
    if (f.Dict == TDict::None && !(f.Type >= dzMvString && f.Type <= dzMvUtf8)) def->SetIndexed(false);
    def->LinksIndexed = false;
    if (f.Stored && def->HasLinks()) {
      f.Links = true;
      if (indexed_) {
        f.LinkTree = std::make_unique<TAnsiTextDict>();
        def->LinksIndexed = true;
        f.LinksIndexed = true;
      }
    }
    if (f.Stored && f.Multi) f.MvStream = std::make_unique<TobMvStream>();
    state_.push_back(std::move(st));
  }
  // Layout of the buffered rows (the file's layout unless fields are demoted or lose their links).
  uint32_t offset = 0;
  for (auto& st : state_) {
    TFieldState& f = *st;
    f.Offset = offset;
    f.ValueSize = f.Stored ? DozoValuePartSize(f.Type, f.Def->Indexed(), enc) : 0;
    offset += DozoFieldSlotSize(f.Type, f.Def->Indexed(), enc, f.Links, f.LinksIndexed, !f.Stored);
  }
  rowSlotSize_ = fields_.CalcRecordOffsets(enc);
  if (rowSlotSize_ != offset) RaiseMisuse("row layout disagrees with the field definitions");
  slot_.assign(rowSlotSize_, 0);
  headerWritten_ = true;
  StartRow();
}

// ---- rows -----------------------------------------------------------------------------------

void TDozoWriter::StartRow() {
  std::fill(slot_.begin(), slot_.end(), 0);
  var_.Clear();
  currentField_ = 0;
  while (currentField_ < static_cast<int32_t>(state_.size()) && !state_[currentField_]->Stored) ++currentField_;
  if (memoryCheck_ && rowCount_ % MemoryCheckInterval == 0 &&
      ((probe_ && probe_() < LowMemoryLimit) || BufferedBytes() > BufferMemoryLimit)) {
    memoryCheck_ = false;
    rowStream_->SwitchToTempFile();
    for (auto& f : state_)
      if (f->MvStream) f->MvStream->SwitchToTempFile();
  }
}

uint64_t TDozoWriter::BufferedBytes() const {
  uint64_t n = rowStream_->MemorySize();
  for (const auto& f : state_)
    if (f->MvStream) n += f->MvStream->MemorySize();
  return n;
}

void TDozoWriter::Advance() {
  ++currentField_;
  while (currentField_ < static_cast<int32_t>(state_.size()) && !state_[currentField_]->Stored) ++currentField_;
}

uint8_t* TDozoWriter::SlotOf(TFieldState& f) { return slot_.data() + f.Offset; }

TDozoWriter::TFieldState& TDozoWriter::CurrentAny(const char* operation) {
  if (!headerWritten_) RaiseMisuse(std::string(operation) + " called before WriteHeader");
  if (closed_) RaiseMisuse(std::string(operation) + " called after Close");
  if (currentField_ >= static_cast<int32_t>(state_.size()))
    RaiseMisuse(std::string(operation) + ": row " + std::to_string(rowCount_) + " already has a value for each of its " +
                std::to_string(state_.size()) + " fields");
  return *state_[currentField_];
}

TDozoWriter::TFieldState& TDozoWriter::Current(const char* operation, std::initializer_list<uint8_t> types) {
  TFieldState& f = CurrentAny(operation);
  if (std::find(types.begin(), types.end(), f.Type) == types.end())
    RaiseMisuse(std::string(operation) + " does not fit field \"" + f.Def->Name + "\" of type " +
                std::to_string(f.Type));
  return f;
}

void TDozoWriter::PostRecord() {
  if (!headerWritten_) RaiseMisuse("PostRecord called before WriteHeader");
  if (closed_) RaiseMisuse("PostRecord called after Close");
  if (currentField_ < static_cast<int32_t>(state_.size()))
    RaiseMisuse("row " + std::to_string(rowCount_) + " ends before field \"" + state_[currentField_]->Def->Name +
                "\" received its value");
  ResolveDictTexts();
  if (!indexed_) {
    const uint64_t next = rowStream_->Size() + 4 + rowSlotSize_ + static_cast<uint64_t>(var_.Size());
    // The positions are 32-bit once the header is added; leave room for it.
    if (next >= 0xFFFF0000ull)
      throw EDozoWriterException(W("TDozoWriter: the rows exceed the 4 GB that a file without dictionaries can hold"));
    rowStream_->WritePointer(static_cast<uint32_t>(next));
  }
  rowStream_->Write(slot_.data(), slot_.size());
  if (var_.Size() > 0) rowStream_->Write(var_.Memory(), static_cast<size_t>(var_.Size()));
  if (rowCount_ == INT32_MAX) throw EDozoWriterException(W("TDozoWriter: too many rows"));
  ++rowCount_;
  StartRow();
}

// ---- alerts ---------------------------------------------------------------------------------

void TDozoWriter::AlertOnce(TFieldState& f, bool& flag, const WideString& text) {
  if (flag) return;
  flag = true;
  Alert(EAlertWarning(text), nullptr, "TDozoWriter");
}

void TDozoWriter::AlertCut(TFieldState& f, size_t length) {
  AlertOnce(f, f.CutAlerted,
            u"Field \"" + WName(f.Def->Name) + u"\": a text of " + W(std::to_string(length)) +
                u" bytes in row " + W(std::to_string(rowCount_)) +
                u" is longer than 65,535 bytes and was cut (further cuts in this field are not reported)");
}

bool TDozoWriter::CheckDate(TFieldState& f, double value) {
  // Years 1 to 9999: the range of the eight-digit date text.
  if (std::isfinite(value) && value >= -693593.0 && value < 2958466.0) return true;
  AlertOnce(f, f.RangeAlerted,
            u"Field \"" + WName(f.Def->Name) + u"\": a date outside the years 1 to 9999 in row " +
                W(std::to_string(rowCount_)) + u" was written as null (further ones are not reported)");
  return false;
}

// ---- values ---------------------------------------------------------------------------------

void TDozoWriter::CheckVarSpace(size_t more) {
  if (static_cast<uint64_t>(var_.Size()) + more + rowStream_->Size() >= 0xFFFF0000ull)
    throw EDozoWriterException(W("TDozoWriter: the rows exceed the 4 GB that a file without dictionaries can hold"));
}

void TDozoWriter::WriteLink(TFieldState& f, TDozoLinkText link, uint64_t valueEnd) {
  if (!f.Links) return;
  uint8_t* slot = SlotOf(f);
  std::span<uint8_t> s(slot, f.ValueSize + DozoLinkPartSize(f.Type, f.LinksIndexed));
  std::string_view text = link ? std::string_view(*link) : std::string_view();
  if (text.size() > kMaxLength16) {
    AlertCut(f, text.size());
    text = text.substr(0, kMaxLength16);
  }
  TDozoLinkPart part;
  part.Indexed = f.LinksIndexed;
  if (f.LinksIndexed) {
    if (!text.empty()) {
      bool added = false;
      part.Reference = f.LinkTree->FindOrAdd(text, added);
      if (added) CountDictBytes(f, f.LinkBytes, 2 + text.size(), "link dictionary");
    }
  } else {
    CheckVarSpace(text.size());
    part.Length = static_cast<uint16_t>(text.size());
    part.Offset = static_cast<uint32_t>(rowSlotSize_ + static_cast<uint64_t>(var_.Size()));
    // Texts, strings and binaries: the link follows the value's own bytes, which are the last
    // bytes written to the variable data.
    (void)valueEnd;
    var_.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
  }
  StoreDozoLinkPart(s, f.ValueSize, f.Type, part);
}

void TDozoWriter::CountDictBytes(TFieldState& f, uint64_t& total, size_t entryBytes, const char* what) {
  total += entryBytes;
  if (total > kMaxArea32)
    throw EDozoWriterException(AnsiToWide("TDozoWriter: the " + std::string(what) + " of field \"" + f.Def->Name +
                                 "\" would exceed 4 GB"));
}

void TDozoWriter::WriteNullValue(TFieldState& f) {
  uint8_t* slot = SlotOf(f);
  if (f.Multi || f.Def->Indexed()) {
    StoreU32({slot, 4}, 0, DozoNullReference);
    return;
  }
  switch (f.Type) {
    case dzInteger: StoreI32({slot, 4}, 0, DozoNullInt32); break;
    case dzInt64: StoreI64({slot, 8}, 0, DozoNullInt64); break;
    case dzFloat: std::memcpy(slot, DozoNullDoubleBytes.data(), 8); break;
    case dzCurrency: std::memcpy(slot, DozoNullCurrencyBytes.data(), CurrencySlotSize); break;
    case dzBoolean: slot[0] = DozoNullBoolean; break;
    case dzString:
    case dzWideString:
    case dzBinary: {
      // Length 0; the offset still marks where a link text would follow.
      TDozoPlainSlot p;
      p.Offset = static_cast<uint32_t>(rowSlotSize_ + static_cast<uint64_t>(var_.Size()));
      StoreDozoPlainSlot({slot, f.ValueSize}, f.Type, EffectiveEncoding(), p);
      break;
    }
    default:  // dates and times: zero bytes
      std::memset(slot, 0, f.ValueSize);
      break;
  }
}

void TDozoWriter::AddNull(TDozoLinkText link) {
  TFieldState& f = CurrentAny("AddNull");
  WriteNullValue(f);
  WriteLink(f, link, 0);
  Advance();
}

void TDozoWriter::WriteFixed(TFieldState& f, const void* bytes, size_t n, TDozoLinkText link) {
  std::memcpy(SlotOf(f), bytes, n);
  WriteLink(f, link, 0);
  Advance();
}

void TDozoWriter::AlertNullMarker(TFieldState& f, const std::string& value) {
  AlertOnce(f, f.RangeAlerted,
            u"Field \"" + WName(f.Def->Name) + u"\": the value " + W(value) + u" in row " +
                W(std::to_string(rowCount_)) +
                u" is the file's null marker and was written as null (further ones are not reported)");
}

void TDozoWriter::AddInteger(int32_t value, TDozoLinkText link) {
  TFieldState& f = Current("AddInteger", {dzInteger});
  if (value == DozoNullInt32) AlertNullMarker(f, std::to_string(value));
  WriteFixed(f, &value, 4, link);
}

void TDozoWriter::AddInt64(int64_t value, TDozoLinkText link) {
  TFieldState& f = Current("AddInt64", {dzInt64});
  if (value == DozoNullInt64) AlertNullMarker(f, std::to_string(value));
  WriteFixed(f, &value, 8, link);
}

void TDozoWriter::AddFloat(double value, TDozoLinkText link) {
  TFieldState& f = Current("AddFloat", {dzFloat});
  WriteFixed(f, &value, 8, link);
}

void TDozoWriter::AddBoolean(bool value, TDozoLinkText link) {
  TFieldState& f = Current("AddBoolean", {dzBoolean});
  const uint8_t b = value ? 1 : 0;
  WriteFixed(f, &b, 1, link);
}

void TDozoWriter::AddCurrency(std::string_view code, double amount, TDozoLinkText link) {
  TFieldState& f = Current("AddCurrency", {dzCurrency});
  const TCurrencySlot s = CurrencyToCurrencySlot(code, amount);
  WriteFixed(f, s.data(), s.size(), link);
}

void TDozoWriter::AddCurrencySlot(const TCurrencySlot& slot, TDozoLinkText link) {
  TFieldState& f = Current("AddCurrencySlot", {dzCurrency});
  WriteFixed(f, slot.data(), slot.size(), link);
}

void TDozoWriter::AddDate(TDateTime date, TDozoLinkText link) {
  TFieldState& f = Current("AddDate", {dzDate});
  if (!CheckDate(f, date)) return AddNull(link);
  const TDateSlot s = DateToDateSlot(date);
  WriteFixed(f, s.data(), s.size(), link);
}

void TDozoWriter::AddTime(TDateTime time, uint8_t tzSign, uint8_t tzHours, uint8_t tzMinutes, TDozoLinkText link) {
  TFieldState& f = Current("AddTime", {dzTime});
  if (!CheckDate(f, time)) return AddNull(link);
  const TTimeSlot s = TimeToTimeSlot(time, tzSign, tzHours, tzMinutes);
  WriteFixed(f, s.data(), s.size(), link);
}

void TDozoWriter::AddDateTime(TDateTime dateTime, uint8_t tzSign, uint8_t tzHours, uint8_t tzMinutes,
                              TDozoLinkText link) {
  TFieldState& f = Current("AddDateTime", {dzDateTime});
  if (!CheckDate(f, dateTime)) return AddNull(link);
  const TDateTimeSlot s = DateTimeToDateTimeSlot(dateTime, tzSign, tzHours, tzMinutes);
  WriteFixed(f, s.data(), s.size(), link);
}

uint32_t TDozoWriter::AddDictText(TFieldState& f, std::string_view bytes, std::u16string_view wide) {
  switch (f.Dict) {
    case TDict::Ansi: {
      bool added = false;
      const uint32_t n = f.AnsiTree->FindOrAdd(bytes, added);
      if (added) CountDictBytes(f, f.DictBytes, 2 + bytes.size(), "dictionary");
      return n;
    }
    case TDict::Utf8: {
      bool added = false;
      const uint32_t n = f.Utf8Tree->FindOrAdd(bytes, added);
      if (added) CountDictBytes(f, f.DictBytes, 2 + bytes.size(), "dictionary");
      return n;
    }
    case TDict::Wide: {
      bool added = false;
      const uint32_t n = f.WideTree->FindOrAdd(wide, added);
      if (added) CountDictBytes(f, f.DictBytes, 2 + 2 * wide.size(), "dictionary");
      return n;
    }
    default:
      RaiseMisuse("field \"" + f.Def->Name + "\" has no text dictionary");
  }
}

bool TDozoWriter::DeferDictText(TFieldState& f, std::string_view bytes, std::u16string_view wide) {
  const size_t entry = f.Dict == TDict::Wide ? 2 + 2 * wide.size() : 2 + bytes.size();
  if (f.Multi || f.DictBytes + entry > kMaxArea32) return false;
  TPendingText p{&f, 0, 0, 0};
  switch (f.Dict) {
    case TDict::Ansi:
    case TDict::Utf8: {
      TAnsiTextDict& d = f.Dict == TDict::Ansi ? *f.AnsiTree : *f.Utf8Tree;
      p.Hash = TAnsiTextDict::Hash(bytes);
      d.PrefetchSlot(p.Hash);
      p.Start = pendingAnsi_.size();
      p.Length = bytes.size();
      pendingAnsi_.append(bytes);
      break;
    }
    case TDict::Wide:
      p.Hash = TWideTextDict::Hash(wide);
      f.WideTree->PrefetchSlot(p.Hash);
      p.Start = pendingWide_.size();
      p.Length = wide.size();
      pendingWide_.append(wide);
      break;
    default:
      return false;
  }
  pending_.push_back(p);
  return true;
}

void TDozoWriter::ResolveDictTexts() {
  if (pending_.empty()) return;
  auto ansiOf = [](const TFieldState& f) -> TAnsiTextDict& { return f.Dict == TDict::Ansi ? *f.AnsiTree : *f.Utf8Tree; };
  for (const TPendingText& p : pending_) {
    if (p.Field->Dict == TDict::Wide) p.Field->WideTree->PrefetchText(p.Hash);
    else ansiOf(*p.Field).PrefetchText(p.Hash);
  }
  for (const TPendingText& p : pending_) {
    TFieldState& f = *p.Field;
    bool added = false;
    uint32_t number;
    if (f.Dict == TDict::Wide) {
      number = f.WideTree->FindOrAdd(std::u16string_view(pendingWide_).substr(p.Start, p.Length), p.Hash, added);
      if (added) CountDictBytes(f, f.DictBytes, 2 + 2 * p.Length, "dictionary");
    } else {
      number = ansiOf(f).FindOrAdd(std::string_view(pendingAnsi_).substr(p.Start, p.Length), p.Hash, added);
      if (added) CountDictBytes(f, f.DictBytes, 2 + p.Length, "dictionary");
    }
    std::memcpy(SlotOf(f), &number, 4);
  }
  pending_.clear();
  pendingAnsi_.clear();
  pendingWide_.clear();
}

void TDozoWriter::WritePlainBytes(TFieldState& f, const void* bytes, size_t n, uint8_t flagOrKind,
                                  TDozoLinkText link) {
  CheckVarSpace(n);
  TDozoPlainSlot p;
  p.Length = static_cast<uint16_t>(n);
  p.Offset = static_cast<uint32_t>(rowSlotSize_ + static_cast<uint64_t>(var_.Size()));
  p.Flag = flagOrKind;
  StoreDozoPlainSlot({SlotOf(f), f.ValueSize}, f.Type, EffectiveEncoding(), p);
  var_.WriteBuffer(bytes, static_cast<int32_t>(n));
  WriteLink(f, link, 0);
  Advance();
}

void TDozoWriter::WriteAnsiValue(TFieldState& f, std::string_view text, TDozoLinkText link) {
  if (text.size() > kMaxLength16) {
    AlertCut(f, text.size());
    text = text.substr(0, kMaxLength16);
  }
  if (text.empty()) return AddNull(link);
  if (f.Dict == TDict::Ansi) {
    // A deferred text's number is filled in at the row's end.
    const uint32_t ref = DeferDictText(f, text, {}) ? 0 : AddDictText(f, text, {});
    return WriteFixed(f, &ref, 4, link);
  }
  WritePlainBytes(f, text.data(), text.size(), 0, link);
}

void TDozoWriter::WriteUtf8Value(TFieldState& f, std::string_view utf8, TDozoLinkText link) {
  if (utf8.size() > kMaxLength16) {
    AlertCut(f, utf8.size());
    utf8 = utf8.substr(0, Utf8CutLength(utf8, kMaxLength16));
  }
  if (utf8.empty()) return AddNull(link);
  if (f.Dict == TDict::Utf8) {
    // A deferred text's number is filled in at the row's end.
    const uint32_t ref = DeferDictText(f, utf8, {}) ? 0 : AddDictText(f, utf8, {});
    return WriteFixed(f, &ref, 4, link);
  }
  WritePlainBytes(f, utf8.data(), utf8.size(), 0, link);
}

void TDozoWriter::WriteWideValue(TFieldState& f, std::u16string_view text, TDozoLinkText link) {
  const uint8_t enc = EffectiveEncoding();
  if (f.Dict == TDict::Utf8 || (f.Dict == TDict::None && enc == deUtf8))
    return WriteUtf8Value(f, WideToUtf8(text), link);
  if (text.size() * 2 > kMaxLength16) {
    AlertCut(f, text.size() * 2);
    text = text.substr(0, WideCutLength(text, kMaxLength16 / 2));
  }
  if (text.empty()) return AddNull(link);
  if (f.Dict == TDict::Wide) {
    // A deferred text's number is filled in at the row's end.
    const uint32_t ref = DeferDictText(f, {}, text) ? 0 : AddDictText(f, {}, text);
    return WriteFixed(f, &ref, 4, link);
  }
  const std::vector<uint8_t> bytes = EncodeDozoWideText(text, enc);  // 4: little-endian, flag 0
  WritePlainBytes(f, bytes.data(), bytes.size(), 0, link);
}

void TDozoWriter::AddString(std::string_view text, TDozoLinkText link) {
  TFieldState& f = Current("AddString", {dzString});
  WriteAnsiValue(f, text, link);
}

void TDozoWriter::AddWideString(std::u16string_view text, TDozoLinkText link) {
  TFieldState& f = Current("AddWideString", {dzWideString});
  WriteWideValue(f, text, link);
}

void TDozoWriter::AddWideStringFlagged(std::u16string_view text, bool bigEndian, TDozoLinkText link) {
  TFieldState& f = Current("AddWideStringFlagged", {dzWideString});
  if (f.Dict == TDict::None && EffectiveEncoding() == deUtf16Flagged) {
    // Stored as given, with its byte-order flag.
    if (text.size() * 2 > kMaxLength16) {
      AlertCut(f, text.size() * 2);
      const WideString le = bigEndian ? SwapUnits(text) : WideString(text);
      text = text.substr(0, WideCutLength(le, kMaxLength16 / 2));
    }
    if (text.empty()) return AddNull(link);
    std::vector<uint8_t> bytes;
    AppendLE16(bytes, text);
    return WritePlainBytes(f, bytes.data(), bytes.size(), bigEndian ? 1 : 0, link);
  }
  if (bigEndian) return WriteWideValue(f, SwapUnits(text), link);
  WriteWideValue(f, text, link);
}

void TDozoWriter::AddUtf8String(std::string_view utf8, TDozoLinkText link) {
  TFieldState& f = Current("AddUtf8String", {dzWideString});
  if (f.Dict == TDict::Utf8 || (f.Dict == TDict::None && EffectiveEncoding() == deUtf8))
    return WriteUtf8Value(f, utf8, link);
  WriteWideValue(f, Utf8ToWide(utf8), link);
}

void TDozoWriter::WriteBinaryValue(TFieldState& f, const uint8_t* bytes, size_t n, uint8_t kind,
                                   TDozoLinkText link) {
  if (n > kMaxLength16) {
    AlertOnce(f, f.BinaryAlerted,
              u"Field \"" + WName(f.Def->Name) + u"\": a binary value of " + W(std::to_string(n)) + u" bytes in row " +
                  W(std::to_string(rowCount_)) +
                  u" is larger than 65,535 bytes and was written as null (further ones are not reported)");
    return AddNull(link);
  }
  if (kind == bkNone || n == 0) return AddNull(link);
  if (f.Dict == TDict::Binary) {
    bool added = false;
    TBinStreamNode* node = f.BinTree->FindOrAdd(bytes, static_cast<uint16_t>(n), kind, added);
    const uint32_t ref = node->DataPosition - f.SideHeaderSize - 3;
    return WriteFixed(f, &ref, 4, link);
  }
  WritePlainBytes(f, bytes, n, kind, link);
}

void TDozoWriter::AddBinary(TStream& stream, uint8_t kind, bool wholeStream, TDozoLinkText link) {
  TFieldState& f = Current("AddBinary", {dzBinary});
  if (wholeStream) stream.Seek(0, soBeginning);
  const int64_t pos = stream.Position();
  const int64_t size = stream.Size();
  const uint64_t n = size > pos ? static_cast<uint64_t>(size - pos) : 0;
  if (n > kMaxLength16 || kind == bkNone) {
    stream.Seek(0, soEnd);
    return WriteBinaryValue(f, nullptr, n, kind, link);
  }
  if (auto* mem = dynamic_cast<TMemoryStream*>(&stream)) {
    const auto* p = static_cast<const uint8_t*>(mem->Memory()) + pos;
    mem->Seek(static_cast<int64_t>(n), soCurrent);
    return WriteBinaryValue(f, p, n, kind, link);
  }
  std::vector<uint8_t> buf(n);
  stream.ReadBuffer(buf.data(), static_cast<int32_t>(n));
  WriteBinaryValue(f, buf.data(), n, kind, link);
}

void TDozoWriter::AddBinaryFromFile(const WideString& fileName, uint8_t kind, TDozoLinkText link) {
  Current("AddBinaryFromFile", {dzBinary});
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  AddBinary(file, kind, true, link);
}

void TDozoWriter::AddGraphic(const TGraphic* picture, uint8_t kind, TDozoLinkText link) {
  Current("AddGraphic", {dzBinary});
  if (!picture) return AddNull(link);
  TMemoryStream mem;
  picture->SaveToStream(mem);
  AddBinary(mem, kind, true, link);
}

void TDozoWriter::WriteMultiValue(TFieldState& f, const TDozoVariant& value, TDozoLinkText link) {
  const uint8_t kind = f.Type;
  const bool text = kind >= dzMvString && kind <= dzMvUtf8;
  std::vector<uint8_t> items;
  uint32_t count = 0;
  const size_t n = value.IsNull ? 0 : value.ItemCount();
  for (size_t i = 0; i < n; ++i) {
    const TDozoMvVariant& item = (*value.Items)[i];
    if (item.IsNull) continue;  // an item has no null form
    if (count == kMaxMvItems) {
      AlertOnce(f, f.ItemsAlerted,
                u"Field \"" + WName(f.Def->Name) + u"\": a multi-value of more than 65,535 items in row " +
                    W(std::to_string(rowCount_)) + u" was cut to 65,535 items (further ones are not reported)");
      break;
    }
    uint8_t b[8];
    size_t size = 0;
    switch (kind) {
      case dzMvInteger: {
        const int32_t v = item.AsInteger();
        std::memcpy(b, &v, 4);
        size = 4;
        break;
      }
      case dzMvInt64: {
        const int64_t v = item.AsInt64();
        std::memcpy(b, &v, 8);
        size = 8;
        break;
      }
      case dzMvFloat:
      case dzMvDateTime: {
        const double v = item.AsDouble();
        if (kind == dzMvDateTime && !CheckDate(f, v)) continue;
        std::memcpy(b, &v, 8);
        size = 8;
        break;
      }
      case dzMvDate: {
        const double v = item.AsDateTime();
        if (!CheckDate(f, v)) continue;
        const int32_t day = static_cast<int32_t>(std::trunc(v));
        std::memcpy(b, &day, 4);
        size = 4;
        break;
      }
      case dzMvTime: {
        const double v = item.AsDateTime();
        if (!CheckDate(f, v)) continue;
        const double frac = std::fabs(v - std::trunc(v));
        uint32_t ms = static_cast<uint32_t>(std::llround(frac * 86'400'000.0));
        if (ms >= 86'400'000u) ms = 86'399'999u;
        std::memcpy(b, &ms, 4);
        size = 4;
        break;
      }
      case dzMvString: {
        std::string_view s = item.AsString;
        if (s.size() > kMaxLength16) {
          AlertCut(f, s.size());
          s = s.substr(0, kMaxLength16);
        }
        if (s.empty()) continue;
        const uint32_t ref = AddDictText(f, s, {});
        std::memcpy(b, &ref, 4);
        size = 4;
        break;
      }
      case dzMvWideString: {
        std::u16string_view s = item.AsWideString;
        if (s.size() * 2 > kMaxLength16) {
          AlertCut(f, s.size() * 2);
          s = s.substr(0, WideCutLength(s, kMaxLength16 / 2));
        }
        if (s.empty()) continue;
        const uint32_t ref = AddDictText(f, {}, s);
        std::memcpy(b, &ref, 4);
        size = 4;
        break;
      }
      case dzMvUtf8: {
        Utf8String s = !item.AsString.empty() ? WideToUtf8(AnsiToWide(item.AsString)) : item.AsUtf8;
        if (s.size() > kMaxLength16) {
          AlertCut(f, s.size());
          s.resize(Utf8CutLength(s, kMaxLength16));
        }
        if (s.empty()) continue;
        const uint32_t ref = AddDictText(f, s, {});
        std::memcpy(b, &ref, 4);
        size = 4;
        break;
      }
      default:
        break;
    }
    if (size == 0) continue;
    items.insert(items.end(), b, b + size);
    ++count;
  }
  (void)text;
  if (count == 0) {
    StoreU32({SlotOf(f), 4}, 0, DozoNullReference);
    WriteLink(f, nullptr, 0);
    return Advance();
  }
  const uint64_t at = f.MvStream->Size();
  if (at + 2 + items.size() > kMaxArea32)
    throw EDozoWriterException(AnsiToWide("TDozoWriter: the multi-values of field \"" + f.Def->Name + "\" would exceed 4 GB"));
  f.MvStream->WriteWord(static_cast<uint16_t>(count));
  f.MvStream->Write(items.data(), items.size());
  if (count > 1) f.MultiItemSeen = true;
  StoreU32({SlotOf(f), 4}, 0, static_cast<uint32_t>(at));
  WriteLink(f, link, 0);
  Advance();
}

void TDozoWriter::AddDozoVariant(const TDozoVariant& value, TDozoLinkText link) {
  TFieldState& f = CurrentAny("AddDozoVariant");
  if (value.IsNull) return AddNull(link);
  const uint8_t t = value.DataType & DozoTypeMask;
  auto mismatch = [&]() {
    RaiseMisuse("AddDozoVariant: a value of type " + std::to_string(t) + " does not fit field \"" + f.Def->Name +
                "\" of type " + std::to_string(f.Type));
  };
  if (f.Multi) {
    if (t != f.Type) mismatch();
    return WriteMultiValue(f, value, link);
  }
  switch (t) {
    case dzInteger: return AddInteger(value.AsInteger(), link);
    case dzInt64: return AddInt64(value.AsInt64(), link);
    case dzFloat: return AddFloat(value.AsDouble(), link);
    case dzCurrency: {
      const double amount = value.AsCurrency();
      if (value.HasCurrencyCode()) {
        const char* code = value.CurrencyCode();
        return AddCurrency(std::string_view(code, ::strnlen(code, 4)), amount, link);
      }
      // No code: four zero bytes before the amount.
      TCurrencySlot s{};
      std::memcpy(s.data() + 4, &amount, 8);
      return AddCurrencySlot(s, link);
    }
    case dzDate: return AddDate(value.AsDateTime(), link);
    case dzTime: return AddTime(value.AsDateTime(), value.TzSign(), value.TzHours(), value.TzMinutes(), link);
    case dzDateTime:
      return AddDateTime(value.AsDateTime(), value.TzSign(), value.TzHours(), value.TzMinutes(), link);
    case dzString:
      // Texts are texts: an 8-bit value for a wide field (and back) is converted.
      if (f.Type == dzWideString) return AddWideString(AnsiToWide(value.AsString), link);
      return AddString(value.AsString, link);
    case dzWideString:
      if (f.Type == dzString) return AddString(WideToAnsi(value.AsWideString), link);
      return AddWideString(value.AsWideString, link);
    case dzBinary:
      // A typed value carries no bytes.
      Current("AddDozoVariant", {dzBinary});
      return AddNull(link);
    case dzBoolean: return AddBoolean(value.AsBoolean(), link);
    default: mismatch();
  }
}

void TDozoWriter::AddVariantArray(const Variant& values, TDozoLinkText link) {
  TFieldState& f = CurrentAny("AddVariantArray");
  if (!f.Multi) RaiseMisuse("AddVariantArray: field \"" + f.Def->Name + "\" is not a multi-value field");
  TDozoVariant v;
  v.DataType = f.Type;
  TDozoMvVarArray items;
  if (VarIsArray(values)) {
    const int lo = VarArrayLowBound(values), hi = VarArrayHighBound(values);
    items.reserve(size_t(std::max(0, hi - lo + 1)));
    const uint8_t itemCode = f.ItemType & DozoTypeMask;
    for (int i = lo; i <= hi; ++i) {
      TDozoVariant item;
      VariantToDozoVariant(VarArrayGet(values, i), f.ItemType, item);
      TDozoMvVariant mv;
      if (!item.IsNull && (itemCode == dzWideString || itemCode == dzString)) {
        // What DozoVariantToMvItem makes of a text, with the converted text taken over.
        mv.DataType = f.ItemType;
        if (itemCode == dzWideString)
          mv.AsWideString = std::move(item.AsWideString);
        else
          mv.AsString = std::move(item.AsString);
      } else {
        DozoVariantToMvItem(item, f.ItemType, mv);
      }
      mv.IsNull = item.IsNull;
      items.push_back(std::move(mv));
    }
  } else if (!values.IsNull() && !values.IsEmpty()) {
    TDozoVariant item;
    VariantToDozoVariant(values, f.ItemType, item);
    TDozoMvVariant mv;
    DozoVariantToMvItem(item, f.ItemType, mv);
    mv.IsNull = item.IsNull;
    items.push_back(std::move(mv));
  }
  if (items.empty()) return AddNull(link);
  v.IsNull = false;
  v.SetItems(std::move(items));
  WriteMultiValue(f, v, link);
}

// ---- assembly -------------------------------------------------------------------------------

void TDozoWriter::Close() {
  if (closed_) return;
  closed_ = true;
  struct TRelease {
    TDozoWriter* w;
    ~TRelease() { w->ReleaseBuffers(); }
  } release{this};
  if (!headerWritten_) WriteHeader();
  // The texts of a row that was never posted still go into the dictionaries, as they always did.
  ResolveDictTexts();
  if (output_) {
    Assemble(*output_);
    return;
  }
  TTempTarget target(fileName_);
  Assemble(*target.stream);
  target.Commit();
}

void TDozoWriter::ReleaseBuffers() {
  pending_.clear();
  state_.clear();
  rowStream_.reset();
  var_.Clear();
  slot_.clear();
  slot_.shrink_to_fit();
}

namespace {

// Runs the tasks on up to kOrderingThreads threads (the caller's among them) and raises the first
// task's error once all have ended. Few threads: each ordering holds the sort keys of its
// dictionary while it runs.
constexpr size_t kOrderingThreads = 3;
// Dictionaries smaller than this are ordered on the caller's thread: starting a thread would cost
// more than it saves.
constexpr uint32_t kParallelOrderingEntries = 4096;

void RunTasks(const std::vector<std::function<void()>>& tasks) {
  std::atomic<size_t> next{0};
  std::vector<std::exception_ptr> errors(tasks.size());
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < tasks.size();) {
      try {
        tasks[i]();
      } catch (...) {
        errors[i] = std::current_exception();
      }
    }
  };
  const size_t helpers = std::min(tasks.size(), kOrderingThreads) - 1;
  std::vector<std::thread> threads;
  threads.reserve(helpers);
  try {
    for (size_t t = 0; t < helpers; ++t) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // No more threads to be had: the ones started and this one do all the work.
  }
  work();
  for (std::thread& t : threads) t.join();
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}

}  // namespace

void TDozoWriter::RunOrderings(std::vector<std::function<void()>>& orderings) const {
  uint64_t entries = 0;
  for (const auto& st : state_) {
    if (st->AnsiTree) entries += st->AnsiTree->Count();
    if (st->Utf8Tree) entries += st->Utf8Tree->Count();
    if (st->WideTree) entries += st->WideTree->Count();
    if (st->LinkTree) entries += st->LinkTree->Count();
  }
  if (orderings.size() < 2 || entries < kParallelOrderingEntries) {
    for (const auto& task : orderings) task();
    return;
  }
  RunTasks(orderings);
}

void TDozoWriter::Assemble(TStream& outStream) {
  const uint8_t enc = EffectiveEncoding();
  const uint32_t n = static_cast<uint32_t>(state_.size());
  const uint64_t base = static_cast<uint64_t>(outStream.Position());

  // Step 3: empty link dictionaries are dropped, with the field's links.
  for (auto& st : state_) {
    TFieldState& f = *st;
    f.FinalLinks = f.Links;
    if (f.LinkTree && f.LinkTree->Count() == 0) {
      f.LinkTree.reset();
      f.FinalLinks = false;
      f.Def->SetHasLinks(false);
    }
  }

  // Step 4: the written types and the final row layout.
  TDozoHeader header;
  header.Version = indexed_ ? DozoVersionFixed : DozoVersionChained;
  header.Encoding = enc;
  uint32_t rowSize = 0;
  for (auto& st : state_) {
    TFieldState& f = *st;
    f.WrittenType = f.Type;
    // A multi-value of UTF-8 texts keeps its container outside UTF-8 files: as a single value it
    // would need UTF-16 entries.
    f.Demoted = f.Stored && f.Multi && !f.MultiItemSeen && !(f.Type == dzMvUtf8 && enc != deUtf8);
    if (f.Demoted) f.WrittenType = f.ItemType;
    // As a single wide-text value the field takes the dictionary of type 8 in this encoding.
    f.WideAsUtf8 = f.Demoted && f.WideTree && enc == deUtf8;
    const bool dictionary = f.Stored && (f.Demoted ? f.Dict != TDict::None : f.Def->Indexed());
    f.FinalOffset = rowSize;
    f.FinalValueSize = f.Stored ? DozoValuePartSize(f.WrittenType, dictionary, enc) : 0;
    rowSize += DozoFieldSlotSize(f.WrittenType, dictionary, enc, f.FinalLinks, f.LinksIndexed, !f.Stored);
    header.Fields.push_back({f.WrittenType, f.Def->Name});
  }
  if (!indexed_) rowSize = rowSlotSize_;

  // Step 5: the extension entries.
  bool anyDict = false, anyLinkDict = false;
  for (auto& st : state_) {
    anyDict = anyDict || st->Dict != TDict::None;
    anyLinkDict = anyLinkDict || st->LinkTree != nullptr;
  }
  TDozoByteWriter ext;
  for (const auto& [key, value] : extEntries_) AppendDozoExtEntry(ext, key, value, n, enc);
  AppendDozoExtEntry(ext, TDozoExtKey::RowCount, static_cast<uint32_t>(rowCount_), n, enc);
  const std::vector<uint64_t> zeros(n, 0);
  std::optional<size_t> columnIndexesAt, urlIndexesAt, mvContainersAt;
  if (anyDict) columnIndexesAt = AppendDozoExtEntry(ext, TDozoExtKey::ColumnIndexes, zeros, n, enc);
  if (anyLinkDict) urlIndexesAt = AppendDozoExtEntry(ext, TDozoExtKey::URLIndexes, zeros, n, enc);
  if (hasMultiValues_) mvContainersAt = AppendDozoExtEntry(ext, TDozoExtKey::MvContainers, zeros, n, enc);
  {
    std::vector<WideString> names;
    std::vector<uint8_t> tags;
    std::vector<AnsiString> formulas;
    for (auto& st : state_) {
      const TWriterDozoFieldDef& d = *st->Def;
      names.push_back(d.DisplayName);
      tags.push_back(static_cast<uint8_t>((st->FinalLinks ? DozoColumnTagHasLinks : 0) |
                                          (d.ColumnFlag2 ? DozoColumnTagFlag2 : 0) |
                                          (d.LinkedViewColumn ? DozoColumnTagLinkedView : 0)));
      formulas.push_back(d.Calculated() ? WideToUtf8(d.FormulaText) : AnsiString());
    }
    AppendDozoExtEntry(ext, TDozoExtKey::DisplayNames, names, n, enc);
    AppendDozoExtEntry(ext, TDozoExtKey::ColumnTags, tags, n, enc);
    if (formulaCount_ > 0) AppendDozoExtEntry(ext, TDozoExtKey::Formulas, formulas, n, enc);
  }

  TDozoByteWriter head;
  AppendDozoHeader(head, header);
  const uint64_t rowAreaStart = base + head.Size() + 6 + ext.Size() + 4;

  // Entry offsets of the text dictionaries (their order is final now).
  std::vector<uint64_t> dictSize(n, 0), linkSize(n, 0);
  auto assignIds = [](auto& dict, std::vector<uint32_t>& order, auto entrySize) {
    order = dict.EntryOrder();
    uint64_t offset = 0;
    for (const uint32_t k : order) {
      dict.SetId(k, static_cast<uint32_t>(offset));
      offset += entrySize(dict.Text(k));
    }
    return offset;
  };
  auto size8 = [](std::string_view t) { return 2 + t.size(); };
  auto size16 = [](std::u16string_view t) { return 2 + 2 * t.size(); };
  auto size16As8 = [](std::u16string_view t) { return 2 + WideToUtf8(t).size(); };
  // Each dictionary is ordered on its own (sort keys, then a sort): the dictionaries of a wide
  // file share the work out over a few threads. The lookup tables go first, for the keys' memory.
  std::vector<std::function<void()>> orderings;
  for (uint32_t i = 0; i < n; ++i) {
    TFieldState& f = *state_[i];
    auto add = [&orderings, &assignIds](auto& dict, std::vector<uint32_t>& order, uint64_t& size, auto entrySize) {
      dict.EndAdding();
      orderings.push_back([&dict, &order, &size, entrySize, assignIds] { size = assignIds(dict, order, entrySize); });
    };
    if (f.AnsiTree) add(*f.AnsiTree, f.DictOrder, dictSize[i], size8);
    if (f.Utf8Tree) add(*f.Utf8Tree, f.DictOrder, dictSize[i], size8);
    if (f.WideTree && f.WideAsUtf8)
      add(*f.WideTree, f.DictOrder, dictSize[i], size16As8);
    else if (f.WideTree)
      add(*f.WideTree, f.DictOrder, dictSize[i], size16);
    if (f.LinkTree) add(*f.LinkTree, f.LinkOrder, linkSize[i], size8);
  }
  RunOrderings(orderings);

  // Positions of the side structures, which follow the rows in field order.
  std::vector<uint64_t> colPos(n, 0), urlPos(n, 0), mvPos(n, 0);
  if (indexed_) {
    uint64_t pos = rowAreaStart + static_cast<uint64_t>(rowCount_) * rowSize;
    for (uint32_t i = 0; i < n; ++i) {
      TFieldState& f = *state_[i];
      if (f.Dict != TDict::None && f.Dict != TDict::Binary) {
        colPos[i] = pos;
        pos += DainHeaderSize(pos, f.Def->Name.size()) + dictSize[i] + 4;
      }
      if (f.LinkTree) {
        urlPos[i] = pos;
        pos += DainHeaderSize(pos, f.Def->Name.size()) + linkSize[i] + 4;
      }
      if (f.Dict == TDict::Binary) {
        colPos[i] = pos;
        pos += static_cast<uint64_t>(f.SideFile->Size()) + 4;
      }
    }
    for (uint32_t i = 0; i < n; ++i) {
      TFieldState& f = *state_[i];
      if (f.MvStream && !f.Demoted) {
        mvPos[i] = pos;
        pos += DamvHeaderSize(pos, f.Def->Name.size(), f.Def->MvSeparator.size()) + f.MvStream->Size() + 4;
      }
    }
  }
  // Step 11 (done before writing: every position is known): the zero lists get the positions.
  for (uint32_t i = 0; i < n; ++i) {
    if (columnIndexesAt) ext.PatchU64(*columnIndexesAt + 8 * i, colPos[i]);
    if (urlIndexesAt) ext.PatchU64(*urlIndexesAt + 8 * i, urlPos[i]);
    if (mvContainersAt) ext.PatchU64(*mvContainersAt + 8 * i, mvPos[i]);
  }

  // Steps 2, 5, 6: header and extension.
  AppendDozoHeaderExt(head, ext.Bytes());
  if (base + head.Size() != rowAreaStart) throw EDozoWriterException(W("TDozoWriter: header size mismatch"));
  TOutSink out(outStream);
  out.Put(head.Bytes());
  rowStream_->WritePointer(DozoRowChainEnd);

  // Step 7: chained rows.
  if (!indexed_) {
    rowStream_->RelocateChain(rowAreaStart);
    const uint64_t size = rowStream_->Size();
    rowStream_->CopyTo(out.Direct(size));
    out.Flush();
    return;
  }

  // Step 10: the rows, re-encoded into their final layout.
  {
    rowStream_->Rewind();
    std::vector<uint8_t> src(rowSlotSize_);
    std::vector<uint8_t> dst(rowSize);
    for (int32_t r = 0; r < rowCount_; ++r) {
      if (rowStream_->Read(src.data(), src.size()) != src.size())
        throw EDozoWriterException(W("TDozoWriter\r\nRow buffer is corrupted"));
      std::fill(dst.begin(), dst.end(), 0);
      for (auto& st : state_) {
        TFieldState& f = *st;
        if (!f.Stored) continue;
        const uint8_t* s = src.data() + f.Offset;
        uint8_t* d = dst.data() + f.FinalOffset;
        if (f.Demoted) {
          const uint32_t off = LoadU32({s, 4}, 0);
          uint16_t count = 0;
          uint8_t item[8] = {};
          if (off != DozoNullReference) {
            f.MvStream->Seek(off);
            const uint8_t size = DozoMvItemSize(f.Type);
            if (!f.MvStream->ReadWord(count) || (count > 0 && f.MvStream->Read(item, size) != size))
              throw EDozoWriterException(AnsiToWide("TDozoWriter\r\n" + f.Def->Name + "\r\nMultivalue buffer is corrupted"));
          }
          std::span<uint8_t> ds(d, f.FinalValueSize);
          if (count == 0) {
            switch (f.WrittenType) {
              case dzInteger: StoreI32(ds, 0, DozoNullInt32); break;
              case dzInt64: StoreI64(ds, 0, DozoNullInt64); break;
              case dzFloat: std::memcpy(d, DozoNullDoubleBytes.data(), 8); break;
              case dzString:
              case dzWideString: StoreU32(ds, 0, DozoNullReference); break;
              default: break;  // dates and times: zero bytes
            }
          } else {
            switch (f.WrittenType) {
              case dzInteger: std::memcpy(d, item, 4); break;
              case dzInt64:
              case dzFloat: std::memcpy(d, item, 8); break;
              case dzDate: {
                int32_t day;
                std::memcpy(&day, item, 4);
                const TDateSlot ds8 = DateToDateSlot(static_cast<double>(day));
                std::memcpy(d, ds8.data(), ds8.size());
                break;
              }
              case dzTime: {
                uint32_t ms;
                std::memcpy(&ms, item, 4);
                char buf[32];
                std::snprintf(buf, sizeof buf, "%2d%2d%2d%3d", int(ms / 3'600'000), int(ms / 60'000 % 60),
                              int(ms / 1000 % 60), int(ms % 1000));
                std::memcpy(d, buf, 9);  // the zone part stays five zero bytes
                break;
              }
              case dzDateTime: {
                double dt;
                std::memcpy(&dt, item, 8);
                const TDateTimeSlot s22 = DateTimeToDateTimeSlot(dt);
                std::memcpy(d, s22.data(), s22.size());
                break;
              }
              case dzString:
              case dzWideString: {
                uint32_t number;
                std::memcpy(&number, item, 4);
                StoreU32(ds, 0, f.TextReference(number));
                break;
              }
              default: break;
            }
          }
        } else if (f.Multi || f.Dict == TDict::Binary) {
          std::memcpy(d, s, 4);
        } else if (f.Dict != TDict::None) {
          StoreU32({d, 4}, 0, f.TextReference(LoadU32({s, 4}, 0)));
        } else {
          std::memcpy(d, s, f.ValueSize);
        }
        if (f.FinalLinks) {
          const uint32_t number = LoadU32({s + f.ValueSize, 4}, 0);
          StoreU32({d + f.FinalValueSize, 4}, 0, f.LinkTree->FinalReference(number));
        }
      }
      out.Put(dst.data(), dst.size());
    }
  }
  rowStream_.reset();  // the rows are out; its memory goes to the dictionaries

  // Step 8: dictionaries, field by field.
  auto writeTextBlock = [&](uint64_t at, const std::string& name, uint64_t size, const auto& dict,
                            const std::vector<uint32_t>& order, auto putEntry) {
    if (out.Written() + base != at) throw EDozoWriterException(W("TDozoWriter: dictionary position mismatch"));
    if (size > kMaxArea32)
      throw EDozoWriterException(AnsiToWide("TDozoWriter: the dictionary of field \"" + name + "\" would exceed 4 GB"));
    out.Put(EncodeDainHeader(at, name, size, dict.Count()));
    std::vector<uint8_t> entry;
    for (const uint32_t k : order) {
      entry.clear();
      putEntry(dict.Text(k), entry);
      out.Put(entry);
    }
    out.PutU32(DozoBlockTerminator);
  };
  auto freeOrder = [](std::vector<uint32_t>& order) { std::vector<uint32_t>().swap(order); };
  auto put8 = [](std::string_view key, std::vector<uint8_t>& e) {
    const uint16_t len = static_cast<uint16_t>(key.size());
    e.push_back(static_cast<uint8_t>(len & 0xFF));
    e.push_back(static_cast<uint8_t>(len >> 8));
    e.insert(e.end(), key.begin(), key.end());
  };
  auto put16 = [](std::u16string_view key, std::vector<uint8_t>& e) {
    const uint16_t len = static_cast<uint16_t>(key.size() * 2);
    e.push_back(static_cast<uint8_t>(len & 0xFF));
    e.push_back(static_cast<uint8_t>(len >> 8));
    AppendLE16(e, key);
  };
  auto put16As8 = [](std::u16string_view key, std::vector<uint8_t>& e) {
    const Utf8String bytes = WideToUtf8(key);
    const uint16_t len = static_cast<uint16_t>(bytes.size());
    e.push_back(static_cast<uint8_t>(len & 0xFF));
    e.push_back(static_cast<uint8_t>(len >> 8));
    e.insert(e.end(), bytes.begin(), bytes.end());
  };
  for (uint32_t i = 0; i < n; ++i) {
    TFieldState& f = *state_[i];
    const std::string& name = f.Def->Name;
    if (f.AnsiTree) writeTextBlock(colPos[i], name, dictSize[i], *f.AnsiTree, f.DictOrder, put8);
    if (f.Utf8Tree) writeTextBlock(colPos[i], name, dictSize[i], *f.Utf8Tree, f.DictOrder, put8);
    if (f.WideTree && f.WideAsUtf8) writeTextBlock(colPos[i], name, dictSize[i], *f.WideTree, f.DictOrder, put16As8);
    else if (f.WideTree) writeTextBlock(colPos[i], name, dictSize[i], *f.WideTree, f.DictOrder, put16);
    if (f.LinkTree) writeTextBlock(urlPos[i], name, linkSize[i], *f.LinkTree, f.LinkOrder, put8);
    freeOrder(f.DictOrder);
    freeOrder(f.LinkOrder);
    if (f.Dict == TDict::Binary) {
      TFileStream& side = *f.SideFile;
      side.Seek(0, soEnd);
      const uint32_t term = DozoBlockTerminator;
      side.WriteBuffer(&term, 4);
      const uint64_t total = static_cast<uint64_t>(side.Size());
      uint8_t patch[8];
      StoreU64(patch, 0, total - f.SideHeaderSize);
      side.Seek(DozoBlockDataSizeAt, soBeginning);
      side.WriteBuffer(patch, 8);
      StoreU32({patch, 4}, 0, static_cast<uint32_t>(f.BinTree->Count()));
      side.Seek(static_cast<int64_t>(DainEntryCountAt(name.size())), soBeginning);
      side.WriteBuffer(patch, 4);
      side.Seek(0, soBeginning);
      if (out.Written() + base != colPos[i]) throw EDozoWriterException(W("TDozoWriter: dictionary position mismatch"));
      out.Direct(total).CopyFrom(side, static_cast<int64_t>(total));
      f.BinTree.reset();
      f.SideFile.reset();
      ::unlink(f.SideFileName.c_str());
      f.SideFileName.clear();
    }
  }

  // Step 9: multi-value containers.
  for (uint32_t i = 0; i < n; ++i) {
    TFieldState& f = *state_[i];
    if (!f.MvStream || f.Demoted) continue;
    const uint64_t size = f.MvStream->Size();
    if (out.Written() + base != mvPos[i]) throw EDozoWriterException(W("TDozoWriter: container position mismatch"));
    out.Put(EncodeDamvHeader(mvPos[i], f.Def->Name, f.Def->MvSeparator, size));
    if (f.Dict == TDict::None) {
      f.MvStream->Rewind();
      f.MvStream->CopyTo(out.Direct(size));
    } else {
      const WideString corrupt = AnsiToWide("TDozoWriter\r\n" + f.Def->Name + "\r\nMultivalue buffer is corrupted");
      f.MvStream->Rewind();
      std::vector<uint8_t> value;
      uint64_t done = 0;
      while (done < size) {
        uint16_t count = 0;
        if (!f.MvStream->ReadWord(count)) throw EDozoWriterException(corrupt);
        value.resize(2 + 4 * size_t{count});
        StoreU16(value, 0, count);
        for (uint16_t k = 0; k < count; ++k) {
          uint32_t number = 0;
          if (f.MvStream->Read(&number, 4) != 4) throw EDozoWriterException(corrupt);
          StoreU32(value, 2 + 4 * size_t{k}, f.TextReference(number));
        }
        out.Put(value);
        done += value.size();
      }
    }
    out.PutU32(DozoBlockTerminator);
  }
  out.Flush();
}

}  // namespace dozo
