#pragma once
// A report dataset over an in-memory table, added to the older report engine: reports hold the
// program's data through it. Its part of the report stream carries the table's filter, active
// state, data file name and field list.
#include <cstdint>
#include <memory>
#include <vector>

#include "DbMemDataSet.h"
#include "FrClass.h"

namespace dozo {

// The object flag bit every table sets.
inline constexpr uint32_t kfrdxTableFlag = 0x4000;
// Field records above this count cannot be a table of ours: refused before anything is built.
inline constexpr uint32_t kfrdxMaxFields = 4096;

// The table's part of the report stream, as read or to be written.
struct TfrdxFieldData {
  uint8_t DataType = 0;  // TFieldType
  AnsiString Name;
  bool Lookup = false;
  uint16_t Size = 0;
  AnsiString KeyFields, LookupDataSet, LookupKeyFields, LookupResultField;  // lookup fields only
  bool operator==(const TfrdxFieldData&) const = default;
};
struct TfrdxStreamData {
  AnsiString Filter;
  bool Active = false;
  AnsiString Hint;
  std::vector<TfrdxFieldData> Fields;
  bool operator==(const TfrdxStreamData&) const = default;
};

// Strings: a 16-bit little-endian length, the characters, a zero byte. Every length and count is
// checked against what is left of the stream; bad input raises EReadError naming what is wrong
// and where, and nothing of it is returned.
TfrdxStreamData ReadfrdxTableStream(TStream& stream);
// Raises EWriteError for a text or size the form cannot hold (over 65,535).
void WritefrdxTableStream(TStream& stream, const TfrdxStreamData& data);

class TfrdxDataset : public TfrObject {
 public:
  // owner: the component whose components the lookup datasets are found among.
  explicit TfrdxDataset(TComponent* owner);
  ~TfrdxDataset() override;

  TDataSet* Table() const { return table_; }
  TDataSource* Source() const { return source_.get(); }
  TfrDBDataSet& EngineDataSet() { return engineDataSet_; }
  // The data file the rows come from.
  AnsiString Hint;

  void SetName(const AnsiString& name) override;
  std::vector<AnsiString> PublishedProperties() const override;
  void SetPropValue(const AnsiString& index, const Variant& value) override;
  Variant GetPropValue(const AnsiString& index) override;
  Variant DoMethod(const AnsiString& methodName, const std::vector<Variant>& params) override;
  // The fields editor: the table closed meanwhile, its active state restored afterwards.
  void EditFields();
  // What the engine's opening of EngineDataSet does: when Hint names an existing file, an
  // in-memory table takes its rows from it (the table's own stream form). A file the table
  // refuses raises EDatabaseError and leaves the table as it was.
  void LoadHintFile();

  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
  void Loaded() override;

  // Kept while a report is read: "Active" and "." + lookup field name → dataset name.
  std::vector<std::pair<AnsiString, Variant>> Fixups;

 protected:
  void SetTable(TDataSet* table);
  // Frees the fields read from a stream (they leave the table's list).
  void ClearFields();

 private:
  void SetFilter(const AnsiString& filter);
  TfrdxStreamData Gather() const;
  void Apply(const TfrdxStreamData& data);

  TComponent* owner_;
  TDataSet* table_ = nullptr;
  std::unique_ptr<TDataSource> source_;
  TfrDBDataSet engineDataSet_;
  std::vector<std::unique_ptr<TField>> ownedFields_;
};

class TfrdxTable : public TfrdxDataset {
 public:
  explicit TfrdxTable(TComponent* owner = nullptr);
  ~TfrdxTable() override;
  TMemoryDataSet* OwnTable() const { return ownTable_; }

 private:
  TMemoryDataSet* ownTable_;
};

// Adds the table to the engine's palette (hint "Insert table"); idempotent.
void RegisterfrdxTable(IfrEngine& engine);

}  // namespace dozo
