// Rich-text items: reading attachments and links from composite records, writing records of our
// own, and RTF through the editor filters.
#include "Class_NotesRTF.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "NotesWorld.h"
#include "RtlStrUtils.h"
#include "RtlTempFolder.h"
#include "Util_LNApi.h"
#include "Util_LnApiErr.h"

namespace dozo {

namespace {

constexpr uint16_t kSigHotspotBegin = 0xFFA9;
constexpr uint16_t kHotspotFile = 4;
constexpr uint16_t kSigObjectPair = 0xFFA7;
constexpr uint16_t kSigLinkByIndex = 0xFF91;
constexpr uint16_t kSigLinkWithNoteLink = 0xFF92;
constexpr uint16_t kAttachEncoding = 0x1F01;
constexpr size_t kMaxRunBytes = 20000;  // text bytes per run, so a run's length fits 16 bits
constexpr int32_t kDefaultMargin = 1440, kIndentedMargin = 1800;

constexpr uint16_t kParaFlagTable[15] = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0x0080,
                                         0x0200, 0x0400, 0x0800, 0x1000, 0x2000, 0x4000, 0x8000};
constexpr uint16_t kJustifyTable[5] = {4, 0, 3, 1, 2};
constexpr uint8_t kAttribTable[9] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x80, 0x90, 0xA0};
constexpr uint8_t kFaceTable[3] = {0, 1, 4};
constexpr int32_t kDefaultParaProps[6] = {0, 0, kDefaultMargin, kDefaultMargin, 0, 0};

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

uint16_t NameLength(const AnsiString& name) { return uint16_t(std::min<size_t>(name.size(), 0xFFFF)); }

// The NUL-terminated string at offset within a record of length bytes (the rest of the record
// when no NUL follows); offset moves past it.
AnsiString RecordString(const uint8_t* r, uint32_t length, size_t& offset) {
  if (offset >= length) return {};
  const char* p = reinterpret_cast<const char*>(r + offset);
  const size_t room = length - offset;
  const void* nul = std::memchr(p, 0, room);
  const size_t n = nul ? size_t(static_cast<const char*>(nul) - p) : room;
  offset += n + 1;
  return AnsiString(p, n);
}

// The bytes of a value block that lie inside its memory object, at most length.
struct LockedValue {
  explicit LockedValue(const BLOCKID& block, uint32_t length) : block_(block) {
    bytes = static_cast<const uint8_t*>(LockBlock(block));
    if (!bytes) return;
    uint32_t size = 0;
    OSMemGetSize(block.pool, &size);
    available = std::min<size_t>(length, size > block.block ? size - block.block : 0);
  }
  ~LockedValue() {
    if (bytes) UnlockBlock(block_);
  }
  LockedValue(const LockedValue&) = delete;
  LockedValue& operator=(const LockedValue&) = delete;
  const uint8_t* bytes = nullptr;
  size_t available = 0;

 private:
  BLOCKID block_;
};

struct AttachScan {
  std::vector<std::pair<AnsiString, AnsiString>> files;    // unique name, display name (LMBCS)
  std::vector<std::pair<AnsiString, AnsiString>> objects;  // name, value (LMBCS)
};

STATUS OnAttachRecord(const uint8_t* r, uint16_t signature, uint32_t length, void* context) {
  auto& scan = *static_cast<AttachScan*>(context);
  if (signature == kSigHotspotBegin) {
    if (length < 12 || U16(r + 4) != kHotspotFile) return 0;
    size_t offset = 12;
    AnsiString unique = RecordString(r, length, offset);
    AnsiString display = RecordString(r, length, offset);
    if (!unique.empty()) scan.files.emplace_back(std::move(unique), std::move(display));
  } else if (signature == kSigObjectPair) {
    if (length < 18) return 0;
    const size_t nameLength = U16(r + 12), valueLength = U16(r + 14);
    // Both strings must lie inside the record.
    if (18 + nameLength + valueLength > length) return 0;
    const char* p = reinterpret_cast<const char*>(r + 18);
    scan.objects.emplace_back(NulTextToLines(p, nameLength), NulTextToLines(p + nameLength, valueLength));
  }
  return 0;
}

