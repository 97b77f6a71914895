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
// The sound of a refused key or value (the information icon's sound).
constexpr uint32_t IconAsterisk = IconInformation;
constexpr uint32_t DefButton2 = 0x0100, DefButton3 = 0x0200;
}  // namespace mb
namespace id {
constexpr int OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7;
}  // namespace id

// What the standard dialogs edit. Fonts and colours travel as plain values so that this layer
// needs no drawing types: sizes in points, style bits 1 bold, 2 italic, 4 underline, 8 strike-out,
// colours as the drawing layer's colour values.
struct TFontChoice {
  WideString Name;
  int32_t Size = 8;
  uint8_t Style = 0;
  int32_t Color = 0;
  uint8_t Charset = 1;
  bool Effects = true;      // underline, strike-out and colour can be chosen
  bool ScreenOnly = false;  // only screen fonts are offered (no printer)
  bool operator==(const TFontChoice&) const = default;
};

// Open and save dialogs. Filter is "Text|*.txt|All|*.*" as the class library writes it;
// FilterIndex counts from 1.
struct TFileChoice {
  WideString Title, Filter, DefaultExt, InitialDir, FileName;
  int FilterIndex = 1;
  bool OverwritePrompt = false, FileMustExist = false, AllowMultiSelect = false;
  std::vector<WideString> Files;  // the chosen files (FileName is the first)
};

// The print dialog: the printer (an index into Printers), all pages or FromPage..ToPage within
// MinPage..MaxPage, the copies and the orientation.
struct TPrintChoice {
  std::vector<WideString> Printers;
  int PrinterIndex = 0;
  int MinPage = 1, MaxPage = 1, FromPage = 1, ToPage = 1;
  bool AllPages = true;
  int Copies = 1;
  bool Landscape = false;
};

enum class TDialogKind { dkMessageBox, dkFont, dkColor, dkInput, dkOpen, dkSave, dkPrint };

class IDialogService {
 public:
  virtual ~IDialogService() = default;
  // Shows a modal message box; returns one of the id:: answers.
  virtual int MessageBox(const WideString& text, const WideString& caption, uint32_t flags) = 0;
  // The standard dialogs: each edits its argument and returns true on OK, and leaves it as it
  // was on Cancel. Without a desktop every one of them is cancelled.
  virtual bool FontDialog(TFontChoice& font) { (void)font; return false; }
  virtual bool ColorDialog(int32_t& color) { (void)color; return false; }
  virtual bool InputQuery(const WideString& caption, const WideString& prompt, WideString& value, bool password) {
    (void)caption, (void)prompt, (void)value, (void)password;
    return false;
  }
  virtual bool OpenDialog(TFileChoice& choice) { (void)choice; return false; }
  virtual bool SaveDialog(TFileChoice& choice) { (void)choice; return false; }
  virtual bool PrintDialog(TPrintChoice& choice) { (void)choice; return false; }
  // The system's sound for a message of that icon (mb::Icon…), with no box; silent headless.
  virtual void MessageBeep(uint32_t type) { (void)type; }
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

// Test double: records every box and dialog (its kind, caption and text) and answers message
// boxes from one queue (then the default button) and the standard dialogs from another (then
// Cancel).
class TRecordingDialogService : public IDialogService {
 public:
  // For a dialog: caption is its title (the input box's caption), text what it showed (the
  // prompt, the file name, the font name, the colour as a number).
  struct Shown { WideString text, caption; uint32_t flags; TDialogKind kind = TDialogKind::dkMessageBox; };
  // An answer of a standard dialog: Ok false cancels it; otherwise the value the user chose.
  struct Reply {
    bool Ok = true;
    WideString Text;                 // input box, file dialogs (the file name)
    std::vector<WideString> Files;   // file dialogs with several files
    TFontChoice Font;                // font dialog
    int32_t Color = 0;               // colour dialog
    std::function<void(TPrintChoice&)> Print;  // print dialog: what the user changes
  };
  int MessageBox(const WideString& text, const WideString& caption, uint32_t flags) override;
  bool FontDialog(TFontChoice& font) override;
  bool ColorDialog(int32_t& color) override;
  bool InputQuery(const WideString& caption, const WideString& prompt, WideString& value, bool password) override;
  bool OpenDialog(TFileChoice& choice) override;
  bool SaveDialog(TFileChoice& choice) override;
  // Records the printer shown and the page range as text ("<printer> 1-5").
  bool PrintDialog(TPrintChoice& choice) override;
  void MessageBeep(uint32_t type) override { beeps.push_back(type); }
  void QueueAnswer(int answer) { answers.push_back(answer); }
  void QueueReply(Reply reply) { replies.push_back(std::move(reply)); }
  std::vector<Shown> shown;
  std::deque<int> answers;
  std::deque<Reply> replies;
  std::vector<uint32_t> beeps;  // the icon type of each beep

 private:
  bool NextReply(Reply& reply);
  bool FileDialog(TFileChoice& choice, TDialogKind kind);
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
