#include "AddinDialogTest.h"

#include "AddinFrameTest.h"
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "RtlTempFolder.h"

#include "RtlStrings.h"
#include "RtlThread.h"
#include "UiApplication.h"
#include "qelDictionary.h"
#include "uCommonLNDB.h"
#include "uCoreCommonConsts.h"
#include "uCoreNotesConsts.h"
#include "uCustomLNDB.h"
#include "uDSAStartup.h"
#include "uDSAConsts.h"
#include "uLnObaFrame.h"

namespace dozo::test {

void TAddinDialogTest::SetUp() {
  SetAnsiCodePage(1252);
  SetMainThread();
  EnsureUiApplication();
  StartupDictionary();
  StartupCoreNotesConsts();
  dialogs = std::make_shared<TRecordingDialogService>();
  SetDialogs(dialogs);
  // What a test leaves in the private temp folder.
  tempBefore = OwnTempEntries();
}

void TAddinDialogTest::TearDown() {
  // The frame's library and the add-in's temp lists end, so that no test leaves its registered
  // temporaries behind; the next test starts them again.
  ShutdownLnObaFrame();
  ShutdownDSAConsts();
  std::vector<std::string> left;
  for (const std::string& name : OwnTempEntries())
    if (std::find(tempBefore.begin(), tempBefore.end(), name) == tempBefore.end()) left.push_back(name);
  EXPECT_TRUE(left.empty()) << "left in the private temp folder: " << left.front();
  ShutdownCommonLNDB();
  ShutdownCustomLNDB();
  SetDialogs(nullptr);
  ShutdownCoreCommonConsts();
  world.reset();
}

void TAddinDialogTest::MakeWorld(const nlohmann::ordered_json& description) {
  world.reset();
  world = std::make_unique<TNotesTestWorld>(description);
  // The core constants read the data directory once: start again on the new world.
  ShutdownCommonLNDB();
  ShutdownCustomLNDB();
  ShutdownCoreCommonConsts();
  StartupCoreNotesConsts();
}

void TAddinDialogTest::MakeAddinWorld(const nlohmann::ordered_json& description) {
  MakeWorld(description);
  StartupDSAddin();
  ResetLaunchState();
}

// What a test leaves in the private temp folder.
std::vector<std::string> TAddinDialogTest::OwnTempEntries() {
  std::vector<std::string> out;
  std::string folder;
  if (!TryPrivateTempFolder(folder)) return out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (TempFileOwner(name) == ::getpid()) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> TAddinDialogTest::Messages() const {
  std::vector<std::string> out;
  for (const auto& s : dialogs->shown)
    if (s.kind == TDialogKind::dkMessageBox) out.push_back(WideToUtf8(s.text));
  return out;
}

}  // namespace dozo::test