STATUS OnLinkRecord(const uint8_t* r, uint16_t signature, uint32_t length, void* context) {
  auto& links = *static_cast<std::vector<LinkDefI>*>(context);
  size_t offset;
  LinkDefI link;
  if (signature == kSigLinkByIndex) {
    if (length < 6) return 0;
    link.LinkIndex = U16(r + 4);
    offset = 6;
  } else if (signature == kSigLinkWithNoteLink) {
    if (length < 44) return 0;
    std::memcpy(link.NoteLink, r + 4, 40);
    link.LinkIndex = -1;
    offset = 44;
  } else {
    return 0;
  }
  link.Comment = LMBCSToNative(RecordString(r, length, offset));
  const AnsiString second = RecordString(r, length, offset);
  if (second.empty() || second[0] == 'C') {
    link.ServerHint = LMBCSToNative(second);
    link.Anchor = LMBCSToNative(RecordString(r, length, offset));
  }
  link.Kind = link.ServerHint.empty() ? 0 : 1;
  links.push_back(std::move(link));
  return 0;
}

bool AllZero(const uint8_t* p, size_t n) {
  return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
}

bool HasFolder(const AnsiString& name) { return name.find_first_of("/\\") != AnsiString::npos; }

void RemoveFileQuietly(const AnsiString& path) {
  if (path.empty()) return;
  std::error_code ec;
  std::filesystem::remove(std::filesystem::path(path), ec);
}

void WriteWholeFile(const AnsiString& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  out.close();
  if (!out) throw ELotusNotes(-1, "Cannot write the temporary file " + path);
}

// Copies a file name into a control block; it must leave room for its NUL before limit.
void PutBlockName(std::vector<uint8_t>& block, const AnsiString& name, size_t limit) {
  if (name.size() + 1 > limit) throw ELotusNotes(-1, "Temporary file name too long: " + name);
  std::memcpy(block.data(), name.data(), name.size());
}

void PutU32(std::vector<uint8_t>& block, size_t offset, uint32_t v) { std::memcpy(block.data() + offset, &v, 4); }

// A loaded library freed on every way out.
struct LoadedLibrary {
  DHANDLE module = NULLHANDLE;
  void* entry = nullptr;
  STATUS Load(const AnsiString& name) { return OSLoadLibrary(name.c_str(), 0, &module, &entry); }
  ~LoadedLibrary() {
    if (module) OSFreeLibrary(module);
  }
};

struct TempFile {
  AnsiString path;
  ~TempFile() { RemoveFileQuietly(path); }
};

std::mutex gPathsLock;
AnsiString gProgramPath, gDataPath, gPathsWorld;
bool gPathsFound = false;

}  // namespace

// ---- unit routines -------------------------------------------------------------------------------

AnsiString GetNotesProgramPath() {
  std::lock_guard lock(gPathsLock);
  std::string world = NotesWorld::ProgramDirectory();
  if (world.empty()) world = NotesWorld::DefaultProgramDirectory();
  // Found once per client installation: the stand-in's program folder is that installation.
  if (!gPathsFound || gPathsWorld != world) {
    gPathsWorld = world;
    gProgramPath = world;
    if (!gProgramPath.empty() && gProgramPath.back() != '/') gProgramPath += '/';
    gDataPath = NotesDataDirectory();
    gPathsFound = true;
  }
  return gProgramPath;
}

AnsiString GetNotesDataPath() {
  GetNotesProgramPath();
  std::lock_guard lock(gPathsLock);
  return gDataPath;
}

void ClearNotesPaths() {
  std::lock_guard lock(gPathsLock);
  gPathsFound = false;
  gProgramPath.clear();
  gDataPath.clear();
  gPathsWorld.clear();
}

AnsiString TempFileName() {
  std::string name;
  const int fd = CreateUniqueFile("", "ndlib", ".tmp", name);
  if (fd < 0) throw ELotusNotes(-1, "Cannot create a temporary file");
  ::close(fd);
  return name;
}

size_t CompositeRecordLength(const uint8_t* p, size_t available) {
  if (available < 2) return 0;
  const uint16_t signature = U16(p);
  const uint8_t high = uint8_t(signature >> 8);
  if (high == 0) {
    if (available < 6) return 0;
    uint32_t l;
    std::memcpy(&l, p + 2, 4);
    return std::max<size_t>(l, 6);
  }
  if (high == 0xFF) {
    if (available < 4) return 0;
    return std::max<size_t>(U16(p + 2), 4);
  }
  return std::max<size_t>(high, 2);
}

