// The printing progress and abort box.
#include "AbortPrintBox.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "RtlNumbers.h"
#include "UiKeys.h"

namespace dozo {
namespace {

struct TBoxState {
  TAbortPrintForm* box = nullptr;
  QPointer<QWidget> previous;  // the window that was active before the box came up
  QPointer<QWidget> focus;     // and the control that had the focus
};
TBoxState& State() {
  static TBoxState state;
  return state;
}

TLabel* CenteredLabel(TWinControl* parent, int32_t top, const WideString& fontName) {
  auto* l = new TLabel(parent);
  l->SetParent(parent);
  l->SetBounds(4, top, parent->Width() - 8, 16);
  l->SetAlignment(TAlignment::taCenter);
  if (!fontName.empty()) {
    TFont f;
    f.Assign(l->Font());
    f.SetName(fontName);
    l->SetFont(f);
  }
  return l;
}

// The engine's calls per job, translated to the box.
class TAbortBoxProgress : public IPrintProgress {
 public:
  void Start(const WideString& docName, TobgPrinter& engine, int32_t pageCount) override {
    TAbortPrintForm* box = ShowAbortBox(nullptr, docName, &engine);
    box->Current = 0;
    box->SetPageCount(pageCount);
    box->Step(-pageCount);
    box->ShowDelayed();
    started_ = true;
  }
  void Step(int32_t pagesDone) override {
    if (TAbortPrintForm* box = AbortBox()) {
      box->Step(1);
      box->SetProgress(pagesDone);
    }
  }
  void JobEnded() override {
    if (TAbortPrintForm* box = AbortBox()) box->Step(1000);
  }
  void Close() override {
    if (started_) CloseAbortBox();
    started_ = false;
  }
  ~TAbortBoxProgress() override { Close(); }

