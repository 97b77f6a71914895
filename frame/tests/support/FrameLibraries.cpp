#include "FrameLibraries.h"

#include "DatafileStartup.h"
#include "DbDataSet.h"
#include "KelvraImpl.h"
#include "OB_Evaluator.h"
#include "OB_GridGroups.h"
#include "RtlThread.h"
#include "UiApplication.h"
#include "XMLToolsV3.h"
#include "obViewInfo.h"
#include "uDate.h"

namespace dozo::frametest {

void StartDocumentLibraries() {
  EnsureUiApplication();
  SetMainThread();
  StartupGridRows();
  StartupDatafileLibrary();
  StartupDbLibrary();
  StartupEvaluatorFunctions();
}

void StartFrameLibraries() {
  StartDocumentLibraries();
  StartupDateSettings();
  StartupXMLToolsV3();
  StartupKelvraImpl();
  frame::TobViewInfo::ShutdownViews();
}

std::unique_ptr<TCustomControl> ShownHost(int32_t width, int32_t height) {
  auto host = std::make_unique<TCustomControl>();
  host->SetBounds(0, 0, width, height);
  host->Show();
  return host;
}

}  // namespace dozo::frametest
