#pragma once
// The data the demo world's smart view "Regions" is made over, as a smart view's generation
// writes it: sales.nsf's "By Region" with the formula column "Gross" (Quantity * Price). Shared
// by the tests and benchmarks that open that data in a frame; needs no test framework.
#include <string>

namespace dozo::test {

// Generates the data of the current client world into dataFile; false when nothing was written.
bool WriteByRegionWithGross(const std::string& dataFile);

}  // namespace dozo::test
