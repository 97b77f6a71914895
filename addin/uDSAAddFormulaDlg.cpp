#include "uDSAAddFormulaDlg.h"

#include <limits>

#include "Class_LotusNotes.h"
#include "NotesApi.h"
#include "Util_LnApiErr.h"
#include "qelDictionary.h"
#include "uCoreCommonConsts.h"

namespace dozo {

DOZO_CLASS_IMPL(TuDSAAddFormulaDlg) {}

namespace {

constexpr size_t kMaxFormulaBytes = std::numeric_limits<uint16_t>::max();

void Warn(const WideString& text) {
  if (TCoreCommonConsts* c = gCCC()) c->ShowMessageBox(text, 1);
}

}  // namespace

bool CheckFormulaSyntax(const WideString& formula, uint16_t& errorOffset, uint16_t& errorLength, WideString& message) {
  try {
    const AnsiString text = WideToLMBCS(formula);
    if (text.size() > kMaxFormulaBytes) {
      message = u"The formula is too long: its text has more than 65,535 bytes.";
      return true;
    }
    FORMULAHANDLE compiled = NULLHANDLE;
    uint16_t formulaLength = 0, line = 0, column = 0, offset = 0, length = 0;
    STATUS compileError = 0;
    const STATUS status = NSFFormulaCompile(nullptr, 0, text.data(), uint16_t(text.size()), &compiled, &formulaLength,
                                            &compileError, &line, &column, &offset, &length);
    try {
      CheckNotesStatus(status);
    } catch (const ELotusNotes& e) {
      if (compiled) OSMemFree(compiled);
      errorOffset = offset;
      errorLength = length;
      char buffer[254] = {};
      const uint16_t n = OSLoadString(0, compileError ? compileError : status, buffer, sizeof buffer);
      message = LMBCSBufToWide(buffer, n);
      // A failure without a text of its own keeps the status check's message.
      if (message.empty()) message = e.Message();
      return true;
    }
    if (compiled) OSMemFree(compiled);
    message = u"Formula syntax check is OK.";
    return false;
  } catch (const Exception& e) {
    // The check could not run: the formula is not known to be valid.
    message = e.Message();
    return true;
  }
}

TuDSAAddFormulaDlg::TuDSAAddFormulaDlg(TComponent* owner) : TForm(owner) {
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poOwnerFormCenter);
  SetClientSize(420, 300);
  TFont arial;
  arial.SetName(u"Arial");
  TFont unicode;
  unicode.SetName(u"Arial Unicode MS");

  Label1 = new TLabel(this);
  Label1->SetParent(this);
  Label1->SetBounds(12, 12, 120, 16);
  Label1->SetCaption(u"Name");
  Label1->SetFont(arial);
  edtCaption = new TEdit(this);
  edtCaption->SetParent(this);
  edtCaption->SetBounds(12, 30, 240, 22);
  edtCaption->SetFont(unicode);
  edtCaption->OnChange = [this](TObject*) { UpdateButtons(); };

  Label6 = new TLabel(this);
  Label6->SetParent(this);
  Label6->SetBounds(264, 12, 140, 16);
  Label6->SetCaption(u"View Type");
  cbLinkViewType = new TComboBox(this);
  cbLinkViewType->SetParent(this);
  cbLinkViewType->SetBounds(264, 30, 144, 22);
  cbLinkViewType->SetStyle(TComboBoxStyle::csDropDownList);
  cbLinkViewType->AddItem(u"Base View");
  cbLinkViewType->AddItem(u"Linked View");
  cbLinkViewType->SetItemIndex(0);
  cbLinkViewType->SetEnabled(false);

  Label2 = new TLabel(this);
  Label2->SetParent(this);
  Label2->SetBounds(12, 60, 120, 16);
  Label2->SetCaption(u"Formula");
  Label2->SetFont(arial);
  edtFormula = new TMemo(this);
  edtFormula->SetParent(this);
  edtFormula->SetBounds(12, 78, 396, 170);
  edtFormula->SetFont(unicode);
  edtFormula->OnChange = [this](TObject*) { UpdateButtons(); };

  btnCheckSyntax = new TButton(this);
  btnCheckSyntax->SetParent(this);
  btnCheckSyntax->SetBounds(12, 262, 100, 26);
  btnCheckSyntax->SetCaption(u"Check Syntax");
  btnCheckSyntax->SetFont(arial);
  btnCheckSyntax->SetEnabled(false);
  btnCheckSyntax->OnClick = [this](TObject*) { CheckSyntaxClick(); };

  btnOk = new TButton(this);
  btnOk->SetParent(this);
  btnOk->SetBounds(226, 262, 88, 26);
  btnOk->SetCaption(u"OK");
  btnOk->SetFont(arial);
  btnOk->SetEnabled(false);
  btnOk->SetModalResult(mrOk);
  btnOk->SetDefault(true);

  CancelBtn = new TButton(this);
  CancelBtn->SetParent(this);
  CancelBtn->SetBounds(320, 262, 88, 26);
  CancelBtn->SetCaption(u"Cancel");
  CancelBtn->SetFont(arial);
  CancelBtn->SetModalResult(mrCancel);
  CancelBtn->SetCancel(true);

  TranslateComponent(this);
}

void TuDSAAddFormulaDlg::UpdateButtons() {
  const bool ready = !edtCaption->EditText().empty() && !edtFormula->MemoText().empty();
  btnOk->SetEnabled(ready);
  btnCheckSyntax->SetEnabled(ready);
}

void TuDSAAddFormulaDlg::CheckSyntaxClick() {
  const WideString formula = edtFormula->MemoText();
  if (formula.empty()) return;
  uint16_t offset = 0, length = 0;
  WideString message;
  if (CheckFormulaSyntax(formula, offset, length, message)) {
    Warn(message);
    edtFormula->SelectAll();
    if (edtFormula->CanFocus()) edtFormula->SetFocus();
  } else {
    Warn(u"Check Syntax successful");
  }
}

}  // namespace dozo