void AppendCompositeChunked(NOTEHANDLE note, uint16_t flags, const AnsiString& name, const uint8_t* records,
                            size_t length) {
  auto append = [&](size_t from, size_t to) {
    CheckNotesStatus(NSFItemAppend(note, flags, name.c_str(), NameLength(name), ntype::Composite, records + from,
                                   uint32_t(to - from)));
  };
  if (length <= kCompositeChunkSize) {
    append(0, length);
    return;
  }
  size_t pos = 0, pieceStart = 0;
  while (pos < length) {
    const size_t l = CompositeRecordLength(records + pos, length - pos);
    // A record whose length word is cut off ends the walk: the rest goes as it is.
    pos = l ? std::min(length, pos + l + (l % 2)) : length;
    if (pos - pieceStart >= kCompositeChunkSize) {
      append(pieceStart, pos);
      pieceStart = pos;
    }
  }
  if (pieceStart < length) append(pieceStart, length);
}

int32_t ImportCDFile(NOTEHANDLE note, const AnsiString& fileName, const AnsiString& itemName) {
  constexpr size_t kBufferSize = 64000;
  if (!note) return -7;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::path(fileName), ec)) return -8;
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(fileName.c_str(), "rb"), &std::fclose);
  if (!file) return -9;
  std::vector<uint8_t> buffer;
  buffer.reserve(kBufferSize);
  // The leading paragraph, its definition and a reference to it.
  const CDPARAGRAPH para{0x81, 2};
  CDPABDEFINITION pab{};
  pab.Signature = kSigPabDefinition;
  pab.Length = sizeof pab;
  pab.PABID = 1;
  pab.LeftMargin = pab.FirstLineLeftMargin = kDefaultMargin;
  pab.Tab[0] = 720;
  const CDPABREFERENCE ref{0x83, 4, 1};
  std::vector<uint8_t> lead;
  auto put = [&](const void* p, size_t n) {
    lead.insert(lead.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
  };
  put(&para, sizeof para);
  if (lead.size() + sizeof pab > kBufferSize) return -10;
  put(&pab, sizeof pab);
  if (lead.size() + sizeof ref > kBufferSize) return -11;
  put(&ref, sizeof ref);
  if (lead.size() >= kBufferSize) return -12;

  const uint16_t nameLength = NameLength(itemName);
  off_t offset = 0;
  bool first = true;
  while (true) {
    buffer.clear();
    size_t leadBytes = 0;
    if (first) {
      buffer = lead;
      leadBytes = lead.size();
      first = false;
    }
    if (fseeko(file.get(), offset, SEEK_SET) != 0) return -13;
    const size_t room = kBufferSize - buffer.size();
    const size_t before = buffer.size();
    buffer.resize(kBufferSize);
    const size_t got = std::fread(buffer.data() + before, 1, room, file.get());
    if (std::ferror(file.get())) return -14;
    buffer.resize(before + got);
    size_t piece = buffer.size();
    const bool last = got <= 39999;
    if (!last) {
      size_t taken = 0;
      while (taken < buffer.size()) {
        const size_t l = CompositeRecordLength(buffer.data() + taken, buffer.size() - taken);
        if (!l) break;
        const size_t step = l + (l % 2);
        if (taken + step >= kCompositeChunkSize) {
          // A record of 40,000 bytes or more goes alone, so every turn moves on.
          if (taken <= leadBytes) taken = std::min(buffer.size(), taken + step);
          break;
        }
        taken += step;
      }
      if (taken <= leadBytes) taken = buffer.size();
      piece = taken;
      offset += off_t(taken - leadBytes);
    }
    if (piece > 0) {
      const STATUS s =
          NSFItemAppend(note, 0, itemName.c_str(), nameLength, ntype::Composite, buffer.data(), uint32_t(piece));
      if (s) return int32_t(s);
    }
    if (last) break;
  }
  return 0;
}

// ---- the item ------------------------------------------------------------------------------------

TNotesRichTextItem::TNotesRichTextItem(TNotesNote* note, const AnsiString& name, int32_t occurrence)
    : TNotesItem(note, name, occurrence) {}

