#include "KelvraImpl.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <string_view>
#include <unordered_set>

#include "MorSecurity.h"
#include "RtlServices.h"
#include "RtlStrUtils.h"
#include "UiControls.h"
#include "UiHints.h"
#include "Util_Common.h"
#include "UiApplication.h"
#include "Util_DSQCommon.h"
#include "AUNDOLIST.h"
#include "qelAlert.h"
#include "qelDictionary.h"
#include "qelFileTools.h"
#include "uAlert.h"
#include "uCoreCommonConsts.h"

namespace dozo {
namespace {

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
}

namespace {
TCommonFrame* gMainFrame = nullptr;
}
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
  LoadSettings(settings);
  busy_ = 0;
  pendingURL_.clear();
  ParseCommandLine(params);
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
  ReadValue(r, u"DefFontName", s.DefFontName, t);
  ReadValue(r, u"DefFontSize", s.DefFontSize, i);
  int32_t style = s.DefFontStyle;
  ReadValue(r, u"DefFontStyle", style, i);
  s.DefFontStyle = static_cast<uint8_t>(style & 0x0F);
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
  CloseDocument(false);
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
  if (!fileName.empty()) temporaries_.push_back(fileName);
}

bool TCommonFrame::OpenDocument() {
  if (pendingURL_.empty() || loaded_) return loaded_ = true;
  if (!types_) return false;
  bool ok = false;
  SetBusy(true);
  try {
    const WideString url = pendingURL_;
    const WideString upper = UpperCase(url);
    const bool ado = upper.find(u"ADO://") != WideString::npos;
    const bool dbisam = UpperCase(ExtractFileExt(url)) == u".DAT";
    localFile_ = types_->ResolveLocalFile(url);
    if ((!localFile_.empty() && FileExists(localFile_)) || ado || dbisam) {
      Alert(EAlertInfo("Opening file " + WideToUtf8(localFile_)));
      int type = 1;
      if (!ado && !dbisam) {
        type = types_->DetectDocumentType(localFile_);
        if (types_->PackageHasEmptyData(localFile_)) {
          AfterDocumentLoaded();
          ShowMemo(u"No data to display.");
          SetBusy(false);
          return false;
        }
        if (type < 1 || type > 6) {
          ShowMemo(u"Unknown file type.");
          RemoveRecentFile(url);
          RefreshRecentFiles(true);
          SetBusy(false);
          return false;
        }
      }
      typeCode_ = type;
      document_ = types_->CreateDocument(type);
      if (document_) {
        document_->SetDocumentCaption(url);
        ok = (type == 2 || type == 3 || type == 6) ? document_->LoadReport() : document_->LoadData(localFile_);
        if (!ok) document_.reset();
      }
    }
  } catch (...) {
    SetBusy(false);
    throw;
  }
  SetBusy(false);
  return ok;
}

void TCommonFrame::CloseDocument(bool) {
  const WideString detail = document_ ? document_->DetailDataFile() : WideString();
  document_.reset();
  // Only what the frame registered goes: the local file and the detail file when they are ours.
  for (const WideString& f : {localFile_, detail}) {
    if (f.empty()) continue;
    const auto it = std::find(temporaries_.begin(), temporaries_.end(), f);
    if (it == temporaries_.end()) continue;
    std::error_code ec;
    std::filesystem::remove(WideToUtf8(f), ec);
    temporaries_.erase(it);
  }
  typeCode_ = 0;
  localFile_.clear();
  loaded_ = false;
  ClearCacheFolder();
}

void TCommonFrame::AfterDocumentLoaded() { Alert(EAlertInfo("Loading succeeded")); }

void TCommonFrame::TimerTimer() {
  timer_->SetEnabled(false);
  // Progress handlers pump events: an open requested during a load waits for it to end.
  if (opening_) {
    timer_->SetEnabled(true);
    return;
  }
  if (timer_->Interval() == kFirstOpenMs) timer_->SetInterval(kLaterOpenMs);
  try {
    bool ok = false;
    const WideString url = pendingURL_;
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
      } catch (const EFOpenError& e) {
        try { CloseDocument(true); } catch (const std::exception&) {}
        Dialogs().MessageBox(Utf8ToWide(e.what()), W(ProductName()), mb::OK | mb::IconError);
      } catch (const std::exception&) {
        try { CloseDocument(true); } catch (const std::exception&) {}
      }
      UndoList().SuspendRecording(false);
      opening_ = false;
      SetBusy(false);
    }
    // A request made while this one loaded opens next, on the re-armed timer.
    loaded_ = ok && !requestedDuringOpen_;
    if (ok) {
      try {
        AfterDocumentLoaded();
      } catch (const std::exception&) {
      }
      if (!linkFlag_) AddRecentFile(url);
      // The history starts suspended: recording begins with the first document that opens.
      if (!undoReleased_ && UndoList().IsSuspended()) UndoList().SuspendRecording(false);
      undoReleased_ = true;
    }
    linkFlag_ = false;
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

}  // namespace dozo
