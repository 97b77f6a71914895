#include "KelvraImpl.h"

#include "GuiFont.h"
#include "XMLToolsV3.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <string_view>
#include <unordered_set>

// --- integ-frame: the documents' layout writer ---
#include "QELDocLayout.h"
#include "obCrossTabViewSheet.h"
// --- end integ-frame ---
#include "MorSecurity.h"
#include "RtlQuote.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "UiControls.h"
#include "UiHints.h"
#include "UiPrinters.h"
#include "OB_Util.h"
#include "RtlTempFolder.h"
#include "RtlFormatSettings.h"
#include "Util_Common.h"
#include "RtlSystem.h"
#include "RtlThread.h"
#include "UiApplication.h"
#include "Util_DSQCommon.h"
#include "AUNDOLIST.h"
#include "qelAlert.h"
#include "qelDictionary.h"
#include "qelFileTools.h"
#include "Util_XML.h"
#include "uAlert.h"
#include "uCoreCommonConsts.h"
#include "CFileTypes.h"
#include "FR_HTML.h"
#include "SRF_Reader.h"
#include "ZipArchive.h"
#include "qelURLConn.h"
#include "OB_VNStatusBar.h"
#include "CUNDO.h"
#include "obPageControl.h"
#include "KelvraImplDocs.h"
#include "OB_GridDataRows.h"
#include "OB_Wrapper.h"
// --- wire-actions ---
#include "KelvraImplActions.h"
// --- end wire-actions ---
#include <fcntl.h>
#include <unistd.h>

