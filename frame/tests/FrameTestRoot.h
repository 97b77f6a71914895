#pragma once

// A frame test's own folders: settings, the private temp folder and documents under one root
// per test process, so that parallel test processes never see each other's files.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "KelvraImpl.h"
#include "RtlRegistry.h"
#include "RtlTempFolder.h"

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

}  // namespace dozo::test
