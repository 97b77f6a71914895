#pragma once
// The window-control base that every window of the system derives from.
//
// TWinControl wraps a QWidget and turns Qt's events into window messages (UiTypes.h) that pass
// through one virtual WndProc, whose default handling calls handlers in the class library's
// shape (MouseDown, KeyDown, Resize, ...). A derived control overrides WndProc to answer a
// message itself (scroll bars, timers, dialog codes, its own posted messages) and calls the
// inherited WndProc for the rest; it overrides the handlers for input.
//
// TCustomControl adds painting: a per-control screen image (QImage, RGB32) that Qt's paint event
// copies to the window. Paint runs only for the invalidated parts; drawing on Canvas() outside a
// paint writes into the image and is copied to the window at the next paint event, so XOR lines,
// AND/OR masks and saved backgrounds stay exact. ScrollWindow shifts the image's pixels and
// invalidates only the uncovered strip.
//
// Every method runs on the main thread except PostMessage and SetInputBlocked.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "GuiCanvas.h"
#include "GuiFont.h"
#include "GuiRegion.h"
#include "RtlClasses.h"
#include "UiSystem.h"
#include "UiTypes.h"

class QEvent;
class QImage;
class QScrollBar;
class QWidget;

namespace dozo {

// A window's handle: a number that is never reused, so a message posted to a window that is
// gone is dropped instead of reaching another one.
using TWinHandle = uint64_t;

class TWinControl;
class TPopupMenu;

// How a child sits in its parent's client area: kept where it is, or stuck to a side (keeping its
// height or width) or filling what the others leave.
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
using enum TAlign;

using TNotifyEvent = std::function<void(TObject* sender)>;
using TMouseEvent = std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int32_t x, int32_t y)>;
using TKeyEvent = std::function<void(TObject* sender, uint16_t& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TObject* sender, char16_t& key)>;
using TMouseWheelEvent =
    std::function<void(TObject* sender, TShiftState shift, int32_t wheelDelta, TPoint mousePos, bool& handled)>;

class TWinControl : public TComponent {
  DOZO_CLASS(TWinControl, TComponent)
 public:
  explicit TWinControl(TComponent* owner = nullptr);
  ~TWinControl() override;

  // ---- window -------------------------------------------------------------------------------
  QWidget* Widget() const { return widget_; }
  TWinHandle Handle() const { return handle_; }
  // The control of a widget (the widget itself or the nearest ancestor that is one), or nullptr.
  static TWinControl* FromWidget(const QWidget* widget);
  // The live control with this handle, or nullptr. Main thread only.
  static TWinControl* FromHandle(TWinHandle handle);

  TWinControl* Parent() const { return parent_; }
  // Makes the control a child of parent (nullptr: a top-level window of its own). The child's
  // visibility and, with ParentFont, its font follow.
  void SetParent(TWinControl* parent);
  // Places the control into a window that is not a control (the host window of an embedded form).
  void SetParentWindow(QWidget* host);
  // The host window set by SetParentWindow (null when none, or once it is gone).
  QWidget* HostWindow() const { return hostWindow_; }
  // Puts the window above its siblings (it stays in its place among the aligned children).
  void BringToFront();
  int ControlCount() const { return static_cast<int>(children_.size()); }
  TWinControl* Controls(int index) const;
  // True when control is this one or lies inside it.
  bool ContainsControl(const TWinControl* control) const;

