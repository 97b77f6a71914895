#pragma once
// The view dataset: a table dataset whose fields are declared by field descriptors (DataFields)
// and whose records are rows built from the documents of a view or a selection formula. Values
// come from the value cache, else the view's or search's summary buffer, else the document
// (item or formula). A record holds only its row key; values are read when a field asks.
//
// Rows: the documents ordered by NoteID (DoSortID), without duplicates (DoDocsID), expanded by
// the multi-value index fields (DoMulti, first index field fastest), filtered (DoFilter) and in
// custom-sort order (DoSort). GetDocIndex maps a record index through them.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "qelLNCache.h"
#include "qelLNFields.h"
#include "qelLNTable.h"
#include "qelLNUtils.h"

namespace dozo {

enum TqelLNSortKind { lkNone, lkAsc, lkDesc };
using TqelLNIndex = std::vector<int32_t>;
using TqelLNIndexes = std::vector<TqelLNIndex>;

// Sorts positions l to r through compare(i, j) and swap(i, j). The partition is the classic
// middle-pivot scheme that follows its pivot through swaps; the order of rows that compare equal
// depends on it. The smaller part is sorted by recursion and the larger one by the loop, so the
// stack stays O(log n).
void QuickSortPositions(int32_t l, int32_t r, const std::function<int(int32_t, int32_t)>& compare,
                        const std::function<void(int32_t, int32_t)>& swap);

// The documents and value cache of a dataset, or of every dataset of a sharing database. Each
// dataset that reads the documents holds a reference to them; the share's own reference goes with
// the last of them.
class TqelLNDataShare : public TObject {
 public:
  std::shared_ptr<TNotesDocumentCollection> Documents;
  TqelLNIndex SortedDocs;
  TqelLNIndex UniqueDocs;
  TqelCacheTable Cache;  // column: the descriptor's position; row: the document's position
};

class TqelLNDatabase : public TLnDatabase {
  DOZO_CLASS(TqelLNDatabase, TLnDatabase)
 public:
  explicit TqelLNDatabase(TComponent* owner = nullptr) : TLnDatabase(owner) {}
  // With UseReplicaID, opening looks the replica ReplicaID up (on ReplicaServer, under ReplicaPath
  // or the data directory) and opens it: "Invalid replication ID." unless ReplicaID is two hex
  // numbers joined by ":". Opening without it fills an empty ReplicaID from the open database.
  void SetActive(bool value) override;
  // A new name closes the database and forgets the replica settings.
  void SetServerName(const WideString& name) override;
  void SetDatabaseName(const WideString& name) override;
  // "Local" for the local server.
  void GetServerName(WideString& name) const override;
  // The database's known field items (emptied whenever the database opens or closes).
  TFieldItems& GetAllFields();

  // Datasets of this database share one document collection and one value cache.
  bool UseSharedData() const { return useSharedData_; }
  void SetUseSharedData(bool value);
  TqelLNDataShare& Share() { return share_; }
  bool UseReplicaID() const { return useReplicaID_; }
  void SetUseReplicaID(bool value);
  const AnsiString& ReplicaServer() const { return replicaServer_; }
  void SetReplicaServer(const AnsiString& value);
  const AnsiString& ReplicaPath() const { return replicaPath_; }
  void SetReplicaPath(const AnsiString& value);
  // "XXXXXXXX:XXXXXXXX", the replica ID's two words in hexadecimal.
  const AnsiString& ReplicaID() const { return replicaID_; }
  void SetReplicaID(const AnsiString& value);
  // The open database's replica information (zero while closed).
  const DBREPLICAINFO& ReplicaInfo() const { return replicaInfo_; }

 private:
  // The path of the replica ReplicaID, found among the databases to search.
  WideString LocateReplica();
  TFieldItems allFields_;
  TqelLNDataShare share_;
  bool useSharedData_ = false;
  bool useReplicaID_ = false;
  WideString savedServer_, savedDatabase_;
  bool replicaOpened_ = false;
  AnsiString replicaServer_, replicaPath_, replicaID_;
  DBREPLICAINFO replicaInfo_{};
};

class TqelLNDataSet;

// The parameters of a view dataset, one per mark of its selection formula.
class TqelLNParams : public TParams {
  DOZO_CLASS(TqelLNParams, TParams)
 public:
  explicit TqelLNParams(TPersistent* owner = nullptr) : TParams(owner) {}
};

// The view dataset's link to its master's data source: a new master record (or the master
// opening) refreshes the detail.
class TqelLNDetailDataLink : public TDetailDataLink {
 public:
  explicit TqelLNDetailDataLink(TqelLNDataSet* dataSet) : dataSet_(dataSet) {}
  TDataSet* GetDetailDataSet() const override;

