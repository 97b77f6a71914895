#include "uBalloonForm.h"

#include <algorithm>
#include <vector>

#include "UiApplication.h"
#include "UiWindowRgn.h"

namespace dozo {

namespace {
constexpr uint32_t CM_RELEASE = CM_BASE + 33;
TBalloonForm* gCurrent = nullptr;
// Balloons free themselves through a posted message, so none is freed inside its own handlers.
std::vector<TBalloonForm*> gAlive;
}  // namespace

TBalloonForm::TBalloonForm() : TCustomControl(nullptr) {
  gAlive.push_back(this);
  SetPopupWindow(*this, true);
  Hide();
  TFont f;
  f.SetName(u"Tahoma");
  f.SetHeight(-11);
  SetFont(f);
  SetColor(kColor);
  timer_ = std::make_unique<TTimer>();
  timer_->SetEnabled(false);
  timer_->SetInterval(kDefaultInterval);
  timer_->SetOnTimer([this](TObject*) { Close(); });
  SetHint(WideString());
}

TBalloonForm::~TBalloonForm() {
  timer_->SetEnabled(false);
  if (control_) RemoveFreeNotification(control_);
  if (gCurrent == this) gCurrent = nullptr;
  gAlive.erase(std::remove(gAlive.begin(), gAlive.end(), this), gAlive.end());
}

void TBalloonForm::SetHint(const WideString& text) {
  hint_ = text;
  UpdateShape();
  UpdatePosition();
}

void TBalloonForm::SetInterval(uint32_t ms) { interval_ = ms; }

void TBalloonForm::SetControl(TWinControl* control) {
  if (control == control_) return;
  if (control_) RemoveFreeNotification(control_);
  control_ = control;
  if (control_) FreeNotification(control_);
  UpdatePosition();
}

void TBalloonForm::Notification(TComponent* component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  if (operation == TOperation::opRemove && component == control_) control_ = nullptr;
}

TRect TBalloonForm::CalcTextRect() {
  TCanvas& c = Canvas();
  int32_t width = 0;
  size_t start = 0;
  while (start <= hint_.size()) {
    size_t cr = hint_.find(u'\r', start);
    if (cr == WideString::npos) cr = hint_.size();
    WideString line = hint_.substr(start, cr - start);
    if (!line.empty() && line[0] == u'\n') line.erase(0, 1);
    width = std::max(width, c.TextWidth(line));
    start = cr + 1;
  }
  TRect r{0, 0, width, 0};
  c.DrawText(hint_, r, dt::CALCRECT | dt::WORDBREAK | dt::NOPREFIX);
  return r;
}

void TBalloonForm::UpdateShape() {
  TRect r = CalcTextRect();
  r.Right = r.Left + std::max<int32_t>(r.Width(), 50);
  r.Bottom = r.Top + std::max<int32_t>(r.Height(), 10);
  const int32_t w = r.Width() + 32, h = r.Height() + 59;
  SetBounds(Left(), Top(), w, h);
  textRect_ = r;
  OffsetRect(textRect_, 16, 16);
  body_ = CreateRoundRectRgn(0, 0, w, h - 27, 15, 15);
  const TPoint tail[] = {{w - 20, h - 28}, {w - 20, h}, {w - 35, h - 28}};
  tail_ = CreatePolygonRgn(tail, true);
  shape_ = body_.United(tail_);
  SetWindowRgn(*this, &shape_, true);
}

void TBalloonForm::UpdatePosition() {
  if (!control_) return;
  const TRect b = control_->BoundsRect();
  TPoint topLeft = control_->Parent() ? control_->Parent()->ClientToScreen(b.TopLeft())
                                      : control_->ClientToScreen(TPoint{0, 0});
  int32_t left = topLeft.X + 35 - Width();
  int32_t top = topLeft.Y - Height();
  SetBounds(std::max(left, 0), std::max(top, 0), Width(), Height());
}

void TBalloonForm::ShowBalloon() {
  UpdatePosition();
  Show();
  BringWindowToFront(*this);
  timer_->SetInterval(interval_);
  timer_->SetEnabled(true);
}

void TBalloonForm::Close() {
  if (closed_) return;
  closed_ = true;
  timer_->SetEnabled(false);
  Hide();
  if (gCurrent == this) gCurrent = nullptr;
  PostMessage(CM_RELEASE);
}

void TBalloonForm::Paint() {
  BringWindowToFront(*this);
  TCanvas& c = Canvas();
  // the shape's outline, one pixel wide
  const TRect box = shape_.BoundingRect();
  for (int32_t y = box.Top; y < box.Bottom; ++y)
    for (int32_t x = box.Left; x < box.Right; ++x)
      if (shape_.Contains(x, y) && (!shape_.Contains(x - 1, y) || !shape_.Contains(x + 1, y) ||
                                    !shape_.Contains(x, y - 1) || !shape_.Contains(x, y + 1)))
        c.SetPixel(x, y, clBlack);
  c.Brush().SetColor(clWhite);
  DrawHintText();
}

void TBalloonForm::DrawHintText() {
  TCanvas& c = Canvas();
  c.Font().SetColor(clBlack);
  c.Brush().SetColor(kColor);
  TRect r = textRect_;
  c.DrawText(hint_, r, dt::WORDBREAK | dt::NOPREFIX);
}

void TBalloonForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseDown(button, shift, x, y);
  Close();
}

void TBalloonForm::WndProc(TMessage& message) {
  if (message.Msg == CM_RELEASE) {
    delete this;  // posted: nothing of this balloon is on the stack
    return;
  }
  if (message.Msg == WM_ACTIVATE && LoWord(message.WParam) == wa::INACTIVE && Showing()) {
    Close();
    return;
  }
  TCustomControl::WndProc(message);
}

void ShowBalloonHint(bool show, TWinControl* control, const WideString& text, uint32_t interval) {
  if (gCurrent) {
    gCurrent->Close();
    gCurrent = nullptr;
  }
  if (!show) return;
  auto* b = new TBalloonForm();
  gCurrent = b;
  b->SetHint(text);
  b->SetControl(control);
  b->SetInterval(interval);
  b->ShowBalloon();
}

TBalloonForm* CurrentBalloon() { return gCurrent; }

int BalloonCount() { return static_cast<int>(gAlive.size()); }

}  // namespace dozo