TNotesRichTextItem::TNotesRichTextItem(TNotesNote* note, const AnsiString& name) : TNotesItem(note, name) {
  if (FDataType != ntype::Composite) throw ELotusNotes(0, "This item is not Rich-text: " + name);
  Init();
  ReadAttachments();
  ReadLinks();
}

TNotesRichTextItem::~TNotesRichTextItem() = default;

TNotesRichTextItem* TNotesRichTextItem::CreateNew(TNotesNote* note, const AnsiString& name) {
  std::unique_ptr<TNotesRichTextItem> item(new TNotesRichTextItem(note, name, 0));
  item->FDataType = ntype::Composite;
  item->Init();
  return item.release();
}

TNotesRichTextItem* TNotesRichTextItem::CreateNext(const TNotesItem& previous) {
  std::unique_ptr<TNotesRichTextItem> item(
      new TNotesRichTextItem(previous.Note(), previous.Name(), previous.Occurrence() + 1));
  item->FMultiLine = previous.MultiLine();
  item->FStringMode = previous.StringMode();
  item->Locate(previous.ItemBlock());
  item->Init();
  item->ReadAttachments();
  item->ReadLinks();
  return item.release();
}

void TNotesRichTextItem::Init() {
  if (!FAttachInfos) FAttachInfos = std::make_unique<TStringList>();
  std::copy(std::begin(kDefaultParaProps), std::end(kDefaultParaProps), FParaProps.begin());
  FPabDirty = true;
  FFaceIndex = 1;
  FFontSize = 10;
  FPlainMode = true;
  FParaFlags.fill(false);
}

void TNotesRichTextItem::SetParaProp(int index, int32_t value) {
  if (index < 0 || index >= int(FParaProps.size()))
    throw ELotusNotes(-1, "Paragraph property index out of range: " + std::to_string(index));
  if (FParaProps[size_t(index)] != value) {
    FParaProps[size_t(index)] = value;
    FPabDirty = true;
  }
}

int32_t TNotesRichTextItem::GetParaProp(int index) const {
  if (index < 0 || index >= int(FParaProps.size()))
    throw ELotusNotes(-1, "Paragraph property index out of range: " + std::to_string(index));
  return FParaProps[size_t(index)];
}

void TNotesRichTextItem::SetParaFlag(int index, bool on) {
  if (index < 0 || index >= int(FParaFlags.size()))
    throw ELotusNotes(-1, "Paragraph flag index out of range: " + std::to_string(index));
  if (FParaFlags[size_t(index)] != on) {
    FParaFlags[size_t(index)] = on;
    FPabDirty = true;
  }
}

void TNotesRichTextItem::SetJustify(uint8_t index) {
  if (index >= std::size(kJustifyTable)) throw ELotusNotes(-1, "Justification out of range: " + std::to_string(index));
  if (FJustify != index) {
    FJustify = index;
    FPabDirty = true;
  }
}

void TNotesRichTextItem::SetTextStyle(int index, bool on) {
  if (index < 0 || index >= int(FTextStyles.size()))
    throw ELotusNotes(-1, "Text style index out of range: " + std::to_string(index));
  FTextStyles[size_t(index)] = on;
}

void TNotesRichTextItem::SetFaceIndex(uint8_t index) {
  if (index >= std::size(kFaceTable)) throw ELotusNotes(-1, "Face index out of range: " + std::to_string(index));
  FFaceIndex = index;
}

void TNotesRichTextItem::AddPendingFile(const AnsiString& path, const AnsiString& storedName) {
  EnsureBuffer();
  FPendingFiles.emplace_back(path, storedName);
}

std::vector<std::pair<BLOCKID, uint32_t>> TNotesRichTextItem::ValuesOfName() const {
  std::vector<std::pair<BLOCKID, uint32_t>> values;
  const NOTEHANDLE h = FNote ? FNote->Handle() : NULLHANDLE;
  BLOCKID item = NULLBLOCKID, value = NULLBLOCKID;
  uint16_t type = 0;
  uint32_t length = 0;
  STATUS s = NSFItemInfo(h, FName.c_str(), NameLength(FName), &item, &type, &value, &length);
  while (s == 0) {
    values.emplace_back(value, length);
    const BLOCKID previous = item;
    s = NSFItemInfoNext(h, previous, FName.c_str(), NameLength(FName), &item, &type, &value, &length);
  }
  return values;
}

