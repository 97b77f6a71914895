#include "DSRudovididProcess.h"

#include <dlfcn.h>

#include <QApplication>

#include <climits>
#include <cstdlib>
#include <mutex>

#include "ChartsStartup.h"
#include "DesignersStartup.h"
#include "NotesApi.h"
#include "RtlStrings.h"
#include "RtlSystem.h"
#include "RtlThread.h"
#include "UiApplication.h"
#include "VerInfo.h"
#include "obGrExpt.h"
#include "uDSAConsts.h"
#include "uDSALNConsts.h"
#include "uDSAStartup.h"
#include "OB_Print.h"
#include "uLnObaFrame.h"

namespace dozo {

void EnsureSharedLibraryProcess() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!QCoreApplication::instance()) {
      // No application means no window of ours to embed into: the add-in's windows stay off
      // screen unless a platform was chosen explicitly.
      const char* platform = std::getenv("QT_QPA_PLATFORM");
      if (!platform || !*platform) setenv("QT_QPA_PLATFORM", "offscreen", 1);
      SetMainThread();
      EnsureUiApplication();
    } else {
      SetMainThread();
    }
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&EnsureSharedLibraryProcess), &info) && info.dli_fname) {
      char real[PATH_MAX];
      OverrideModuleFilePath(Utf8ToWide(realpath(info.dli_fname, real) ? real : info.dli_fname));
    }
    NotesInit();
    StartupDSAddin();
    // The layers above the add-in register what they serve (the grid exporters).
    StartupOutputExport();
    StartupOutputPrint();
    StartupCharts();
    StartupDesigners();
    StartupSystemInfo();  // the host program's folder becomes the current directory
    // The temp files and settings go when the process ends; the windows go with the client.
    std::atexit([] {
      // The frame's library and the files registered with it.
      ShutdownLnObaFrame();
      ShutdownDSAConsts();
      ShutdownDSALNConsts();
    });
  });
}

}  // namespace dozo
