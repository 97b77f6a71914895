// Fixtures that start what most notes tests stand on: the code page, the main thread, the core
// constants and a dialog service that records what would have been shown.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "RtlServices.h"

namespace dozo::test {

class TNotesServicesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::shared_ptr<TRecordingDialogService> dialogs;
};

// The same, and the shared database objects are shut down at the end of each test.
class TCommonLNDBServicesTest : public TNotesServicesTest {
 protected:
  void TearDown() override;
};

}  // namespace dozo::test
