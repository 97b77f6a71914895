#include "OBMenu.h"

#include <QImage>
#include <algorithm>
#include <cmath>

#include "RtlStrUtils.h"
#include "UiExtCtrls.h"
#include "UiKeys.h"

namespace dozo {

DOZO_CLASS_IMPL(TOBMenu) {}

namespace {

// The one fixed look used on every desktop: the system menu font is the default face at 9
// points (there is no platform setting to read it from).
constexpr int32_t kSystemMenuFontSize = 9;

uint8_t Clamp(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

QRgb ToQRgb(TColor c) {
  c = ColorToRGB(c);
  return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}
TColor FromQRgb(QRgb p) { return RGB(qRed(p), qGreen(p), qBlue(p)); }

struct DrawHandler {
  TOBMenu* self;
  void operator()(TObject* sender, TCanvas& canvas, TRect rect, bool selected) const {
    self->DrawItem(sender, canvas, rect, selected);
  }
};
struct MeasureHandler {
  TOBMenu* self;
  void operator()(TObject* sender, TCanvas& canvas, int32_t& w, int32_t& h) const {
    self->MeasureItem(sender, canvas, w, h);
  }
};

// The image list that serves an item's ImageIndex: its parent's sub-menu images, else the menu's.
TCustomImageList* ImagesOf(const TMenuItem* item, bool& fromSubMenu) {
  fromSubMenu = false;
  if (item->ImageIndex() == -1) return nullptr;
  if (item->Parent() && item->Parent()->SubMenuImages()) {
    fromSubMenu = true;
    return item->Parent()->SubMenuImages();
  }
  TMenu* menu = item->GetParentMenu();
  return menu ? menu->Images() : nullptr;
}

// Each pixel through f.
template <class F>
void MapPixels(TBitmap& b, F f) {
  QImage& img = b.MutableImage();
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) line[x] = ToQRgb(f(FromQRgb(line[x])));
  }
}

}  // namespace

