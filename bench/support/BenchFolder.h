#pragma once
// A fresh folder under the system temporary folder for a benchmark's files, removed with
// everything in it when the benchmark's world goes.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace dozo::bench {

class TBenchFolder {
 public:
  explicit TBenchFolder(const std::string& prefix) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
  }
  ~TBenchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TBenchFolder(const TBenchFolder&) = delete;
  TBenchFolder& operator=(const TBenchFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace dozo::bench
