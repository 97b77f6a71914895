// Opens a data file, report package or URL in the analysis frame, in a window of its own:
//   dozo-view [--summary] [--png FILE] <file-or-URL> [/OUTPUT=file [/EXPORTDATA] | /PRINT[=printer]
//             | /SILENTPRINT[=printer] | /PRINTSET[=printer]]
// An export or print request runs unattended (offscreen, console mode): the frame carries it out
// once the document opened, the program prints what it wrote and ends; 1 when the request
// failed, 3 when no exporter serves the file's kind.
// A plain path opens as "FILE://" + its absolute path. With --summary (and always without a
// display) the window is made offscreen, the open runs, a short summary of what the window shows
// (rows, columns, the first rows) is printed and the program ends; --png also saves the window.
// The window has the frame's status bar (its stop panel stops a download), a menu (open, save as
// a report package, undo, a new view of the grid's current row, a new pivot, a column or line
// chart of the current column, close the tab) and
// the tab menu.
#include <QImage>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "AUNDOLIST.h"
#include "CEXPORT.h"
#include "ChartsStartup.h"
#include "DesignersStartup.h"
#include "KelvraImpl.h"
#include "KelvraImplDocs.h"
#include "OBDBGrid.h"
#include "OB_GridColumns.h"
#include "OB_VNStatusBar.h"
#include "OB_Wrapper.h"
#include "QELDoc.h"
#include "RtlServices.h"
#include "RtlSystem.h"
#include "RtlTempFolder.h"
#include "RtlThread.h"
#include "ToolArguments.h"
#include "UiApplication.h"
#include "UiDialogs.h"
#include "UiForms.h"
#include "UiMenus.h"
#include "obGrExpt.h"
#include "OB_Print.h"
#include "obPageControl.h"
#include "uAlert.h"

