#pragma once
// The chart player control: a window that plays a chart movie (its kind by the movie's name) over
// the data file its flash variables name, drawn by TChartRenderer. Like the player it stands in
// for, it keeps the mouse to itself: a press and release on a linked item raises OnFSCommand, and
// the control's own mouse events do not fire (a host control hooks the window procedure for them).
#include <functional>

#include "ChartPlayer.h"
#include "UiControls.h"

namespace dozo::chart {

// The object verb that asks the player to show itself.
inline constexpr int kShowVerb = -1;

class TChartPlayer : public TCustomControl {
  DOZO_CLASS(TChartPlayer, TCustomControl)
 public:
  explicit TChartPlayer(TComponent* owner = nullptr);
  ~TChartPlayer() override;

  const WideString& Movie() const { return movie_; }
  void SetMovie(const WideString& movie);
  const WideString& FlashVars() const { return flashVars_; }
  void SetFlashVars(const WideString& vars);
  // The picture is drawn at once: nothing is ever still playing.
  bool Playing() const { return false; }
  // The player's own context menu (it has no entries of its own, so a right click on a player with
  // Menu on does nothing either).
  bool Menu() const { return menu_; }
  void SetMenu(bool on) { menu_ = on; }
  // "Window", "Opaque" or "Transparent"; kept for the callers that set it. Our drawing has no
  // windowless mode, so it changes nothing.
  const WideString& WMode() const { return wmode_; }
  void SetWMode(const WideString& mode) { wmode_ = mode; }

  // Object verbs; kShowVerb shows the control. Other verbs do nothing.
  void DoObjectVerb(int verb);
  // Draws the current picture onto any canvas with its top left at (x, y).
  void PaintTo(TCanvas& canvas, int32_t x, int32_t y);
  // The renderer, read and laid out for the current movie, variables and size.
  const TChartRenderer& Renderer();

  // A click on a linked item: the command ("label") and its text.
  std::function<void(const WideString& command, const WideString& args)> OnFSCommand;

 protected:
  void Paint() override;
  void WndProc(TMessage& message) override;

 private:
  void EnsureLoaded();
  TChartRenderer renderer_;
  WideString movie_, flashVars_, wmode_ = u"Window", toolText_;
  bool menu_ = true;
  bool dirty_ = true;
};

}  // namespace dozo::chart
