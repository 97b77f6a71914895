#include "NotesServicesTest.h"

#include "RtlStrings.h"
#include "RtlThread.h"
#include "uCommonLNDB.h"
#include "uCoreCommonConsts.h"
#include "uCoreNotesConsts.h"
#include "uCustomLNDB.h"

namespace dozo::test {

void TNotesServicesTest::SetUp() {
  SetAnsiCodePage(1252);
  SetMainThread();
  StartupCoreNotesConsts();
  dialogs = std::make_shared<TRecordingDialogService>();
  SetDialogs(dialogs);
}

void TNotesServicesTest::TearDown() {
  SetDialogs(nullptr);
  ShutdownCoreCommonConsts();
}

void TCommonLNDBServicesTest::TearDown() {
  ShutdownCommonLNDB();
  ShutdownCustomLNDB();
  TNotesServicesTest::TearDown();
}

}  // namespace dozo::test
