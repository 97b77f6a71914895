#pragma once
// Result sets: the rows a statement produces, with typed result fields.
//
// Rows are fixed-size records in one arena (memory, or a temporary mapped file that grows), found
// through a row index; sorting and deleting reorder the index, never the records. A record starts
// with the 8-byte source bookmark, then holds per field a flag byte (0 null, 1 value) and the value:
// float 8 bytes, integer 8 (64-bit), boolean 1, text an 8-byte offset and a 4-byte length into the
// same store, so a text that fills its width reads back whole and a wide column costs what it holds.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "DbDataSet.h"
#include "xqMiscel.h"
#include "xqSortList.h"

namespace dozo::sqlengine {

// Data types of result fields.
enum TxqDataType : uint8_t { dtString = 0, dtFloat = 1, dtInteger = 2, dtBoolean = 3 };

class TResultSet;
class TxqFields;

class TxqField {
 public:
  virtual ~TxqField() = default;
  TxqField(const TxqField&) = delete;
  TxqField& operator=(const TxqField&) = delete;

  // Texts are UTF-8. The base raises "Cannot read field as ..." / "Cannot assign field as ...".
  virtual Variant GetAsVariant() const;
  virtual void SetAsVariant(const Variant& value) = 0;
  virtual std::string GetAsString() const;
  virtual void SetAsString(std::string_view value);
  virtual double GetAsFloat() const;
  virtual void SetAsFloat(double value);
  virtual int64_t GetAsInteger() const;
  virtual void SetAsInteger(int64_t value);
  virtual bool GetAsBoolean() const;
  virtual void SetAsBoolean(bool value);
  // The type's zero value, then null.
  virtual void Clear() = 0;

  bool IsNull() const;
  void SetNull();
  // The key size when the field is a sort key: the source field's size for text source fields,
  // the source field's data size for others, else DataSize.
  int SortSize() const;

  TxqFields* Fields() const { return fields_; }
  std::string FieldName;
  std::string ColText;
  TxqDataType DataType() const { return dataType_; }
  int DataSize = 0;      // text: the most bytes kept; others: the value's size
  int BufferOffset = 0;  // the flag's offset in the record
  int FieldOffset = 0;   // the query's own use
  TField* SourceField = nullptr;
  int CastType = 0;  // the cast's token, 0 for none
  int CastLen = 0;
  bool UseDisplayLabel = false;
  int FieldNo() const { return fieldNo_; }

 protected:
  TxqField(TxqFields* fields, int fieldNo, TxqDataType type) : fields_(fields), dataType_(type), fieldNo_(fieldNo) {}
  TResultSet& Rows() const;

