#include "EditMsg.h"

#include "RtlThread.h"
#include "UiApplication.h"
#include "qelDictionary.h"

namespace dozo {

DOZO_CLASS_IMPL(TdlEditMsg) {}

namespace {
// The box was laid out at 120 pixels per inch; the screen has 96.
int32_t Designed(int32_t v) { return ZoomValue(v, 80); }

std::vector<WideString> SplitLines(const WideString& text) {
  std::vector<WideString> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}
}  // namespace

TdlEditMsg::TdlEditMsg(TComponent* owner) : TForm(owner) {
  SetBorderStyle(bsDialog);
  SetColor(clBtnFace);
  TFont f = Font();
  f.SetName(u"Tahoma");
  f.SetHeight(Designed(-14));
  SetFont(f);
  SetPosition(TPosition::poScreenCenter);
  SetClientSize(Designed(408), Designed(139));

  btnOK = new TButton(this);
  btnOK->SetParent(this);
  btnOK->SetCaption(u"OK");
  btnOK->SetDefault(true);
  btnOK->SetCancel(true);
  btnOK->SetModalResult(mrOk);
  btnOK->SetBounds(Designed(299), Designed(101), Designed(99), Designed(32));

  Memo1 = new TMemo(this);
  Memo1->SetParent(this);
  Memo1->SetBounds(Designed(9), Designed(10), Designed(387), Designed(76));
  Memo1->SetColor(clBtnFace);
  Memo1->SetReadOnly(true);

  Timer1 = new TTimer(this);
  Timer1->SetInterval(kEditMsgTimeout);
  Timer1->SetOnTimer([this](TObject* s) { Timer1Timer(s); });
  FormCreate(this);
}

void TdlEditMsg::FormCreate(TObject*) { TranslateComponent(this); }

void TdlEditMsg::Timer1Timer(TObject*) { Close(); }

void ShowMemoMessage(const WideString& caption, const WideString& text) {
  const TCursor saved = ScreenCursor();
  SetScreenCursor(crDefault);
  try {
    auto form = std::make_unique<TdlEditMsg>(nullptr);
    form->SetCaption(caption);
    form->Memo1->SetLines(SplitLines(text));
    form->ShowModal();
  } catch (...) {
    SetScreenCursor(saved);
    ProcessMessages();
    throw;
  }
  SetScreenCursor(saved);
  ProcessMessages();
}

}  // namespace dozo
