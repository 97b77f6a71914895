#include "uDSAConsts.h"

#include <filesystem>

#include "OB_Util.h"
#include "uCoreCommonConsts.h"
#include "uCoreNotesConsts.h"
#include "uDSACacheDozo.h"
#include "uDSAUtil.h"

namespace dozo {

const char* const kDefaultTellAFriendURL = "https://www.dozo.example/tell-a-friend";
const char* const kDefaultQuickStartDemoURL = "https://www.dozo.example/quick-start-demos";
const char* const kDefaultQuickStartGuideURL = "DSA_Quick_Start_Guide.chm";

namespace {

constexpr const char* kProps = "Properties";
constexpr const char* kFont = "Grid Font";
constexpr const char* kProductName = "DSRudovidid v 4";

std::unique_ptr<TDSaConsts> gConsts;

bool FileExistsNow(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::string TDSaConsts::SettingsPath(const AnsiString& dataDir) { return dataDir + "DSRudovidid4" + "/DSRudovidid.ini"; }
std::string TDSaConsts::LinksPath(const AnsiString& dataDir) { return dataDir + "DSRudovidid4" + "/BriskletURL.ini"; }

TDSaConsts::TDSaConsts() {
  // 1. the font; 2. the settings file (a missing one reads as empty)
  GridFont = std::make_unique<TFont>();
  const AnsiString dataDir = CoreNotesConsts()->GetNotesDataDir();
  const std::string path = SettingsPath(dataDir);
  IniFileExisted = FileExistsNow(path);
  IniFile = std::make_unique<TIniFile>(path);
  // 3. the grid font, then its change hook (reading must not write back)
  GridFont->SetName(AnsiToWide(IniFile->ReadString(kFont, "DSFontName", "Arial Unicode MS")));
  GridFont->SetSize(IniFile->ReadInteger(kFont, "DSFontSize", 9));
  GridFont->SetColor(IniFile->ReadInteger(kFont, "DSFontColor", 0));
  GridFont->SetStyle(TFontStyles(IniFile->ReadInteger(kFont, "DSFontStyle", 0) & 0x0F));
  GridFont->SetCharset(TFontCharset(IniFile->ReadInteger(kFont, "DSFontCharSet", 0)));
  GridFont->OnChange = [this] { GridFontChanged(); };
  // 4.
  NormalViewMode = IniFile->ReadBool(kProps, "DSNormalViewMode", false);
  Aborted = false;
  // 5. the title of the add-in's boxes and of the client window the add-in embeds into
  SetProductName(kProductName);
  // 6.
  FTSearchWordVariants = IniFile->ReadBool(kProps, "FTSearchWordVariants", false);
  const std::string links = LinksPath(dataDir);
  if (FileExistsNow(links)) {
    TIniFile urls(links);
    TellAFriendURL = urls.ReadString("URLS", "TellAFriendURL", kDefaultTellAFriendURL);
    QuickStartDemoURL = urls.ReadString("URLS", "QuickStartDemoURL", kDefaultQuickStartDemoURL);
    QuickStartGuideURL = urls.ReadString("URLS", "QuickStartGuideURL", kDefaultQuickStartGuideURL);
  } else {
    TellAFriendURL = kDefaultTellAFriendURL;
    QuickStartDemoURL = kDefaultQuickStartDemoURL;
    QuickStartGuideURL = kDefaultQuickStartGuideURL;
  }
  // 7.
  ShowNotesFieldsAndFormulae = IniFile->ReadBool(kProps, "ShowNotesFieldsAndFormulae", false);
  AllFields = IniFile->ReadBool(kProps, "AllFields", false);
  LimitedFields = IniFile->ReadBool(kProps, "LimitedFields", false);
  LimitedFieldCount = IniFile->ReadInteger(kProps, "LimitedFieldCount", 100);
}

TDSaConsts::~TDSaConsts() {
  if (GridFont) GridFont->OnChange = nullptr;
}

void TDSaConsts::SetAllFields(bool value) {
  if (IniFileExisted) IniFile->WriteBool(kProps, "AllFields", value);
  AllFields = value;
}

void TDSaConsts::SetLimitedFieldCount(int32_t value) {
  if (IniFileExisted) IniFile->WriteInteger(kProps, "LimitedFieldCount", value);
  LimitedFieldCount = value;
}

void TDSaConsts::SetLimitedFields(bool value) {
  if (IniFileExisted) IniFile->WriteBool(kProps, "LimitedFields", value);
  LimitedFields = value;
}

void TDSaConsts::SetShowNotesFieldsAndFormulae(bool value) {
  if (IniFileExisted) IniFile->WriteBool(kProps, "ShowNotesFieldsAndFormulae", value);
  ShowNotesFieldsAndFormulae = value;
}

bool TDSaConsts::WriteLog() const {
  // A fresh read: the user may switch logging on while the add-in runs.
  TIniFile now(IniFile->FileName());
  return now.ReadBool(kProps, "WriteLog", false);
}

void TDSaConsts::GridFontChanged() {
  if (!IniFileExisted) return;
  IniFile->WriteString(kFont, "DSFontName", WideToAnsi(GridFont->Name()));
  IniFile->WriteInteger(kFont, "DSFontColor", GridFont->Color());
  IniFile->WriteInteger(kFont, "DSFontSize", GridFont->Size());
  IniFile->WriteInteger(kFont, "DSFontStyle", uint8_t(GridFont->Style()));
  IniFile->WriteInteger(kFont, "DSFontCharSet", uint8_t(GridFont->Charset()));
}

TDSaConsts& DSaConsts() {
  if (!gConsts) {
    gConsts = std::make_unique<TDSaConsts>();
    // The data access layer asks whether the last start-up failed through this query.
    SetDSAConnectionFailedQuery([] { return gConsts && gConsts->Aborted; });
  }
  return *gConsts;
}

bool DSaConstsAssigned() { return gConsts != nullptr; }

std::vector<WideString>& gTempFiles() {
  static std::vector<WideString> files;
  return files;
}

void ShutdownDSAConsts() {
  // Only files (and their own folders) inside the private temp folder are removed; a listed
  // file anywhere else is left alone with its folder.
  DeleteTempFiles(gTempFiles());
  gTempFiles().clear();
  DeleteCacheTempFiles();
  SetDSAConnectionFailedQuery(nullptr);
  gConsts.reset();
}

}  // namespace dozo
