#pragma once
// Flat owner-drawn menus: a light item background, a shaded icon column, a framed selection bar,
// framed check boxes and radio marks, dimmed and shadowed icons, right-aligned shortcuts. The
// component hooks the measure and draw handlers of every item of its owner's menus. Items,
// menus and controls whose Tag is 999 are left alone.
#include <cstdint>

#include "GuiFont.h"
#include "RtlTypInfo.h"
#include "UiMenus.h"

namespace dozo {

enum class TXPControl {
  xcMainMenu, xcPopupMenu, xcToolbar, xcControlbar, xcCombo, xcEdit, xcMaskEdit, xcMemo, xcRichEdit,
  xcCheckBox, xcRadioButton, xcButton, xcBitBtn, xcSpeedButton, xcPanel, xcGroupBox
};
enum class TXPContainer {
  xccForm, xccFrame, xccToolbar, xccCoolbar, xccControlbar, xccPanel, xccScrollBox, xccGroupBox, xccTabSheet,
  xccPageScroller
};
using TXPControls = TSet<TXPControl>;
using TXPContainers = TSet<TXPContainer>;
using enum TXPControl;
using enum TXPContainer;

// The tag that exempts a menu, item or control.
constexpr int32_t kOBMenuExemptTag = 999;

// Colour arithmetic of the flat look, on resolved RGB values.
// Each channel moves p percent (capped at 100) towards white, rounded half to even.
TColor Lighten(TColor color, int32_t percent);
// Red and blue minus d, green minus d - 2, each clamped (a negative d brightens).
TColor Darken(TColor color, int32_t d);
// The grey of brightness min(240, level + average of the channels).
TColor Grey(TColor color, int32_t level);

class TOBMenu : public TComponent {
  DOZO_CLASS(TOBMenu, TComponent)
 public:
  explicit TOBMenu(TComponent* owner = nullptr);
  ~TOBMenu() override;

  uint8_t DimLevel = 30;
  uint8_t GrayLevel = 10;
  TColor Color = clBtnFace;
  TColor IconBackColor = clBtnFace;
  TColor MenuBarColor = clBtnFace;
  TColor SelectColor = clHighlight;
  TColor SelectBorderColor = clHighlight;
  TColor SelectFontColor = clMenuText;
  TColor DisabledColor = clInactiveCaption;
  TColor SeparatorColor = clBtnFace;
  TColor CheckedColor = clHighlight;
  int32_t IconWidth = 24;
  bool DrawSelect = true;
  bool UseSystemColors = true;
  bool Gradient = false;
  bool FlatMenu = false;
  bool AutoDetect = false;  // stored only

  const TFont& Font() const { return font_; }
  TFont& Font() { return font_; }
  void SetFont(const TFont& font) { font_.Assign(font); }
  bool OverrideOwnerDraw() const { return overrideOwnerDraw_; }
  // Takes effect at the next hook pass.
  void SetOverrideOwnerDraw(bool value) { overrideOwnerDraw_ = value; }
  TXPControls XPControls() const { return xpControls_; }
  void SetXPControls(TXPControls value);
  // Tool bars, control bars and standard controls are not restyled here; the set is kept.
  TXPContainers XPContainers() const { return xpContainers_; }
  void SetXPContainers(TXPContainers value);
  bool Active() const { return active_; }
  void SetActive(bool value);

  // The handlers hooked into the items (public so that callers can measure and paint an item
  // themselves, as a menu does).
  void MeasureItem(TObject* sender, TCanvas& canvas, int32_t& width, int32_t& height);
  void DrawItem(TObject* sender, TCanvas& canvas, TRect rect, bool selected);
  // Whether the item's handlers are this component's.
  bool IsHooked(const TMenuItem* item) const;

 protected:
  // More than 15 bits per pixel on the canvas's device.
  virtual bool HighColor(const TCanvas& canvas) const;

 private:
  struct Colors;
  void HookPass(TComponent* control, bool enable);
  void HookItem(TMenuItem* item, bool enable);
  void Rehook(TMenuItem* item);
  void SetMenuFont();
  Colors EffectiveColors(const TCanvas& canvas);
  TMenu* MenuOf(const TMenuItem* item) const;

  TFont font_;
  bool overrideOwnerDraw_ = false;
  TXPControls xpControls_{xcMainMenu, xcPopupMenu};
  TXPContainers xpContainers_;
  bool active_ = false;
  // Identifies our handlers inside std::function (they cannot be compared).
  struct HookTag {
    TOBMenu* owner;
  };
};

}  // namespace dozo
