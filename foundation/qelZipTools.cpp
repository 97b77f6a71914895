#include "qelZipTools.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "RtlStrUtils.h"
#include "XmlDom.h"
#include "qelFileTools.h"
#include "qelXMLTools.h"

namespace dozo {

bool OpenZip(TZipArchive& zip, const AnsiString& fileName) {
  struct stat st {};
  if (fileName.empty() || ::stat(fileName.c_str(), &st) != 0) return false;
  try {
    zip.Open(fileName);
    return zip.Count() > 0;
  } catch (...) {
    zip.Close();
    return false;
  }
}

bool LoadZipEntryXml(TZipArchive& zip, int index, TXmlDocument& model) {
  std::string bytes;
  // A small archive can unpack to far more XML than a document may hold: the entry is refused
  // before (or while) it is unpacked instead of being read whole.
  const uint64_t cap = zip.MaxEntryBytes();
  try {
    const TZipEntry entry = zip.Entry(index);
    if (entry.Size > model.MaxInputSize()) {
      ShowXmlLoadError(EXmlStreamError(u"The zip entry \"" + Utf8ToWide(entry.Name) + u"\" holds " +
                                           Utf8ToWide(std::to_string(entry.Size)) +
                                           u" bytes of XML, more than the limit of " +
                                           Utf8ToWide(std::to_string(model.MaxInputSize())),
                                       0));
      return false;
    }
    zip.SetMaxEntryBytes(std::min<uint64_t>(cap, model.MaxInputSize()));
    bytes = zip.Read(index);
    zip.SetMaxEntryBytes(cap);
  } catch (const std::bad_alloc&) {
    zip.SetMaxEntryBytes(cap);
    ShowXmlLoadError(EOutOfMemory(u"Out of memory while unpacking a zip entry"));
    return false;
  } catch (const std::exception&) {
    zip.SetMaxEntryBytes(cap);
    return false;  // nothing unpacked
  }
  if (bytes.empty()) return false;
  model.Clear();
  try {
    model.LoadFromMemory(bytes.data(), bytes.size());
    return true;
  } catch (const std::exception& e) {
    ShowXmlLoadError(e);
    return false;
  }
}

AnsiString ExtractZipEntryToTemp(TZipArchive& zip, int index, const AnsiString& prefix) {
  AnsiString name;
  int fd = CreateUniqueTempFileExclusive(prefix, ".TMP", name);
  if (fd < 0) return {};
  uint64_t written = 0;
  try {
    written = zip.ExtractToFd(index, fd);
  } catch (...) {
    written = 0;
  }
  bool closed = ::close(fd) == 0;
  if (written == 0 || !closed) {
    ::unlink(name.c_str());
    return {};
  }
  return name;
}

int FindZipEntry(const TZipArchive& zip, const AnsiString& fileName) { return zip.Find(fileName, true, true); }

int FindZipEntryByExt(const TZipArchive& zip, const AnsiString& ext) {
  for (int i = 0; i < zip.Count(); ++i) {
    AnsiString entryExt;
    try {
      entryExt = ExtractFileExtNoDot(ExtractFileName(zip.Entry(i).Name));
    } catch (const EZipError&) {
      continue;  // deleted, not yet written
    }
    if (ZipNamesEqualIgnoreCase(entryExt, ext)) return i;
  }
  return -1;
}

bool DeleteZipEntry(TZipArchive& zip, const AnsiString& fileName) {
  int i = FindZipEntry(zip, fileName);
  if (i < 0) return false;
  zip.Delete(i);
  zip.Commit();
  return true;
}

void AddFileToZip(TZipArchive& zip, const AnsiString& fileName, const std::function<void(const AnsiString&)>& onEnd) {
  zip.AddFile(ExtractFileName(fileName), fileName, true);
  zip.Commit();
  if (onEnd) onEnd(fileName);
}

}  // namespace dozo
