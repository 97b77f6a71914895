#pragma once
// The wizard's modal dialog: a caption panel, the page panel (with an optional tab bar listing
// the pages) and a navigation bar with Cancel, Back, Next and Finish.
#include <functional>
#include <vector>

#include "MorWizard.h"
#include "UiForms.h"
#include "UiStdCtrls.h"

namespace dozo {

// A bar of tabs, each carrying an object.
class TWizardTabs : public TWinControl {
  DOZO_CLASS(TWizardTabs, TWinControl)
 public:
  explicit TWizardTabs(TComponent* owner = nullptr);
  void Clear();
  void AddTab(const WideString& caption, TObject* data);
  int Count() const;
  WideString Caption(int index) const;
  TObject* Data(int index) const { return data_.at(size_t(index)); }
  int TabIndex() const;
  // Selects a tab without the change events.
  void SetTabIndex(int index);
  // Selects a tab as a click does: OnChanging may refuse, then OnChange.
  void SelectTab(int index);
  std::function<void(TObject* sender, bool& allowChange)> OnChanging;
  TNotifyEvent OnChange;

 private:
  std::vector<TObject*> data_;
  bool setting_ = false;
  int shown_ = -1;
};

class TdlgWizard : public TForm, public IMorWizardDialog {
  DOZO_CLASS(TdlgWizard, TForm)
 public:
  explicit TdlgWizard(TComponent* owner = nullptr, TMorWizard* wizard = nullptr);
  ~TdlgWizard() override;

  TMorWizard* Wizard() const { return wizard_; }
  bool Busy() const { return busy_; }
  void SetBusy(bool value);
  bool TabsShown() const { return tabsShown_; }
  void SetShowTabs(bool value);
  void ShowPage(TMorWizPage* page);
  bool SinglePage() const { return singlePage_; }
  // Recomputes the enabled states of the actions.
  void UpdateActions();
  void PageShown(TMorWizPage* page) override;
  // May close when finished (OK), or when the user confirms quitting.
  bool CloseQuery() override;

  TPanel *pPageCaption = nullptr, *pPage = nullptr, *pTabHolder = nullptr, *pNavigation = nullptr;
  TWizardTabs* tcNavigation = nullptr;
  TButton *bCancel = nullptr, *bBack = nullptr, *bNext = nullptr, *bFinish = nullptr;
  TActionList* ActionList1 = nullptr;
  TAction *acCancel = nullptr, *acBack = nullptr, *acNext = nullptr, *acFinish = nullptr;

 protected:
  void Resize() override;

 private:
  void SwitchToSinglePage();
  void Navigate(bool forward);
  void TabChange(TObject* sender);
  TMorWizard* wizard_;
  bool busy_ = false;
  bool tabsShown_ = true;
  bool singlePage_ = false;
};

}  // namespace dozo
