#pragma once
// An export test's own folders under one root per test process (settings, the private temp
// folder, documents), and a small data file with every kind of field the data-file export meets.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "KelvraImpl.h"
#include "RtlRegistry.h"
#include "RtlTempFolder.h"
#include "SRF_Writer.h"

namespace dozo::exporttest {

struct TExportFrameRoot {
  std::filesystem::path root;
  explicit TExportFrameRoot(const std::string& name)
      : root(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {}
  void Enter() const {
    std::filesystem::remove_all(root);
    for (const char* sub : {"settings", "tmp", "docs"}) std::filesystem::create_directories(root / sub);
    OverrideSettingsFolder((root / "settings").string());
    OverridePrivateTempBase((root / "tmp").string());
  }
  // The frame library ends while the temp folder is still the test's own.
  void Leave() const {
    ShutdownKelvraImpl();
    OverrideSettingsFolder("");
    OverridePrivateTempBase("");
    std::filesystem::remove_all(root);
  }
  std::string Doc(const std::string& name) const { return (root / "docs" / name).string(); }
};

// Region (North, South, West in turn), Customer "Customer n", Amount 100 + n (null every
// seventh row), Price n × 1.25, the calculated field Twice = Amount * 2 between them, and a
// Picture blob in every other row.
inline std::string WriteMixedFile(const std::string& path, int rows) {
  auto w = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf16LE);
  w->AddFieldDef("Region", dzWideString);
  w->AddFieldDef("Customer", dzWideString);
  w->AddFieldDef("Amount", dzInteger);
  w->AddFieldDef("Twice", u"Amount * 2");
  w->AddFieldDef("Price", dzFloat);
  w->AddFieldDef("Picture", dzBinary);
  w->WriteHeader();
  const char16_t* regions[] = {u"North", u"South", u"West"};
  for (int r = 0; r < rows; ++r) {
    w->AddWideString(regions[r % 3]);
    w->AddWideString(u"Customer " + Utf8ToWide(std::to_string(r)));
    if (r % 7 == 6)
      w->AddNull();
    else
      w->AddInteger(100 + r);
    w->AddFloat(r * 1.25);
    if (r % 2 == 0) {
      TMemoryStream bytes;
      const std::string blob = "blob-" + std::to_string(r);
      bytes.WriteBuffer(blob.data(), int32_t(blob.size()));
      bytes.SetPosition(0);
      w->AddBinary(bytes, 1, true);
    } else {
      w->AddNull();
    }
    w->PostRecord();
  }
  w->Close();
  return path;
}

}  // namespace dozo::exporttest
