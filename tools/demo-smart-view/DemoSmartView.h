#pragma once
// The demo world's smart view: "Regions" of the view "By Region" in sales.nsf, a layout that the
// analysis frame itself wrote over the view's generated data, grouped by "Region", with the
// formula column "Gross" (Quantity * Price). Anyone may read it; its creator is the world's user.
#include <string>

namespace dozo::demo {

constexpr const char* kDemoSmartViewName = "Regions";
constexpr const char* kDemoSmartViewView = "By Region";
constexpr const char* kDemoSmartViewDatabase = "sales.nsf";
constexpr const char* kDemoFormulaName = "Gross";
constexpr const char* kDemoFormulaText = "Quantity * Price";

// Generates the view's data with the formula column into a temporary file, opens it in an
// analysis frame (offscreen: nothing is shown), groups it, writes its layout and stores it as
// a smart-view document. Raises Exception naming the step that failed; the world is left as it
// was then (the smart view is the document written last).
void WriteDemoSmartView(const std::string& programDir);

}  // namespace dozo::demo
