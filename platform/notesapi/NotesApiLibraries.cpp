// Libraries by name: only what this process registered resolves, so a library name read from a
// settings file never makes code from disk run.
#include <algorithm>
#include <map>
#include <mutex>

#include "NotesApi.h"
#include "NotesApiInternal.h"
#include "NotesEditorFilters.h"

namespace dozo {
using namespace nsf;

namespace {

struct LibraryObject : HandleObject {
  void* entry = nullptr;
};

struct Registry {
  std::mutex m;
  std::map<std::string, void*> libraries;  // key: LibraryKey of the name
};

Registry& TheRegistry() {
  static Registry r;
  return r;
}

std::string LibraryKey(std::string_view name) {
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::string key(name);
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  if (key.size() > 4 && key.compare(key.size() - 4, 4, ".DLL") == 0) key.resize(key.size() - 4);
  return key;
}

}  // namespace

void OSRegisterLibrary(const char* name, void* entry) {
  if (!name || !*name) return;
  auto& r = TheRegistry();
  std::lock_guard lock(r.m);
  r.libraries[LibraryKey(name)] = entry;
}

void OSUnregisterLibrary(const char* name) {
  if (!name) return;
  auto& r = TheRegistry();
  std::lock_guard lock(r.m);
  r.libraries.erase(LibraryKey(name));
}

STATUS OSLoadLibrary(const char* name, uint32_t, DHANDLE* module, void** entry) {
  NSF_REQUIRE_THREAD();
  if (!name || !module) return nerr::BadArgument;
  *module = NULLHANDLE;
  if (entry) *entry = nullptr;
  RegisterStandardEditorFilters();
  auto lib = std::make_shared<LibraryObject>();
  {
    auto& r = TheRegistry();
    std::lock_guard lock(r.m);
    auto it = r.libraries.find(LibraryKey(name));
    if (it == r.libraries.end()) return nerr::LibraryNotFound;
    lib->entry = it->second;
  }
  if (STATUS s = AddHandle(lib, false, module)) return s;
  if (entry) *entry = lib->entry;
  return 0;
}

STATUS OSFreeLibrary(DHANDLE module) {
  NSF_REQUIRE_THREAD();
  if (!Get<LibraryObject>(module)) return nerr::InvalidHandle;
  RemoveHandle(module);
  return 0;
}

}  // namespace dozo