// ---- reading ---------------------------------------------------------------------------------------

void TNotesRichTextItem::FreeAttachInfos() {
  if (FAttachInfos) FAttachInfos->Clear();
  FAttachOwned.clear();
}

void TNotesRichTextItem::ReadAttachments() {
  AttachScan scan;
  for (const auto& [value, length] : ValuesOfName())
    CheckNotesStatus(EnumCompositeBuffer(value, length, OnAttachRecord, &scan));

  std::vector<std::unique_ptr<TAttachInfo>> found;
  const NOTEHANDLE h = FNote->Handle();
  BLOCKID item = NULLBLOCKID, value = NULLBLOCKID;
  uint16_t type = 0;
  uint32_t length = 0;
  for (STATUS s = NSFItemInfo(h, "$FILE", 5, &item, &type, &value, &length); s == 0;
       s = NSFItemInfoNext(h, item, "$FILE", 5, &item, &type, &value, &length)) {
    LockedValue v(value, length);
    if (!v.bytes || v.available < fileobj::NameOffset) continue;
    const size_t nameLength = U16(v.bytes + fileobj::NameLengthOffset);
    if (fileobj::NameOffset + nameLength > v.available) continue;  // damaged: the name runs past the value
    const AnsiString name(reinterpret_cast<const char*>(v.bytes + fileobj::NameOffset), nameLength);
    auto pair = std::find_if(scan.files.begin(), scan.files.end(),
                             [&](const auto& p) { return SameText(p.first, name); });
    if (pair == scan.files.end()) continue;
    auto info = std::make_unique<TAttachInfo>();
    info->ItemBlock = item;
    info->DisplayName = LMBCSToNative(pair->second);
    info->UniqueName = LMBCSToNative(pair->first);
    found.push_back(std::move(info));
  }
  for (const auto& [name, objectValue] : scan.objects) {
    auto info = std::make_unique<TAttachInfo>();
    info->ObjectName = LMBCSToNative(name);
    info->DisplayName = info->ObjectName + ".file";
    info->ObjectValue = LMBCSToNative(objectValue);
    found.push_back(std::move(info));
  }
  FreeAttachInfos();
  for (auto& info : found) {
    FAttachInfos->AddObject(AnsiUpperCase(info->DisplayName), info.get());
    FAttachOwned.push_back(std::move(info));
  }
}

void TNotesRichTextItem::ReadLinks() {
  std::vector<LinkDefI> links;
  for (const auto& [value, length] : ValuesOfName())
    CheckNotesStatus(EnumCompositeBuffer(value, length, OnLinkRecord, &links));

  BLOCKID item, value;
  uint16_t type = 0;
  uint32_t length = 0;
  if (NSFItemInfo(FNote->Handle(), "$Links", 6, &item, &type, &value, &length) == 0) {
    LockedValue v(value, length);
    if (v.bytes && v.available >= 4) {
      // A 4-byte head (the type word and the count), then 40 bytes per link.
      const size_t count = std::min<size_t>(U16(v.bytes + 2), (v.available - 4) / 40);
      for (auto& link : links)
        if (link.LinkIndex >= 0 && size_t(link.LinkIndex) < count)
          std::memcpy(link.NoteLink, v.bytes + 4 + 40 * size_t(link.LinkIndex), 40);
    }
  }
  for (auto& link : links) {
    if (link.Kind == 1) continue;
    if (!AllZero(link.NoteLink + 24, 16)) link.Kind = 2;
    else if (AllZero(link.NoteLink + 8, 16)) link.Kind = 3;
    else link.Kind = 4;
  }
  FLinks = std::move(links);
}

// ---- writing ---------------------------------------------------------------------------------------

void TNotesRichTextItem::EnsureBuffer() {
  if (!FHasBuffer) Reset();
}

void TNotesRichTextItem::Reset() {
  FBuffer.clear();
  FHasBuffer = true;
  FPendingFiles.clear();
  FPabDirty = true;
  FFontsDirty = false;
  WriteParagraphDefinition();
  const CDPARAGRAPH para{0x81, 2};
  const auto* p = reinterpret_cast<const uint8_t*>(&para);
  FBuffer.insert(FBuffer.end(), p, p + sizeof para);
}

