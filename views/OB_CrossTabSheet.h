#pragma once
// The tab sheet of a cross-tab view: a view page whose main wrapper is the pivot wrapper (its
// settings, definition formats, column list and heading formats go with the view's layout). Its
// wrapper-class slot is what subclasses override to put their own pivot wrapper on the sheet.
#include "OB_TabSheet.h"

namespace dozo {

class TobCustomCrossTabGrid;

class TCrossTabSheet : public TCustomGridTabSheet {
  DOZO_CLASS(TCrossTabSheet, TCustomGridTabSheet)
 public:
  using TCustomGridTabSheet::TCustomGridTabSheet;
  // The pivot wrapper (TobgWrapperCrossTab).
  TobgWrapperClass WrapperClass() override;
  // The main wrapper's pivot (nullptr before the wrapper is made).
  TobCustomCrossTabGrid* CrossTab() const;
};

}  // namespace dozo
