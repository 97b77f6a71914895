#pragma once
// The query dataset: one SQL statement over datasets registered under aliases, its result rows
// shown as an ordinary dataset (fields, bookmarks, filters, calculated fields, a master link).
//
// Records hold no values of their own: a record buffer names its result row (Tag, bookmark), and
// the fields read the result set's row. Values edited in a record stay in the buffer until Post
// writes them into the result set. Open never touches the process-wide format settings.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DbDataSet.h"
#include "xqAnalyzer.h"
#include "xqDataSetScope.h"
#include "xqExpr.h"
#include "xqResultSet.h"

namespace dozo::sqlengine {

class TCustomxQuery;

// ---- the registry of aliased datasets ------------------------------------------------------------

// Published: Alias, DataSet.
class TxDataSetItem : public TCollectionItem {
  DOZO_CLASS(TxDataSetItem, TCollectionItem)
 public:
  TxDataSetItem() = default;
  ~TxDataSetItem() override;
  const AnsiString& Alias() const { return alias_; }
  // "Alias already exists" when another entry has it (without case).
  void SetAlias(const AnsiString& alias);
  TDataSet* DataSet() const { return dataSet_; }
  // The query itself: "Circular reference not allowed"; a dataset not of the registry's class:
  // "DataSet is not of the expected class: %s"; nullptr clears. An entry without alias takes the
  // dataset's name.
  void SetDataSet(TDataSet* dataSet);
  // The entry and its dataset were made by the engine and go at the next open or close.
  bool IsTemporary = false;
  // "<component> (<alias>)", or "(not defined)" without a dataset.
  WideString GetDisplayName() const override;
  // Copies alias and dataset.
  void Assign(const TPersistent* source) override;

 private:
  friend class TCustomxQuery;
  TCustomxQuery* Query() const;
  AnsiString alias_;
  TDataSet* dataSet_ = nullptr;
};

class TxDataSets : public TOwnedCollection {
  DOZO_CLASS(TxDataSets, TOwnedCollection)
 public:
  explicit TxDataSets(TCustomxQuery* query = nullptr);
  TxDataSetItem* Add() { return static_cast<TxDataSetItem*>(TCollection::Add()); }
  TxDataSetItem* GetItem(int index) const { return static_cast<TxDataSetItem*>(TCollection::Items(index)); }
  TCustomxQuery* Query() const { return query_; }
  // The class every registered dataset belongs to.
  TClassRef DataSetClass;

 private:
  TCustomxQuery* query_;
};

// ---- the query -----------------------------------------------------------------------------------

// The query's link to its master: the query reopens when the master opens or moves to another
// record (not for a change of one field), and a master's browse-mode check reaches the query.
class TxqQueryDataLink : public TMasterDataLink {
 public:
  using TMasterDataLink::TMasterDataLink;
};

enum TOptimizeMethod { omNone, omSetFilter, omSetRange };
DOZO_ENUM_NAMES(TOptimizeMethod, "omNone", "omSetFilter", "omSetRange")
enum TxProgressStatus { psXStart, psXProgress, psXEnd };

// Runs a parsed statement (SELECT, TRANSFORM or UNION) and gives its rows.
using TxqStatementRunner = std::function<std::unique_ptr<TResultSet>(TCustomxQuery& query, TSqlAnalizer& analizer)>;
// The runner every query uses unless it has its own (installed by the engine's start-up).
void SetDefaultStatementRunner(TxqStatementRunner runner);
const TxqStatementRunner& DefaultStatementRunner();

// Published (besides Name and Tag): SQL, SQLScript, ParamCheck (true), DataSource, DateFormat,
// UseDisplayLabel (false), ShowWaitCursor (true), WhereOptimizeMethod (omSetFilter),
// ActiveDataSetEvents (true), AutoDisableControls (true), About, Filter, Filtered (false).
// Params and ParamsAsFields are stored as the defined properties "ParamData" and
// "ParamsAsFields".
class TCustomxQuery : public TDataSet, public IxqQuery {
  DOZO_CLASS(TCustomxQuery, TDataSet)
 public:
  explicit TCustomxQuery(TComponent* owner = nullptr);
  ~TCustomxQuery() override;

