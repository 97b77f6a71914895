#include "AddinDialogTest.h"

#include "AddinFrameTest.h"
#include "RtlStrings.h"
#include "RtlThread.h"
#include "UiApplication.h"
#include "qelDictionary.h"
#include "uCommonLNDB.h"
#include "uCoreCommonConsts.h"
#include "uCoreNotesConsts.h"
#include "uCustomLNDB.h"
#include "uDSAStartup.h"

namespace dozo::test {

void TAddinDialogTest::SetUp() {
  SetAnsiCodePage(1252);
  SetMainThread();
  EnsureUiApplication();
  StartupDictionary();
  StartupCoreNotesConsts();
  dialogs = std::make_shared<TRecordingDialogService>();
  SetDialogs(dialogs);
}

void TAddinDialogTest::TearDown() {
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

std::vector<std::string> TAddinDialogTest::Messages() const {
  std::vector<std::string> out;
  for (const auto& s : dialogs->shown)
    if (s.kind == TDialogKind::dkMessageBox) out.push_back(WideToUtf8(s.text));
  return out;
}

}  // namespace dozo::test
