#include "DSRudovidid.h"

#include <cstdio>
#include <cstring>

#include "Class_LotusNotes.h"
#include "NotesApi.h"
#include "RtlClasses.h"
#include "RtlNumbers.h"
#include "RtlServices.h"
#include "UiWindowHandles.h"
#include "qelDictionary.h"
#include "uCoreCommonConsts.h"
#include "uDSAConsts.h"
#include "uDSALNConsts.h"

namespace dozo {

namespace {

TDSALaunchState gLaunch;
std::function<void(uint32_t, uint32_t, uint32_t)> gEnableMenuItem;
AnsiString gSupportDesk = "support@dozo.example";
TDSAMainLNFormMaker gFormMaker;

constexpr const char* kNotAViewText =
    "This Program must be run from a View Window. \rIf you are using 'R5 Framesets', please make sure you have "
    "given the Frame name as 'NotesView'.\rAlternatively the Script interface in an Action Button can be used to "
    "start Dostrel Verozavir";
constexpr uint16_t kSkipSelected = nav::NextSelected;
constexpr uint32_t kEntryMask = readmask::NoteId | readmask::SummaryValues;  // 0x2001

void Trace(const AnsiString& line) { TCoreCommonConsts::DebugTrace(line); }
AnsiString Ansi(const WideString& w) { return WideToAnsi(w); }

uint32_t Read32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Texts from outside callers: null reads as empty.
WideString FromNotes(const char* text) { return text ? LMBCSToWide(text) : WideString(); }

// "#45: " + operation + ": " + class + "::" + message, for ours and for foreign exceptions.
void Log45(const char* operation, const std::exception& e) {
  Trace(AnsiString("#45: ") + operation + ": " + ExceptionClassName(e) + "::" + e.what());
}
void Log45Unknown(const char* operation) { Trace(AnsiString("#45: ") + operation + ": Exception::unknown exception"); }

bool IsCategory(NOTEID id) { return (id & 0xC0000000u) != 0; }

TNotesDocumentCollection& Selected() { return *DSA_LN_Consts().NotesDocumentCollection; }

// A locked read buffer, unlocked and freed when it goes.
class TReadBuffer {
 public:
  explicit TReadBuffer(DHANDLE h) : h_(h), p_(h ? static_cast<const uint8_t*>(OSLockObject(h)) : nullptr) {}
  ~TReadBuffer() {
    if (h_) {
      OSUnlockObject(h_);
      OSMemFree(h_);
    }
  }
  TReadBuffer(const TReadBuffer&) = delete;
  TReadBuffer& operator=(const TReadBuffer&) = delete;
  const uint8_t* Data() const { return p_; }

