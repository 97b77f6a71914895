#pragma once
// The process's hint window: a hint without the drop shadow.
#include <cstdint>

namespace dozo {

class TNonShadowedHint {
 public:
  // The window class style bit of a drop shadow.
  static constexpr uint32_t CS_DROPSHADOW = 0x20000;
  // The window class style of the hint: the inherited one without the shadow bit.
  static constexpr uint32_t ClassStyle(uint32_t inherited) { return inherited & ~CS_DROPSHADOW; }
};

// Makes TNonShadowedHint the hint window of the process. Idempotent.
void StartupNonShadowedHint();

}  // namespace dozo
