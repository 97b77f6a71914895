#pragma once
// The analysis window's status bar: product name, stop button, message panel with a progress
// gauge that can also offer more information about the document, record count and version.
#include <functional>

#include "UiDfsStatusBar.h"
#include "UnicodeUtils.h"

namespace dozo {

class TobVNStatusBar : public TdfsStatusBar {
  DOZO_CLASS(TobVNStatusBar, TdfsStatusBar)
 public:
  enum { piName = 0, piStop = 1, piMessage = 2, piCount = 3, piVersion = 4 };
  explicit TobVNStatusBar(TComponent* owner = nullptr);

  TdfsStatusPanel* NamePanel() const { return Panels(piName); }
  TdfsStatusPanel* StopPanel() const { return Panels(piStop); }
  TdfsUnicodeStatusPanel* MessagePanel() const { return message_; }
  TdfsStatusPanel* CountPanel() const { return Panels(piCount); }
  TdfsStatusPanel* VersionPanel() const { return Panels(piVersion); }

  // Both fit their panel to the text.
  void SetNameText(const WideString& text);
  void SetCountText(const WideString& text);
  void SetVersionText(const WideString& text);
  // Shown with one leading blank in the message panel, which becomes owner-drawn.
  void SetMessage(const WideString& text);
  void SetGaugeStyle(TdfsGaugeStyle style);
  // In the percent style the position moves; any other style goes back to percent at 0.
  void SetGaugePosition(int value);
  int GaugePosition() const { return message_->GaugeAttrs().Position; }
  TdfsGaugeStyle GaugeStyle() const { return message_->GaugeAttrs().Style; }
  void EnableStop(bool on);
  // The message panel as the "more information" glyph panel, or back to a plain message.
  void ShowInfo(bool on);
  bool InfoShown() const { return infoShown_; }
  // The message panel takes what the owner's client width leaves.
  void FitMessagePanel();
  // trunc(1.1 x the text's width), 20 for a blank text.
  int32_t CountPanelWidth(const WideString& text);

  // The owner's client width; the bar's own width when unset.
  std::function<int()> OwnerClientWidth;
  // Whether a document is open (ShowInfo removes the stop click then).
  std::function<bool()> DocumentOpen;
  // The frame's stop and information handlers.
  std::function<void()> OnStopClick, OnInfoClick;
  // The frame's pictures for the stop and information panels.
  TBitmap LoadStatusGlyph, WarningGlyph;
  static const WideString& InfoText();

 protected:
  void Resize() override;

 private:
  void DrawMessage(TCanvas& canvas, const TRect& rect);
  void DrawCount(TCanvas& canvas, const TRect& rect);
  void WireStopClick();
  TdfsUnicodeStatusPanel* message_ = nullptr;
  bool infoShown_ = false;
};

}  // namespace dozo
