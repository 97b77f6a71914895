#include "OB_Buttons.h"

#include <QImage>
#include <algorithm>
#include <deque>
#include <mutex>
#include <string>

#include "UiApplication.h"
#include "UiKeys.h"
#include "UiStdCtrls.h"

namespace dozo {

DOZO_CLASS_IMPL(TobButton) {}

namespace {

constexpr int kKinds = 11;
constexpr int32_t kStockCell = 18;

struct KindInfo {
  const char16_t* caption;
  const char16_t* resource;
};
constexpr KindInfo kKindInfo[kKinds] = {
    {u"", u""},          {u"OK", u"BBOK"},         {u"Cancel", u"BBCANCEL"}, {u"&Help", u"BBHELP"},
    {u"&Yes", u"BBYES"}, {u"&No", u"BBNO"},        {u"&Close", u"BBCLOSE"},  {u"Abort", u"BBABORT"},
    {u"&Retry", u"BBRETRY"}, {u"&Ignore", u"BBIGNORE"}, {u"&All", u"BBALL"}};

// The strokes of a stock symbol in an 18 x 18 cell, drawn 2 px wide.
void DrawSymbol(TCanvas& c, TBitBtnKind kind, int32_t ox, int32_t oy, TColor color) {
  c.Pen().SetColor(color);
  c.Pen().SetWidth(2);
  auto line = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    c.MoveTo(ox + x1, oy + y1);
    c.LineTo(ox + x2, oy + y2);
  };
  auto tick = [&](int32_t dx) {
    line(3 + dx, 9, 7 + dx, 13);
    line(7 + dx, 13, 15 + dx, 4);
  };
  switch (kind) {
    case TBitBtnKind::bkOK:
    case TBitBtnKind::bkYes: tick(0); break;
    case TBitBtnKind::bkAll: tick(-2); tick(2); break;
    case TBitBtnKind::bkCancel:
    case TBitBtnKind::bkAbort:
      line(4, 4, 14, 14);
      line(14, 4, 4, 14);
      if (kind == TBitBtnKind::bkAbort) {
        c.Brush().SetStyle(TBrushStyle::bsClear);
        c.Ellipse(ox + 1, oy + 1, ox + 17, oy + 17);
        c.Brush().SetStyle(TBrushStyle::bsSolid);
      }
      break;
    case TBitBtnKind::bkNo:
      c.Brush().SetStyle(TBrushStyle::bsClear);
      c.Ellipse(ox + 2, oy + 2, ox + 16, oy + 16);
      c.Brush().SetStyle(TBrushStyle::bsSolid);
      line(5, 13, 13, 5);
      break;
    case TBitBtnKind::bkHelp:
      line(5, 5, 8, 3);
      line(8, 3, 12, 4);
      line(12, 4, 12, 7);
      line(12, 7, 9, 10);
      line(9, 10, 9, 12);
      line(9, 14, 9, 16);
      break;
    case TBitBtnKind::bkClose:
      c.Brush().SetStyle(TBrushStyle::bsClear);
      c.Rectangle(ox + 4, oy + 2, ox + 14, oy + 17);
      c.Brush().SetStyle(TBrushStyle::bsSolid);
      line(11, 9, 12, 9);
      break;
    case TBitBtnKind::bkRetry:
      line(4, 9, 4, 5);
      line(4, 5, 13, 5);
      line(13, 5, 13, 13);
      line(13, 13, 6, 13);
      line(4, 5, 2, 7);
      break;
    case TBitBtnKind::bkIgnore: line(4, 9, 14, 9); break;
    default: break;
  }
  c.Pen().SetWidth(1);
}

TColor SymbolColor(TBitBtnKind kind) {
  switch (kind) {
    case TBitBtnKind::bkOK:
    case TBitBtnKind::bkYes:
    case TBitBtnKind::bkAll: return RGB(0, 128, 0);
    case TBitBtnKind::bkCancel:
    case TBitBtnKind::bkNo:
    case TBitBtnKind::bkAbort: return RGB(192, 0, 0);
    default: return RGB(0, 0, 160);
  }
}

std::deque<std::string>& ResourceBytes() {
  static std::deque<std::string> bytes;
  return bytes;
}

}  // namespace

