// notes-host: runs the add-in as the client would, headless when there is no display.
//   notes-host <program-folder> [--db sales.nsf] [--view "By Region"] [--select N]
//              [--module-dir DIR] [--trace] [--trace-file FILE] [--answer no]
//     adds the menu item, sends the menu command from the view with its first N documents
//     selected (to a recording form), lets the host window call NotesIntegrate, and unloads.
//   notes-host <program-folder> --open <database> <view> [--select N] [--seconds N] [--png FILE]
//     the same road with the add-in's own form, the first N documents selected (none by default): the view opens embedded in the host window; with
//     a display the window stays until it is closed, without one the program prints what
//     opened and ends.
//   notes-host <program-folder> --export <server> <database> <view> <kind> <output> [options]
//   notes-host <program-folder> --package <server> <database> <view> <output> [options]
//     options: --smart-view NAME --linked-view NAME --notes "id;id"
//     DSAExport / DSACreateOBWRfromView; exit 0 only for the result 1. An export kind this build
//     has no exporter for exits 3 ("skipped").
//   notes-host <program-folder> --client
//     the client's own window (needs a display): databases, views, the view window; its
//     "Actions" item starts the add-in on the selection, "Script" calls LoadDSA4; closing the
//     window ends the embedding, and the program unloads the add-in.
//   notes-host <program-folder> --list-notes <database> <view> <N>
//     prints the NoteIDs of the view's first N documents as --notes takes them.
#include <QApplication>
#include <QImage>
#include <QElapsedTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "DSRudovidid.h"
#include "DSRudovididExports.h"
#include "NotesClientWindow.h"
#include "NotesHost.h"
#include "QELDoc.h"
#include "RtlExceptions.h"
#include "RtlStrings.h"
#include "RtlThread.h"
#include "SRF_Reader.h"
#include "ToolArguments.h"
#include "UiApplication.h"
#include "ZipArchive.h"
#include "uMainLNForm.h"

using namespace dozo;

namespace {

[[noreturn]] void Usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s <program-folder> [--db FILE] [--view NAME] [--select N] [--module-dir DIR] [--trace] "
               "[--trace-file FILE] [--answer no]\n"
               "       %s <program-folder> --open DATABASE VIEW [--select N] [--seconds N]\n"
               "       %s <program-folder> --client\n"
               "       %s <program-folder> --export SERVER DATABASE VIEW KIND OUTPUT [--smart-view N] "
               "[--linked-view N] [--notes \"id;id\"]\n"
               "       %s <program-folder> --package SERVER DATABASE VIEW OUTPUT [--smart-view N] "
               "[--linked-view N] [--notes \"id;id\"]\n",
               program, program, program, program, program);
  std::exit(2);
}

// A report package (a zip) lists its entries; a data file (a linked view's joined file) lists
// the fields its link side brought ("Link_...").
void PrintPackage(const std::string& file) {
  try {
    TZipArchive zip;
    zip.Open(file);
    for (int i = 0; i < zip.Count(); ++i) std::printf("package: entry %s\n", zip.Entry(i).Name.c_str());
    return;
  } catch (const std::exception&) {
    // Not a zip: a data file.
  }
  try {
    auto reader = TDozoReader::CreateFromFile(Utf8ToWide(file));
    reader->Open();
    std::string links;
    for (int i = 0; i < reader->GetFieldCount(); ++i) {
      const std::string name = reader->GetFieldDef(i)->Name;
      if (name.rfind("Link_", 0) == 0) links += (links.empty() ? "" : ", ") + name;
    }
    std::printf("package: %d rows, link fields: %s\n", reader->GetRecordCount(), links.empty() ? "none" : links.c_str());
  } catch (const std::exception& e) {
    std::printf("package: unreadable: %s\n", e.what());
  }
}

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

TfrmMainLNForm* MainForm() { return dynamic_cast<TfrmMainLNForm*>(DSALaunch().MainLNForm.get()); }

// Lets what the export started in the background (the worker, the grid's loads) end.
void Settle(TNotesHost& host) { host.ProcessEvents(100); }

