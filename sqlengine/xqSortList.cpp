#include "xqSortList.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "RtlCollation.h"
#include "RtlStrings.h"

namespace dozo::sqlengine {

// ---------------------------------------------------------------------------------------------
// TMemMapFile

TMemMapFile::TMemMapFile(int64_t size) {
  if (size < 4096) size = 4096;
  name_ = TempFileName("~xq");
  fd_ = ::open(name_.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) {
    ::unlink(name_.c_str());
    throw ExQueryError("Failed to open or create file");
  }
  if (::ftruncate(fd_, size) != 0) {
    ::close(fd_);
    ::unlink(name_.c_str());
    throw ExQueryError("Failed to create file mapping");
  }
  void* p = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (p == MAP_FAILED) {
    ::close(fd_);
    ::unlink(name_.c_str());
    throw ExQueryError("Failed to map view of file");
  }
  map_ = static_cast<uint8_t*>(p);
  size_ = size;
}

TMemMapFile::~TMemMapFile() {
  if (map_) ::munmap(map_, static_cast<size_t>(size_));
  if (fd_ >= 0) ::close(fd_);
  ::unlink(name_.c_str());
}

void TMemMapFile::Reserve(int64_t bytes) {
  if (bytes <= size_) return;
  int64_t size = size_;
  while (size < bytes) size *= 2;
  if (::ftruncate(fd_, size) != 0) throw ExQueryError("Failed to create file mapping");
  void* p = ::mremap(map_, static_cast<size_t>(size_), static_cast<size_t>(size), MREMAP_MAYMOVE);
  if (p == MAP_FAILED) throw ExQueryError("Failed to map view of file");
  map_ = static_cast<uint8_t*>(p);
  size_ = size;
}

void TMemMapFile::Seek(int64_t position) { position_ = position < 0 ? 0 : position; }

void TMemMapFile::Read(void* buffer, int64_t count) {
  if (count < 0 || position_ + count > end_) throw ExQueryError("Position beyond EOF");
  std::memcpy(buffer, map_ + position_, static_cast<size_t>(count));
  position_ += count;
}

void TMemMapFile::Write(const void* buffer, int64_t count) {
  if (count <= 0) return;
  Reserve(position_ + count);
  std::memcpy(map_ + position_, buffer, static_cast<size_t>(count));
  position_ += count;
  end_ = std::max(end_, position_);
}

// ---------------------------------------------------------------------------------------------
// Keys. A slot: one byte set flag, then the value (string: 4-byte length and size bytes).

namespace {
int SlotSize(TSortDataType type, int size) {
  switch (type) {
    case sdtString: return 1 + 4 + size;
    case sdtFloat:
    case sdtInteger: return 1 + 8;
    default: return 1 + 1;
  }
}
}  // namespace

uint8_t* TSortField::Slot() const { return list_->Current() + offset_; }

void TSortField::SetAsString(const std::string& value) {
  uint8_t* s = Slot();
  size_t n = std::min(value.size(), static_cast<size_t>(size_));
  if (n < value.size())
    while (n > 0 && (static_cast<unsigned char>(value[n]) & 0xC0) == 0x80) --n;
  const uint32_t len = static_cast<uint32_t>(n);
  s[0] = 1;
  std::memcpy(s + 1, &len, 4);
  std::memcpy(s + 5, value.data(), n);
}

void TSortField::SetAsFloat(double value) {
  uint8_t* s = Slot();
  s[0] = 1;
  std::memcpy(s + 1, &value, 8);
}

void TSortField::SetAsInteger(int64_t value) {
  uint8_t* s = Slot();
  s[0] = 1;
  std::memcpy(s + 1, &value, 8);
}

void TSortField::SetAsBoolean(bool value) {
  uint8_t* s = Slot();
  s[0] = 1;
  s[1] = value ? 1 : 0;
}

void TSortField::SetNull() { std::memset(Slot(), 0, SlotSize(type_, size_)); }
bool TSortField::IsNull() const { return Slot()[0] == 0; }

std::string TSortField::AsString() const {
  const uint8_t* s = Slot();
  if (!s[0]) return std::string();
  switch (type_) {
    case sdtString: {
      uint32_t len = 0;
      std::memcpy(&len, s + 1, 4);
      return std::string(reinterpret_cast<const char*>(s + 5), len);
    }
    case sdtFloat: return std::to_string(AsFloat());
    case sdtInteger: return std::to_string(AsInteger());
    default: return AsBoolean() ? "True" : "False";
  }
}

double TSortField::AsFloat() const {
  const uint8_t* s = Slot();
  if (!s[0]) return 0;
  if (type_ == sdtInteger) return static_cast<double>(AsInteger());
  if (type_ != sdtFloat) return 0;
  double v = 0;
  std::memcpy(&v, s + 1, 8);
  return v;
}

int64_t TSortField::AsInteger() const {
  const uint8_t* s = Slot();
  if (!s[0]) return 0;
  if (type_ == sdtFloat) return static_cast<int64_t>(AsFloat());
  if (type_ == sdtBoolean) return s[1];
  if (type_ != sdtInteger) return 0;
  int64_t v = 0;
  std::memcpy(&v, s + 1, 8);
  return v;
}

bool TSortField::AsBoolean() const {
  const uint8_t* s = Slot();
  return s[0] && type_ == sdtBoolean && s[1];
}

// ---------------------------------------------------------------------------------------------
// TxqSortList

TxqSortList::~TxqSortList() = default;

void TxqSortList::AddSortField(TSortDataType type, int size, bool desc) {
  if (count_ > 0) throw ExQueryError("Sort keys must be added before the first record");
  if (type < sdtString || type > sdtBoolean) throw ExQueryError("Invalid sort key type");
  if (size < 0) size = 0;
  fields_.push_back(std::unique_ptr<TSortField>(new TSortField(this, type, size, desc, recordSize_)));
  recordSize_ += SlotSize(type, size);
}

uint8_t* TxqSortList::Current() {
  if (current_ < 0 || current_ >= count_) throw ExQueryError("No current record in sort list");
  return Records() + static_cast<int64_t>(current_) * recordSize_;
}

void TxqSortList::Insert() {
  Reserve(static_cast<int64_t>(count_ + 1) * recordSize_);
  std::memset(Records() + static_cast<int64_t>(count_) * recordSize_, 0, recordSize_);
  current_ = count_++;
}

void TxqSortList::GoTo(int position) {
  if (position < 1 || position > count_) throw ExQueryError("Sort list position out of range");
  current_ = position - 1;
}

void TxqSortList::SetRecno(int32_t value) { std::memcpy(Current(), &value, 4); }

int32_t TxqSortList::GetRecno() const {
  int32_t v = 0;
  std::memcpy(&v, const_cast<TxqSortList*>(this)->Current(), 4);
  return v;
}

int TxqSortList::Compare(const uint8_t* a, const uint8_t* b, const std::vector<std::vector<uint8_t>>* keysA,
                         const std::vector<std::vector<uint8_t>>* keysB) const {
  int stringKey = 0;
  for (const auto& f : fields_) {
    const uint8_t* x = a + f->offset_;
    const uint8_t* y = b + f->offset_;
    int c = 0;
    if (!x[0] || !y[0]) {
      c = static_cast<int>(x[0]) - static_cast<int>(y[0]);  // NULL is the smallest value
    } else {
      switch (f->type_) {
        case sdtString: {
          std::vector<uint8_t> kx, ky;
          const std::vector<uint8_t>* px;
          const std::vector<uint8_t>* py;
          if (keysA) {
            px = &(*keysA)[stringKey];
            py = &(*keysB)[stringKey];
          } else {
            uint32_t lx = 0, ly = 0;
            std::memcpy(&lx, x + 1, 4);
            std::memcpy(&ly, y + 1, 4);
            CollateSortKeyW(Utf8ToWide(std::string_view(reinterpret_cast<const char*>(x + 5), lx)), true, kx);
            CollateSortKeyW(Utf8ToWide(std::string_view(reinterpret_cast<const char*>(y + 5), ly)), true, ky);
            px = &kx;
            py = &ky;
          }
          const size_t n = std::min(px->size(), py->size());
          c = n ? std::memcmp(px->data(), py->data(), n) : 0;
          if (c == 0) c = px->size() < py->size() ? -1 : px->size() > py->size() ? 1 : 0;
          break;
        }
        case sdtFloat: {
          double u, v;
          std::memcpy(&u, x + 1, 8);
          std::memcpy(&v, y + 1, 8);
          c = u < v ? -1 : u > v ? 1 : 0;
          break;
        }
        case sdtInteger: {
          int64_t u, v;
          std::memcpy(&u, x + 1, 8);
          std::memcpy(&v, y + 1, 8);
          c = u < v ? -1 : u > v ? 1 : 0;
          break;
        }
        default: c = static_cast<int>(x[1]) - static_cast<int>(y[1]); break;
      }
    }
    if (f->type_ == sdtString) ++stringKey;
    if (c != 0) return f->desc_ ? -c : c;
  }
  return 0;
}

void TxqSortList::Sort() {
  if (count_ < 2) return;
  const uint8_t* base = Records();
  // Collation keys once per string value, not once per comparison.
  std::vector<std::vector<std::vector<uint8_t>>> keys(count_);
  for (int r = 0; r < count_; ++r) {
    const uint8_t* rec = base + static_cast<int64_t>(r) * recordSize_;
    for (const auto& f : fields_) {
      if (f->type_ != sdtString) continue;
      const uint8_t* s = rec + f->offset_;
      std::vector<uint8_t> k;
      if (s[0]) {
        uint32_t len = 0;
        std::memcpy(&len, s + 1, 4);
        CollateSortKeyW(Utf8ToWide(std::string_view(reinterpret_cast<const char*>(s + 5), len)), true, k);
      }
      keys[r].push_back(std::move(k));
    }
  }
  std::vector<int> order(count_);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
    return Compare(base + static_cast<int64_t>(x) * recordSize_, base + static_cast<int64_t>(y) * recordSize_,
                   &keys[x], &keys[y]) < 0;
  });
  std::vector<uint8_t> sorted(static_cast<size_t>(count_) * recordSize_);
  for (int r = 0; r < count_; ++r)
    std::memcpy(sorted.data() + static_cast<size_t>(r) * recordSize_, base + static_cast<int64_t>(order[r]) * recordSize_,
                recordSize_);
  std::memcpy(Records(), sorted.data(), sorted.size());
}

bool TxqSortList::IsEqual(int a, int b) {
  if (a < 1 || a > count_ || b < 1 || b > count_) throw ExQueryError("Sort list position out of range");
  const uint8_t* base = Records();
  return Compare(base + static_cast<int64_t>(a - 1) * recordSize_, base + static_cast<int64_t>(b - 1) * recordSize_,
                 nullptr, nullptr) == 0;
}

void TxqSortList::Clear() {
  fields_.clear();
  recordSize_ = 4;
  count_ = 0;
  current_ = -1;
}

void TMemSortList::Reserve(int64_t bytes) {
  if (static_cast<int64_t>(data_.size()) < bytes) data_.resize(std::max<int64_t>(bytes, 2 * static_cast<int64_t>(data_.size())));
}

TFileSortList::TFileSortList(int64_t initialSize) : file_(initialSize) {}

}  // namespace dozo::sqlengine