TobButtonGlyphs OptGlyphsOfStrip(int32_t width, int32_t height) {
  const int32_t n = height > 0 ? width / height : 0;
  if (n <= 1) return {};
  if (n == 2) return {obbgDisabled};
  if (n == 3) return {obbgDisabled, obbgDown};
  return {obbgDisabled, obbgDown, obbgHot};
}

const char16_t* KindCaption(TBitBtnKind kind) { return kKindInfo[int(kind)].caption; }
const char16_t* KindResourceName(TBitBtnKind kind) { return kKindInfo[int(kind)].resource; }

void RegisterStockButtonGlyphs() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int k = 1; k < kKinds; ++k) {
      const auto kind = TBitBtnKind(k);
      TBitmap b(2 * kStockCell, kStockCell);
      b.Canvas().FillRectWith(Rect(0, 0, b.Width(), b.Height()), clFuchsia);
      DrawSymbol(b.Canvas(), kind, 0, 0, SymbolColor(kind));
      // The disabled image: embossed grey.
      DrawSymbol(b.Canvas(), kind, kStockCell + 1, 1, clBtnHighlight);
      DrawSymbol(b.Canvas(), kind, kStockCell, 0, clBtnShadow);
      const TBytes bmp = b.SaveToBytes();
      ResourceBytes().emplace_back(bmp.begin(), bmp.end());
      RegisterResource(kMainModule, u"BITMAP", KindResourceName(kind), ResourceBytes().back());
    }
  });
}

TobButton::TobButton(TComponent* owner) : TCustomControl(owner) {
  RegisterStockButtonGlyphs();
  TCustomControl::SetTransparent(true);
  SetBounds(Left(), Top(), 80, 22);
  SetTabStop(true);
  timer_ = new TTimer(this);
  timer_->SetEnabled(false);
  timer_->SetInterval(1);
  timer_->SetOnTimer([this](TObject*) { LeaveCheck(); });
  link_.OnChange = [this](TAction& a) { ActionChange(a); };
  offscreen_.Canvas().SetFont(Font());
  Layout();
}

TobButton::~TobButton() = default;

int32_t TobButton::ImageCount() const {
  int32_t n = 1;
  for (auto g : {obbgDisabled, obbgDown, obbgHot})
    if (optGlyphs_.Contains(g)) ++n;
  return n;
}

void TobButton::SetGlyph(const TBitmap* glyph) {
  if (!glyph || glyph->Empty()) {
    glyph_.reset();
  } else {
    glyph_ = std::make_unique<TBitmap>(*glyph);
    optGlyphs_ = OptGlyphsOfStrip(glyph->Width(), glyph->Height());
  }
  Layout();
  RefreshButton();
}

void TobButton::SetOptGlyphs(TobButtonGlyphs value) {
  if (value == optGlyphs_) return;
  optGlyphs_ = value;
  Layout();
  RefreshButton();
}

void TobButton::SetAlignment(TAlignment value) {
  if (value == alignment_) return;
  alignment_ = value;
  Layout();
  RefreshButton();
}

void TobButton::SetCaption(const WideString& value) {
  if (value == Text()) return;
  SetText(value);
  Layout();
  RefreshButton();
}

void TobButton::SetCaptionOverGlyph(bool value) {
  if (value == captionOverGlyph_) return;
  captionOverGlyph_ = value;
  Layout();
  RefreshButton();
}

void TobButton::SetAutoSize(bool value) {
  if (value == autoSize_) return;
  autoSize_ = value;
  Layout();
  RefreshButton();
}

void TobButton::SetTransparent(bool value) {
  if (value == Transparent()) return;
  TCustomControl::SetTransparent(value);
  SetOpaque(!value);
  RefreshButton();
}

void TobButton::SetDown(bool value) {
  if (value == down_) return;
  if (down_ && !allowAllUp_) return;
  down_ = value;
  Invalidate();
  if (value) Announce();
}

void TobButton::SetGroupIndex(int32_t value) {
  if (value == groupIndex_) return;
  groupIndex_ = value;
  Announce();
}

void TobButton::SetAllowAllUp(bool value) {
  if (value == allowAllUp_) return;
  allowAllUp_ = value;
  Announce();
}

