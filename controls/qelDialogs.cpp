#include "qelDialogs.h"

#include <algorithm>

#include <QWidget>

namespace dozo {

DOZO_CLASS_IMPL(TobDialog) {}

int32_t DefaultPrinterIndex = -1;

namespace {

// The close image: a dark cross on the button face.
void DrawCloseImage(TBitmap& b) {
  b.SetSize(16, 16);
  b.Canvas().FillRectWith(Rect(0, 0, 16, 16), clBtnFace);
  b.Canvas().Pen().SetColor(clBlack);
  for (int32_t d = 0; d < 2; ++d) {
    b.Canvas().MoveTo(4 + d, 4);
    b.Canvas().LineTo(12 + d, 12);
    b.Canvas().MoveTo(11 + d, 4);
    b.Canvas().LineTo(3 + d, 12);
  }
}

}  // namespace

bool OwnsWindow(const TComponent* component, TWinHandle wnd) {
  if (!component) return false;
  if (auto* w = dynamic_cast<const TWinControl*>(component); w && w->Handle() == wnd) return true;
  for (int i = 0; i < component->ComponentCount(); ++i) {
    TComponent* c = component->Components(i);
    if (auto* w = dynamic_cast<TWinControl*>(c); w && w->Handle() == wnd) return true;
    if (OwnsWindow(c, wnd)) return true;
  }
  return false;
}

std::unique_ptr<TFont> ExecuteFontDialog(TComponent* owner, const TFont& font) {
  auto dialog = std::make_unique<TFontDialog>(owner);
  dialog->HelpContext = 17;
  dialog->Options = {TFontDialogOption::fdEffects, TFontDialogOption::fdNoSimulations};
  dialog->Device = DefaultPrinterIndex != -1 ? TFontDialogDevice::fdBoth : TFontDialogDevice::fdScreen;
  dialog->Font().Assign(font);
  if (!dialog->Execute()) return nullptr;
  auto result = std::make_unique<TFont>();
  result->Assign(dialog->Font());
  return result;
}

TobDialog::TobDialog(TComponent* owner) : TForm(owner) {
  TForm::SetBorderStyle(bsNone);
  SetToolWindow(true);
  SetColor(clBtnFace);
  TFont f = Font();
  f.SetName(u"Arial Unicode MS");
  f.SetHeight(-14);
  SetFont(f);
  SetClientSize(200, 158);

  pnlCaption = new TPanel(this);
  pnlCaption->SetParent(this);
  pnlCaption->SetAlign(alTop);
  pnlCaption->SetHeight(24);
  pnlCaption->SetBevelOuter(TBevelCut::bvNone);
  pnlCaption->SetBorderWidth(3);
  pnlCaption->OnPaint = [this](TObject* s) { PaintTitle(s); };

  imgClose = new TImage(this);
  imgClose->SetParent(pnlCaption);
  imgClose->SetCursor(crHandPoint);
  imgClose->AutoSize = true;
  auto close = std::make_unique<TBitmap>();
  DrawCloseImage(*close);
  imgClose->Picture().SetGraphic(std::move(close));
  imgClose->PictureChanged();
  imgClose->SetBounds(ClientWidth() - 26, 4, 16, 16);
  imgClose->OnClick = [this](TObject* s) { CancelClick(s); };

  pnlButtons = new TPanel(this);
  pnlButtons->SetParent(this);
  pnlButtons->SetAlign(alBottom);
  pnlButtons->SetHeight(40);

  Panel1 = new TPanel(this);
  Panel1->SetParent(pnlButtons);
  Panel1->SetAlign(alRight);
  Panel1->SetWidth(183);
  Panel1->SetBevelOuter(TBevelCut::bvNone);

  btnOk = new TBitBtn(this);
  btnOk->SetParent(Panel1);
  btnOk->SetText(u"OK");
  btnOk->SetDefault(true);
  btnOk->SetModalResult(mrOk);
  btnOk->SetBounds(3, 9, 77, 24);
  btnOk->OnClick = [this](TObject*) { DoOK(); };

  btnCancel = new TBitBtn(this);
  btnCancel->SetParent(Panel1);
  btnCancel->SetText(u"Cancel");
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(mrCancel);
  btnCancel->SetBounds(85, 9, 77, 24);
  btnCancel->OnClick = [this](TObject* s) { CancelClick(s); };

  pnlClient = new TPanel(this);
  pnlClient->SetParent(this);
  pnlClient->SetAlign(alClient);
  pnlClient->SetBevelOuter(TBevelCut::bvNone);
  pnlClient->SetBorderWidth(6);

  ApplicationEvents = new TApplicationEvents(this);
  ApplicationEvents->OnActivate = [this](TObject* s) { ApplicationEventsActivate(s); };
  ApplicationEvents->OnDeactivate = ApplicationEvents->OnMinimize = ApplicationEvents->OnRestore =
      [this](TObject* s) { FormDeactivate(s); };
  OnDeactivate = [this](TObject* s) { FormDeactivate(s); };
}

TobDialog::~TobDialog() = default;

void TobDialog::DoOK() {
  Close();
  SetModalResult(btnOk->ModalResult());
  if (OnOK) OnOK(this);
}

void TobDialog::CancelClick(TObject*) {
  Close();
  SetModalResult(btnCancel->ModalResult());
}

void TobDialog::SetTitle(const WideString& title) {
  if (title == title_) return;
  title_ = title;
  Invalidate();
  pnlCaption->Invalidate();
}

void TobDialog::PaintTitle(TObject*) {
  if (title_.empty()) return;
  TCanvas& c = pnlCaption->Canvas();
  c.Brush().SetStyle(TBrushStyle::bsClear);
  c.SetFont(Font());
  const int32_t border = 1;
  const int32_t h = std::abs(c.TextHeight(title_));
  c.TextOut(border + 8, border + (pnlCaption->Height() - h) / 2, title_);
  c.Brush().SetStyle(TBrushStyle::bsSolid);
}

bool TobDialog::ShowAt(TPoint& pos, bool modal) {
  const TRect screen = ScreenRect();
  const int32_t sw = screen.Width(), sh = screen.Height();
  if (pos.X == kDefaultDialogPos && pos.Y == kDefaultDialogPos) {
    SetBounds(std::max(0, std::min((sw - Width()) / 2, sw - Width())),
              std::max(0, std::min((sh - Height()) / 2, sh - Height() - kDialogBottomMargin)), Width(), Height());
  } else {
    SetBounds(std::max(0, std::min(pos.X, sw - Width())),
              std::max(0, std::min(pos.Y, sh - Height() - kDialogBottomMargin)), Width(), Height());
  }
  modalFlag_ = modal;
  UpdateSizeGrip();
  if (modal) return ShowModal() == btnOk->ModalResult();
  Show();
  BringToFront();
  return false;
}

void TobDialog::FormDeactivate(TObject*) {
  if (!modalFlag_ && Visible()) Close();
}

void TobDialog::ApplicationEventsActivate(TObject*) {
  if (!Visible()) return;
  BringToFront();
  if (CanFocus()) SetFocus();
}

void TobDialog::CheckDeactivation(TWinHandle wnd) {
  if (modalFlag_ || wnd == 0 || childDialog_ != 0 || OwnsWindow(this, wnd)) return;
  if (Visible()) Close();
}

void TobDialog::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_ACTIVATE:
      if (LoWord(m.WParam) == wa::INACTIVE) {
        CheckDeactivation(TWinHandle(m.LParam));
        return;  // the form's own deactivation would close it even for an inner dialog
      }
      break;
    case WM_ACTIVATEAPP:
      if (m.WParam == 0 && !modalFlag_ && Visible()) Close();
      return;
    case WM_KILLFOCUS:
      TForm::WndProc(m);
      CheckDeactivation(TWinHandle(m.WParam));
      return;
    default: break;
  }
  TForm::WndProc(m);
}

