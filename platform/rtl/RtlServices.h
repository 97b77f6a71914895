#pragma once
// Services through which lower layers reach the user and the desktop. Nothing below the UI ever
// shows a window itself: it asks these, and tests answer them with the recording doubles below.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "RtlStrings.h"

namespace dozo {

// Message box flags and answers, numbered as the platform numbered them because stored
// settings and callers pass the numbers through.
namespace mb {
constexpr uint32_t OK = 0x0000, OKCancel = 0x0001, AbortRetryIgnore = 0x0002, YesNoCancel = 0x0003,
                   YesNo = 0x0004, RetryCancel = 0x0005;
constexpr uint32_t IconError = 0x0010, IconQuestion = 0x0020, IconWarning = 0x0030, IconInformation = 0x0040;
constexpr uint32_t DefButton2 = 0x0100, DefButton3 = 0x0200;
}  // namespace mb
namespace id {
constexpr int OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7;
}  // namespace id

class IDialogService {
 public:
  virtual ~IDialogService() = default;
  // Shows a modal message box; returns one of the id:: answers.
  virtual int MessageBox(const WideString& text, const WideString& caption, uint32_t flags) = 0;
};

class IShellService {
 public:
  virtual ~IShellService() = default;
  // Opens a document or URL with the desktop's program for it. The name is passed as one
  // argument, never through a shell.
  virtual bool OpenDocument(const WideString& pathOrUrl) = 0;
  // Starts a program with an argument vector (no shell parses it).
  virtual bool Execute(const WideString& program, const std::vector<WideString>& args) = 0;
  // The program that opens files like this one, or the empty text.
  virtual WideString FindProgramFor(const WideString& fileName) = 0;
};

// The process-wide services. Until the UI installs its own, a headless default answers every
// message box with its default button (the first one) and opens nothing.
IDialogService& Dialogs();
void SetDialogs(std::shared_ptr<IDialogService> service);
IShellService& Shell();
void SetShell(std::shared_ptr<IShellService> service);

// Test double: records every message box and answers from a queue (then the default button).
class TRecordingDialogService : public IDialogService {
 public:
  struct Shown { WideString text, caption; uint32_t flags; };
  int MessageBox(const WideString& text, const WideString& caption, uint32_t flags) override;
  void QueueAnswer(int answer) { answers.push_back(answer); }
  std::vector<Shown> shown;
  std::deque<int> answers;
};

// Test double: records what would have been opened or started.
class TRecordingShellService : public IShellService {
 public:
  bool OpenDocument(const WideString& pathOrUrl) override;
  bool Execute(const WideString& program, const std::vector<WideString>& args) override;
  WideString FindProgramFor(const WideString& fileName) override;
  std::vector<WideString> opened;
  std::vector<std::pair<WideString, std::vector<WideString>>> executed;
  bool result = true;
  WideString program;
};

// Problems the platform layer recovers from by itself (a settings file that could not be read and
// was set aside) are reported here; the alert log takes them over once it starts. The default
// handler writes the text to standard error. Any thread.
void SetPlatformAlertHandler(std::function<void(const WideString&)> handler);
void PlatformAlert(const WideString& text);

// The default button's answer for a set of flags.
int DefaultMessageBoxAnswer(uint32_t flags);

}  // namespace dozo