void TNotesRichTextItem::WriteParagraphDefinition() {
  uint16_t flags = 0;
  for (size_t i = 0; i < FParaFlags.size(); ++i)
    if (FParaFlags[i]) flags |= kParaFlagTable[i];
  ++FPabID;
  auto twips = [](int32_t v) { return uint16_t(std::clamp<int32_t>(v, 0, 0xFFFF)); };
  // Bullets and numbers need room on the left.
  const bool indented = flags & (0x0400 | 0x1000);
  auto margin = [&](int32_t v) { return twips(indented && v == kDefaultMargin ? kIndentedMargin : v); };
  CDPABDEFINITION pab{};
  pab.Signature = kSigPabDefinition;
  pab.Length = ODSLength(ods::CDPabDefinition);
  pab.PABID = FPabID;
  pab.JustifyMode = kJustifyTable[FJustify];
  pab.LineSpacing = twips(FParaProps[5]);
  pab.ParagraphSpacingBefore = twips(FParaProps[1]);
  pab.ParagraphSpacingAfter = twips(FParaProps[0]);
  pab.LeftMargin = margin(FParaProps[3]);
  pab.RightMargin = twips(FParaProps[4]);
  pab.FirstLineLeftMargin = margin(FParaProps[2]);
  pab.Tabs = 0;
  pab.Tab[0] = 720;
  pab.Flags = flags;
  const size_t at = FBuffer.size();
  FBuffer.resize(at + ODSLength(ods::CDPabDefinition));
  void* dest = FBuffer.data() + at;
  ODSWriteMemory(&dest, ods::CDPabDefinition, &pab, 1);
  const CDPABREFERENCE ref{0x83, 4, FPabID};
  const auto* p = reinterpret_cast<const uint8_t*>(&ref);
  FBuffer.insert(FBuffer.end(), p, p + sizeof ref);
  FPabDirty = false;
}

uint32_t TNotesRichTextItem::CurrentFontID() {
  uint8_t attrib = 0;
  for (size_t i = 0; i < FTextStyles.size(); ++i)
    if (FTextStyles[i]) attrib |= kAttribTable[i];
  uint32_t font = FontSetAttrib(FontSetColor(FontSetSize(0, FFontSize), FColor), attrib);
  TNotesDocument* doc = Document();
  if (FFontName.empty() || !doc) return FontSetFace(font, kFaceTable[FFaceIndex]);
  doc->LoadFonts();
  for (int i = 0; i < doc->FontCount(); ++i)
    if (doc->FontName(i) == FFontName && (doc->FontValue(i) & ~uint32_t(0xFF)) == font) return doc->FontValue(i);
  const int face = doc->MaxFace() + 1;
  if (face > 254) throw ELotusNotes(-1, "Too many fonts defined");
  font = FontSetFace(font, uint8_t(face));
  doc->AddFont(FFontName, font);
  FFontsDirty = true;
  return font;
}

void TNotesRichTextItem::WriteRun(const AnsiString& lmbcs, uint32_t fontId) {
  size_t pos = 0;
  do {
    size_t n = std::min(lmbcs.size() - pos, kMaxRunBytes);
    while (n > 0 && pos + n < lmbcs.size() && (static_cast<unsigned char>(lmbcs[pos + n]) & 0xC0) == 0x80) --n;
    if (n == 0) n = std::min(lmbcs.size() - pos, kMaxRunBytes);
    const CDTEXT run{kSigText, uint16_t(ODSLength(ods::CDText) + n), fontId};
    const auto* p = reinterpret_cast<const uint8_t*>(&run);
    FBuffer.insert(FBuffer.end(), p, p + sizeof run);
    FBuffer.insert(FBuffer.end(), lmbcs.begin() + long(pos), lmbcs.begin() + long(pos + n));
    if (n % 2) FBuffer.push_back(0);
    pos += n;
  } while (pos < lmbcs.size());
}

