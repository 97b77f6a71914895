#include "qelFileTools.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "RtlDateTime.h"
#include "RtlExceptions.h"
#include "RtlStrUtils.h"
#include "RtlTempFolder.h"

namespace dozo {

int FileRetryTimeoutMs = 2000;

namespace {

int CopyWhole(const AnsiString& from, const AnsiString& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  struct stat st {};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    int err = errno ? errno : EINVAL;
    ::close(in);
    return err;
  }
  std::string dir = ExtractFileDir(to);
  std::string tmp;
  const AnsiString prefix = AnsiString(".").append(ExtractFileName(to)).append(".");
  SweepAbandonedTempFiles(dir.empty() ? "." : dir, prefix, ".part");
  int out = CreateUniqueFile(dir.empty() ? "." : dir, prefix, ".part", tmp);
  if (out < 0) {
    int err = errno;
    ::close(in);
    return err;
  }
  char buf[65536];
  int err = 0;
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      break;
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        err = errno;
        break;
      }
      done += w;
    }
    if (err) break;
  }
  ::close(in);
  if (!err) (void)::fchmod(out, st.st_mode & 0777);
  if (!err && ::fsync(out) != 0) err = errno;
  if (::close(out) != 0 && !err) err = errno;
  if (!err && ::rename(tmp.c_str(), to.c_str()) != 0) err = errno;
  if (err) ::unlink(tmp.c_str());
  return err;
}

class TRealEnv : public IFileRetryEnv {
 public:
  int Rename(const AnsiString& from, const AnsiString& to) override {
    // The platform's rename never replaced an existing file; neither does ours.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }
  int Copy(const AnsiString& from, const AnsiString& to) override { return CopyWhole(from, to); }
  int64_t NowMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void SleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

std::mutex gEnvMutex;
std::shared_ptr<IFileRetryEnv> gEnv;

std::shared_ptr<IFileRetryEnv> Env() {
  std::lock_guard<std::mutex> lock(gEnvMutex);
  if (!gEnv) gEnv = std::make_shared<TRealEnv>();
  return gEnv;
}

template <class Op>
bool WithRetry(Op op) {
  auto env = Env();
  const int64_t start = env->NowMs();
  for (;;) {
    int err = op(*env);
    if (err == 0) return true;
    if (!IsSharingViolation(err)) return false;
    if (env->NowMs() - start > FileRetryTimeoutMs) return false;
    env->SleepMs(kFileRetryPauseMs);
  }
}

// The folder and the prefix of a temp name: a leading separator of the prefix is ours.
AnsiString StripSeparator(const AnsiString& prefix) {
  return (!prefix.empty() && (prefix[0] == '\\' || prefix[0] == '/')) ? prefix.substr(1) : prefix;
}

bool Exists(const AnsiString& name) {
  struct stat st {};
  return ::lstat(name.c_str(), &st) == 0;
}

}  // namespace

void SetFileRetryEnv(std::shared_ptr<IFileRetryEnv> env) {
  std::lock_guard<std::mutex> lock(gEnvMutex);
  gEnv = std::move(env);
}

bool IsSharingViolation(int error) { return error == EBUSY || error == ETXTBSY; }

AnsiString GetTempFolder() { return PrivateTempFolder() + "/"; }

bool ProbeCreateFile(const AnsiString& fileName, bool keep) {
  if (fileName.empty()) return false;
  int fd = CreateFileExclusive(fileName, 0666);
  if (fd >= 0) {
    ::close(fd);
    if (!keep) ::unlink(fileName.c_str());
    return true;
  }
  if (errno != EEXIST) return false;
  // Something is there already: it stays as it is; say whether it could be written.
  fd = ::open(fileName.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return regular;
}

namespace {
AnsiString TempBase(const AnsiString& prefix) {
  std::string folder;
  if (!TryPrivateTempFolder(folder)) return {};
  return folder + "/" + StripSeparator(prefix) + std::to_string(SecondOf(Now()));
}
}  // namespace

AnsiString CreateUniqueTempFile(const AnsiString& prefix, const AnsiString& extension) {
  AnsiString base = TempBase(prefix);
  if (base.empty()) return {};
  for (int n = 0; n < 1000000; ++n) {
    AnsiString name = base + std::to_string(n) + extension;
    if (Exists(name)) continue;
    return ProbeCreateFile(name, false) ? name : AnsiString();
  }
  return {};
}

int CreateUniqueTempFileExclusive(const AnsiString& prefix, const AnsiString& extension, AnsiString& fileName) {
  fileName.clear();
  AnsiString base = TempBase(prefix);
  if (base.empty()) return -1;
  for (int n = 0; n < 1000000; ++n) {
    AnsiString name = base + std::to_string(n) + extension;
    int fd = CreateFileExclusive(name);
    if (fd >= 0) {
      fileName = name;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

AnsiString NewTempFileName() { return CreateUniqueTempFile("~OBW", ".TMP"); }

AnsiString NewTempFileNameExt(const AnsiString& extension) {
  std::string name;
  int fd = CreateUniqueFile("", "OBI", ".tmp", name);
  if (fd < 0) return {};
  ::close(fd);
  ::unlink(name.c_str());
  return ChangeFileExt(name, extension);
}

AnsiString GetTempFileNameIn(const AnsiString& prefix, const AnsiString& folder) {
  std::string name;
  int fd = CreateUniqueFile(folder, prefix, ".tmp", name);
  if (fd < 0) return {};
  ::close(fd);
  return name;
}

AnsiString ExtractFileExtNoDot(const AnsiString& fileName) {
  AnsiString ext = ExtractFileExt(fileName);
  return ext.empty() ? ext : ext.substr(1);
}

void ForceDeleteFile(const AnsiString& fileName) {
  struct stat st {};
  if (fileName.empty() || ::lstat(fileName.c_str(), &st) != 0) return;
  if (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) (void)::chmod(fileName.c_str(), (st.st_mode & 07777) | S_IWUSR);
  (void)::unlink(fileName.c_str());
}

void DeleteFilesInTree(const AnsiString& folder) {
  std::vector<AnsiString> pending{folder};
  while (!pending.empty()) {
    AnsiString dir = pending.back();
    pending.pop_back();
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) continue;
    std::vector<AnsiString> subfolders;
    while (dirent* e = ::readdir(d)) {
      if (e->d_name[0] == '.') continue;  // ".", ".." and hidden names
      AnsiString path = dir + e->d_name;
      struct stat st {};
      if (::lstat(path.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode))
        subfolders.push_back(path + "/");
      else
        ForceDeleteFile(path);
    }
    ::closedir(d);
    pending.insert(pending.end(), subfolders.rbegin(), subfolders.rend());
  }
}

bool RenameFileRetry(const AnsiString& oldName, const AnsiString& newName) {
  return WithRetry([&](IFileRetryEnv& env) { return env.Rename(oldName, newName); });
}

bool CopyFileRetry(const AnsiString& source, const AnsiString& target) {
  return WithRetry([&](IFileRetryEnv& env) { return env.Copy(source, target); });
}

AnsiString GetDocumentsFolder() {
  struct stat st {};
  if (const char* x = std::getenv("XDG_DOCUMENTS_DIR"); x && x[0] == '/' && ::stat(x, &st) == 0 && S_ISDIR(st.st_mode))
    return x;
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    AnsiString docs = AnsiString(home) + "/Documents";
    if (::stat(docs.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return docs;
  }
  char cwd[4096];
  return ::getcwd(cwd, sizeof cwd) ? AnsiString(cwd) : AnsiString(".");
}

}  // namespace dozo
