#pragma once
// The start-ups a frame test runs before it makes documents, in the order the program runs them,
// and the shown control documents lay their pages on.
#include <cstdint>
#include <memory>

#include "UiControls.h"

namespace dozo::frametest {

// The UI application on this thread as the main thread, grid rows, data files, databases and the
// evaluator's functions.
void StartDocumentLibraries();
// Those, then the date settings, the layout tools and the frame library, with the views an earlier
// test left forgotten.
void StartFrameLibraries();
// A control of that size, shown, for a document's pages.
std::unique_ptr<TCustomControl> ShownHost(int32_t width = 900, int32_t height = 600);

}  // namespace dozo::frametest
