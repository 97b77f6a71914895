#include "Biff8TestUtil.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace dozo::test {

TScratchFolder::TScratchFolder() {
  char tmpl[] = "/tmp/biff8testXXXXXX";
  path_ = ::mkdtemp(tmpl);
}

TScratchFolder::~TScratchFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::vector<uint8_t> WorkbookBytes(TBIFF8_writer& writer) {
  TMemoryStream m;
  writer.SaveToStream(m);
  const auto* p = static_cast<const uint8_t*>(m.Memory());
  return std::vector<uint8_t>(p, p + m.Size());
}

std::string ReadFileText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  const std::string s = ReadFileText(path);
  return std::vector<uint8_t>(s.begin(), s.end());
}

std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

std::string PythonCommand() { return "/usr/bin/python3"; }

bool HavePythonModule(const std::string& module) {
  return ::access(PythonCommand().c_str(), X_OK) == 0 &&
         std::system((PythonCommand() + " -c 'import " + module + "' >/dev/null 2>&1").c_str()) == 0;
}

std::string TestDataFile(const std::string& name) {
  const char* dir = std::getenv("DOZO_TEST_DATA");
  return std::string(dir ? dir : "tests/data") + "/" + name;
}

}  // namespace dozo::test