namespace {

using namespace dozo;

// Without a window to show them in, messages go to the terminal.
class TerminalDialogs : public IDialogService {
 public:
  int MessageBox(const WideString& text, const WideString& caption, uint32_t) override {
    std::fprintf(stderr, "%s: %s\n", WideToUtf8(caption).c_str(), WideToUtf8(text).c_str());
    return id::OK;
  }
};

// What the frame shows of its parts: the record count goes into the window's title and the
// status bar, status texts and the gauge into the bar; every open ends with the pages shown.
class TViewerParts : public IFrameParts {
 public:
  TForm* form = nullptr;
  TobVNStatusBar* bar = nullptr;
  WideString title, records;
  void ShowRecordCount(const WideString& text) override {
    records = text;
    if (form) form->SetCaption(title + u" - " + text);
    if (bar) bar->SetCountText(text);
  }
  void ShowStatusText(const WideString& text) override {
    if (bar) bar->SetMessage(text);
  }
  void SetGaugePosition(int position) override {
    if (bar) bar->SetGaugePosition(position);
  }
  void ResetPagesAfterOpen() override {
    if (TqelCustomPageControl* pages = FramePageControl()) {
      pages->SetAlign(alClient);
      pages->Show();
    }
    if (AfterOpen) AfterOpen();
  }
  // What the viewer does to every document that opened, before any request runs on it.
  std::function<void()> AfterOpen;
};

// The stop panel's picture: a white bar on a red square.
TBitmap StopGlyph() {
  TBitmap glyph(14, 14);
  glyph.Canvas().FillRectWith(Rect(0, 0, 14, 14), TColor(0x000000C0));
  glyph.Canvas().FillRectWith(Rect(3, 6, 11, 8), clWhite);
  return glyph;
}

// A command of the menus: its failure is shown, the window stays.
std::function<void(TObject*)> Command(std::function<void()> body) {
  return [body = std::move(body)](TObject*) {
    try {
      body();
    } catch (const std::exception& e) {
      Dialogs().MessageBox(Utf8ToWide(ExceptionLogText(e)), u"dozo-view", mb::OK);
    }
  };
}

TMenuItem* AddItem(TMenuItem* parent, const WideString& caption, std::function<void()> body,
                   const WideString& shortCut = {}) {
  auto* item = new TMenuItem(parent);
  item->SetCaption(caption);
  if (!shortCut.empty()) item->SetShortCut(TextToShortCut(shortCut));
  if (body) item->OnClick = Command(std::move(body));
  parent->Add(item);
  return item;
}

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

WideString ToURL(const std::string& arg) { return Utf8ToWide(DozoViewURL(arg)); }

void PrintSummary(const TCommonFrame& frame, const WideString& url, const TViewerParts& parts) {
  TCustomDoc* doc = FrameDocumentObject(frame);
  TobgWrapper* wrapper = doc && doc->ReportWrapper ? doc->ReportWrapper->GetMainWrapper() : nullptr;
  TobDBGrid* grid = wrapper ? wrapper->DBGrid() : nullptr;
  std::vector<TobgColumn*> columns;
  if (grid)
    for (TobgVerticalBar* bar : grid->Cols)
      if (auto* c = dynamic_cast<TobgColumn*>(bar); c && c->Visible) columns.push_back(c);
  const int32_t rows = grid && grid->DataRows ? grid->DataRows->Count() : 0;
  std::printf("%s: %d rows, %zu columns (%s)\n", WideToUtf8(url).c_str(), rows, columns.size(),
              WideToUtf8(parts.records).c_str());
  std::string names;
  for (TobgColumn* c : columns) names += (names.empty() ? "" : " | ") + WideToUtf8(c->GetCaption());
  std::printf("columns: %s\n", names.c_str());
  for (int32_t r = 0; r < std::min<int32_t>(rows, 3); ++r) {
    std::string line;
    for (TobgColumn* c : columns) line += (line.empty() ? "" : " | ") + WideToUtf8(c->CellDisplayText(*(*grid->DataRows)[r]));
    std::printf("row %d: %s\n", r + 1, line.c_str());
  }
}

// The generation's own columns (the document's note and, in a joined file, the linked note)
// are for the add-in, never shown, as the add-in does.
void HideOwnColumns(const TCommonFrame& frame) {
  TCustomDoc* doc = FrameDocumentObject(frame);
  TobgWrapper* wrapper = doc && doc->ReportWrapper ? doc->ReportWrapper->GetMainWrapper() : nullptr;
  TobDBGrid* grid = wrapper ? wrapper->DBGrid() : nullptr;
  if (!grid) return;
  grid->BeginUpdate();
  for (const char* name : {"DSANoteID", "Link_DSANoteID1"})
    if (TobgColumn* c = grid->FindColumnByFieldName(name)) c->SetVisible(false);
  grid->EndUpdate();
  // Part of the open, not a change of the user's to undo.
  UndoList().Clear();
}

// What an unattended run did: the file an export request wrote (or that no exporter serves its
// kind: 3), or the failure.
int ReportRequests(const std::vector<std::string>& requests, int status) {
  std::vector<WideString> params;
  for (const std::string& r : requests) params.push_back(Utf8ToWide(r));
  const TobCmdLineExportMgr mgr(params);
  const std::string job = WideToUtf8(mgr.Job);
  if (job.rfind("#PRINT", 0) == 0) {
    std::printf("%s: %s\n", job.c_str(), status == 0 ? "done" : "failed");
    return status;
  }
  const int kind = ExportKindOfFile(mgr.Job);
  if (kind < 0) {
    std::printf("%s: This export is not implemented.\n", job.c_str());
    return 1;
  }
  const bool served =
      kind == ekDOZO || (mgr.ExportData ? bool(DataExporterClass(kind)) : bool(GridExporterClass(kind)));
  std::error_code ec;
  const auto size = std::filesystem::file_size(job, ec);
  if (status == 0 && !ec) {
    std::printf("%s: %llu bytes%s\n", job.c_str(), static_cast<unsigned long long>(size), mgr.ExportData ? " (data only)" : "");
    return 0;
  }
  if (!served) {
    std::printf("%s: skipped (no exporter for this kind)\n", job.c_str());
    return 3;
  }
  std::printf("%s: failed\n", job.c_str());
  return 1;
}

}  // namespace

