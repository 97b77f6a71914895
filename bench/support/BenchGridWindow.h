// The shown 1024 × 768 window the grid benchmarks parent their grids to, made once after the UI
// and the grid rows have started, so every grid measures against the same screen.
#pragma once

#include <memory>

#include "OB_GridGroups.h"
#include "UiApplication.h"
#include "UiControls.h"

namespace dozo::bench {

inline TCustomControl* BenchGridWindow() {
  static std::unique_ptr<TCustomControl> window = [] {
    EnsureUiApplication();
    SetMainThread();
    StartupGridRows();
    auto w = std::make_unique<TCustomControl>();
    w->SetBounds(0, 0, 1024, 768);
    w->Show();
    return w;
  }();
  return window.get();
}

}  // namespace dozo::bench
