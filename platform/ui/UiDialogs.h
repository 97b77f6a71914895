#pragma once
// Message boxes and the standard dialogs in the class library's shape. Every one goes through
// the dialog service (Dialogs(), RtlServices.h), so tests and headless runs answer them with the
// recording double; InstallDesktopDialogs makes the service show real Qt dialogs.
#include <cstdint>
#include <vector>

#include "GuiFont.h"
#include "RtlClasses.h"
#include "RtlServices.h"

namespace dozo {

// Modal results, numbered as the class library numbered them (a form's ModalResult, a button's
// ModalResult, MessageDlg's answer).
using TModalResult = int32_t;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                       mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10, mrClose = 11;

// Makes Dialogs() show Qt's message boxes and dialogs (a desktop session). Main thread.
void InstallDesktopDialogs();

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum class TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore };
using TMsgDlgButtons = std::vector<TMsgDlgBtn>;
using enum TMsgDlgType;
using enum TMsgDlgBtn;

// A message box captioned caption (the type's title when empty: "Warning", "Error",
// "Information", "Confirm"). The buttons pick the nearest box the service knows (Yes/No/Cancel,
// Yes/No, OK/Cancel, Abort/Retry/Ignore, Retry/Cancel, OK). Returns the modal result.
TModalResult MessageDlg(const WideString& text, TMsgDlgType type, const TMsgDlgButtons& buttons,
                        const WideString& caption = {});
void ShowMessage(const WideString& text);
// The mb:: flags MessageDlg passes for a type and buttons.
uint32_t MessageDlgFlags(TMsgDlgType type, const TMsgDlgButtons& buttons);

// The input box: the default on Cancel.
WideString InputBox(const WideString& caption, const WideString& prompt, const WideString& def);
bool InputQuery(const WideString& caption, const WideString& prompt, WideString& value);

// "Text files|*.txt|All|*.*" as Qt writes filters: "Text files (*.txt);;All (*.*)".
WideString QtFileFilter(const WideString& filter);

enum class TFontDialogOption { fdEffects, fdNoSimulations, fdFixedPitchOnly };
enum class TFontDialogDevice { fdScreen, fdPrinter, fdBoth };

class TFontDialog : public TComponent {
  DOZO_CLASS(TFontDialog, TComponent)
 public:
  explicit TFontDialog(TComponent* owner = nullptr) : TComponent(owner) {}
  TFont& Font() { return font_; }
  std::vector<TFontDialogOption> Options{TFontDialogOption::fdEffects};
  TFontDialogDevice Device = TFontDialogDevice::fdScreen;
  int32_t HelpContext = 0;
  // True on OK, with Font holding the choice.
  bool Execute();

 private:
  TFont font_;
};

class TColorDialog : public TComponent {
  DOZO_CLASS(TColorDialog, TComponent)
 public:
  explicit TColorDialog(TComponent* owner = nullptr) : TComponent(owner) {}
  TColor Color = clBlack;
  bool Execute();
};

enum class TOpenOption { ofOverwritePrompt, ofFileMustExist, ofAllowMultiSelect, ofEnableSizing, ofPathMustExist };

class TOpenDialog : public TComponent {
  DOZO_CLASS(TOpenDialog, TComponent)
 public:
  explicit TOpenDialog(TComponent* owner = nullptr) : TComponent(owner) {}
  WideString FileName, Filter, DefaultExt, InitialDir, Title;
  int FilterIndex = 1;
  std::vector<TOpenOption> Options;
  std::vector<WideString> Files;
  virtual bool Execute();

 protected:
  bool Run(bool save);
  bool Has(TOpenOption o) const;
};

class TSaveDialog : public TOpenDialog {
  DOZO_CLASS(TSaveDialog, TOpenDialog)
 public:
  explicit TSaveDialog(TComponent* owner = nullptr) : TOpenDialog(owner) {}
  bool Execute() override;
};

}  // namespace dozo