namespace dozo {
namespace {

// A package entry that cannot be read: the message is the one the user sees.
DOZO_DECLARE_EXCEPTION(EPackageEntryError, Exception);

constexpr uint32_t kFirstOpenMs = 300, kLaterOpenMs = 100, kLinkMs = 50, kMacroMs = 150;
constexpr char16_t kSealPrefix[] = u"sealed:";
// The credential context of the stored connection string.
constexpr char kConnectionContext[] = "KelvraClient.ConnectionString";

WideString FrameText(const WideString& text) { return TranslateText("TCommonFrame", text); }

bool FileExists(const WideString& name) {
  struct stat st{};
  const std::string p = WideToUtf8(name);
  return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool StartsNoCase(const WideString& s, std::u16string_view prefix) {
  return s.size() >= prefix.size() && UpperCase(std::u16string_view(s).substr(0, prefix.size())) == UpperCase(prefix);
}

WideString StripFileScheme(const WideString& s) { return StartsNoCase(s, u"FILE://") ? s.substr(7) : s; }

// Readers that keep the default for a missing or mistyped value.
template <class T, class F>
void ReadValue(TRegistry& r, const char16_t* name, T& target, F read) {
  try {
    if (r.ValueExists(name)) target = read(name);
  } catch (const std::exception&) {
  }
}

void KeyConnectionEncrypter(TMorDESEncrypter& e) { e.SetKey(DefaultCredentialKey() + kConnectionContext); }

}  // namespace

WideString SealConnectionString(const WideString& plain) {
  if (plain.empty()) return {};
  TMorDESEncrypter e;
  KeyConnectionEncrypter(e);
  return kSealPrefix + AnsiToWide(e.Encrypt(WideToUtf8(plain)));
}

WideString UnsealConnectionString(const WideString& stored) {
  if (!StartsNoCase(stored, kSealPrefix)) return stored;  // a plain value from before
  try {
    TMorDESEncrypter e;
    KeyConnectionEncrypter(e);
    return Utf8ToWide(e.Decrypt(WideToAnsi(stored.substr(std::char_traits<char16_t>::length(kSealPrefix)))));
  } catch (const std::exception&) {
    return {};  // damaged: as if none was stored
  }
}

DOZO_CLASS_IMPL(TCommonFrame) {}

std::vector<WideString> CollectFilterParts(const std::vector<WideString>& displayTexts) {
  // An ordered hash set: the deque keeps the first-seen order and stable texts, the set views
  // them, so each part is stored once.
  std::deque<WideString> order;
  std::unordered_set<std::u16string_view> seen;
  for (const WideString& text : displayTexts) {
    size_t start = 0;
    while (start <= text.size()) {
      size_t comma = text.find(u',', start);
      if (comma == WideString::npos) comma = text.size();
      std::u16string_view part = std::u16string_view(text).substr(start, comma - start);
      start = comma + 1;
      while (!part.empty() && part.front() <= u' ') part.remove_prefix(1);
      while (!part.empty() && part.back() <= u' ') part.remove_suffix(1);
      if (part.empty() || seen.count(part)) continue;
      order.emplace_back(part);
      seen.insert(order.back());
    }
  }
  return {std::make_move_iterator(order.begin()), std::make_move_iterator(order.end())};
}

void BuildPredefinedFilters(TXmlDocument& doc, const WideString& column, const std::vector<WideString>& parts) {
  doc.Clear();
  TXmlNode root = doc.CreateDocumentElement(u"PREDEFINEDFILTERS");
  for (const WideString& part : parts) {
    TXmlNode f = root.AppendElement(u"FILTER");
    f.SetAttribute(u"Name", part);
    f.SetAttribute(u"Column", column);
    f.SetAttribute(u"Val1", u"*" + part + u"*");
    f.SetAttribute(u"Val2", u"");
    f.SetAttribute(u"Index1", u"2");
    f.SetAttribute(u"Index2", u"0");
    f.SetAttribute(u"Index3", u"0");
    f.SetAttribute(u"Check", u"0");
  }
}

TCommonFrame::TCommonFrame(TComponent* owner)
    : TComponent(owner),
      timer_(new TClockTimer(this)),
      timerLink_(new TClockTimer(this)),
      macroTimer_(new TClockTimer(this)) {
  if (!MainFrame()) SetMainFrame(this);
  MainBandCaption = W(ProductName());
  if (!UndoList().IsSuspended()) UndoList().SuspendRecording(true);
  timer_->SetInterval(kFirstOpenMs);
  timer_->OnTimer = [this](TObject*) { TimerTimer(); };
  timerLink_->SetInterval(kLinkMs);
  timerLink_->OnTimer = [this](TObject*) { timerLinkTimer(); };
  macroTimer_->SetInterval(kMacroMs);
  macroTimer_->OnTimer = [this](TObject*) { macroTimer_->SetEnabled(false); };
}

TCommonFrame::~TCommonFrame() {
  if (MainFrame() == this) SetMainFrame(nullptr);
  // The HTML views' progress hook points into this frame.
  if (statusBar_) SetfrHTMLProgressHook(nullptr);
}

namespace {
TCommonFrame* gMainFrame = nullptr;

struct TViewKind {
  const char16_t* name;
  const char16_t* undoCaption;
};
constexpr TViewKind kViewKinds[kViewKindCount] = {
    {u"Unknown", u"UNKNOWN"}, {u"Grid", u"New View"},   {u"CrossTab", u"Pivot Table"}, {u"Chart", u"Chart"},
    {u"ChartDLL", u"Chart"},  {u"GridChart", u"Tiled View"}, {u"FreeForm", u"Freeform"}, {u"Chart", u"Chart"},
    {u"MapView", u"Map View"}, {u"Chart", u"Chart"},     {u"Chart", u"Chart"}};
const TClass* gSheetClasses[kViewKindCount] = {};

bool gLibraryStarted = false;
int gDefaultPrinterIndex = -1;
std::vector<WideString>& TempFileList() {
  static std::vector<WideString> list;
  return list;
}
}  // namespace

const char16_t* ViewKindName(int kind) { return kViewKinds[kind >= 0 && kind < kViewKindCount ? kind : 0].name; }
const char16_t* ViewKindUndoCaption(int kind) {
  return kViewKinds[kind >= 0 && kind < kViewKindCount ? kind : 0].undoCaption;
}
const TClass* ViewKindSheetClass(int kind) { return kind >= 0 && kind < kViewKindCount ? gSheetClasses[kind] : nullptr; }
void SetViewKindSheetClass(int kind, const TClass* sheetClass) {
  // The grid, free-form and map kinds show the document's own view, never a sheet class.
  if (kind >= 0 && kind < kViewKindCount && kind != 0 && kind != 1 && kind != 6 && kind != 8)
    gSheetClasses[kind] = sheetClass;
}

void StartupKelvraImpl() {
  if (gLibraryStarted) return;
  gLibraryStarted = true;
  // Grid state and filters read and write their formulas over the grids' columns; documents
  // write their layouts through the layout writer.
  StartupXMLToolsV3();
  StartupDocLayout();
  try {
    gDefaultPrinterIndex = DefaultPrinterIndex();
  } catch (const std::exception&) {
    gDefaultPrinterIndex = -1;
  }
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  TempFileList().clear();
  // The one registered file-type check: data files open as data-file grids.
  RegisterFileTypeCheck([](const WideString& f) -> uint8_t { return TDozoReader::IsDozoFile(f) ? 4 : 0; });
  // Pivot views get the plain cross-tab sheet unless a host (the add-in) put its own in first.
  if (!gSheetClasses[2]) gSheetClasses[2] = TobCrossTabViewSheet::StaticClass();
  // The document classes the open creates by type code.
  StartupFrameDocuments();
}

void ShutdownKelvraImpl() {
  // Files registered before (or without) a start are ours all the same.
  if (!gLibraryStarted) {
    DeleteTempFiles(TempFileList());
    TempFileList().clear();
    return;
  }
  gLibraryStarted = false;
  std::string temp;
  if (TryPrivateTempFolder(temp)) {
    // The cache folder is wholly ours; links inside it are removed, never followed.
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(temp) / "OBCache", ec);
  }
  // Only the files the frame registered; the foundation keeps the deletion inside our temp folder.
  DeleteTempFiles(TempFileList());
  TempFileList().clear();
}

int SharedDefaultPrinterIndex() { return gDefaultPrinterIndex; }

void RegisterFrameTempFile(const WideString& fileName) {
  auto& list = TempFileList();
  if (!fileName.empty() && std::find(list.begin(), list.end(), fileName) == list.end()) list.push_back(fileName);
}

void UnregisterFrameTempFile(const WideString& fileName) { std::erase(TempFileList(), fileName); }

std::vector<WideString> FrameTempFiles() { return TempFileList(); }
namespace {
TCommandLineRunner& CommandLineRunnerSlot() {
  static TCommandLineRunner runner;
  return runner;
}
}  // namespace
void SetCommandLineRunner(TCommandLineRunner runner) { CommandLineRunnerSlot() = std::move(runner); }
const TCommandLineRunner& CommandLineRunner() { return CommandLineRunnerSlot(); }

TCommonFrame* MainFrame() { return gMainFrame; }
void SetMainFrame(TCommonFrame* frame) { gMainFrame = frame; }

WideString TCommonFrame::VersionLine(const WideString& a, const WideString& b, const WideString& c) {
  return FrameText(u"Version") + u": " + a + u"  " + b + u" " + c;
}

void TCommonFrame::Initialize(TRegistry& settings, const std::vector<WideString>& params) {
  SetApplicationExceptionHandler([](std::exception_ptr error) {
    try {
      if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
      Alert(EAlertSerious(e.what()));
      Dialogs().MessageBox(Utf8ToWide(e.what()), u"Warning", mb::OK | mb::IconWarning);
    } catch (...) {
    }
  });
  SetHintHidePause(2000);
  SetHintPause(500);
  installRoot_ = ReadInstallRoot();
  // --- wire-actions: the undo switch and the action module follow the frame's values ---
  const WideString clientKey = settings.CurrentPath();
  LoadSettings(settings);
  UndoEnabled = Settings.EnableUNDO;
  if (actions_) {
    settings.OpenKey(u"\\" + clientKey, false);
    actions_->LoadSettings(settings);
    actions_->Module().LoadActionImages(Settings.Images);
  }
  // --- end wire-actions ---
  SetProductName("Dostrel Parvoline");
  Parts().ShowNameAndVersion(W(ProductName()), u" " + VersionText);
  UpdateRecordCount();
  busy_ = 0;
  pendingURL_.clear();
  ColumnCalc = ColumnEdit = BandEdit = true;
  MainBandCaption = W(ProductName());
  ParseCommandLine(params);
  UpdateUI(false);
  UpdateTitle();
  StartLoadTimer();
}

bool TCommonFrame::OpenDataDialog(const WideString& fileName) {
  WideString file;
  OpenFileDialog(fileName, false, file);
  if (file.empty()) return false;
  OpenURL(u"FILE://" + file);
  return true;
}

// ---- settings ----------------------------------------------------------------------------------

void TCommonFrame::LoadSettings(TRegistry& settings) {
  if (!settings.OpenKey(kFrameSection, false)) {
    RefreshRecentFiles(true);
    return;
  }
  TRegistry& r = settings;
  TFrameSettings& s = Settings;
  auto b = [&](const char16_t* n) { return r.ReadBool(n); };
  auto i = [&](const char16_t* n) { return r.ReadInteger(n); };
  auto t = [&](const char16_t* n) { return r.ReadString(n); };
  ReadValue(r, u"EnableUNDO", s.EnableUNDO, b);
  ReadValue(r, u"Export2DOZO", s.Export2DOZO, b);
  ReadValue(r, u"InitResizeCountRec", s.InitResizeCountRec, i);
  ReadValue(r, u"LogoFileName", s.LogoFileName, t);
  ReadValue(r, u"Images", s.Images, t);
  ReadDefaultFont(r);
  WideString conn;
  ReadValue(r, u"ConnectionString", conn, t);
  if (!conn.empty()) s.ConnectionString = UnsealConnectionString(conn);
  ReadValue(r, u"DefPrecision", s.DefPrecision, i);
  ReadValue(r, u"IODelay", s.IODelay, i);
  if (s.IODelay > 10) s.IODelay = 10;
  if (s.IODelay < 0) s.IODelay = 1;
  ReadValue(r, u"SeriesItemColor", s.SeriesItemColor, b);
  ReadValue(r, u"ShowDatabase", s.ShowDatabase, b);
  ReadRecentFiles(r);
  RefreshRecentFiles(true);
}

void TCommonFrame::ReadRecentFiles(TRegistry& r) {
  recent_.clear();
  int32_t count = 0;
  ReadValue(r, u"MRUCount", count, [&](const char16_t* n) { return r.ReadInteger(n); });
  for (int k = 0; k < std::min(count, kMaxRecentFiles); ++k) {
    WideString f;
    const WideString name = u"MRUFile" + W(std::to_string(k));
    ReadValue(r, name.c_str(), f, [&](const char16_t* n) { return r.ReadString(n); });
    if (!f.empty()) recent_.push_back(f);
  }
}

void TCommonFrame::SaveSettings(TRegistry& settings) {
  try {
    UpdateUI(false);
    if (!AutoSaveLayoutFile.empty() && document_) document_->SaveLayout(AutoSaveLayoutFile);
  } catch (const std::exception&) {
  }
  CloseDocument(false);
  // --- wire-actions ---
  if (actions_) actions_->SaveSettings(settings);
  // --- end wire-actions ---
  if (!settings.OpenKey(kFrameSection, true)) return;
  const TFrameSettings& s = Settings;
  settings.WriteString(u"ConnectionString", SealConnectionString(s.ConnectionString));
  settings.WriteBool(u"UseNewOnDDE", s.UseNewOnDDE);
  settings.WriteString(u"DefFontName", s.DefFontName);
  settings.WriteInteger(u"DefFontSize", s.DefFontSize);
  settings.WriteInteger(u"DefFontStyle", s.DefFontStyle & 0x0F);
  settings.WriteInteger(u"DefPrecision", s.DefPrecision);
  settings.WriteInteger(u"IODelay", s.IODelay);
  settings.WriteInteger(u"MRUCount", static_cast<int32_t>(recent_.size()));
  for (size_t k = 0; k < recent_.size(); ++k)
    settings.WriteString(u"MRUFile" + W(std::to_string(k)), recent_[k]);
  // The frame is going away: its lists were written out.
  recent_.clear();
}

WideString TCommonFrame::ReadInstallRoot() {
  for (TRootKey root : {TRootKey::HKEY_LOCAL_MACHINE, TRootKey::HKEY_CURRENT_USER}) {
    try {
      TRegistry r;
      r.SetRootKey(root);
      if (!r.OpenKeyReadOnly(u"Software\\Morvane\\Vantrel Plugin") || !r.ValueExists(u"installroot")) continue;
      const WideString v = r.ReadString(u"installroot");
      std::error_code ec;
      if (!v.empty() && std::filesystem::is_directory(WideToUtf8(v), ec)) return v;
    } catch (const std::exception&) {
    }
  }
  return {};
}

// ---- busy --------------------------------------------------------------------------------------

void TCommonFrame::SetBusy(bool on) {
  busy_ += on ? 1 : -1;
  try {
    if (busy_ == 1 && on) {
      SetScreenCursor(crHourGlass);
      if (OnThrobber) OnThrobber(true);
    } else if (busy_ <= 0) {
      busy_ = 0;
      SetScreenCursor(crDefault);
      if (OnThrobber) OnThrobber(false);
    }
  } catch (const std::exception& e) {
    Alert(EAlertWarning(AnsiString("ThrobberActivate: ") + e.what()));
  }
}

// ---- opening -----------------------------------------------------------------------------------

void TCommonFrame::StartLoadTimer() { timer_->SetEnabled(true); }

void TCommonFrame::OpenURL(const WideString& url) {
  if (MainFrame() == nullptr) return;  // the frame is going away
  pendingURL_ = url;
  loaded_ = false;
  if (opening_) requestedDuringOpen_ = true;
  timer_->SetEnabled(true);
}

namespace {
void ShowMemo(const WideString& text) { Dialogs().MessageBox(FrameText(text), W(ProductName()), mb::OK); }
}  // namespace

void TCommonFrame::RegisterTemporaryFile(const WideString& fileName) {
  if (fileName.empty()) return;
  if (std::find(temporaries_.begin(), temporaries_.end(), fileName) == temporaries_.end())
    temporaries_.push_back(fileName);
  RegisterFrameTempFile(fileName);
}

bool TCommonFrame::OpenDocument() {
  if (pendingURL_.empty() || loaded_) {
    documentOpen_ = true;
    return loaded_ = true;
  }
  const WideString url = pendingURL_;
  dbisam_ = UpperCase(ExtractFileExt(url)) == u".DAT";
  ado_ = UpperCase(url).find(u"ADO://") != WideString::npos;
  bool ok = false;
  SetBusy(true);
  titleSuppressed_ = true;
  // Whatever happens, the open ends with the panels updated, busy released and the pages shown.
  struct TEnd {
    TCommonFrame& f;
    ~TEnd() {
      try {
        f.Parts().UpdateInfoPanel();
        f.ShowPagesAfterOpen();
        f.Parts().ResetPagesAfterOpen();
      } catch (...) {
      }
      f.SetBusy(false);
      f.titleSuppressed_ = false;
    }
  } end{*this};
  // The open's own road (resolver, detection, documents by type); a test may answer the three
  // steps instead (SetDocumentTypes).
  FileSystem().URL = url;
  localFile_ = types_ ? types_->ResolveLocalFile(url) : FileSystem().Resolve();
  if ((localFile_.empty() || !FileExists(localFile_)) && !ado_ && !dbisam_) return false;
  Alert(EAlertInfo("Opening file " + WideToUtf8(localFile_)));
  ReportProgress(this, u"Opening file " + localFile_);
  int type = 1;
  bool linked = false;
  if (!ado_ && !dbisam_) {
    if (types_) {
      type = types_->DetectDocumentType(localFile_);
    } else {
      // A data package's data entry is unpacked and becomes the local file.
      WideString local = localFile_;
      try {
        type = DetectDocumentType(WideString(localFile_), linked, local);
      } catch (const EPackageEntryError& e) {
        // An entry that cannot be read ends the open with its reason, as other load failures do.
        Dialogs().MessageBox(e.Message(), W(ProductName()), mb::OK | mb::IconError);
        return false;
      }
      localFile_ = local;
    }
    if (types_ ? types_->PackageHasEmptyData(localFile_) : PackageHasEmptyData()) {
      AfterDocumentLoaded();
      ShowMemo(u"No data to display.");
      return false;
    }
    if (type < 1 || type > 6) {
      ShowMemo(u"Unknown file type.");
      RemoveRecentFile(url);
      RefreshRecentFiles(true);
      return false;
    }
  }
  typeCode_ = type;
  document_ = types_ ? types_->CreateDocument(type) : CreateFrameDocument(*this, type);
  if (!document_) {
    // A kind this build has no document class for.
    if (!types_) ShowMemo(u"Unknown file type.");
    return false;
  }
  if (types_) storageKind_ = document_->StorageKind();
  FileSystem().SetMode(static_cast<uint8_t>(storageKind_));
  if (linked) document_->SetupMasterDetail();
  if (ado_) document_->SetConnectionString(Settings.ConnectionString);
  // The grids' shared font: the settings' default font unless a grid gave the frame its own.
  const TFont& gridFont = SharedDefaultGridFont();
  document_->SetDefaultFont(gridFont.Name(), gridFont.Size(), static_cast<uint8_t>(gridFont.Style()));
  SetDocumentCaption(url);
  document_->SetSourceFlags(ado_, dbisam_);
  document_->SetChangeHandler([this] { DocumentChanged(); });
  Parts().SetActionEnabled(u"actOpenData", false);
  Parts().ShowStatusText(FrameText(u"Loading"));
  savedShortDateFormat_ = DefaultFormatSettings().ShortDateFormat;
  if (type == 2 || type == 3 || type == 6) {
    ok = document_->LoadReport();
  } else {
    ok = document_->LoadData(localFile_);
    // The report server's capabilities, as the installed server service answers them (none
    // without one).
    delAnalyzeXML_ = serverLayouts_ && serverLayouts_->OffersOperation("DelAnalyzeXML");
    getReportLayouts1_ = serverLayouts_ && serverLayouts_->OffersOperation("GetReportLayouts1");
  }
  if (ok) {
    if (!linkFlag_) AddRecentFile(url);
    document_->SetMainViewName(u"Main");
  } else {
    document_.reset();
  }
  linkFlag_ = false;
  if (ok) UpdateUI(false);
  documentOpen_ = document_ != nullptr;
  return ok;
}

void TCommonFrame::CloseDocument(bool full) {
  if (!opening_) AskSaveLayoutChanges();
  const WideString detail = document_ ? document_->DetailDataFile() : WideString();
  document_.reset();
  // The server's layouts belong to the document.
  ServerLayouts.clear();
  // Only what the frame registered goes: the local file and the detail file when they are ours.
  for (const WideString& f : {localFile_, detail}) {
    if (f.empty()) continue;
    const auto it = std::find(temporaries_.begin(), temporaries_.end(), f);
    if (it == temporaries_.end()) continue;
    std::error_code ec;
    std::filesystem::remove(WideToUtf8(f), ec);
    temporaries_.erase(it);
    UnregisterFrameTempFile(f);
  }
  typeCode_ = 0;
  storageKind_ = 0;
  FileSystem().SetMode(0);
  if (workingZip_) workingZip_->Close();
  xpDoc_.Clear();
  layoutPageIndex_ = -1;
  localFile_.clear();
  loaded_ = false;
  documentOpen_ = false;
  UpdateRecordCount();
  Parts().ResetViewCounters();
  try {
    ClearCacheFolder();
  } catch (const std::exception&) {
  }
  Parts().HideLinkPanel();
  Parts().ResetButtons();
  ado_ = dbisam_ = false;
  AutoSaveLayoutFile.clear();
  ColumnCalc = ColumnEdit = BandEdit = true;
  MainBandCaption = W(ProductName());
  if (full) Parts().BindTaskPane(false);
  if (!savedShortDateFormat_.empty()) {
    TFormatSettings fs = DefaultFormatSettings();
    fs.ShortDateFormat = savedShortDateFormat_;
    SetDefaultFormatSettings(fs);
    savedShortDateFormat_.clear();
  }
  Parts().UpdateInfoPanel();
  modified_ = layoutModified_ = false;
  UndoList().Clear();
  if (full) UpdateTitle();
}

void TCommonFrame::AfterDocumentLoaded() {
  Alert(EAlertInfo("Loading succeeded"));
  if (!document_) return;
  UndoList().SuspendRecording(true);
  try {
    if (!Terminating) {
      ArrangeViews();
      document_->RestoreViews();
    }
  } catch (...) {
    UndoList().SuspendRecording(false);
    throw;
  }
  // The layout as loaded, so that "revert" has something to go back to; ours to delete. The
  // private temp folder is the user's, shared by every add-in process: the copy gets a name of
  // this frame's own (the process id and a unique part), made once and reused.
  if (layoutCopy_.empty()) {
    std::string name;
    const int fd = CreateUniqueFile("", "DefaultLayout", ".obwl", name);
    if (fd >= 0) {
      ::close(fd);
      layoutCopy_ = Utf8ToWide(name);
      RegisterTemporaryFile(layoutCopy_);
    }
  }
  if (!layoutCopy_.empty()) document_->SaveLayout(layoutCopy_);
  Parts().ScrollGridHome();
  if (pageIndex_ >= 0) Parts().ActivatePage(pageIndex_);
  UndoList().SuspendRecording(false);
  const WideString column = document_->PredefinedFilterColumn();
  std::vector<WideString> texts;
  if (!column.empty() && document_->ColumnDisplayTexts(column, texts)) {
    TXmlDocument xml;
    BuildPredefinedFilters(xml, column, CollectFilterParts(texts));
    document_->LoadPredefinedFilters(xml);
  }
}

// ---- the other slots -------------------------------------------------------------------------

void TCommonFrame::ResetView() { RevertView(true); }

void TCommonFrame::SetDocumentCaption(const WideString& url) {
  if (document_) document_->SetDocumentCaption(url);
  Parts().SetMainCaption(ExtractFileName(StringReplace(StripFileScheme(url), u"\\", u"/", rfReplaceAll)));
}

void TCommonFrame::DocumentChanged() { Parts().DocumentChanged(MainBandCaption); }

bool TCommonFrame::IsModified() { return layoutModified_ || (document_ && document_->IsModified()); }

void TCommonFrame::UpdateUI(bool modified) {
  if (document_ && !document_->IsFreeform()) document_->SetModified(modified);
  modified_ = modified;
  if (!modified) layoutModified_ = false;
  Parts().SetGridSheetsModified(modified);
  UpdateTitle();
  if (typeCode_ == 1 || typeCode_ == 2 || typeCode_ == 4) Parts().UpdateFormatActions();
}

void TCommonFrame::CreateTaskPane() { Parts().CreateTaskPane(); }

void TCommonFrame::FinishLinksText() {
  FinishLinkLines(document_ ? W(std::to_string(document_->RecordCount())) + u" records" : WideString());
}

void TCommonFrame::UpdateTitle() {
  if (titleSuppressed_) return;
  int kind = 0;
  if (document_ && typeCode_ != 0) {
    if (storageKind_ == 3)
      kind = 6;
    else if (typeCode_ == 5)
      kind = 8;
    else
      kind = Parts().ActiveViewKind();
  }
  if (kind < 0 || kind >= kViewKindCount) kind = 0;
  viewKind_ = kind;
  Parts().UpdateActions(document_.get(), kind);
  Parts().BindTaskPane(document_ != nullptr);
  Parts().SetActionVisible(u"actOrganizeLayouts", delAnalyzeXML_);
}

void TCommonFrame::ShowPreferences() {
  if (Parts().ShowPreferences()) UpdateUI(true);
}

void TCommonFrame::AutoSize() {
  if (document_) document_->SetSizingMode(3);
  Parts().UpdateFormatActions();
  layoutModified_ = true;
}

void TCommonFrame::BestFitAll() {
  if (document_) document_->SetSizingMode(2);
  Parts().UpdateFormatActions();
  layoutModified_ = true;
}

void TCommonFrame::SaveReportAs(bool askName) {
  if (!document_) return;
  // The document's own step first; the frame's save follows when the document offers saving.
  document_->SaveReportAs(askName);
  if (!document_->CanSaveLayout()) return;
  if (askName || typeCode_ != 4) {
    // A map view has nothing to write: switching the frame to a file never written would lose it.
    if (typeCode_ == 5) {
      ShowMemo(u"A map view cannot be saved.");
      return;
    }
    TFileChoice c;
    c.DefaultExt = u"obwr";
    c.Filter = u"Report File (*.obwr)|*.obwr";
    c.InitialDir = GetLastUsedFolder();
    c.OverwritePrompt = true;
    c.Title = W(ProductName()) + u" - " + FrameText(u"Save As");
    if (!Dialogs().SaveDialog(c) || c.FileName.empty()) return;
    const WideString file = c.FileName;
    if (askName) SetDocumentCaption(u"FILE://" + file);
    if (typeCode_ == 1 || typeCode_ == 2 || typeCode_ == 4) {
      WritePackage(file);
    } else if (typeCode_ == 3 || typeCode_ == 6) {
      SetBusy(true);
      const bool copied = CopyFileRetry(WideToUtf8(localFile_), WideToUtf8(file));
      SetBusy(false);
      if (!copied) throw Exception(FrameText(u"Cannot write the file") + u" \"" + file + u"\"");
    }
    SetLastUsedFolder(ExtractFilePath(file));
    if (askName) {
      pendingURL_ = u"FILE://" + file;
      localFile_ = file;
      try {
        WorkingZip().Open(WideToUtf8(file));
        WorkingZip().SetOnProgress([this](int p) { UnzipProgress(p); });
      } catch (const EZipError&) {
        WorkingZip().Close();
      }
      SetDocumentCaption(pendingURL_);
      AddRecentFile(pendingURL_);
    }
    UpdateUI(false);
  } else {
    UpdatePackageLayout();
  }
  UndoList().Clear();
}

void TCommonFrame::ReadDefaultFont(TRegistry& r) {
  TFrameSettings& s = Settings;
  ReadValue(r, u"DefFontName", s.DefFontName, [&](const char16_t* n) { return r.ReadString(n); });
  ReadValue(r, u"DefFontSize", s.DefFontSize, [&](const char16_t* n) { return r.ReadInteger(n); });
  int32_t style = s.DefFontStyle;
  ReadValue(r, u"DefFontStyle", style, [&](const char16_t* n) { return r.ReadInteger(n); });
  s.DefFontStyle = static_cast<uint8_t>(style & 0x0F);
}

TFont& TCommonFrame::SharedDefaultGridFont() {
  if (!sharedGridFont_) {
    sharedGridFont_ = std::make_unique<TFont>();
    if (!Settings.DefFontName.empty()) sharedGridFont_->SetName(Settings.DefFontName);
    if (Settings.DefFontSize > 0) sharedGridFont_->SetSize(Settings.DefFontSize);
    sharedGridFont_->SetStyle(static_cast<TFontStyles>(Settings.DefFontStyle & 0x0F));
  }
  return *sharedGridFont_;
}

void TCommonFrame::RevertView(bool withoutAsking) {
  const int choice = withoutAsking ? 2 : Parts().AskRevertChoice(Settings.EnableUNDO);
  if (choice == 1) {  // reload the file
    UpdateUI(false);
    UndoList().Clear();
    loaded_ = false;
    timer_->SetEnabled(true);
    return;
  }
  if (choice != 2) return;
  {
    TRegistry r;
    if (r.OpenKeyReadOnly(WideString(kClientSettingsKey) + kFrameSection)) ReadDefaultFont(r);
  }
  UndoList().SuspendRecording(true);
  try {
    UndoList().Clear();
    if (document_) {
      document_->ResetViews();
      document_->SetDefaultFont(Settings.DefFontName, Settings.DefFontSize, Settings.DefFontStyle);
      document_->SetSizingMode(0);
      document_->SetGridOptions(RevertedGridOptions(document_->GridOptions()));
    }
  } catch (...) {
    UndoList().SuspendRecording(false);
    throw;
  }
  UndoList().SuspendRecording(false);
  UpdateUI(true);
}

void TCommonFrame::AskSaveLayoutChanges() {
  if (IsModified() && Parts().ActionVisible(u"actSave") &&
      Dialogs().MessageBox(FrameText(u"Do you wish to save your changes to the layout?"), W(ProductName()),
                           mb::YesNo | mb::IconQuestion) == id::Yes)
    SaveReportAs(false);
  UpdateUI(false);
}

void TCommonFrame::UpdateRecordCount() {
  if (titleSuppressed_ || !document_ || storageKind_ == 3 || typeCode_ == 5) return;
  // The main grid's count: the records its filters let through.
  int count = document_->RecordCount();
  IobViewDocument* view = ViewDocument();
  if (TobgWrapper* main = view ? view->MainGridWrapper() : nullptr; main && main->Grid && main->Grid->DataRows) {
    const TobDataRows& rows = *main->Grid->DataRows;
    count = 0;
    for (int32_t i = 0; i < rows.Count(); ++i)
      if (const TobgDataRow* row = rows.Items(i); row && !row->IsFilteredOut()) ++count;
  }
  Parts().ShowRecordCount(W(std::to_string(count)) + u" records");
}

void TCommonFrame::ArrangeViews() {
  const int width = Parts().ClientWidth() - (Parts().TaskPaneVisible() ? Parts().TaskPaneWidth() : 0);
  const int height = Parts().ClientHeight() - Parts().StatusBarHeight();
  Parts().SetPageControlBounds(width, height);
  if (document_ && typeCode_ == 6) document_->ResizeView(width, height);
  if (layoutPageIndex_ <= 0) return;
  // The document's own pages when the frame has them; otherwise the owner's.
  if (TobPageControl* pc = ViewPageControl()) {
    const int index = layoutPageIndex_ - 1;
    if (index < pc->PageCount() && pc->ActivePageIndex() != index)
      Unrecorded([&] { pc->SetActivePageIndex(index); });
    return;
  }
  if (Parts().ActivePageIndex() != layoutPageIndex_ - 1) Parts().ActivatePage(layoutPageIndex_ - 1);
}

void TCommonFrame::DateSettingsChanged() {
  Parts().ApplyDateSettings();
  Parts().RefreshTaskPane();
  Parts().RefreshViews();
  if (document_ && !document_->IsFreeform()) document_->SetModified(true);
  UpdateTitle();
}

void TCommonFrame::TimerTimer() {
  timer_->SetEnabled(false);
  // Progress handlers pump events: an open requested during a load waits for it to end.
  if (opening_) {
    timer_->SetEnabled(true);
    return;
  }
  if (timer_->Interval() == kFirstOpenMs) timer_->SetInterval(kLaterOpenMs);
  try {
    firstLayoutLoad_ = true;
    WSDLPath.clear();
    UserID = u"-1";
    bool ok = false;
    const WideString url = pendingURL_;
    const bool fromLink = linkFlag_;
    requestedDuringOpen_ = false;
    if (!url.empty()) {
      SetBusy(true);
      try {
        CloseDocument(false);
      } catch (const std::exception&) {
      }
      opening_ = true;
      UndoList().SuspendRecording(true);
      try {
        ok = OpenDocument();
        UndoList().SuspendRecording(false);
        if (document_ && storageKind_ == 3) UpdateTitle();
      } catch (const EFOpenError& e) {
        UndoList().SuspendRecording(false);
        try { CloseDocument(true); } catch (const std::exception&) {}
        Dialogs().MessageBox(Utf8ToWide(e.what()), W(ProductName()), mb::OK | mb::IconError);
      } catch (const std::exception&) {
        UndoList().SuspendRecording(false);
        try { CloseDocument(true); } catch (const std::exception&) {}
      }
      opening_ = false;
      SetBusy(false);
    }
    // A request made while this one loaded opens next, on the re-armed timer.
    loaded_ = ok && !requestedDuringOpen_;
    if (ok) {
      if (SilentPrintRequest == u"1" && document_) document_->SilentPrint();
      try {
        AfterDocumentLoaded();
      } catch (const std::exception&) {
      }
      if (!fromLink) AddRecentFile(url);
      if (ConsoleMode() && CommandLineRunner()) {
        bool failed = false;
        try {
          CommandLineEnded = CommandLineRunner()(*this, failed);
        } catch (const std::exception& e) {
          std::fprintf(stderr, "OBVN - Command line %s\n", e.what());
          CommandLineEnded = true;
          failed = true;
        }
        CommandLineFailed = failed;
        ProcessMessages();
      }
    }
    linkFlag_ = false;
    if (!Terminating) {
      SilentPrintRequest.clear();
      titleSuppressed_ = true;
      try {
        UpdateUI(false);
      } catch (const std::exception&) {
      }
      titleSuppressed_ = false;
      try {
        UpdateTitle();
      } catch (const std::exception&) {
      }
      if (ok) {
        Parts().ShowDrillDownHint();
        // The history starts suspended: recording begins with the first document that opens.
        if (!undoReleased_ && UndoList().IsSuspended()) UndoList().SuspendRecording(false);
        undoReleased_ = true;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "OBVN - Timer %s\n", e.what());
  }
}

// ---- command line ------------------------------------------------------------------------------

void TCommonFrame::ParseCommandLine(const std::vector<WideString>& params) {
  pageIndex_ = -1;
  for (const WideString& raw : params) {
    // Keys are matched ignoring case; the value keeps its case (paths are case-sensitive here).
    const WideString p = StringReplace(raw, u"\"", u"", rfReplaceAll);
    const WideString upper = UpperCase(p);
    if (upper.find(u"/LAYOUT=") != WideString::npos) {
      layoutFile_ = ToURL(StringReplace(p, u"/LAYOUT=", u"", rfReplaceAll | rfIgnoreCase));
    } else if (upper.find(u"/PAGEINDEX=") != WideString::npos) {
      const WideString v = Trim(StringReplace(p, u"/PAGEINDEX=", u"", rfReplaceAll | rfIgnoreCase));
      int value = -1;
      try {
        size_t used = 0;
        const std::string s = WideToUtf8(v);
        value = std::stoi(s, &used);
        if (used != s.size()) value = -1;
      } catch (const std::exception&) {
        value = -1;
      }
      pageIndex_ = value;
    } else {
      ParamToURL(p, pendingURL_);
    }
  }
}

void TCommonFrame::OBServerExecuteMacro(const WideString& macros) {
  size_t start = 0;
  while (start <= macros.size()) {
    size_t end = macros.find_first_of(u"\r\n", start);
    if (end == WideString::npos) end = macros.size();
    const WideString line = macros.substr(start, end - start);
    start = end + 1;
    WideString url;
    MacroToURL(line, url);
    if (url.empty() || macroTimer_->Enabled()) continue;
    if (!opening_ && !Settings.UseNewOnDDE) {
      macroTimer_->SetEnabled(true);
      OpenURL(url);
      return;
    }
    // The frame lives inside the host: there is no executable of ours to start.
    Alert(EAlertInfo(AnsiString("DDE open ignored while a document opens: ") + WideToUtf8(url)));
  }
}

void TCommonFrame::OpenLinkLater(TObject* sender) {
  auto* control = dynamic_cast<TWinControl*>(sender);
  pendingLink_ = control ? control->Hint() : WideString();
  timerLink_->SetEnabled(true);
}

void TCommonFrame::timerLinkTimer() {
  timerLink_->SetEnabled(false);
  if (pendingLink_.empty()) return;
  WideString link = StripFileScheme(pendingLink_);
  pendingLink_.clear();
  const WideString upper = UpperCase(link);
  const bool remote = upper.find(u"HTTP://") != WideString::npos || upper.find(u"HTTPS://") != WideString::npos ||
                      upper.find(u"FTP://") != WideString::npos;
  if (remote) {
    OpenURL(link);
  } else if (FileExists(link)) {
    // Opened by absolute path; the current folder stays as it is.
    std::error_code ec;
    const std::string abs = std::filesystem::absolute(WideToUtf8(link), ec).string();
    OpenURL(u"FILE://" + (ec ? link : W(abs)));
  } else {
    Dialogs().MessageBox(FrameText(u"File not found."), W(ProductName()), mb::OK);
    RemoveRecentFile(link);
    RefreshRecentFiles(true);
  }
}

void TCommonFrame::LinksAnchorClick(const WideString& link) {
  WideString url;
  const WideString upper = UpperCase(link);
  if (StartsNoCase(link, u"FILE://") || StartsNoCase(link, u"HTTP://") || StartsNoCase(link, u"HTTPS://"))
    url = link;
  else if (FileExists(link))
    url = u"FILE://" + link;
  else
    return;  // other schemes ("ADO://", scripts) are not opened from a link
  linkFlag_ = true;
  OpenURL(url);
}

void TCommonFrame::RemoveRecentFile(const WideString& file) {
  const WideString key = UpperCase(StripFileScheme(file));
  std::erase_if(recent_, [&](const WideString& e) { return UpperCase(e) == key; });
}

void TCommonFrame::AddRecentFile(const WideString& url) {
  const WideString upper = UpperCase(url);
  if (upper.find(u"TEMPORARY INTERNET FILES") != WideString::npos ||
      (upper.find(u"MOZILLA") != WideString::npos && upper.find(u"CACHE") != WideString::npos))
    return;
  const WideString entry = StripFileScheme(url);
  RemoveRecentFile(entry);
  if (!FileExists(entry)) return;
  while (recent_.size() >= static_cast<size_t>(kMaxRecentFiles)) recent_.pop_back();
  recent_.insert(recent_.begin(), entry);
  RefreshRecentFiles(true);
}

void TCommonFrame::RefreshRecentFiles(bool fromList) {
  if (!fromList) {
    TRegistry r;
    if (r.OpenKeyReadOnly(WideString(kClientSettingsKey) + kFrameSection)) ReadRecentFiles(r);
  }
  if (OnShowRecentFiles) OnShowRecentFiles(recent_);
}

// ---- type detection and report packages ----------------------------------------------------

namespace {

WideString LowerBaseExtension(const std::string& entryName) {
  const std::string base = TZipArchive::SafeEntryBaseName(entryName);
  const size_t dot = base.rfind('.');
  return dot == std::string::npos ? WideString() : LowerCase(Utf8ToWide(base.substr(dot + 1)));
}

// A fresh work folder for one package write inside our private temp folder, so that two saves
// never share one; removed whole at the end.
struct TPackageWorkFolder {
  std::filesystem::path root;
  TPackageWorkFolder() {
    std::string tmpl = PrivateTempFolder() + "/OBZIP-XXXXXX";
    if (!::mkdtemp(tmpl.data())) throw Exception("Cannot create the package work folder");
    root = tmpl;
    std::filesystem::create_directory(root / "__report__");
  }
  ~TPackageWorkFolder() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  WideString Report(const char* name) const { return Utf8ToWide((root / "__report__" / name).string()); }
};

}  // namespace

TZipArchive& TCommonFrame::WorkingZip() {
  if (!workingZip_) workingZip_ = std::make_unique<TZipArchive>();
  return *workingZip_;
}

void TCommonFrame::UnzipProgress(int percent) {
  if (document_ && document_->CancelRequested()) throw EUserCanceled(FrameText(u"User canceled unzipping."));
  Parts().SetGaugePosition(percent);
}

namespace {
// Updates the information panel when the operation ends, however it ends.
struct TInfoPanelUpdate {
  IFrameParts& parts;
  ~TInfoPanelUpdate() {
    try {
      parts.UpdateInfoPanel();
    } catch (...) {
    }
  }
};
}  // namespace

namespace {

// A package's manifest and layout are small; a package of a few hundred kilobytes can still
// unpack to a gigabyte. Their model gets these bounds, far above any real layout, so that
// reading one (its bytes, their UTF-8 copy and the parse) stays well under 100 MB.
constexpr size_t kPackageXmlInput = 8u * 1024u * 1024u;
constexpr size_t kPackageXmlMemory = 48u * 1024u * 1024u;

// Nesting past the model's bound is refused before the parse: the parse of a deep document needs
// far more memory than an entry may take, and its depth is what is wrong with it. Counts start
// and end tags, passing over comments, CDATA, processing instructions, declarations and quoted
// values; raises EXmlParserError at the first element too deep.
void CheckPackageXmlDepth(const std::string& bytes) {
  size_t depth = 0, line = 1, lineStart = 0;
  auto skipTo = [&](size_t from, std::string_view end) {
    const size_t e = bytes.find(end, from);
    return e == std::string::npos ? bytes.size() : e + end.size();
  };
  for (size_t i = 0; i < bytes.size();) {
    if (bytes[i] == '\n') {
      ++line;
      lineStart = ++i;
      continue;
    }
    if (bytes[i] != '<') {
      ++i;
      continue;
    }
    const std::string_view rest(bytes.data() + i, std::min<size_t>(9, bytes.size() - i));
    if (rest.substr(0, 4) == "<!--") {
      i = skipTo(i + 4, "-->");
    } else if (rest == "<![CDATA[") {
      i = skipTo(i + 9, "]]>");
    } else if (rest.substr(0, 2) == "<?") {
      i = skipTo(i + 2, "?>");
    } else if (rest.substr(0, 2) == "<!") {
      i = skipTo(i + 2, ">");
    } else if (rest.substr(0, 2) == "</") {
      if (depth) --depth;
      i = skipTo(i + 2, ">");
    } else {
      const size_t at = i;
      char quote = 0;
      bool empty = false;
      for (++i; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          empty = bytes[i - 1] == '/';
          ++i;
          break;
        }
      }
      if (!empty && ++depth > TXmlDocument::kMaxDepth)
        throw EXmlParserError(u"Elements are nested deeper than " + W(std::to_string(TXmlDocument::kMaxDepth)) + u" levels",
                              int(line), int(at - lineStart + 1), int64_t(at));
    }
  }
}

// Unpacks an XML entry of the package into the model. The first bytes decide whether it can be
// XML at all (after a byte-order mark and white space comes "<"), and unpacking stops as soon
// as the model's input bound is passed, whatever size the entry declares. Raises the model's
// errors (EXmlException) and the archive's (EZipError).
void LoadPackageXml(const TZipArchive& zip, int index, TXmlDocument& model) {
  const size_t cap = std::min(model.MaxInputSize(), kPackageXmlInput);
  const TZipEntry entry = zip.Entry(index);
  std::string bytes;
  bytes.reserve(size_t(std::min<uint64_t>(entry.Size, cap)));
  bool looked = false;
  zip.Extract(index, [&](const char* d, size_t n) {
    if (bytes.size() + n > cap)
      throw EXmlStreamError(u"XML input of more than " + W(std::to_string(cap)) + u" bytes exceeds the limit of a package entry",
                            int64_t(cap));
    bytes.append(d, n);
    if (looked) return;
    size_t i = 0;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
    else if (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0) i = 2;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n' || bytes[i] == '\0'))
      ++i;
    if (i == bytes.size()) return;
    if (bytes[i] != '<') throw EXmlParserError(u"The entry is not an XML document", 1, int(i + 1), int64_t(i));
    looked = true;
  });
  const size_t oldInput = model.MaxInputSize(), oldMemory = model.MaxDocumentMemory();
  model.SetMaxInputSize(cap);
  model.SetMaxDocumentMemory(std::min(oldMemory, kPackageXmlMemory));
  struct TRestore {
    TXmlDocument& m;
    size_t input, memory;
    ~TRestore() {
      m.SetMaxInputSize(input);
      m.SetMaxDocumentMemory(memory);
    }
  } restore{model, oldInput, oldMemory};
  CheckPackageXmlDepth(bytes);
  model.LoadFromMemory(bytes.data(), bytes.size());
}

// "Load failed. Error was:" and the reason, quoting at most the start of what came from outside.
WideString LoadFailedText(const WideString& reason) {
  return FrameText(u"Load failed. Error was:") + u"\n" + MessageQuote(reason);
}

}  // namespace

int TCommonFrame::DetectDocumentType(const WideString& file, bool& linked, WideString& localFile) {
  linked = false;
  int result = 0;
  storageKind_ = 0;
  xpDoc_.Clear();
  WorkingZip().Close();
  const TInfoPanelUpdate info{Parts()};
  if (file.empty() || !FileExists(file)) return 0;
  if (const int kind = FileTypeCheckList().Check(file); kind != 0) {
    storageKind_ = kind;
    return kind;
  }
  result = 1;
  storageKind_ = 1;
  TZipArchive& zip = WorkingZip();
  try {
    zip.Open(WideToUtf8(file));
  } catch (const EZipError&) {
  }
  if (!zip.IsOpen() || zip.Count() == 0) {
    zip.Close();
    return LowerCase(ExtractFileExt(file)) == u".obwd" ? 1 : 0;
  }
  storageKind_ = 2;
  zip.SetOnProgress([this](int p) { UnzipProgress(p); });

  if (const int m = zip.Find("manifest.mf"); m >= 0) {
    try {
      TXmlDocument manifest;
      LoadPackageXml(zip, m, manifest);
      for (const TXmlNode& e : manifest.Root().GetElementsByTagName(u"ELEM")) {
        if (!e.HasAttribute(u"NAME")) continue;
        const WideString name = e.GetAttribute(u"NAME");
        if (SameText(name, u"DisableUI")) {
          Parts().DisableFeatures(e.GetAttribute(u"VALUE"));
        } else if (SameText(name, u"ReportType")) {
          const WideString v = LowerCase(e.GetAttribute(u"VALUE"));
          if (v == u"grid") result = 2;
          else if (v == u"map") result = 5;
          else if (v == u"freeform") result = 3;
          break;
        }
      }
    } catch (const EUserCanceled&) {
      throw;
    } catch (const Exception&) {
      // An unreadable manifest says nothing.
    }
  }
  if (result == 5) return result;
  if (zip.Find("gridquery.dozo") >= 0) {
    localFile = ExtractPackageEntry(u"gridquery.dozo");
    return 4;
  }
  int layout = -1;
  for (int i = 0; i < zip.Count() && layout < 0; ++i) {
    try {
      if (LowerBaseExtension(zip.Entry(i).Name) == u"obwl") layout = i;
    } catch (const EZipError&) {
    }
  }
  if (layout < 0) return result;
  // Without its layout a package cannot open: what is wrong with the entry is what the user
  // needs to hear, not what the data loader would say of the zip file.
  try {
    LoadPackageXml(zip, layout, xpDoc_);
  } catch (const EUserCanceled&) {
    throw;
  } catch (const Exception& e) {
    xpDoc_.Clear();
    throw EPackageEntryError(LoadFailedText(Utf8ToWide(zip.Entry(layout).Name) + u": " + e.Message()));
  }
  const TXmlNode root = xpDoc_.Root();
  if (const TXmlNode report = root.FindFirstElement(u"REPORT"); !report.IsNull()) {
    WideString v = u"1";
    report.TryGetAttribute(u"Analyzeoption", v);
    SetGlobalAnalyzeOption(v == u"1");
  }
  if (const TXmlNode pl = root.FindFirstElement(u"PAGELAYOUT");
      !pl.IsNull() && UpperCase(pl.GetAttribute(u"pagetype")) == u"FR3") {
    storageKind_ = 3;
    return 6;
  }
  result = 2;
  if (const TXmlNode page = root.FindFirstElement(u"PAGE"); !page.IsNull()) {
    const WideString type = UpperCase(page.GetAttribute(u"pagetype"));
    if (type == u"GRID") {
      linked = !root.FindFirstElement(u"LINKING_INFO").IsNull();
    } else if (type == u"REPORT" || type == u"REPORT-V3") {
      storageKind_ = 3;
      result = type == u"REPORT" ? 3 : 6;
    } else {
      throw EAbort("Operation aborted");
    }
  }
  return result;
}

bool TCommonFrame::PackageHasEmptyData() const {
  if (!workingZip_ || !workingZip_->IsOpen()) return false;
  for (int i = 0; i < workingZip_->Count(); ++i) {
    try {
      const TZipEntry e = workingZip_->Entry(i);
      if (!e.IsFolder && LowerBaseExtension(e.Name) == u"dozo" && e.Size == 0) return true;
    } catch (const EZipError&) {
    }
  }
  return false;
}

WideString TCommonFrame::PackageLayoutEntry() const {
  if (!workingZip_ || !workingZip_->IsOpen()) return {};
  for (int i = 0; i < workingZip_->Count(); ++i) {
    try {
      const TZipEntry e = workingZip_->Entry(i);
      if (e.IsFolder || LowerBaseExtension(e.Name) != u"obwl") continue;
      return Utf8ToWide(TZipArchive::SafeEntryBaseName(e.Name));
    } catch (const EZipError&) {
    }
  }
  return {};
}

WideString TCommonFrame::ExtractPackageEntry(const WideString& name) {
  const TInfoPanelUpdate info{Parts()};
  TZipArchive& zip = WorkingZip();
  if (!zip.IsOpen()) return {};
  const int index = zip.Find(WideToUtf8(name));
  if (index < 0) return {};
  // The entry's name never becomes a path: it goes to a new temporary of ours.
  std::string path;
  const int fd = CreateUniqueFile(PrivateTempFolder(), "~OBD", ".TMP", path);
  if (fd < 0) throw EPackageEntryError(LoadFailedText(u"Cannot create a temporary file"));
  try {
    zip.ExtractToFd(index, fd);
    if (::fsync(fd) != 0 && errno == ENOSPC) throw EZipError("No space left on the device");
    ::close(fd);
  } catch (const EZipError& e) {
    ::close(fd);
    ::unlink(path.c_str());
    throw EPackageEntryError(LoadFailedText(e.Message()));
  } catch (...) {
    ::close(fd);
    ::unlink(path.c_str());
    throw;
  }
  const WideString result = Utf8ToWide(path);
  RegisterTemporaryFile(result);
  return result;
}

void TCommonFrame::WritePackage(const WideString& file) {
  if (!document_) return;
  SetBusy(true);
  struct TIdle {
    TCommonFrame& f;
    ~TIdle() { f.SetBusy(false); }
  } idle{*this};
  {
    TPackageWorkFolder work;
    document_->WriteManifest(Utf8ToWide((work.root / "manifest.mf").string()));
    document_->WritePackageFiles(work.Report("gridquery.dozo"), work.Report("detail.dozo"), work.Report("layout.obwl"));
    // Every file of "__report__" and every "*.mf" of the root, by absolute path and explicit
    // entry name (the current directory never changes).
    std::vector<std::pair<std::string, std::string>> entries;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(work.root / "__report__", ec))
      if (e.is_regular_file()) entries.emplace_back("__report__/" + e.path().filename().string(), e.path().string());
    for (const auto& e : std::filesystem::directory_iterator(work.root, ec))
      if (e.is_regular_file() && e.path().extension() == ".mf") entries.emplace_back(e.path().filename().string(), e.path().string());
    std::sort(entries.begin(), entries.end());

    const std::string target = WideToUtf8(file);
    const std::string aside = WideToUtf8(ChangeFileExt(file, u".$$$"));
    const bool existed = std::filesystem::exists(target, ec);
    if (existed) {
      ForceDeleteFile(aside);
      if (!RenameFileRetry(target, aside))
        throw Exception(FrameText(u"Cannot write the file") + u" \"" + file + u"\"");
    }
    try {
      TZipArchive zip;
      zip.Open(target, true);
      zip.SetOnProgress([this](int p) { UnzipProgress(p); });
      for (const auto& [entry, source] : entries) zip.AddFile(entry, source);
      zip.Commit();
    } catch (...) {
      if (existed) {
        ForceDeleteFile(target);
        RenameFileRetry(aside, target);
      }
      ForceDeleteFile(aside);
      throw;
    }
    ForceDeleteFile(aside);
  }
  storageKind_ = 2;
  typeCode_ = 4;
}

