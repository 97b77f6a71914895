#pragma once
// A started client runtime for the notes fuzz targets: a private world holding nothing but its
// notes.ini, removed when the process ends.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Class_LotusNotes.h"
#include "NotesWorld.h"

namespace dozo::fuzz {

inline void StartFuzzNotesRuntime(const char* prefix) {
  static std::string world;
  std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) std::abort();
  world = tmpl;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(world, ec);
  });
  std::ofstream(tmpl + "/notes.ini") << "[Notes]\nDirectory=" << tmpl << "\n";
  NotesWorld::SetProgramDirectory(tmpl);
  InitNotes();
}

}  // namespace dozo::fuzz
