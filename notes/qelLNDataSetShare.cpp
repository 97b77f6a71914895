// The view dataset's database component (replica lookup, sharing), the shared documents and value
// cache, and the ID-table source.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "RtlStrUtils.h"
#include "Util_LnApiErr.h"
#include "qelLNDataSet.h"
#include "uCoreCommonConsts.h"

namespace dozo {

DOZO_CLASS_IMPL(TqelLNDatabase) {}

namespace {

bool IsLocalName(const AnsiString& server) {
  const AnsiString t = Trim(server);
  return t.empty() || LowerCase(t) == "local";
}

// 1 to 8 hexadecimal digits.
bool ParseHexWord(const AnsiString& text, uint32_t& value) {
  if (text.empty() || text.size() > 8) return false;
  value = 0;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    value = (value << 4) | uint32_t(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::toupper(c) - 'A' + 10));
  }
  return true;
}

}  // namespace

// ---- TqelLNDatabase ---------------------------------------------------------------------------------

WideString TqelLNDatabase::LocateReplica() {
  const size_t colon = replicaID_.find(':');
  TIMEDATE id{};
  if (colon == AnsiString::npos || !ParseHexWord(Trim(replicaID_.substr(0, colon)), id.Innards[0]) ||
      !ParseHexWord(Trim(replicaID_.substr(colon + 1)), id.Innards[1]))
    throw EqelLNException("Invalid replication ID.");
  WideString where;
  if (!IsLocalName(replicaServer_)) {
    const AnsiString server = TNotesName::ConvertName(WideToUtf8(AnsiToWide(Trim(replicaServer_))), false);
    where = NetPath(Utf8ToWide(server), AnsiToWide(replicaPath_));
  } else {
    where = AnsiToWide(!replicaPath_.empty() ? replicaPath_ : NotesDataDirectory());
  }
  DBHANDLE db = NULLHANDLE;
  CheckNotesStatus(NSFDbOpen(WideToLMBCS(where).c_str(), &db));
  char path[257] = {};
  const STATUS s = NSFDbLocateByReplicaID(db, &id, path, sizeof path);
  NSFDbClose(db);
  CheckNotesStatus(s);
  path[sizeof path - 1] = 0;
  return LMBCSToWide(path);
}

void TqelLNDatabase::SetActive(bool value) {
  if (value == Active()) return;
  TNotesDatabase* db = NotesDatabase();
  if (value) {
    savedServer_ = db->Server();
    savedDatabase_ = db->Path();
    if (useReplicaID_) {
      const WideString path = LocateReplica();
      // Straight into the wrapper: the component's setters would forget the replica settings.
      db->SetServer(IsLocalName(replicaServer_) ? WideString() : AnsiToWide(Trim(replicaServer_)));
      db->SetPath(path);
      replicaOpened_ = true;
    }
  }
  try {
    TLnDatabase::SetActive(value);
  } catch (...) {
    if (value && replicaOpened_) {
      db->SetServer(savedServer_);
      db->SetPath(savedDatabase_);
      replicaOpened_ = false;
    }
    throw;
  }
  allFields_.Clear();
  if (value) {
    db->GetReplicaInfo(replicaInfo_);
    if (!useReplicaID_ && replicaID_.empty()) {
      char text[18];
      std::snprintf(text, sizeof text, "%08X:%08X", replicaInfo_.ID.Innards[0], replicaInfo_.ID.Innards[1]);
      replicaID_ = text;
    }
  } else {
    replicaInfo_ = DBREPLICAINFO{};
    if (replicaOpened_) {
      db->SetServer(savedServer_);
      db->SetPath(savedDatabase_);
      replicaOpened_ = false;
    }
  }
}

void TqelLNDatabase::SetServerName(const WideString& name) {
  if (name == NotesDatabase()->Server()) return;
  SetActive(false);
  useReplicaID_ = false;
  replicaID_.clear();
  TLnDatabase::SetServerName(name);
}

void TqelLNDatabase::SetDatabaseName(const WideString& name) {
  if (name == NotesDatabase()->Path()) return;
  SetActive(false);
  useReplicaID_ = false;
  replicaID_.clear();
  TLnDatabase::SetDatabaseName(name);
}

void TqelLNDatabase::GetServerName(WideString& name) const {
  TLnDatabase::GetServerName(name);
  if (name.empty() || WideSameText(name, u"Local")) name = u"Local";
}

