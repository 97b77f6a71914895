#include "GuiApplication.h"

#include <QGuiApplication>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "RtlExceptions.h"
#include "RtlTempFolder.h"

// Fontconfig keeps its caches until the process ends and never frees them; the leak checker of
// sanitizer builds would report them from every test that touches a font.
#if defined(__SANITIZE_ADDRESS__)
#define DOZO_GUI_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DOZO_GUI_LSAN 1
#endif
#endif
#ifdef DOZO_GUI_LSAN
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace dozo {

void EnsureRuntimeFolder() {
  const char* set = std::getenv("XDG_RUNTIME_DIR");
  if (set && *set) return;
  // Qt keeps its per-user runtime files there and complains on every start without one: a folder
  // of our private temp folder serves, as private as the one a desktop session gives.
  std::string base;
  if (!TryPrivateTempFolder(base)) return;
  const std::string folder = base + "/runtime";
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return;
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return;
  if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) return;
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

void EnsureGuiApplication() {
  if (QCoreApplication* app = QCoreApplication::instance()) {
    // Fonts would abort the process without a gui application: say so instead.
    if (!qobject_cast<QGuiApplication*>(app))
      throw EInvalidOperation("Drawing and fonts need a QGuiApplication, but a plain QCoreApplication exists");
    return;
  }
  static std::once_flag once;
  std::call_once(once, [] {
    if (QCoreApplication::instance()) return;
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
      setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureRuntimeFolder();
    // Qt keeps references to argc and argv for the application's lifetime.
    static int argc = 1;
    static char name[] = "dozo";
    static char* argv[] = {name, nullptr};
    // Lives until the process ends: fonts and pixmaps may be used up to then.
    new QGuiApplication(argc, argv);
  });
}

}  // namespace dozo