void TobButton::Announce() {
  if (groupIndex_ == 0 || !Parent()) return;
  TMessage m{CM_BUTTONPRESSED, uintptr_t(groupIndex_), intptr_t(this), 0, {}};
  Parent()->Broadcast(m);
}

void TobButton::SetKind(TBitBtnKind kind) {
  if (kind == kind_) return;
  if (kind != TBitBtnKind::bkCustom) {
    if (!ComponentState().Contains(TComponentStateItem::csLoading) || Caption().empty()) SetCaption(KindCaption(kind));
    const TBitmap& g = GetKindGlyph(kind, KindResourceName(kind));
    SetGlyph(&g);
    SetOptGlyphs({obbgDisabled});
  }
  kind_ = kind;
  Invalidate();
}

const TBitmap& TobButton::GetKindGlyph(TBitBtnKind kind, const WideString& resourceName) {
  static std::array<std::unique_ptr<TBitmap>, kKinds> cache;
  auto& slot = cache[size_t(kind)];
  if (!slot) {
    auto b = std::make_unique<TBitmap>();
    const auto bytes = FindResource(kMainModule, u"BITMAP", resourceName);
    // A missing resource fails in the bitmap loader.
    const std::string_view v = bytes.value_or(std::string_view());
    b->LoadFromBytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(v.data()), v.size()));
    slot = std::move(b);
  }
  return *slot;
}

void TobButton::Layout() {
  if (layingOut_) return;
  layingOut_ = true;
  TCanvas& c = offscreen_.Canvas();
  c.SetFont(Font());
  WideString shown = Caption();
  if (auto amp = shown.find(u'&'); amp != WideString::npos) shown.erase(amp, 1);
  captionWidth_ = shown.empty() ? 0 : c.TextWidth(shown);
  captionHeight_ = shown.empty() ? 0 : c.TextHeight(Caption());
  const bool hasGlyph = glyph_ != nullptr;
  const bool hasCaption = !Caption().empty();
  if (hasGlyph) {
    glyphWidth_ = glyph_->Width() / ImageCount();
    if (captionOverGlyph_) contentWidth_ = std::max(captionWidth_, glyphWidth_);
    else if (hasCaption) contentWidth_ = captionWidth_ + glyphWidth_ + 1;
    else contentWidth_ = glyphWidth_;
  } else {
    glyphWidth_ = 0;
    contentWidth_ = captionWidth_;
  }
  const int32_t glyphHeight = hasGlyph ? glyph_->Height() : 0;
  if (autoSize_) {
    int32_t w = Width(), h = Height();
    if (Align() == alNone || Align() == alLeft || Align() == alRight) w = contentWidth_;
    if (Align() == alNone || Align() == alTop || Align() == alBottom) h = std::max(captionHeight_ + 2, glyphHeight);
    if (w != Width() || h != Height()) SetBounds(Left(), Top(), w, h);
  }
  offscreen_.SetSize(std::max(1, Width()), std::max(1, Height()));
  const int32_t width = Width(), height = Height();
  auto alignedLeft = [&](int32_t contentW) {
    int32_t left = 0;
    if (alignment_ == TAlignment::taRightJustify) left = width - contentW;
    else if (alignment_ == TAlignment::taCenter) left = (width - contentW) / 2;
    return std::max(0, left);
  };
  int32_t captionLeft = 0;
  if (!hasGlyph) {
    glyphRect_ = Rect(0, 0, -1, -1);
    captionLeft = alignedLeft(captionWidth_);
  } else {
    int32_t gl = 0;
    const int32_t gt = std::max(0, (height - glyphHeight) / 2);
    if (captionOverGlyph_) {
      if (glyphWidth_ < contentWidth_) {
        if (alignment_ == TAlignment::taRightJustify) gl += contentWidth_ - glyphWidth_;
        else if (alignment_ == TAlignment::taCenter) gl += (contentWidth_ - glyphWidth_) / 2;
      }
      captionLeft = alignedLeft(captionWidth_);
    } else {
      captionLeft = glyphWidth_ + 1;
    }
    glyphRect_ = Rect(gl, gt, gl + glyphWidth_, gt + glyphHeight);
  }
  if (hasCaption) {
    const int32_t top = std::max(0, (height - captionHeight_) / 2);
    captionRect_ = Rect(captionLeft, top, captionLeft + captionWidth_, top + captionHeight_);
  } else {
    captionRect_ = TRect{};
  }
  layingOut_ = false;
}

