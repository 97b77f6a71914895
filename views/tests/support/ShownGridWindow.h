#pragma once
// The data grid as the analysis window shows it: the main grid of a grid view page (a tab sheet
// of a page control, the grid on its panel inside the sheet's scroll box) in a window of a fixed
// size, shown off-screen. The tests drive it with real Qt events sent to the widgets, the way a
// user's mouse and keyboard reach them, and read back what the window shows.
#include <QImage>
#include <QMenu>
#include <QPoint>
#include <QStringList>
#include <memory>
#include <string>

#include "OBDBGrid.h"
#include "OB_TabSheet.h"
#include "UiControls.h"

namespace dozo::viewtest {

class TShownGridWindow {
 public:
  // The demo's data file (600 orders) opened in the grid, its columns best fitted as the wrapper
  // does it.
  explicit TShownGridWindow(int32_t width = 800, int32_t height = 500);
  ~TShownGridWindow();

  TCustomControl& Window() { return *window_; }
  TqelPageControl& Pages() { return *pages_; }
  TGridTabSheet& Sheet() { return *sheet_; }
  TobDBGrid& Grid() { return *grid_; }
  QWidget* GridWidget() const { return grid_->Widget(); }
  TobgColumn* Column(const char* fieldName) const;

  // ---- input (points in the grid's client coordinates) ----
  void Click(QPoint p, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  void DoubleClick(QPoint p);
  void RightClick(QPoint p);
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // Whole notches of the wheel over p; positive turns away from the user (up).
  void Wheel(QPoint p, int notches);
  // Press at from, moves in steps, release at to (left button).
  void Drag(QPoint from, QPoint to, int steps = 8);
  // The grid's own vertical scroll bar: a drag of its thumb by dy pixels, a click into its
  // trough below the thumb.
  void DragVerticalThumb(int dy);
  void ClickBelowVerticalThumb();
  QScrollBar* VerticalBar() const;
  // The window gets a new size (as the user's resize of the frame gives it).
  void ResizeWindow(int32_t width, int32_t height);
  // Lets posted messages, timers and paints run.
  void Pump(int rounds = 5);

  // ---- what the window shows ----
  // The window as it is on the screen now (the widgets composed).
  QImage Grab();
  // The grid's own picture (what it painted last).
  QImage GridPicture();
  // The caption cell's centre and a data cell's centre of a column (the row as laid out).
  QPoint CaptionPoint(TobgCol& col) const;
  QPoint CellPoint(TobgRow& row, TobgCol& col) const;
  QPoint IndicatorPoint(TobgRow& row) const;
  // The first data row fully below the captions, and the texts of the column's data rows as shown
  // from the top of the data area down (the rows whose tops lie inside it).
  TobgRow* FirstVisibleRow() const;
  std::vector<WideString> VisibleTexts(TobgCol& col, int max = 1000) const;

  // ---- menus ----
  // The pop-up menu that is open (nullptr: none) and its visible item captions ("&" removed).
  static QMenu* OpenMenu();
  static QStringList MenuItems(QMenu* menu);
  // Clicks the item with this caption ("&" removed) in the open menu; false when there is none.
  bool ChooseMenuItem(const QString& caption);
  static void CloseMenus();

 private:
  std::unique_ptr<TCustomControl> window_;
  TqelPageControl* pages_ = nullptr;
  TGridTabSheet* sheet_ = nullptr;
  TobDBGrid* grid_ = nullptr;
};

}  // namespace dozo::viewtest
