#pragma once
// The tabbed page control: an ordered list of tab sheets, one shown at a time, and a strip of
// tabs drawn by a painter object whose class follows the control's Style.
//
// There is no non-client area in the window layer, so the strip lives in a painted margin of the
// control's own client area: AdjustClientRect leaves out the strip and the style's frame, the
// sheets are aligned to what is left, and Paint draws the strip. "Window coordinates" of the
// painter are therefore the control's client coordinates.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "UiControls.h"

namespace dozo {

enum class TqelTabPosition { qeltpTop, qeltpBottom, qeltpLeft, qeltpRight };
using enum TqelTabPosition;
enum class TqelTabStyle { dxtsTabs, dxtsButtons, dxtsFlatButtons, dxtsFlat };
using enum TqelTabStyle;

class TqelCustomPageControl;
class TqelTabSheet;
class TqelPageTabs;
class TImageList;

// Offsets given as for a top strip (start = left, outer = top, end = right, inner = bottom),
// applied to the edges that play those roles for the position.
TRect AdjustRectForPosition(const TRect& rect, TqelTabPosition position, int32_t dStart, int32_t dOuter,
                            int32_t dEnd, int32_t dInner);

// The working record of the row breaking: a tab's length and its 1-based row.
struct TqelMultiLineRecord {
  int32_t Width = 0;
  int32_t Row = -1;
};
// Breaks the records into rows of at most maxLength; without ragged the rows of each run are
// balanced and justified to maxLength. Returns the number of rows (0 for an empty list).
int32_t BreakIntoRows(std::vector<TqelMultiLineRecord>& list, int32_t maxLength, bool ragged);

using TqelDrawTabEvent = std::function<void(TqelCustomPageControl* control, TCanvas& canvas, int32_t tabIndex,
                                            const TRect& rect, bool active)>;
// A chance to set the font of one tab before it is drawn (face, size and style take effect).
struct TqelDrawTabExRecord {
  TqelTabSheet* Page = nullptr;
  TFont Font;
};
using TqelDrawTabExEvent = std::function<void(TqelCustomPageControl* control, TqelDrawTabExRecord& record)>;
using TqelGetImageIndexEvent = std::function<void(TObject* sender, int32_t pageIndex, int32_t& imageIndex)>;
using TqelTabChangingEvent = std::function<void(TObject* sender, TqelTabSheet* newPage, bool& allowChange)>;
using TqelHasCloseButtonEvent = std::function<void(TObject* sender, TqelTabSheet* page, bool& hasButton)>;
using TqelCloseButtonClickEvent = std::function<void(TObject* sender, TqelTabSheet* page)>;

class TqelTabSheet : public TWinControl {
  DOZO_CLASS(TqelTabSheet, TWinControl)
 public:
  explicit TqelTabSheet(TComponent* owner = nullptr);
  ~TqelTabSheet() override;

  TqelCustomPageControl* PageControl() const { return pageControl_; }
  void SetPageControl(TqelCustomPageControl* control);
  // Position in the control's page list; -1 without a control.
  int32_t PageIndex() const;
  // Raises EListError "List index out of bounds (%d)" past the last position.
  void SetPageIndex(int32_t index);
  // Number of showing tabs before this one; -1 when its tab does not show.
  int32_t TabIndex() const;
  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool value);
  bool TabShowing() const { return tabShowing_; }
  int32_t ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int32_t index);
  bool Highlighted() const { return highlighted_; }
  void SetHighlighted(bool value);
  // The tab's text when not empty; otherwise the sheet's Text.
  const WideString& TabCaption() const { return tabCaption_; }
  void SetTabCaption(const WideString& caption);

  TNotifyEvent OnShow, OnHide;

  void WndProc(TMessage& message) override;

 protected:
  void ShowingChanged() override;

 private:
  friend class TqelCustomPageControl;
  void UpdateTabShowing();

  int32_t imageIndex_ = -1;
  TqelCustomPageControl* pageControl_ = nullptr;
  bool tabVisible_ = true;
  bool tabShowing_ = false;
  bool highlighted_ = false;
  WideString tabCaption_;
};

