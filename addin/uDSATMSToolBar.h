#pragma once
// The add-in's toolbar: two rows of buttons bound to the add-in's and the analysis frame's
// actions, the search bar, the Format pop-up, and the slots through which the analysis frame
// talks to the toolbar (installed on the frame at creation).
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "KelvraImpl.h"
#include "UiExtCtrls.h"
#include "UiMenus.h"
#include "UiStdCtrls.h"
#include "UiToolBar.h"
#include "uDSANotesFrameIntf.h"
#include "uMenuOBVN.h"

namespace dozo {

// A toolbar button with a wide caption drawn over the face, and a small arrow in its drop-down
// strip.
class TMorAdvToolBarButton : public TDropDownToolButton {
  DOZO_CLASS(TMorAdvToolBarButton, TDropDownToolButton)
 public:
  using TDropDownToolButton::TDropDownToolButton;
  static constexpr int32_t kWideCaptionLeft = 25;
  const WideString& WideCaption() const { return wideCaption_; }
  void SetWideCaption(const WideString& caption);
  // As wide as its image, caption and drop-down strip need in its font; kept so when the font
  // changes (the bar takes its parent's font once it is placed). OnFitted follows a change.
  bool AutoWidth = false;
  void FitWidth();
  std::function<void()> OnFitted;

 protected:
  void AfterPaint(TCanvas& canvas) override;
  void FontChanged() override;

 private:
  WideString wideCaption_;
};

// A highlight-menu item: a column-menu kind (20 new, 21 clear, 22 clear all) or, under "New",
// the comparison of a new highlight.
class TDSAHighlightMenuItem : public TMenuItem {
  DOZO_CLASS(TDSAHighlightMenuItem, TMenuItem)
 public:
  explicit TDSAHighlightMenuItem(int kind, TComponent* owner = nullptr) : TMenuItem(owner), Kind(kind) {}
  int Kind = 0;
  const TobFuncClass* Comparison = nullptr;
};

class TdsaTMSToolBar : public TFrame {
  DOZO_CLASS(TdsaTMSToolBar, TFrame)
 public:
  static constexpr int32_t kRow1Width = 2200;
  static constexpr TColor kDocumentColor = TColor(0xF8F6F4);
  // frame: the Notes-side frame; analysis: the analysis frame whose slots the toolbar fills
  // (none: no slots are installed).
  TdsaTMSToolBar(TComponent* owner, IDSANotesFrame* frame, TCommonFrame* analysis);
  ~TdsaTMSToolBar() override;

  // ---- the two rows ---------------------------------------------------------------------------
  TToolBarRow *Row1 = nullptr, *Row2 = nullptr;
  TMorAdvToolBarButton *btnMailArchives = nullptr, *btnLayouts = nullptr, *btnSaveOBWR = nullptr, *btnFormat = nullptr,
                       *AdvtChartbtn = nullptr, *AdvBtnMore = nullptr, *btnAbout = nullptr;
  TMorAdvToolBarButton *btnPrint = nullptr, *btnExport = nullptr, *btnEmail = nullptr, *btnSynchronize = nullptr,
                       *btnAutoSize = nullptr, *btnBestFit = nullptr, *btnFullExpand = nullptr,
                       *btnFullCollapse = nullptr, *btnLinkedViews = nullptr;
  TCustomControl* SearchBar = nullptr;
  TMorAdvToolBarButton *btnSearchType = nullptr, *btnSearch = nullptr, *btnClearAllFilters = nullptr;
  TEdit* AdvEdtSearch = nullptr;
  TPopupMenu *popupMailArchives = nullptr, *popupLayout = nullptr, *AdvPopupSave = nullptr, *AdvPopupDummy = nullptr,
             *AdvPopupChart = nullptr, *AdvPopupMore = nullptr, *AdvHelpAbout = nullptr, *AdvPopupPrint = nullptr,
             *PopupLinkedViews = nullptr, *AdvPopupsearch = nullptr;
  TMenuItem *miHighlightColor = nullptr, *miFtSearchContains = nullptr, *miFtSearchThisPage = nullptr;
  TfrmMenuOBVN* FormatForm() const { return formatForm_; }
  // The analysis frame's busy animation, placed at the right end of the first row (not owned).
  TWinControl* Throbber = nullptr;

  // ---- search --------------------------------------------------------------------------------
  // 0 Notes full-text search, 1 find on this page.
  uint8_t SearchMode() const { return searchMode_; }
  void SetSearchMode(uint8_t mode);
  static WideString SearchPrompt(uint8_t mode);
  bool SelectAllPending = false;
  WideString SearchText() const { return AdvEdtSearch->EditText(); }
  void SetSearchText(const WideString& text);

  // The comparison captions of the highlight menu and their filter classes, in menu order.
  static const std::array<const char16_t*, 6>& ComparisonCaptions();
  static std::array<const TobFuncClass*, 6> ComparisonClasses();

  // ---- the slots the analysis frame calls ------------------------------------------------
  void NewLayoutChosen(int menuIndex);
  void SetSmartViewCaption(const WideString& caption);
  void WrapperChanged(TObject* wrapper);
  void DocumentShown();
  void PageControlCreated(TObject* pageControl);
  void UpdateButtons();
  int ToolbarHeight() const { return Height(); }

  // ---- what the user does ----------------------------------------------------------------
  void FormatClick();
  // Builds the "Highlight Color" submenu (the More menu's popup does it).
  void BuildHighlightMenu();
  void SearchKeyDown(uint16_t& key);
  void SearchChanged();
  void SearchMouseDown();
  void SearchMouseUp();
  void SearchDblClick();
  void SearchTypeChosen(uint8_t mode);
  void ClearAllFiltersClick();
  void Resize() override;

 private:
  TMorAdvToolBarButton* AddButton(TToolBarRow* row, const char* name, const WideString& caption, const WideString& hint,
                                  int32_t image, const char* action, TPopupMenu* menu, int32_t width = 0);
  TPopupMenu* AddMenu(const char* name, std::initializer_list<const char*> actions);
  TAction* ActionOf(const char* name) const;
  bool Busy() const;
  bool IsPromptText(const WideString& text) const;
  void UpdateSearchButtons();
  void PlaceSearchBar();

  IDSANotesFrame* frame_;
  TCommonFrame* analysis_;
  uint8_t searchMode_ = 0;
  bool built_ = false;
  TfrmMenuOBVN* formatForm_ = nullptr;
};

}  // namespace dozo
