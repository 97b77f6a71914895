#pragma once
// The cache of fetched pages and pictures: files in one folder, indexed in memory only (a new
// process starts empty). At most 100 entries; the oldest goes first, with its file.
#include <string>
#include <vector>

#include "RtlStrings.h"

namespace dozo {

class TDiskCache {
 public:
  static constexpr size_t MaxEntries = 100;
  // folder ends with a separator; made with its parents when missing. An empty folder (no temp
  // folder) caches nothing.
  explicit TDiskCache(const std::string& folder);

  // For http and https URLs: fileName := the entry's file (a new entry when the URL is new; a
  // hidden one is never found by Lookup). Other URLs leave fileName as it was. The caller writes
  // the file.
  void Store(const AnsiString& url, int kind, std::string& fileName, bool hidden);
  // True with the entry's file and kind (0 when not a number) when the URL is cached; else
  // fileName empty and kind 0.
  bool Lookup(const AnsiString& url, std::string& fileName, int& kind) const;
  // Deletes the entry's file and the entry.
  void Remove(const AnsiString& url);

  // The key of a URL: lower case, without "http://" (or "https:/") and a leading "www.".
  static AnsiString NormalizeKey(const AnsiString& url);
  const std::string& Folder() const { return folder_; }
  size_t Count() const { return keys_.size(); }

 private:
  int Find(const AnsiString& key) const;
  void Delete(size_t index);
  std::string folder_;
  std::vector<AnsiString> keys_, kinds_, fileNames_;
};

// The process's cache folder: "OBCache/" in the private temp folder (with a trailing separator).
std::string CacheFolder();

}  // namespace dozo
