#include "RtlSafeSave.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "RtlExceptions.h"
#include "RtlTempFolder.h"

namespace dozo {

namespace {

std::string FolderOf(const std::string& fileName) {
  std::filesystem::path p(fileName);
  std::string folder = p.parent_path().string();
  return folder.empty() ? "." : folder;
}

[[noreturn]] void Fail(const std::string& what, const std::string& fileName, int err) {
  throw EInOutError("Cannot " + what + " the file " + fileName + ": " + std::strerror(err));
}

void EnsureFolder(const std::string& folder) {
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw EInOutError("Cannot create the folder " + folder + ": " + ec.message());
  ::chmod(folder.c_str(), 0700);
}

}  // namespace

void SaveFileAtomically(const std::string& fileName, std::string_view bytes) {
  const std::string folder = FolderOf(fileName);
  EnsureFolder(folder);
  std::string temp;
  const std::string base = std::filesystem::path(fileName).filename().string();
  int fd = CreateUniqueFile(folder, "." + base + ".", ".tmp", temp);
  if (fd < 0) Fail("create a temporary file beside", fileName, errno);
  auto abandon = [&](const char* what) {
    int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    Fail(what, fileName, err);
  };
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      abandon("write");
    }
    done += size_t(n);
  }
  if (::fsync(fd) != 0) abandon("flush");
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    Fail("close", fileName, err);
  }
  if (::rename(temp.c_str(), fileName.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    Fail("replace", fileName, err);
  }
  // The rename itself reaches the disk with the folder's entry.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

bool ReadWholeFile(const std::string& fileName, size_t maxSize, std::string& bytes) {
  bytes.clear();
  int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return false;
    Fail("open", fileName, errno);
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw EInOutError("Cannot read the file " + fileName + ": not a regular file");
  }
  if (uint64_t(st.st_size) > maxSize) {
    ::close(fd);
    throw EInOutError("The file " + fileName + " is larger than " + std::to_string(maxSize) + " bytes");
  }
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      Fail("read", fileName, err);
    }
    if (n == 0) break;
    bytes.append(buf, size_t(n));
    if (bytes.size() > maxSize) {  // grew while we read it
      ::close(fd);
      throw EInOutError("The file " + fileName + " is larger than " + std::to_string(maxSize) + " bytes");
    }
  }
  ::close(fd);
  return true;
}

TFileLock::TFileLock(const std::string& fileName) {
  EnsureFolder(FolderOf(fileName));
  const std::string lockName = fileName + ".lock";
  fd_ = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) Fail("lock", fileName, errno);
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    int err = errno;
    ::close(fd_);
    Fail("lock", fileName, err);
  }
}

TFileLock::~TFileLock() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
}

}  // namespace dozo
