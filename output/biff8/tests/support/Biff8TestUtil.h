#pragma once
// Shared by the workbook tests: a scratch folder, the workbook's stream bytes, and running the
// independent readers.
#include <cstdint>
#include <string>
#include <vector>

#include "Biff8_writer.h"

namespace dozo::test {

// A fresh folder removed again by the destructor.
class TScratchFolder {
 public:
  TScratchFolder();
  ~TScratchFolder();
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The "Workbook" stream the writer builds, written into memory.
std::vector<uint8_t> WorkbookBytes(TBIFF8_writer& writer);
std::string ReadFileText(const std::string& path);
std::vector<uint8_t> ReadFileBytes(const std::string& path);
// Standard output (and error) of a shell command.
std::string RunCommand(const std::string& command);
// Debian's interpreter (its modules are not on the pyenv one) with the module importable.
bool HavePythonModule(const std::string& module);
std::string PythonCommand();
// A file of tests/data.
std::string TestDataFile(const std::string& name);

}  // namespace dozo::test
