#pragma once
// A framework for multi-page wizards. A wizard holds ordered pages; each page has controllers
// that decide whether it is available, build its control, move values between the control and a
// value collection, and may veto leaving it. Execute shows the available pages one at a time in
// a modal dialog with Back, Next, Finish and Cancel; pages share data through Parameters.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "GuiFont.h"
#include "MorContainers.h"
#include "RtlClasses.h"
#include "UiControls.h"

namespace dozo {

class TMorWizard;
class TMorWizPage;
class TMorWizPageController;
class TdlgWizard;
class TWizardTabs;

enum class TMorWizardAction { swaCancel, swaBack, swaNext, swaFinish };
using enum TMorWizardAction;

using TMorWizAfterExecute = std::function<void(TMorWizard* wizard, bool finished)>;
using TMorUpdateWizardAction = std::function<void(TMorWizard* wizard, TMorWizardAction action, bool& enabled)>;

// What a page control may implement to take part in the value exchange.
class IMorWizPageControl {
 public:
  enum : uint8_t { stIdle = 0, stLoading = 1, stShown = 2, stSaving = 3 };
  virtual ~IMorWizPageControl() = default;
  virtual void LoadValues(TMorValueCollection* values) = 0;
  virtual void SaveValues(TMorValueCollection* values) = 0;
  virtual void SetController(TMorWizPageController* controller) = 0;
  virtual void SetState(uint8_t state) = 0;
  virtual void SetFont(const TFont& font) = 0;
};

// What the wizard's dialog is told when a page was reached through the tab bar.
class IMorWizardDialog {
 public:
  virtual ~IMorWizardDialog() = default;
  virtual void PageShown(TMorWizPage* page) = 0;
};

class TMorWizPageController : public TObject {
 public:
  TMorWizPageController(TMorWizard* wizard, TMorWizPage* page);
  ~TMorWizPageController() override;

  TMorWizard* Wizard() const { return wizard_; }
  TMorWizPage* Page() const { return page_; }
  TWinControl* PageControl() const { return pageControl_; }
  void SetPageControl(TWinControl* control) { pageControl_ = control; }
  TMorValueCollection* Values() const { return values_.get(); }
  bool OwnsControl = true;

  // After the page control got its parent, before values are loaded.
  virtual void Prepare() {}
  // The page is left: an owned control is freed, the values cleared.
  virtual void Leave(TMorWizardAction action);
  // The page's control; here the current one.
  virtual TWinControl* CreatePageControl() { return pageControl_; }
  virtual bool IsAvailable() { return true; }
  // Consulted for the dialog's action states.
  virtual bool CanNavigate(TMorWizardAction action) { return true; }
  // Consulted before the page is left by Back, Next or Finish.
  virtual bool CanLeave(TMorWizardAction action) { return true; }

 private:
  friend class TMorWizPage;
  void FreePageControl();
  TMorWizard* wizard_;
  TMorWizPage* page_;
  TWinControl* pageControl_ = nullptr;
  std::unique_ptr<TMorValueCollection> values_;
  // Makes a controller of the same class (pages copy their controllers with it).
  std::function<TMorWizPageController*(TMorWizard*, TMorWizPage*)> factory_;
};

class TMorWizPage : public TCollectionItem {
  DOZO_CLASS(TMorWizPage, TCollectionItem)
 public:
  TMorWizPage() = default;
  ~TMorWizPage() override;

  const WideString& Caption() const { return caption_; }
  void SetCaption(const WideString& c) { caption_ = c; }
  bool Active() const { return active_; }
  void SetActive(bool v) { active_ = v; }
  TMorWizard* Wizard() const { return wizard_; }
  TMorWizPageController* ActiveController() const { return activeController_; }
  int ControllerCount() const { return int(controllers_.size()); }
  TMorWizPageController* Controllers(int index) const { return controllers_.at(size_t(index)).get(); }
  void ClearControllers();

  // A controller of class T made for this page, appended.
  template <class T>
  T* AddController() {
    return static_cast<T*>(AddController([](TMorWizard* w, TMorWizPage* p) { return new T(w, p); }));
  }
  TMorWizPageController* AddController(std::function<TMorWizPageController*(TMorWizard*, TMorWizPage*)> factory);

  // Not active or without controllers: not available; else the first controller that says so
  // becomes the active one.
  bool IsAvailable();
  // From a page: the caption and new controllers of the same classes.
  void Assign(const TPersistent* source) override;
  void SetCollection(TCollection* collection) override;

 private:
  WideString caption_;
  bool active_ = true;
  TMorWizard* wizard_ = nullptr;
  TMorWizPageController* activeController_ = nullptr;
  std::vector<std::unique_ptr<TMorWizPageController>> controllers_;
};

class TMorWizPages : public TOwnedCollection {
  DOZO_CLASS(TMorWizPages, TOwnedCollection)
 public:
  explicit TMorWizPages(TPersistent* owner) : TOwnedCollection(owner, TMorWizPage::StaticClass()) {}
  TMorWizPage* Add() { return static_cast<TMorWizPage*>(TCollection::Add()); }
  TMorWizPage* Items(int index) const { return static_cast<TMorWizPage*>(TCollection::Items(index)); }
};

class TMorWizard : public TComponent {
  DOZO_CLASS(TMorWizard, TComponent)
 public:
  explicit TMorWizard(TComponent* owner = nullptr);
  ~TMorWizard() override;

  WideString Caption;
  TMorWizPages* Pages() const { return pages_.get(); }
  void SetPages(const TMorWizPages* pages) { pages_->Assign(pages); }
  TMorValueCollection* Parameters() const { return parameters_.get(); }
  TMorValueItem* GetParameter(const WideString& name) const { return parameters_->FindByName(name); }
  const TFont& Font() const { return font_; }
  void SetFont(const TFont& font) { font_.Assign(font); }
  int32_t Height() const { return height_; }
  void SetHeight(int32_t h);
  int32_t Width() const { return width_; }
  void SetWidth(int32_t w);
  bool ShowTabs = false;
  TNotifyEvent BeforeExecute;
  TMorWizAfterExecute AfterExecute;
  TMorUpdateWizardAction OnUpdateAction;

  int CurrentIndex() const { return currentIndex_; }
  TMorWizPage* CurrentPage() const;
  TWinControl* PagePanel() const { return pagePanel_; }
  TdlgWizard* Dialog() const { return dialog_; }

  // Runs the wizard modally; true when it was finished.
  bool Execute();
  bool Back();
  bool Next();
  bool Finish();
  void GoToPage(TMorWizPage* page);
  // Whether an action may be taken now.
  bool CanDo(TMorWizardAction action);
  void HideNavigation();
  void ShowNavigation();
  // One tab per page (available or not), carrying the page.
  void FillTabs(TWizardTabs& tabs) const;
  // Shows the current page in the page panel.
  void ShowCurrentPage();

 private:
  int FirstAvailable();
  int NextAvailable(int from);
  int PreviousAvailable(int from);
  void LeavePage(TMorWizPage* page, TMorWizardAction action);
  void ShowPage(TMorWizPage* page);
  bool Move(TMorWizardAction action);
  void ShowAgain(int index);

  std::unique_ptr<TMorWizPages> pages_;
  std::unique_ptr<TMorValueCollection> parameters_;
  TFont font_;
  int32_t height_ = 480, width_ = 540;
  int currentIndex_ = -1;
  TWinControl* pagePanel_ = nullptr;
  TdlgWizard* dialog_ = nullptr;
};

}  // namespace dozo
