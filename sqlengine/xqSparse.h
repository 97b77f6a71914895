#pragma once
// Sparse lists that hold one accumulator per result row of a grouped query, and the hexadecimal
// text helpers used for blob values. Storage is vectors, so there is no limit on the number of
// sections, and a row delete is one move of the slots above it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "RtlVariant.h"

namespace dozo::sqlengine {

enum class TSparseQuantum : uint8_t { Small, Large };  // 16 or 256 slots per section

// A directory of sections of pointer slots; an absent section reads as all empty.
class TSparsePointerArray {
 public:
  explicit TSparsePointerArray(TSparseQuantum quantum = TSparseQuantum::Small);

  void* Get(int index) const;
  void Put(int index, void* value);
  // Calls back for each non-empty slot in ascending order; stops at the first non-zero answer.
  int ForAll(const std::function<int(int, void*)>& callback) const;
  // Moves every slot above index down by one; the slot at the old high bound becomes empty.
  void ShiftDown(int index);

  int HighBound() const { return highBound_; }
  int SectionSize() const { return sectionSize_; }
  int SectionShift() const { return sectionShift_; }
  int IndexMask() const { return indexMask_; }
  size_t DirectorySlots() const { return directory_.size(); }

 private:
  void RecomputeHighBound();
  int sectionShift_;
  int indexMask_;
  int sectionSize_;
  std::vector<std::unique_ptr<void*[]>> directory_;
  int highBound_ = -1;
  mutable int cachedIndex_ = -1;
  mutable void* cachedValue_ = nullptr;
};

// Untyped pointers by index (not owned). Negative indexes fail with "List Index Error!".
class TSparseList {
 public:
  explicit TSparseList(TSparseQuantum quantum = TSparseQuantum::Small);
  void* Get(int index) const;
  void Put(int index, void* item);
  void Delete(int index);
  void Clear();
  int ForAll(const std::function<int(int, void*)>& callback) const { return list_->ForAll(callback); }
  int Count() const { return count_; }
  const TSparsePointerArray& List() const { return *list_; }

 private:
  TSparseQuantum quantum_;
  std::unique_ptr<TSparsePointerArray> list_;
  int count_ = 0;
};

struct TAggItem {
  Variant Value;
  double SqrValue = 0;
  int32_t Count = 0;
};

// One accumulator record per result row; reading an absent row gives zeros.
class TAggSparseList {
 public:
  explicit TAggSparseList(int capacity);
  ~TAggSparseList();
  TAggSparseList(const TAggSparseList&) = delete;
  TAggSparseList& operator=(const TAggSparseList&) = delete;

  bool HasValue(int row) const;
  Variant GetValue(int row) const;
  double GetSqrValue(int row) const;
  int32_t GetCount(int row) const;
  void SetValue(int row, const Variant& value);
  void SetSqrValue(int row, double x);
  void SetCount(int row, int32_t n);
  void Delete(int row);
  void Clear();
  const TSparseList& List() const { return list_; }

 private:
  TAggItem* Find(int row) const { return static_cast<TAggItem*>(list_.Get(row)); }
  TAggItem* Make(int row, Variant initial);
  TSparseList list_;
};

// 0-15 for a hexadecimal digit; any other character: "<c> is not a hex digit".
int HexDigitValue(char c);
// Hexadecimal text (either case) in 32-bit arithmetic.
int32_t HexTextToInt(std::string_view text);
// Two upper-case digits per byte.
std::string BytesToHexText(std::string_view bytes);
// One byte per pair of digits; an odd length fails at its last character.
std::string HexTextToBytes(std::string_view text);

}  // namespace dozo::sqlengine