 private:
  bool started_ = false;
};

}  // namespace

DOZO_CLASS_IMPL(TAbortPrintForm) {}

TAbortPrintForm::TAbortPrintForm(TComponent* owner, TobgPrinter* engine) : TForm(owner), Printer(engine) {
  SetCaption(u"Printing");
  SetBorderStyle(bsDialog);
  SetPosition(TPosition::poOwnerFormCenter);
  TFont f;
  f.Assign(Font());
  f.SetName(u"Tahoma");
  SetFont(f);
  SetBounds(0, 0, kWidth, kHeight);
  // Not resizable: the window keeps its size whatever the frame offers.
  Widget()->setFixedSize(kWidth, kHeight);
  auto* panel = new TPanel(this);
  panel->SetParent(this);
  panel->SetBevelOuter(TBevelCut::bvLowered);
  panel->SetBounds(8, 8, kWidth - 16, 128);
  TitleLabel = CenteredLabel(panel, 8, u"Arial");
  PrinterLabel = CenteredLabel(panel, 26, u"Arial");
  PortLabel = CenteredLabel(panel, 44, u"Arial");
  auto* separator = new TPanel(panel);
  separator->SetParent(panel);
  separator->SetBevelOuter(TBevelCut::bvLowered);
  separator->SetBounds(8, 66, panel->Width() - 16, 2);
  PageLabel = CenteredLabel(panel, 76, u"");
  Gauge = new TProgressBar(panel);
  Gauge->SetParent(panel);
  Gauge->SetBounds(8, 102, panel->Width() - 16, 16);
  Gauge->SetRange(0, 0);
  AbortButton = new TButton(this);
  AbortButton->SetParent(this);
  AbortButton->SetCaption(u"&Abort");
  AbortButton->SetBounds((kWidth - 75) / 2, 148, 75, 25);
  AbortButton->SetDefault(true);
  AbortButton->SetCancel(true);
  AbortButton->SetTabStop(true);
  AbortButton->OnClick = [this](TObject*) { Abort(); };
  // Esc on the focused button aborts as well (Enter is the button's own click).
  AbortButton->OnKeyDown = [this](TObject*, uint16_t& key, TShiftState) {
    if (key == vk::ESCAPE) {
      key = 0;
      Abort();
    }
  };
  Timer = new TTimer(this);
  Timer->SetEnabled(false);
  Timer->SetInterval(50);
  Timer->SetOnTimer([this](TObject*) {
    Timer->SetEnabled(false);
    Show();
    AbortButton->SetFocus();
    Repaint();
  });
}

void TAbortPrintForm::Start(const WideString& title) {
  TitleLabel->SetCaption(title);
  const WideString name = Printer ? AnsiToWide(Printer->PrinterName()) : WideString();
  WideString printer = u"on the " + name;
  if (printer.find(u"Printer") == WideString::npos) printer += u" Printer";
  PrinterLabel->SetCaption(printer);
  PortLabel->SetCaption(u"connected to " + (Printer ? AnsiToWide(Printer->PortName()) : WideString()));
  PageLabel->SetCaption(u"");
  ++ShowCount;
  Current = 0;
  Total = 0;
}

void TAbortPrintForm::SetPageCount(int32_t pages) {
  if (pages != GaugeMax) {
    GaugeMax = pages;
    Gauge->SetRange(0, pages);
  }
}

void TAbortPrintForm::SetProgress(int32_t pages) { Gauge->SetPosition(pages); }

void TAbortPrintForm::Step(int32_t a) {
  if (a == 0) {
    Abort();
    return;
  }
  if (a < 0) Total = -a;
  if (a == 1000) Current = Total;
  WideString text;
  if (Current < Total) {
    ++Current;
    if (Total > 9998)
      text = u"Page " + IntToStrW(Current);
    else if (Total == 1)
      text = u"Printing document";
    else
      text = u"Page " + IntToStrW(Current) + u" of " + IntToStrW(Total);
  } else {
    if (Total < Current) --Current;
    text = u"End of Printing. (please wait...)";
  }
  ShowPageLabel(text);
}

void TAbortPrintForm::Abort() {
  if (!Printer || !Printer->Printing || Printer->Aborted) return;
  ShowPageLabel(u"Abort printing, wait...");
  Printer->AbortPrinting();
}

void TAbortPrintForm::ShowDelayed() { Timer->SetEnabled(true); }

bool TAbortPrintForm::CloseQuery() {
  if (Printer && Printer->Printing && !Printer->Aborted) return false;
  return TForm::CloseQuery();
}

void TAbortPrintForm::ShowPageLabel(const WideString& text) {
  PageLabel->SetCaption(text);
  PageLabel->Repaint();
}

TAbortPrintForm* ShowAbortBox(TComponent* owner, const WideString& title, TobgPrinter* engine) {
  TBoxState& s = State();
  if (!s.box) {
    s.previous = QApplication::activeWindow();
    s.focus = QApplication::focusWidget();
    s.box = new TAbortPrintForm(owner, engine);
    // While the box exists the other windows of the task take no input.
    s.box->Widget()->setWindowModality(Qt::ApplicationModal);
  }
  s.box->Start(title);
  return s.box;
}

void CloseAbortBox() {
  TBoxState& s = State();
  if (!s.box) return;
  if (--s.box->ShowCount > 0) return;
  TAbortPrintForm* box = s.box;
  s.box = nullptr;
  box->Hide();
  delete box;
  if (QWidget* w = s.previous.data()) w->activateWindow();
  // The keys go where they went before, also where activating a window does not move the focus.
  if (QWidget* f = s.focus.data()) f->setFocus(Qt::OtherFocusReason);
  s.previous = nullptr;
  s.focus = nullptr;
}

TAbortPrintForm* AbortBox() { return State().box; }

void StartupAbortPrintBox() {
  SetPrintProgressClass([] { return std::make_unique<TAbortBoxProgress>(); });
}

}  // namespace dozo