int RunOpen(TNotesHost& host, const std::string& db, const std::string& view, size_t select, int seconds,
            const std::string& png) {
  std::printf("menu item: %s\n", host.AddMenuItem().c_str());
  std::vector<NOTEID> docs = host.ViewDocuments(db, view);
  if (docs.size() > select) docs.resize(select);
  if (select < 2) docs.clear();  // one selected document means the whole view
  host.MenuCommand(db, view, docs);
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < seconds * 1000) {
    host.ProcessEvents(50);
    if (TfrmMainLNForm* form = MainForm(); form && form->Frame()->Loaded()) break;
  }
  TfrmMainLNForm* form = MainForm();
  if (!form || !form->Frame()->Loaded()) {
    std::fprintf(stderr, "notes-host: the view did not open within %d s\n", seconds);
    host.Unload();
    return 1;
  }
  TLnObaFrame& frame = *form->Frame();
  const bool generated = frame.DataFileName.rfind(frame.TempFolder, 0) == 0;
  std::printf("opened: %s in %s (%s), %d rows, data file %s\n", view.c_str(), db.c_str(),
              generated ? "generated" : "from the cache", frame.MainGrid() ? frame.MainGrid()->RecordCount() : 0,
              frame.DataFileName.c_str());
  if (!png.empty() && host.HostWindow()) {
    host.ProcessEvents(700);  // the window monitor's first tick shows the form
    if (!host.HostWindow()->grab().toImage().save(QString::fromStdString(png), "PNG"))
      std::fprintf(stderr, "notes-host: cannot write %s\n", png.c_str());
  }
  if (HasDisplay() && host.HostWindow()) {
    // The client's window stays until the user closes it; closing it ends the embedding.
    while (host.HostWindow() && host.HostWindow()->isVisible()) host.ProcessEvents(50);
    NotesDeIntegrate();
  }
  host.Unload();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  TNotesHostArguments args;
  std::string error;
  if (!ParseNotesHostArguments(std::vector<std::string>(argv + 1, argv + argc), args, error)) {
    if (error == "usage") Usage(argv[0]);
    std::fprintf(stderr, "notes-host: %s\n", error.c_str());
    return 2;
  }
  TNotesHostOptions options;
  options.programDir = args.ProgramDir;
  options.moduleDir = args.ModuleDir;
  options.traceOn = args.TraceOn;
  options.traceFile = args.TraceFile;
  options.answerNo = args.AnswerNo;
  const std::string &db = args.Db, &view = args.View, &mode = args.Mode;
  size_t select = args.Select;
  const bool selectGiven = args.SelectGiven;
  const int seconds = args.Seconds;
  const std::vector<std::string>& positional = args.Positional;
  const std::string &smartView = args.SmartView, &linkedView = args.LinkedView, &noteIds = args.NoteIds, &png = args.Png;
  try {
    options.realForm = !mode.empty() && mode != "list";
    TNotesHost host(options);
    if (mode == "open") {
      if (!selectGiven) select = 0;
      return RunOpen(host, positional[0], positional[1], select, seconds, png);
    }
    if (mode == "client") {
      if (!HasDisplay()) {
        std::fprintf(stderr, "notes-host: --client needs a display\n");
        return 2;
      }
      TNotesClientWindow window(host);
      window.show();
      while (window.isVisible()) host.ProcessEvents(50);
      window.Quit();
      return 0;
    }
    if (mode == "list") {
      std::vector<NOTEID> docs = host.ViewDocuments(positional[0], positional[1]);
      const size_t n = std::strtoul(positional[2].c_str(), nullptr, 10);
      std::string line;
      for (size_t i = 0; i < docs.size() && i < n; ++i) {
        char buf[12];
        std::snprintf(buf, sizeof buf, "%X", unsigned(docs[i]));
        line.append(line.empty() ? "" : ";").append(buf);
      }
      std::printf("%s\n", line.c_str());
      host.Unload();
      return 0;
    }
    if (mode == "export" || mode == "package") {
      const std::string& server = positional[0];
      int32_t result = 0;
      std::string output;
      int kind = 0;
      if (mode == "export") {
        kind = args.ExportKind;
        output = positional[4];
        result = DSAExport(server.c_str(), positional[1].c_str(), positional[2].c_str(), smartView.c_str(),
                           linkedView.c_str(), kind, output.c_str(), noteIds.c_str());
      } else {
        output = positional[3];
        result = DSACreateOBWRfromView(server.c_str(), positional[1].c_str(), positional[2].c_str(),
                                       smartView.c_str(), linkedView.c_str(), output.c_str(), noteIds.c_str());
      }
      Settle(host);
      std::error_code ec;
      const auto size = std::filesystem::file_size(output, ec);
      const std::string sizeText = ec ? std::string("no file") : std::to_string(size) + " bytes";
      std::printf("%s: %s, %s, result %d\n", mode.c_str(), output.c_str(), sizeText.c_str(), result);
      // What the package holds.
      if (mode == "package" && result == 1) PrintPackage(output);
      host.Unload();
      if (result == 1) return 0;
      if (mode == "export" && !GridExporterClass(TfrmMainLNForm::ExportKindOf(kind))) {
        std::printf("%s: skipped: this build has no exporter for kind %d\n", mode.c_str(), kind);
        return 3;
      }
      return 1;
    }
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
