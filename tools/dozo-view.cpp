// Opens a data file, report package or URL in the analysis frame, in a window of its own:
//   dozo-view [--summary] [--png FILE] <file-or-URL>
// A plain path opens as "FILE://" + its absolute path. With --summary (and always without a
// display) the window is made offscreen, the open runs, a short summary of what the window shows
// (rows, columns, the first rows) is printed and the program ends; --png also saves the window.
#include <QImage>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "AUNDOLIST.h"
#include "KelvraImpl.h"
#include "KelvraImplDocs.h"
#include "OBDBGrid.h"
#include "OB_GridColumns.h"
#include "OB_Wrapper.h"
#include "QELDoc.h"
#include "RtlServices.h"
#include "RtlThread.h"
#include "UiApplication.h"
#include "UiDialogs.h"
#include "UiForms.h"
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

// What the frame shows of its parts: the record count goes into the window's title.
class TViewerParts : public IFrameParts {
 public:
  TForm* form = nullptr;
  WideString title, records;
  void ShowRecordCount(const WideString& text) override {
    records = text;
    if (form) form->SetCaption(title + u" - " + text);
  }
};

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

WideString ToURL(const std::string& arg) {
  if (arg.find("://") != std::string::npos) return Utf8ToWide(arg);
  std::error_code ec;
  const std::filesystem::path abs = std::filesystem::absolute(arg, ec);
  return u"FILE://" + Utf8ToWide(ec ? arg : abs.string());
}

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
  TCommonFrame frame;
  frame.SetParts(&parts);
  frame.HostControl = &form;
  frame.OpenURL(url);
  frame.TimerTimer();  // the open now, not after the load timer's first wait
  if (!frame.Loaded() || !frame.Document()) {
    std::fprintf(stderr, "dozo-view: %s could not be opened\n", target.c_str());
    return 1;
  }
  HideOwnColumns(frame);
  frame.UpdateRecordCount();
  if (TqelCustomPageControl* pages = FramePageControl()) {
    pages->SetAlign(alClient);
    pages->Show();
  }
  form.Show();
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
  frame.CloseDocument(true);
  return 0;
}

int main(int argc, char** argv) {
  bool summary = false;
  std::string png, target;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--summary") {
      summary = true;
    } else if (a == "--png" && i + 1 < argc) {
      png = argv[++i];
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      std::fprintf(stderr, "dozo-view: unknown option %s\n", a.c_str());
      return 2;
    } else if (target.empty()) {
      target = a;
    } else {
      std::fprintf(stderr, "dozo-view: one file or URL only\n");
      return 2;
    }
  }
  if (target.empty()) {
    std::fprintf(stderr, "usage: %s [--summary] [--png FILE] <file-or-URL>\n", argv[0]);
    return 2;
  }
  // Nobody could see or close a window without a display: the summary run ends by itself.
  if (!HasDisplay()) summary = true;
  if (summary) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int result = 1;
  try {
    SetAnsiCodePage(1252);
    SetMainThread();
    AlertLoggingOn = false;
    EnsureUiApplication();
    if (summary)
      SetDialogs(std::make_shared<TerminalDialogs>());
    else
      InstallDesktopDialogs();
    StartupKelvraImpl();

    // The library ends after the frame went, however the run ended.
    result = ShowTarget(target, summary, png);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dozo-view: %s\n", ExceptionLogText(e).c_str());
    result = 1;
  }
  ShutdownKelvraImpl();
  return result;
}
