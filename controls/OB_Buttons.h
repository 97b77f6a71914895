#pragma once
// The flat custom-drawn button: a glyph strip of up to four images (normal, disabled, down,
// hot), a caption beside or over the glyph, hot tracking with an underlined caption, toggle and
// radio-group behaviour, stock glyphs for the standard kinds, and a transparent mode in which
// only the glyph and the caption are painted on the parent's background (and only those parts
// react to the mouse).
#include <array>
#include <memory>

#include "GuiGraphic.h"
#include "RtlSystem.h"
#include "RtlTypInfo.h"
#include "UiActions.h"
#include "UiControls.h"
#include "UiStdCtrls.h"
#include "UiTimer.h"

namespace dozo {

enum class TobButtonGlyph { obbgDisabled, obbgDown, obbgHot };
using TobButtonGlyphs = TSet<TobButtonGlyph>;
using enum TobButtonGlyph;

// The options a strip of width / height images holds: 0 or 1 none, 2 disabled, 3 disabled and
// down, 4 or more all three.
TobButtonGlyphs OptGlyphsOfStrip(int32_t width, int32_t height);

// Caption and bitmap resource of a stock kind (bkCustom: empty).
const char16_t* KindCaption(TBitBtnKind kind);
const char16_t* KindResourceName(TBitBtnKind kind);

// Registers the stock glyphs (two images each, normal and disabled) as bitmap resources of the
// main module. Idempotent; the buttons call it before their first lookup.
void RegisterStockButtonGlyphs();

class TobButton : public TCustomControl {
  DOZO_CLASS(TobButton, TCustomControl)
 public:
  explicit TobButton(TComponent* owner = nullptr);
  ~TobButton() override;

  // The strip; nullptr or an empty bitmap removes it. Setting it derives OptGlyphs from its size.
  const TBitmap* Glyph() const { return glyph_.get(); }
  void SetGlyph(const TBitmap* glyph);
  TobButtonGlyphs OptGlyphs() const { return optGlyphs_; }
  void SetOptGlyphs(TobButtonGlyphs value);
  bool Down() const { return down_; }
  void SetDown(bool value);
  int32_t GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int32_t value);
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool value);
  bool CaptionOverGlyph() const { return captionOverGlyph_; }
  void SetCaptionOverGlyph(bool value);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  const WideString& Caption() const { return Text(); }
  void SetCaption(const WideString& value);
  bool Transparent() const { return TCustomControl::Transparent(); }
  void SetTransparent(bool value);
  TBitBtnKind Kind() const { return kind_; }
  void SetKind(TBitBtnKind kind);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);
  bool AutoCheck = false;

  TAction* Action() const { return link_.Action(); }
  void SetAction(TAction* action) { link_.SetAction(action); }

  // Layout results.
  TRect GlyphRect() const { return glyphRect_; }
  TRect CaptionRect() const { return captionRect_; }
  int32_t GlyphWidth() const { return glyphWidth_; }
  int32_t ContentWidth() const { return contentWidth_; }
  int32_t ImageCount() const;
  // The strip image shown now: 0 normal, then the options present in order.
  int32_t ShownImage() const;
  bool MouseInside() const { return inside_; }
  bool Hot() const;
  bool LeaveTimerRunning() const { return timer_->Enabled(); }

  void Click() override;

 protected:
  virtual const TBitmap& GetKindGlyph(TBitBtnKind kind, const WideString& resourceName);
  void WndProc(TMessage& message) override;
  void Paint() override;
  void Resize() override;
  void FontChanged() override;
  void EnabledChanged() override;
  void DoEnter() override;
  void DoExit() override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  // The timer's tick: a mouse-leave once the cursor is outside the client area.
  void LeaveCheck();
  void Layout();
  void RefreshButton();

 private:
  void Announce();
  void ActionChange(TAction& action);
  void PaintContent(TCanvas& canvas);
  bool HotAt(TPoint p) const;
  // The strip image for a hot or plain button (the hot test looks at the plain one).
  int32_t ImageFor(bool hot) const;

  std::unique_ptr<TBitmap> glyph_;
  TBitmap offscreen_;
  TobButtonGlyphs optGlyphs_;
  bool down_ = false;
  int32_t groupIndex_ = 0;
  bool allowAllUp_ = true;
  bool captionOverGlyph_ = false;
  TAlignment alignment_ = TAlignment::taLeftJustify;
  TBitBtnKind kind_ = TBitBtnKind::bkCustom;
  bool autoSize_ = true;
  bool inside_ = false;
  bool layingOut_ = false;
  TPoint lastPoint_{-1, -1};
  int32_t captionWidth_ = 0, captionHeight_ = 0, contentWidth_ = 0, glyphWidth_ = 0;
  TRect glyphRect_{0, 0, -1, -1}, captionRect_{};
  TTimer* timer_ = nullptr;
  TClientActionLink link_;
};

}  // namespace dozo
