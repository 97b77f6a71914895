#pragma once

// A frame test's own folders: settings, the private temp folder and documents under one root
// per test process, so that parallel test processes never see each other's files.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "KelvraImpl.h"
#include "RtlRegistry.h"
#include "RtlTempFolder.h"
#include "SRF_Writer.h"

namespace dozo::test {

struct TFrameTestRoot {
  std::filesystem::path root;

  explicit TFrameTestRoot(const std::string& name)
      : root(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {}

  // Makes the folders and points the settings and the private temp folder at them.
  void Enter() const {
    std::filesystem::remove_all(root);
    for (const char* sub : {"settings", "tmp", "docs"}) std::filesystem::create_directories(root / sub);
    OverrideSettingsFolder((root / "settings").string());
    OverridePrivateTempBase((root / "tmp").string());
  }
  // Ends the frame library while the private temp folder is still the test's, so that the
  // library's clean-up removes its cache folder and temporaries there and nowhere else; then
  // points back and removes the root.
  void Leave() const {
    ShutdownKelvraImpl();
    OverrideSettingsFolder("");
    OverridePrivateTempBase("");
    std::filesystem::remove_all(root);
  }
  std::string Doc(const std::string& name) const { return (root / "docs" / name).string(); }
};

// A small sales file: Region (North, South, East in turn), "Customer n" and Amount 100 + n.
inline std::string WriteSalesFile(const std::string& path, int rows) {
  auto w = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf16LE);
  w->AddFieldDef("Region", dzWideString);
  w->AddFieldDef("Customer", dzWideString);
  w->AddFieldDef("Amount", dzInteger);
  w->WriteHeader();
  const char16_t* regions[] = {u"North", u"South", u"East"};
  for (int r = 0; r < rows; ++r) {
    w->AddWideString(regions[r % 3]);
    w->AddWideString(u"Customer " + Utf8ToWide(std::to_string(r)));
    w->AddInteger(100 + r);
    w->PostRecord();
  }
  w->Close();
  return path;
}

}  // namespace dozo::test