  // ---- geometry -------------------------------------------------------------------------------
  int32_t Left() const;
  int32_t Top() const;
  int32_t Width() const;
  int32_t Height() const;
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
  void SetWidth(int32_t w) { SetBounds(Left(), Top(), w, Height()); }
  void SetHeight(int32_t h) { SetBounds(Left(), Top(), Width(), h); }
  TRect BoundsRect() const { return Bounds(Left(), Top(), Width(), Height()); }
  // The client area: the window without the scroll bars that are shown.
  TRect ClientRect() const;
  int32_t ClientWidth() const { return ClientRect().Right; }
  int32_t ClientHeight() const { return ClientRect().Bottom; }
  TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;
  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);
  // Lays out the aligned children: first those at the top, then bottom, left, right, each in
  // child order, then the client ones in what is left of AdjustClientRect.
  void Realign();

  // ---- state ----------------------------------------------------------------------------------
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible and every parent up to the window visible.
  bool Showing() const;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  const TFont& Font() const { return font_; }
  void SetFont(const TFont& font) { font_.Assign(font); }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool value);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  const WideString& Text() const { return text_; }
  void SetText(const WideString& text);
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool value);
  bool CanFocus() const;
  bool Focused() const;
  void SetFocus();

  // The cursor shown over the control when WM_SETCURSOR is not answered otherwise.
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);
  // Shows a cursor at once (what a WM_SETCURSOR handler does before answering 1).
  void ShowCursorShape(TCursor cursor);
  const WideString& Hint() const { return hint_; }
  void SetHint(const WideString& hint) { hint_ = hint; }
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool value) { showHint_ = value; }
  // Shows text as the control's hint at once at a screen point (empty text hides the hint).
  void ActivateHint(const WideString& text, TPoint screenPos);

  // The mouse is captured from a press until the release; SetMouseCapture(true) captures it
  // without a press (only while the control is showing).
  bool MouseCapture() const;
  void SetMouseCapture(bool capture);

  // Input filter: while blocked, the user-input messages (IsUserInputMessage) are dropped before
  // they reach WndProc; painting, timers, sizing and other messages go on. Any thread.
  void SetInputBlocked(bool blocked) { inputBlocked_.store(blocked); }
  bool InputBlocked() const { return inputBlocked_.load(); }

  // ---- context menu ---------------------------------------------------------------------------
  // The menu that a right click, the menu key or Shift+F10 opens (WM_CONTEXTMENU); not owned,
  // forgotten when it is freed. A standard widget's own context menu gives way to it.
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* menu);

  // ---- messages -------------------------------------------------------------------------------
  // Sends a message at once through the input filter and WndProc and returns its result.
  intptr_t Perform(uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);
  void Perform(TMessage& message);
  // Queues a message for this window; it arrives later on the main thread through Qt's event
  // queue. Any thread. False when the window is gone.
  bool PostMessage(uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0) const;
  // Sends the message to every child control (and their children) until one answers non-zero.
  void Broadcast(TMessage& message);
  // Every message of the window that passes the input filter arrives here; the default handling
  // calls the handlers.
  virtual void WndProc(TMessage& message);

  // ---- timers ---------------------------------------------------------------------------------
  // Starts (or restarts) the timer with this id; each tick arrives as WM_TIMER with WParam = id.
  bool SetTimer(uint32_t id, uint32_t milliseconds);
  bool KillTimer(uint32_t id);
  bool HasTimer(uint32_t id) const { return timers_.count(id) != 0; }

  // ---- scroll bars ----------------------------------------------------------------------------
  // The window's own scroll bars. A bar shows when its style asks for it and its range is larger
  // than its page (or, with SIF_DISABLENOSCROLL, disabled when it is not). Using a bar sends
  // WM_HSCROLL / WM_VSCROLL with the scroll code in the low word of WParam and, for the thumb
  // codes, the 16-bit position in the high word; the control moves the thumb itself through
  // SetScrollInfo. A bar that appears or vanishes resizes the client area (WM_SIZE).
  TScrollStyle ScrollBars() const { return scrollStyle_; }
  void SetScrollBars(TScrollStyle style);
  // Returns the new position, kept within the range.
  int32_t SetScrollInfo(int bar, const TScrollInfo& info, bool redraw = true);
  bool GetScrollInfo(int bar, TScrollInfo& info) const;
  int32_t SetScrollPos(int bar, int32_t pos, bool redraw = true);
  int32_t GetScrollPos(int bar) const;
  bool ScrollBarShown(int bar) const;
  QScrollBar* ScrollBarWidget(int bar) const;

  // ---- painting -------------------------------------------------------------------------------
  virtual void Invalidate();
  virtual void InvalidateRect(const TRect& rect);
  // Paints what is invalid now instead of at the next pass of the event loop.
  void Update();
  void Repaint() { Invalidate(); Update(); }
  void Refresh() { Repaint(); }

  // ---- events ---------------------------------------------------------------------------------
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnClick, OnDblClick, OnEnter, OnExit, OnResize, OnMouseEnter, OnMouseLeave;
  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TMouseWheelEvent OnMouseWheel;

 protected:
  // Wraps a widget made by a derived class (a standard widget); nullptr makes the plain host
  // widget of a custom control. The control owns the widget.
  TWinControl(TComponent* owner, QWidget* widget);

  // ---- handlers (the default WndProc calls them) -----------------------------------------------
  virtual void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  virtual void MouseMove(TShiftState shift, int32_t x, int32_t y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  virtual void Click();
  virtual void DblClick();
  virtual void KeyDown(uint16_t& key, TShiftState shift);
  virtual void KeyUp(uint16_t& key, TShiftState shift);
  virtual void KeyPress(char16_t& key);
  // mousePos in screen coordinates; true when handled (the parent is not asked then).
  virtual bool DoMouseWheel(TShiftState shift, int32_t wheelDelta, TPoint mousePos);
  virtual void Resize();
  virtual void DoEnter();
  virtual void DoExit();
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual void FontChanged() {}
  virtual void ColorChanged() {}
  virtual void EnabledChanged() {}
  virtual void VisibleChanged() {}
  virtual void ShowingChanged() {}
  // Dispatches the messages that have handlers; the rest are ignored (Result stays 0).
  virtual void DefaultHandler(TMessage& message);
  // The menu a context request at a client point opens (nullptr: the parent is asked);
  // PopupMenu by default.
  virtual TPopupMenu* ContextMenuAt(TPoint client);
  // Where a context request from the keyboard opens its menu: the client area's origin.
  virtual TPoint KeyboardContextPoint();
  void Notification(TComponent* component, TOperation operation) override;

  // Qt events of the widget, before the default translation; true when consumed.
  virtual bool WidgetEvent(QEvent* event);
  // True for the layer's own host widget (a custom control): its input ends with the control.
  // A wrapped standard widget gets every event after the control's handlers, except a key the
  // handlers took (set to 0).
  bool PaintsItself() const { return !wrapped_; }
  virtual void ClientSizeChanged() {}
  // The part of the client area the aligned children share (a page control leaves out its tabs).
  virtual void AdjustClientRect(TRect& rect) {}

 private:
  friend class TControlEventFilter;
  struct ScrollBarState;
  void Init(QWidget* widget);
  bool TranslateEvent(QEvent* event);
  bool TranslateKey(QEvent* event, bool down);
  void SendMouse(uint32_t msg, TShiftState shift, TPoint client);
  void ApplyVisibility();
  void LayoutScrollBars();
  void UpdateScrollBarShown(int bar);
  void OnScrollBarAction(int bar, int action);
  void OnScrollBarReleased(int bar);
  void ParentFontChanged();
  void ParentRealign();

  QWidget* widget_ = nullptr;
  std::unique_ptr<class TControlEventFilter> filter_;
  TWinHandle handle_ = 0;
  TWinControl* parent_ = nullptr;
  QWidget* hostWindow_ = nullptr;
  std::vector<TWinControl*> children_;
  bool visible_ = true;
  bool enabled_ = true;
  bool tabStop_ = false;
  bool parentFont_ = true;
  bool showHint_ = false;
  bool clicked_ = false;
  bool pressed_ = false;
  bool inDestroy_ = false;
  bool wrapped_ = false;
  bool aligning_ = false;
  TAlign align_ = alNone;
  TFont font_;
  TColor color_ = clBtnFace;
  WideString text_;
  WideString hint_;
  TCursor cursor_ = crDefault;
  TPopupMenu* popupMenu_ = nullptr;
  int32_t wheelRest_ = 0;
  std::atomic<bool> inputBlocked_{false};
  std::map<uint32_t, int> timers_;  // id -> Qt timer id
  TScrollStyle scrollStyle_ = TScrollStyle::ssNone;
  std::unique_ptr<ScrollBarState> bars_[2];
};

