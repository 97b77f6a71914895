#pragma once
// The base of the small pop-up dialogs: a borderless tool window with a caption strip and a
// close image, a content panel for descendants, and an OK/Cancel strip. Shown modally, or as a
// drop-down that closes as soon as the user works elsewhere, except while an inner dialog it
// owns is showing. Also the standard font dialog as one call.
#include <memory>

#include "MorDialogSizeGrip.h"
#include "UiDialogs.h"
#include "UiExtCtrls.h"
#include "UiForms.h"
#include "UiStdCtrls.h"

namespace dozo {

// Where ShowAt centres the dialog instead of placing it.
constexpr int32_t kDefaultDialogPos = int32_t(0x80000001u);
// Room kept free below a placed dialog.
constexpr int32_t kDialogBottomMargin = 50;

// The index of the default printer, -1 when there is none; the application's start-up sets it.
extern int32_t DefaultPrinterIndex;

// True when wnd is component's own window or the window of a control it owns, at any depth
// (inner dialogs included, since they are owned components too).
bool OwnsWindow(const TComponent* component, TWinHandle wnd);

// Runs the font dialog over font; on OK a new font with the choice (the caller owns it), on
// Cancel nullptr.
std::unique_ptr<TFont> ExecuteFontDialog(TComponent* owner, const TFont& font);

class TobDialog : public TForm {
  DOZO_CLASS(TobDialog, TForm)
 public:
  explicit TobDialog(TComponent* owner = nullptr);
  ~TobDialog() override;

  TPanel* pnlCaption = nullptr;
  TImage* imgClose = nullptr;
  TPanel* pnlClient = nullptr;
  TPanel* pnlButtons = nullptr;
  TPanel* Panel1 = nullptr;
  TBitBtn* btnOk = nullptr;
  TBitBtn* btnCancel = nullptr;
  TApplicationEvents* ApplicationEvents = nullptr;

  TNotifyEvent OnOK;

  virtual void DoOK();
  virtual void SetTitle(const WideString& title);
  const WideString& Title() const { return title_; }
  // Places the dialog at pos (screen coordinates; kDefaultDialogPos in both centres it), kept on
  // the screen with kDialogBottomMargin free below, and shows it. Modal: true when closed with
  // OK. Not modal: returns false at once; the dialog closes when the user goes elsewhere.
  virtual bool ShowAt(TPoint& pos, bool modal);
  void CancelClick(TObject* sender);
  bool IsModalShow() const { return modalFlag_; }
  // The window of an owned inner dialog being shown, 0 when none.
  TWinHandle ChildDialog() const { return childDialog_; }

  // Sets the border style and adds or removes the size grip to match (it exists only with a
  // sizeable border).
  void SetBorderStyle(TFormBorderStyle style);
  TSizeGrip* SizeGrip() const { return sizeGrip_; }

 protected:
  void WndProc(TMessage& message) override;
  void DoShow() override;
  void DoHide() override;
  void Resize() override;

 private:
  void FormDeactivate(TObject* sender);
  void ApplicationEventsActivate(TObject* sender);
  void CheckDeactivation(TWinHandle wnd);
  void UpdateSizeGrip();
  void PaintTitle(TObject* sender);

  TSizeGrip* sizeGrip_ = nullptr;
  TWinHandle childDialog_ = 0;
  bool modalFlag_ = false;
  WideString title_;
};

}  // namespace dozo
