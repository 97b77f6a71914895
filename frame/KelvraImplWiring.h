#pragma once
// The frame's answers to the task pane and to the schema loader of the open-report page.
#include <memory>

#include "KelvraImpl.h"
#include "qelTaskFrame.h"
#include "thrLoad.h"

namespace dozo {

// The task pane's view of the frame: the open document's pages and the action module's
// show-pane command.
std::unique_ptr<ITaskPaneFrame> MakeFrameTaskPaneFrame(TCommonFrame& frame);

// The schema loader's report handler: "OPEN" makes the loader's connection string the frame's
// (kept enciphered in the settings, never logged); every report goes to the task pane.
TThreadLoadSchema::TSchemaItemEvent FrameSchemaHandler(TCommonFrame& frame);

}  // namespace dozo