 protected:
  void ActiveChanged() override;
  void RecordChanged(TField* field) override;
  void CheckBrowseMode() override;

 private:
  TqelLNDataSet* dataSet_;
};

// The marks of a selection formula: every "{" starts one, nested braces go one level deeper and
// the mark ends at the "}" closing its first "{" (or at the end of the text); quotes inside a mark
// keep braces from counting. replace gets each mark's name and whether the mark lies inside a
// double-quoted literal of the formula, and answers the text that takes its place.
AnsiString ReplaceFormulaMarks(const AnsiString& text,
                               const std::function<AnsiString(const AnsiString& name, bool inLiteral)>& replace);
// The names of the marks, in text order (a name used twice comes twice).
std::vector<AnsiString> FormulaMarkNames(const AnsiString& text);

class TqelLNDataSet : public TLnTable, public IqelLNFieldsOwner {
  DOZO_CLASS(TqelLNDataSet, TLnTable)
 public:
  explicit TqelLNDataSet(TComponent* owner = nullptr);
  ~TqelLNDataSet() override;

  // ---- configuration ---------------------------------------------------------------------
  const WideString& DocsView() const { return TableName(); }
  void SetDocsView(const WideString& view);
  const AnsiString& DocsFormula() const { return docsFormula_; }
  // Every "{name}" in the formula is a parameter mark, replaced by the parameter's value when the
  // dataset opens: inside a double-quoted literal as escaped text, elsewhere a number as decimal
  // text and any other value as a quoted, escaped literal. As "{" also delimits text literals of
  // the formula language, a brace literal here is taken as a mark too.
  void SetDocsFormula(const AnsiString& formula);
  // An ID table of the NoteIDs to read (not owned); a new one closes the dataset and clears the
  // view and the formula.
  DHANDLE DocsTable() const { return docsTable_; }
  void SetDocsTable(DHANDLE table);
  enum TSourceKind { skView, skFormula, skTable };
  TSourceKind SourceKind() const;
  TqelLNParams& Params() { return params_; }
  const TqelLNParams& Params() const { return params_; }
  // The master's data source; "Circular datalinks are not allowed" for one whose datasets lead
  // back to this one.
  TDataSource* DataSource() const { return detailLink_.DataSource(); }
  void SetDataSource(TDataSource* source);
  TDataSource* GetDataSource() const override { return DataSource(); }
  const AnsiString& MasterFields() const { return masterFields_; }
  void SetMasterFields(const AnsiString& value);
  const AnsiString& MasterFilter() const { return masterFilter_; }
  void SetMasterFilter(const AnsiString& value);
  // The TLnTable formula from DocsFormula with every mark replaced ("No value for parameter '%s'").
  void ApplyParams();
  // Unbound parameters take the values of the master's fields of their names.
  void BindParamsToMaster();
  // Re-opens (a formula with parameters) or rebuilds the rows when the master moves.
  void RefreshDetail();
  TqelLNFields& DataFields() { return *dataFields_; }
  // Copies the descriptors (closes the dataset when they differ).
  void SetDataFields(const TqelLNFields& fields);
  void SetStringSize(uint32_t v) override;
  void SetStringValues(uint32_t v) override;
  void SetNumberValues(uint32_t v) override;
  void SetTimeValues(uint32_t v) override;
  uint32_t InitDocuments() const { return initDocuments_; }
  void SetInitDocuments(uint32_t v);
  TqelLNSortKind SortKind() const { return sortKind_; }
  void SetSortKind(TqelLNSortKind kind);
  bool UseSummary() const { return useSummary_; }
  void SetUseSummary(bool v);
  bool CacheValues() const { return cacheValues_ || IndexOnlyRecords(); }
  void SetCacheValues(bool v);
  bool RawMode() const { return rawMode_; }
  void SetRawMode(bool v);
  // The filter text, stored trimmed; an open dataset rebuilds its rows.
  void SetFilterText(const AnsiString& text);
  void SetFiltered(bool value) override;
  void SetDatabase(TLnDatabase* database) override;
  // Opening an open dataset asks OnGetMaxRecords again; a new limit reopens it.
  void SetActive(bool value) override;

