#include "uDSAViewProgress.h"

#include "RtlClasses.h"
#include "UiAnimate.h"
#include "UiStdCtrls.h"
#include "obDSAStatusBar.h"
#include "qelDictionary.h"
#include "uRudovididSplash.h"

namespace dozo {

namespace {

int32_t TextWidthIn(const TFont& font, const WideString& text) {
  TBitmap probe(1, 1);
  probe.Canvas().SetFont(font);
  return probe.Canvas().TextWidth(text);
}

}  // namespace

struct TDSAViewProgress::Watch {
  // Forgets a control the moment it is freed elsewhere: the panel and the animation live on the
  // status bar, which may go before the progress object does.
  class TFreeWatch : public TComponent {
   public:
    explicit TFreeWatch(TDSAViewProgress& progress) : progress_(progress) {}
    void Watch(TComponent* c) {
      if (c) c->FreeNotification(this);
    }

   protected:
    void Notification(TComponent* component, TOperation operation) override {
      TComponent::Notification(component, operation);
      if (operation != TOperation::opRemove) return;
      TDSAViewProgress& p = progress_;
      if (component == p.Panel) {
        // The panel's children go with it.
        p.Panel = nullptr;
        p.MessageLabel = nullptr;
        p.ProgressBar = nullptr;
        p.CancelButton = nullptr;
      }
      if (component == p.MessageLabel) p.MessageLabel = nullptr;
      if (component == p.ProgressBar) p.ProgressBar = nullptr;
      if (component == p.CancelButton) p.CancelButton = nullptr;
      if (component == p.Animation) p.Animation = nullptr;
      if (component == p.StatusBar) p.StatusBar = nullptr;
    }

   private:
    TDSAViewProgress& progress_;
  };

