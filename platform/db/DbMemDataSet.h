#pragma once
// A dataset that holds its records in memory: for tests and for callers that need a table of
// their own. Field definitions are given before opening (FieldDefs().Add, or persistent fields);
// the records stay when the dataset is closed. A master source with master and detail field lists
// shows only the records whose detail fields equal the master's current values.
#include <memory>
#include <vector>

#include "DbDataSet.h"
#include "RtlStreams.h"

namespace dozo {

class TMemoryDataSet : public TDataSet {
  DOZO_CLASS(TMemoryDataSet, TDataSet)
 public:
  explicit TMemoryDataSet(TComponent* owner = nullptr);
  ~TMemoryDataSet() override;

  // Removes every record.
  void EmptyDataSet();
  // Records held, whatever the master shows.
  int32_t StoredRecordCount() const { return static_cast<int32_t>(store_->Rows.size()); }
  // True when a walk of the cursor over every record (First, then Next to the end) would only
  // copy each stored record into the record buffer, in the order of StoredValues: the dataset is
  // open and browsing, unfiltered, without a master, has data fields only, no scroll events and
  // no data source that hears the moves. A reader of every record may then read StoredValues
  // instead of moving the cursor, and leave the cursor where the walk would (Last).
  bool WalkReadsStoredValues() const;
  // The stored values of record i (0 to StoredRecordCount - 1), by field number - 1.
  const std::vector<Variant>& StoredValues(int32_t i) const { return store_->Rows[static_cast<size_t>(i)]->Values; }
  // One column over a run of stored records: out[k] points at the value of field number fieldNo
  // in record firstRow + k (Null for a record that holds fewer values), valid until the records
  // change. ERangeError for a run or field number outside the table.
  void ReadColumn(int32_t fieldNo, int32_t firstRow, int32_t count, std::vector<const Variant*>& out) const;

  // ---- master-detail --------------------------------------------------------------------------
  TDataSource* MasterSource() const { return masterLink_.DataSource(); }
  void SetMasterSource(TDataSource* source);
  AnsiString MasterFields() const { return masterLink_.FieldNames(); }
  void SetMasterFields(const AnsiString& names);
  // The detail dataset's fields matched against MasterFields, in the same order.
  AnsiString DetailFields;
  TDataSource* GetDataSource() const override { return MasterSource(); }
  const TMasterDataLink& MasterLink() const { return masterLink_; }

  // The table's own name (the chart views and report datasets find it by this name).
  AnsiString TableName;
  // Filters written for this table compare texts ignoring case (OnFilterRecord reads it).
  bool FilterCaseInsensitive = false;
  // Opening adds the hidden integer field "RecId" (unless the definitions have one); every
  // record gets the next number when it is posted.
  bool RecIdField = false;
  // The table's binary stream form: "Ver", the format version 1.8 as an 8-byte float, then the
  // field definitions and every stored record. Only this program reads it.
  static constexpr double kStreamVersion = 1.8;
  void SaveToStream(TStream& stream);
  // Replaces the definitions and the records (the table is closed and reopened). Raises
  // EDatabaseError naming what is wrong; on an error the table keeps what it had.
  void LoadFromStream(TStream& stream);
  // Written beside the target and renamed over it.
  void SaveToFile(const WideString& fileName);
  void LoadFromFile(const WideString& fileName);
  // Bounds of the reader.
  static constexpr int32_t kMaxStreamFields = 4096;
  static constexpr int64_t kMaxStreamBytes = int64_t(1) << 31;

  // Shares the records (a record posted through one is there for the other after a Refresh);
  // copies the field definitions, TableName, FilterCaseInsensitive and RecIdField, not the
  // filter, the events or the master.
  std::unique_ptr<TDataSet> CloneCursor() override;

  bool BookmarkValid(const TBookmark& bookmark) override;
  const Variant* FieldDataRef(TField* field) override { return BufferFieldData(field); }

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  void InternalInitFieldDefs() override;
  bool IsCursorOpen() const override { return cursorOpen_; }
  TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) override;
  void InternalFirst() override { pos_ = -1; }
  void InternalLast() override { pos_ = static_cast<int32_t>(store_->Rows.size()); }
  void InternalSetToRecord(const TRecordBuffer& buffer) override;
  void InternalGotoBookmark(const TBookmark& bookmark) override;
  void InternalInsert() override;
  void InternalPost() override;
  void InternalDelete() override;
  int32_t GetRecordCount() override;
  int32_t GetRecNo() override;
  void SetRecNoImpl(int32_t value) override;

 private:
  struct TRow {
    int64_t Id = 0;
    std::vector<Variant> Values;
  };
  // The records, shared by a dataset and its clones.
  struct TStore {
    std::vector<std::unique_ptr<TRow>> Rows;
    int64_t NextId = 1;
  };
  TMemoryDataSet(TComponent* owner, std::shared_ptr<TStore> store);
  int32_t IndexOfId(int64_t id, int64_t hint = -1) const;
  bool Visible(const TRow& row) const;
  void MasterChanged();

  std::shared_ptr<TStore> store_;
  int32_t pos_ = -1;
  bool cursorOpen_ = false;
  TMasterDataLink masterLink_;
};

}  // namespace dozo
