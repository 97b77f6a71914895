// Arbitrary bytes as the settings file of a whole start-up: the application always comes up
// (an unreadable file only gives an alert), and saving back never loses the original bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "MorApplication.h"
#include "uAlert.h"

using namespace dozo;

namespace {
std::string ReadAll(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input writes the settings back, flushed to disk: the run's files (and the private temp
  // folder) live on the memory file system when there is one, set up once.
  static const std::string file = [] {
    const std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    static std::string dir = base + "/fuzz-settings-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir + "/config");
    ::setenv("TMPDIR", dir.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    });
    return dir + "/settings.ias";
  }();
  AlertLoggingOn = false;  // a log per run would only grow
  std::remove((file + ".unreadable").c_str());
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  } else {
    return 0;
  }
  MorApplication::FreeApplication();
  StartupMorFramework();
  TMorApplication* app = MorApplication::GetApplication();
  try {
    app->Initialize(file, {});
  } catch (const Exception&) {
    // A readable document whose content a manager refuses; the start-up reports it.
  }
  const bool unreadable = app->SettingsUnreadable();
  try {
    for (int i = 0; i < app->ManagerCount(); ++i) app->Managers(i)->SaveSettings(nullptr);
  } catch (const Exception&) {
  }
  if (unreadable && ReadAll(file + ".unreadable") != bytes) __builtin_trap();
  MorApplication::FreeApplication();
  return 0;
}
