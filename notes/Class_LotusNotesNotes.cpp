// Notes and documents: creating, opening, saving, items by name, attachments and the font table.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "Class_LotusNotes.h"
#include "RtlTempFolder.h"
#include "Util_LNApi.h"
#include "Util_LnApiErr.h"

namespace dozo {

namespace {
uint16_t NameLength(const AnsiString& name) { return uint16_t(std::min<size_t>(name.size(), 0xFFFF)); }

DBHANDLE DbHandle(const TNotesDatabase* database) { return database ? database->Handle() : NULLHANDLE; }

STATUS CollectName(uint16_t, uint16_t, const char* name, uint16_t nameLength, const void*, uint32_t, void* context) {
  static_cast<TStringList*>(context)->Add(AnsiString(name, nameLength));
  return 0;
}

constexpr uint16_t kFontTableSignature = 0xFF8B;
constexpr size_t kFontRecord = 34;  // face, family, 32-byte name
}  // namespace

// ---- notes -------------------------------------------------------------------------------------

TNotesNote::TNotesNote(TNotesDatabase* database) { CreateIn(database); }

TNotesNote::TNotesNote(NOTEHANDLE handle, bool owned) : FHandle(handle), FNotOwned(!owned) {
  FItems = new TStringList();
  ScanItems();
}

void TNotesNote::CreateIn(TNotesDatabase* database) {
  CheckNotesStatus(NSFNoteCreate(DbHandle(database), &FHandle));
  InitNew(database);
}

template <class T>
std::unique_ptr<T> TNotesNote::OpenAs(TNotesDatabase* database, NOTEID noteId) {
  std::unique_ptr<T> note(new T(NULLHANDLE, true));
  NOTEHANDLE h = NULLHANDLE;
  const STATUS s = NSFNoteOpen(DbHandle(database), noteId, 0, &h);
  if (ErrorNumber(s) == nerr::NoteDeleted) {
    note->FDeleted = true;
    note->FNoteID = noteId;
    note->FDatabase = database;
    return note;
  }
  CheckNotesStatus(s);
  note->FHandle = h;
  note->Load(database, noteId);
  return note;
}

std::unique_ptr<TNotesNote> TNotesNote::Open(TNotesDatabase* database, NOTEID noteId) {
  return OpenAs<TNotesNote>(database, noteId);
}

TNotesNote::~TNotesNote() {
  if (FHandle != NULLHANDLE && !FNotOwned) NSFNoteClose(FHandle);  // status ignored
  FreeItems();
  delete FItems;
  delete FSpareItem;
}

void TNotesNote::FreeItems() {
  if (!FItems) return;
  for (int i = 0; i < FItems->Count(); ++i) {
    delete static_cast<TNotesItem*>(FItems->GetObject(i));
    FItems->PutObject(i, nullptr);
  }
}

void TNotesNote::Load(TNotesDatabase* database, NOTEID noteId) {
  if (!FItems) FItems = new TStringList();
  FDatabase = database;
  FNoteID = noteId;
  ScanItems();
}

void TNotesNote::ScanItems() {
  TStringList names;
  if (FHandle != NULLHANDLE) CheckNotesStatus(NSFItemScan(FHandle, CollectName, &names));
  FreeItems();
  FItems->Clear();
  FItems->AddStrings(names);
}

void TNotesNote::InitNew(TNotesDatabase* database) { FDatabase = database; }

void TNotesNote::Save() {
  CheckNotesStatus(NSFNoteUpdate(FHandle, kUpdateNoCommit));
  if (FNoteID == 0) CheckNotesStatus(NSFNoteGetInfo(FHandle, noteinfo::Id, &FNoteID));
}

int TNotesNote::ItemCount() const { return FItems ? FItems->Count() : 0; }

AnsiString TNotesNote::ItemName(int index) const { return FItems ? FItems->Get(index) : AnsiString(); }

TNotesItem* TNotesNote::GetItemLMBCS(const AnsiString& name) {
  if (!FItems) {
    if (!FSpareItem) FSpareItem = TNotesItem::CreateNew(this, AnsiString());
    return FSpareItem;
  }
  int index = FItems->IndexOf(name);
  if (index < 0) {
    std::unique_ptr<TNotesItem> item(TNotesItem::CreateNew(this, name));
    index = FItems->AddObject(name, item.get());
    return item.release();
  }
  auto* item = static_cast<TNotesItem*>(FItems->GetObject(index));
  if (!item) {
    item = ItemExists(FHandle, name.c_str(), NameLength(name)) ? new TNotesItem(this, name)
                                                                 : TNotesItem::CreateNew(this, name);
    FItems->PutObject(index, item);
  }
  return item;
}

TNotesItem* TNotesNote::GetItem(const AnsiString& nativeName) { return GetItemLMBCS(NativeToLMBCS(nativeName)); }

bool TNotesNote::HasItemLMBCS(const AnsiString& name) const {
  return NSFItemInfo(FHandle, name.c_str(), NameLength(name), nullptr, nullptr, nullptr, nullptr) == 0;
}

bool TNotesNote::HasItem(const AnsiString& nativeName) const { return HasItemLMBCS(NativeToLMBCS(nativeName)); }

void TNotesNote::DeleteItemLMBCS(const AnsiString& name) {
  while (NSFItemDelete(FHandle, name.c_str(), NameLength(name)) == 0) {
  }
  if (!FItems) return;
  for (int i = FItems->Count() - 1; i >= 0; --i) {
    if (!SameText(FItems->Get(i), name)) continue;
    delete static_cast<TNotesItem*>(FItems->GetObject(i));
    FItems->Delete(i);
  }
}

void TNotesNote::DeleteItem(const AnsiString& nativeName) { DeleteItemLMBCS(NativeToLMBCS(nativeName)); }

void TNotesNote::GetOID(ORIGINATORID& oid) const {
  TIMEDATE modified;
  uint16_t noteClass = 0;
  CheckNotesStatus(NSFDbGetNoteInfo(DbHandle(FDatabase), FNoteID, &oid, &modified, &noteClass));
}

void TNotesNote::GetUNID(UNID& unid) const {
  ORIGINATORID oid{};
  GetOID(oid);
  unid.File = oid.File;
  unid.Note = oid.Note;
}

// ---- documents ---------------------------------------------------------------------------------

TNotesDocument::TNotesDocument(TNotesDatabase* database) { CreateIn(database); }

std::unique_ptr<TNotesDocument> TNotesDocument::Open(TNotesDatabase* database, NOTEID noteId) {
  return OpenAs<TNotesDocument>(database, noteId);
}

TNotesDocument::~TNotesDocument() {
  FreeAttachments();
  delete FAttachments;
}

void TNotesDocument::InitNew(TNotesDatabase* database) {
  TNotesNote::InitNew(database);
  if (!FItems) FItems = new TStringList();
  TIMEDATE now;
  OSCurrentTIMEDATE(&now);
  CheckNotesStatus(MailAddHeaderItem(FHandle, mailhdr::PostedDate, &now, sizeof now));
}

void TNotesDocument::Save() {
  if (FProfileName.empty()) {
    TNotesNote::Save();
    return;
  }
  const AnsiString profile = NativeToLMBCS(FProfileName);
  AnsiString user = GetUserName();
  if (!TNotesName::IsCanonical(user)) user = TNotesName::ConvertName(user, true);
  CheckNotesStatus(NSFProfileUpdate(FHandle, profile.c_str(), NameLength(profile), user.c_str(), NameLength(user)));
}

void TNotesDocument::FreeAttachments() {
  if (!FAttachments) return;
  for (int i = 0; i < FAttachments->Count(); ++i) delete static_cast<BLOCKIDcl*>(FAttachments->GetObject(i));
  FAttachments->Clear();
}

TStringList& TNotesDocument::Attachments() {
  if (!FAttachments) {
    auto list = std::make_unique<TStringList>();
    for (uint16_t i = 0;; ++i) {
      BLOCKID block = NULLBLOCKID;
      char name[256] = {};
      if (!MailGetMessageAttachmentInfo(FHandle, i, &block, name, sizeof name, nullptr, nullptr, nullptr, nullptr))
        break;
      name[sizeof name - 1] = 0;
      if (!*name) continue;  // a nameless attachment is not listed
      std::unique_ptr<BLOCKIDcl> holder(new BLOCKIDcl(block));
      list->AddObject(name, holder.get());
      holder.release();
      if (i == 0xFFFF) break;
    }
    FAttachments = list.release();
  }
  return *FAttachments;
}

int TNotesDocument::AttachmentCount() { return Attachments().Count(); }

WideString TNotesDocument::AttachmentName(int index) { return LMBCSToWide(Attachments().Get(index)); }

int TNotesDocument::FindAttachment(const WideString& name) {
  const WideString wanted = WideUpperCase(name);
  TStringList& list = Attachments();
  for (int i = 0; i < list.Count(); ++i)
    if (WideUpperCase(LMBCSToWide(list.Get(i))) == wanted) return i;
  return -1;
}

void TNotesDocument::AttachFile(const WideString& filePath, const WideString& storedName) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::path(WideToUtf8(filePath)), ec))
    throw ELotusNotes(0, u"File to be attached does not exist: " + filePath);
  const WideString stored = storedName.empty() ? ExtractFileName(filePath) : storedName;
  const AnsiString path = WideToLMBCS(filePath), name = WideToLMBCS(stored);
  CheckNotesStatus(NSFNoteAttachFile(FHandle, "$FILE", 5, path.c_str(), name.c_str(), 1));
}

