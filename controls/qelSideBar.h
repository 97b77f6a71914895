#pragma once
// The side bar and its headers, the content container, and the task pane.
//
// The task pane: several pages, each one control filling the pane below a caption bar, one of
// them in front. The caption bar shows the active page's caption and a small triangle; a mouse
// release on it pops up a menu of the visible pages.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "UiControls.h"
#include "UiExtCtrls.h"
#include "UiStdCtrls.h"
#include "qelBackGround.h"

namespace dozo {

class TqelTaskPane;

class TqelTaskPanePage {
 public:
  TqelTaskPanePage(TqelTaskPane* pane, TWinControl* control) : control_(control), pane_(pane) {}
  TWinControl* Control() const { return control_; }
  TqelTaskPane* Pane() const { return pane_; }
  const WideString& Caption() const { return caption_; }
  void SetCaption(const WideString& caption);
  // The control's visibility.
  bool Visible() const { return control_->Visible(); }
  void SetVisible(bool value) { control_->SetVisible(value); }

 private:
  TWinControl* control_;
  WideString caption_;
  TqelTaskPane* pane_;
};

// One page's entry in the page menu: a radio item of group 1.
class TqelTaskPanePageMI {
 public:
  TqelTaskPanePageMI(TqelTaskPanePage* page, bool checked) : page_(page), checked_(checked) {}
  TqelTaskPanePage* Page() const { return page_; }
  // The page's caption, wide: a Greek or Japanese page name stays what it is.
  WideString Caption() const;
  bool Checked() const { return checked_; }
  bool RadioItem() const { return true; }
  int32_t GroupIndex() const { return 1; }
  // Choosing the item makes its page active.
  void Click();

 private:
  TqelTaskPanePage* page_;
  bool checked_;
};

class TqelTaskPaneHeader : public TCustomControl {
  DOZO_CLASS(TqelTaskPaneHeader, TCustomControl)
 public:
  explicit TqelTaskPaneHeader(TqelTaskPane* pane);

 protected:
  void Paint() override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void FontChanged() override;

 private:
  void UpdateHeight();
  TqelTaskPane* pane_;
};

class TqelTaskPane : public TWinControl {
  DOZO_CLASS(TqelTaskPane, TWinControl)
 public:
  explicit TqelTaskPane(TComponent* owner = nullptr);
  ~TqelTaskPane() override;

  // Appends a page for control (which moves into the pane, aligned to its client area); a
  // visible control's page becomes the active one.
  TqelTaskPanePage* AddPage(TWinControl* control);
  void DeletePage(int32_t index);
  TqelTaskPanePage* Pages(int32_t index) const;
  int32_t PageCount() const { return static_cast<int32_t>(pages_.size()); }
  TqelTaskPanePage* ActivePage() const { return activePage_; }
  void SetActivePage(TqelTaskPanePage* page);
  void SetHeaderVisible(bool value);
  TqelTaskPaneHeader* Header() const { return header_; }
  TWinControl* Placeholder() const { return placeholder_; }

  // The page menu as it is built when it pops up: one item per visible page.
  std::vector<std::unique_ptr<TqelTaskPanePageMI>> BuildPageMenu();
  // Builds the page menu and shows it at a screen point; the choice (if any) is clicked.
  void PopupPageMenu(TPoint screenPoint);
  // How the menu is shown: answers the chosen item or nullptr. By default a Qt menu; tests
  // answer it themselves.
  std::function<TqelTaskPanePageMI*(std::vector<std::unique_ptr<TqelTaskPanePageMI>>& items, TPoint screenPoint)>
      ShowPageMenu;

  TNotifyEvent OnPageChange;

 protected:
  virtual void DoPageChange();
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TqelTaskPanePage;
  void ActivateNextVisible();

  TqelTaskPaneHeader* header_;
  TWinControl* placeholder_;
  std::vector<std::unique_ptr<TqelTaskPanePage>> pages_;
  TqelTaskPanePage* activePage_ = nullptr;
  bool destroying_ = false;
};

// ---- side bar ---------------------------------------------------------------------------------
// A stack of collapsible caption bars ("headers"), each followed by its content control, with
// the option that only one header is open at a time.

class TqelSideBar;
class TqelSideBarHeader;
using TqelOnHeaderEvent = std::function<void(TObject* sender, TqelSideBarHeader* header)>;

// A content panel with an optional gradient background; InitControls builds its children once,
// when it is first shown.
class TqelContainer : public TCustomControl {
  DOZO_CLASS(TqelContainer, TCustomControl)
 public:
  explicit TqelContainer(TComponent* owner = nullptr);
  ~TqelContainer() override;
  TqelBackGround* BackGround() const { return backGround_.get(); }
  // Copied into the container's own background; nullptr removes it.
  void SetBackGround(const TqelBackGround* value);
  bool Initialized() const { return initialized_; }

 protected:
  virtual void InitControls() { initialized_ = true; }
  void ShowingChanged() override;
  void Paint() override;

 private:
  bool initialized_ = false;
  std::unique_ptr<TqelBackGround> backGround_;
};

// A pane whose children scroll vertically.
class TqelScrollingPane : public TScrollBox {
  DOZO_CLASS(TqelScrollingPane, TScrollBox)
 public:
  explicit TqelScrollingPane(TComponent* owner = nullptr);
};

class TqelSideBarHeader : public TCustomControl {
  DOZO_CLASS(TqelSideBarHeader, TCustomControl)
 public:
  explicit TqelSideBarHeader(TComponent* owner = nullptr);
  ~TqelSideBarHeader() override;