void TCommonFrame::UpdatePackageLayout() {
  if (!document_) return;
  SetBusy(true);
  struct TIdle {
    TCommonFrame& f;
    ~TIdle() {
      f.SetBusy(false);
      try {
        f.UpdateUI(false);
      } catch (...) {
      }
    }
  } idle{*this};
  TPackageWorkFolder work;
  const WideString layout = work.Report("layout.obwl");
  if (!document_->SaveLayout(layout)) throw Exception(FrameText(u"Cannot write the layout"));
  TZipArchive& zip = WorkingZip();
  if (!zip.IsOpen()) throw Exception(FrameText(u"No report package is open"));
  if (const int old = zip.Find("layout.obwl"); old >= 0) zip.Delete(old);
  zip.AddFile("__report__/layout.obwl", WideToUtf8(layout), true);
  zip.Commit();
}

void TCommonFrame::SaveDataAndLayout(const WideString& name, bool withLayout) {
  if (!document_ || !document_->CanSaveLayout()) return;
  WideString target;
  SaveFileDialog(name, typeCode_ == 1 ? WideString() : localFile_, typeCode_, target, false);
  if (target.empty()) return;
  if (FileExists(localFile_)) {
    SetBusy(true);
    const bool copied = CopyFileRetry(WideToUtf8(localFile_), WideToUtf8(target));
    SetBusy(false);
    if (!copied) throw Exception(FrameText(u"Cannot write the file") + u" \"" + target + u"\"");
  }
  if (!withLayout) return;
  const WideString layout = ChangeFileExt(target, u".obwl");
  if (document_->SaveLayout(layout) && typeCode_ == 1) SetLayoutSource(WideToUtf8(target), WideToUtf8(layout));
}