WideString TNotesDocument::ExtractFile(int index, const WideString& targetPath) {
  TStringList& list = Attachments();
  if (index < 0 || index >= list.Count())
    throw ELotusNotes(0, "No attachment with index " + std::to_string(index));
  const BLOCKID block = static_cast<BLOCKIDcl*>(list.GetObject(index))->Block;
  WideString target = targetPath;
  std::error_code ec;
  const bool intoFolder = target.empty() || std::filesystem::is_directory(std::filesystem::path(WideToUtf8(target)), ec);
  if (intoFolder) {
    // A stored name comes from a possibly shared database: only its file part is used, inside
    // the folder asked for or our private temp folder.
    const WideString file = ExtractFileName(LMBCSToWide(list.Get(index)));
    if (file.empty() || file == u"." || file == u"..")
      throw ELotusNotes(0, u"Attachment name has no file name: " + LMBCSToWide(list.Get(index)));
    const WideString folder = target.empty() ? Utf8ToWide(PrivateTempFolder()) : target;
    target = IncludeTrailingPathDelimiter(folder) + file;
  }
  CheckNotesStatus(NSFNoteExtractFile(FHandle, block, WideToLMBCS(target).c_str(), nullptr));
  return target;
}

void TNotesDocument::DetachFile(int index) {
  TStringList& list = Attachments();
  if (index < 0 || index >= list.Count()) return;
  auto* holder = static_cast<BLOCKIDcl*>(list.GetObject(index));
  CheckNotesStatus(NSFNoteDetachFile(FHandle, holder->Block));
  delete holder;
  list.Delete(index);
}