 private:
  TxqFields* fields_;
  TxqDataType dataType_;
  int fieldNo_;
};

class TxqStringField : public TxqField {
 public:
  TxqStringField(TxqFields* fields, int fieldNo) : TxqField(fields, fieldNo, dtString) {}
  Variant GetAsVariant() const override;
  void SetAsVariant(const Variant& value) override;
  std::string GetAsString() const override;
  // The text cut to DataSize bytes (at a character boundary).
  void SetAsString(std::string_view value) override;
  // "Invalid floating point value %s" / "Invalid integer value %s" for text that is no number.
  double GetAsFloat() const override;
  void SetAsFloat(double value) override;
  int64_t GetAsInteger() const override;
  void SetAsInteger(int64_t value) override;
  // True when the text starts with "T", "Y", "t" or "y".
  bool GetAsBoolean() const override;
  void SetAsBoolean(bool value) override;
  void Clear() override;
  // The stored text in place (valid until the result set changes); empty for null.
  std::string_view Text() const;
};

class TxqFloatField : public TxqField {
 public:
  TxqFloatField(TxqFields* fields, int fieldNo) : TxqField(fields, fieldNo, dtFloat) {}
  Variant GetAsVariant() const override;
  void SetAsVariant(const Variant& value) override;
  std::string GetAsString() const override;
  // Empty text clears; "Invalid floating point value %s" for text that is no number.
  void SetAsString(std::string_view value) override;
  double GetAsFloat() const override;
  void SetAsFloat(double value) override;
  int64_t GetAsInteger() const override;  // rounded half to even
  void SetAsInteger(int64_t value) override;
  void Clear() override;
};

class TxqIntegerField : public TxqField {
 public:
  TxqIntegerField(TxqFields* fields, int fieldNo) : TxqField(fields, fieldNo, dtInteger) {}
  Variant GetAsVariant() const override;
  void SetAsVariant(const Variant& value) override;
  std::string GetAsString() const override;
  // Empty text gives 0; "Invalid integer value %s" for text that is no integer.
  void SetAsString(std::string_view value) override;
  double GetAsFloat() const override;
  void SetAsFloat(double value) override;  // rounded half to even
  int64_t GetAsInteger() const override;
  void SetAsInteger(int64_t value) override;
  void Clear() override;
};

class TxqBooleanField : public TxqField {
 public:
  TxqBooleanField(TxqFields* fields, int fieldNo) : TxqField(fields, fieldNo, dtBoolean) {}
  Variant GetAsVariant() const override;
  void SetAsVariant(const Variant& value) override;
  std::string GetAsString() const override;  // "T" or "F"
  // Empty text: False; a prefix of FALSE or TRUE (any case): that value; else "Invalid boolean
  // value %s".
  void SetAsString(std::string_view value) override;
  bool GetAsBoolean() const override;
  void SetAsBoolean(bool value) override;
  void Clear() override;
};

class TxqFields {
 public:
  explicit TxqFields(TResultSet* owner) : owner_(owner) {}
  TResultSet* ResultSet() const { return owner_; }
  // A field of the type's class, numbered count + 1.
  TxqField* Add(TxqDataType type);
  int Count() const { return static_cast<int>(items_.size()); }
  TxqField* Items(int index) const { return items_[static_cast<size_t>(index)].get(); }
  // The first field whose FieldName or ColText equals the name (without case), else nullptr.
  TxqField* FindField(std::string_view name) const;
  // "Field %s was not found".
  TxqField* FieldByName(std::string_view name) const;
  void Delete(int index);
  void Clear() { items_.clear(); }

 private:
  TResultSet* owner_;
  std::vector<std::unique_ptr<TxqField>> items_;
};

class TResultSet {
 public:
  virtual ~TResultSet() = default;
  TResultSet(const TResultSet&) = delete;
  TResultSet& operator=(const TResultSet&) = delete;

  TxqFields& Fields() { return fields_; }
  const TxqFields& Fields() const { return fields_; }
  // The type follows the cast (CHAR text; INTEGER integer; BOOLEAN boolean; DATE, TIME,
  // DATETIME, FLOAT, NUMERIC, MONEY float); other casts and none keep dataType.
  TxqField* AddField(const std::string& fieldName, const std::string& colText, bool useDisplayLabel, int castLen,
                     int castType, TField* sourceField, int dataSize, TxqDataType dataType);
  int RecordSize() const { return recordSize_; }
  // 1-based; -1 before any row is current.
  int GetRecNo() const { return recNo_; }
  // "Recno out of range" outside 1 to the row count.
  void SetRecNo(int value);
  virtual int GetRecordCount() const = 0;
  // Appends a record with every field null and makes it current; returns the new count.
  virtual int Insert() = 0;
  // Removes the current row; the row after it becomes current (the new last one at the end).
  virtual void Delete() = 0;
  // Position p of the sorted list's records names (GetRecno, 1-based) the row that becomes row p.
  virtual void SortByList(TxqSortList& list);
  virtual void ClearRows() = 0;
  // The fields, then the rows.
  virtual void Clear();

  // The dataset whose bookmarks the rows hold.
  TDataSet* SourceDataSet = nullptr;
  // The current row's source bookmark (0 none, -2 marks a row to be deleted).
  void SetSourceBookmark(int64_t value);
  int64_t GetSourceBookmark() const;
  void FreeSourceBookmark() { SetSourceBookmark(0); }

