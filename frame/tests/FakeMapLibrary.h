#pragma once
// Test access to the recording stand-in of the map and export libraries.
#include <dlfcn.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace dozo::test {

struct FakeMapSettings { int32_t Values[16]; };
struct FakeRecord {
  int init_calls, draw_calls, exit_calls, export_calls;
  char file_name[1024];
  void* dc;
  int32_t left, top, right, bottom;
  FakeMapSettings settings;
  char emf_files[1024], pdf_file[1024];
};

inline const char* FakeLibraryFile() { return DOZO_FAKE_MAP_LIBRARY; }

// Copies the built stand-in into folder under the name given ("mview.so", "obexport.so").
inline std::filesystem::path PlantFakeLibrary(const std::filesystem::path& folder, const std::string& name) {
  std::filesystem::create_directories(folder);
  auto to = folder / name;
  std::filesystem::copy_file(FakeLibraryFile(), to, std::filesystem::copy_options::overwrite_existing);
  return to;
}

// Which file a loaded library handle came from.
inline std::string LoadedFrom(void* handle) {
  void* sym = dlsym(handle, "InitializeMap");
  Dl_info info{};
  if (!sym || !dladdr(sym, &info) || !info.dli_fname) return {};
  return std::filesystem::weakly_canonical(info.dli_fname).string();
}

// Holds the planted library open so its record can be read after the code under test unloaded it.
class FakeLibrary {
 public:
  explicit FakeLibrary(const std::filesystem::path& file) : handle_(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (handle_) reinterpret_cast<void (*)()>(dlsym(handle_, "FakeMapReset"))();
  }
  ~FakeLibrary() { if (handle_) dlclose(handle_); }
  FakeLibrary(const FakeLibrary&) = delete;
  FakeLibrary& operator=(const FakeLibrary&) = delete;
  bool Loaded() const { return handle_ != nullptr; }
  const FakeRecord& Record() const {
    return *reinterpret_cast<const FakeRecord* (*)()>(dlsym(handle_, "FakeMapRecord"))();
  }
  void SetInitResult(int32_t result) {
    reinterpret_cast<void (*)(int32_t)>(dlsym(handle_, "FakeMapSetInitResult"))(result);
  }

 private:
  void* handle_;
};

}  // namespace dozo::test
