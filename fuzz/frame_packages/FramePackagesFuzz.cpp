// Arbitrary bytes as a report package through the frame's type detection: the manifest, the
// layout and the data entry are read, unpacked to temporaries and checked, and every failure is
// a clean error. Nothing is left in the temp folder but registered temporaries, deleted here.
// The archive keeps the production bounds: what a small package declares or unpacks to must be
// refused by them, within the run's memory limit.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "KelvraImpl.h"
#include "RtlTempFolder.h"
#include "UiApplication.h"
#include "ZipArchive.h"
#include "uAlert.h"

using namespace dozo;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = (fs::temp_directory_path() / ("fuzz-pkg-" + std::to_string(::getpid()))).string();
  static TCommonFrame* frame = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    AlertLoggingOn = false;
    std::error_code ec;
    fs::create_directories(dir + "/tmp", ec);
    OverridePrivateTempBase(dir + "/tmp");
    EnsureUiApplication();
    StartupKelvraImpl();
    return new TCommonFrame();
  }();
  const std::string file = dir + "/in.obwr";
  {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(reinterpret_cast<const char*>(data), size);
  }
  bool linked = false;
  WideString local;
  try {
    const int type = frame->DetectDocumentType(Utf8ToWide(file), linked, local);
    if (type < 0 || type > 6) __builtin_trap();
    (void)frame->PackageHasEmptyData();
    if (!local.empty() && !fs::exists(WideToUtf8(local))) __builtin_trap();
    (void)frame->ExtractPackageEntry(u"detail.dozo");
  } catch (const Exception&) {
  }
  for (const WideString& t : FrameTempFiles()) {
    ::unlink(WideToUtf8(t).c_str());
    UnregisterFrameTempFile(t);
  }
  return 0;
}