// Shows target in a window of its own (or prints its summary); 0 when it opened.
static int ShowTarget(const std::string& target, bool summary, const std::string& png) {
  const WideString url = ToURL(target);
  TForm form;
  form.SetBounds(80, 60, 1000, 680);
  TViewerParts parts;
  parts.form = &form;
  parts.title = u"dozo-view - " + Utf8ToWide(target);
  form.SetCaption(parts.title);
  auto* bar = new TobVNStatusBar(&form);
  bar->SetParent(&form);
  bar->SetAlign(alBottom);
  bar->StopPanel()->Glyph = StopGlyph();
  bar->OwnerClientWidth = [&form] { return form.ClientWidth(); };
  parts.bar = bar;
  TCommonFrame frame;
  frame.SetParts(&parts);
  // An export of the command line writes what the window shows.
  parts.AfterOpen = [&frame] { HideOwnColumns(frame); };
  frame.SetStatusBar(bar);
  frame.HostControl = &form;
  UndoEnabled = frame.Settings.EnableUNDO;
  bar->SetNameText(u"dozo-view");

  auto* menu = new TMainMenu(&form);
  TMenuItem* file = AddItem(menu->Items(), u"&File", nullptr);
  AddItem(file, u"&Open...", [&frame] { frame.OpenDataDialog({}); }, u"Ctrl+O");
  AddItem(file, u"Save &As...", [&frame] { frame.SaveReportAs(true); }, u"Ctrl+S");
  AddItem(file, u"&Print...", [&frame] {
    if (TCustomDoc* doc = FrameDocumentObject(frame)) doc->Print();
  }, u"Ctrl+P");
  AddItem(file, u"Page Set&up...", [&frame] {
    if (TCustomDoc* doc = FrameDocumentObject(frame)) doc->PageSetup();
  });
  AddItem(file, u"Print Pre&view", [&frame] {
    if (TCustomDoc* doc = FrameDocumentObject(frame)) doc->PrintPreview();
  });
  AddItem(file, u"-", nullptr);
  AddItem(file, u"E&xit", [&form] { form.Close(); });
  TMenuItem* edit = AddItem(menu->Items(), u"&Edit", nullptr);
  AddItem(edit, u"&Undo", [] { UndoList().Undo(); }, u"Ctrl+Z");
  AddItem(edit, u"&Redo", [] { UndoList().Redo(); }, u"Ctrl+Y");
  TMenuItem* view = AddItem(menu->Items(), u"&View", nullptr);
  // The grid's row command "New view" on the current row of the grid in front.
  AddItem(view, u"&New View", [&frame] {
    TobPageControl* pages = frame.ViewPageControl();
    if (auto* grid = dynamic_cast<TobDBGrid*>(pages ? pages->GetActiveGrid() : nullptr))
      grid->RequestNewView(true, grid->CurrentRow);
  }, u"Ctrl+N");
  AddItem(view, u"New &Pivot", [&frame] { frame.QuickView(u"PIVOT"); });
  // The quick charts over the grid's current column.
  AddItem(view, u"Column C&hart", [&frame] { frame.QuickView(u"COLUMN"); }, u"Ctrl+H");
  AddItem(view, u"&Line Chart", [&frame] { frame.QuickView(u"LINE"); });
  AddItem(view, u"&Close Tab", [&frame] { frame.CloseActivePage(); }, u"Ctrl+W");
  form.SetMenu(menu);
  // The tab menu of every view but the main sheet.
  auto* tabMenu = new TPopupMenu(&form);
  AddItem(tabMenu->Items(), u"&Close Tab", [&frame] { frame.CloseActivePage(); });
  AddItem(tabMenu->Items(), u"&Rename Tab", [&frame] { frame.RenameTabsheet(); });
  frame.Views.ShowTabMenu = [tabMenu](int x, int y) { tabMenu->Popup(x, y); };

  // The window shows while the open runs: a download reports into its status bar and can be
  // stopped there.
  form.Show();
  for (int i = 0; i < 5; ++i) HandleMessage(5);
  frame.OpenURL(url);
  frame.TimerTimer();  // the open now, not after the load timer's first wait
  if (!frame.Loaded() || !frame.Document()) {
    std::fprintf(stderr, "dozo-view: %s could not be opened\n", target.c_str());
    frame.Views.ShowTabMenu = nullptr;
    return 1;
  }
  if (ConsoleMode()) {
    // The request ran as the document opened.
    const int status = frame.CommandLineFailed ? 1 : 0;
    frame.Views.ShowTabMenu = nullptr;
    frame.CloseDocument(true);
    return status;
  }
  HideOwnColumns(frame);
  frame.UpdateRecordCount();
  // The load's last progress text is done with.
  bar->SetMessage(u"");
  for (int i = 0; i < 20; ++i) HandleMessage(5);
  if (!png.empty()) {
    const QImage image = form.Widget()->grab().toImage();
    if (!image.save(QString::fromStdString(png), "PNG")) std::fprintf(stderr, "dozo-view: cannot write %s\n", png.c_str());
  }
  if (summary) {
    PrintSummary(frame, url, parts);
  } else {
    while (form.Visible()) HandleMessage(50);
  }
  frame.Views.ShowTabMenu = nullptr;
  frame.CloseDocument(true);
  return 0;
}

