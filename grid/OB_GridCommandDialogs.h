#pragma once
// The small dialogs the header commands open: "Sort by" (which column orders the groups of a
// column, and in which direction) and "Width" (the width of the menu's columns in a unit), on
// the pop-up dialog base, and the header-menu dialog service that shows them modally.
#include <functional>
#include <vector>

#include "OB_GridHeaderMenu.h"
#include "qelDialogs.h"

namespace dozo {

class TComboBox;
class TEdit;

// Runs a dialog modally and answers whether it was confirmed; nullptr: ShowAt, centred.
using TobHeaderDialogRunner = std::function<bool(TobDialog& dialog)>;
void SetHeaderDialogRunner(TobHeaderDialogRunner runner);
bool RunHeaderDialog(TobDialog& dialog);

class TobSortByDlg : public TobDialog {
 public:
  explicit TobSortByDlg(TComponent* owner);
  void SetCaption(const WideString& text) { SetTitle(text); }
  void AddColumn(TobgVerticalBar* col);
  void SetSortByColumn(TobgVerticalBar* col);
  // The total kind of the sort-by column that orders the groups (0: by their values).
  void SetDirection(uint8_t value);
  TobgVerticalBar* GetSortByColumn() const;
  uint8_t GetDirection() const;
  TComboBox* cbColumns = nullptr;
  TComboBox* cbKind = nullptr;  // "Value", then the allowed total kinds of the chosen column

 private:
  void FillKinds();
  std::vector<TobgVerticalBar*> cols_;
  std::vector<uint8_t> kinds_;
};

// Widths in pixels, millimetres or inches (at the screen's 96 pixels per inch).
class TWidthDlg : public TobDialog {
 public:
  explicit TWidthDlg(TComponent* owner);
  void SetMeasure(uint8_t unit);
  uint8_t GetMeasure() const;
  void AddBar(TobgVerticalBar* bar);
  // Shows the dialog; on OK every bar takes the width entered (at least 1 pixel). A text that
  // is no positive number changes nothing and answers False.
  bool Execute();
  // The text as a width in pixels; 0 when it is no positive number.
  int32_t EnteredWidth() const;
  TComboBox* cbUnit = nullptr;
  TEdit* edWidth = nullptr;

 private:
  void ShowWidth();
  std::vector<TobgVerticalBar*> bars_;
  uint8_t unit_ = 0;
};

// Pixels to the unit and back.
double PixelsToUnit(int32_t pixels, uint8_t unit);
int32_t UnitToPixels(double value, uint8_t unit);

// The header-menu dialog service over these dialogs.
class TobFormHeaderMenuDialogs : public IobHeaderMenuDialogs {
 public:
  bool SortBy(TobCustomDBGrid& grid, TobSortByRequest& request) override;
  bool Width(TobCustomDBGrid& grid, TobWidthRequest& request) override;
};

}  // namespace dozo