  const WideString& Caption() const { return caption_; }
  virtual void SetCaption(const WideString& caption);
  bool Expanded() const { return expanded_; }
  virtual void SetExpanded(bool value);
  TWinControl* Control() const { return control_; }
  TqelSideBar* SideBar() const { return sideBar_; }
  // Whether the header made its content (and frees it).
  virtual bool OwnsControl() const { return false; }
  // Height from the font: the larger of the width of "W" + 6 and 17.
  virtual void AdjustHeight();
  // Places the content (deferred while the side bar is in an update bracket).
  void RequestAlign();
  virtual void AlignControl();

 protected:
  friend class TqelSideBar;
  virtual void CreateControl() {}
  // The side bar took the header in.
  virtual void Attached();
  void Paint() override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void FontChanged() override;
  void Resize() override;
  void SetContent(TWinControl* control);
  // The base placement of the content: within the header's margins.
  void PlaceContent();

  TWinControl* control_ = nullptr;
  TqelSideBar* sideBar_ = nullptr;
  WideString caption_;
  bool expanded_ = true;
  bool destroying_ = false;
};

// The content is an outside control.
class TqelSideBarControlHeader : public TqelSideBarHeader {
  DOZO_CLASS(TqelSideBarControlHeader, TqelSideBarHeader)
 public:
  using TqelSideBarHeader::TqelSideBarHeader;
  void SetControl(TWinControl* control);
  void AlignControl() override;
};

class TqelNestedSideBar : public TqelSideBarHeader {
  DOZO_CLASS(TqelNestedSideBar, TqelSideBarHeader)
 public:
  explicit TqelNestedSideBar(TComponent* owner = nullptr);
  bool OwnsControl() const override { return true; }
  TqelSideBar* GetSideBar() const;
  void AlignControl() override;

 protected:
  void CreateControl() override;
};

class TqelSideBarScrollingHeader : public TqelSideBarHeader {
  DOZO_CLASS(TqelSideBarScrollingHeader, TqelSideBarHeader)
 public:
  explicit TqelSideBarScrollingHeader(TComponent* owner = nullptr);
  bool OwnsControl() const override { return true; }
  TqelScrollingPane* Pane() const;
  void AddControl(TWinControl* control);
  void AlignControl() override;

 protected:
  void CreateControl() override;
};

class TqelSideBarContainer : public TqelSideBarHeader {
  DOZO_CLASS(TqelSideBarContainer, TqelSideBarHeader)
 public:
  explicit TqelSideBarContainer(TComponent* owner = nullptr);
  bool OwnsControl() const override { return true; }
  TqelContainer* GetContainer() const;

 protected:
  void CreateControl() override;
};

// No content: a centred button that never opens.
class TqelSideBarButton : public TqelSideBarHeader {
  DOZO_CLASS(TqelSideBarButton, TqelSideBarHeader)
 public:
  explicit TqelSideBarButton(TComponent* owner = nullptr);
  TButton* Button() const { return button_; }
  void SetCaption(const WideString& caption) override;
  void SetKind(TBitBtnKind kind);
  void SetExpanded(bool) override {}
  void AdjustHeight() override;
  void AlignControl() override;
  TNotifyEvent OnButtonClick;

 protected:
  void Paint() override {}
  void Resize() override;
  void EnabledChanged() override;

 private:
  TBitBtn* button_;
};

class TqelSideBar : public TCustomControl {
  DOZO_CLASS(TqelSideBar, TCustomControl)
 public:
  explicit TqelSideBar(TComponent* owner = nullptr);
  ~TqelSideBar() override;

  int GetHeaderCount() const { return int(headers_.size()); }
  TqelSideBarHeader* GetHeader(int index) const { return headers_.at(size_t(index)); }
  // Takes the header in (as a child); added collapsed when only one may be open and one is.
  void AddHeader(TqelSideBarHeader* header);
  void DeleteHeader(int index);
  void RemoveHeader(TqelSideBarHeader* header);
  void ClearHeaders();
  void CollapseAll();
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }
  bool OnlyOneExpanded() const { return onlyOneExpanded_; }
  void SetOnlyOneExpanded(bool value);
  int32_t MarginLeft = 5, MarginTop = 5, MarginRight = 5, MarginBottom = 5;
  TqelOnHeaderEvent OnHeaderStateChanged;

  // Places every header and its content; deferred inside an update bracket.
  void Realign();
  // Stacks the headers and their contents from the top.
  void Restack();
  // The height one content may take: what the visible headers leave, at least 24.
  int32_t AvailableHeight() const;
  bool RealignPending() const { return needRealign_; }

 protected:
  void Resize() override;

 private:
  friend class TqelSideBarHeader;
  void HeaderStateChanged(TqelSideBarHeader* header);
  void HeaderGone(TqelSideBarHeader* header);
  void FollowWidth(TqelSideBarHeader* header);
  std::vector<TqelSideBarHeader*> headers_;
  bool onlyOneExpanded_ = true;
  int updateCount_ = 0;
  bool realigning_ = false;
  bool needRealign_ = false;
  bool destroying_ = false;
};

}  // namespace dozo
