#pragma once
// Sort lists of the query engine: fixed-size records of typed keys and a row number, sorted
// stably by their keys. TMemSortList keeps the records in memory, TFileSortList in a temporary
// memory-mapped file that grows as records are added.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xqMiscel.h"

namespace dozo::sqlengine {

// A temporary file mapped into memory. It starts at the size given and grows (the mapping is
// renewed) when a write goes past it; the file is removed when the object goes.
class TMemMapFile {
 public:
  explicit TMemMapFile(int64_t size);
  ~TMemMapFile();
  TMemMapFile(const TMemMapFile&) = delete;
  TMemMapFile& operator=(const TMemMapFile&) = delete;

  void Seek(int64_t position);
  int64_t Position() const { return position_; }
  // "Position beyond EOF" when the data written so far ends before position + count.
  void Read(void* buffer, int64_t count);
  void Write(const void* buffer, int64_t count);
  int64_t EndOfData() const { return end_; }
  int64_t Size() const { return size_; }
  // The mapping; valid until the next write that grows the file.
  uint8_t* Memory() { return map_; }
  void Reserve(int64_t bytes);
  const std::string& FileName() const { return name_; }

 private:
  std::string name_;
  int fd_ = -1;
  uint8_t* map_ = nullptr;
  int64_t size_ = 0;
  int64_t position_ = 0;
  int64_t end_ = 0;
};

// Key types as the analyzer passes them.
enum TSortDataType : int { sdtString = 0, sdtFloat = 1, sdtInteger = 2, sdtBoolean = 3 };

class TxqSortList;

// One key of the current record.
class TSortField {
 public:
  TSortDataType DataType() const { return type_; }
  bool Desc() const { return desc_; }
  void SetAsString(const std::string& value);
  void SetAsFloat(double value);
  void SetAsInteger(int64_t value);
  void SetAsBoolean(bool value);
  void SetNull();
  bool IsNull() const;
  std::string AsString() const;
  double AsFloat() const;
  int64_t AsInteger() const;
  bool AsBoolean() const;

 private:
  friend class TxqSortList;
  TSortField(TxqSortList* list, TSortDataType type, int size, bool desc, int offset)
      : list_(list), type_(type), size_(size), desc_(desc), offset_(offset) {}
  uint8_t* Slot() const;

  TxqSortList* list_;
  TSortDataType type_;
  int size_;  // string bytes kept (longer strings are cut at a character boundary)
  bool desc_;
  int offset_;
};

class TxqSortList {
 public:
  virtual ~TxqSortList();

  // Keys are added before the first Insert.
  void AddSortField(TSortDataType type, int size, bool desc);
  // Appends a record (all keys NULL, row number 0) and makes it current.
  void Insert();
  int Count() const { return count_; }
  // 1-based.
  void GoTo(int position);
  int RecNo() const { return current_ + 1; }
  void SetRecno(int32_t value);
  int32_t GetRecno() const;
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TSortField& Fields(int k) { return *fields_[k]; }
  // Stable: records with equal keys keep their order. NULL keys come first in ascending keys and
  // last in descending ones; strings compare without case in the user's collation.
  void Sort();
  bool IsEqual(int a, int b);
  void Clear();

 protected:
  TxqSortList() = default;
  virtual uint8_t* Records() = 0;
  virtual void Reserve(int64_t bytes) = 0;

 private:
  friend class TSortField;
  uint8_t* Current();
  int Compare(const uint8_t* a, const uint8_t* b, const std::vector<std::vector<uint8_t>>* keysA,
              const std::vector<std::vector<uint8_t>>* keysB) const;

  std::vector<std::unique_ptr<TSortField>> fields_;
  int recordSize_ = 4;
  int count_ = 0;
  int current_ = -1;
};

class TMemSortList : public TxqSortList {
 protected:
  uint8_t* Records() override { return data_.data(); }
  void Reserve(int64_t bytes) override;

 private:
  std::vector<uint8_t> data_;
};

class TFileSortList : public TxqSortList {
 public:
  explicit TFileSortList(int64_t initialSize);

 protected:
  uint8_t* Records() override { return file_.Memory(); }
  void Reserve(int64_t bytes) override { file_.Reserve(bytes); }

 private:
  TMemMapFile file_;
};

}  // namespace dozo::sqlengine
