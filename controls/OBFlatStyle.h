#pragma once
// The flat look for tool bars and standard controls: thin single-colour borders, flat rounded
// buttons, square check boxes and round radio marks in the selection colours. A restyler gives
// the chosen kinds of control, on the chosen kinds of parent, a proxy style that draws them so;
// switching it off gives every control its own style back. Off by default.
#include <cstdint>
#include <map>
#include <memory>

#include <QPointer>
#include <QWidget>

#include "UiControls.h"

class QStyle;

namespace dozo {

// The kinds of control that take part.
enum TXPControl : uint32_t {
  xcToolbar = 1u << 2, xcControlbar = 1u << 3, xcCombo = 1u << 4, xcEdit = 1u << 5, xcMaskEdit = 1u << 6,
  xcMemo = 1u << 7, xcRichEdit = 1u << 8, xcCheckBox = 1u << 9, xcRadioButton = 1u << 10, xcButton = 1u << 11,
  xcBitBtn = 1u << 12, xcSpeedButton = 1u << 13, xcPanel = 1u << 14, xcGroupBox = 1u << 15
};
// The kinds of parent whose controls take part.
enum TXPContainer : uint32_t {
  xccForm = 1u << 0, xccFrame = 1u << 1, xccToolbar = 1u << 2, xccCoolbar = 1u << 3, xccControlbar = 1u << 4,
  xccPanel = 1u << 5, xccScrollBox = 1u << 6, xccGroupBox = 1u << 7, xccPageScroller = 1u << 8, xccTabSheet = 1u << 9
};

// The flat style's colours (RGB values of the drawing layer).
struct TFlatColors {
  TColor SelectionBorder = 0x6A240A;
  TColor Selection = 0xD2BDB6;
  TColor ButtonFace = 0xDEE7E8;
  TColor Shadow = 0x99A8AC;
  TColor Highlight = 0x6A240A;
};

// A colour moved towards white (Lighten) or black (Darken) by percent.
TColor FlatLighten(TColor color, int percent);
TColor FlatDarken(TColor color, int percent);

// The Qt style that paints the flat look (over the application's own style).
QStyle* CreateFlatStyle(const TFlatColors& colors = {});

class TOBFlatRestyler {
 public:
  TOBFlatRestyler();
  ~TOBFlatRestyler();
  uint32_t XPControls = 0;    // TXPControl bits
  uint32_t XPContainers = 0;  // TXPContainer bits
  bool Active() const { return active_; }
  // Restyles the chosen controls below root (Tag 999 on a control or its parent keeps it out);
  // off gives every restyled control its own style back.
  void SetActive(bool value, TWinControl* root);
  bool IsRestyled(const TWinControl* control) const { return saved_.count(control->Widget()) != 0; }
  // The kind bit of a control and of a parent (0: none).
  static uint32_t KindOf(const TWinControl* control);
  static uint32_t ContainerKindOf(const TWinControl* parent);

 private:
  void Hook(TWinControl* control);
  void Restore();
  bool active_ = false;
  std::unique_ptr<QStyle> style_;
  // A control freed meanwhile leaves a null pointer behind, which Restore skips.
  std::map<QWidget*, std::pair<QPointer<QWidget>, QStyle*>> saved_;
};

}  // namespace dozo
