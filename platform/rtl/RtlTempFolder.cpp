#include "RtlTempFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>

#include "RtlExceptions.h"

namespace dozo {
namespace {

std::mutex gMutex;
std::string gBaseOverride;

std::string BaseFolder() {
  if (!gBaseOverride.empty()) return gBaseOverride;
  const char* t = std::getenv("TMPDIR");
  if (t && t[0] == '/') return t;  // a relative TMPDIR would depend on the current folder
  return "/tmp";
}

// Checks (and makes) the folder; an empty result with the reason in why on failure.
std::string MakeFolder(std::string& why) {
  std::string base = BaseFolder();
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string folder = base + "/dozo-" + std::to_string(::geteuid());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    why = "cannot create " + folder + ": " + std::strerror(errno);
    return {};
  }
  // Open without following a link and check what was opened, so a swapped-in link or a folder
  // of someone else is never used.
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    why = folder + " is not a directory of ours: " + std::strerror(errno);
    return {};
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  if (ok && st.st_uid != ::geteuid()) {
    why = folder + " belongs to another user";
    ok = false;
  } else if (ok && (st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
    why = "cannot make " + folder + " private: " + std::strerror(errno);
    ok = false;
  } else if (!ok) {
    why = folder + " is not a directory";
  }
  ::close(fd);
  return ok ? folder : std::string();
}

std::atomic<unsigned> gCounter{0};

}  // namespace

bool TryPrivateTempFolder(std::string& folder) {
  std::lock_guard<std::mutex> lock(gMutex);
  std::string why;
  std::string f = MakeFolder(why);
  if (f.empty()) return false;
  folder = f;
  return true;
}

std::string PrivateTempFolder() {
  std::lock_guard<std::mutex> lock(gMutex);
  std::string why;
  std::string f = MakeFolder(why);
  if (f.empty()) throw EOSError("Private temporary folder refused: " + why);
  return f;
}

void OverridePrivateTempBase(const std::string& base) {
  std::lock_guard<std::mutex> lock(gMutex);
  gBaseOverride = base;
}

int CreateFileExclusive(const std::string& fileName, int mode) {
  if (fileName.empty()) {
    errno = ENOENT;
    return -1;
  }
  return ::open(fileName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

int CreateUniqueFile(const std::string& folder, const std::string& prefix, const std::string& extension,
                     std::string& fileName) {
  fileName.clear();
  std::string dir = folder;
  if (dir.empty() && !TryPrivateTempFolder(dir)) return -1;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  static thread_local std::mt19937 rng{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char part[32];
    std::snprintf(part, sizeof part, "~P%ld~%04X", static_cast<long>(::getpid()),
                  static_cast<unsigned>((rng() ^ gCounter.fetch_add(1)) & 0xFFFF));
    std::string name = dir + "/" + prefix + part + extension;
    int fd = CreateFileExclusive(name);
    if (fd >= 0) {
      fileName = name;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

int TempFileOwner(const std::string& baseName) {
  // The last "~P<digits>~" followed by four hexadecimal digits.
  for (size_t at = baseName.rfind("~P"); at != std::string::npos; at = at ? baseName.rfind("~P", at - 1) : std::string::npos) {
    size_t p = at + 2;
    long pid = 0;
    while (p < baseName.size() && baseName[p] >= '0' && baseName[p] <= '9' && pid < 100000000) pid = pid * 10 + (baseName[p++] - '0');
    if (p == at + 2 || p >= baseName.size() || baseName[p] != '~' || p + 5 > baseName.size()) continue;
    bool hex = true;
    for (size_t i = p + 1; i < p + 5; ++i) hex = hex && std::isxdigit(static_cast<unsigned char>(baseName[i]));
    if (hex && pid > 0 && pid <= INT32_MAX) return static_cast<int>(pid);
  }
  return 0;
}

bool IsAbandonedTempFile(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const int owner = TempFileOwner(slash == std::string::npos ? path : path.substr(slash + 1));
  if (owner <= 0 || owner == ::getpid()) return false;
  if (::kill(owner, 0) == 0 || errno != ESRCH) return false;  // running (or not ours to ask)
  // A process that inherited or took over the file still holds its lock.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool free = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

size_t SweepAbandonedTempFiles(const std::string& folder, const std::string& prefix, const std::string& suffix) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return 0;
  std::string base = folder.empty() ? "." : folder;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  size_t removed = 0;
  while (dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() < prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const std::string path = base + "/" + name;
    if (IsAbandonedTempFile(path) && ::unlink(path.c_str()) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

size_t SweepPrivateTempFolder() {
  std::string folder;
  if (!TryPrivateTempFolder(folder)) return 0;
  return SweepAbandonedTempFiles(folder);
}

int OpenForAppendNoFollow(const std::string& fileName) {
  return ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

}  // namespace dozo
