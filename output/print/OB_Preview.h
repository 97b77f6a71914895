#pragma once
// The print preview: the printing engine with a preview window that shows one, two or four
// pages side by side at a zoom, pages through them, lets the user drag margins on a page or
// type them into the margins bar, switch orientation and print options, open the page setup
// and print. Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "OB_Print.h"
#include "OB_PrintView.h"
#include "UiExtCtrls.h"
#include "UiForms.h"
#include "UiMenus.h"
#include "UiSpin.h"
#include "UiStdCtrls.h"
#include "UiTimer.h"

namespace dozo::print {

class TobPreviewForm;

class TobgPreview : public TobgPrinter {
 public:
  TobPreviewForm* PreviewForm = nullptr;  // the open preview, else nullptr
  int32_t HelpContext = 0;
  WideString StatusCaption;

  // Shows the preview modally (nothing when the grid cannot be paginated).
  void Preview(TComponent* owner);
  void SetMargin(int32_t index, int32_t value) override;
  void BeforePrint() override;
};

// A page of the preview: a click makes it the current page, a double click shows it at 100 %,
// dragging a margin line moves the engine's margin.
class TobPreviewPage : public TobView {
  DOZO_CLASS(TobPreviewPage, TobView)
 public:
  TobPreviewPage(TComponent* owner, TobPreviewForm& form);

 protected:
  void Click() override;
  void DblClick() override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

 private:
  TobPreviewForm& form_;
};

// A Format menu item that toggles one of the grid's print options.
class TobPrintOptionMI : public TMenuItem {
  DOZO_CLASS(TobPrintOptionMI, TMenuItem)
 public:
  using TMenuItem::TMenuItem;
  uint8_t OptionIndex = 0;
};

using TobViewList = std::vector<TobPreviewPage*>;

class TobPreviewForm : public TForm {
  DOZO_CLASS(TobPreviewForm, TForm)
 public:
  TobPreviewForm(TComponent* owner, TobgPreview& printer);
  ~TobPreviewForm() override;

  TobgPreview& Printer;
  TobViewList Pages;
  int32_t HelpContext = 0;
  int32_t Rows = 1, Cols = 1;
  int32_t Zoom() const { return zoom_; }

  int32_t GetCount() const { return static_cast<int32_t>(Pages.size()); }
  void SetCount(int32_t n);
  void LayoutChanged();
  void Rebuild();
  void SetZoom(int32_t z);
  void FitWidth();
  void FitHeight();
  void SetPageNo(int32_t page);
  int32_t PageNo() const { return PageNoSE->Value(); }
  void ChooseLayout(int index);  // 0 one page, 1 two pages, 2 four pages
  void PrintClick();
  void PageSetupClick(bool marginsTab);
  void SetOrientation(bool landscape);
  void FillMarginsBar();
  void SetInchUnits(bool inches);
  // Applies a typed margin; errors name what is wrong and keep the edit open.
  void ApplyMarginEdit();
  void ApplyZoomText();
  void AddPrintOptions();
  void UpdateStatus();
  void SetCaptionText(const WideString& caption);

  TMainMenu* MainMenu = nullptr;
  TMenuItem* FormatMI = nullptr;
  std::array<TMenuItem*, 3> LayoutMI{};
  TMenuItem* MarginsMI = nullptr;
  TMenuItem* MarginsBarMI = nullptr;
  TMenuItem* ToolbarMI = nullptr;
  TMenuItem* StatusBarMI = nullptr;
  TMenuItem* PortraitMI = nullptr;
  TMenuItem* LandscapeMI = nullptr;
  TMenuItem* ActualSizeMI = nullptr;
  TMenuItem* FirstMI = nullptr;
  TMenuItem* PrevMI = nullptr;
  TMenuItem* NextMI = nullptr;
  TMenuItem* LastMI = nullptr;
  std::vector<TobPrintOptionMI*> OptionItems;
  TToolBar* ToolBar = nullptr;
  TToolButton* PrintBtn = nullptr;
  TToolButton* SetupBtn = nullptr;
  TComboBox* CountCB = nullptr;
  TToolButton* FirstBtn = nullptr;
  TToolButton* PrevBtn = nullptr;
  TSpinEdit* PageNoSE = nullptr;
  TToolButton* NextBtn = nullptr;
  TToolButton* LastBtn = nullptr;
  TComboBox* ZoomCB = nullptr;
  TToolButton* CloseBtn = nullptr;
  // Hidden: they follow the Format menu's states.
  TToolButton* ActualSizeBtn = nullptr;
  TToolButton* FitWidthBtn = nullptr;
  TToolButton* FitHeightBtn = nullptr;
  TToolButton* PortraitBtn = nullptr;
  TToolButton* LandscapeBtn = nullptr;
  TStatusBar* MarginsBar = nullptr;
  TEdit* MarginEdit = nullptr;
  TPopupMenu* UnitsMenu = nullptr;
  TMenuItem* InchesMI = nullptr;
  TMenuItem* MillimetersMI = nullptr;
  TStatusBar* StatusBar = nullptr;
  TScrollBox* ViewScrollBox = nullptr;
  TTimer* StatusTimer = nullptr;
  TApplicationEvents* AppEvents = nullptr;

  // The window the preview covers when it is shown (the one the user worked in); null: none.
  void SetHostWindow(QWidget* host) { host_ = host; }
  // One wheel turn: the vertical bar by its increment when the pages are taller than the box,
  // else the horizontal one. False when neither can move.
  bool WheelScroll(int32_t delta);

 protected:
  void WndProc(TMessage& message) override;
  bool WidgetEvent(QEvent* event) override;
  void Resize() override;
  void DoShow() override;

 private:
  void UpdatePageControls();
  void RenderPages();
  void ShowOrientation();
  void MarginsBarDown(int32_t x);
  void PlaceStatusPanels();
  class TZoomKeys;
  std::unique_ptr<TZoomKeys> zoomKeys_;
  QPointer<QWidget> host_;
  int32_t zoom_ = 100;
  int32_t reserved_ = 0;
  int32_t editMargin_ = 0;
  bool editModified_ = false;
};

}  // namespace dozo::print