// ---- file resolution and downloads ------------------------------------------------------------

namespace {

class TCachedURLLoader : public IFrameURLLoader {
 public:
  explicit TCachedURLLoader(const WideString& base) : base_(WideToUtf8(base)) {}
  bool Fetch(const WideString& url, const WideString& target, const TProgress& progress) override {
    TQELURLConn conn(nullptr, [&](TQELURLConn&, int64_t done, int64_t total) { if (progress) progress(done, total); },
                     base_);
    conn_ = &conn;
    if (aborted_) conn.Abort();
    const bool ok = conn.GetURL(WideToUtf8(url), WideToUtf8(target));
    conn_ = nullptr;
    return ok;
  }
  void Abort() override {
    aborted_ = true;
    if (conn_) conn_->Abort();
  }

 private:
  std::string base_;
  TQELURLConn* conn_ = nullptr;
  bool aborted_ = false;
};

}  // namespace

std::unique_ptr<IFrameURLLoader> NewCachedURLLoader(const WideString& baseFile) {
  return std::make_unique<TCachedURLLoader>(baseFile);
}

TqelFileSystem& TCommonFrame::FileSystem() {
  if (!fileSystem_) {
    TqelFileSystem::TServices s;
    s.Download = [this](const WideString& url, const WideString& target) { return DownloadURL(url, target); };
    s.ExtractEntry = [this](const WideString& name) { return ExtractPackageEntry(name); };
    s.RegisterTemporary = [this](const WideString& file) { RegisterTemporaryFile(file); };
    fileSystem_ = std::make_unique<TqelFileSystem>(std::move(s));
  }
  return *fileSystem_;
}