// One tab of the strip.
class TqelPageTab {
 public:
  TqelPageTab(TqelPageTabs* owner, TqelTabSheet* page) : page_(page), owner_(owner) {}
  virtual ~TqelPageTab() = default;

  virtual void Draw(TCanvas& canvas) = 0;
  // The length along the strip; stored in Width.
  virtual int32_t Measure();

  TqelTabSheet* Page() const { return page_; }
  TqelPageTabs* Owner() const { return owner_; }
  TRect Rect;  // empty while the tab is not shown
  int32_t Width = 0;
  int32_t Row = 1;

  bool IsActive() const;
  bool IsFocused() const;
  bool IsHot() const;
  bool IsVisible() const { return Rect.Right > Rect.Left; }
  int32_t Length() const;
  int32_t Breadth() const;
  WideString Caption() const;
  bool HasCloseButton() const;
  TRect TextRect() const;
  TRect ImageRect() const;
  int32_t ImageIndex() const;
  void DrawText(TCanvas& canvas, const TRect& rect);
  void DrawImage(TCanvas& canvas, const TRect& rect);

 protected:
  TqelCustomPageControl* Control() const;

 private:
  TqelTabSheet* page_;
  TqelPageTabs* owner_;
};

// The painter base: layout, coordinates, mouse handling and the painting pipeline shared by the
// four styles.
class TqelPageTabs {
 public:
  explicit TqelPageTabs(TqelCustomPageControl* control);
  virtual ~TqelPageTabs();

  // ---- the style's slots ----
  virtual int32_t Spacing() const { return 2; }
  virtual int32_t GetTabHeight() const;
  virtual int32_t GetRowCount() const;
  virtual int32_t GetStripDepth() const;
  virtual int32_t GetAvailableLength() const;
  virtual int32_t GetEndMargin() const { return Spacing(); }
  virtual void GetFrameWidths(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const;
  virtual void DrawTab(TCanvas& canvas, TqelPageTab* tab);
  virtual void PaintBackground(TCanvas& canvas);
  virtual void PaintFrame(TCanvas& canvas) {}
  virtual bool ClickFocusesControl() const { return true; }
  virtual bool RotatesRows() const { return true; }
  virtual bool RepaintsWholeHotTab() const { return false; }
  virtual bool TracksScrollButtons() const { return false; }
  virtual void Layout();
  virtual void MeasureTabs();
  virtual void PlaceTabs();
  virtual void PlaceScrollButtons();
  virtual std::unique_ptr<TqelPageTab> NewTab(TqelTabSheet* page) = 0;
  virtual void AdjustClientRect(TRect& rect) const;
  virtual TPoint ScreenToWindow(TPoint screenPoint) const;
  virtual void PaintNonClient(TCanvas& canvas);
  virtual void PaintStrip(TCanvas& canvas);
  virtual void PaintScrollButtons(TCanvas& canvas) = 0;

  // ---- called by the control ----
  void RebuildTabs();
  void InsertTab(TqelTabSheet* page, bool recalc);
  void RemoveTab(TqelTabSheet* page, bool recalc);
  void MoveTab(TqelTabSheet* page);
  TqelPageTab* TabAt(TPoint p) const;
  TqelPageTab* TabForPage(const TqelTabSheet* page) const;
  TqelPageTab* ActiveTab() const;
  void ComputeRows();
  void ScrollActiveIntoView();
  void ScrollTo(int32_t index);
  void MouseDown(int32_t x, int32_t y);
  void MouseUp(TPoint screenPoint);
  void MouseMove(TPoint p);
  void TimerTick();
  void SetScrollState(uint8_t state);
  void SetHotTab(TqelPageTab* tab);

  // ---- state ----
  TqelCustomPageControl* Control() const { return control_; }
  int32_t Count() const { return static_cast<int32_t>(tabs_.size()); }
  TqelPageTab* Tab(int32_t i) const { return tabs_[size_t(i)].get(); }
  TRect PrevButtonRect, NextButtonRect;
  uint8_t ScrollState() const { return scrollState_; }
  int32_t FirstVisible() const { return firstVisible_; }
  bool TimerRunning() const { return timerId_ != -1; }
  int32_t RowCount() const { return rowCount_; }
  TqelPageTab* HotTab() const { return hotTab_; }

  // ---- derived values ----
  TqelTabPosition Position() const;
  int32_t TextHeight() const;
  int32_t ImageHeight() const;
  int32_t ImageSpace() const;
  int32_t ControlLength() const;
  int32_t ControlBreadth() const;
  TRect StripRect() const;
  bool ScrollButtonsNeeded() const;

 protected:
  void RepaintScrollButtons();
  void PrepareCanvas(TCanvas& canvas);
  void ExcludeScrollButtons(TCanvas& canvas);

  TqelCustomPageControl* control_;
  std::vector<std::unique_ptr<TqelPageTab>> tabs_;
  uint8_t scrollState_ = 0;
  int32_t firstVisible_ = 0;
  int32_t timerId_ = -1;
  int32_t rowCount_ = 1;
  TqelPageTab* hotTab_ = nullptr;
  TqelTabSheet* pressPage_ = nullptr;
};

// The light brush colour of the button styles and the flat style: the button face, each channel
// less 20 (not below 0).
TColor LightBrushColor(TColor buttonFace);
TColor LightBrushColor();

class TqelCustomPageControl : public TCustomControl {
  DOZO_CLASS(TqelCustomPageControl, TCustomControl)
 public:
  explicit TqelCustomPageControl(TComponent* owner = nullptr);
  ~TqelCustomPageControl() override;