  std::function<void(TqelLNDataSet* sender, const AnsiString& text)> OnStatus;
  std::function<bool(int32_t& maxRecords)> OnGetMaxRecords;
  // Lets the owner map the dataset and field names a script's Get names (UTF-8) to its own.
  std::function<void(TqelLNDataSet* sender, AnsiString& dataSetName, AnsiString& fieldName)> OnTranslateName;

  // From another view dataset, after closing: limits, full-text settings, source, descriptors,
  // sizes, sort kind, summary use and filter.
  void Assign(const TPersistent* source) override;

  // The view's columns, loaded on first use when a view is set.
  TViewColumnItems& ViewColumns();
  const TViewColumnItems* ViewColumnItems() const override { return &viewColumns_; }
  // Fills fields (when given) with the fields found on the first InitDocuments documents and
  // loads the view columns.
  void GetDocsFields(TqelLNFields* fields);
  // The same through the process's cache of field lists (the cache owns the result). When the
  // fields cannot be read, an empty collection of the dataset's own (its callers read it as is).
  TqelLNFields* GetDocsFieldsCached();

  // ---- rows ----------------------------------------------------------------------------------
  void DoSortID();
  void DoDocsID();
  void DoMulti() override;
  void DoFilter() override;
  void DoSort() override;
  // The value index of an index field for a row ("Missing index for field %s").
  int32_t MultiValueIndex(const TqelLNField* field, int32_t rowKey) const;
  int32_t RowCount() const { return int32_t(rowDocs_.size()); }

  // ---- calculated fields (qelLNDataSetCalc.cpp) ------------------------------------------------
  // Runs the CalcExpression / CalcExprColumn scripts of the descriptors whose CalcAfterFilter
  // equals afterFilter and puts their results in the value cache.
  void DoCalcFields(bool afterFilter);
  // Orders the rows by the group field (with the custom sort's comparison) unless that order
  // exists for the same field; rows that compare equal form one group.
  void DoSortAgg(TqelLNField* groupField, bool afterFilter);
  const TqelLNIndex& GroupOrder() const { return groupOrder_; }
  // The dataset whose current record a master-linked Get reads (the data source's dataset).
  TDataSet* MasterDataSet() const;

  // ---- overrides -----------------------------------------------------------------------------
  TNotesDocumentCollection* GetDocuments() const override { return documents_.get(); }
  void SetDocuments(std::unique_ptr<TNotesDocumentCollection> documents) override;
  int32_t GetDocIndex(int32_t index, int32_t& rowKey) override;
  bool GetRowFieldValue(int32_t rowKey, TField* field, Variant& value) override;
  bool CreateDocuments() override;
  void OpenDocuments() override;
  void CloseDocuments() override;
  void AddFieldDefs() override;
  bool GetFieldValue(int32_t docIndex, int32_t rowKey, int32_t fieldIndex, TObject* field, int32_t& count,
                     bool& cacheable, Variant& value, std::unique_ptr<TNotesDocument>& document,
                     const AnsiString& fieldName, TFieldType fieldType) override;
  void SelectMultiValue(int32_t docIndex, int32_t rowKey, int32_t valueIndex, bool multiple, TObject* field,
                        int32_t& count, Variant& value) override;
  bool GetSpecialFieldValue(int32_t docIndex, TFieldType fieldType, TObject* field, bool& cacheable, Variant& value,
                            std::unique_ptr<TNotesDocument>& document, const AnsiString& fieldName) override;
  bool GetDocumentFieldValue(int32_t docIndex, TFieldType fieldType, TObject* field, bool& cacheable, Variant& value,
                             std::unique_ptr<TNotesDocument>& document, const AnsiString& fieldName) override;
  void ReleaseDocument(int32_t docIndex, int32_t rowKey, std::unique_ptr<TNotesDocument>& document) override;
  bool GetUseSummary() const override { return useSummary_; }
  void AddSummaryItems(std::vector<AnsiString>& names) override;
  void CheckSource() override;
  TClassRef GetFieldClass(TFieldType type) const override;

