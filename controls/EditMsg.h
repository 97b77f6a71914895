#pragma once
// A modal box that shows a longer message in a read-only memo and closes by itself after 20 s.
#include "UiExtCtrls.h"
#include "UiForms.h"
#include "UiStdCtrls.h"
#include "UiTimer.h"

namespace dozo {

constexpr uint32_t kEditMsgTimeout = 20000;

class TdlEditMsg : public TForm {
  DOZO_CLASS(TdlEditMsg, TForm)
 public:
  explicit TdlEditMsg(TComponent* owner = nullptr);
  TButton* btnOK = nullptr;
  TMemo* Memo1 = nullptr;
  TTimer* Timer1 = nullptr;
  void FormCreate(TObject* sender);
  void Timer1Timer(TObject* sender);
};

// Shows text (line breaks make lines) under caption modally; the screen cursor is the default
// one meanwhile and is restored afterwards, also when showing fails.
void ShowMemoMessage(const WideString& caption, const WideString& text);

}  // namespace dozo
