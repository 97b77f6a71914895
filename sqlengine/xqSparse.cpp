#include "xqSparse.h"

#include "RtlExceptions.h"

namespace dozo::sqlengine {

TSparsePointerArray::TSparsePointerArray(TSparseQuantum quantum)
    : sectionShift_(quantum == TSparseQuantum::Large ? 8 : 4),
      indexMask_(quantum == TSparseQuantum::Large ? 255 : 15),
      sectionSize_(quantum == TSparseQuantum::Large ? 256 : 16) {}

void* TSparsePointerArray::Get(int index) const {
  if (index == cachedIndex_) return cachedValue_;
  void* value = nullptr;
  if (index >= 0) {
    size_t section = static_cast<size_t>(index) >> sectionShift_;
    if (section < directory_.size() && directory_[section])
      value = directory_[section][index & indexMask_];
  }
  cachedIndex_ = index;
  cachedValue_ = value;
  return value;
}

void TSparsePointerArray::Put(int index, void* value) {
  if (index < 0) return;
  size_t section = static_cast<size_t>(index) >> sectionShift_;
  if (!value && (section >= directory_.size() || !directory_[section])) return;
  if (section >= directory_.size()) directory_.resize(section + 1);
  if (!directory_[section]) directory_[section] = std::make_unique<void*[]>(sectionSize_);
  cachedIndex_ = -1;
  cachedValue_ = nullptr;
  void*& slot = directory_[section][index & indexMask_];
  if (!value && !slot) return;
  slot = value;
  if (value) {
    if (index > highBound_) highBound_ = index;
  } else if (index == highBound_) {
    RecomputeHighBound();
  }
}

void TSparsePointerArray::RecomputeHighBound() {
  // Walk back from the old bound over present sections only.
  int found = -1;
  for (int s = static_cast<int>(std::min(directory_.size(), static_cast<size_t>(highBound_ >> sectionShift_) + 1)) - 1;
       s >= 0 && found < 0; --s) {
    if (!directory_[s]) continue;
    for (int k = sectionSize_ - 1; k >= 0; --k) {
      int index = (s << sectionShift_) | k;
      if (index <= highBound_ && directory_[s][k]) {
        found = index;
        break;
      }
    }
  }
  highBound_ = found;
}

int TSparsePointerArray::ForAll(const std::function<int(int, void*)>& callback) const {
  for (size_t s = 0; s < directory_.size(); ++s) {
    if (!directory_[s]) continue;
    for (int k = 0; k < sectionSize_; ++k) {
      if (void* v = directory_[s][k]) {
        int r = callback(static_cast<int>(s << sectionShift_) | k, v);
        if (r != 0) return r;
      }
    }
  }
  return 0;
}

void TSparsePointerArray::ShiftDown(int index) {
  if (index < 0 || index > highBound_) return;
  // One pass over the occupied range: each slot takes its upper neighbour.
  int top = highBound_;
  for (int k = index; k < top; ++k) {
    size_t s = static_cast<size_t>(k + 1) >> sectionShift_;
    void* next = (s < directory_.size() && directory_[s]) ? directory_[s][(k + 1) & indexMask_] : nullptr;
    size_t d = static_cast<size_t>(k) >> sectionShift_;
    if (!next && !directory_[d]) continue;
    if (!directory_[d]) directory_[d] = std::make_unique<void*[]>(sectionSize_);
    directory_[d][k & indexMask_] = next;
  }
  directory_[static_cast<size_t>(top) >> sectionShift_][top & indexMask_] = nullptr;
  cachedIndex_ = -1;
  cachedValue_ = nullptr;
  highBound_ = top;
  RecomputeHighBound();
}

TSparseList::TSparseList(TSparseQuantum quantum)
    : quantum_(quantum), list_(std::make_unique<TSparsePointerArray>(quantum)) {}

void* TSparseList::Get(int index) const {
  if (index < 0) throw EListError("List Index Error!");
  return list_->Get(index);
}

void TSparseList::Put(int index, void* item) {
  if (index < 0) throw EListError("List Index Error!");
  list_->Put(index, item);
  count_ = list_->HighBound() + 1;
}

void TSparseList::Delete(int index) {
  if (index < 0 || index >= count_) return;
  list_->ShiftDown(index);
  --count_;
}

void TSparseList::Clear() {
  list_ = std::make_unique<TSparsePointerArray>(quantum_);
  count_ = 0;
}

TAggSparseList::TAggSparseList(int capacity)
    : list_(capacity > 256 ? TSparseQuantum::Large : TSparseQuantum::Small) {}

TAggSparseList::~TAggSparseList() { Clear(); }

bool TAggSparseList::HasValue(int row) const { return Find(row) != nullptr; }

Variant TAggSparseList::GetValue(int row) const {
  if (TAggItem* item = Find(row)) return item->Value;
  return Variant(0.0);
}

double TAggSparseList::GetSqrValue(int row) const {
  TAggItem* item = Find(row);
  return item ? item->SqrValue : 0;
}

int32_t TAggSparseList::GetCount(int row) const {
  TAggItem* item = Find(row);
  return item ? item->Count : 0;
}

TAggItem* TAggSparseList::Make(int row, Variant initial) {
  auto item = std::make_unique<TAggItem>();
  item->Value = std::move(initial);
  list_.Put(row, item.get());
  return item.release();
}

void TAggSparseList::SetValue(int row, const Variant& value) {
  if (TAggItem* item = Find(row)) {
    item->Value = value;
    return;
  }
  Make(row, value.IsNull() ? Variant(0.0) : value);
}

void TAggSparseList::SetSqrValue(int row, double x) {
  TAggItem* item = Find(row);
  if (!item) item = Make(row, Variant(int32_t{0}));
  item->SqrValue = x;
}

void TAggSparseList::SetCount(int row, int32_t n) {
  TAggItem* item = Find(row);
  if (!item) item = Make(row, Variant(int32_t{0}));
  item->Count = n;
}

void TAggSparseList::Delete(int row) {
  if (row < 0) return;
  delete Find(row);
  list_.Delete(row);
}

void TAggSparseList::Clear() {
  list_.ForAll([](int, void* p) {
    delete static_cast<TAggItem*>(p);
    return 0;
  });
  list_.Clear();
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  throw Exception(std::string(1, c) + " is not a hex digit");
}

int32_t HexTextToInt(std::string_view text) {
  uint32_t value = 0;
  for (char c : text) value = value * 16u + static_cast<uint32_t>(HexDigitValue(c));
  return static_cast<int32_t>(value);
}

std::string BytesToHexText(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::string HexTextToBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 2);
  for (size_t k = 0; k + 1 < text.size(); k += 2)
    out += static_cast<char>(HexDigitValue(text[k]) * 16 + HexDigitValue(text[k + 1]));
  if (text.size() % 2) throw Exception(std::string(1, text.back()) + " is not a hex digit");
  return out;
}

}  // namespace dozo::sqlengine
