#pragma once
// What the add-in's benchmarks stand on, all of it outside what they time: their sizes from the
// environment, the client world in a folder of their own, and the process set up as the client
// sets it up for the add-in.
#include <cstdlib>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "../support/BenchFolder.h"
#include "NotesApi.h"
#include "NotesFixture.h"
#include "NotesWorld.h"
#include "RtlServices.h"
#include "RtlThread.h"
#include "UiApplication.h"
#include "uCoreNotesConsts.h"
#include "uDSAStartup.h"
#include "uLnObaFrame.h"

namespace dozo::bench {

// A benchmark's size from the environment variable name; fallback when it is unset or not a
// positive whole number.
inline int EnvCount(const char* name, int fallback) {
  const char* s = std::getenv(name);
  const int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : fallback;
}

// The client world of the description built in folder and made the client's program directory.
inline void MakeClientWorld(const TBenchFolder& folder, const nlohmann::ordered_json& description) {
  nsf::FixtureBuilder(folder.Path()).Build(description);
  NotesWorld::SetProgramDirectory(folder.Path());
}

// The client's API started on this thread, the main one, with the client's core constants (and
// the application of the add-in's windows when withUi), as the add-in's dialogs and pages want.
inline void StartClient(bool withUi) {
  SetAnsiCodePage(1252);
  SetMainThread();
  if (withUi) EnsureUiApplication();
  StartupCoreNotesConsts();
  if (NotesInit()) std::abort();
}

// Message boxes answered with their default button, nothing shown.
class TQuietDialogs : public IDialogService {
 public:
  int MessageBox(const WideString&, const WideString&, uint32_t flags) override { return DefaultMessageBoxAnswer(flags); }
};

// The whole add-in started over the client's API as the client starts it, drawing offscreen,
// its message boxes answered quietly.
inline void StartAddin() {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  SetAnsiCodePage(1252);
  SetMainThread();
  EnsureUiApplication();
  if (NotesInit()) std::abort();
  StartupDSAddin();
  SetDialogs(std::make_shared<TQuietDialogs>());
}

// A client world with the add-in started over it: the world in the folder "<prefix>bench", the
// frames' temporaries in "<prefix>temp" (both gone with it). prepare, when given, works on the
// built world before the add-in starts.
struct TAddinWorld {
  TBenchFolder folder, temp;
  TAddinWorld(const std::string& prefix, const nlohmann::ordered_json& description,
              void (*prepare)(const std::string& folder) = nullptr)
      : folder(prefix + "bench"), temp(prefix + "temp") {
    MakeClientWorld(folder, description);
    if (prepare) prepare(folder.Path());
    StartAddin();
  }
  // A frame's services whose temporaries go to temp.
  TLnObaServices Services() const {
    TLnObaServices s;
    s.TempRoot = temp.Path() + "/";
    return s;
  }
};

}  // namespace dozo::bench