  // ---- the statement ---------------------------------------------------------------------------
  // Changing the text closes the query and, under ParamCheck, rebuilds Params from it.
  TStringList* SQL() const { return sql_.get(); }
  void SetSQL(TStringList* lines);
  TStringList* SQLScript() const { return sqlScript_.get(); }
  void SetSQLScript(TStringList* lines);
  TParams& Params() { return params_; }
  const TParams& Params() const { return params_; }
  // Copies the values of the parameters of the same name.
  void SetParams(const TParams& params);
  // EDatabaseError for a name that is not there.
  TParam* ParamByName(std::string_view name) const { return params_.ParamByName(name); }
  bool ParamCheck = true;
  TDataSource* DataSource() const { return masterLink_.DataSource(); }
  // "Circular data link" for a source whose master chain leads back here.
  void SetDataSource(TDataSource* source);
  TDataSource* GetDataSource() const override { return DataSource(); }
  // The format date literals are read with; empty: the user's short date format.
  const AnsiString& GetDateFormat() const { return dateFormat_; }
  void SetDateFormat(const AnsiString& format) { dateFormat_ = format; }
  bool UseDisplayLabel = false;
  bool ShowWaitCursor = true;
  TOptimizeMethod WhereOptimizeMethod = omSetFilter;
  TParamsAsFields ParamsAsFields;
  bool ActiveDataSetEvents = true;
  bool AutoDisableControls = true;
  AnsiString About() const;
  void SetAbout(const AnsiString&) {}

  // ---- the registry ----------------------------------------------------------------------------
  TxDataSets* DataSets() const { return dataSets_.get(); }
  void SetDataSets(TxDataSets* source);
  // The dataset of the first entry with a dataset whose alias equals the name (one pair of
  // enclosing brackets removed, without case), else nullptr.
  TDataSet* DataSetByAlias(std::string_view name) const;
  bool IsNullRowDataSet(const TDataSet* dataSet) const;

  // ---- state that is not stored ----------------------------------------------------------------
  bool KeepResultInMemory = true;
  int32_t ResultMapSize = 2000000;
  // Open takes the result set given by SetResultSet unchanged and parses nothing.
  bool ResultSetSupplied = false;
  int32_t RowsAffected = 0;
  bool ReadOnly = false;
  bool DummyBooleansOn = false;
  std::vector<TDataSet*> NullRowDataSets;
  std::vector<std::string> ReferencedNames;
  // The rows of the last open (owned).
  TResultSet* ResultSet() const { return resultSet_.get(); }
  void SetResultSet(std::unique_ptr<TResultSet> resultSet);
  // This query's runner; empty: DefaultStatementRunner.
  TxqStatementRunner StatementRunner;

  // A syntax error handed to OnSyntaxError leaves the query closed without raising.
  void SetActive(bool value) override;

  // ---- filter ----------------------------------------------------------------------------------
  // The filter text; while open and filtered it is parsed (over the query's own fields) at once.
  void SetFilter(const AnsiString& text);
  void SetFiltered(bool value) override;
  void SetBlockReadSize(int32_t value) override;

  // ---- dataset services ------------------------------------------------------------------------
  bool GetFieldData(TField* field, Variant& value) override;
  bool IsSequenced() const override { return !Filtered(); }
  bool CanModify() const override { return !ReadOnly; }
  bool BookmarkValid(const TBookmark& bookmark) override;
  bool Locate(std::string_view keyFields, const Variant& keyValues, TLocateOptions options = 0) override;
  Variant Lookup(std::string_view keyFields, const Variant& keyValues, std::string_view resultFields) override;
  // In read mode: the blob of the source record of the current row; other modes: an empty stream.
  std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) override;
  // Removes "DummyDate(" with the first ")" after it (keeping what stands between) and writes the
  // dummy booleans as True and False (without case). A "DummyDate(" without ")" ends the work.
  static std::string CleanFilterText(const std::string& text);
  // The result row (0-based) of the record that reads and writes go to now, -1 for none.
  int32_t ActiveRow();

  // ---- IxqQuery --------------------------------------------------------------------------------
  std::string SQLText() const override;
  std::string DateFormat() const override { return WideToUtf8(AnsiToWide(dateFormat_)); }
  bool DummyBooleans() const override { return DummyBooleansOn; }
  bool HasParam(const std::string& name) const override { return params_.FindParam(name) != nullptr; }
  void AddReferencedName(const std::string& name) override;

  // ---- events ----------------------------------------------------------------------------------
  std::function<void(TCustomxQuery*, const std::string& identifier, const TParameterList& params, TExprType& dataType,
                     int& maxLen, bool& accept)>
      OnUDFCheck;
  std::function<void(TCustomxQuery*, const std::string& identifier, const TParameterList& params, Variant& value)>
      OnUDFSolve;
  std::function<void(TCustomxQuery*, TxProgressStatus status, int min, int max, int position)> OnProgress;
  std::function<void(TCustomxQuery*)> OnBeforeQuery, OnAfterQuery;
  std::function<void(TCustomxQuery*, const std::string& errorMsg, const std::string& offendingText, int lineNum,
                     int colNum, int textLen)>
      OnSyntaxError;
  std::function<void(TCustomxQuery*, bool& cancel)> OnCancelQuery;
  std::function<void(TCustomxQuery*, const std::string& filename, std::string& tableName, TDataSet*& dataset)>
      OnResolveDataset;
  std::function<void(TCustomxQuery*, const std::exception& e, bool& abortScript)> OnScriptError;
  std::function<void(TCustomxQuery*, int fieldIndex, std::string& fieldName)> OnQueryFieldName;
  std::function<void(TCustomxQuery*, TDataSet* dataset, const std::string& usingIndex,
                     const std::vector<std::string>& forFields, const std::vector<std::string>& startValues,
                     const std::vector<std::string>& endValues)>
      OnSetUserRange;
  std::function<void(TCustomxQuery*, TDataSet* dataset)> OnCancelUserRange;