  int32_t PageCount() const { return static_cast<int32_t>(pages_.size()); }
  TqelTabSheet* Pages(int32_t index) const;
  TqelTabSheet* ActivePage() const { return activePage_; }
  void SetActivePage(TqelTabSheet* page);
  int32_t ActivePageIndex() const;
  void SetActivePageIndex(int32_t index);
  int32_t TabCount() const;
  TqelTabSheet* PageForTabIndex(int32_t tabIndex) const;
  int32_t ActiveTabIndex() const;
  TqelTabSheet* FindNextPage(TqelTabSheet* current, bool goForward, bool checkTabVisible) const;
  void SelectNextPage(bool goForward, bool checkTabVisible = true);
  // The page of the tab under a screen point, or nullptr.
  TqelTabSheet* PageAtScreenPoint(TPoint screenPoint) const;
  bool HasCloseButton(TqelTabSheet* page);
  void RecalcTabs();
  TqelPageTabs& Painter() const { return *painter_; }
  // Brings a control into view: one of the sheets becomes the active page.
  void ShowControl(TWinControl* control);

  // ---- docking ----
  // Docks a control as a new tab sheet: the sheet is created, joins the control, takes the
  // client's text as its caption and becomes active when the client is visible. Returns it.
  TqelTabSheet* DockClient(TWinControl* client);
  // Gives a docked control back to newParent (its parent before docking when nullptr) and frees
  // its sheet; the next page becomes active.
  void UndockClient(TWinControl* client, TWinControl* newParent = nullptr);
  // What a docked client tells its site: CM_TEXTCHANGED sets the sheet's caption to the client's
  // text up to the first line break, CM_VISIBLECHANGED its TabVisible to the client's visibility
  // (the latter also arrives by itself through the client's widget).
  void DockNotification(TWinControl* client, uint32_t msg);
  bool DockSite() const { return dockSite_; }
  void SetDockSite(bool value) { dockSite_ = value; }

