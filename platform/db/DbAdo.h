#pragma once
// A database connection and a table over it, in the shape of the class library's ADO
// components, over SQLite files: the connection string names the file ("Data Source=..."), the
// table is opened by name. The table name is always quoted as an identifier, never taken as
// command text, so a name cannot change what is run. The table reads its rows once when it
// opens (a client-side cursor) and is read-only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DbDataSet.h"

struct sqlite3;

namespace dozo {

// "Key=Value;Key=Value" as connection strings write it: keys compared ignoring case, values
// trimmed, a value may be written in double or single quotes (then it may hold ";"; a doubled
// quote is one quote). Later keys win.
class TConnectionStringParts {
 public:
  explicit TConnectionStringParts(const AnsiString& text);
  // The value of the key (any case), or "" when absent.
  AnsiString Value(const AnsiString& key) const;
  bool Has(const AnsiString& key) const;

 private:
  std::map<std::string, AnsiString> values_;  // by upper-cased key
};

// The identifier in double quotes with every double quote doubled: the SQL form of a name.
AnsiString QuoteSqlIdentifier(const AnsiString& name);

class TADOConnection : public TComponent {
  DOZO_CLASS(TADOConnection, TComponent)
 public:
  explicit TADOConnection(TComponent* owner = nullptr);
  ~TADOConnection() override;

  // Kept as given (it may hold a password: nothing here writes it to a log or a message).
  const AnsiString& ConnectionString() const { return connectionString_; }
  // Closes an open connection first.
  void SetConnectionString(const AnsiString& value);
  // There is no login dialog: the flag is kept for callers that set it.
  bool LoginPrompt = true;

  bool Connected() const { return db_ != nullptr; }
  void SetConnected(bool value);
  void Open() { SetConnected(true); }
  // Closes the tables over the connection first.
  void Close() { SetConnected(false); }

  // The file the connection string names ("Data Source", else "Database", else "Filename").
  AnsiString DataSourceName() const;
  // The handle while connected (for the tables), else nullptr.
  sqlite3* Handle() const { return db_; }

 private:
  friend class TADOTable;
  void AttachTable(TDataSet* table);
  void DetachTable(TDataSet* table);
  AnsiString connectionString_;
  sqlite3* db_ = nullptr;
  std::vector<TDataSet*> tables_;
};

class TADOTable : public TDataSet {
  DOZO_CLASS(TADOTable, TDataSet)
 public:
  explicit TADOTable(TComponent* owner = nullptr);
  ~TADOTable() override;

  TADOConnection* Connection() const { return connection_; }
  // The dataset must be closed.
  void SetConnection(TADOConnection* connection);
  // The name of the table (any text: it is quoted as an identifier).
  AnsiString TableName;

  bool CanModify() const override { return false; }
  bool BookmarkValid(const TBookmark& bookmark) override;
  const Variant* FieldDataRef(TField* field) override { return BufferFieldData(field); }

 protected:
  void Notification(TComponent* component, TOperation operation) override;
  void InternalOpen() override;
  void InternalClose() override;
  void InternalInitFieldDefs() override;
  bool IsCursorOpen() const override { return cursorOpen_; }
  TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) override;
  void InternalFirst() override { pos_ = -1; }
  void InternalLast() override { pos_ = static_cast<int32_t>(rows_.size()); }
  void InternalSetToRecord(const TRecordBuffer& buffer) override;
  void InternalGotoBookmark(const TBookmark& bookmark) override;
  int32_t GetRecordCount() override;
  int32_t GetRecNo() override;
  void SetRecNoImpl(int32_t value) override;

 private:
  // Connects when needed; raises EDatabaseError naming what is missing.
  sqlite3* Database();
  AnsiString SelectText() const;
  void ReadRows();

  TADOConnection* connection_ = nullptr;
  std::vector<std::vector<Variant>> rows_;
  int32_t pos_ = -1;
  bool cursorOpen_ = false;
};

}  // namespace dozo