void TCommonFrame::DownloadProgress(int64_t done, int64_t total) {
  Parts().SetGaugePosition(total > 0 ? static_cast<int>(done * 100 / total) : 0);
  Parts().ShowStatusText(FrameText(u"Processing data... ") + W(std::to_string(done)) + u" " + FrameText(u"Bytes"));
  // The stop panel must stay clickable; a report arriving while the pump runs is not pumped again.
  if (inDownloadProgress_) return;
  inDownloadProgress_ = true;
  try {
    ProcessMessages();
  } catch (...) {
    inDownloadProgress_ = false;
    throw;
  }
  inDownloadProgress_ = false;
}

void TCommonFrame::AbortDownload() {
  if (loader_) loader_->Abort();
}

bool TCommonFrame::DownloadURL(const WideString& url, const WideString& target) {
  Parts().SetStopPanelEnabled(true);
  if (statusBar_) statusBar_->EnableStop(true);
  Parts().SetGaugeIndeterminate(true);
  SetBusy(true);
  bool ok = false;
  try {
    loader_ = LoaderFactory ? LoaderFactory(localFile_) : nullptr;
    if (loader_) {
      // The log never holds a user name or password of the URL.
      Alert(EAlertInfo("Loading from " + WideToUtf8(URLWithoutUserInfo(url))));
      ok = loader_->Fetch(url, target, [this](int64_t d, int64_t t) { DownloadProgress(d, t); });
    }
  } catch (...) {
    ok = false;
  }
  loader_.reset();
  if (!ok) ForceDeleteFile(WideToUtf8(target));
  try {
    Parts().UpdateInfoPanel();
  } catch (...) {
  }
  Parts().SetGaugeIndeterminate(false);
  Parts().SetStopPanelEnabled(false);
  if (statusBar_) statusBar_->EnableStop(false);
  SetBusy(false);
  return ok;
}

WideString TCommonFrame::ResolveLinkedFile(const WideString& name) {
  if (name.empty()) return {};
  WideString file = name;
  if (ExtractFilePath(file).empty()) file = ExtractFilePath(FileSystem().URL) + file;
  if (UpperCase(file).find(u"FILE://") != WideString::npos) file = file.substr(7);
  if (FileExists(file)) return file;
  // On this platform every path holds "/": only web names are downloaded.
  if (!IsWebName(file)) return {};
  return FileSystem().DownloadToTemporary(file, u".TMP");
}

}  // namespace dozo
