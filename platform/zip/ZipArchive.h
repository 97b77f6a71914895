#pragma once
// Zip archives: the operations the packaging, cache and translation code use, over libzip.
//
// Changes (add, replace, delete) are pending until Commit, which writes the archive to a
// temporary file and renames it over the old one, so a failed write leaves the old archive as it
// was. Entry names are 8-bit text (UTF-8 on this platform) with "/" between folders.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <utility>

#include "RtlExceptions.h"

struct zip;

namespace dozo {

DOZO_DECLARE_EXCEPTION(EZipError, Exception);

struct TZipEntry {
  std::string Name;         // as stored, folders included
  uint64_t Size = 0;        // unpacked
  uint64_t CompressedSize = 0;
  bool IsFolder = false;    // the name ends with "/"
  bool Encrypted = false;
};

class TZipArchive {
 public:
  // Entries read into memory or to a file are capped: larger ones raise EZipError.
  static constexpr uint64_t kDefaultMaxEntryBytes = 256ull * 1024 * 1024;

  TZipArchive() = default;
  ~TZipArchive();
  TZipArchive(const TZipArchive&) = delete;
  TZipArchive& operator=(const TZipArchive&) = delete;

  // Opens an archive for reading and changing. With create, a missing file is a new empty
  // archive (written by the first Commit). Raises EZipError when the file is not a zip archive
  // or cannot be read (a 0-byte file is not an archive).
  void Open(const std::string& fileName, bool create = false);
  // Forgets pending changes and closes.
  void Close();
  bool IsOpen() const { return za_ != nullptr; }
  const std::string& FileName() const { return fileName_; }

  // Pass phrase: decrypts encrypted entries, and entries added while it is set are encrypted
  // (AES-256). Empty: none. Takes effect for entries added and read afterwards.
  void SetPassword(const std::string& passPhrase);
  // Progress of unpacking an entry and of Commit, in percent (0..100). An exception thrown by
  // the handler cancels: the unpacking or the write stops, nothing of a cancelled write reaches
  // the file, and the exception reaches the caller as it was thrown.
  using TProgress = std::function<void(int percent)>;
  void SetOnProgress(TProgress handler) { onProgress_ = std::move(handler); }
  uint64_t MaxEntryBytes() const { return maxEntryBytes_; }
  void SetMaxEntryBytes(uint64_t bytes) { maxEntryBytes_ = bytes; }

  int Count() const;
  TZipEntry Entry(int index) const;
  // The first entry whose name equals name (ignoreCase: without regard to case); withoutFolder
  // compares only the part after the last "/" or "\" of the stored name. -1 when none.
  int Find(const std::string& name, bool ignoreCase = true, bool withoutFolder = true) const;

  // Unpacks an entry. Raises EZipError for a bad index, a wrong or missing pass phrase, damaged
  // data, or an entry over MaxEntryBytes.
  std::string Read(int index) const;
  // Calls sink with the unpacked bytes piece by piece; returns the number of bytes.
  uint64_t Extract(int index, const std::function<void(const char*, size_t)>& sink) const;
  uint64_t ExtractTo(int index, std::ostream& out) const;
  uint64_t ExtractToFd(int index, int fd) const;
  // Writes the entry into folder under its base name only (see SafeEntryBaseName); an existing
  // file of that name is replaced. Returns the path written. Raises EZipError for a name that
  // cannot be used.
  std::string ExtractToFolder(int index, const std::string& folder) const;

  // Pending changes. With replace, an entry of the same name (exact) is replaced; without, a
  // second entry of that name raises EZipError.
  void AddFile(const std::string& entryName, const std::string& sourceFile, bool replace = true);
  void AddBuffer(const std::string& entryName, std::string bytes, bool replace = true);
  // An entry deflated at a chosen level (1 fastest .. 9 smallest).
  void AddFileAtLevel(const std::string& entryName, const std::string& sourceFile, int level);
  void Delete(int index);
  // Writes the pending changes and reopens the archive. An archive left without entries is
  // removed from disk (the archive stays open, empty). Raises EZipError on failure, after
  // which the old file is unchanged and the archive open without the changes.
  void Commit();

  // The part of an entry name after its last "/" or "\", or the empty text when that part
  // cannot be a file name (empty, ".", "..", or holding a NUL).
  static std::string SafeEntryBaseName(const std::string& entryName);

 private:
  void CheckOpen() const;
  void CheckIndex(int index) const;
  void Reopen(bool create);

  ::zip* za_ = nullptr;
  std::string fileName_;
  std::string password_;
  uint64_t maxEntryBytes_ = kDefaultMaxEntryBytes;
  TProgress onProgress_;
};

// Case-insensitive comparison of entry names (ASCII fast path, Unicode case folding otherwise).
bool ZipNamesEqualIgnoreCase(const std::string& a, const std::string& b);

}  // namespace dozo
