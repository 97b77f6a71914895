#pragma once
// The tab sheet of a cross-tab view: a view page whose main wrapper holds a cross-tab grid. Its
// wrapper-class slot is what subclasses override to put their own grid on the sheet.
#include "OB_TabSheet.h"

namespace dozo {

class TCrossTabSheet : public TobTabSheet {
  DOZO_CLASS(TCrossTabSheet, TobTabSheet)
 public:
  using TobTabSheet::TobTabSheet;
  // A wrapper over a cross-tab grid.
  TobgWrapperClass WrapperClass() override;
};

// The wrapper of a cross-tab sheet: its grid is a cross-tab grid.
class TobgCrossTabSheetWrapper : public TobgWrapper {
  DOZO_CLASS(TobgCrossTabSheetWrapper, TobgWrapper)
 public:
  using TobgWrapper::TobgWrapper;
  TobCustomDBGrid* GridClass() override;
};

}  // namespace dozo