  AnsiString GetDefinedProperties() const override;
  void SetDefinedProperties(const AnsiString& text) override;

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  void InternalInitFieldDefs() override;
  bool IsCursorOpen() const override { return cursorOpen_; }
  TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) override;
  void InternalFirst() override { current_ = -1; }
  void InternalLast() override { current_ = RowCount(); }
  void InternalSetToRecord(const TRecordBuffer& buffer) override { current_ = static_cast<int32_t>(buffer.Tag); }
  void InternalGotoBookmark(const TBookmark& bookmark) override;
  void InternalInitRecord(TRecordBuffer& buffer) override;
  void InternalEdit() override;
  void InternalPost() override;
  void InternalDelete() override;
  void InternalRefresh() override;
  void CheckCanInsert() override;
  int32_t GetRecordCount() override;
  int32_t GetRecNo() override;
  void SetRecNoImpl(int32_t value) override;
  bool FiltersRecords() const override;
  bool FilterAccepts() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TxDataSetItem;
  int32_t RowCount() const { return resultSet_ ? resultSet_->GetRecordCount() : 0; }
  void SQLChanged();
  void FreeTemporaryEntries();
  void RunStatement();
  void BuildFieldDefs();
  void ParseFilter();
  void ForgetFiltered() { acceptedValid_ = false; }
  const std::vector<int32_t>& AcceptedRows();
  // The field's value in result row `row` (0-based) converted to its type; false for null.
  bool ReadRowValue(TField* field, int32_t row, Variant& value);
  int FindRow(const std::vector<TField*>& fields, const Variant& keyValues, TLocateOptions options);
  void MasterChanged();

  std::unique_ptr<TStringList> sql_;
  std::unique_ptr<TStringList> sqlScript_;
  TParams params_;
  AnsiString dateFormat_;
  std::unique_ptr<TxDataSets> dataSets_;
  std::unique_ptr<TResultSet> resultSet_;
  TxqQueryDataLink masterLink_;
  bool cursorOpen_ = false;
  int32_t current_ = -1;
  // The filter over the query's own fields.
  TDataSetScope filterScope_;
  std::unique_ptr<TExprParser> filter_;
  AnsiString filterText_;
  std::vector<int32_t> accepted_;
  bool acceptedValid_ = false;
  bool inSqlChange_ = false;
};

// A blob of the query's current row: in read mode the bytes of the source record's blob field
// (the row's source bookmark in the column's source dataset), rewound; other modes start empty and
// write nothing back.
class TxqBlobStream : public TMemoryStream {
 public:
  TxqBlobStream(TCustomxQuery& query, TField* field, TBlobStreamMode mode);
};

// Published besides: DataSets.
class TxQuery : public TCustomxQuery {
  DOZO_CLASS(TxQuery, TCustomxQuery)
 public:
  explicit TxQuery(TComponent* owner = nullptr) : TCustomxQuery(owner) {}

  std::function<void(TCustomxQuery*, TDataSet* dataSet, const std::string& fieldNames, bool activateIndex,
                     bool isJoining, bool& accept)>
      OnIndexNeededFor;
  std::function<void(TCustomxQuery*, TRelationalOperator relOperator, TDataSet* dataSet, const std::string& fieldNames,
                     const std::string& startValues, const std::string& endValues, bool isJoining)>
      OnSetRange;
  std::function<void(TCustomxQuery*, TDataSet* dataSet, bool isJoining)> OnCancelRange;
  std::function<void(TCustomxQuery*, TDataSet* dataSet, const std::string& filter, bool isJoining, bool& handled)>
      OnSetFilter;
  std::function<void(TCustomxQuery*, TDataSet* dataSet, bool isJoining)> OnCancelFilter;
  std::function<void(TCustomxQuery*, TDataSet* dataSet, bool& accept)> OnBlobNeeded;
  std::function<void(TCustomxQuery*, TCreateTableItem* createTable)> OnCreateTable, OnAlterTable;
  std::function<void(TCustomxQuery*, bool unique, bool descending, const std::string& tableName,
                     const std::string& indexName, const std::vector<std::string>& columnExprList)>
      OnCreateIndex;
  std::function<void(TCustomxQuery*, const std::string& tableName)> OnDropTable;
  std::function<void(TCustomxQuery*, const std::string& tableName, const std::string& indexName)> OnDropIndex;
};

// Registers the query classes for streaming. Idempotent.
void StartupSqlEngine();

}  // namespace dozo::sqlengine