  // ---- properties ----
  TImageList* Images() const { return images_; }
  void SetImages(TImageList* images);
  // The owner of an image list calls this after changing its images.
  void ImagesChanged() { RecalcTabs(); }
  TqelTabPosition TabPosition() const { return tabPosition_; }
  void SetTabPosition(TqelTabPosition value);
  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool value);
  bool RaggedRight() const { return raggedRight_; }
  void SetRaggedRight(bool value);
  TqelTabStyle Style() const { return style_; }
  void SetStyle(TqelTabStyle value);
  bool HideButtons() const { return hideButtons_; }
  void SetHideButtons(bool value);
  bool HotTrack() const { return hotTrack_; }
  void SetHotTrack(bool value) { hotTrack_ = value; }
  bool OwnerDraw() const { return ownerDraw_; }
  void SetOwnerDraw(bool value);
  bool ScrollOpposite() const { return scrollOpposite_; }
  void SetScrollOpposite(bool value);
  int32_t TabHeight() const { return tabHeight_; }
  void SetTabHeight(int32_t value);
  int32_t TabWidth() const { return tabWidth_; }
  void SetTabWidth(int32_t value);
  int32_t TabLeftMargin() const { return tabLeftMargin_; }
  void SetTabLeftMargin(int32_t value) { tabLeftMargin_ = value; }
  int32_t TabTopMargin() const { return tabTopMargin_; }
  void SetTabTopMargin(int32_t value) { tabTopMargin_ = value; }

  TqelDrawTabEvent OnDrawTab;
  TqelDrawTabExEvent OnDrawTabEx;
  TqelGetImageIndexEvent OnGetImageIndex;
  TNotifyEvent OnChange;
  TqelTabChangingEvent OnChanging;
  TqelHasCloseButtonEvent OnHasCloseButton;
  TqelCloseButtonClickEvent OnCloseButtonClick;

  void WndProc(TMessage& message) override;

 protected:
  virtual void UpdateActivePage();
  virtual bool CanChange(TqelTabSheet* newPage);
  virtual void Change();
  void ChangeFirstStep();
  void Paint() override;
  void AdjustClientRect(TRect& rect) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseLeave() override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void FontChanged() override;
  void Resize() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TqelTabSheet;
  friend class TqelPageTabs;
  void InsertPage(TqelTabSheet* sheet);
  void RemovePage(TqelTabSheet* sheet);
  void ChangeActivePage(TqelTabSheet* page);
  void RecreateTabPainter();
  TqelTabSheet* SheetOfClient(const TWinControl* client) const;

  std::vector<TqelTabSheet*> pages_;
  TqelTabSheet* activePage_ = nullptr;
  TqelTabSheet* dockingSheet_ = nullptr;
  TqelTabSheet* undockingSheet_ = nullptr;
  struct Docked {
    TWinControl* from;  // the parent before docking (nullptr: a window of its own)
    TqelTabSheet* sheet;
  };
  std::map<const TComponent*, Docked> docked_;  // by client
  TImageList* images_ = nullptr;
  std::unique_ptr<TqelPageTabs> painter_;
  TqelTabPosition tabPosition_ = qeltpTop;
  bool multiLine_ = false;
  bool raggedRight_ = false;
  TqelTabStyle style_ = dxtsFlat;
  bool hideButtons_ = false;
  bool hotTrack_ = false;
  bool ownerDraw_ = false;
  bool scrollOpposite_ = false;
  bool dockSite_ = false;
  bool destroying_ = false;
  int32_t tabHeight_ = 0, tabWidth_ = 0, tabLeftMargin_ = 0, tabTopMargin_ = 0;
  TPoint lastMouse_{-1, -1};  // where the captured mouse was last seen, for the repeat timer
};

class TqelPageControl : public TqelCustomPageControl {
  DOZO_CLASS(TqelPageControl, TqelCustomPageControl)
 public:
  explicit TqelPageControl(TComponent* owner = nullptr) : TqelCustomPageControl(owner) {}
};

}  // namespace dozo
