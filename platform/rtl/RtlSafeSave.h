#pragma once
// Writing a user's file so that a crash, a full disk or a second process never leaves it half
// written: the bytes go to a new file beside it (same folder, so the rename stays on one file
// system), are flushed to disk, and the new file is renamed over the old one.
#include <string>
#include <string_view>

namespace dozo {

// Replaces fileName with bytes as described above; the folder is created when missing (0700).
// The new file gets mode 0600. Raises EInOutError naming the file when any step fails; the old
// file is then unchanged and no temporary file is left.
void SaveFileAtomically(const std::string& fileName, std::string_view bytes);

// Reads a whole file of at most maxSize bytes. False when it does not exist; raises EInOutError
// naming the file when it cannot be read or is larger.
bool ReadWholeFile(const std::string& fileName, size_t maxSize, std::string& bytes);

// An exclusive advisory lock on "<fileName>.lock" that serialises read-modify-write of fileName
// between processes (and threads). Released by the destructor.
class TFileLock {
 public:
  explicit TFileLock(const std::string& fileName);
  ~TFileLock();
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace dozo
