#pragma once
// Process facts the platform used to answer: where our module and the host executable live,
// which modules the process has and what resources they carry, and new GUIDs.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "RtlStrings.h"

namespace dozo {

// Full path of the module (shared library or executable) that contains this code. Tests may
// override it; an empty override restores the real one.
WideString ModuleFilePath();
void OverrideModuleFilePath(const WideString& path);
// Full path of the running executable (the host program), overridable the same way.
WideString ExecutableFilePath();
void OverrideExecutableFilePath(const WideString& path);

// The process's command line: ParamStr(0) is the program, 1..ParamCount() its arguments. Read from
// /proc/self/cmdline unless set (the add-in entry or a test sets it).
int ParamCount();
WideString ParamStr(int index);
void SetProcessArguments(const std::vector<WideString>& args);

// The process runs unattended (a tool given an export or print request on its command line):
// the frame carries the request out after its document opened. Off unless set.
bool ConsoleMode();
void SetConsoleMode(bool on);

// The login name of the user running the process (the password database's entry of the real
// user id, else $USER), at most 256 characters; empty when neither tells.
WideString CurrentUserName();

// A new random (version 4) GUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
WideString NewGuidString();
struct TGuid {
  uint32_t D1;
  uint16_t D2, D3;
  uint8_t D4[8];
};
TGuid NewGuid();
WideString GuidToString(const TGuid& g);

// Modules and resources. Resources are compiled into the libraries and registered at start-up
// under a module handle; lookups go by type and name, ignoring ASCII case as the platform did.
using HMODULE = uint32_t;
constexpr HMODULE kMainModule = 1;  // this library; always present
HMODULE RegisterModule(const WideString& name);
std::vector<HMODULE> ProcessModules();
WideString ModuleName(HMODULE module);
void RegisterResource(HMODULE module, const WideString& type, const WideString& name, std::string_view bytes);
// The bytes of a resource, or nothing. The view stays valid for the life of the process.
std::optional<std::string_view> FindResource(HMODULE module, const WideString& type, const WideString& name);
// As FindResource, then in every other module in registration order; module is updated to the
// one that had it.
std::optional<std::string_view> FindResourceInModules(HMODULE& module, const WideString& type, const WideString& name);

// Resident memory of this process: the high-water mark since start (or since the last reset),
// in bytes; 0 where the system does not tell. The reset makes the mark the current size.
uint64_t PeakResidentBytes();
void ResetPeakResident();

}  // namespace dozo
