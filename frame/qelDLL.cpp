#include "qelDLL.h"

#include <dlfcn.h>

#include <filesystem>

#include "RtlRegistry.h"
#include "RtlSystem.h"

namespace dozo {
namespace {

constexpr const char16_t* kProductKey = u"Software\\Morvane\\Vantrel Plugin";

bool EndsWithDll(const WideString& name) {
  if (name.size() < 4) return false;
  WideString tail = name.substr(name.size() - 4);
  for (auto& c : tail)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return tail == u".dll";
}

// Backslashes become "/" and runs of separators one.
WideString NormalisePath(const WideString& path) {
  WideString out;
  out.reserve(path.size());
  for (char16_t c : path) {
    if (c == u'\\') c = u'/';
    if (c == u'/' && !out.empty() && out.back() == u'/') continue;
    out.push_back(c);
  }
  return out;
}

bool IsExistingFolder(const WideString& path) {
  std::error_code ec;
  return std::filesystem::is_directory(std::filesystem::path(WideToUtf8(path)), ec);
}

}  // namespace

WideString GetInstallRoot() {
  TRegistry reg;
  reg.SetRootKey(TRootKey::HKEY_LOCAL_MACHINE);
  bool open = reg.OpenKeyReadOnly(kProductKey);
  if (!open) {
    reg.SetRootKey(TRootKey::HKEY_CURRENT_USER);
    open = reg.OpenKeyReadOnly(kProductKey);
  }
  if (!open || reg.GetDataType(u"installroot") != TRegDataType::rdString) return {};
  WideString root = NormalisePath(reg.ReadString(u"installroot"));
  if (root.empty() || root[0] != u'/' || !IsExistingFolder(root)) return {};
  return root;
}

WideString ProductLibraryPath(const WideString& name) {
  if (name.empty()) return {};
  WideString file = NormalisePath(name);
  if (EndsWithDll(file)) file = file.substr(0, file.size() - 4) + u".so";
  if (file.find(u'/') != WideString::npos) return file[0] == u'/' ? file : WideString();
  WideString root = GetInstallRoot();
  if (root.empty()) {
    root = Utf8ToWide(std::filesystem::path(WideToUtf8(ExecutableFilePath())).parent_path().string());
    if (root.empty() || root[0] != u'/') return {};
  }
  return NormalisePath(root + u"/" + file);
}

TLibHandle LoadProductLibrary(const WideString& name) {
  WideString path = ProductLibraryPath(name);
  if (path.empty()) return nullptr;
  return dlopen(WideToUtf8(path).c_str(), RTLD_NOW | RTLD_LOCAL);
}

void FreeProductLibrary(TLibHandle library) {
  if (library) dlclose(library);
}

void* GetLibraryProc(TLibHandle library, const char* name) {
  if (!library) return nullptr;
  return dlsym(library, name);
}

bool IsProductLibraryAvailable(const WideString& name) {
  TLibHandle library = LoadProductLibrary(name);
  FreeProductLibrary(library);
  return library != nullptr;
}

}  // namespace dozo
