#pragma once
// The task pane: several pages, each one control filling the pane below a caption bar, one of
// them in front. The caption bar shows the active page's caption and a small triangle; a mouse
// release on it pops up a menu of the visible pages.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "UiControls.h"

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
  // The page's caption as 8-bit text.
  AnsiString Caption() const;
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

}  // namespace dozo