 private:
  DHANDLE h_;
  const uint8_t* p_;
};

// The "already running" question; No keeps the form's view and refuses the launch.
void AskToReplaceView(const WideString& remembered) {
  if (!gLaunch.Proceed || remembered.empty() || !DSaConsts().DocumentModified) return;
  const WideString text = u"Dostrel Verozavir is already running. Do you want to update with this View \"" +
                          gLaunch.View + u"\".";
  const int answer =
      Dialogs().MessageBox(Translate(nullptr, text), Utf8ToWide(ProductName()), mb::YesNo | mb::IconQuestion);
  if (answer != id::Yes) {
    gLaunch.Proceed = false;
    gLaunch.View = remembered;
  }
}

void StoreNames(const char* server, const char* database, const char* view, const char* smartView,
                const char* linkedView) {
  gLaunch.Server = FromNotes(server);
  gLaunch.Database = FromNotes(database);
  gLaunch.View = FromNotes(view);
  gLaunch.SmartView = FromNotes(smartView);
  gLaunch.LinkedView = FromNotes(linkedView);
}

void LogParams(const char* title) {
  Trace(title);
  Trace("~~~~~~~~~~~~~~~~");
  Trace("Server: " + Ansi(gLaunch.Server));
  Trace("DB Name: " + Ansi(gLaunch.Database));
  Trace("View Name: " + Ansi(gLaunch.View));
  Trace("SmartView Name: " + Ansi(gLaunch.SmartView));
  Trace("LinkedView Name: " + Ansi(gLaunch.LinkedView));
}

// The logging and message service; the add-in's start-up registers it.
TCoreCommonConsts& Ccc() {
  TCoreCommonConsts* c = gCCC();
  if (!c) throw EDSAAddin("The add-in's services are not started.");
  return *c;
}

void ShowNotAView() { Ccc().ShowMessageBox(Utf8ToWide(kNotAViewText), 1); }

AnsiString Hex8(uint32_t v) {
  char buf[12];
  std::snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

void FindHostWindowsInto(intptr_t parent, const AnsiString& title, std::vector<intptr_t>& found) {
  for (intptr_t child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    FindHostWindowsInto(child, title, found);
    char text[255];
    const int32_t n = GetWindowTextA(child, text, int32_t(sizeof text));
    if (n > 0 && AnsiString(text, size_t(n)) == title) {
      Trace("DSAM - Window - Handle:" + Hex8(uint32_t(child)) + " \"" + AnsiString(text, size_t(n)) + "\"");
      found.push_back(child);
    }
  }
}

// The export kinds share one body: the form to work on, the question, the call and its log lines.
struct TExportLines {
  const char* op;
  const char* params;
  const char* done;
  const char* failed;
};

template <class Call>
int32_t RunExport(const TExportLines& lines, const char* server, const char* database, const char* view,
                  const char* smartView, const char* linkedView, const char* noteIds, const char* outputFile,
                  Call call) {
  int32_t result = 0;
  try {
    std::unique_ptr<IDSAMainLNForm> own;
    WideString remembered;
    if (gLaunch.MainLNForm) remembered = gLaunch.MainLNForm->ViewName();
    else own = MakeDSAMainLNForm(0);
    IDSAMainLNForm& form = gLaunch.MainLNForm ? *gLaunch.MainLNForm : *own;
    DSaConsts().ExternalLaunch = true;
    try {
      Trace(AnsiString("Enter ") + lines.op);
      gLaunch.Proceed = true;
      StoreNames(server, database, view, smartView, linkedView);
      AskToReplaceView(remembered);
      if (!gLaunch.Proceed) return 0;
      ParseNoteIDList(FromNotes(noteIds));
      LogParams(lines.params);
      const WideString out = FromNotes(outputFile);
      result = call(form, out);
      Trace((result == 1 ? AnsiString(lines.done) : AnsiString(lines.failed)) + Ansi(out));
    } catch (const Exception& e) {
      Log45(lines.op, e);
    }
    own.reset();
    Trace(AnsiString("Exit ") + lines.op);
  } catch (const std::exception& e) {
    Log45(lines.op, e);
  } catch (...) {
    Log45Unknown(lines.op);
  }
  return result;
}

}  // namespace

TDSALaunchState& DSALaunch() { return gLaunch; }

void SetDSAMainLNFormMaker(TDSAMainLNFormMaker maker) { gFormMaker = std::move(maker); }

std::unique_ptr<IDSAMainLNForm> MakeDSAMainLNForm(intptr_t parentWindow) {
  if (!gFormMaker) throw EDSAAddin("The add-in's main form is not available.");
  auto form = gFormMaker(parentWindow);
  if (!form) throw EDSAAddin("The add-in's main form could not be created.");
  return form;
}

void SetEnableMenuItemHook(std::function<void(uint32_t, uint32_t, uint32_t)> hook) { gEnableMenuItem = std::move(hook); }
AnsiString DSASupportDeskAddress() { return gSupportDesk; }
void SetDSASupportDeskAddress(const AnsiString& address) { gSupportDesk = address; }

void ParseServerAndDB(const WideString& path, WideString& server, WideString& database) {
  Trace("Enter ParseServerAndDB for " + Ansi(path));
  server.clear();
  database = path;
  const size_t p = path.find(u"!!");
  if (p != WideString::npos) {
    server = path.substr(0, p);
    if (!server.empty()) server = LMBCSToWide(TNotesName(WideToLMBCS(server)).GetAbbreviated());
    database = path.substr(p + 2);
  }
  Trace("Exit ParseServerAndDB");
}

WideString ViewNameOfTitle(const WideString& title) {
  const size_t bar = title.find(u'|');
  return bar == WideString::npos ? title : title.substr(0, bar);
}

void GetCurrentViewDetails(const uint8_t* record) {
  Trace("Enter GetCurrentViewDetails");
  gLaunch.Proceed = true;
  WideString server, database;
  try {
    Trace("Calling API nsfdbpathget");
    if (Read32(record + addinrec::ViewFrame) == 0) throw EDSAAddin("not a view window");
    // Only the canonical path is used; the expanded one is not asked for, because a full path
    // over 255 bytes would fail the call and turn every command into the message below.
    char canonical[256] = {};
    if (STATUS s = NSFDbPathGet(DBHANDLE(Read32(record + addinrec::Database)), canonical, sizeof canonical, nullptr, 0))
      throw EDSAAddin("NSFDbPathGet failed: " + std::to_string(s));
    ParseServerAndDB(LMBCSToWide(canonical), server, database);
    Trace("Called API nsfdbpathget");
    if (Read32(record + addinrec::ViewWindow) == 0) throw EDSAAddin("not a view window");
  } catch (...) {
    ShowNotAView();
    gLaunch.Proceed = false;
    return;
  }
  const WideString title = TNotesView::GetViewTitle(DBHANDLE(Read32(record + addinrec::Database)),
                                                    NOTEID(Read32(record + addinrec::ViewNoteId)));
  const WideString view = ViewNameOfTitle(title);
  Trace("Server:" + Ansi(server) + " database: " + Ansi(database) + " View: " + Ansi(view));
  gLaunch.Server = server;
  gLaunch.Database = database;
  gLaunch.View = view;
  Trace("Exit GetCurrentViewDetails");
}

// A form whose window the user closed shows nothing any more: it goes, so that this launch opens
// the add-in's window again instead of reloading into the closed one.
void EndClosedEmbedding() {
  if (!gLaunch.MainLNForm || !gLaunch.MainLNForm->HostWindowClosed()) return;
  Trace("The add-in's window was closed: ending its embedding");
  entry::NotesDeIntegrate();
}

void ExecMenuCommand(const uint8_t* record) {
  Trace("Enter ExecMenuCommand");
  EndClosedEmbedding();
  const WideString remembered = gLaunch.MainLNForm ? gLaunch.View : WideString();
  try {
    DSaConsts().ExternalLaunch = false;
    gLaunch.SmartView.clear();
    gLaunch.LinkedView.clear();
    Trace("++Got Current DB details");
    GetCurrentViewDetails(record);
    AskToReplaceView(remembered);
    if (!gLaunch.Proceed) return;
    gLaunch.CollectionHandle = HCOLLECTION(Read16(record + addinrec::Collection));
    ReadSelectedEntries();
    // One selected document means the whole view.
    if (Selected().Count() == 1) Selected().Clear();
    if (gLaunch.MainLNForm)
      gLaunch.MainLNForm->ReloadView(gLaunch.Server, gLaunch.Database, gLaunch.View, gLaunch.SmartView,
                                     gLaunch.LinkedView);
    else
      OpenNotesDefaultDB();
  } catch (const Exception& e) {
    Log45("GetCurrentViewDetails", e);
  }
  Trace("Exit ExecMenuCommand");
}

void ReadSelectedEntries() {
  Selected().Clear();
  COLLECTIONPOSITION pos{};
  pos.Level = 0;
  pos.Tumbler[0] = 0;
  for (;;) {
    DHANDLE h = NULLHANDLE;
    if (NIFReadEntries(gLaunch.CollectionHandle, &pos, kSkipSelected, 1, nav::Current, 1, kEntryMask, &h, nullptr,
                       nullptr, nullptr) != 0 ||
        h == NULLHANDLE)
      break;
    NOTEID id;
    {
      TReadBuffer buf(h);
      if (!buf.Data()) break;
      id = Read32(buf.Data());
    }
    if (IsCategory(id)) {
      if (!ReadCategoryEntries(pos, nav::Child, nav::Current)) break;
    } else {
      Selected().AddNoteID(id);
    }
  }
}

bool ReadCategoryEntries(COLLECTIONPOSITION position, uint16_t skipNavigator, uint16_t returnNavigator) {
  bool result = true;
  bool again;
  do {
    again = false;
    DHANDLE h = NULLHANDLE;
    if (NIFReadEntries(gLaunch.CollectionHandle, &position, skipNavigator, 1, returnNavigator, 1, kEntryMask, &h,
                       nullptr, nullptr, nullptr) != 0)
      return false;
    if (h == NULLHANDLE) break;
    NOTEID id;
    {
      TReadBuffer buf(h);
      if (!buf.Data()) break;
      id = Read32(buf.Data());
    }
    if (IsCategory(id)) {
      if (!ReadCategoryEntries(position, nav::Child, returnNavigator)) return false;
      skipNavigator = nav::NextPeer;
      again = true;
    } else {
      ReadEntriesBelow(position);
    }
  } while (again);
  return result;
}

void ReadEntriesBelow(COLLECTIONPOSITION position) {
  const HCOLLECTION c = gLaunch.CollectionHandle;
  NIFReadEntries(c, &position, nav::Parent, 1, nav::NextPeer, 0, 0, nullptr, nullptr, nullptr, nullptr);
  const uint16_t idLength = ODSLength(ods::NoteId);
  uint16_t flags = 0;
  do {
    DHANDLE h = NULLHANDLE;
    uint32_t returned = 0;
    flags = 0;
    if (NIFReadEntries(c, &position, nav::Next, 1, nav::NextPeer, kReadAll, kEntryMask, &h, nullptr, &returned,
                       &flags) != 0)
      return;
    if (h == NULLHANDLE) break;
    TReadBuffer buf(h);
    const uint8_t* p = buf.Data();
    if (!p) break;
    for (uint32_t i = 0; i < returned; ++i) {
      const NOTEID id = Read32(p);
      Trace(Hex8(id));
      Selected().AddNoteID(id);
      p += idLength;
      p += Read16(p);
    }
  } while (flags & kSignalMoreToDo);
  NIFReadEntries(c, &position, nav::Parent, 1, nav::Current, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

void ParseNoteIDList(const WideString& list) {
  Selected().Clear();
  TStringList items;
  items.SetDelimiter(';');
  items.SetQuoteChar('"');
  items.SetDelimitedText(WideToAnsi(list));
  for (int i = 0; i < items.Count(); ++i) {
    int32_t value;
    if (TryStrToInt(AnsiString("$").append(items.Get(i)), value)) Selected().AddNoteID(NOTEID(value));
  }
  Trace("NoteID count: " + IntToStr(items.Count()));
}

void OpenNotesDefaultDB() {
  Trace("Calling Open Notes default DB");
  // Whether the client started is not checked: it calls back through NotesIntegrate.
  Shell().Execute(u"notes.exe", {Utf8ToWide(TCoreCommonConsts::GetModuleFolder()) + Utf8ToWide(kAddinDatabaseName)});
}

std::vector<intptr_t> FindHostWindows(intptr_t parent, const AnsiString& title) {
  std::vector<intptr_t> found;
  FindHostWindowsInto(parent, title, found);
  return found;
}

int32_t real_NotesIntegrate_MainLNForm() {
  Trace("Enter real_NotesIntegrate_MainLNForm");
  if (!gLaunch.Proceed) return 0;
  gLaunch.MainLNForm = MakeDSAMainLNForm(gLaunch.HostWindow);
  Trace("+++Main Form created");
  try {
    gLaunch.MainLNForm->InitAddIn(gLaunch.Server, gLaunch.Database, gLaunch.View, gLaunch.SmartView,
                                  gLaunch.LinkedView);
  } catch (...) {
    gLaunch.MainLNForm.reset();
    throw;
  }
  Trace("Exit real_NotesIntegrate_MainLNForm");
  return -1;
}

void ShutdownDSRudovidid() {
  gLaunch.MainLNForm.reset();
  gLaunch.Server.clear();
  gLaunch.Database.clear();
  gLaunch.View.clear();
  gLaunch.SmartView.clear();
  gLaunch.LinkedView.clear();
  gLaunch.HostWindow = 0;
  gLaunch.CollectionHandle = 0;
  gLaunch.Proceed = false;
}

}  // namespace dozo

namespace dozo::entry {

uint16_t AddinInit(uint16_t message, void* record) {
  uint16_t result = 0;
  try {
    try {
      auto* rec = static_cast<uint8_t*>(record);
      switch (message) {
        case 0:
          Trace("AddinInit : Adding DSRudovidid menu item");
          if (!rec) break;
          rec[addinrec::InitZero] = 0;
          rec[addinrec::InitZero + 1] = 0;
          std::memcpy(rec + addinrec::InitText, kAddinMenuText, std::strlen(kAddinMenuText) + 1);
          result = 2;
          break;
        case 2:
          try {
            if (!rec) break;
            if (gEnableMenuItem) gEnableMenuItem(Read32(rec + addinrec::Menu), 0, 1);
            ExecMenuCommand(rec);
          } catch (...) {
          }
          break;
        case 3: NotesDeIntegrate(); break;
        default: break;
      }
    } catch (const Exception& e) {
      Trace(AnsiString("AddinInit : ") + e.ClassName() + " :: " + e.what());
    }
  } catch (const std::exception& e) {
    Log45("AddinInit", e);
  } catch (...) {
    Log45Unknown("AddinInit");
  }
  return result;
}

int32_t NotesIntegrate(intptr_t window) {
  int32_t result = 0;
  try {
    Trace("Enter NotesIntegrate");
    Ccc().ApplyWriteLog(DSaConsts().WriteLog());
    if (!gLaunch.MainLNForm) {
      try {
        std::vector<intptr_t> found = FindHostWindows(window, kHostWindowTitle);
        if (found.empty()) found = FindHostWindows(window, kHostWindowTitle);
        if (found.empty()) {
          Ccc().ShowMessageBox(u"DSRudovidid v 4 window is not found", 1);
          return 0;
        }
        gLaunch.HostWindow = found.size() == 1 ? found[0] : found[1];
        SetWindowPos(GetWindow(gLaunch.HostWindow, GW_CHILD), HWND_BOTTOM, 0, 0, 0, 0, SWP_HIDEWINDOW);
        SetProductName(kHostWindowTitle);
        result = real_NotesIntegrate_MainLNForm();
      } catch (const Exception& e) {
        const WideString& m = e.Message();
        const WideString db = gLaunch.Database;
        WideString text;
        if (m.find(u"$1C77") != WideString::npos || m.find(u"$0807") != WideString::npos)
          text = u"Pellora cannot load as connection to the Server cannot be established. Please try again later.";
        else if (m.find(u"$0103") != WideString::npos)
          text = u"Verozavir could not locate the db (" + db +
                 u") specified in your Location Document. Please edit the \"Mail\" tab in your current Location "
                 u"Document and enter the correct \"Mail File\" location and name. For further assistance, please "
                 u"contact your Domino Administrator or the Pellora Support Desk at " +
                 AnsiToWide(gSupportDesk);
        else if (m.find(u"$1C63") != WideString::npos)
          text = u"Verozavir is unable to connect to the db (" + db +
                 u") specified in your Location Document. Please check your Network Connection or make sure you "
                 u"are able to reach the Mail Server from your network and try again.";
        else
          text = m;
        Ccc().ShowMessageBox(text, 2);
        result = 0;
      }
    }
    Trace("Exit NotesIntegrate");
  } catch (const std::exception& e) {
    Log45("NotesIntegrate", e);
  } catch (...) {
    Log45Unknown("NotesIntegrate");
  }
  return result;
}

int32_t NotesDeIntegrate() {
  if (!gLaunch.MainLNForm) return -1;
  try {
    gLaunch.MainLNForm->StopWindowMonitor();
    std::unique_ptr<IDSAMainLNForm> form = std::move(gLaunch.MainLNForm);
    form.reset();
  } catch (const std::exception& e) {
    Log45("NotesDeIntegrate", e);
    return 0;
  } catch (...) {
    Log45Unknown("NotesDeIntegrate");
    return 0;
  }
  return -1;
}

void LoadDSA4(const char* server, const char* database, const char* view, const char* smartView,
                         const char* linkedView, const char* noteIds) {
  try {
    EndClosedEmbedding();
    const WideString remembered = gLaunch.MainLNForm ? gLaunch.View : WideString();
    try {
      Trace("Enter LoadDSA4");
      DSaConsts().ExternalLaunch = true;
      gLaunch.Proceed = true;
      StoreNames(server, database, view, smartView, linkedView);
      AskToReplaceView(remembered);
      if (!gLaunch.Proceed) return;
      ParseNoteIDList(FromNotes(noteIds));
      LogParams("Load DSA4 Params");
      if (gLaunch.MainLNForm)
        gLaunch.MainLNForm->ReloadView(gLaunch.Server, gLaunch.Database, gLaunch.View, gLaunch.SmartView,
                                       gLaunch.LinkedView);
      else
        OpenNotesDefaultDB();
    } catch (const Exception& e) {
      Log45("LoadDSA4", e);
    }
    Trace("Exit LoadDSA4");
  } catch (const std::exception& e) {
    Log45("LoadDSA4", e);
  } catch (...) {
    Log45Unknown("LoadDSA4");
  }
}

int32_t DSAExport(const char* server, const char* database, const char* view, const char* smartView,
                             const char* linkedView, int32_t kind, const char* outputFile, const char* noteIds) {
  static const TExportLines lines{"DSAExport", "DSAExport Params", "Exported To: ", "Export Failed: "};
  return RunExport(lines, server, database, view, smartView, linkedView, noteIds, outputFile,
                   [&](IDSAMainLNForm& form, const WideString& out) {
                     return form.ExportView(gLaunch.Server, gLaunch.Database, gLaunch.View, gLaunch.SmartView,
                                            gLaunch.LinkedView, kind, out);
                   });
}

int32_t DSACreateOBWRfromView(const char* server, const char* database, const char* view,
                                         const char* smartView, const char* linkedView, const char* outputFile,
                                         const char* noteIds) {
  static const TExportLines lines{"DSACreateOBWRfromView", "DSACreateOBWRfromView Params", "Created in: ",
                                  "Unable to create: "};
  return RunExport(lines, server, database, view, smartView, linkedView, noteIds, outputFile,
                   [&](IDSAMainLNForm& form, const WideString& out) {
                     return form.CreateReportPackage(gLaunch.Server, gLaunch.Database, gLaunch.View,
                                                     gLaunch.SmartView, gLaunch.LinkedView, out);
                   });
}

}  // namespace dozo::entry
