#pragma once
// Wrapper tests over the demo data file: their start-up, the shown window their wrappers sit on,
// a wrapper bound to the file, and what the user sees of its grid, as text to compare.
#include <memory>
#include <string>

#include "OBDBGrid.h"
#include "OB_Wrapper.h"
#include "UiControls.h"

namespace dozo::viewtest {

// The start-up routines the wrapper, its grid, formula columns and layouts need.
void StartWrapperTests();
// The same for the pivot wrapper tests, with the pivot's functions, a fixed text measurer (widths
// alike on every machine) and the global undo list recording; the end stops and clears it and
// gives the screen's measurer back.
void StartPivotWrapperTests();
void EndPivotWrapperTests();
// A window of the size, shown (off-screen).
std::unique_ptr<TCustomControl> ShownWindow(int32_t width, int32_t height);
// A wrapper on the window over the demo data file, its columns in one band, laid out.
std::unique_ptr<TobgWrapper> DemoWrapper(TCustomControl& window);

// Every column (name, caption, visibility, band, line, place, width, sort order) in the bands'
// order, the bands' captions and widths, the grouping and the condition formats, then the texts
// of the first rows shown (through expanded groups), column by column.
std::string SeenGrid(TobDBGrid& grid, int32_t rows);

}  // namespace dozo::viewtest
