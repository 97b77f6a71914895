// Headers nearly every test includes, compiled once per group of tests that share their flags.
// Each Qt part is taken only where the tests link that part of Qt.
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

#ifdef QT_CORE_LIB
#include <QObject>
#include <QString>
#endif
#ifdef QT_GUI_LIB
#include <QImage>
#endif
#ifdef QT_WIDGETS_LIB
#include <QApplication>
#include <QWidget>
#endif
#ifdef QT_TESTLIB_LIB
#include <QTest>
#endif
