#include "CompoundFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwctype>

#include "RtlFileReplace.h"
#include "RtlTempFolder.h"

namespace dozo {
namespace {

constexpr uint32_t kSector = 512;
constexpr uint32_t kMiniSector = 64;
constexpr uint32_t kMiniCutoff = 4096;
constexpr uint32_t kFreeSect = 0xFFFFFFFFu;
constexpr uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr uint32_t kFatSect = 0xFFFFFFFDu;
constexpr uint32_t kDifSect = 0xFFFFFFFCu;
constexpr uint32_t kNoStream = 0xFFFFFFFFu;
constexpr uint32_t kHeaderDifat = 109;
constexpr size_t kBufferSize = 64 * 1024;

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t SectorsFor(uint64_t bytes, uint32_t unit) { return static_cast<uint32_t>((bytes + unit - 1) / unit); }

void SplitPath(const std::string& target, std::string& folder, std::string& name) {
  const size_t slash = target.find_last_of('/');
  if (slash == std::string::npos) {
    folder = ".";
    name = target;
  } else {
    folder = slash == 0 ? "/" : target.substr(0, slash);
    name = target.substr(slash + 1);
  }
}

// Why no file could be created beside target: the same exclusive creation once more, so that
// errno is the system's own answer (the first failure's errno does not survive the exception).
int CreationErrno(const std::string& target, int fallback) {
  std::string folder, name, temp;
  SplitPath(target, folder, name);
  const int fd = CreateUniqueFile(folder, ReplacingTempPrefix(target), ".tmp", temp);
  if (fd < 0) return errno;
  ::close(fd);
  ::unlink(temp.c_str());
  return fallback;
}

char16_t Upper(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c < 0x80) return c;
  return static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
}

// The directory's order of names: shorter first, then by upper-case code units.
bool NameLess(const WideString& a, const WideString& b) {
  if (a.size() != b.size()) return a.size() < b.size();
  for (size_t i = 0; i < a.size(); ++i) {
    const char16_t x = Upper(a[i]), y = Upper(b[i]);
    if (x != y) return x < y;
  }
  return false;
}

bool SameName(const WideString& a, const WideString& b) { return !NameLess(a, b) && !NameLess(b, a); }

void WriteAll(int fd, const uint8_t* data, size_t count, int64_t offset) {
  while (count > 0) {
    const ssize_t n = ::pwrite(fd, data, count, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : ENOSPC;
      throw EStorageError(StorageWriteCodeOfErrno(err),
                          u"Cannot write the compound file: " + Utf8ToWide(std::strerror(err)));
    }
    data += n;
    count -= static_cast<size_t>(n);
    offset += n;
  }
}

struct TDirNode {
  int32_t entry;  // directory entry index
  uint32_t left = kNoStream, right = kNoStream;
  bool red = false;
};

// A balanced tree over the sorted entries [lo, hi): the middle one is the root; entries on the
// deepest level are red, so every path from the root to a leaf passes the same number of black
// entries.
uint32_t BuildTree(std::vector<TDirNode>& nodes, int lo, int hi, int depth, int maxDepth) {
  if (lo >= hi) return kNoStream;
  const int mid = lo + (hi - lo) / 2;
  nodes[mid].left = BuildTree(nodes, lo, mid, depth + 1, maxDepth);
  nodes[mid].right = BuildTree(nodes, mid + 1, hi, depth + 1, maxDepth);
  nodes[mid].red = depth > 0 && depth == maxDepth;
  return static_cast<uint32_t>(nodes[mid].entry);
}

int TreeDepth(int n) {  // depth of the deepest entry in the middle-split tree of n entries
  int d = -1;
  while (n > 0) {
    ++d;
    n = n / 2;  // the larger half of n - 1 entries is n / 2
  }
  return d;
}

}  // namespace

uint32_t StorageCodeOfErrno(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
      return STG_E_ACCESSDENIED;
    case ENOENT:
    case ENOTDIR:
      return STG_E_FILENOTFOUND;
    case EMFILE:
    case ENFILE:
      return STG_E_TOOMANYOPENFILES;
    case ENOMEM:
      return STG_E_INSUFFICIENTMEMORY;
    case ENAMETOOLONG:
      return STG_E_INVALIDNAME;
    default:
      return STG_E_UNSPECIFIED;
  }
}

uint32_t StorageWriteCodeOfErrno(int err) {
  switch (err) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return STG_E_MEDIUMFULL;
    default:
      return STG_E_WRITEFAULT;
  }
}

// ---- TCompoundFile

