// notes-host: runs the add-in as the client would, headless when there is no display.
//   notes-host <program-folder> [--db sales.nsf] [--view "By Region"] [--select N]
//              [--module-dir DIR] [--trace] [--trace-file FILE] [--answer no]
// It adds the menu item, sends the menu command from the view with its first N documents
// selected, lets the host window call NotesIntegrate, and unloads.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "NotesHost.h"
#include "RtlExceptions.h"

using namespace dozo;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: %s <program-folder> [--db FILE] [--view NAME] [--select N] [--module-dir DIR] [--trace] "
                 "[--trace-file FILE] [--answer no]\n",
                 argv[0]);
    return 2;
  }
  TNotesHostOptions options;
  options.programDir = argv[1];
  std::string db = "sales.nsf", view = "By Region";
  size_t select = 2;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "notes-host: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--db") db = value();
    else if (a == "--view") view = value();
    else if (a == "--select") select = size_t(std::strtoul(value().c_str(), nullptr, 10));
    else if (a == "--module-dir") options.moduleDir = value();
    else if (a == "--trace") options.traceOn = true;
    else if (a == "--trace-file") options.traceFile = value();
    else if (a == "--answer") {
      const std::string v = value();
      if (v != "no" && v != "yes") {
        std::fprintf(stderr, "notes-host: --answer takes yes or no, not %s\n", v.c_str());
        return 2;
      }
      options.answerNo = v == "no";
    } else {
      std::fprintf(stderr, "notes-host: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  try {
    TNotesHost host(options);
    const std::string item = host.AddMenuItem();
    std::printf("menu item: %s\n", item.c_str());
    std::vector<NOTEID> docs = host.ViewDocuments(db, view);
    if (docs.size() > select) docs.resize(select);
    host.MenuCommand(db, view, docs);
    host.ProcessEvents(200);
    std::printf("host window: %s\n", host.HostWindow() ? "yes" : "no");
    std::printf("NotesIntegrate: %d\n", host.IntegrateResult());
    host.Unload();
    return host.IntegrateResult() == -1 ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "notes-host: %s\n", ExceptionLogText(e).c_str());
    return 1;
  }
}
