#include "RtlSystem.h"

#include <dlfcn.h>
#include <pwd.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <climits>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <fstream>
#include <random>
#include <string>

#include "RtlExceptions.h"

namespace dozo {

namespace {

std::mutex gMutex;
WideString gModuleOverride, gExeOverride;

WideString UpperAscii(WideString s) {
  for (auto& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return s;
}

struct Module {
  WideString name;
  // Keys are upper-cased "TYPE\nNAME"; values own their bytes (stable addresses).
  std::map<WideString, std::shared_ptr<const std::string>> resources;
};
std::vector<Module>& Modules() {
  static std::vector<Module> modules{{u"", {}}};  // handle 1 is the main module
  return modules;
}

}  // namespace

WideString ModuleFilePath() {
  {
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gModuleOverride.empty()) return gModuleOverride;
  }
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ModuleFilePath), &info) && info.dli_fname) {
    std::string name = info.dli_fname;
    // A build split into one shared library per folder (the sanitizer test builds) is still one
    // module: the add-in's library when the process loaded it, else the executable.
    if (name.find("/libdozo_") != std::string::npos || name.rfind("libdozo_", 0) == 0) {
      std::string addin;
      dl_iterate_phdr(
          [](dl_phdr_info* m, size_t, void* out) {
            const std::string n = m->dlpi_name ? m->dlpi_name : "";
            if (n.size() >= 17 && n.compare(n.size() - 17, 17, "libDSRudovidid.so") == 0) {
              *static_cast<std::string*>(out) = n;
              return 1;
            }
            return 0;
          },
          &addin);
      if (addin.empty()) return ExecutableFilePath();
      name = addin;
    }
    char buf[PATH_MAX];
    if (realpath(name.c_str(), buf)) return Utf8ToWide(buf);
    return Utf8ToWide(name);
  }
  return ExecutableFilePath();
}

void OverrideModuleFilePath(const WideString& path) {
  std::lock_guard<std::mutex> lock(gMutex);
  gModuleOverride = path;
}

WideString ExecutableFilePath() {
  {
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gExeOverride.empty()) return gExeOverride;
  }
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return {};
  buf[n] = 0;
  return Utf8ToWide(buf);
}

void OverrideExecutableFilePath(const WideString& path) {
  std::lock_guard<std::mutex> lock(gMutex);
  gExeOverride = path;
}

namespace {
std::vector<WideString> gArgs;
bool gArgsSet = false;

std::vector<WideString> Arguments() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (gArgsSet) return gArgs;
  std::vector<WideString> out;
  if (FILE* f = std::fopen("/proc/self/cmdline", "rb")) {
    std::string cur;
    int c;
    while ((c = std::fgetc(f)) != EOF) {
      if (c == 0) {
        out.push_back(Utf8ToWide(cur));
        cur.clear();
      } else {
        cur.push_back(static_cast<char>(c));
      }
    }
    std::fclose(f);
  }
  return out;
}
}  // namespace

int ParamCount() {
  auto a = Arguments();
  return a.empty() ? 0 : static_cast<int>(a.size()) - 1;
}

WideString ParamStr(int index) {
  if (index == 0) return ExecutableFilePath();
  auto a = Arguments();
  return index > 0 && index < static_cast<int>(a.size()) ? a[index] : WideString();
}

void SetProcessArguments(const std::vector<WideString>& args) {
  std::lock_guard<std::mutex> lock(gMutex);
  gArgs = args;
  gArgsSet = true;
}

TGuid NewGuid() {
  static std::mutex m;
  static std::random_device rd;
  uint8_t b[16];
  {
    std::lock_guard<std::mutex> lock(m);
    for (int i = 0; i < 16; i += 4) {
      uint32_t r = rd();
      for (int k = 0; k < 4; ++k) b[i + k] = static_cast<uint8_t>(r >> (8 * k));
    }
  }
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
  TGuid g{};
  g.D1 = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
  g.D2 = static_cast<uint16_t>((b[4] << 8) | b[5]);
  g.D3 = static_cast<uint16_t>((b[6] << 8) | b[7]);
  std::copy(b + 8, b + 16, g.D4);
  return g;
}

WideString GuidToString(const TGuid& g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.D1, g.D2, g.D3, g.D4[0],
                g.D4[1], g.D4[2], g.D4[3], g.D4[4], g.D4[5], g.D4[6], g.D4[7]);
  return Utf8ToWide(buf);
}

WideString NewGuidString() { return GuidToString(NewGuid()); }

HMODULE RegisterModule(const WideString& name) {
  std::lock_guard<std::mutex> lock(gMutex);
  auto& mods = Modules();
  mods.push_back({name, {}});
  return static_cast<HMODULE>(mods.size());
}

std::vector<HMODULE> ProcessModules() {
  std::lock_guard<std::mutex> lock(gMutex);
  std::vector<HMODULE> out;
  for (size_t i = 0; i < Modules().size(); ++i) out.push_back(static_cast<HMODULE>(i + 1));
  return out;
}

WideString ModuleName(HMODULE module) {
  if (module == kMainModule) return ModuleFilePath();
  std::lock_guard<std::mutex> lock(gMutex);
  auto& mods = Modules();
  if (module == 0 || module > mods.size()) return {};
  return mods[module - 1].name;
}

void RegisterResource(HMODULE module, const WideString& type, const WideString& name, std::string_view bytes) {
  std::lock_guard<std::mutex> lock(gMutex);
  auto& mods = Modules();
  if (module == 0 || module > mods.size()) throw EInvalidOperation("Unknown module handle " + std::to_string(module));
  mods[module - 1].resources[UpperAscii(type) + u"\n" + UpperAscii(name)] = std::make_shared<const std::string>(bytes);
}

std::optional<std::string_view> FindResource(HMODULE module, const WideString& type, const WideString& name) {
  std::lock_guard<std::mutex> lock(gMutex);
  auto& mods = Modules();
  if (module == 0 || module > mods.size()) return std::nullopt;
  auto& res = mods[module - 1].resources;
  auto it = res.find(UpperAscii(type) + u"\n" + UpperAscii(name));
  if (it == res.end()) return std::nullopt;
  return std::string_view(*it->second);
}

std::optional<std::string_view> FindResourceInModules(HMODULE& module, const WideString& type, const WideString& name) {
  if (auto r = FindResource(module, type, name)) return r;
  for (HMODULE m : ProcessModules()) {
    if (m == module) continue;
    if (auto r = FindResource(m, type, name)) {
      module = m;
      return r;
    }
  }
  return std::nullopt;
}

uint64_t PeakResidentBytes() {
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    if (key == "VmHWM:") {
      uint64_t kb = 0;
      in >> kb;
      return kb * 1024;
    }
    in.ignore(1 << 20, '\n');
  }
  return 0;
}

void ResetPeakResident() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
}

namespace {
std::atomic<bool> gConsoleMode{false};
}  // namespace

bool ConsoleMode() { return gConsoleMode.load(); }
void SetConsoleMode(bool on) { gConsoleMode.store(on); }

WideString CurrentUserName() {
  std::string name;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
    name = found->pw_name;
  if (name.empty())
    if (const char* user = std::getenv("USER")) name = user;
  WideString result = Utf8ToWide(name);
  if (result.size() > 256) result.resize(256);
  return result;
}

}  // namespace dozo
