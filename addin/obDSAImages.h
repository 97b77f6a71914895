#pragma once
// The add-in's image lists (tabs, oval buttons, title panes, the views tree, the toolbar),
// drawn in code. Made on first use; they live as long as the process.
#include "UiImgList.h"

namespace dozo {

class TdmDSAImages {
 public:
  TdmDSAImages();
  // Tab strip: 0-2 left cap, middle and right cap of a tab, 3-5 the same pressed, 6 the strip's
  // background. All as high as the strip.
  TCustomImageList TabImages{nullptr, 8, 22};
  // Oval buttons: four equal groups (normal, disabled, down, hot) of four images: 0 left cap,
  // 1 middle, 2 drop-down arrow, 3 right cap.
  TCustomImageList OvalImages{nullptr, 8, 22};
  // Small icons drawn over oval buttons and title panes (0 database, 1 view, 2 report).
  TCustomImageList Icons{nullptr, 16, 16};
  // The views tree: 0 database, 1 smart-view branch, 2 spare, 3 Notes-view branch, 4 smart
  // view, 5 Notes view, 6 linked view.
  TCustomImageList TreeImages{nullptr, 16, 16};
  // Toolbar buttons and menus, and the analysis frame's action images too (the toolbar gives the
  // list to the frame's actions): below kToolImageBase each slot is the frame's own image number,
  // so a frame action shows one picture on a button and in a menu; the toolbar's own pictures
  // (TDSAToolImage) follow.
  TCustomImageList ToolImages{nullptr, 16, 16};
  // The tabs of the analysis frame's page control.
  TImageList SheetTabImages{16, 16};
};

// Above every image number of the analysis frame's actions.
constexpr int32_t kToolImageBase = 192;

enum TDSAToolImage : int32_t {
  tiDatabase = kToolImageBase, tiSmartViews, tiSave, tiFormat, tiChart, tiMore, tiHelp, tiPrint, tiExport, tiEmail,
  tiSynchronize, tiAutoSize, tiBestFit, tiExpand, tiCollapse, tiLinkedViews, tiFullText, tiFindPage,
  tiSearch, tiClear, tiEnd
};

TdmDSAImages& DSAImages();

}  // namespace dozo