 protected:
  void Notification(TComponent* component, TOperation operation) override;
  void OpenCursor() override;
  void CloseCursor() override;
  void InternalOpen() override;
  void InternalClose() override;
  void InternalRefresh() override {}
  void DoCreateFields() override;
  int32_t GetRecordCount() override;

 private:
  bool Working() const { return openedForData_ && !gettingFields_; }
  void Status(const AnsiString& text) {
    if (OnStatus) OnStatus(this, text);
  }
  // The database's share when it shares, else the dataset's own.
  TqelLNDataShare& Share();
  // Whether the database shares its data between datasets.
  bool Sharing() const;
  // Other datasets of the database have its documents open.
  bool OthersOpen() const;
  bool CreateTableDocuments();
  // Lets go of the documents; the share's reference goes with the last dataset holding them.
  void DropDocuments();
  void CheckDocuments() const;
  void ClearRows();
  // The descriptor for a field (a TField through its link, or a descriptor itself).
  TqelLNField* DescriptorOf(TObject* field) const;
  // field as a descriptor (nullptr for any other object).
  TqelLNField* AsDescriptor(TObject* field) const;
  bool ReadSummary(int32_t docIndex, TqelLNField& d, const Utf8String& name, TFieldType fieldType, Variant& value);
  // Reads one value for a row (the whole value choice) and releases the document opened for it.
  bool RowValue(int32_t docIndex, int32_t rowKey, TqelLNField* d, Variant& value);
  // The sort keys of every row, read once before the sort: per sort field, per row key, the
  // value and whether there is one.
  struct TSortKeys {
    std::vector<std::vector<Variant>> Values;
    std::vector<std::vector<bool>> Present;
  };
  int CompareRows(int32_t a, int32_t b, const std::vector<TqelLNField*>& sortFields, const TSortKeys& keys);
  // The comparison of CompareRows for one sort field and two row keys, without the document tie-break.
  int CompareKeys(size_t f, TqelLNField* d, int32_t keyA, int32_t keyB, const TSortKeys& keys);
  // Script support.
  AnsiString CalcName() const;
  Variant ScriptCall(const WideString& upperName, const Variant& args);
  Variant ScalarValue(TqelLNField* d, int32_t docIndex, int32_t rowKey, std::unique_ptr<TNotesDocument>& document);
  Variant ScriptGet(const WideString& name);
  void CalcColumn(const WideString& upperName, const Variant& args);

  std::shared_ptr<TNotesDocumentCollection> documents_;
  TqelLNDataShare share_;
  AnsiString docsFormula_;
  DHANDLE docsTable_ = NULLHANDLE;
  TViewColumnItems viewColumns_;
  std::unique_ptr<TqelLNFields> dataFields_;
  TqelLNFields noFields_;
  uint32_t initDocuments_ = 1;
  TqelLNSortKind sortKind_ = lkNone;
  bool openedForData_ = false;
  bool gettingFields_ = false;
  bool useSummary_ = true;
  bool cacheValues_ = true;
  bool rawMode_ = false;
  bool releasing_ = false;
  // Rows.
  TqelLNIndex rowDocs_;
  TqelLNIndex indexFields_;
  TqelLNIndexes multiIndexes_;
  TqelLNIndex filterList_;
  bool filterEmpty_ = false;
  TqelLNIndex sortOrder_;
  TqelLNParams params_{this};
  TqelLNDetailDataLink detailLink_{this};
  AnsiString masterFields_;
  AnsiString masterFilter_;
  // Calculation: the row a script call refers to, which pass runs, the group order (with the
  // group number of each of its positions) and the descriptor being calculated.
  int32_t calcDoc_ = -1;
  int32_t calcRowKey_ = -1;
  std::unique_ptr<TNotesDocument> calcDocument_;
  bool afterFilter_ = false;
  TqelLNIndex groupOrder_;
  TqelLNIndex groupIds_;
  AnsiString groupName_;
  int calcPosition_ = -1;
};

// Registers the view dataset's classes. Idempotent.
void StartupLNDataSetClasses();

}  // namespace dozo
