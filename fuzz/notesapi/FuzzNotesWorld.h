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
  const std::string dir = (std::filesystem::temp_directory_path() /
                           (std::string(name) + "-" + std::to_string(::getpid())))
                              .string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  nsf::FixtureBuilder(dir).Build(description);
  NotesWorld::SetProgramDirectory(dir);
  if (NotesInit() != 0) std::abort();
  return dir;
}

}  // namespace dozo::fuzz