// The control that holds the mouse capture (an explicit grab, else the one pressed), or nullptr.
TWinControl* GetCaptureControl();
// Sends WM_CANCELMODE to the capture control: its default handling releases the capture and
// forgets the press, so the release that follows is no click.
void CancelMouseCapture();
// Whether the process's hint windows cast a drop shadow (default true); off, every hint shown
// through ActivateHint is a window without one.
bool HintDropShadow();
void SetHintDropShadow(bool value);

class TCustomControl : public TWinControl {
  DOZO_CLASS(TCustomControl, TWinControl)
 public:
  explicit TCustomControl(TComponent* owner = nullptr);
  ~TCustomControl() override;

  // The window canvas. Inside Paint it is clipped to the region being painted; outside Paint it
  // draws straight into the screen image, which reaches the window at the next paint event.
  TCanvas& Canvas();
  // The pixels of the window's client area as they are (or will be at the next paint event) on
  // screen.
  const QImage& ScreenImage() const;
  // The region being painted, during Paint.
  const TRegion& PaintRegion() const { return paintRegion_; }
  bool InPaint() const { return inPaint_; }
  // The part of the client area waiting for Paint.
  const TRegion& InvalidRegion() const { return invalid_; }

  // Moves the pixels of scrollRect (the client area when nullptr) by (dx, dy), changing only
  // pixels inside clipRect (the client area when nullptr); the uncovered part is invalidated,
  // and so is invalid area moved along with the pixels.
  void ScrollWindow(int32_t dx, int32_t dy, const TRect* scrollRect = nullptr, const TRect* clipRect = nullptr);

  // An opaque control paints every pixel itself: the background is not erased before Paint.
  bool Opaque() const { return opaque_; }
  void SetOpaque(bool value) { opaque_ = value; }
  // A transparent control is erased with what its parent drew under it (when the parent is a
  // custom control), so it can paint only its visible parts.
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  // Whether a size change repaints the whole client area (the default) or only what is new.
  bool RedrawOnResize() const { return redrawOnResize_; }
  void SetRedrawOnResize(bool value) { redrawOnResize_ = value; }

  void Invalidate() override;
  void InvalidateRect(const TRect& rect) override;

  TNotifyEvent OnPaint;

 protected:
  virtual void Paint();
  // In Paint: the client area shows image, which has the client's size (other sizes are
  // drawn at (0, 0) as the canvas would). When the paint covers the whole client area the
  // image is shared rather than copied; drawing on the canvas later copies it first.
  void PaintWholeImage(const QImage& image);
  void DefaultHandler(TMessage& message) override;
  bool WidgetEvent(QEvent* event) override;
  void FontChanged() override;
  void ClientSizeChanged() override;

 private:
  void PaintHandler();
  std::unique_ptr<QImage> screen_;
  std::unique_ptr<TCanvas> canvas_;
  TRegion invalid_;
  TRegion paintRegion_;
  bool inPaint_ = false;
  bool opaque_ = false;
  bool transparent_ = false;
  bool redrawOnResize_ = true;
};

}  // namespace dozo
