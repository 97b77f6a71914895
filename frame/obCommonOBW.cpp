#include "obCommonOBW.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "RtlStrUtils.h"
#include "RtlTempFolder.h"
#include "SRF_DB.h"
#include "XmlDom.h"
#include "ZipArchive.h"

namespace dozo {
namespace {

bool CompletePath(const TXmlNode& element, const std::vector<WideString>& path, size_t depth,
                  const WideString& attributeName, WideString& value) {
  if (depth == path.size()) return element.TryGetAttribute(attributeName, value);
  for (TXmlNode child = element.FirstChildElement(); child; child = child.NextSiblingElement()) {
    if (child.Name() != path[depth]) continue;
    if (CompletePath(child, path, depth + 1, attributeName, value)) return true;
  }
  return false;
}

}  // namespace

WideString PathAttribute(const TXmlDocument* model, const std::vector<WideString>& path,
                         const WideString& attributeName) {
  if (!model || path.empty() || path[0].empty() || attributeName.empty()) return {};
  const TXmlNode root = model->DocumentElement();
  if (!root || !SameText(root.Name(), path[0])) return {};
  WideString value;
  return CompletePath(root, path, 1, attributeName, value) ? value : WideString();
}

int ReportPageKind(const TXmlDocument* model) {
  static const WideString kPageType = u"pagetype";
  if (SameText(PathAttribute(model, {u"LAYOUT", u"REPORT", u"PAGELAYOUT"}, kPageType), u"FR3")) return 3;
  const WideString page = PathAttribute(model, {u"LAYOUT", u"REPORT", u"PAGELAYOUT", u"PAGE"}, kPageType);
  if (SameText(page, u"REPORT")) return 2;
  if (SameText(page, u"GRID")) return 1;
  return 0;
}

bool AddStreamToPackage(const AnsiString& entryName, TZipArchive* zip, TStream* stream) {
  if (entryName.empty() || !zip || !stream || !zip->IsOpen()) return false;
  const int64_t size = stream->Size();
  if (size < 0 || uint64_t(size) > zip->MaxEntryBytes()) return false;
  std::string bytes(size_t(size), '\0');
  stream->Seek(0, soFromBeginning);
  int64_t done = 0;
  while (done < size) {
    const int32_t got = stream->Read(bytes.data() + done, int32_t(std::min<int64_t>(size - done, 1 << 30)));
    if (got <= 0) return false;
    done += got;
  }
  try {
    zip->AddBuffer(entryName, std::move(bytes), true);
    zip->Commit();
  } catch (const EZipError&) {
    return false;
  }
  return zip->Find(entryName, false, false) >= 0;
}

bool AddDataSetToPackage(const WideString& name, TDataSet* dataSet, TZipArchive* zip) {
  if (!zip || !dataSet) return false;
  TMemoryStream stream;
  SRF_DB::ExportDataSetToStream(*dataSet, stream, 2);
  // Zip entry names separate folders with "/".
  return AddStreamToPackage("__report__/" + WideToUtf8(name) + ".dozo", zip, &stream);
}

AnsiString MakeTempFileName(const AnsiString& extension) {
  std::string folder;
  // Our own folder rather than the shared one: a name that is only reserved, not created, must
  // not be one that another user can take first.
  if (!TryPrivateTempFolder(folder)) return {};
  for (unsigned n = 1; n <= 0xFFFF; ++n) {
    char part[16];
    std::snprintf(part, sizeof part, "OBD%X.TMP", n);
    AnsiString name = folder + "/" + part;
    if (!extension.empty()) name = ChangeFileExt(name, extension);
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0) return name;
  }
  return {};
}

}  // namespace dozo
