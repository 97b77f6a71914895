#include "RtlStreams.h"

#include "RtlFileReplace.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dozo {

namespace {

std::string SystemErrorText(int err) {
  if (err == EWOULDBLOCK) {
    // The share-mode lock is taken: say it the way users know it.
    return "The process cannot access the file because it is being used by another process.";
  }
  char buf[256];
  // GNU strerror_r returns the text (possibly not in buf).
  const char* text = strerror_r(err, buf, sizeof buf);
  std::string s = text ? text : "Unknown error";
  if (!s.empty() && s.back() != '.') s += '.';
  return s;
}

constexpr int64_t kMaxMemoryStream = std::numeric_limits<int32_t>::max();

// Fixed sizes are copied inline; readers and writers mostly move single numbers.
inline void CopyBytes(void* dst, const void* src, size_t n) {
  switch (n) {
    case 1:
      std::memcpy(dst, src, 1);
      break;
    case 2:
      std::memcpy(dst, src, 2);
      break;
    case 4:
      std::memcpy(dst, src, 4);
      break;
    case 8:
      std::memcpy(dst, src, 8);
      break;
    default:
      std::memcpy(dst, src, n);
      break;
  }
}

}  // namespace

std::string OsFileName(const WideString& fileName) {
  std::string s = WideToUtf8(fileName);
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

// ---- TStream ---------------------------------------------------------------------------------

int64_t TStream::Size() {
  const int64_t pos = Seek(0, soCurrent);
  const int64_t size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TStream::SetSize(int64_t) { throw EStreamError("Stream size cannot be changed"); }

void TStream::ReadError() { throw EReadError("Stream read error"); }
void TStream::WriteError() { throw EWriteError("Stream write error"); }

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  if (count < 0) throw EReadError("Stream read error");
  const int64_t result = count;
  constexpr int32_t kBuffer = 64 * 1024;
  std::vector<uint8_t> buf(static_cast<size_t>(std::min<int64_t>(count, kBuffer)));
  while (count > 0) {
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(count, kBuffer));
    source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    count -= n;
  }
  return result;
}

// ---- TMemoryStream ---------------------------------------------------------------------------

TMemoryStream::TMemoryStream(int64_t initialCapacity) { SetCapacity(initialCapacity); }

int32_t TMemoryStream::Read(void* buffer, int32_t count) {
  if (count <= 0 || pos_ >= size_) return 0;
  const int64_t n = std::min<int64_t>(count, size_ - pos_);
  CopyBytes(buffer, data_.data() + pos_, static_cast<size_t>(n));
  pos_ += n;
  return static_cast<int32_t>(n);
}

void TMemoryStream::Reserve(int64_t needed) {
  if (needed <= Capacity()) return;
  if (needed > kMaxMemoryStream) throw EOutOfMemory("Out of memory");
  // Grow geometrically so byte-by-byte writers stay linear.
  int64_t cap = std::max<int64_t>(needed, std::min<int64_t>(Capacity() * 2, kMaxMemoryStream));
  cap = std::max<int64_t>(cap, 256);
  data_.resize(static_cast<size_t>(std::min(cap, kMaxMemoryStream)));
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
  if (count <= 0) return 0;
  const int64_t end = pos_ + count;
  if (pos_ == size_ && end <= Capacity()) {
    // Appending within the capacity: the common case of the writers' buffers.
    CopyBytes(data_.data() + pos_, buffer, static_cast<size_t>(count));
    pos_ = size_ = end;
    return count;
  }
  if (end > Capacity()) Reserve(end);
  if (pos_ > size_) std::memset(data_.data() + size_, 0, static_cast<size_t>(pos_ - size_));
  std::memcpy(data_.data() + pos_, buffer, static_cast<size_t>(count));
  pos_ = end;
  size_ = std::max(size_, end);
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, int origin) {
  int64_t base;
  switch (origin) {
    case soBeginning:
      base = 0;
      break;
    case soCurrent:
      base = pos_;
      break;
    case soEnd:
      base = size_;
      break;
    default:
      throw EStreamError("Invalid seek origin " + std::to_string(origin));
  }
  const int64_t p = base + offset;
  if (p < 0) throw EStreamError("Invalid stream position " + std::to_string(p));
  pos_ = p;
  return pos_;
}

void TMemoryStream::SetSize(int64_t newSize) {
  if (newSize < 0) throw EStreamError("Invalid stream size " + std::to_string(newSize));
  Reserve(newSize);
  if (newSize > size_) std::memset(data_.data() + size_, 0, static_cast<size_t>(newSize - size_));
  size_ = newSize;
  if (pos_ > size_) pos_ = size_;
}

void TMemoryStream::SetCapacity(int64_t capacity) {
  if (capacity < size_) capacity = size_;
  if (capacity > kMaxMemoryStream) throw EOutOfMemory("Out of memory");
  data_.resize(static_cast<size_t>(capacity));
}

