#include "RtlFileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "RtlExceptions.h"
#include "RtlStrings.h"
#include "RtlTempFolder.h"

namespace dozo {
namespace {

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

WideString Reason(int err) { return Utf8ToWide(std::strerror(err)); }

}  // namespace

std::string ReplacingTempPrefix(const std::string& target) {
  std::string folder, name;
  SplitPath(target, folder, name);
  return "." + name + ".";
}

size_t SweepReplacingTemps(const std::string& target) {
  std::string folder, name;
  SplitPath(target, folder, name);
  return SweepAbandonedTempFiles(folder, "." + name + ".", ".tmp");
}

TReplacingFile::TReplacingFile(const std::string& target) : target_(target) {
  std::string folder, name;
  SplitPath(target, folder, name);
  SweepAbandonedTempFiles(folder, "." + name + ".", ".tmp");
  const int fd = CreateUniqueFile(folder, "." + name + ".", ".tmp", temp_);
  if (fd < 0) {
    const int err = errno;
    throw EFCreateError(u"Cannot create file \"" + Utf8ToWide(target) + u"\". " + Reason(err));
  }
  ::close(fd);
  try {
    stream_ = std::make_unique<TFileStream>(Utf8ToWide(temp_), fmOpenReadWrite | fmShareExclusive);
  } catch (...) {
    ::unlink(temp_.c_str());
    throw;
  }
}

TReplacingFile::~TReplacingFile() {
  stream_.reset();
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

void TReplacingFile::Commit() {
  const int fd = stream_->Handle();
  struct stat st {};
  mode_t mode;
  if (::stat(target_.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  (void)::fchmod(fd, mode);
  if (::fsync(fd) != 0) {
    const int err = errno;
    throw EWriteError(u"Cannot write file \"" + Utf8ToWide(target_) + u"\". " + Reason(err));
  }
  stream_.reset();
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    const int err = errno;
    throw EFCreateError(u"Cannot create file \"" + Utf8ToWide(target_) + u"\". " + Reason(err));
  }
  temp_.clear();
  // The rename itself reaches the disk with its folder.
  std::string folder, name;
  SplitPath(target_, folder, name);
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    (void)::fsync(dfd);
    ::close(dfd);
  }
}

void ReplaceFileContents(const std::string& target, std::string_view bytes) {
  TReplacingFile file(target);
  for (size_t done = 0; done < bytes.size();) {
    const size_t n = std::min<size_t>(bytes.size() - done, INT_MAX);
    file.Stream().WriteBuffer(bytes.data() + done, static_cast<int32_t>(n));
    done += n;
  }
  file.Commit();
}

}  // namespace dozo
