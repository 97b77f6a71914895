// The connection and the table over SQLite.
#include "DbAdo.h"

#include <sqlite3.h>

#include <algorithm>

#include "RtlStrUtils.h"

namespace dozo {

DOZO_CLASS_IMPL(TADOConnection) {}
DOZO_CLASS_IMPL(TADOTable) {}

// ---- connection strings -----------------------------------------------------------------------------

TConnectionStringParts::TConnectionStringParts(const AnsiString& text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const size_t eq = text.find('=', i);
    const size_t semi = text.find(';', i);
    if (eq == std::string::npos || (semi != std::string::npos && semi < eq)) {
      // A part without "=" names nothing.
      if (semi == std::string::npos) break;
      i = semi + 1;
      continue;
    }
    const AnsiString key = UpperCase(Trim(std::string_view(text).substr(i, eq - i)));
    size_t j = eq + 1;
    while (j < n && (text[j] == ' ' || text[j] == '\t')) ++j;
    AnsiString value;
    if (j < n && (text[j] == '"' || text[j] == '\'')) {
      const char quote = text[j++];
      while (j < n) {
        if (text[j] == quote) {
          if (j + 1 < n && text[j + 1] == quote) {
            value += quote;
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        value += text[j++];
      }
      const size_t next = text.find(';', j);
      i = next == std::string::npos ? n : next + 1;
    } else {
      const size_t next = text.find(';', j);
      value = Trim(std::string_view(text).substr(j, (next == std::string::npos ? n : next) - j));
      i = next == std::string::npos ? n : next + 1;
    }
    if (!key.empty()) values_[key] = value;
  }
}

AnsiString TConnectionStringParts::Value(const AnsiString& key) const {
  const auto it = values_.find(UpperCase(key));
  return it == values_.end() ? AnsiString() : it->second;
}

bool TConnectionStringParts::Has(const AnsiString& key) const { return values_.count(UpperCase(key)) > 0; }

AnsiString QuoteSqlIdentifier(const AnsiString& name) {
  AnsiString out;
  out.reserve(name.size() + 2);
  out += '"';
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

namespace {

std::string ToUtf8(const AnsiString& ansi) { return WideToUtf8(AnsiToWide(ansi)); }
AnsiString FromUtf8(const char* utf8) { return WideToAnsi(Utf8ToWide(utf8 ? utf8 : "")); }

// The engine's message, which names tables and columns but never carries the connection string.
WideString EngineMessage(sqlite3* db) { return Utf8ToWide(db ? sqlite3_errmsg(db) : "out of memory"); }

TFieldType FieldTypeOfDeclared(const char* declared) {
  // The column affinity rules of the engine, with a few types of their own.
  const AnsiString t = UpperCase(declared ? declared : "");
  auto has = [&](const char* s) { return t.find(s) != std::string::npos; };
  if (has("BOOL")) return ftBoolean;
  if (has("INT")) return ftLargeint;
  if (has("CHAR") || has("CLOB") || has("TEXT")) return ftWideString;
  if (has("BLOB")) return ftBlob;
  if (has("REAL") || has("FLOA") || has("DOUB") || has("NUM") || has("DEC")) return ftFloat;
  // No declared type: any value, shown as text.
  return ftWideString;
}

}  // namespace

// ---- the connection ---------------------------------------------------------------------------------

TADOConnection::TADOConnection(TComponent* owner) : TComponent(owner) {}

TADOConnection::~TADOConnection() {
  try {
    SetConnected(false);
  } catch (...) {
  }
}

void TADOConnection::SetConnectionString(const AnsiString& value) {
  if (value == connectionString_) return;
  SetConnected(false);
  connectionString_ = value;
}

AnsiString TADOConnection::DataSourceName() const {
  const TConnectionStringParts parts(connectionString_);
  for (const char* key : {"Data Source", "Database", "Filename"})
    if (parts.Has(key)) return parts.Value(key);
  return {};
}

void TADOConnection::SetConnected(bool value) {
  if (value == Connected()) return;
  if (!value) {
    for (TDataSet* t : std::vector<TDataSet*>(tables_)) t->Close();
    sqlite3_close_v2(db_);
    db_ = nullptr;
    return;
  }
  const TConnectionStringParts parts(connectionString_);
  const AnsiString file = DataSourceName();
  if (file.empty()) DatabaseError("The connection string names no data source", this);
  const AnsiString mode = UpperCase(parts.Value("Mode"));
  const int flags = (mode == "READ" ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(ToUtf8(file).c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    const WideString why = EngineMessage(db);
    sqlite3_close_v2(db);
    DatabaseError(u"Cannot open the database " + AnsiToWide(file) + u": " + why, this);
  }
  sqlite3_extended_result_codes(db, 1);
  // The password goes to the engine, which uses it where it encrypts; it is never part of a
  // message.
  const AnsiString password = parts.Has("Password") ? parts.Value("Password") : parts.Value("Pwd");
  if (!password.empty()) {
    AnsiString pragma = "PRAGMA key = '";
    for (char c : ToUtf8(password)) {
      if (c == '\'') pragma += '\'';
      pragma += c;
    }
    pragma += "'";
    const int krc = sqlite3_exec(db, pragma.c_str(), nullptr, nullptr, nullptr);
    std::fill(pragma.begin(), pragma.end(), '\0');
    if (krc != SQLITE_OK) {
      sqlite3_close_v2(db);
      DatabaseError(u"Cannot open the database " + AnsiToWide(file) + u": the password was refused", this);
    }
  }
  db_ = db;
}

void TADOConnection::AttachTable(TDataSet* table) {
  if (std::find(tables_.begin(), tables_.end(), table) == tables_.end()) tables_.push_back(table);
}

void TADOConnection::DetachTable(TDataSet* table) {
  tables_.erase(std::remove(tables_.begin(), tables_.end(), table), tables_.end());
}

// ---- the table --------------------------------------------------------------------------------------

TADOTable::TADOTable(TComponent* owner) : TDataSet(owner) {}

TADOTable::~TADOTable() {
  if (Active()) {
    try {
      Close();
    } catch (...) {
    }
  }
  if (connection_) {
    connection_->DetachTable(this);
    connection_->RemoveFreeNotification(this);
  }
}

void TADOTable::SetConnection(TADOConnection* connection) {
  if (connection == connection_) return;
  CheckInactive();
  if (connection_) {
    connection_->DetachTable(this);
    connection_->RemoveFreeNotification(this);
  }
  connection_ = connection;
  if (connection_) {
    connection_->AttachTable(this);
    connection_->FreeNotification(this);
  }
}

void TADOTable::Notification(TComponent* component, TOperation operation) {
  TDataSet::Notification(component, operation);
  if (operation == TOperation::opRemove && component == connection_) {
    if (Active()) Close();
    connection_ = nullptr;
  }
}

sqlite3* TADOTable::Database() {
  if (!connection_) DatabaseError("Missing Connection or ConnectionString", this);
  if (TableName.empty()) DatabaseError("No table name given", this);
  connection_->Open();
  return connection_->Handle();
}

AnsiString TADOTable::SelectText() const { return "SELECT * FROM " + QuoteSqlIdentifier(TableName); }

void TADOTable::InternalInitFieldDefs() {
  sqlite3* db = Database();
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, ToUtf8(SelectText()).c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    const WideString why = EngineMessage(db);
    sqlite3_finalize(stmt);
    DatabaseError(u"Cannot open the table " + AnsiToWide(TableName) + u": " + why, this);
  }
  FieldDefs().Clear();
  const int n = sqlite3_column_count(stmt);
  for (int c = 0; c < n; ++c) {
    const TFieldType type = FieldTypeOfDeclared(sqlite3_column_decltype(stmt, c));
    FieldDefs().Add(FromUtf8(sqlite3_column_name(stmt, c)), type, type == ftWideString ? 255 : 0);
  }
  sqlite3_finalize(stmt);
  FieldDefs().Updated = true;
}

void TADOTable::ReadRows() {
  sqlite3* db = Database();
  sqlite3_stmt* stmt = nullptr;
  auto fail = [&]() {
    const WideString why = EngineMessage(db);
    sqlite3_finalize(stmt);
    rows_.clear();
    DatabaseError(u"Cannot read the table " + AnsiToWide(TableName) + u": " + why, this);
  };
  if (sqlite3_prepare_v2(db, ToUtf8(SelectText()).c_str(), -1, &stmt, nullptr) != SQLITE_OK) fail();
  const int n = sqlite3_column_count(stmt);
  if (n != FieldDefs().Count()) fail();
  rows_.clear();
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    std::vector<Variant> values(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c) {
      Variant& v = values[static_cast<size_t>(c)];
      switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_NULL: v = Variant::Null(); break;
        case SQLITE_INTEGER: v = Variant(static_cast<int64_t>(sqlite3_column_int64(stmt, c))); break;
        case SQLITE_FLOAT: v = Variant(sqlite3_column_double(stmt, c)); break;
        case SQLITE_BLOB: {
          const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, c));
          v = Variant(AnsiString(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt, c))));
          break;
        }
        default: {
          const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
          v = Variant(Utf8ToWide(std::string_view(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt, c)))));
          break;
        }
      }
      // Stored as the field's own type, as a field would set it.
      if (!v.IsNull()) {
        switch (FieldDefs().Items(c)->DataType) {
          case ftLargeint: v = Variant(v.AsInt64()); break;
          case ftFloat: v = Variant(v.AsDouble()); break;
          case ftBoolean: v = Variant(v.AsBoolean()); break;
          case ftWideString: v = Variant(v.AsWideString()); break;
          default: break;
        }
      }
    }
    rows_.push_back(std::move(values));
  }
  if (rc != SQLITE_DONE) fail();
  sqlite3_finalize(stmt);
}

