#include "ChartPlayerControl.h"

#include "GuiCanvas.h"

namespace dozo::chart {

DOZO_CLASS_IMPL(TChartPlayer) {}

TChartPlayer::TChartPlayer(TComponent* owner) : TCustomControl(owner) {
  SetOpaque(true);
  SetColor(clWhite);
  renderer_.OnFSCommand = [this](const WideString& command, const WideString& args) {
    if (OnFSCommand) OnFSCommand(command, args);
  };
}

TChartPlayer::~TChartPlayer() = default;

void TChartPlayer::SetMovie(const WideString& movie) {
  movie_ = movie;
  dirty_ = true;
  Invalidate();
}

void TChartPlayer::SetFlashVars(const WideString& vars) {
  flashVars_ = vars;
  dirty_ = true;
  Invalidate();
}

void TChartPlayer::DoObjectVerb(int verb) {
  if (verb != kShowVerb) return;
  Show();
  if (Showing() && CanFocus()) SetFocus();
}

void TChartPlayer::EnsureLoaded() {
  // Read lazily: a host sets movie and variables several times in a row on every reload.
  if (dirty_) {
    dirty_ = false;
    renderer_.SetSize(ClientWidth(), ClientHeight());
    renderer_.Load(movie_, flashVars_);
  } else if (renderer_.Width() != ClientWidth() || renderer_.Height() != ClientHeight()) {
    renderer_.SetSize(ClientWidth(), ClientHeight());
  }
}

const TChartRenderer& TChartPlayer::Renderer() {
  EnsureLoaded();
  return renderer_;
}

void TChartPlayer::PaintTo(TCanvas& canvas, int32_t x, int32_t y) {
  EnsureLoaded();
  if (renderer_.DisplayList().prims.empty()) {
    canvas.Brush().SetColor(Color());
    canvas.FillRect(Bounds(x, y, ClientWidth(), ClientHeight()));
  }
  renderer_.PaintTo(canvas, {x, y});
}

void TChartPlayer::Paint() { PaintTo(Canvas(), 0, 0); }

void TChartPlayer::WndProc(TMessage& m) {
  if (m.Msg < WM_MOUSEMOVE || m.Msg > WM_MOUSEWHEEL) {
    TCustomControl::WndProc(m);
    return;
  }
  // The player keeps every mouse message: no mouse or click events of the control fire.
  EnsureLoaded();
  const TPoint p = LParamPoint(m.LParam);
  switch (m.Msg) {
    case WM_MOUSEMOVE: {
      WideString text = renderer_.ToolTextAt(p);
      if (text != toolText_) {
        toolText_ = std::move(text);
        if (Showing()) ActivateHint(toolText_, ClientToScreen({p.X + 12, p.Y + 16}));
      }
      break;
    }
    case WM_LBUTTONDOWN: renderer_.MouseDown(p); break;
    case WM_LBUTTONUP: renderer_.MouseUp(p); break;
    default: break;
  }
  m.Result = 0;
}

}  // namespace dozo::chart
