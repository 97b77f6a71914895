#pragma once
// Libraries outside the system that the documents load at run time: the map library and the
// export library. They are found beside the installed report-analysis product (the settings
// value "installroot") or beside the host program, and only ever loaded by an absolute path: a
// bare name would let the loader's search order pick up a library planted anywhere on it.
#include <cstdint>

#include "RtlStrings.h"

namespace dozo {

// A loaded library; nullptr when nothing was loaded.
using TLibHandle = void*;

// The 16 map settings, handed to the map library by value with every paint.
struct TMapSettings {
  int32_t Values[16];
};

// The entry points (C calling convention).
extern "C" {
using TInitializeMapProc = int32_t (*)(const char* fileName);
using TDrawMapProc = void (*)(void* dc, int32_t left, int32_t top, int32_t right, int32_t bottom, TMapSettings settings);
using TExitMapProc = void (*)();
// Page files (EMF names separated by "*") into one PDF file.
using TExportEMFtoPDFProc = void (*)(const char* emfFiles, const char* pdfFile);
}

inline constexpr const char16_t* kMapLibraryName = u"mview.dll";
inline constexpr const char16_t* kExportLibraryName = u"obexport.dll";

// "installroot" of "Software\Morvane\Vantrel Plugin", machine scope when that key can be opened,
// else user scope; empty unless it is the absolute path of an existing folder.
WideString GetInstallRoot();
// The absolute file the name is loaded from: a name holding a folder must itself be absolute;
// otherwise the install root (or, without one, the host executable's folder) + "/" + name with
// backslashes turned into "/" and doubled separators reduced. A ".dll" name stands for the ".so"
// of the same base name. Empty when the name cannot be placed (a relative name with a folder).
WideString ProductLibraryPath(const WideString& name);
// Loads the library from ProductLibraryPath; nullptr when it cannot be loaded there.
TLibHandle LoadProductLibrary(const WideString& name);
void FreeProductLibrary(TLibHandle library);
// An entry point by name; nullptr when the library or the entry point is missing.
void* GetLibraryProc(TLibHandle library, const char* name);
// Loads the library and unloads it again: whether it can be loaded.
bool IsProductLibraryAvailable(const WideString& name);

}  // namespace dozo