void TNotesRichTextItem::WriteText(const AnsiString& nativeText) {
  EnsureBuffer();
  if (FPabDirty) WriteParagraphDefinition();
  const AnsiString lmbcs = NativeToLMBCS(nativeText);
  const uint32_t font = CurrentFontID();
  size_t start = 0;
  while (true) {
    const size_t brk = lmbcs.find_first_of("\r\n", start);
    WriteRun(lmbcs.substr(start, brk == AnsiString::npos ? AnsiString::npos : brk - start), font);
    if (brk == AnsiString::npos) break;
    start = brk + (lmbcs[brk] == '\r' && brk + 1 < lmbcs.size() && lmbcs[brk + 1] == '\n' ? 2 : 1);
    const CDPARAGRAPH para{0x81, 2};
    const auto* p = reinterpret_cast<const uint8_t*>(&para);
    FBuffer.insert(FBuffer.end(), p, p + sizeof para);
  }
}

void TNotesRichTextItem::Flush() {
  EnsureBuffer();
  // Every file is looked for before anything is written or attached.
  for (const auto& [path, stored] : FPendingFiles) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(NativeToLMBCS(path)), ec))
      throw ELotusNotes(0, "File " + path + " does not exist");
  }
  const AnsiString fontName = FFontName;
  FFontName.clear();
  uint32_t font;
  try {
    font = CurrentFontID();
  } catch (...) {
    FFontName = fontName;
    throw;
  }
  FFontName = fontName;
  WriteRun("", font);
  const NOTEHANDLE h = FNote->Handle();
  while (!FPendingFiles.empty()) {
    const auto [path, stored] = FPendingFiles.front();
    CheckNotesStatus(NSFNoteAttachFile(h, "$FILE", 5, NativeToLMBCS(path).c_str(), stored.c_str(), kAttachEncoding));
    FPendingFiles.erase(FPendingFiles.begin());
  }
  AppendCompositeChunked(h, 0, FName, FBuffer.data(), FBuffer.size());
  if (FFontsDirty) {
    if (TNotesDocument* doc = Document()) doc->SaveFonts();
    FFontsDirty = false;
  }
  FBuffer.clear();
  FBuffer.shrink_to_fit();
  FHasBuffer = false;
  FLocated = false;
  EnsureLocated();
}

// ---- RTF ---------------------------------------------------------------------------------------------

bool TNotesRichTextItem::MatchEditorFilter(const AnsiString& value, const AnsiString& description,
                                           const AnsiString& extension, AnsiString& library, AnsiString& filterName) {
  std::vector<AnsiString> fields;
  size_t start = 0;
  while (fields.size() < 4) {
    const size_t comma = value.find(',', start);
    if (comma == AnsiString::npos) break;
    fields.push_back(Trim(std::string_view(value).substr(start, comma - start)));
    start = comma + 1;
  }
  fields.push_back(Trim(std::string_view(value).substr(std::min(start, value.size()))));
  fields.resize(5);
  const bool matches = SameText(fields[0], description) ||
                       (!extension.empty() && UpperCase(fields[4]).find(UpperCase(extension)) != AnsiString::npos);
  if (!matches) return false;
  library = fields[2];
  filterName = fields[3];
  if (!library.empty() && library[0] == '_') library[0] = 'N';
  if (!filterName.empty() && filterName[0] == '_') filterName[0] = 'N';
  if (fields[1] == "2" && library == "NXRTF") library += "2";
  if (SameText(library, "NIW4W") && !filterName.empty()) {
    library = filterName;
    filterName.clear();
  }
  return true;
}

bool TNotesRichTextItem::FindEditorFilter(const AnsiString& prefix, const AnsiString& description,
                                          const AnsiString& extension, AnsiString& library, AnsiString& filterName) {
  for (int i = 1; i <= 255; ++i) {
    char buffer[256] = {};
    if (!OSGetEnvironmentString((prefix + std::to_string(i)).c_str(), buffer, 255)) continue;
    buffer[255] = 0;
    if (MatchEditorFilter(buffer, description, extension, library, filterName)) return true;
  }
  return false;
}