TColor Lighten(TColor color, int32_t percent) {
  const TColor c = ColorToRGB(color);
  const int32_t p = std::min(percent, 100);
  auto ch = [p](int32_t v) { return Clamp(int32_t(std::nearbyint(v + (255 - v) * p / 100.0))); };
  return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

TColor Darken(TColor color, int32_t d) {
  const TColor c = ColorToRGB(color);
  return RGB(Clamp(GetRValue(c) - d), Clamp(GetGValue(c) - d + 2), Clamp(GetBValue(c) - d));
}

TColor Grey(TColor color, int32_t level) {
  const TColor c = ColorToRGB(color);
  const uint8_t g = uint8_t(std::min(240, level + (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3));
  return RGB(g, g, g);
}

struct TOBMenu::Colors {
  TColor background, iconBack, selection, selectBorder, selectedText, checkedFill, checkedSelectedFill, checkFrame,
      menuBar, disabled, separator, shade1, shade2;
  bool high;
};

TOBMenu::TOBMenu(TComponent* owner) : TComponent(owner) {
  SetMenuFont();
  SelectFontColor = font_.Color();
}

TOBMenu::~TOBMenu() {
  if (active_) HookPass(Owner(), false);
}

void TOBMenu::SetMenuFont() {
  TFont f;
  f.SetSize(kSystemMenuFontSize);
  f.SetName(u"Tahoma");
  f.SetColor(clMenuText);
  f.SetCharset(1);
  font_.Assign(f);
}

void TOBMenu::SetActive(bool value) {
  if (value == active_) return;
  active_ = value;
  HookPass(Owner(), value);
}

void TOBMenu::SetXPControls(TXPControls value) {
  if (value != xpControls_ && active_) {
    active_ = false;
    HookPass(Owner(), false);
    active_ = true;
    xpControls_ = value;
    HookPass(Owner(), true);
  }
  xpControls_ = value;
}

void TOBMenu::SetXPContainers(TXPContainers value) {
  if (value != xpContainers_ && active_) {
    active_ = false;
    HookPass(Owner(), false);
    active_ = true;
    xpContainers_ = value;
    HookPass(Owner(), true);
  }
  xpContainers_ = value;
}

bool TOBMenu::HighColor(const TCanvas& canvas) const {
  if (QImage* img = canvas.Image()) return img->depth() > 15;
  return true;
}

TMenu* TOBMenu::MenuOf(const TMenuItem* item) const { return item->GetParentMenu(); }

bool TOBMenu::IsHooked(const TMenuItem* item) const {
  auto* d = item->OnDrawItem.target<DrawHandler>();
  auto* m = item->OnMeasureItem.target<MeasureHandler>();
  return d && d->self == this && m && m->self == this;
}

void TOBMenu::HookPass(TComponent* control, bool enable) {
  if (!control) return;
  for (int i = 0; i < control->ComponentCount(); ++i) {
    TComponent* c = control->Components(i);
    auto* menu = dynamic_cast<TMenu*>(c);
    const bool mainMenu = dynamic_cast<TMainMenu*>(c) != nullptr;
    const bool popup = dynamic_cast<TPopupMenu*>(c) != nullptr;
    if (menu && menu->Tag() != kOBMenuExemptTag &&
        ((mainMenu && xpControls_.Contains(xcMainMenu)) || (popup && xpControls_.Contains(xcPopupMenu)))) {
      menu->SetOwnerDraw(enable);
      for (int k = 0; k < menu->Items()->Count(); ++k) HookItem(menu->Items()->Items(k), enable);
      if (auto* mm = dynamic_cast<TMainMenu*>(c); mm && mm->Bar()) mm->Rebuild();
    } else if (dynamic_cast<TFrame*>(c) && xpContainers_.Contains(xccFrame)) {
      HookPass(c, enable);
    }
  }
}

void TOBMenu::HookItem(TMenuItem* item, bool enable) {
  if (enable) {
    if (item->Tag() == kOBMenuExemptTag) return;
    if (!item->OnDrawItem || overrideOwnerDraw_) item->OnDrawItem = DrawHandler{this};
    if (!item->OnMeasureItem || overrideOwnerDraw_) item->OnMeasureItem = MeasureHandler{this};
  } else {
    if (auto* d = item->OnDrawItem.target<DrawHandler>(); d && d->self == this) item->OnDrawItem = nullptr;
    if (auto* m = item->OnMeasureItem.target<MeasureHandler>(); m && m->self == this) item->OnMeasureItem = nullptr;
  }
  for (int k = 0; k < item->Count(); ++k) HookItem(item->Items(k), enable);
}

// Items added after the hook pass get the handlers when a sibling is drawn.
void TOBMenu::Rehook(TMenuItem* item) {
  TMenuItem* parent = item->Parent();
  if (!parent) return;
  std::function<void(TMenuItem*)> walk = [&](TMenuItem* i) {
    if (!IsHooked(i)) HookItem(i, true);
    else
      for (int k = 0; k < i->Count(); ++k) walk(i->Items(k));
  };
  for (int k = 0; k < parent->Count(); ++k) walk(parent->Items(k));
}

TOBMenu::Colors TOBMenu::EffectiveColors(const TCanvas& canvas) {
  Colors c{};
  c.high = HighColor(canvas);
  c.background = Color;
  c.iconBack = IconBackColor;
  if (c.high) {
    c.selection = Lighten(SelectColor, 68);
    c.checkedFill = Lighten(SelectColor, 80);
    c.checkedSelectedFill = Lighten(SelectColor, 50);
    c.shade1 = Darken(clBtnFace, 90);
    c.shade2 = Darken(clBtnFace, 76);
  } else {
    c.selection = SelectColor;
    c.checkedFill = clWhite;
    c.checkedSelectedFill = RGB(192, 192, 192);
    c.shade1 = c.shade2 = clBtnShadow;
  }
  c.selectBorder = SelectBorderColor;
  c.selectedText = SelectFontColor;
  c.menuBar = MenuBarColor;
  c.disabled = DisabledColor;
  c.checkFrame = CheckedColor;
  c.separator = SeparatorColor;
  if (UseSystemColors) {
    SetMenuFont();
    c.selectedText = font_.Color();
    if (c.high) {
      c.background = clWindow;
      c.iconBack = Lighten(clBtnFace, 16);
      c.selection = Lighten(clHighlight, 68);
      c.selectBorder = clBlack;
      c.menuBar = clBtnFace;
      c.disabled = Lighten(clBtnShadow, 10);
      c.separator = Lighten(clBtnShadow, 25);
      c.checkFrame = clHighlight;
      c.checkedFill = Lighten(clHighlight, 80);
      c.checkedSelectedFill = Lighten(clHighlight, 50);
    } else {
      c.background = clWhite;
      c.iconBack = clBtnFace;
      c.selection = clWhite;
      c.selectBorder = clHighlight;
      c.menuBar = clBtnFace;
      c.disabled = clBtnShadow;
      c.checkFrame = clHighlight;
      c.separator = clBtnShadow;
      c.checkedFill = clWhite;
      c.checkedSelectedFill = clWhite;
    }
  }
  return c;
}

void TOBMenu::MeasureItem(TObject* sender, TCanvas& canvas, int32_t& width, int32_t& height) {
  if (!active_) return;
  auto* item = dynamic_cast<TMenuItem*>(sender);
  if (!item) return;
  const bool separator = item->IsLine();
  WideString text = separator ? WideString() : item->Caption();
  const WideString shortcut = Trim(ShortCutToText(item->ShortCut()));
  if (!shortcut.empty()) text += shortcut + u"WWW";
  canvas.SetFont(font_);
  int32_t w = canvas.TextWidth(text) + 5;
  if (text.find(u'&') != WideString::npos) w -= canvas.TextWidth(u"&");
  int32_t iconW = 0, iconH = 0;
  bool fromSub = false;
  if (TCustomImageList* images = ImagesOf(item, fromSub)) {
    iconW = images->Width();
    iconH = images->Height();
  } else if (item->Bitmap().Width() > 0) {
    iconW = item->Bitmap().Width();
    iconH = item->Bitmap().Height();
  }
  iconW = std::max(iconW, IconWidth);
  if (iconW > 0) w += iconW;
  if (w > width) width = w;
  if (separator) {
    height = 4;
  } else {
    const int32_t th = canvas.TextHeight(text.empty() ? WideString(u"W") : text);
    height = std::max({height, th + int32_t(std::nearbyint(0.75 * th)), iconH + 6});
  }
}

void TOBMenu::DrawItem(TObject* sender, TCanvas& canvas, TRect r, bool selected) {
  if (!active_) return;
  auto* item = dynamic_cast<TMenuItem*>(sender);
  if (!item) return;
  const Colors col = EffectiveColors(canvas);
  const bool separator = item->IsLine();
  TMenu* menu = MenuOf(item);
  const bool topLevel = dynamic_cast<TMainMenu*>(menu) && item->Parent() == menu->Items();
  const bool enabled = item->Enabled();
  if (topLevel) r.Right += 5;
  canvas.SetFont(font_);
  r.Bottom += 1;
  const WideString text = u" " + item->Caption();

  // The icon.
  TBitmap icon;
  bool hasIcon = false;
  if (item->Bitmap().Width() > 0) {
    icon = item->Bitmap();
    hasIcon = true;
  }
  bool fromSub = false;
  if (TCustomImageList* images = ImagesOf(item, fromSub)) {
    TBitmap b(images->Width(), images->Height());
    b.Canvas().FillRectWith(Rect(0, 0, b.Width(), b.Height()), fromSub ? canvas.Brush().Color() : canvas.Pixel(2, 2));
    images->Draw(b.Canvas(), 0, 0, item->ImageIndex());
    icon = b;
    hasIcon = true;
  }
  const int32_t bw = hasIcon ? icon.Width() : 0;

  const TRect ic = Rect(r.Left, r.Top, r.Left + IconWidth, r.Bottom);
  TRect cr;
  if (hasIcon) {
    cr = Rect(ic.Left + 1, ic.Top + 2, ic.Right - 3, ic.Bottom - 2);
  } else {
    const int32_t l = ic.Left + (ic.Width() - 10) / 2, t = ic.Top + (ic.Height() - 10) / 2;
    cr = Rect(l, t, l + 10, t + 10);
  }
  if (bw > IconWidth) cr.Right = cr.Left + bw;
  if (topLevel) cr.Top -= 1;

  TRect tr = Rect(r.Left + (topLevel ? 4 : IconWidth), r.Top, r.Right, r.Bottom);
  if (bw > IconWidth) tr.Left = std::max(tr.Left, r.Left + bw + 4);
  if (topLevel) {
    if (!hasIcon) tr = r;
    else tr.Left -= 5;
  }

  // Background.
  if (topLevel) {
    canvas.Brush().SetColor(col.menuBar);
    canvas.Pen().SetColor(col.menuBar);
    canvas.FillRect(r);
  } else if (col.high && Gradient) {
    int32_t k = 0;
    for (int32_t x = r.Left; x < r.Right + 2; ++x) {
      canvas.FillRectWith(Rect(x, r.Top, x + 1, r.Bottom), Lighten(col.iconBack, k));
      k = std::min(96, k + ((x > r.Left && x < r.Left + IconWidth + 5) ? 3 : 1));
    }
  } else if (enabled || !selected) {
    canvas.Brush().SetColor(col.background);
    canvas.FillRect(r);
    canvas.Brush().SetColor(col.iconBack);
    canvas.FillRect(ic);
  }

  TColor textColor = enabled ? font_.Color() : col.disabled;

  // The selection bar.
  if (selected && DrawSelect) {
    if (topLevel) {
      if (xpControls_.Contains(xcMainMenu)) {
        canvas.FillRectWith(r, col.selection);
        const int32_t right = col.high ? r.Right - 8 : r.Right - 3;
        canvas.Pen().SetColor(col.selectBorder);
        canvas.MoveTo(r.Left, r.Bottom);
        canvas.LineTo(r.Left, r.Top);
        canvas.LineTo(right, r.Top);
        canvas.LineTo(right, r.Bottom);
        if (col.high) {
          // A soft shadow that deepens from the top down.
          for (int32_t y = r.Top; y < r.Bottom; ++y) {
            const int32_t row = y - r.Top;
            const int32_t d = row < 3 ? 10 : row < 5 ? 30 : row < 6 ? 60 : 100;
            canvas.FillRectWith(Rect(right + 1, y, r.Right, y + 1), Darken(col.menuBar, d));
          }
        } else {
          canvas.FillRectWith(Rect(right + 1, r.Top, right + 3, r.Top + 2), col.menuBar);
          canvas.FillRectWith(Rect(right + 1, r.Top + 2, right + 3, r.Bottom), Darken(col.menuBar, 70));
        }
      }
    } else if (enabled) {
      const TRect s = Rect(r.Left, r.Top + 1, r.Right - (FlatMenu ? 1 : 0), r.Bottom - 1);
      canvas.FillRectWith(s, col.selection);
      canvas.Pen().SetColor(col.selectBorder);
      canvas.Brush().SetStyle(TBrushStyle::bsClear);
      canvas.Rectangle(s);
      canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    }
  }

  // The check mark.
  if (item->Checked()) {
    const TColor fill = selected ? col.checkedSelectedFill : col.checkedFill;
    if (enabled) {
      canvas.Brush().SetStyle(TBrushStyle::bsSolid);
      canvas.Brush().SetColor(fill);
    }
    if (item->RadioItem()) {
      canvas.Pen().SetColor(enabled ? col.selectBorder : col.disabled);
      if (hasIcon) canvas.RoundRect(cr.Left, cr.Top, cr.Right, cr.Bottom, 6, 6);
      else canvas.Ellipse(cr);
    } else if (hasIcon) {
      canvas.Pen().SetColor(enabled ? col.selectBorder : col.disabled);
      canvas.Rectangle(cr);
    } else {
      canvas.Pen().SetColor(enabled ? col.checkFrame : col.disabled);
      canvas.Rectangle(cr);
      canvas.Pen().SetColor(enabled ? TColor(clBlack) : col.disabled);
      const int32_t L = cr.Left, T = cr.Top, R = cr.Right, B = cr.Bottom;
      const TPoint seg[5][2] = {{{L + 1, T + 5}, {L + 4, B - 2}}, {{L + 2, T + 5}, {L + 4, B - 3}},
                                {{L + 2, T + 4}, {L + 5, B - 3}}, {{L + 4, B - 3}, {R + 2, T - 1}},
                                {{L + 4, B - 2}, {R - 2, T + 3}}};
      for (const auto& s : seg) {
        canvas.MoveTo(s[0].X, s[0].Y);
        canvas.LineTo(s[1].X, s[1].Y);
      }
    }
  }

  // The icon.
  if (hasIcon && bw > 0) {
    int32_t x = ic.Left, y = ic.Top + 3;
    if (bw < IconWidth) x = ic.Left + (IconWidth - bw) / 2 - 1;
    else x = ic.Left + 2;
    if (topLevel) x = ic.Left + 1;
    const bool checked = item->Checked();
    if (selected && enabled && !checked && !topLevel) {
      --x;
      --y;
    }
    if (!selected && enabled && !checked && col.high) {
      const int32_t dim = DimLevel;
      MapPixels(icon, [dim](TColor c) { return Lighten(c, dim); });
    }
    if (!enabled) {
      const int32_t level = GrayLevel;
      MapPixels(icon, [level](TColor c) { return Lighten(Grey(c, level), 40); });
    }
    if (selected && enabled && !checked) {
      const QImage& img = icon.Image();
      const QRgb back = img.pixel(0, img.height() - 1);
      const TColor shadow = Darken(col.selection, 50);
      for (int row = 0; row < img.height(); ++row)
        for (int column = 0; column < img.width(); ++column)
          if (img.pixel(column, row) != back) canvas.SetPixel(x + 2 + column, y + 2 + row, shadow);
    }
    icon.SetTransparentColor(clDefault);
    icon.SetTransparent(true);
    canvas.Draw(x, y, icon);
  }

  if (separator) {
    const int32_t y = tr.Top + int32_t(std::nearbyint((tr.Bottom - tr.Top) / 2.0));
    canvas.Pen().SetColor(col.separator);
    canvas.MoveTo(tr.Left + 7, y);
    canvas.LineTo(tr.Right, y);
  } else {
    tr.Left += 3;
    if (selected) textColor = col.selectedText;
    if (selected && topLevel && UseSystemColors) {
      const TColor ib = ColorToRGB(col.iconBack);
      textColor = ((GetRValue(ib) + GetBValue(ib)) / 2 > 150 || GetGValue(ib) > 200) ? font_.Color()
                                                                                     : Lighten(col.iconBack, 90);
    }
    tr.Top += (tr.Height() - canvas.TextHeight(u"W")) / 2;
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    if (item->Default() && enabled) {
      struct Copy { int32_t dx, dy, dr, d; } copies[] = {{1, 0, 0, 30}, {1, 2, 1, 30}, {0, 1, 0, 40}, {1, 1, 1, 60}};
      for (const Copy& k : copies) {
        TRect t = Rect(tr.Left + k.dx, tr.Top + k.dy, tr.Right + k.dr, tr.Bottom);
        canvas.Font().SetColor(Darken(canvas.Pixel(t.Left, t.Top), k.d));
        canvas.DrawText(text, t, dt::LEFT | dt::SINGLELINE);
      }
    }
    canvas.Font().SetColor(textColor);
    TRect t = tr;
    canvas.DrawText(text, t, dt::LEFT | dt::SINGLELINE);
    const WideString shortcut = ShortCutToText(item->ShortCut());
    if (!shortcut.empty()) {
      canvas.Font().SetColor(col.high ? Darken(textColor, -40) : textColor);
      TRect s = tr;
      s.Right -= 10;
      canvas.DrawText(shortcut + u" ", s, dt::RIGHT | dt::SINGLELINE);
    }
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  }
  Rehook(item);
}

}  // namespace dozo
