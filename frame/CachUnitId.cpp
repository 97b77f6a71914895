#include "CachUnitId.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "OB_Util.h"
#include "RtlNumbers.h"
#include "RtlStrUtils.h"

namespace dozo {

namespace {

std::atomic<int> gNextFileNumber{12345};

bool IsHttp(const AnsiString& url) {
  const size_t colon = url.find(':');
  return colon != std::string::npos && LowerCase(url.substr(0, colon)).find("http") != std::string::npos;
}

AnsiString KnownExtension(const AnsiString& key) {
  static const char* const known[] = {".htm", ".html", ".gif", ".jpg", ".png", ".bmp", ".txt", ".jpeg"};
  const AnsiString tail = key.size() > 6 ? key.substr(key.size() - 6) : key;
  const size_t dot = tail.rfind('.');
  if (dot == std::string::npos) return {};
  const AnsiString ext = tail.substr(dot, 10);
  for (const char* k : known)
    if (ext == k) return ext;
  return {};
}

}  // namespace

TDiskCache::TDiskCache(const std::string& folder) : folder_(folder) {
  if (folder_.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
}

AnsiString TDiskCache::NormalizeKey(const AnsiString& url) {
  AnsiString key = LowerCase(url);
  size_t p = key.find("https://");
  if (p == std::string::npos) p = key.find("http://");
  if (p != std::string::npos) key.erase(0, p + 7);
  if (key.rfind("www.", 0) == 0) key.erase(0, 4);
  return key;
}

int TDiskCache::Find(const AnsiString& key) const {
  for (size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i] == key) return static_cast<int>(i);
  return -1;
}

void TDiskCache::Delete(size_t index) {
  std::error_code ec;
  std::filesystem::remove(folder_ + fileNames_[index], ec);
  keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(index));
  kinds_.erase(kinds_.begin() + static_cast<std::ptrdiff_t>(index));
  fileNames_.erase(fileNames_.begin() + static_cast<std::ptrdiff_t>(index));
}

void TDiskCache::Store(const AnsiString& url, int kind, std::string& fileName, bool hidden) {
  if (!IsHttp(url)) return;
  fileName.clear();
  if (folder_.empty()) return;  // no temp folder: nothing is cached (never the current folder)
  AnsiString key = NormalizeKey(url);
  const int found = Find(key);
  AnsiString name;
  if (found >= 0) {
    name = fileNames_[static_cast<size_t>(found)];
  } else {
    name = "m" + std::to_string(gNextFileNumber++) + KnownExtension(key);
    if (hidden) key += "*";
    kinds_.push_back(std::to_string(kind));
    keys_.push_back(key);
    fileNames_.push_back(name);
    while (keys_.size() > MaxEntries) Delete(0);
  }
  fileName = folder_ + name;
}

bool TDiskCache::Lookup(const AnsiString& url, std::string& fileName, int& kind) const {
  const int found = Find(NormalizeKey(url));
  fileName.clear();
  kind = 0;
  if (found < 0) return false;
  fileName = folder_ + fileNames_[static_cast<size_t>(found)];
  kind = StrToIntDef(kinds_[static_cast<size_t>(found)], 0);
  return true;
}

void TDiskCache::Remove(const AnsiString& url) {
  const int found = Find(NormalizeKey(url));
  if (found >= 0) Delete(static_cast<size_t>(found));
}

std::string CacheFolder() {
  const std::string temp = WideToUtf8(GetTempDir());
  return temp.empty() ? std::string() : temp + "OBCache/";
}

}  // namespace dozo