int main(int argc, char** argv) {
  TDozoViewArguments args;
  std::string error;
  if (!ParseDozoViewArguments(std::vector<std::string>(argv + 1, argv + argc), args, error)) {
    if (error == "usage")
      std::fprintf(stderr, "usage: %s [--summary] [--png FILE] <file-or-URL> [/OUTPUT=file [/EXPORTDATA] | /PRINT[=printer] | /SILENTPRINT[=printer] | /PRINTSET[=printer]]\n", argv[0]);
    else
      std::fprintf(stderr, "dozo-view: %s\n", error.c_str());
    return 2;
  }
  bool summary = args.Summary || !args.Requests.empty();
  const std::string &png = args.Png, &target = args.Target;
  // Nobody could see or close a window without a display: the summary run ends by itself.
  if (!HasDisplay()) summary = true;
  if (summary) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int result = 1;
  try {
    SetAnsiCodePage(1252);
    SetMainThread();
    AlertLoggingOn = false;
    EnsureUiApplication();
    // Temporaries a viewer left when it was killed (a download midway, an unpacked entry) go.
    SweepPrivateTempFolder();
    if (summary)
      SetDialogs(std::make_shared<TerminalDialogs>());
    else
      InstallDesktopDialogs();
    StartupKelvraImpl();
    StartupOutputExport();
    StartupOutputPrint();
    StartupCharts();
    StartupDesigners();

    if (!args.Requests.empty()) {
      // The frame reads the requests from the process's arguments (the target is not one).
      std::vector<WideString> params{Utf8ToWide(argv[0])};
      for (const std::string& r : args.Requests) params.push_back(Utf8ToWide(r));
      SetProcessArguments(params);
      SetConsoleMode(true);
    }
    // The library ends after the frame went, however the run ended.
    result = ShowTarget(target, summary, png);
    if (!args.Requests.empty()) result = ReportRequests(args.Requests, result);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dozo-view: %s\n", ExceptionLogText(e).c_str());
    result = 1;
  }
  ShutdownKelvraImpl();
  return result;
}
