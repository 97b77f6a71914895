// Headers nearly every test includes, compiled once per group of tests that share their flags.
// No Qt header: its keyword macros ("slots", "emit", ...) would reach tests that never include Qt
// and use those words as names.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if __has_include("RtlStrings.h")
#include "RtlServices.h"
#include "RtlStrings.h"
#include "RtlTempFolder.h"
#include "RtlThread.h"
#endif