TCompoundFile::TCompoundFile(const WideString& fileName) : fileName_(fileName) {
  const std::string target = OsFileName(fileName);
  if (target.empty() || target.back() == '/') {
    throw EStorageError(STG_E_INVALIDNAME, u"Invalid compound file name \"" + fileName + u"\"");
  }
  try {
    file_ = std::make_unique<TReplacingFile>(target);
  } catch (const EStreamError& e) {
    const int err = CreationErrno(target, errno);
    throw EStorageError(StorageCodeOfErrno(err), e.Message());
  } catch (const std::bad_alloc&) {
    throw EStorageError(STG_E_INSUFFICIENTMEMORY, u"Out of memory creating \"" + fileName + u"\"");
  }
}

TCompoundFile::~TCompoundFile() = default;

std::string TCompoundFile::TempName() const { return file_ && !committed_ ? file_->TempName() : std::string(); }

void TCompoundFile::CloseCurrent() {
  if (streams_.empty() || streams_.back()->closed_) return;
  TCompoundStream& s = *streams_.back();
  s.Flush();
  s.closed_ = true;
  nextSector_ += SectorsFor(static_cast<uint64_t>(s.size_), kSector);
}

TStream& TCompoundFile::CreateStream(const WideString& name) {
  if (committed_) throw EStorageError(STG_E_REVERTED, u"The compound file is already complete");
  if (name.empty() || name.size() > 31 || name.find_first_of(u"/\\:!") != WideString::npos) {
    throw EStorageError(STG_E_INVALIDNAME, u"Invalid stream name \"" + name + u"\"");
  }
  for (const auto& s : streams_) {
    if (SameName(s->name_, name)) {
      throw EStorageError(STG_E_FILEALREADYEXISTS, u"The stream \"" + name + u"\" already exists");
    }
  }
  CloseCurrent();
  streams_.push_back(std::make_unique<TCompoundStream>(*this, name, nextSector_));
  return *streams_.back();
}