void TobButton::RefreshButton() {
  if (Transparent() && Parent()) {
    Parent()->InvalidateRect(BoundsRect());
  }
  Invalidate();
}

void TobButton::Resize() {
  TCustomControl::Resize();
  Layout();
}

void TobButton::FontChanged() {
  TCustomControl::FontChanged();
  offscreen_.Canvas().SetFont(Font());
  Layout();
  RefreshButton();
}

void TobButton::EnabledChanged() {
  TCustomControl::EnabledChanged();
  Invalidate();
}
void TobButton::DoEnter() {
  TCustomControl::DoEnter();
  Invalidate();
}
void TobButton::DoExit() {
  TCustomControl::DoExit();
  Invalidate();
}

int32_t TobButton::ShownImage() const { return ImageFor(Hot() || Focused()); }

int32_t TobButton::ImageFor(bool hot) const {
  if (!glyph_) return 0;
  auto indexOf = [&](TobButtonGlyph g) {
    int32_t n = 0;
    for (auto o : {obbgDisabled, obbgDown, obbgHot}) {
      if (optGlyphs_.Contains(o)) ++n;
      if (o == g) break;
    }
    return n;
  };
  if (hot && optGlyphs_.Contains(obbgHot)) return indexOf(obbgHot);
  if (down_ && optGlyphs_.Contains(obbgDown)) return indexOf(obbgDown);
  if (!Enabled() && optGlyphs_.Contains(obbgDisabled)) return indexOf(obbgDisabled);
  return 0;
}

bool TobButton::HotAt(TPoint p) const {
  if (!inside_) return false;
  if (!Transparent()) return true;
  if (!Caption().empty() && PtInRect(captionRect_, p)) return true;
  if (glyph_ && PtInRect(glyphRect_, p)) {
    const QImage& img = glyph_->Image();
    const int32_t gx = p.X - glyphRect_.Left + ImageFor(Focused()) * glyphWidth_, gy = p.Y - glyphRect_.Top;
    if (gx < 0 || gy < 0 || gx >= img.width() || gy >= img.height()) return false;
    const QRgb px = img.pixel(gx, gy);
    return RGB(qRed(px), qGreen(px), qBlue(px)) != ColorToRGB(glyph_->TransparentColor());
  }
  return false;
}

bool TobButton::Hot() const { return HotAt(lastPoint_); }

void TobButton::PaintContent(TCanvas& c) {
  if (glyph_) {
    const int32_t index = ShownImage();
    TBitmap cell(glyphWidth_, glyph_->Height());
    cell.Canvas().CopyRect(Rect(0, 0, glyphWidth_, glyph_->Height()), const_cast<TBitmap&>(*glyph_).Canvas(),
                           Rect(index * glyphWidth_, 0, (index + 1) * glyphWidth_, glyph_->Height()));
    cell.SetTransparentColor(ColorToRGB(glyph_->TransparentColor()));
    cell.SetTransparent(true);
    c.Draw(glyphRect_.Left, glyphRect_.Top, cell);
  }
  if (!Caption().empty()) {
    c.Brush().SetStyle(TBrushStyle::bsClear);
    c.SetFont(Font());
    const uint32_t flags = dt::SINGLELINE | dt::VCENTER | dt::END_ELLIPSIS;
    if (Enabled()) {
      if (Hot()) c.Font().SetStyle(c.Font().Style() | fsUnderline);
      TRect r = captionRect_;
      c.DrawText(Caption(), r, flags);
    } else {
      c.Font().SetColor(clBtnHighlight);
      TRect r = captionRect_;
      c.DrawText(Caption(), r, flags);
      c.Font().SetColor(clBtnShadow);
      r = Rect(captionRect_.Left - 1, captionRect_.Top - 1, captionRect_.Right - 1, captionRect_.Bottom - 1);
      c.DrawText(Caption(), r, flags);
    }
    c.Brush().SetStyle(TBrushStyle::bsSolid);
  }
}

