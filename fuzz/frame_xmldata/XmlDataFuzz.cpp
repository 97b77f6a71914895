// XML data files from disk, packages and the network: any bytes load or fail with an exception
// of the system's own, never crash, and a failed load leaves the process's date format as it was.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "DbMemDataSet.h"
#include "QELXML.h"
#include "RtlFormatSettings.h"
#include "RtlServices.h"
#include "RtlTempFolder.h"
#include "Util_XML.h"

using namespace dozo;

namespace {
class TFuzzDoc : public TQELXMLDoc {
 public:
  using TQELXMLDoc::TQELXMLDoc;
  int32_t height = 17;
  int32_t GetRowHeight() override { return height; }
  void SetRowHeight(int32_t h) override { height = h; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = [] {
    SetDialogs(std::make_shared<TRecordingDialogService>());
    // The input is written and read once per run: on the memory file system when there is one.
    if (::access("/dev/shm", W_OK) == 0) {
      static const std::string base = "/dev/shm/fuzz-xmldata-" + std::to_string(::getpid());
      std::filesystem::create_directories(base);
      OverridePrivateTempBase(base);
      std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(base, ec);
      });
    }
    return PrivateTempFolder() + "/fuzz-xmldata-" + std::to_string(::getpid()) + ".obwd";
  }();
  static const TFormatSettings format = DefaultFormatSettings();
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  XmlAttrBase64 = false;
  TMemoryDataSet table;
  auto doc = CreateDocument<TFuzzDoc>(nullptr, uint8_t(1));
  doc->MaxCells = 2'000'000;
  bool failed = false;
  try {
    doc->OpenXMLData(Utf8ToWide(file), nullptr, &table);
  } catch (const Exception&) {
    failed = true;
  }
  if (failed && DefaultFormatSettings().ShortDateFormat != format.ShortDateFormat) __builtin_trap();
  if (!failed && doc->RowCount != (table.Active() ? table.RecordCount() : 0)) __builtin_trap();
  SetDefaultFormatSettings(format);
  XmlAttrBase64 = false;
  return 0;
}