void TNotesRichTextItem::ExportRTF(const AnsiString& targetFile) {
  // The whole rich text, in every item of the name, behind one type word.
  std::string value(2, '\0');
  const uint16_t type = ntype::Composite;
  std::memcpy(value.data(), &type, 2);
  const auto values = ValuesOfName();
  if (values.empty()) CheckNotesStatus(nerr::ItemNotFound);
  for (const auto& [block, length] : values) {
    LockedValue v(block, length);
    if (v.bytes && v.available > 2) value.append(reinterpret_cast<const char*>(v.bytes) + 2, v.available - 2);
  }
  TempFile records{TempFileName()};
  WriteWholeFile(records.path, value);

  AnsiString library, filterName;
  if (!FindEditorFilter("EDITEXP", "MicrosoftWord RTF", "", library, filterName) &&
      !FindEditorFilter("EDITEXP", "Microsoft RTF", "", library, filterName))
    library.clear();
  if (library.empty()) library = "NXRTF.DLL";
  LoadedLibrary lib;
  if (lib.Load(library) != 0) CheckNotesStatus(lib.Load("NXRTF.DLL"));
  if (!lib.entry) throw ELotusNotes(-1, "Wrong export DLL");
  std::vector<uint8_t> block(734, 0);
  PutBlockName(block, records.path, 141);
  PutU32(block, 141, DefaultFontID());
  PutU32(block, 436, DefaultFontID());
  const uint16_t one = 1;
  std::memcpy(block.data() + 698, &one, 2);
  const auto entry = reinterpret_cast<EditorFilterEntry>(lib.entry);
  CheckNotesStatus(entry(block.data(), 3, 0, filterName.c_str(), NativeToLMBCS(targetFile).c_str()));
}

void TNotesRichTextItem::ImportRTF(const AnsiString& sourceFile) {
  AnsiString library, filterName;
  if (!FindEditorFilter("EDITIMP", "MicrosoftWord RTF", "", library, filterName) &&
      !FindEditorFilter("EDITIMP", "Microsoft RTF", "", library, filterName))
    library.clear();
  ImportFile(sourceFile, library, filterName);
}

void TNotesRichTextItem::ImportFile(const AnsiString& sourceFile, const AnsiString& library,
                                    const AnsiString& filterName) {
  if (library.empty()) throw ELotusNotes(-1, "Filter was not found for file " + sourceFile);
  const AnsiString lib = HasFolder(library) ? library : GetNotesProgramPath() + library;
  const AnsiString filter = filterName.empty() || HasFolder(filterName) ? filterName : GetNotesProgramPath() + filterName;
  LoadedLibrary loaded;
  CheckNotesStatus(loaded.Load(lib));
  if (!loaded.entry) throw ELotusNotes(-1, "Invalid import DLL");
  TempFile records{TempFileName()};
  std::vector<uint8_t> block(104, 0);
  PutBlockName(block, records.path, 100);
  PutU32(block, 100, DefaultFontID());
  const auto entry = reinterpret_cast<EditorFilterEntry>(loaded.entry);
  CheckNotesStatus(entry(block.data(), 0, 0, filter.c_str(), NativeToLMBCS(sourceFile).c_str()));
  if (FHasBuffer && !FBuffer.empty()) Flush();
  const int32_t result = ImportCDFile(FNote->Handle(), records.path, FName);
  if (result > 0) CheckNotesStatus(uint32_t(result));
  if (result < 0)
    throw ELotusNotes(result, "Rich text import of " + sourceFile + " failed (code " + std::to_string(result) + ")");
  FDataType = ntype::Composite;
  FLocated = false;
  EnsureLocated();
}

TStrings& TNotesRichTextItem::Lines() {
  if (FPlainMode) return TNotesItem::Lines();
  TempFile rtf{TempFileName()};
  ExportRTF(rtf.path);
  std::ifstream in(rtf.path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  FRtfLines.SetText(text.str());
  return FRtfLines;
}

void TNotesRichTextItem::SetRichTextFromStrings(const TStrings& lines) {
  if (FPlainMode) {
    TNotesItem::SetRichTextFromStrings(lines);
    return;
  }
  TempFile rtf{TempFileName()};
  WriteWholeFile(rtf.path, lines.Text());
  // The old rich text goes only once the new one is in.
  const size_t old = ValuesOfName().size();
  ImportRTF(rtf.path);
  for (size_t i = 0; i < old; ++i) NSFItemDelete(FNote->Handle(), FName.c_str(), NameLength(FName));
  FLocated = false;
  EnsureLocated();
}

}  // namespace dozo
