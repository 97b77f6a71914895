#include "obNewTabDlg.h"

#include "UiExtCtrls.h"
#include "UiStdCtrls.h"
#include "qelDictionary.h"

namespace dozo {
namespace {
WideString DlgText(const WideString& t) { return TranslateText("TobNewTabDlg", t); }
bool ShowModalCentred(TobDialog& d) {
  TPoint pos{kDefaultDialogPos, kDefaultDialogPos};
  return d.ShowAt(pos, true);
}
}  // namespace

DOZO_CLASS_IMPL(TobNewTabDlg) {}

TobNewTabDlg::TobNewTabDlg(TComponent* owner) : TobDialog(owner) {
  SetTitle(DlgText(u"Create Chart/Pivot Table"));
  SetBounds(0, 0, 300, 160);
  cbKind = new TComboBox(this);
  cbKind->SetParent(pnlClient);
  cbKind->SetStyle(TComboBoxStyle::csDropDownList);
  cbKind->SetBounds(10, 10, 200, 21);
  for (const char16_t* t : {u"Pivot Table", u"Chart", u"Tiled View", u"Flash Chart"}) cbKind->AddItem(DlgText(t));
  cbKind->SetItemIndex(0);
  chkFiltered = new TCheckBox(this);
  chkFiltered->SetParent(pnlClient);
  chkFiltered->SetText(DlgText(u"Filtered rows only"));
  chkFiltered->SetBounds(10, 40, 200, 17);
  chkDrillDown = new TCheckBox(this);
  chkDrillDown->SetParent(pnlClient);
  chkDrillDown->SetText(DlgText(u"Drill-down view"));
  chkDrillDown->SetBounds(10, 62, 200, 17);
}

bool TobNewTabDlg::Execute(bool allowDrillDown, TobNewTabChoice& choice) {
  chkDrillDown->SetEnabled(allowDrillDown);
  if (!allowDrillDown) chkDrillDown->SetChecked(false);
  const bool ok = ShowDialog ? ShowDialog(*this) : ShowModalCentred(*this);
  if (!ok) return false;
  const int i = cbKind->ItemIndex();
  choice.Kind = kKinds[i >= 0 && i < 4 ? i : 0];
  choice.FilteredOnly = chkFiltered->Checked();
  choice.DrillDown = allowDrillDown && chkDrillDown->Checked();
  return true;
}

DOZO_CLASS_IMPL(TWarningBox) {}

const WideString& TWarningBox::PoorlyFormattedNote() {
  static const WideString t = u"The data file was poorly formatted. Open the details to see what was found.";
  return t;
}
const WideString& TWarningBox::DetailsNote() {
  static const WideString t = u"Open the details to see the warnings about this document.";
  return t;
}

TWarningBox::TWarningBox(TComponent* owner) : TobDialog(owner) {
  SetTitle(DlgText(u"Warning"));
  SetBounds(0, 0, 420, 260);
  note_ = new TLabel(this);
  note_->SetParent(pnlClient);
  note_->SetWordWrap(true);
  note_->SetBounds(10, 8, 390, 34);
  memo_ = new TMemo(this);
  memo_->SetParent(pnlClient);
  memo_->SetBounds(10, 46, 390, 150);
  memo_->SetReadOnly(true);
}

WideString TWarningBox::Note() const { return note_->Text(); }
WideString TWarningBox::Details() const { return memo_->MemoText(); }

void TWarningBox::Show(bool poorlyFormatted, const WideString& details) {
  note_->SetText(DlgText(poorlyFormatted ? PoorlyFormattedNote() : DetailsNote()));
  memo_->SetText(details);
  if (ShowDialog) ShowDialog(*this);
  else ShowModalCentred(*this);
}

}  // namespace dozo