void TobDialog::DoShow() {
  TForm::DoShow();
  if (imgClose->Visible()) imgClose->Widget()->raise();
  for (TComponent* o = Owner(); o; o = o->Owner())
    if (auto* d = dynamic_cast<TobDialog*>(o)) d->childDialog_ = Handle();
}

void TobDialog::DoHide() {
  for (TComponent* o = Owner(); o; o = o->Owner())
    if (auto* d = dynamic_cast<TobDialog*>(o); d && d->childDialog_ == Handle()) d->childDialog_ = 0;
  TForm::DoHide();
}

void TobDialog::Resize() {
  TForm::Resize();
  if (imgClose && pnlCaption) imgClose->SetBounds(pnlCaption->Width() - 26, 4, imgClose->Width(), imgClose->Height());
  if (sizeGrip_) sizeGrip_->FollowParent();
}

void TobDialog::SetBorderStyle(TFormBorderStyle style) {
  TForm::SetBorderStyle(style);
  UpdateSizeGrip();
}

void TobDialog::UpdateSizeGrip() {
  const bool sizeable = BorderStyle() == bsSizeable || BorderStyle() == bsSizeToolWin;
  if (sizeable && !sizeGrip_) {
    sizeGrip_ = new TSizeGrip(this, this);
  } else if (!sizeable && sizeGrip_) {
    delete sizeGrip_;
    sizeGrip_ = nullptr;
  }
}

}  // namespace dozo
