// Document collections, their value tables and summary readers, and views read in view order.
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "Class_LotusNotes.h"
#include "RtlThread.h"
#include "Util_LNApi.h"
#include "Util_LnApiErr.h"

namespace dozo {

namespace {
uint16_t U16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

[[noreturn]] void Damaged(const char* what, size_t at) {
  throw ELotusNotes(0, std::string("Summary buffer is damaged: ") + what + " at byte " + std::to_string(at));
}

// The windowing layer's messages are pumped only by the main thread; a worker reading a view
// has no message loop to run.
void PumpMessages() {
  if (IsMainThread()) ProcessMessages();
}

constexpr uint32_t kAll = 0xFFFFFFFF;
}  // namespace

// ---- collections -------------------------------------------------------------------------------

TNotesDocumentCollection::TNotesDocumentCollection(TNotesDatabase* database) : FDatabase(database) {}

TNotesDocumentCollection::~TNotesDocumentCollection() = default;

int TNotesDocumentCollection::AddNoteID(NOTEID noteId) {
  if (noteId == 0) return -1;
  auto info = std::make_unique<TIDInfo>();
  info->NoteID = noteId;
  info->Cache = FCache.get();
  info->Row = Count();
  FEntries.push_back(std::move(info));
  return Count() - 1;
}

void TNotesDocumentCollection::Delete(int index) {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  FEntries.erase(FEntries.begin() + index);
}

void TNotesDocumentCollection::Exchange(int a, int b) { std::swap(FEntries.at(size_t(a)), FEntries.at(size_t(b))); }

void TNotesDocumentCollection::Clear() {
  while (!FEntries.empty()) FEntries.pop_back();
  FColumnsByName.clear();
  // A restricted collection keeps the names it wants, so that reading again gives the same
  // columns; only their column numbers start over.
  if (FRestricted)
    for (auto& w : FWantedNames) w.column = -1;
  else
    FWantedNames.clear();
  FCache->Clear();
  FViewColumns.Clear();
}

int TNotesDocumentCollection::IndexOfNoteID(NOTEID noteId) const {
  for (int i = 0; i < Count(); ++i)
    if (FEntries[size_t(i)]->NoteID == noteId) return i;
  return -1;
}

std::unique_ptr<TNotesDocument> TNotesDocumentCollection::OpenDocument(NOTEID noteId) const {
  return TNotesDocument::Open(FDatabase, noteId);
}

std::unique_ptr<TNotesDocument> TNotesDocumentCollection::OpenDocumentAt(int index) const {
  return OpenDocument(GetNoteID(index));
}

TNotesDocument* TNotesDocumentCollection::Document(int index) {
  TIDInfo& e = *FEntries.at(size_t(index));
  if (!e.Document) {
    e.Document = OpenDocument(e.NoteID);
    e.Document->SetOpenedByCollection(true);
  }
  return e.Document.get();
}

void TNotesDocumentCollection::FreeDocument(int index) { FEntries.at(size_t(index))->Document.reset(); }

void TNotesDocumentCollection::FreeExtra(int index) { FEntries.at(size_t(index))->Extra.reset(); }

void TNotesDocumentCollection::SetExtra(int index, std::unique_ptr<TObject> extra) {
  FEntries.at(size_t(index))->Extra = std::move(extra);
}

int TNotesDocumentCollection::FindSorted(const std::vector<NamedColumn>& list, const AnsiString& name, bool& found) {
  auto it = std::lower_bound(list.begin(), list.end(), name,
                             [](const NamedColumn& c, const AnsiString& n) { return CompareText(c.name, n) < 0; });
  found = it != list.end() && CompareText(it->name, name) == 0;
  return int(it - list.begin());
}

void TNotesDocumentCollection::SetWantedNames(const std::vector<AnsiString>& nativeNames) {
  FColumnsByName.clear();
  FWantedNames.clear();
  for (const AnsiString& n : nativeNames) {
    bool found;
    const int at = FindSorted(FWantedNames, n, found);
    if (!found) FWantedNames.insert(FWantedNames.begin() + at, NamedColumn{n, -1});
  }
  FRestricted = true;
}

bool TNotesDocumentCollection::GetValue(int index, const AnsiString& nativeName, Variant& value, int& column) const {
  if (column < 0) {
    bool found;
    const int at = FindSorted(FWantedNames, nativeName, found);
    if (!found) return false;
    column = FWantedNames[size_t(at)].column;
    if (column < 0) return false;
  }
  return FCache->TryGet(column, Entry(index).Row, value);
}

int TNotesDocumentCollection::ColumnOfItem(int position, const AnsiString& name) {
  if (position >= 0 && position < int(FColumnsByName.size()) && FColumnsByName[size_t(position)].name == name)
    return FColumnsByName[size_t(position)].column;
  bool found;
  const int at = FindSorted(FColumnsByName, name, found);
  if (found) return FColumnsByName[size_t(at)].column;
  const AnsiString native = LMBCSToNative(name);
  bool wanted;
  const int w = FindSorted(FWantedNames, native, wanted);
  int column;
  if (FRestricted) {
    column = wanted ? int(FColumnsByName.size()) : -1;
    if (wanted) FWantedNames[size_t(w)].column = column;
  } else {
    column = int(FColumnsByName.size());
    if (!wanted) FWantedNames.insert(FWantedNames.begin() + w, NamedColumn{native, column});
  }
  FColumnsByName.insert(FColumnsByName.begin() + at, NamedColumn{name, column});
  return column;
}

void TNotesDocumentCollection::DoStart(int kind, int total) {
  if (total < 0) FCounter = -1;
  bool cont = true;
  if (FCallbacks.OnStart) FCallbacks.OnStart(kind, total, cont);
  if (!cont) throw EAbort("Operation aborted");
}

void TNotesDocumentCollection::DoProgress(int kind, int position, int total) {
  if (position < 0 && total < 0) position = ++FCounter;
  bool cont = true;
  if (FCallbacks.OnProgress) {
    FCallbacks.OnProgress(kind, position, cont, total);
    if (kind < 1 || kind > 13) cont = false;
  }
  if (!cont) throw EAbort("Operation aborted");
}

void TNotesDocumentCollection::DoFinish(int kind) {
  bool cont = true;
  if (FCallbacks.OnFinish) FCallbacks.OnFinish(kind, cont);
  if (!cont) throw EAbort("Operation aborted");
}

// ---- summary readers ---------------------------------------------------------------------------

namespace {
// A summary value as the collection holds it: a list, or Null for none. Flags: bit 0 the raw
// text setting, the bits above it the string mode.
void DecodeSummaryValue(const uint8_t* value, size_t length, uint8_t flags, Variant& result) {
  uint16_t type;
  Variant v;
  ItemValueToVariant(value, length, type, v, (flags & 1) != 0, flags >> 1, vkind::Automatic);
  if (v.IsNull() || v.IsEmpty()) {
    result = Variant::Null();
    return;
  }
  result = v.IsArray() ? std::move(v) : VarArrayOfOne(std::move(v));
}

// The value stays encoded until it is read; a string mode the decoder refuses fails here, as
// the entry is read.
void StoreValue(TNotesDocumentCollection& c, int column, int row, const uint8_t* value, size_t length) {
  const int mode = c.StringMode();
  if (mode >= smode::LMBCS && mode <= smode::Wide) {
    c.Cache().PutRaw(column, row, value, length, uint8_t((c.RawText() ? 1 : 0) | (mode << 1)), DecodeSummaryValue);
    return;
  }
  uint16_t type;
  Variant v;
  ItemValueToVariant(value, length, type, v, c.RawText(), mode, vkind::Automatic);
  if (v.IsNull() || v.IsEmpty()) return;
  c.Cache().Put(column, row, v.IsArray() ? std::move(v) : VarArrayOfOne(std::move(v)));
}

// The total length and item count of a summary, checked against what is available.
void SummaryHead(const uint8_t* p, size_t available, size_t& total, size_t& count, size_t perItem) {
  if (!p || available < 4) Damaged("no room for its header", 0);
  total = U16(p);
  count = U16(p + 2);
  if (total > available) Damaged("total length past the buffer", 0);
  if (4 + perItem * count > total) Damaged("item lengths past the total length", 2);
}

void PrepareRows(TNotesDocumentCollection& c, size_t items) {
  TqelCacheCols& cache = c.Cache();
  cache.SetSize(std::max(cache.ColCount(), int(items)), std::max(cache.RowCount(), c.Count()));
}
}  // namespace

void ReadItemValueTableRow(TNotesDocumentCollection& collection, const void* summary, size_t available) {
  const auto* p = static_cast<const uint8_t*>(summary);
  size_t total, count;
  SummaryHead(p, available, total, count, 2);
  if (collection.Count() == 0) return;
  PrepareRows(collection, count);
  const int row = collection.Entry(collection.Count() - 1).Row;
  size_t offset = 4 + 2 * count;
  const int named = collection.ViewColumns().Count();
  for (size_t i = 0; i < count; ++i) {
    const size_t length = U16(p + 4 + 2 * i);
    if (offset + length > total) Damaged("value past the total length", offset);
    if (int(i) < named) {
      const int column = collection.ColumnOfItem(int(i), collection.ViewColumns().Get(int(i)));
      if (column >= 0) StoreValue(collection, column, row, p + offset, length);
    }
    offset += length;
  }
}

void ReadItemTableRow(TNotesDocumentCollection& collection, const void* summary, size_t available) {
  const auto* p = static_cast<const uint8_t*>(summary);
  size_t total, count;
  SummaryHead(p, available, total, count, 4);
  if (collection.Count() == 0) return;
  PrepareRows(collection, count);
  const int row = collection.Entry(collection.Count() - 1).Row;
  size_t offset = 4 + 4 * count;
  for (size_t i = 0; i < count; ++i) {
    const size_t nameLength = U16(p + 4 + 4 * i), valueLength = U16(p + 6 + 4 * i);
    if (offset + nameLength + valueLength > total) Damaged("item past the total length", offset);
    const AnsiString name(reinterpret_cast<const char*>(p + offset), nameLength);
    const int column = collection.ColumnOfItem(int(i), name);
    if (column >= 0) StoreValue(collection, column, row, p + offset + nameLength, valueLength);
    offset += nameLength + valueLength;
  }
}

// ---- views -------------------------------------------------------------------------------------

TNotesView::TNotesView(TNotesDatabase* database, const WideString& viewName) : TNotesDocumentCollection(database) {
  FViewName = viewName;
  Open(FindViewNote(database->Handle(), viewName), AnsiString(), false, 0, WideString(), true, true, 0);
}

std::unique_ptr<TNotesView> TNotesView::CreateNamed(TNotesDatabase* database, const AnsiString& viewName) {
  std::unique_ptr<TNotesView> view(new TNotesView(database));
  view->FViewName = AnsiToWide(viewName);
  return view;
}

TNotesView::~TNotesView() {
  if (FCollection) NIFCloseCollection(FCollection);  // a destructor cannot raise
}

NOTEID TNotesView::FindViewNote(DBHANDLE db, const WideString& name) {
  auto find = [db](const AnsiString& lmbcs, NOTEID& id) {
    STATUS s = NIFFindDesignNote(db, lmbcs.c_str(), nclass::View, &id);
    if (s) s = NIFFindPrivateDesignNote(db, lmbcs.c_str(), nclass::View, &id);
    return s;
  };
  NOTEID id = 0;
  STATUS s = find(WideToLMBCS(name), id);
  const std::string utf8 = WideToUtf8(name);
  const size_t bar = utf8.rfind('|');
  if (s && bar != std::string::npos) s = find(WideToLMBCS(Utf8ToWide(TrimRight(utf8.substr(bar + 1)))), id);
  if (s) {
    try {
      CheckNotesStatus(s);
    } catch (Exception& e) {
      e.SetMessage(e.Message() + u" (" + name + u")");
      throw;
    }
  }
  return id;
}

namespace {
AnsiString DesignText(DBHANDLE db, NOTEID noteId, const char* item, uint16_t bufferSize) {
  NOTEHANDLE h = NULLHANDLE;
  CheckNotesStatus(NSFNoteOpen(db, noteId, kOpenSummaryOnly, &h));
  std::vector<char> buffer(bufferSize, 0);
  const uint16_t n = NSFItemGetText(h, item, buffer.data(), bufferSize);
  NSFNoteClose(h);
  return AnsiString(buffer.data(), std::min<size_t>(n, bufferSize));
}
}  // namespace

WideString TNotesView::GetViewTitle(DBHANDLE db, NOTEID noteId) { return LMBCSToWide(DesignText(db, noteId, "$TITLE", 256)); }

AnsiString TNotesView::GetViewFlags(DBHANDLE db, NOTEID noteId) { return DesignText(db, noteId, "$Flags", 30); }

std::unique_ptr<TNotesView> TNotesView::OpenView(TNotesDatabase* database, const WideString& viewName,
                                                 const OpenOptions& options) {
  const DBHANDLE db = database->Handle();
  const NOTEID id = FindViewNote(db, viewName);
  const AnsiString flags = GetViewFlags(db, id);
  std::unique_ptr<TNotesView> view;
  if (flags.find('F') != AnsiString::npos) view = std::make_unique<TNotesFolder>(database);
  else view.reset(new TNotesView(database));
  view->FViewName = viewName;
  if (!options.WantedNames.empty()) view->SetWantedNames(options.WantedNames);
  view->SetCallbacks(options.Callbacks);
  view->SetRawText(options.RawText);
  view->SetFilter(options.Filter);
  view->Open(id, options.StartKey, options.FullText, options.FTOptions, options.Query, options.WithSummary, true,
             options.MaxCount);
  view->SetCallbacks(TNotesCallbacks{});
  return view;
}

std::unique_ptr<TNotesView> TNotesView::OpenViewByName(TNotesDatabase* database, const AnsiString& viewName,
                                                       const TNotesCallbacks& callbacks) {
  OpenOptions options;
  options.Callbacks = callbacks;
  return OpenView(database, AnsiToWide(viewName), options);
}

void TNotesView::Open(NOTEID viewNoteId, const AnsiString& startKey, bool fullText, uint32_t options,
                      const WideString& query, bool withSummary, bool read, int maximum) {
  const DBHANDLE db = FDatabase->Handle();
  FViewNoteID = viewNoteId;
  FStartKey = startKey;
  FMaxCount = maximum;
  FWithSummary = withSummary;
  FViewFlags = GetViewFlags(db, viewNoteId);
  if (!IsFolder() && AsFolder())
    throw ELnInvalidFolder(0, u"Attempting to open view " + FViewName + u" as a folder");
  HCOLLECTION collection = 0;
  CheckNotesStatus(NIFOpenCollection(db, db, viewNoteId, 0, &collection));
  if (!read) {
    if (FCollection) NIFCloseCollection(FCollection);
    FCollection = collection;
    return;
  }
  try {
    uint32_t dbOptions = 0;
    CheckNotesStatus(NSFDbGetOptions(db, &dbOptions));
    if (fullText && !query.empty() && (dbOptions & kDbOptionFTIndexed)) {
      FTHANDLE search = 0;
      CheckNotesStatus(FTOpenSearch(&search));
      DHANDLE results = NULLHANDLE;
      uint32_t hits = 0;
      const STATUS s = FTSearch(db, &search, collection, WideToLMBCS(query).c_str(), options | ftopt::InCollection,
                                uint16_t(std::clamp(maximum, 0, 0xFFFF)), NULLHANDLE, &hits, &results);
      if (results) OSMemFree(results);
      FTCloseSearch(search);
      CheckNotesStatus(s);
      ReadEntries(collection, startKey, true, withSummary, maximum);
    } else {
      ReadEntries(collection, startKey, false, withSummary, maximum);
    }
    CheckNotesStatus(NSFDbGetOptions(db, &dbOptions));
    if (!fullText && !query.empty() && (dbOptions & kDbOptionFTIndexed))
      FDatabase->FTSearchRefine(*this, uint32_t(std::max(maximum, 0)), options, query);
  } catch (...) {
    NIFCloseCollection(collection);
    throw;
  }
  CheckNotesStatus(NIFCloseCollection(collection));
}

void TNotesView::ReadViewColumns() {
  FViewColumns.Clear();
  std::unique_ptr<TNotesDocument> design = TNotesDocument::Open(FDatabase, FViewNoteID);
  if (design->Deleted() || !design->HasItem("$ViewFormat")) return;
  const std::vector<uint8_t> v = design->GetItem("$ViewFormat")->GetBuffer();
  const size_t head = 2 + sizeof(VIEW_TABLE_FORMAT);
  if (v.size() < head || U16(v.data()) != ntype::ViewFormat) return;
  VIEW_TABLE_FORMAT table;
  std::memcpy(&table, v.data() + 2, sizeof table);
  if (table.Version != 1 || table.FormatType >= 16) return;
  const size_t columns = table.Columns;
  if (head + columns * sizeof(VIEW_COLUMN_FORMAT) > v.size()) return;  // damaged: no names
  size_t offset = head + columns * sizeof(VIEW_COLUMN_FORMAT);
  for (size_t i = 0; i < columns; ++i) {
    VIEW_COLUMN_FORMAT c;
    std::memcpy(&c, v.data() + head + i * sizeof c, sizeof c);
    const size_t parts = size_t(c.ItemNameSize) + c.TitleSize + c.FormulaSize + c.ConstantValueSize;
    if (offset + parts > v.size()) return;
    if (c.ConstantValueSize == 0)
      FViewColumns.Add(AnsiString(reinterpret_cast<const char*>(v.data() + offset), c.ItemNameSize));
    offset += parts;
  }
}

bool TNotesView::AddEntries(const uint8_t* buffer, size_t size, uint32_t count, bool withSummary, int64_t limit) {
  FCache->SetSize(FCache->ColCount(), std::max(FCache->RowCount(), int(std::min<uint64_t>(count + uint64_t(Count()), 0x7FFFFFFF))));
  std::unordered_set<NOTEID> filter;
  if (FFilter)
    for (int i = 0; i < FFilter->Count(); ++i) filter.insert(FFilter->GetNoteID(i));
  size_t offset = 0;
  for (uint32_t k = 0; k < count; ++k) {
    if (offset + 4 > size) Damaged("entry past the buffer", offset);
    NOTEID id;
    std::memcpy(&id, buffer + offset, 4);
    offset += 4;
    const bool take = id < kNoteIdLimit && (!FFilter || filter.count(id));
    if (take) AddNoteID(id);
    if (withSummary) {
      if (offset + 2 > size) Damaged("summary past the buffer", offset);
      const size_t total = U16(buffer + offset);
      if (total < 4 || offset + total > size) Damaged("summary length past the buffer", offset);
      if (take) {
        try {
          ReadItemValueTableRow(*this, buffer + offset, size - offset);
        } catch (...) {
          Delete(Count() - 1);
          throw;
        }
      }
      offset += total;
    }
    if (take && limit > 0 && Count() >= limit) return true;
  }
  return false;
}

void TNotesView::ReadEntries(HCOLLECTION collection, const AnsiString& startKey, bool hitsOnly, bool withSummary,
                             int maximum) {
  ReadViewColumns();
  COLLECTIONPOSITION position{};
  uint16_t skipNavigator;
  uint32_t count;
  if (!startKey.empty()) {
    uint32_t matches = 0;
    const STATUS s = NIFFindByName(collection, startKey.c_str(), kFindCaseInsensitive, &position, &matches);
    if (ErrorNumber(s) == nerr::NotFoundInIndex) matches = 0;
    else CheckNotesStatus(s);
    skipNavigator = hitsOnly ? nav::CurrentHit : nav::Current;
    count = maximum > 0 ? std::min<uint32_t>(matches, uint32_t(maximum)) : matches;
    if (count == 0) return;
  } else {
    skipNavigator = hitsOnly ? nav::NextHit : nav::Next;
    count = maximum < 1 ? kAll : uint32_t(maximum);
  }
  const uint32_t mask = withSummary ? (readmask::NoteId | readmask::SummaryValues) : readmask::NoteId;
  const uint16_t returnNavigator = hitsOnly ? nav::NextHit : nav::Next;
  int64_t remainingMax = maximum > 0 ? maximum : 0;
  DoStart(1, -1);
  bool more = true;
  while (more) {
    DoProgress(1, -1, -1);
    const int before = Count();
    const uint32_t request = count == kAll ? kAll : count + 32;  // room for the category rows
    PumpMessages();
    DHANDLE buffer = NULLHANDLE;
    uint32_t returned = 0;
    uint16_t signal = 0;
    CheckNotesStatus(NIFReadEntries(collection, &position, skipNavigator, 1, returnNavigator, request, mask, &buffer,
                                    nullptr, &returned, &signal));
    if (skipNavigator == nav::Current) skipNavigator = nav::Next;  // later turns go on after the last entry
    if (skipNavigator == nav::CurrentHit) skipNavigator = nav::NextHit;
    more = (signal & kSignalMoreToDo) != 0;
    if (buffer != NULLHANDLE) {
      bool reached = false;
      try {
        const auto* p = static_cast<const uint8_t*>(OSLockObject(buffer));
        uint32_t size = 0;
        OSMemGetSize(buffer, &size);
        reached = p && AddEntries(p, size, returned, withSummary, remainingMax > 0 ? remainingMax + before : 0);
        OSUnlockObject(buffer);
      } catch (...) {
        OSUnlockObject(buffer);
        OSMemFree(buffer);
        throw;
      }
      CheckNotesStatus(OSMemFree(buffer));
      if (reached) break;
      const uint32_t taken = uint32_t(Count() - before);
      if (count != kAll) count = count > taken ? count - taken : 0;
      if (remainingMax > 0) remainingMax -= taken;
      if (taken < returned && count != kAll && request == returned) more = true;
      if (count == 0) break;
    }
  }
  DoFinish(1);
}

void TNotesView::Refresh() {
  const DBHANDLE db = FDatabase->Handle();
  HCOLLECTION collection = FCollection;
  const bool fresh = collection == 0;
  if (fresh) CheckNotesStatus(NIFOpenCollection(db, db, FViewNoteID, 0, &collection));
  try {
    CheckNotesStatus(NIFUpdateCollection(collection));
    Clear();
    ReadEntries(collection, FStartKey, false, FWithSummary, FMaxCount);
  } catch (...) {
    if (fresh) NIFCloseCollection(collection);
    throw;
  }
  if (fresh) CheckNotesStatus(NIFCloseCollection(collection));
}

}  // namespace dozo
