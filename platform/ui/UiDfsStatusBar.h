#pragma once
// A status bar whose panels are objects of their own: normal text panels, glyph panels (a
// picture before the text), owner-drawn panels and gauge panels, each with its width, alignment,
// enabled state, auto-fit and click handler. The bar paints every panel from DrawBar, which a
// caller can also point at an image of its own.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "GuiGraphic.h"
#include "UiControls.h"
#include "UiStdCtrls.h"

namespace dozo {

class TdfsStatusBar;

enum class TdfsStatusPanelType { sptNormal, sptGlyph, sptOwnerDraw, sptGauge };
using enum TdfsStatusPanelType;
// Percent: a bar filled to Position; the indeterminate styles: a block that moves each step.
enum class TdfsGaugeStyle { gsPercent, gsIndeterminate, gsIndeterminate2 };
using enum TdfsGaugeStyle;

struct TdfsGaugeAttrs {
  TdfsGaugeStyle Style = gsPercent;
  int32_t Position = 0;  // 0..100
  TColor Color = TColor(0x00C08000);
};

class TdfsStatusPanel {
 public:
  explicit TdfsStatusPanel(TdfsStatusBar* bar) : bar_(bar) {}
  virtual ~TdfsStatusPanel() = default;
  TdfsStatusBar* StatusBar() const { return bar_; }
  int Index() const;

  TdfsStatusPanelType PanelType() const { return type_; }
  void SetPanelType(TdfsStatusPanelType type);
  const WideString& Text() const { return text_; }
  void SetText(const WideString& text);
  int32_t Width() const { return width_; }
  void SetWidth(int32_t width);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // An auto-fitting panel is as wide as its text (plus the frame and margins).
  bool AutoFit() const { return autoFit_; }
  void SetAutoFit(bool on);
  bool Bold = false;
  TColor TextColor = clBlack;
  TBitmap Glyph;
  TdfsGaugeAttrs& GaugeAttrs() { return gauge_; }
  const TdfsGaugeAttrs& GaugeAttrs() const { return gauge_; }
  void SetGaugeStyle(TdfsGaugeStyle style);
  // Kept within 0..100.
  void SetGaugePosition(int32_t position);
  // Only an enabled panel reacts.
  std::function<void(TdfsStatusPanel* panel)> OnClick;
  // Draws an owner-drawn panel inside its frame.
  std::function<void(TdfsStatusPanel* panel, TCanvas& canvas, const TRect& rect)> OnDrawPanel;

  // The width the text needs: its extent + 2 x SM_CXEDGE + SM_CXBORDER + 4.
  int32_t FittedWidth(const TCanvas& canvas, const WideString& text) const;
  // The frame, then the content of its kind. Subclasses draw more after the frame.
  virtual void Draw(TCanvas& canvas, const TRect& rect);
  void Invalidate();

 protected:
  void DrawFrame(TCanvas& canvas, TRect& rect) const;
  void DrawPanelText(TCanvas& canvas, const TRect& rect, const WideString& text) const;

 private:
  TdfsStatusBar* bar_;
  TdfsStatusPanelType type_ = sptNormal;
  WideString text_;
  int32_t width_ = 50;
  TAlignment alignment_ = TAlignment::taLeftJustify;
  bool enabled_ = true;
  bool autoFit_ = false;
  TdfsGaugeAttrs gauge_;
};

class TdfsStatusBar : public TCustomControl {
  DOZO_CLASS(TdfsStatusBar, TCustomControl)
 public:
  explicit TdfsStatusBar(TComponent* owner = nullptr);
  ~TdfsStatusBar() override;

  int PanelCount() const { return int(panels_.size()); }
  // Raises EListError past the last panel.
  TdfsStatusPanel* Panels(int index) const;
  // Takes the panel; nullptr makes a plain one.
  TdfsStatusPanel* AddPanel(std::unique_ptr<TdfsStatusPanel> panel = nullptr);
  int IndexOf(const TdfsStatusPanel* panel) const;
  // The panel's rectangle in client coordinates (the last panel takes what is left).
  TRect PanelRect(int index) const;
  // The panel under a client point, or nullptr.
  TdfsStatusPanel* PanelAt(int32_t x, int32_t y) const;
  // The canvas that measures panel texts (the bar's font); tests may give it a measurer.
  TCanvas& MeasureCanvas();
  // Auto-fitting panels take their fitted widths.
  void FitPanels();
  // Paints the whole bar on canvas, sized as the bar's client area.
  void DrawBar(TCanvas& canvas);

 protected:
  void Paint() override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void FontChanged() override;

 private:
  friend class TdfsStatusPanel;
  std::vector<std::unique_ptr<TdfsStatusPanel>> panels_;
  TCanvas measure_;
};

}  // namespace dozo