void TADOTable::InternalOpen() {
  FieldDefs().Updated = false;
  UpdateFieldDefs();
  ReadRows();
  CreateFields();
  BindFields(true);
  pos_ = -1;
  cursorOpen_ = true;
}

void TADOTable::InternalClose() {
  cursorOpen_ = false;
  rows_.clear();
}

TGetResult TADOTable::GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) {
  (void)doCheck;
  const int32_t n = static_cast<int32_t>(rows_.size());
  int32_t i = pos_;
  switch (mode) {
    case gmCurrent:
      if (i < 0) return grBOF;
      if (i >= n) return grEOF;
      break;
    case gmNext:
      if (++i >= n) {
        pos_ = n;
        return grEOF;
      }
      break;
    case gmPrior:
      i = std::min(i, n) - 1;
      if (i < 0) {
        pos_ = -1;
        return grBOF;
      }
      break;
  }
  pos_ = i;
  buffer.Data = rows_[static_cast<size_t>(i)];
  SetBookmarkInt(buffer.Bookmark, i);
  buffer.BookmarkFlag = bfCurrent;
  buffer.RecNo = i + 1;
  buffer.Tag = i;
  return grOK;
}

void TADOTable::InternalSetToRecord(const TRecordBuffer& buffer) {
  if (!buffer.Bookmark.empty()) pos_ = static_cast<int32_t>(BookmarkToInt(buffer.Bookmark));
}

