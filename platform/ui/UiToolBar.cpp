#include "UiToolBar.h"

#include <algorithm>

namespace dozo {

DOZO_CLASS_IMPL(TDropDownToolButton) {}
DOZO_CLASS_IMPL(TToolBarRow) {}

TDropDownToolButton::TDropDownToolButton(TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, 23, 22);
  SetOpaque(true);
  link_.OnChange = [this](TAction& a) { ActionChange(a); };
}

TDropDownToolButton::~TDropDownToolButton() { link_.SetAction(nullptr); }

void TDropDownToolButton::ActionChange(TAction& a) {
  SetCaption(a.Caption());
  SetHint(a.Hint());
  SetEnabled(a.Enabled());
  SetVisible(a.Visible());
  if (!KeepImage) SetImageIndex(a.ImageIndex());
  SetDown(a.Checked());
}

void TDropDownToolButton::SetDown(bool value) {
  if (value == down_) return;
  down_ = value;
  Invalidate();
}

void TDropDownToolButton::SetCaption(const WideString& caption) {
  if (caption == Text()) return;
  SetText(caption);
  Invalidate();
}

void TDropDownToolButton::SetImageIndex(int32_t index) {
  if (index == imageIndex_) return;
  imageIndex_ = index;
  Invalidate();
}

void TDropDownToolButton::SetDropDownButton(bool value) {
  if (value == dropDownButton_) return;
  dropDownButton_ = value;
  Invalidate();
}

TRect TDropDownToolButton::DropDownRect() const {
  if (!dropDownButton_) return TRect{};
  if (VerticalBar) return Rect(0, std::max(0, Height() - kDropDownStrip), Width(), Height());
  return Rect(std::max(0, Width() - kDropDownStrip), 0, Width(), Height());
}

TCustomImageList* TDropDownToolButton::BarImages() const {
  auto* row = dynamic_cast<TToolBarRow*>(Parent());
  return row ? row->Images() : nullptr;
}

void TDropDownToolButton::DropDown() {
  if (!Enabled()) return;
  if (OnDropDown) OnDropDown(this);
  if (DropDownMenu) {
    const TPoint p = ClientToScreen(Point(0, Height()));
    DropDownMenu->SetPopupComponent(this);
    DropDownMenu->Popup(p.X, p.Y);
  }
}

void TDropDownToolButton::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  pressInStrip_ = button == mbLeft && dropDownButton_ && PtInRect(DropDownRect(), Point(x, y));
  TCustomControl::MouseDown(button, shift, x, y);
  if (pressInStrip_) DropDown();
}

void TDropDownToolButton::Click() {
  // A press on the strip already dropped the menu; its release is no click of the face.
  if (pressInStrip_) {
    pressInStrip_ = false;
    return;
  }
  if (!Enabled()) return;
  if (MenuOnClick) {
    DropDown();
    return;
  }
  if (Action()) Action()->Execute();
  else TCustomControl::Click();
}

void TDropDownToolButton::MouseEnter() {
  TCustomControl::MouseEnter();
  hot_ = true;
  Invalidate();
}

void TDropDownToolButton::MouseLeave() {
  TCustomControl::MouseLeave();
  hot_ = false;
  Invalidate();
}

void TDropDownToolButton::EnabledChanged() {
  TCustomControl::EnabledChanged();
  Invalidate();
}

void TDropDownToolButton::FontChanged() {
  TCustomControl::FontChanged();
  Invalidate();
}

void TDropDownToolButton::Paint() {
  TCanvas& c = Canvas();
  const TRect all = ClientRect();
  const TColor parentColor = Parent() ? Parent()->Color() : Color();
  c.Brush().SetStyle(TBrushStyle::bsSolid);
  c.Brush().SetColor(down_ ? RGB(0xF8, 0xC8, 0x80) : hot_ && Enabled() ? RGB(0xFF, 0xE8, 0xB0) : parentColor);
  c.FillRect(all);
  if (hot_ && Enabled()) {
    c.Brush().SetColor(RGB(0xC0, 0x98, 0x50));
    c.FrameRect(all);
    if (dropDownButton_) {
      const TRect s = DropDownRect();
      c.Pen().SetColor(RGB(0xC0, 0x98, 0x50));
      if (VerticalBar) { c.MoveTo(s.Left, s.Top); c.LineTo(s.Right, s.Top); }
      else { c.MoveTo(s.Left, s.Top); c.LineTo(s.Left, s.Bottom); }
    }
  }
  int32_t x = 3;
  if (TCustomImageList* images = BarImages(); images && imageIndex_ >= 0 && imageIndex_ < images->Count()) {
    const int32_t y = std::max(0, (Height() - images->Height()) / 2);
    images->Draw(c, x, y, imageIndex_);
    x += images->Width() + 3;
  }
  if (ShowCaption && !Caption().empty()) {
    c.SetFont(Font());
    if (!Enabled()) c.Font().SetColor(clGrayText);
    c.Brush().SetStyle(TBrushStyle::bsClear);
    TRect r = Rect(x, 0, std::max(x, Width() - (dropDownButton_ && !VerticalBar ? kDropDownStrip : 0) - 2), Height());
    c.DrawText(Caption(), r, dt::SINGLELINE | dt::VCENTER | dt::END_ELLIPSIS);
    c.Brush().SetStyle(TBrushStyle::bsSolid);
  }
  AfterPaint(c);
}

// ---- TToolBarRow -----------------------------------------------------------------------------

TToolBarRow::TToolBarRow(TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, 400, 26);
  SetOpaque(true);
  imagesLink_.OnChange = [this] {
    for (int i = 0; i < ControlCount(); ++i) Controls(i)->Invalidate();
  };
}

TToolBarRow::~TToolBarRow() { SetImages(nullptr); }

void TToolBarRow::SetImages(TCustomImageList* images) {
  if (images_ == images) return;
  if (images_) images_->UnRegisterChanges(&imagesLink_);
  images_ = images;
  if (images_) images_->RegisterChanges(&imagesLink_);
  Invalidate();
}

void TToolBarRow::Arrange() {
  int32_t left = Margin, right = Width() - Margin;
  for (int i = 0; i < ControlCount(); ++i) {
    TWinControl* c = Controls(i);
    if (!c->Visible() || c->Align() != alNone) continue;
    auto* b = dynamic_cast<TDropDownToolButton*>(c);
    const int32_t top = std::max(0, (Height() - c->Height()) / 2);
    if (b && b->AtRight) continue;
    c->SetBounds(left, top, c->Width(), c->Height());
    left += c->Width() + Spacing;
  }
  for (int i = ControlCount() - 1; i >= 0; --i) {
    TWinControl* c = Controls(i);
    auto* b = dynamic_cast<TDropDownToolButton*>(c);
    if (!c->Visible() || !b || !b->AtRight) continue;
    right -= c->Width();
    c->SetBounds(right, std::max(0, (Height() - c->Height()) / 2), c->Width(), c->Height());
    right -= Spacing;
  }
}

void TToolBarRow::Resize() {
  TCustomControl::Resize();
  Arrange();
}

void TToolBarRow::Paint() {
  Canvas().Brush().SetColor(Color());
  Canvas().FillRect(ClientRect());
}

}  // namespace dozo
