#pragma once
// Forms: top-level windows with a caption, a border style, modal showing with a modal result,
// closing with a close query, activation events, tool-window pop-ups, and a parent given by
// another form or by a host window. Also the screen's work area and the application's
// activation events.
#include <cstdint>
#include <functional>
#include <memory>

#include "UiControls.h"
#include "UiDialogs.h"

class QObject;
class QWidget;

namespace dozo {

class TMainMenu;

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using enum TFormBorderStyle;
enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using enum TCloseAction;
enum class TPosition { poDesigned, poScreenCenter, poOwnerFormCenter };

using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;

// The primary screen: its size and its work area (without the desktop's panels).
TRect ScreenRect();
TRect ScreenWorkArea();

class TForm : public TCustomControl {
  DOZO_CLASS(TForm, TCustomControl)
 public:
  explicit TForm(TComponent* owner = nullptr);
  ~TForm() override;

  const WideString& Caption() const { return Text(); }
  void SetCaption(const WideString& caption);
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle style);
  // A tool window has no task-bar entry; with bsNone it is a frameless pop-up.
  bool ToolWindow() const { return toolWindow_; }
  void SetToolWindow(bool value);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition p) { position_ = p; }
  void SetClientSize(int32_t width, int32_t height);

  // The main menu shown as a bar across the top of the client area; the aligned children share
  // what is below it.
  TMainMenu* Menu() const { return menu_; }
  void SetMenu(TMainMenu* menu);

  // The form this one stays above (its pop-up parent); nullptr: none.
  TForm* PopupParent() const { return popupParent_; }
  void SetPopupParent(TForm* parent);

  // Shows the form modally: the call returns when ModalResult becomes non-zero and the form
  // may close (close query, OnClose). Raises EInvalidOperation for a visible or modal form.
  TModalResult ShowModal();
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult r) { modalResult_ = r; }
  bool Modal() const { return modal_; }

  // Asks OnCloseQuery; when it may close, OnClose chooses the action (caHide by default):
  // hide, free later, minimise or nothing. A modal form ends its modal loop with mrCancel.
  void Close();
  // OnCloseQuery's answer (true when none is set).
  virtual bool CloseQuery();
  void BringToFront();
  // Makes the form a borderless child of that window (an embedding host's, UiWindowHandles.h)
  // at its current bounds; 0 makes it a window of its own again. EInvalidOperation for a
  // handle that finds no window. When the host window goes first the form is taken out of it,
  // hidden, and stays usable until it is freed; the handle then reads 0.
  void SetParentWindowHandle(intptr_t hostWindow);
  intptr_t ParentWindowHandle() const;
  // Makes the form the active window.
  void Activate();
  bool Active() const { return active_; }

  TNotifyEvent OnShow, OnHide, OnActivate, OnDeactivate, OnDestroy;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

 protected:
  void WndProc(TMessage& message) override;
  bool WidgetEvent(QEvent* event) override;
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoActivate();
  virtual void DoDeactivate();
  virtual void DoClose(TCloseAction& action);
  void ShowingChanged() override;
  void AdjustClientRect(TRect& rect) override;
  void Resize() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void ApplyWindowFlags();
  // What an owner-centred form is placed over: its pop-up parent's window, or the window the user
  // works in; nullptr: none (the screen).
  QWidget* OwnerWindow() const;
  void PlaceOnShow();
  bool CloseModal();

  TFormBorderStyle borderStyle_ = bsSizeable;
  bool toolWindow_ = false;
  TPosition position_ = TPosition::poDesigned;
  TForm* popupParent_ = nullptr;
  TMainMenu* menu_ = nullptr;
  TModalResult modalResult_ = mrNone;
  bool modal_ = false;
  bool active_ = false;
  bool shownOnce_ = false;
};

// The application's activation: OnActivate / OnDeactivate when the application as a whole
// becomes active or inactive; OnMinimize / OnRestore from ApplicationMinimize / Restore.
class TApplicationEvents : public TComponent {
  DOZO_CLASS(TApplicationEvents, TComponent)
 public:
  explicit TApplicationEvents(TComponent* owner = nullptr);
  ~TApplicationEvents() override;
  TNotifyEvent OnActivate, OnDeactivate, OnMinimize, OnRestore;
  // What the application's state changes send (tests call it to stand in for the desktop).
  static void Notify(int what);  // 0 deactivate, 1 activate, 2 minimize, 3 restore

 private:
  std::unique_ptr<QObject> connection_;
};

void ApplicationMinimize();
void ApplicationRestore();

// The window the user works in as a form comes up (an embedded form's host window, say): the
// active one; without a window manager to activate one, `preferred`'s window when shown, the one
// holding the focus, else the largest ordinary window shown. `except` never counts.
QWidget* WindowUserWorksIn(QWidget* preferred = nullptr, const QWidget* except = nullptr);

}  // namespace dozo