TFieldItems& TqelLNDatabase::GetAllFields() {
  if (gCCC() && gCCC()->FTraceOn) {
    TCoreCommonConsts::DebugTrace("Enter TqelLNDatabase.GetAllFields");
    TCoreCommonConsts::DebugTrace("Leave TqelLNDatabase.GetAllFields");
  }
  return allFields_;
}

void TqelLNDatabase::SetUseSharedData(bool value) {
  if (value == useSharedData_) return;
  SetActive(false);
  useSharedData_ = value;
}

void TqelLNDatabase::SetUseReplicaID(bool value) {
  if (value == useReplicaID_) return;
  SetActive(false);
  useReplicaID_ = value;
}

void TqelLNDatabase::SetReplicaServer(const AnsiString& value) {
  if (value == replicaServer_) return;
  if (useReplicaID_) SetActive(false);
  replicaServer_ = value;
}

void TqelLNDatabase::SetReplicaPath(const AnsiString& value) {
  if (value == replicaPath_) return;
  if (useReplicaID_) SetActive(false);
  replicaPath_ = value;
}

void TqelLNDatabase::SetReplicaID(const AnsiString& value) {
  if (value == replicaID_) return;
  if (useReplicaID_) SetActive(false);
  replicaID_ = value;
}

// ---- the share in use ---------------------------------------------------------------------------------

bool TqelLNDataSet::Sharing() const {
  const auto* db = dynamic_cast<const TqelLNDatabase*>(Database());
  return db && db->UseSharedData();
}

TqelLNDataShare& TqelLNDataSet::Share() {
  if (auto* db = dynamic_cast<TqelLNDatabase*>(Database()); db && db->UseSharedData()) return db->Share();
  return share_;
}

bool TqelLNDataSet::OthersOpen() const {
  if (!Sharing()) return false;
  const auto& tables = Database()->Tables();
  return std::any_of(tables.begin(), tables.end(), [&](const TLnTable* t) { return t != this; });
}

// ---- the ID-table source ---------------------------------------------------------------------------------

void TqelLNDataSet::SetDocsTable(DHANDLE table) {
  if (table == docsTable_) return;
  Close();
  docsTable_ = table;
  if (table != NULLHANDLE) {
    SetTableName(WideString());
    SetFormula(AnsiString());
    docsFormula_.clear();
    viewColumns_.Clear();
  }
}

TqelLNDataSet::TSourceKind TqelLNDataSet::SourceKind() const {
  if (!TableName().empty()) return skView;
  if (!docsFormula_.empty()) return skFormula;
  if (docsTable_ != NULLHANDLE) return skTable;
  return skView;
}

void TqelLNDataSet::CheckSource() {
  if (Database() && SourceKind() == skTable) return;
  TLnTable::CheckSource();
}

bool TqelLNDataSet::CreateTableDocuments() {
  TNotesDatabase* db = Database()->NotesDatabase();
  auto docs = std::make_unique<TNotesDocumentCollection>(db);
  TNotesDocumentCollection* collection = docs.get();
  SetDocuments(std::move(docs));
  DoProgressStart(3, -1);
  uint32_t options = 0;
  CheckNotesStatus(NSFDbGetOptions(db->Handle(), &options));
  DHANDLE found = NULLHANDLE;
  bool searched = false;
  if (!FTSearchQuery.empty() && (options & kDbOptionFTIndexed) != 0 && docsTable_ != NULLHANDLE) {
    searched = true;
    try {
      found = db->FTSearchIDTable(docsTable_, MaxRecords(), FTSearchFlags(FTSearchOptions), FTSearchQuery);
    } catch (const ELotusNotes& e) {
      if (ErrorNumber(STATUS(e.Code())) != nerr::FTNoMatch) throw;  // no document matched: none to read
    }
  }
  struct FreeFound {
    DHANDLE h;
    ~FreeFound() {
      if (h != NULLHANDLE) IDDestroyTable(h);
    }
  } freeFound{found};
  const DHANDLE table = searched ? found : docsTable_;
  if (table != NULLHANDLE) {
    NOTEID id = 0;
    for (bool first = true; IDScan(table, first, &id); first = false) {
      DoProgress(3, -1, -1);
      if (id & 0xC0000000u) continue;  // categories and other special entries
      collection->AddNoteID(id);
      if (MaxRecords() > 0 && uint32_t(collection->Count()) >= MaxRecords()) break;
    }
  }
  DoProgressEnd(3);
  return true;
}

}  // namespace dozo
