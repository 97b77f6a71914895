// Arbitrary bytes as a zip archive, through the archive layer and the zip tools: opening,
// listing, unpacking into memory, into an XML model, to a temporary file and into a folder all
// either work or fail cleanly, with entry sizes capped.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "XmlDom.h"
#include "ZipArchive.h"
#include "uAlert.h"
#include "qelZipTools.h"

using namespace dozo;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = (fs::temp_directory_path() / ("fuzz-zip-" + std::to_string(::getpid()))).string();
  AlertLoggingOn = false;
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir + "/out", ec);
  const std::string file = dir + "/in.zip";
  {
    std::ofstream(file, std::ios::binary) << std::string(reinterpret_cast<const char*>(data), size);
  }
  TZipArchive zip;
  if (!OpenZip(zip, file)) return 0;
  zip.SetMaxEntryBytes(1u << 20);
  (void)FindZipEntryByExt(zip, "xml");
  const int count = std::min(zip.Count(), 16);
  for (int i = 0; i < count; ++i) {
    try {
      TZipEntry e = zip.Entry(i);
      (void)FindZipEntry(zip, e.Name);
      (void)zip.Read(i);
    } catch (const EZipError&) {
    }
    TXmlDocument doc;
    doc.SetMaxInputSize(1u << 20);
    (void)LoadZipEntryXml(zip, i, doc);
    const AnsiString temp = ExtractZipEntryToTemp(zip, i, "fz");
    if (!temp.empty()) ::unlink(temp.c_str());
    try {
      const std::string written = zip.ExtractToFolder(i, dir + "/out");
      // Only the entry's base name, inside the folder.
      if (fs::path(written).parent_path() != fs::path(dir + "/out")) __builtin_trap();
    } catch (const EZipError&) {
    }
  }
  return 0;
}