void TMemoryStream::Clear() {
  std::vector<uint8_t>().swap(data_);
  size_ = 0;
  pos_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  const int64_t n = source.Size();
  if (n > kMaxMemoryStream) throw EOutOfMemory("Out of memory");
  // Read into a fresh buffer first so a failing source leaves this stream as it was.
  std::vector<uint8_t> buf(static_cast<size_t>(n));
  if (n) source.ReadBuffer(buf.data(), static_cast<int32_t>(n));
  data_.swap(buf);
  size_ = n;
  pos_ = 0;
}

void TMemoryStream::LoadFromFile(const WideString& fileName) {
  TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(f);
}

void TMemoryStream::SaveToStream(TStream& dest) {
  if (size_) dest.WriteBuffer(data_.data(), static_cast<int32_t>(size_));
}

void TMemoryStream::SaveToFile(const WideString& fileName) {
  TReplacingFile f(OsFileName(fileName));
  SaveToStream(f.Stream());
  f.Commit();
}

// ---- TFileStream -----------------------------------------------------------------------------

TFileStream::TFileStream(const WideString& fileName, uint16_t mode) : TFileStream(fileName, mode, 0666) {}

TFileStream::TFileStream(const WideString& fileName, uint16_t mode, uint32_t rights) : fileName_(fileName) {
  const std::string path = OsFileName(fileName);
  const bool create = (mode & fmCreate) == fmCreate;
  const uint16_t share = mode & 0x00F0;
  int flags = O_CLOEXEC;
  if (create) {
    // Not O_TRUNC yet: a file locked by another opener must not be emptied before the lock test.
    flags |= O_RDWR | O_CREAT;
  } else {
    switch (mode & 0x0003) {
      case fmOpenWrite:
        flags |= O_WRONLY;
        break;
      case fmOpenReadWrite:
        flags |= O_RDWR;
        break;
      default:
        flags |= O_RDONLY;
        break;
    }
  }
  auto fail = [&](int err) {
    const WideString reason = Utf8ToWide(SystemErrorText(err));
    if (create) throw EFCreateError(u"Cannot create file \"" + fileName + u"\". " + reason);
    throw EFOpenError(u"Cannot open file \"" + fileName + u"\". " + reason);
  };
  if (path.empty()) fail(ENOENT);
  fd_ = ::open(path.c_str(), flags, static_cast<mode_t>(rights));
  if (fd_ < 0) fail(errno);
  struct stat st {};
  if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    fail(EISDIR);
  }
  int lock = 0;
  if (share == fmShareExclusive)
    lock = LOCK_EX;
  else if (share == fmShareDenyWrite || share == fmShareDenyRead)
    lock = LOCK_SH;
  if (lock && ::flock(fd_, lock | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd_);
    fd_ = -1;
    fail(err);
  }
  if (create && ::ftruncate(fd_, 0) != 0) {
    const int err = errno;
    ::close(fd_);
    fd_ = -1;
    fail(err);
  }
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

int32_t TFileStream::Read(void* buffer, int32_t count) {
  if (count <= 0) return 0;
  int32_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd_, static_cast<uint8_t*>(buffer) + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<int32_t>(n);
  }
  return done;
}

int32_t TFileStream::Write(const void* buffer, int32_t count) {
  if (count <= 0) return 0;
  int32_t done = 0;
  while (done < count) {
    const ssize_t n =
        ::write(fd_, static_cast<const uint8_t*>(buffer) + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<int32_t>(n);
  }
  return done;
}

int64_t TFileStream::Seek(int64_t offset, int origin) {
  int whence;
  switch (origin) {
    case soBeginning:
      whence = SEEK_SET;
      break;
    case soCurrent:
      whence = SEEK_CUR;
      break;
    case soEnd:
      whence = SEEK_END;
      break;
    default:
      throw EStreamError("Invalid seek origin " + std::to_string(origin));
  }
  const off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (r < 0) throw EStreamError("Invalid stream position " + std::to_string(offset));
  return r;
}

int64_t TFileStream::Size() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return TStream::Size();
  return st.st_size;
}

TReadOnlyFileMap::TReadOnlyFileMap(const TFileStream& file) {
  struct stat st {};
  if (::fstat(file.Handle(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return;
  if (static_cast<uint64_t>(st.st_size) > std::numeric_limits<size_t>::max()) return;
  const size_t n = static_cast<size_t>(st.st_size);
  void* p = ::mmap(nullptr, n, PROT_READ, MAP_SHARED, file.Handle(), 0);
  if (p == MAP_FAILED) return;
  data_ = static_cast<const uint8_t*>(p);
  size_ = n;
}

TReadOnlyFileMap::~TReadOnlyFileMap() {
  if (data_) ::munmap(const_cast<uint8_t*>(data_), size_);
}

void TFileStream::SetSize(int64_t newSize) {
  if (newSize < 0 || ::ftruncate(fd_, static_cast<off_t>(newSize)) != 0)
    throw EStreamError(u"Cannot change the size of \"" + fileName_ + u"\"");
  if (Position() > newSize) SetPosition(newSize);
}

}  // namespace dozo
