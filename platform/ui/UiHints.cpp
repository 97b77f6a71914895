#include "UiHints.h"

#include <atomic>

namespace dozo {
namespace {
std::atomic<int> hintPause{500}, hintHidePause{2500};
}

int HintPause() { return hintPause; }
void SetHintPause(int ms) { hintPause = ms < 0 ? 0 : ms; }
int HintHidePause() { return hintHidePause; }
void SetHintHidePause(int ms) { hintHidePause = ms < 0 ? 0 : ms; }

}  // namespace dozo
