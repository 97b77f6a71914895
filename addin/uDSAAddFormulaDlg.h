#pragma once
// The formula dialog (adding and editing a formula column: its name, the view side and the
// client formula) and the syntax check over the client's formula compiler that the dialog and
// the frame use.
#include <cstdint>

#include "RtlStrings.h"
#include "UiExtCtrls.h"
#include "UiForms.h"
#include "UiStdCtrls.h"

namespace dozo {

// True when the formula has an error (or could not be checked); message then holds the
// compiler's text and errorOffset/errorLength the faulty token's byte offset and length in the
// formula's client text. False with "Formula syntax check is OK." otherwise. A formula longer
// than the compiler takes (65,535 bytes of client text) is an error, never compiled cut short.
bool CheckFormulaSyntax(const WideString& formula, uint16_t& errorOffset, uint16_t& errorLength, WideString& message);

class TuDSAAddFormulaDlg : public TForm {
  DOZO_CLASS(TuDSAAddFormulaDlg, TForm)
 public:
  explicit TuDSAAddFormulaDlg(TComponent* owner = nullptr);

  TLabel* Label1 = nullptr;
  TEdit* edtCaption = nullptr;
  TLabel* Label6 = nullptr;
  TComboBox* cbLinkViewType = nullptr;  // 0 base view, 1 linked view
  TLabel* Label2 = nullptr;
  TMemo* edtFormula = nullptr;
  TButton* btnCheckSyntax = nullptr;
  TButton* btnOk = nullptr;
  TButton* CancelBtn = nullptr;

  // OK and Check Syntax are enabled exactly when the name and the formula are both non-empty.
  void UpdateButtons();
  // The Check Syntax button: the result in a warning box; after an error the whole formula is
  // selected and focused.
  void CheckSyntaxClick();
};

}  // namespace dozo