bool TADOTable::BookmarkValid(const TBookmark& bookmark) {
  if (bookmark.empty()) return false;
  const int64_t i = BookmarkToInt(bookmark);
  return i >= 0 && i < static_cast<int64_t>(rows_.size());
}

void TADOTable::InternalGotoBookmark(const TBookmark& bookmark) {
  if (!BookmarkValid(bookmark)) DatabaseError("Record not found", this);
  pos_ = static_cast<int32_t>(BookmarkToInt(bookmark));
}

int32_t TADOTable::GetRecordCount() {
  if (!Active()) return 0;
  if (Filtered() && OnFilterRecord) return TDataSet::GetRecordCount();
  return static_cast<int32_t>(rows_.size());
}

int32_t TADOTable::GetRecNo() {
  if (!Active() || IsEmpty() || (Filtered() && OnFilterRecord)) return -1;
  return static_cast<int32_t>(BookmarkToInt(ActiveBuffer().Bookmark)) + 1;
}

void TADOTable::SetRecNoImpl(int32_t value) {
  if (value < 1 || value > static_cast<int32_t>(rows_.size()) || value == GetRecNo()) return;
  if (BeforeScroll) BeforeScroll(this);
  pos_ = value - 1;
  SetBookmarkInt(ActiveBuffer().Bookmark, pos_);
  ActiveBuffer().Tag = pos_;
  Resync();
  if (AfterScroll) AfterScroll(this);
}

}  // namespace dozo