void TobButton::Paint() {
  if (Transparent()) {
    Canvas().Brush().SetStyle(TBrushStyle::bsClear);
    PaintContent(Canvas());
    Canvas().Brush().SetStyle(TBrushStyle::bsSolid);
  } else {
    offscreen_.SetSize(std::max(1, Width()), std::max(1, Height()));
    TCanvas& o = offscreen_.Canvas();
    o.Brush().SetStyle(TBrushStyle::bsSolid);
    o.Brush().SetColor(Color());
    o.FillRect(Rect(0, 0, Width(), Height()));
    PaintContent(o);
    Canvas().Draw(0, 0, offscreen_);
    if (Focused()) {
      Canvas().Brush().SetStyle(TBrushStyle::bsClear);
      Canvas().Pen().SetColor(RGB(0x80, 0x80, 0x80));
      Canvas().Pen().SetStyle(TPenStyle::psDot);
      Canvas().Rectangle(Canvas().ClipRect());
      Canvas().Pen().SetStyle(TPenStyle::psSolid);
      Canvas().Brush().SetStyle(TBrushStyle::bsSolid);
    }
  }
}

void TobButton::LeaveCheck() {
  if (!PtInRect(ClientRect(), ScreenToClient(GetCursorPos()))) {
    timer_->SetEnabled(false);
    Perform(CM_MOUSELEAVE);
  }
}

void TobButton::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseMove(shift, x, y);
  if (!Enabled()) return;
  // The control under the cursor is this one while the point lies in the client area.
  if (PtInRect(ClientRect(), Point(x, y))) Perform(CM_MOUSEENTER);
  else Perform(CM_MOUSELEAVE);
}

void TobButton::KeyDown(uint16_t& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  if ((key == vk::SPACE || key == vk::RETURN) && Focused()) Click();
}

void TobButton::Click() {
  if (AutoCheck) SetDown(!down_);
  if (Action()) Action()->Execute();
  else TCustomControl::Click();
}

void TobButton::ActionChange(TAction& a) {
  SetCaption(a.Caption());
  SetEnabled(a.Enabled());
  SetHint(a.Hint());
  SetVisible(a.Visible());
  SetDown(a.Checked());
  if (groupIndex_ == 0) SetGroupIndex(a.GroupIndex());
}

void TobButton::WndProc(TMessage& m) {
  switch (m.Msg) {
    case CM_MOUSEENTER:
      if (!inside_ && Enabled() && !ComponentState().Contains(TComponentStateItem::csDesigning)) {
        inside_ = true;
        if (Hot() && (optGlyphs_.Contains(obbgHot) || !Caption().empty())) Invalidate();
        timer_->SetEnabled(true);
      }
      TCustomControl::WndProc(m);
      return;
    case CM_MOUSELEAVE: {
      timer_->SetEnabled(false);
      if (inside_ && (optGlyphs_.Contains(obbgHot) || !Caption().empty()) && (Transparent() || Hot())) {
        if (Transparent() && Parent()) Parent()->InvalidateRect(BoundsRect());
        Invalidate();
      }
      inside_ = false;
      TCustomControl::WndProc(m);
      return;
    }
    case WM_NCHITTEST: {
      TCustomControl::WndProc(m);
      const bool before = Hot();
      lastPoint_ = ScreenToClient(LParamPoint(m.LParam));
      if (Hot() != before) Invalidate();
      return;
    }
    case WM_SETCURSOR:
      if (!glyph_) break;
      ShowCursorShape(Hot() ? crHandPoint : crArrow);
      m.Result = 1;
      return;
    case CM_DIALOGCHAR: {
      const WideString& cap = Caption();
      const auto amp = cap.find(u'&');
      if (amp != WideString::npos && amp + 1 < cap.size() && Enabled() && CanFocus()) {
        const char16_t a = char16_t(std::towupper(cap[amp + 1])), k = char16_t(std::towupper(wchar_t(m.WParam)));
        if (a == k) {
          Click();
          m.Result = 1;
          return;
        }
      }
      break;
    }
    case CM_BUTTONPRESSED: {
      auto* sender = reinterpret_cast<TobButton*>(m.LParam);
      if (sender && sender != this && int32_t(m.WParam) == groupIndex_ && sender->groupIndex_ == groupIndex_) {
        if (down_ && sender->down_) {
          down_ = false;
          Invalidate();
        }
        allowAllUp_ = sender->allowAllUp_;
      }
      return;
    }
    default: break;
  }
  TCustomControl::WndProc(m);
}

}  // namespace dozo