// ---- font table --------------------------------------------------------------------------------

int TNotesDocument::AddFont(const AnsiString& nativeName, uint32_t value) {
  FFonts.emplace_back(nativeName, value);
  FMaxFace = std::max(FMaxFace, int(value & 0xFF));
  return int(FFonts.size()) - 1;
}

void TNotesDocument::LoadFonts() {
  if (FFontsLoaded) return;
  FFontsLoaded = true;
  BLOCKID item, value;
  uint16_t type = 0;
  uint32_t length = 0;
  if (NSFItemInfo(FHandle, "$Fonts", 6, &item, &type, &value, &length) != 0) return;
  const auto* p = static_cast<const uint8_t*>(LockBlock(value));
  if (!p) return;
  uint32_t size = 0;
  OSMemGetSize(value.pool, &size);
  const size_t available = std::min<size_t>(length, size > value.block ? size - value.block : 0);
  if (available >= 8) {
    uint16_t count;
    std::memcpy(&count, p + 6, 2);
    // Only the records that lie inside the value are read.
    const size_t n = std::min<size_t>(count, (available - 8) / kFontRecord);
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* r = p + 8 + i * kFontRecord;
      char name[33] = {};
      std::memcpy(name, r + 2, 32);
      const uint32_t faceFamily = uint32_t(r[0]) + 65536u * uint32_t(r[1]);
      FFonts.emplace_back(LMBCSToNative(name), faceFamily);
      FMaxFace = std::max(FMaxFace, int(r[0]));
    }
  }
  UnlockBlock(value);
}

void TNotesDocument::SaveFonts() {
  if (FFonts.empty()) return;
  if (FFonts.size() > (0xFFFF - 6) / kFontRecord)
    throw ELotusNotes(0, "Too many fonts for the font table: " + std::to_string(FFonts.size()));
  std::vector<uint8_t> buffer(FFonts.size() * kFontRecord + 6, 0);
  const uint16_t signature = kFontTableSignature, size = uint16_t(buffer.size()), count = uint16_t(FFonts.size());
  std::memcpy(buffer.data(), &signature, 2);
  std::memcpy(buffer.data() + 2, &size, 2);
  std::memcpy(buffer.data() + 4, &count, 2);
  for (size_t i = 0; i < FFonts.size(); ++i) {
    uint8_t* r = buffer.data() + 6 + i * kFontRecord;
    r[0] = uint8_t(FFonts[i].second);
    r[1] = uint8_t(FFonts[i].second >> 16);
    // Cut to 31 bytes, never inside a character.
    AnsiString name = NativeToLMBCS(FFonts[i].first);
    if (name.size() > 31) {
      size_t cut = 31;
      while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
      name.resize(cut);
    }
    std::memcpy(r + 2, name.data(), name.size());
  }
  while (NSFItemDelete(FHandle, "$Fonts", 6) == 0) {
  }
  CheckNotesStatus(NSFItemAppend(FHandle, 0, "$Fonts", 6, ntype::Composite, buffer.data(), uint32_t(buffer.size())));
}

}  // namespace dozo
