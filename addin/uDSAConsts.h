#pragma once
// The add-in's preferences (DSRudovidid.ini and BriskletURL.ini in the add-in folder of the client's
// data directory), the run-time flags several parts of the add-in share, and the list of temporary
// files that is worked off when the add-in unloads.
#include <memory>
#include <string>
#include <vector>

#include "GuiFont.h"
#include "RtlIniFiles.h"
#include "RtlStrings.h"

namespace dozo {

// Default links of the help actions (the quick-start guide is a help file beside the add-in).
extern const char* const kDefaultTellAFriendURL;
extern const char* const kDefaultQuickStartDemoURL;
extern const char* const kDefaultQuickStartGuideURL;

class TDSaConsts {
 public:
  TDSaConsts();
  ~TDSaConsts();
  TDSaConsts(const TDSaConsts&) = delete;
  TDSaConsts& operator=(const TDSaConsts&) = delete;

  bool IniFileExisted = false;
  std::unique_ptr<TIniFile> IniFile;  // opened whether the file exists or not
  std::unique_ptr<TFont> GridFont;    // a change is written back (five keys) when the file existed
  bool NormalViewMode = false;
  bool Aborted = false;  // the last start-up or generation failed
  bool FTSearchWordVariants = false;
  AnsiString TellAFriendURL;
  AnsiString QuickStartDemoURL;
  AnsiString QuickStartGuideURL;
  bool ShowNotesFieldsAndFormulae = false;
  bool AllFields = false;
  bool LimitedFields = false;
  int32_t LimitedFieldCount = 100;
  bool ExternalLaunch = false;    // started by a script entry point, not the menu
  bool DocumentModified = false;  // mirror of the open document's modified state

  // Each updates the field, and writes its key only when the settings file existed at creation.
  void SetAllFields(bool value);
  void SetLimitedFieldCount(int32_t value);
  void SetLimitedFields(bool value);
  void SetShowNotesFieldsAndFormulae(bool value);
  // "Properties" / "WriteLog", read from the file on every call (edits apply while running).
  bool WriteLog() const;

  // The settings file and the link file of a data directory (with its trailing separator).
  static std::string SettingsPath(const AnsiString& dataDir);
  static std::string LinksPath(const AnsiString& dataDir);

 private:
  void GridFontChanged();
};

// The one settings object, made on first use from the client's data directory.
TDSaConsts& DSaConsts();
// Whether the settings object exists (nothing is read).
bool DSaConstsAssigned();

// Full names of temporary files to delete at unload; never sorted, duplicates allowed.
std::vector<WideString>& gTempFiles();

// Unloading: deletes the listed temp files (and the cache's), with each file's own folder inside
// the private temp folder, clears the list and frees the settings object.
void ShutdownDSAConsts();

}  // namespace dozo
