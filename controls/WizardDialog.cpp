#include "WizardDialog.h"

#include <QCoreApplication>
#include <QTabBar>

#include "RtlServices.h"

namespace dozo {

DOZO_CLASS_IMPL(TWizardTabs) {}
DOZO_CLASS_IMPL(TdlgWizard) {}

// ---- tab bar ---------------------------------------------------------------------------------

namespace {
QTabBar* Bar(const TWizardTabs* t) { return static_cast<QTabBar*>(t->Widget()); }
constexpr int32_t kButtonWidth = 75, kButtonHeight = 25, kGap = 8;
}  // namespace

TWizardTabs::TWizardTabs(TComponent* owner) : TWinControl(owner, new QTabBar()) {
  SetBounds(0, 0, 200, 24);
  QObject::connect(Bar(this), &QTabBar::currentChanged, Widget(), [this](int index) {
    if (setting_) return;
    bool allow = true;
    if (OnChanging) OnChanging(this, allow);
    if (!allow) {
      SetTabIndex(shown_);  // refused: the old tab stays
      return;
    }
    shown_ = index;
    if (OnChange) OnChange(this);
  });
}

void TWizardTabs::Clear() {
  setting_ = true;
  while (Bar(this)->count()) Bar(this)->removeTab(0);
  setting_ = false;
  data_.clear();
  shown_ = -1;
}

void TWizardTabs::AddTab(const WideString& caption, TObject* data) {
  setting_ = true;
  Bar(this)->addTab(QString::fromStdU16String(caption));
  shown_ = Bar(this)->currentIndex();
  setting_ = false;
  data_.push_back(data);
}

int TWizardTabs::Count() const { return Bar(this)->count(); }
WideString TWizardTabs::Caption(int index) const { return Bar(this)->tabText(index).toStdU16String(); }
int TWizardTabs::TabIndex() const { return Bar(this)->currentIndex(); }

void TWizardTabs::SetTabIndex(int index) {
  setting_ = true;
  Bar(this)->setCurrentIndex(index);
  shown_ = Bar(this)->currentIndex();
  setting_ = false;
}

void TWizardTabs::SelectTab(int index) { Bar(this)->setCurrentIndex(index); }

// ---- dialog ----------------------------------------------------------------------------------

TdlgWizard::TdlgWizard(TComponent* owner, TMorWizard* wizard) : TForm(owner), wizard_(wizard) {
  SetBorderStyle(bsDialog);
  SetPosition(TPosition::poScreenCenter);
  SetBounds(0, 0, 540, 480);

  auto panel = [this](TWinControl* parent, TAlign align, int32_t size) {
    auto* p = new TPanel(this);
    p->SetParent(parent);
    p->SetBevelOuter(TBevelCut::bvNone);
    if (align == alTop || align == alBottom) p->SetHeight(size);
    p->SetAlign(align);
    return p;
  };
  pPageCaption = panel(this, alTop, 28);
  pPageCaption->SetCaption(u" Page Caption");
  pPageCaption->SetBevelOuter(TBevelCut::bvLowered);
  TFont bold = pPageCaption->Font();
  bold.SetStyle(fsBold);
  pPageCaption->SetFont(bold);
  pNavigation = panel(this, alBottom, 41);
  pPage = panel(this, alClient, 0);
  pTabHolder = panel(pPage, alTop, 26);
  tcNavigation = new TWizardTabs(this);
  tcNavigation->SetParent(pTabHolder);
  tcNavigation->SetAlign(alClient);
  tcNavigation->OnChanging = [this](TObject*, bool& allow) { allow = !busy_; };
  tcNavigation->OnChange = [this](TObject* s) { TabChange(s); };
  pTabHolder->Hide();
  tabsShown_ = false;

  ActionList1 = new TActionList(this);
  auto action = [this](const char16_t* caption, std::function<void()> run) {
    auto* a = new TAction(this);
    a->SetActionList(ActionList1);
    a->SetCaption(caption);
    a->OnExecute = [run = std::move(run)](TObject*) { run(); };
    a->OnUpdate = [this](TObject*) { UpdateActions(); };
    return a;
  };
  acCancel = action(u"Cancel", [this] { SetModalResult(mrCancel); });
  acBack = action(u"< &Back", [this] { Navigate(false); });
  acNext = action(u"&Next >", [this] { Navigate(true); });
  acFinish = action(u"&Finish", [this] {
    if (wizard_ && wizard_->Finish()) SetModalResult(mrOk);
  });
  auto button = [this](TAction* a) {
    auto* b = new TButton(this);
    b->SetParent(pNavigation);
    b->SetAction(a);
    b->SetBounds(0, kGap, kButtonWidth, kButtonHeight);
    return b;
  };
  bCancel = button(acCancel);
  bCancel->SetCancel(true);
  bBack = button(acBack);
  bNext = button(acNext);
  bFinish = button(acFinish);
  bNext->SetDefault(true);

  busy_ = true;
  if (wizard_) {
    SetCaption(wizard_->Caption);
    ShowPage(wizard_->CurrentPage());
  }
  busy_ = false;
  if (wizard_ && wizard_->Pages()->Count() == 1) SwitchToSinglePage();
  Resize();
  UpdateActions();
}

TdlgWizard::~TdlgWizard() = default;

void TdlgWizard::Resize() {
  TForm::Resize();
  if (!bFinish) return;
  // Cancel at the left, Back, Next and Finish at the right; one page: OK and Cancel at the right.
  const int32_t right = pNavigation->ClientWidth() - kGap;
  if (singlePage_) {
    bCancel->SetBounds(right - kButtonWidth, kGap, kButtonWidth, kButtonHeight);
    bFinish->SetBounds(right - 2 * kButtonWidth - kGap, kGap, kButtonWidth, kButtonHeight);
    return;
  }
  bCancel->SetBounds(kGap, kGap, kButtonWidth, kButtonHeight);
  bFinish->SetBounds(right - kButtonWidth, kGap, kButtonWidth, kButtonHeight);
  bNext->SetBounds(right - 2 * kButtonWidth - kGap, kGap, kButtonWidth, kButtonHeight);
  bBack->SetBounds(right - 3 * kButtonWidth - kGap, kGap, kButtonWidth, kButtonHeight);
}

void TdlgWizard::SwitchToSinglePage() {
  singlePage_ = true;
  SetShowTabs(false);
  // The buttons follow their actions' visibility.
  acBack->SetVisible(false);
  acNext->SetVisible(false);
  acFinish->SetCaption(u"OK");
  bFinish->SetDefault(true);
  Resize();
}

void TdlgWizard::SetBusy(bool value) {
  if (value == busy_) return;
  busy_ = value;
  UpdateActions();
}

void TdlgWizard::UpdateActions() {
  acCancel->SetEnabled(!busy_);
  acBack->SetEnabled(!busy_ && wizard_ && wizard_->CanDo(swaBack));
  acNext->SetEnabled(!busy_ && wizard_ && wizard_->CanDo(swaNext));
  acFinish->SetEnabled(!busy_ && wizard_ && wizard_->CanDo(swaFinish));
}

void TdlgWizard::SetShowTabs(bool value) {
  if (value == tabsShown_) return;
  tabsShown_ = value;
  pTabHolder->SetAlign(alTop);
  pTabHolder->SetVisible(value);
  pPageCaption->SetVisible(!value);
  if (value && wizard_) {
    wizard_->FillTabs(*tcNavigation);
    tcNavigation->SetTabIndex(wizard_->CurrentIndex());
  }
}

void TdlgWizard::ShowPage(TMorWizPage* page) {
  if (!page) return;
  pPageCaption->SetCaption(u" " + page->Caption());
  SetCaption(page->Caption());
  if (tabsShown_) tcNavigation->SetTabIndex(page->Index());
}

void TdlgWizard::PageShown(TMorWizPage* page) { ShowPage(page); }

void TdlgWizard::Navigate(bool forward) {
  if (!wizard_) return;
  SetBusy(true);
  try {
    if (forward ? wizard_->Next() : wizard_->Back()) ShowPage(wizard_->CurrentPage());
  } catch (...) {
    SetBusy(false);
    throw;
  }
  SetBusy(false);
}

void TdlgWizard::TabChange(TObject*) {
  if (!wizard_) return;
  SetBusy(true);
  auto handler = std::move(tcNavigation->OnChange);
  tcNavigation->OnChange = nullptr;
  auto restore = [&] {
    tcNavigation->OnChange = std::move(handler);
    SetBusy(false);
  };
  try {
    const int index = tcNavigation->TabIndex();
    auto* page = index >= 0 ? static_cast<TMorWizPage*>(tcNavigation->Data(index)) : nullptr;
    QCoreApplication::processEvents();
    wizard_->GoToPage(page);
    ShowPage(wizard_->CurrentPage());
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

bool TdlgWizard::CloseQuery() {
  if (ModalResult() == mrOk) return true;
  return Dialogs().MessageBox(u"Do you want to quit this wizard?", Caption(), mb::YesNo | mb::IconQuestion) == id::Yes;
}

}  // namespace dozo
