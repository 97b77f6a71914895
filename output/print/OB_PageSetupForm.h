#pragma once
// The page setup dialog: a copy of the engine's page setup edited on five tabs (printer and
// paper, margins with a live page view, title, header and footer texts with the logo, print
// options) and assigned back on OK. Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "OB_Print.h"
#include "OB_PrintView.h"
#include "RealSpin.h"
#include "UiExtCtrls.h"
#include "UiForms.h"
#include "UiRadioGroup.h"
#include "UiSpin.h"
#include "UiStdCtrls.h"
#include "qelPageControl.h"

namespace dozo::print {

class TobPageSetupForm;

// A margin's edit: the number in the engine's unit with a spin button.
class TobMarginEdit : public TobRealEdit {
  DOZO_CLASS(TobMarginEdit, TobRealEdit)
 public:
  using TobRealEdit::TobRealEdit;
  uint8_t MarginIndex = 0;  // 1 left … 6 footer
};

// The margins tab's page: its lines follow the margin edits, and dragging a line writes the
// dragged margin's edit.
class TobMarginsView : public TobView {
  DOZO_CLASS(TobMarginsView, TobView)
 public:
  TobMarginsView(TComponent* owner, TobPageSetupForm& form);
  int32_t MarginPos(int32_t kind) const override;

 protected:
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;

 private:
  TobPageSetupForm& form_;
};

// The dialog's memos (title and slots): Return breaks the line instead of pressing OK, Esc still
// cancels; a left press reports whether Ctrl was held.
class TobSlotMemo : public TMemo {
  DOZO_CLASS(TobSlotMemo, TMemo)
 public:
  explicit TobSlotMemo(TComponent* owner);
  ~TobSlotMemo() override;
  std::function<void(TobSlotMemo* memo, bool ctrl)> OnLeftPress;
  void SetAlignment(TAlignment alignment);

 protected:
  void WndProc(TMessage& message) override;

 private:
  std::unique_ptr<QObject> filter_;
};

class TobPageSetupForm : public TForm {
  DOZO_CLASS(TobPageSetupForm, TForm)
 public:
  // Edits a copy of engine; nothing reaches the engine before Run's OK.
  TobPageSetupForm(TComponent* owner, TobgPrinter& engine);
  ~TobPageSetupForm() override;

  // Shows the dialog modally on tab page; on OK assigns the copy to the engine (DoChange when
  // anything changed) and answers true.
  bool Run(int32_t page);

  TobgPrinter& Printer() { return *printer_; }
  TobgPrinter& Engine() { return engine_; }

  TqelPageControl* SettingsPC = nullptr;
  TButton* OkBtn = nullptr;
  TButton* CancelBtn = nullptr;
  // Page
  TComboBox* cbPrinters = nullptr;
  TButton* bProperties = nullptr;
  TComboBox* cbPaperType = nullptr;
  TEdit* eWidth = nullptr;
  TEdit* eHeight = nullptr;
  TRadioButton* rbPortrait = nullptr;
  TRadioButton* rbLandscape = nullptr;
  TImage* OrientationImage = nullptr;
  TRadioGroup* DuplexRG = nullptr;
  // Margins
  TPanel* PreviewPanel = nullptr;
  TobMarginsView* MarginsView = nullptr;
  TPanel* MarginPanel = nullptr;
  std::array<TobMarginEdit*, 7> MarginEdits{};  // [1..6]
  std::array<TLabel*, 7> MarginLabels{};
  TButton* FixMaginsBtn = nullptr;
  TButton* RestoreOriginalMarginsBtn = nullptr;
  TPanel* MsgPanel = nullptr;
  TLabel* MarginsOusideLbl = nullptr;
  TLabel* MarginsOvercrossingLbl = nullptr;
  // Title
  TCheckBox* cbTitle = nullptr;
  TobSlotMemo* mTitle = nullptr;
  TRadioGroup* TitleHorzAlign = nullptr;
  TRadioGroup* TitleVertAlign = nullptr;
  TButton* bTitleFont = nullptr;
  TEdit* eTitleFont = nullptr;
  // Header/Footer
  std::array<TobSlotMemo*, 6> SlotMemos{};
  TButton* bFont = nullptr;
  TEdit* eFont = nullptr;
  TRadioGroup* VertAlign = nullptr;
  TToolBar* AutoText = nullptr;
  TToolButton* bUser = nullptr;
  TToolButton* bPC = nullptr;
  TToolButton* bTime = nullptr;
  TToolButton* bDate = nullptr;
  TToolButton* bDateTime = nullptr;
  TToolButton* bPage = nullptr;
  TToolButton* bPageOf = nullptr;
  TEdit* eImage = nullptr;
  TButton* Image = nullptr;
  TRadioGroup* ImageSizeRG = nullptr;
  TEdit* eImageWidth = nullptr;
  TEdit* eImageHeight = nullptr;
  TSpinButton* udImageWidth = nullptr;
  TSpinButton* udImageHeight = nullptr;
  // Print options
  TRadioGroup* RangeRG = nullptr;
  TSpinEdit* CopiesSE = nullptr;

  const std::vector<int16_t>& PaperIds() const { return paperIds_; }
  bool SlotSelected(int index) const { return selected_[static_cast<size_t>(index)]; }
  bool MultiSelection() const { return multi_; }
  // "10 pt., Arial"
  static WideString FontDescription(const TFont& font);

  // What the controls' events do (public so that the margins view can reach them).
  void MarginEditChange(TobMarginEdit* edit);
  void ValidateMargins();
  void UpdateEditLimit(int32_t index);
  // Runs the layout check: false without pages; EobGridPrintException without a grid.
  bool CheckLayout();

 protected:
  bool CloseQuery() override;

 private:
  void BuildPageTab(TWinControl* sheet);
  void BuildMarginsTab(TWinControl* sheet);
  void BuildTitleTab(TWinControl* sheet);
  void BuildHeaderTab(TWinControl* sheet);
  void BuildOptionsTab(TWinControl* sheet);
  void Fill();
  void LoadPrinterSettings();
  void ReadPapers();
  void ShowPaper();
  void PaperChosen();
  void OrientationClick(bool landscape);
  void DuplexClick();
  void PropertiesClick();
  void PrinterChosen();
  void ShowOrientation();
  void LayoutMarginsView();
  void RestoreMargins();
  void FixMargins();
  void MarginEnter(TobMarginEdit* edit);
  void MarginExit(TobMarginEdit* edit);
  void SlotPress(TobSlotMemo* memo, bool ctrl);
  void PaintSlots();
  void ShowSlotState();
  void SlotFontClick();
  void SlotVertAlignClick();
  void AppendMacro(const char* macro);
  void TitleFontClick();
  void TitleEnable();
  void ImageClick();
  void ImageSizeClick();
  void SetDragValue(int32_t kind, int32_t screenPos);
  friend class TobMarginsView;

  TobgPrinter& engine_;
  std::unique_ptr<TobgPrinter> printer_;
  std::vector<WideString> paperNames_;
  std::vector<int16_t> paperIds_;
  int32_t paperCount_ = 0;
  int32_t savedPrinterIndex_ = 0;
  std::array<bool, 6> selected_{};
  bool multi_ = false;
  std::array<int32_t, 7> openingMargins_{};
  bool filling_ = false;
  bool closedWithOk_ = false;
};

}  // namespace dozo::print
