// A world for the notes fuzz targets: built once per process in a folder of its own.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "NotesApi.h"
#include "NotesFixture.h"
#include "NotesWorld.h"

namespace dozo::fuzz {

// Builds the description in a fresh program folder, makes it the world and initialises the
// interface. Returns the program folder.
inline std::string StartNotesWorld(const char* name, const nlohmann::ordered_json& description) {
  // Every input writes the database: in memory when the system has a memory file system, so a
  // run is not held up by the disk.
  const std::filesystem::path base =
      ::access("/dev/shm", W_OK) == 0 ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
  const std::string dir = (base / (std::string(name) + "-" + std::to_string(::getpid()))).string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  nsf::FixtureBuilder(dir).Build(description);
  NotesWorld::SetProgramDirectory(dir);
  if (NotesInit() != 0) std::abort();
  static std::string removed = dir;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(removed, ec);
  });
  return dir;
}

}  // namespace dozo::fuzz