void TCompoundFile::Commit() {
  if (committed_) return;
  CloseCurrent();
  const uint32_t dataSectors = nextSector_;

  // Small streams live in the mini stream, whose regular sectors are theirs in creation order.
  std::vector<uint32_t> miniChain;       // regular sectors of the mini stream
  std::vector<uint32_t> miniStart(streams_.size(), kEndOfChain);
  std::vector<uint32_t> miniFat;
  for (size_t i = 0; i < streams_.size(); ++i) {
    const TCompoundStream& s = *streams_[i];
    if (s.size_ == 0 || s.size_ >= kMiniCutoff) continue;
    const uint32_t base = static_cast<uint32_t>(miniChain.size()) * (kSector / kMiniSector);
    const uint32_t sectors = SectorsFor(static_cast<uint64_t>(s.size_), kSector);
    for (uint32_t k = 0; k < sectors; ++k) miniChain.push_back(s.firstSector_ + k);
    const uint32_t minis = SectorsFor(static_cast<uint64_t>(s.size_), kMiniSector);
    miniFat.resize(miniChain.size() * (kSector / kMiniSector), kFreeSect);
    for (uint32_t k = 0; k < minis; ++k) miniFat[base + k] = k + 1 < minis ? base + k + 1 : kEndOfChain;
    miniStart[i] = base;
  }
  const uint32_t miniFatSectors = SectorsFor(miniFat.size() * 4, kSector);
  const uint32_t dirSectors = SectorsFor((streams_.size() + 1) * 128, kSector);

  uint32_t fatSectors = 0, difatSectors = 0;
  for (;;) {
    const uint64_t total = uint64_t(dataSectors) + miniFatSectors + dirSectors + fatSectors + difatSectors;
    const uint32_t needFat = SectorsFor(total * 4, kSector);
    const uint32_t needDifat = needFat > kHeaderDifat ? SectorsFor(uint64_t(needFat - kHeaderDifat) * 4, kSector - 4) : 0;
    if (needFat == fatSectors && needDifat == difatSectors) break;
    fatSectors = std::max(fatSectors, needFat);
    difatSectors = std::max(difatSectors, needDifat);
  }
  const uint32_t firstMiniFat = dataSectors;
  const uint32_t firstDir = firstMiniFat + miniFatSectors;
  const uint32_t firstFat = firstDir + dirSectors;
  const uint32_t firstDifat = firstFat + fatSectors;
  const uint32_t totalSectors = firstDifat + difatSectors;

  std::vector<uint8_t> fat(size_t(fatSectors) * kSector, 0xFF);
  auto link = [&](uint32_t from, uint32_t to) { Put32(fat, size_t(from) * 4, to); };
  auto chain = [&](uint32_t first, uint32_t count) {
    for (uint32_t k = 0; k < count; ++k) link(first + k, k + 1 < count ? first + k + 1 : kEndOfChain);
  };
  for (const auto& s : streams_) {
    if (s->size_ >= kMiniCutoff) chain(s->firstSector_, SectorsFor(static_cast<uint64_t>(s->size_), kSector));
  }
  for (size_t k = 0; k < miniChain.size(); ++k) {
    link(miniChain[k], k + 1 < miniChain.size() ? miniChain[k + 1] : kEndOfChain);
  }
  chain(firstMiniFat, miniFatSectors);
  chain(firstDir, dirSectors);
  for (uint32_t k = 0; k < fatSectors; ++k) link(firstFat + k, kFatSect);
  for (uint32_t k = 0; k < difatSectors; ++k) link(firstDifat + k, kDifSect);
  (void)totalSectors;

  std::vector<uint8_t> miniFatBytes(size_t(miniFatSectors) * kSector, 0xFF);
  for (size_t k = 0; k < miniFat.size(); ++k) Put32(miniFatBytes, k * 4, miniFat[k]);

  // Directory: the root entry, then the streams in creation order, in a balanced tree by name.
  std::vector<uint8_t> dir(size_t(dirSectors) * kSector, 0);
  std::vector<TDirNode> nodes;
  for (size_t i = 0; i < streams_.size(); ++i) nodes.push_back(TDirNode{static_cast<int32_t>(i + 1)});
  std::sort(nodes.begin(), nodes.end(), [&](const TDirNode& a, const TDirNode& b) {
    return NameLess(streams_[a.entry - 1]->name_, streams_[b.entry - 1]->name_);
  });
  const uint32_t treeRoot = BuildTree(nodes, 0, static_cast<int>(nodes.size()), 0, TreeDepth(static_cast<int>(nodes.size())));
  auto entry = [&](uint32_t index, const WideString& name, uint8_t type, bool red, uint32_t left, uint32_t right,
                   uint32_t child, uint32_t start, uint64_t size) {
    const size_t at = size_t(index) * 128;
    for (size_t k = 0; k < name.size(); ++k) Put16(dir, at + 2 * k, name[k]);
    Put16(dir, at + 64, static_cast<uint16_t>((name.size() + 1) * 2));
    dir[at + 66] = type;
    dir[at + 67] = red ? 0 : 1;
    Put32(dir, at + 68, left);
    Put32(dir, at + 72, right);
    Put32(dir, at + 76, child);
    Put32(dir, at + 116, start);
    Put32(dir, at + 120, static_cast<uint32_t>(size));
    Put32(dir, at + 124, 0);
  };
  const uint64_t miniStreamSize = uint64_t(miniChain.size()) * kSector;
  entry(0, u"Root Entry", 5, false, kNoStream, kNoStream, treeRoot, miniChain.empty() ? kEndOfChain : miniChain[0],
        miniStreamSize);
  for (const TDirNode& n : nodes) {
    const size_t i = static_cast<size_t>(n.entry - 1);
    const TCompoundStream& s = *streams_[i];
    uint32_t start = kEndOfChain;
    if (s.size_ >= kMiniCutoff) start = s.firstSector_;
    else if (s.size_ > 0) start = miniStart[i];
    entry(static_cast<uint32_t>(n.entry), s.name_, 2, n.red, n.left, n.right, kNoStream, start,
          static_cast<uint64_t>(s.size_));
  }
  for (uint32_t k = static_cast<uint32_t>(streams_.size() + 1); k < dirSectors * 4; ++k) {
    Put32(dir, size_t(k) * 128 + 68, kNoStream);
    Put32(dir, size_t(k) * 128 + 72, kNoStream);
    Put32(dir, size_t(k) * 128 + 76, kNoStream);
  }

  // The FAT sectors' own numbers: 109 in the header, the rest in DIFAT sectors of 127 and a link.
  std::vector<uint8_t> header(kSector, 0);
  static const uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(header.data(), kSignature, 8);
  Put16(header, 24, 0x003E);
  Put16(header, 26, 0x0003);
  Put16(header, 28, 0xFFFE);
  Put16(header, 30, 9);
  Put16(header, 32, 6);
  Put32(header, 44, fatSectors);
  Put32(header, 48, firstDir);
  Put32(header, 56, kMiniCutoff);
  Put32(header, 60, miniFatSectors ? firstMiniFat : kEndOfChain);
  Put32(header, 64, miniFatSectors);
  Put32(header, 68, difatSectors ? firstDifat : kEndOfChain);
  Put32(header, 72, difatSectors);
  for (uint32_t k = 0; k < kHeaderDifat; ++k) Put32(header, 76 + 4 * k, k < fatSectors ? firstFat + k : kFreeSect);
  std::vector<uint8_t> difat(size_t(difatSectors) * kSector, 0xFF);
  for (uint32_t k = kHeaderDifat; k < fatSectors; ++k) {
    const uint32_t slot = k - kHeaderDifat;
    Put32(difat, size_t(slot / 127) * kSector + (slot % 127) * 4, firstFat + k);
  }
  for (uint32_t d = 0; d < difatSectors; ++d) {
    Put32(difat, size_t(d) * kSector + 508, d + 1 < difatSectors ? firstDifat + d + 1 : kEndOfChain);
  }

  const int fd = file_->Handle();
  auto at = [](uint32_t sector) { return int64_t(kSector) * (int64_t(sector) + 1); };
  WriteAll(fd, miniFatBytes.data(), miniFatBytes.size(), at(firstMiniFat));
  WriteAll(fd, dir.data(), dir.size(), at(firstDir));
  WriteAll(fd, fat.data(), fat.size(), at(firstFat));
  WriteAll(fd, difat.data(), difat.size(), at(firstDifat));
  WriteAll(fd, header.data(), header.size(), 0);
  try {
    file_->Commit();
  } catch (const EStreamError& e) {
    throw EStorageError(STG_E_CANTSAVE, e.Message());
  }
  committed_ = true;
}