  explicit Watch(TDSAViewProgress& p) : watch(p) {}
  TFreeWatch watch;
};

TDSAViewProgress::TDSAViewProgress(TobDSAStatusBar* statusBar, TNotifyEvent onFinish)
    : StatusBar(statusBar), OnFinish(std::move(onFinish)), watch_(std::make_unique<Watch>(*this)) {
  watch_->watch.Watch(StatusBar);
}

TDSAViewProgress::~TDSAViewProgress() {
  if (StatusBar && StatusBar->Overlay == Panel) StatusBar->Overlay = nullptr;
  // The label, bar and button are the panel's children and go with it.
  delete Animation;
  delete Panel;
}

void TDSAViewProgress::Reset() { Running = true; }

void TDSAViewProgress::Show(bool keepHidden, bool withAnimation) {
  if (!keepHidden && Panel) Panel->Show();
  InStatusBar = true;
  if (!StatusBar) return;
  TobDSAStatusBar& bar = *StatusBar;
  const int32_t firstWidth = bar.PanelCount() > 0 ? bar.Panels(0).Width : 0;
  const int32_t secondWidth = bar.PanelCount() > 1 ? bar.Panels(1).Width : 0;
  // 1. The panel.
  if (!Panel) {
    Panel = new TPanel(nullptr);
    watch_->watch.Watch(Panel);
    Panel->SetBevelOuter(TBevelCut::bvNone);
    Panel->SetBorderWidth(0);
    Panel->SetCaption(WideString());
    TFont f;
    f.SetName(u"Arial Unicode MS");
    f.SetSize(9);
    f.SetStyle(TFontStyles(fsBold));
    Panel->SetFont(f);
  }
  Panel->SetAlign(alNone);
  Panel->SetBounds(firstWidth + bar.Left() + 1, 4, secondWidth, bar.Height() - 4);
  // 2. Its controls, and the animation on the bar.
  if (!CancelButton) {
    CancelButton = new TButton(Panel);
    CancelButton->SetParent(Panel);
    CancelButton->SetCaption(u"Cancel");
    CancelButton->SetVisible(false);
    watch_->watch.Watch(CancelButton);
  }
  if (!ProgressBar) {
    ProgressBar = new TProgressBar(Panel);
    ProgressBar->SetParent(Panel);
    watch_->watch.Watch(ProgressBar);
  }
  if (!MessageLabel) {
    MessageLabel = new TLabel(Panel);
    MessageLabel->SetParent(Panel);
    MessageLabel->SetFont(Panel->Font());  // the panel's bold text, given to the label itself
    watch_->watch.Watch(MessageLabel);
  }
  if (!Animation) {
    RegisterProgressClip();
    Animation = new TAnimate(&bar);
    Animation->SetParent(&bar);
    Animation->SetVisible(false);
    Animation->SetResName(kProgressClipName);
    watch_->watch.Watch(Animation);
  }
  // 3. The Cancel button at the panel's right end.
  CancelButton->SetCaption(u"Cancel");
  CancelButton->SetBounds(Panel->Width() - CancelButton->Width(), 1, CancelButton->Width(), 20);
  CancelButton->OnClick = [this](TObject*) { Cancel(); };
  if (withAnimation) {
    // 4. The animation at the right end of the second status panel, sized to its clip.
    Animation->AutoSize = true;
    Animation->SetBounds(Animation->Left(), 4, Animation->Width(), Panel->Height() - 2);
    Animation->SetResName(kProgressClipName);
    Animation->SetBounds(firstWidth + bar.Left() + secondWidth - Animation->Width(), 4, Animation->Width(),
                         Animation->Height());
    ProgressBar->SetVisible(false);
    Animation->SetVisible(true);
    Animation->SetActive(true);
    Animation->BringToFront();
  } else {
    // 5. The bar at the panel's right, the animation out of the way.
    ProgressBar->SetBounds(Panel->Width() - 90 - 10, 2, 90, Panel->Height() - 2);
    ProgressBar->SetRange(0, ProgressBar->Max());
    ProgressBar->SetVisible(true);
    Animation->SetActive(false);
    Animation->SetVisible(false);
  }
  // 6. The message at the panel's left, as wide as its text.
  MessageLabel->SetAlign(alNone);
  MessageLabel->SetBounds(4, 0, std::max(1, TextWidthIn(Panel->Font(), MessageLabel->Text())), Panel->Height());
  // 7. On the bar.
  Panel->SetParent(&bar);
  if (Animation->Visible()) Animation->BringToFront();
}

int32_t TDSAViewProgress::DoProgress(TObject*, const WideString&, int32_t percent, bool& Continue) {
  Continue = Running;
  if (StatusBar && StatusBar->PanelCount() > 0)
    StatusBar->SetPanelText(0, Utf8ToWide(std::to_string(percent)) + u"%");
  if (Panel) Panel->Show();
  if (OnProgress) OnProgress(nullptr);
  if (ProgressBar) ProgressBar->SetPosition(percent);
  if (!Continue) {
    if (Panel) Panel->Hide();
    if (StatusBar && StatusBar->PanelCount() > 1) StatusBar->SetPanelText(1, u" ");
  }
  return 0;
}

void TDSAViewProgress::ProgressProc(void* userData, const char* message, int32_t percent, bool& cont) {
  auto* self = static_cast<TDSAViewProgress*>(userData);
  if (!self) return;
  self->DoProgress(nullptr, message ? AnsiToWide(AnsiString(message)) : WideString(), percent, cont);
}

void TDSAViewProgress::HideAll() {
  if (Panel) Panel->Hide();
  if (Animation) {
    Animation->SetActive(false);
    Animation->Hide();
  }
  // Marked only: many progress steps in a row draw the bar once.
  if (StatusBar) StatusBar->Invalidate();
}

void TDSAViewProgress::Finish() {
  if (Panel) Panel->SetVisible(false);
  if (OnFinish) OnFinish(nullptr);
}

void TDSAViewProgress::Cancel() {
  Running = false;
  if (Panel) Panel->Hide();
}

void TDSAViewProgress::SetMessage(const WideString& text) {
  if (StatusBar) {
    StatusBar->SetStatusText(WideString());
    StatusBar->Overlay = Panel;
    if (Panel) Panel->FreeNotification(StatusBar);
  }
  if (!MessageLabel) return;
  MessageLabel->SetCaption(Translate(this, text));
  MessageLabel->SetBounds(MessageLabel->Left(), MessageLabel->Top(),
                          std::max(1, TextWidthIn(Panel ? Panel->Font() : MessageLabel->Font(), MessageLabel->Text())),
                          MessageLabel->Height());
}

}  // namespace dozo
