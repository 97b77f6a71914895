#pragma once
// What the tests of the frame and the main form share: the trace lines a load writes, the launch
// state every such test starts from and leaves, a frame's services with its temporaries in a
// test's folder, and feedback that shows nothing.
#include <string>
#include <vector>

#include "NotesTestWorld.h"
#include "uCoreCommonConsts.h"
#include "uLnObaFrame.h"

namespace dozo::test {

// The trace lines, to tell which road a load took (with gCCC()->FTraceOn set).
class TTraceLines : public IDebugOutput {
 public:
  std::vector<std::string> lines;
  void Output(const AnsiString& line) override { lines.push_back(line); }
  // How many lines hold part.
  int Count(const std::string& part) const;
};

// The launch state of a fresh start: not launched from outside, nothing aborted, no documents
// selected in the client.
void ResetLaunchState();

// A frame's services whose temporaries go to dir; the rest are the frame's own.
TLnObaServices TempServices(const TTempDir& dir);

// Feedback that shows nothing and lets every step go on; the splash texts are kept.
class TQuietFeedback : public ILnObaFeedback {
 public:
  std::vector<std::string> splash;
  void SplashMessage(const WideString& text) override;
  void HideSplash() override {}
  void ProgressReset() override {}
  void ProgressShow(bool, bool) override {}
  bool ProgressStep(const AnsiString&, int32_t) override { return true; }
  void ProgressHideAll() override {}
  void ProgressFinish() override {}
};

}  // namespace dozo::test