// ---- TCompoundStream

TCompoundStream::TCompoundStream(TCompoundFile& owner, WideString name, uint32_t firstSector)
    : owner_(owner), name_(std::move(name)), firstSector_(firstSector) {
  buffer_.reserve(kBufferSize);
}

TCompoundStream::~TCompoundStream() = default;

void TCompoundStream::PutAt(int64_t pos, const uint8_t* data, size_t count) {
  WriteAll(owner_.file_->Handle(), data, count, int64_t(kSector) * (int64_t(firstSector_) + 1) + pos);
}

void TCompoundStream::Flush() {
  if (buffer_.empty()) return;
  // Emptied first: a failed write is reported once, not again by every later flush.
  std::vector<uint8_t> pending;
  pending.swap(buffer_);
  buffer_.reserve(kBufferSize);
  PutAt(bufferStart_, pending.data(), pending.size());
}

int32_t TCompoundStream::Write(const void* data, int32_t count) {
  if (count <= 0) return 0;
  if (closed_ || owner_.committed_) {
    throw EStorageError(STG_E_REVERTED, u"The stream \"" + name_ + u"\" is closed");
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (pos_ != bufferStart_ + static_cast<int64_t>(buffer_.size()) ||
      buffer_.size() + static_cast<size_t>(count) > kBufferSize) {
    Flush();
    bufferStart_ = pos_;
  }
  if (static_cast<size_t>(count) > kBufferSize) {
    PutAt(pos_, bytes, static_cast<size_t>(count));
  } else {
    buffer_.insert(buffer_.end(), bytes, bytes + count);
  }
  pos_ += count;
  size_ = std::max(size_, pos_);
  return count;
}

int32_t TCompoundStream::Read(void* data, int32_t count) {
  if (count <= 0 || pos_ >= size_) return 0;
  Flush();
  const int64_t n = std::min<int64_t>(count, size_ - pos_);
  const int64_t offset = int64_t(kSector) * (int64_t(firstSector_) + 1) + pos_;
  int64_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(owner_.file_->Handle(), static_cast<uint8_t*>(data) + done, static_cast<size_t>(n - done),
                              offset + done);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw EStorageError(STG_E_UNSPECIFIED, u"Cannot read the compound file: " + Utf8ToWide(std::strerror(errno)));
    if (r == 0) {  // bytes never written (a gap) read as zeros
      std::memset(static_cast<uint8_t*>(data) + done, 0, static_cast<size_t>(n - done));
      break;
    }
    done += r;
  }
  pos_ += n;
  return static_cast<int32_t>(n);
}

int64_t TCompoundStream::Seek(int64_t offset, int origin) {
  int64_t target;
  switch (origin) {
    case soBeginning:
      target = offset;
      break;
    case soCurrent:
      target = pos_ + offset;
      break;
    case soEnd:
      target = size_ + offset;
      break;
    default:
      throw EStreamError("Invalid seek origin " + std::to_string(origin));
  }
  if (target < 0) throw EStreamError("Seek before the start of a stream");
  pos_ = target;
  return pos_;
}

void TCompoundStream::SetSize(int64_t newSize) {
  if (newSize < 0) throw EStreamError("Negative stream size");
  if (closed_ && newSize > size_) throw EStorageError(STG_E_REVERTED, u"The stream \"" + name_ + u"\" is closed");
  Flush();
  size_ = newSize;
  if (pos_ > size_) pos_ = size_;
}

}  // namespace dozo