  bool IsNull(const TxqField& field) const;
  void SetNull(const TxqField& field);

  // Typed value access of the current row for the fields (false: null or no current row).
  bool ReadFixed(const TxqField& field, void* value, int size) const;
  void WriteFixed(const TxqField& field, const void* value, int size);
  bool ReadText(const TxqField& field, std::string_view& text) const;
  void WriteText(const TxqField& field, std::string_view text);

 protected:
  TResultSet() : fields_(this) {}
  // The current record, or nullptr without one (kept until the row or the rows change).
  const uint8_t* Current() const {
    if (!currentValid_) {
      current_ = LoadCurrent();
      currentValid_ = true;
    }
    return current_;
  }
  virtual const uint8_t* LoadCurrent() const = 0;
  // The current record for a change, written back by EndChange.
  virtual uint8_t* BeginChange() = 0;
  virtual void EndChange() {}
  virtual std::string_view TextAt(uint64_t offset, uint32_t length) const = 0;
  // Stores text bytes, giving their offset.
  virtual uint64_t StoreText(std::string_view text) = 0;
  // Rows reordered: order[p] is the 0-based old row of new row p.
  virtual void Reorder(const std::vector<int>& order) = 0;
  // Rows reached or left.
  virtual void RowChanged() {}
  void SetRecNoRaw(int value) {
    recNo_ = value;
    currentValid_ = false;
    RowChanged();
  }
  void ForgetCurrent() { currentValid_ = false; }
  static constexpr int kHeaderSize = 8;

 private:
  TxqFields fields_;
  int recordSize_ = kHeaderSize;
  int recNo_ = -1;
  mutable const uint8_t* current_ = nullptr;
  mutable bool currentValid_ = false;
};

class TMemResultSet : public TResultSet {
 public:
  TMemResultSet() = default;
  ~TMemResultSet() override { Clear(); }
  int GetRecordCount() const override { return static_cast<int>(rows_.size()); }
  int Insert() override;
  void Delete() override;
  void ClearRows() override;

 protected:
  const uint8_t* LoadCurrent() const override;
  uint8_t* BeginChange() override;
  std::string_view TextAt(uint64_t offset, uint32_t length) const override;
  uint64_t StoreText(std::string_view text) override;
  void Reorder(const std::vector<int>& order) override;

 private:
  std::vector<uint8_t> records_;
  std::vector<uint32_t> rows_;  // record numbers in the arena
  std::string texts_;
};

// Rows in a temporary "~xq" file mapped into memory, starting at mapSize bytes and growing. The
// current row's record is read whole into a buffer and written back whole.
class TFileResultSet : public TResultSet {
 public:
  explicit TFileResultSet(int64_t mapSize);
  ~TFileResultSet() override = default;
  int GetRecordCount() const override { return static_cast<int>(rows_.size()); }
  int Insert() override;
  void Delete() override;
  // The bytes stay in the file until Clear.
  void ClearRows() override;
  void Clear() override;
  const std::string& FileName() const { return file_->FileName(); }

 protected:
  const uint8_t* LoadCurrent() const override;
  uint8_t* BeginChange() override;
  void EndChange() override;
  std::string_view TextAt(uint64_t offset, uint32_t length) const override;
  uint64_t StoreText(std::string_view text) override;
  void Reorder(const std::vector<int>& order) override;
  void RowChanged() override;

 private:
  int64_t mapSize_;
  std::unique_ptr<TMemMapFile> file_;
  std::vector<int64_t> rows_;  // positions in the file
  mutable std::vector<uint8_t> buffer_;
  mutable int bufferRow_ = -1;  // the 0-based row in buffer_, -1 none
  mutable std::string text_;
};

// Text to numbers as the engine reads them ("." decimal point, blanks around allowed).
bool TextToFloat(std::string_view text, double& value);
bool TextToInteger(std::string_view text, int64_t& value);
// The shortest text that reads back as the same float.
std::string FloatToText(double value);

}  // namespace dozo::sqlengine
