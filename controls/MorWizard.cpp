#include "MorWizard.h"

#include <QWidget>

#include "RtlServices.h"
#include "WizardDialog.h"

namespace dozo {

DOZO_CLASS_IMPL(TMorWizPage) {}
DOZO_CLASS_IMPL(TMorWizPages) {}
DOZO_CLASS_IMPL(TMorWizard) {}

// ---- controllers -----------------------------------------------------------------------------

TMorWizPageController::TMorWizPageController(TMorWizard* wizard, TMorWizPage* page)
    : wizard_(wizard), page_(page), values_(std::make_unique<TMorValueCollection>()) {}

TMorWizPageController::~TMorWizPageController() { FreePageControl(); }

void TMorWizPageController::FreePageControl() {
  if (OwnsControl) delete pageControl_;
  pageControl_ = nullptr;
}

void TMorWizPageController::Leave(TMorWizardAction) {
  FreePageControl();
  values_->Clear();
}

// ---- pages -----------------------------------------------------------------------------------

TMorWizPage::~TMorWizPage() { ClearControllers(); }

void TMorWizPage::ClearControllers() {
  activeController_ = nullptr;
  controllers_.clear();
}

TMorWizPageController* TMorWizPage::AddController(
    std::function<TMorWizPageController*(TMorWizard*, TMorWizPage*)> factory) {
  std::unique_ptr<TMorWizPageController> c(factory(wizard_, this));
  c->factory_ = std::move(factory);
  controllers_.push_back(std::move(c));
  return controllers_.back().get();
}

bool TMorWizPage::IsAvailable() {
  activeController_ = nullptr;
  if (!active_) return false;
  for (auto& c : controllers_)
    if (c->IsAvailable()) {
      activeController_ = c.get();
      return true;
    }
  return false;
}

void TMorWizPage::Assign(const TPersistent* source) {
  if (auto* page = dynamic_cast<const TMorWizPage*>(source)) {
    caption_ = page->caption_;
    ClearControllers();
    for (const auto& c : page->controllers_) AddController(c->factory_);
    return;
  }
  TCollectionItem::Assign(source);
}

void TMorWizPage::SetCollection(TCollection* collection) {
  TCollectionItem::SetCollection(collection);
  auto* owned = dynamic_cast<TOwnedCollection*>(collection);
  wizard_ = owned ? dynamic_cast<TMorWizard*>(owned->GetOwner()) : nullptr;
}

// ---- the wizard --------------------------------------------------------------------------------

TMorWizard::TMorWizard(TComponent* owner)
    : TComponent(owner),
      pages_(std::make_unique<TMorWizPages>(this)),
      parameters_(std::make_unique<TMorValueCollection>(this)) {}

TMorWizard::~TMorWizard() {
  delete dialog_;
  dialog_ = nullptr;
}

void TMorWizard::SetHeight(int32_t h) {
  height_ = h;
  if (dialog_) dialog_->SetHeight(h);
}

void TMorWizard::SetWidth(int32_t w) {
  width_ = w;
  if (dialog_) dialog_->SetWidth(w);
}

TMorWizPage* TMorWizard::CurrentPage() const {
  return currentIndex_ >= 0 && currentIndex_ < pages_->Count() ? pages_->Items(currentIndex_) : nullptr;
}

int TMorWizard::FirstAvailable() { return NextAvailable(-1); }

// The current page counts as available as it is: testing it again would replace its controller.
int TMorWizard::NextAvailable(int from) {
  for (int i = from + 1; i < pages_->Count(); ++i)
    if (i == currentIndex_ ? pages_->Items(i)->ActiveController() != nullptr : pages_->Items(i)->IsAvailable())
      return i;
  return -1;
}

int TMorWizard::PreviousAvailable(int from) {
  for (int i = from - 1; i >= 0; --i)
    if (i == currentIndex_ ? pages_->Items(i)->ActiveController() != nullptr : pages_->Items(i)->IsAvailable())
      return i;
  return -1;
}

void TMorWizard::LeavePage(TMorWizPage* page, TMorWizardAction action) {
  if (!page || !page->ActiveController()) return;
  TMorWizPageController* c = page->ActiveController();
  if (action != swaCancel)
    if (auto* ctl = dynamic_cast<IMorWizPageControl*>(c->PageControl())) {
      ctl->SetState(IMorWizPageControl::stSaving);
      try {
        ctl->SaveValues(c->Values());
      } catch (...) {
        ctl->SetState(IMorWizPageControl::stIdle);
        throw;
      }
      ctl->SetState(IMorWizPageControl::stIdle);
    }
  c->Leave(action);
}

void TMorWizard::ShowPage(TMorWizPage* page) {
  if (!page || !page->ActiveController()) return;
  TMorWizPageController* c = page->ActiveController();
  if (!c->PageControl()) c->SetPageControl(c->CreatePageControl());
  TWinControl* control = c->PageControl();
  if (control && pagePanel_) {
    control->SetParent(pagePanel_);
    control->SetAlign(alClient);
  }
  c->Prepare();
  if (auto* ctl = dynamic_cast<IMorWizPageControl*>(control)) {
    ctl->SetController(c);
    ctl->SetState(IMorWizPageControl::stLoading);
    try {
      ctl->LoadValues(c->Values());
      ctl->SetFont(font_);
      ctl->SetState(IMorWizPageControl::stShown);
    } catch (...) {
      ctl->SetState(IMorWizPageControl::stIdle);
      throw;
    }
  }
  if (control) {
    control->Show();
    control->Widget()->raise();
  }
}

void TMorWizard::ShowCurrentPage() { ShowPage(CurrentPage()); }

void TMorWizard::ShowAgain(int index) {
  currentIndex_ = index;
  ShowPage(CurrentPage());
}

bool TMorWizard::Move(TMorWizardAction action) {
  if (TMorWizPage* page = CurrentPage()) {
    if (page->ActiveController() && !page->ActiveController()->CanLeave(action)) return false;
    LeavePage(page, action);
  }
  const int old = currentIndex_;
  const int target = action == swaNext ? NextAvailable(currentIndex_) : PreviousAvailable(currentIndex_);
  currentIndex_ = target;
  if (!CurrentPage()) return true;
  try {
    ShowPage(CurrentPage());
  } catch (...) {
    LeavePage(CurrentPage(), swaCancel);
    ShowAgain(old);
    throw;
  }
  return true;
}

bool TMorWizard::Next() { return Move(swaNext); }
bool TMorWizard::Back() { return Move(swaBack); }

bool TMorWizard::Finish() {
  TMorWizPage* page = CurrentPage();
  if (!page) return false;
  if (page->ActiveController() && !page->ActiveController()->CanLeave(swaFinish)) return false;
  LeavePage(page, swaFinish);
  return true;
}

void TMorWizard::GoToPage(TMorWizPage* page) {
  if (!page) return;
  const int old = currentIndex_;
  if (TMorWizPage* current = CurrentPage()) {
    if (page->Index() > old) LeavePage(current, swaNext);
    else if (page->Index() < old) LeavePage(current, swaBack);
  }
  currentIndex_ = page->Index();
  if (TMorWizPage* now = CurrentPage(); now && (now->Index() == old ? now->ActiveController() != nullptr : now->IsAvailable())) {
    try {
      ShowPage(now);
      if (auto* d = dynamic_cast<IMorWizardDialog*>(dialog_)) d->PageShown(now);
    } catch (...) {
      LeavePage(now, swaCancel);
      ShowAgain(old);
      throw;
    }
    return;
  }
  // A page that cannot be shown yet: back to where the user was.
  ShowAgain(old);
  Dialogs().MessageBox(u"This page is not enabled. Please check if some data is missing!", Caption, mb::OK | mb::IconWarning);
}

bool TMorWizard::CanDo(TMorWizardAction action) {
  bool allowed = true;
  if (action == swaBack) allowed = PreviousAvailable(currentIndex_) != -1;
  if (action == swaNext) allowed = NextAvailable(currentIndex_) != -1;
  if (OnUpdateAction) OnUpdateAction(this, action, allowed);
  TMorWizPage* page = CurrentPage();
  return allowed && page && page->ActiveController() && page->ActiveController()->CanNavigate(action);
}

void TMorWizard::HideNavigation() {
  if (dialog_) dialog_->pNavigation->Hide();
}

void TMorWizard::ShowNavigation() {
  if (dialog_) dialog_->pNavigation->Show();
}

void TMorWizard::FillTabs(TWizardTabs& tabs) const {
  tabs.Clear();
  for (int i = 0; i < pages_->Count(); ++i) tabs.AddTab(pages_->Items(i)->Caption(), pages_->Items(i));
}

bool TMorWizard::Execute() {
  if (BeforeExecute) BeforeExecute(this);
  bool result = false;
  auto cleanUp = [this] {
    if (!dialog_) return;
    for (int i = 0; i < pages_->Count(); ++i) pages_->Items(i)->ClearControllers();
    pagePanel_ = nullptr;
    TdlgWizard* d = dialog_;
    dialog_ = nullptr;
    delete d;
  };
  try {
    currentIndex_ = FirstAvailable();
    if (currentIndex_ >= 0) {
      dialog_ = new TdlgWizard(nullptr, this);
      dialog_->SetShowTabs(ShowTabs);
      dialog_->SetBounds(dialog_->Left(), dialog_->Top(), width_, height_);
      pagePanel_ = dialog_->pPage;
      ShowCurrentPage();
      dialog_->UpdateActions();
      result = dialog_->ShowModal() == mrOk;
      if (!result) LeavePage(CurrentPage(), swaCancel);
    }
  } catch (...) {
    cleanUp();
    if (AfterExecute) AfterExecute(this, false);
    throw;
  }
  cleanUp();
  if (AfterExecute) AfterExecute(this, result);
  return result;
}

}  // namespace dozo
