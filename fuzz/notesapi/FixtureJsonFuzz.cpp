// Arbitrary bytes as a fixture description: the builder either builds the world or raises
// ENotesFixture (or the JSON library's error) naming what is wrong. Folders are kept inside the
// fuzzer's own folder and sizes small, so the run never writes elsewhere or for long.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "NotesFixture.h"

using namespace dozo;
using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

bool PlainName(const std::string& s) {
  return !s.empty() && s.size() < 64 &&
         std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; });
}

void Tame(json& j, int depth) {
  if (depth > 64) {
    j = nullptr;
    return;
  }
  if (j.is_object()) {
    j.erase("file");  // attachments read from anywhere
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.key() == "directory" && (!it->is_string() || !PlainName(it->get<std::string>()))) *it = "d";
      if (it.key() == "count" && it->is_number()) *it = std::clamp<int64_t>(it->get<int64_t>(), 0, 50);
      if (it.key() == "stock" && it->is_array()) *it = json::array();  // the demo world is large
      Tame(*it, depth + 1);
    }
  } else if (j.is_array()) {
    if (j.size() > 200) j.erase(j.begin() + 200, j.end());
    for (auto& e : j) Tame(e, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = (fs::temp_directory_path() / ("fuzz-fixture-" + std::to_string(::getpid()))).string();
  if (size > (1u << 18)) return 0;
  json description = json::parse(data, data + size, nullptr, false);
  if (description.is_discarded()) return 0;
  Tame(description, 0);
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  try {
    nsf::FixtureBuilder(dir).Build(description);
  } catch (const ENotesFixture&) {
  } catch (const json::exception&) {
  }
  return 0;
}
