#pragma once
// Wide-text pieces of the status bars and menus: a status panel that draws a wide text in the
// wide-coverage font, and a menu item with a wide caption drawn over the menu's own painting.
#include <functional>

#include "UiDfsStatusBar.h"
#include "UiMenus.h"

namespace dozo {

// The font of wide texts; drawn with a wide-coverage family where it is not installed.
inline constexpr char16_t kUnicodeFontName[] = u"Arial Unicode MS";
inline constexpr int kUnicodePanelFontSize = 9;

// Where a failed wide-text update is written ("#19: " and the message); the alert log unless
// replaced.
void SetUnicodeUtilsLog(std::function<void(const WideString&)> log);

class TdfsUnicodeStatusPanel : public TdfsStatusPanel {
 public:
  explicit TdfsUnicodeStatusPanel(TdfsStatusBar* bar) : TdfsStatusPanel(bar) {}
  const WideString& WideText() const { return wideText_; }
  // Stores a different text and redraws the panel; a failure is logged and goes no further.
  void SetWideText(const WideString& text);
  // The ordinary frame, then the wide text left-aligned and vertically centred.
  void Draw(TCanvas& canvas, const TRect& rect) override;
  // The redraw step of SetWideText; tests make it fail.
  std::function<void()> Redraw;

 private:
  WideString wideText_;
};

// A menu item with a wide caption: drawn by the menu's styler first (DrawBackground), then the
// caption 32 pixels from the item's left edge; measured as the caption's extent + 50 wide and
// + 10 high.
class TUnicodeMenuItem : public TMenuItem {
  DOZO_CLASS(TUnicodeMenuItem, TMenuItem)
 public:
  explicit TUnicodeMenuItem(TComponent* owner = nullptr);
  const WideString& WideCaption() const { return wideCaption_; }
  void SetWideCaption(const WideString& caption);
  void Measure(TCanvas& canvas, int32_t& width, int32_t& height) const;
  void Draw(TCanvas& canvas, const TRect& rect, bool selected) const;
  // The menu's own painting of the item; without one the item is filled in the menu colour
  // (the highlight colour when selected).
  TMenuDrawItemEvent DrawBackground;

 private:
  WideString wideCaption_;
};

}  // namespace dozo
