// Arbitrary bytes as the program folder's notes.ini and notes-world.json (split at the first NUL
// byte): reading the world either succeeds or answers a status, and what it then reports is
// consistent.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "NotesApi.h"
#include "NotesWorld.h"

using namespace dozo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    std::string d = (std::filesystem::temp_directory_path() / ("fuzz-world-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(d);
    return d;
  }();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const size_t cut = bytes.find('\0');
  {
    std::ofstream(dir + "/notes.ini", std::ios::binary | std::ios::trunc) << bytes.substr(0, cut);
  }
  if (cut == std::string::npos) {
    std::filesystem::remove(dir + "/notes-world.json");
  } else {
    std::ofstream(dir + "/notes-world.json", std::ios::binary | std::ios::trunc) << bytes.substr(cut + 1);
  }
  NotesWorld::SetProgramDirectory(dir);
  if (NotesWorld::Reload() == 0) {
    (void)NotesWorld::IniValue("Directory");
    (void)NotesWorld::IniValue("MailFile");
    const std::string data = NotesWorld::DataDirectory();
    if (!data.empty() && data.back() != '/') __builtin_trap();
    (void)NotesWorld::CurrentUser();
  }
  return 0;
}
