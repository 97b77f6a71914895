#include "frmTopN.h"

#include "qelDictionary.h"

namespace dozo {

namespace {
WideString Tr(const WideString& text) { return TranslateText("TformTopN", text); }
}  // namespace

TobTopNSettings& TopNSettings() {
  static TobTopNSettings settings;
  return settings;
}

DOZO_CLASS_IMPL(TformTopN) {}

TformTopN::TformTopN(TComponent* owner) : TForm(owner) {
  SetCaption(Tr(u"Top-N"));
  SetBorderStyle(bsDialog);
  SetPosition(TPosition::poScreenCenter);
  SetClientSize(260, 128);
  TFont font;
  font.Assign(Font());
  font.SetName(u"Tahoma");
  SetFont(font);
  auto place = [&](TWinControl* c, int32_t x, int32_t y, int32_t w, int32_t h) {
    c->SetParent(this);
    c->SetBounds(x, y, w, h);
  };
  Label1 = new TLabel(this);
  Label1->SetCaption(Tr(u"Show"));
  place(Label1, 8, 12, 40, 16);
  ComboBox1 = new TComboBox(this);
  ComboBox1->SetStyle(TComboBoxStyle::csDropDownList);
  place(ComboBox1, 52, 8, 80, 21);
  btnOk = new TButton(this);
  btnOk->SetCaption(Tr(u"OK"));
  btnOk->SetDefault(true);
  btnOk->SetModalResult(mrOk);
  place(btnOk, 176, 8, 75, 25);
  btnCancel = new TButton(this);
  btnCancel->SetCaption(Tr(u"Cancel"));
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(mrCancel);
  place(btnCancel, 176, 40, 75, 25);
  ComboBox2 = new TComboBox(this);
  ComboBox2->SetStyle(TComboBoxStyle::csDropDownList);
  place(ComboBox2, 52, 72, 80, 21);
  SpinEdit1 = new TSpinEdit(this);
  SpinEdit1->SetRange(1, 9999999);
  SpinEdit1->SetValue(10);
  place(SpinEdit1, 52, 40, 80, 22);
  chbClearExiting = new TCheckBox(this);
  chbClearExiting->SetCaption(Tr(u"Apply this filter on the entire data"));
  chbClearExiting->SetEnabled(false);
  place(chbClearExiting, 8, 100, 244, 22);
  // Made in tab order.

  TobTopNSettings& s = TopNSettings();
  ComboBox1->AddItem(Tr(u"Top"));
  ComboBox1->AddItem(Tr(u"Bottom"));
  ComboBox2->AddItem(Tr(u"Items"));
  if (s.UnitMode == 2) ComboBox2->AddItem(Tr(u"Percent"));
  ComboBox1->SetItemIndex(0);
  ComboBox2->SetItemIndex(0);
  filter_ = std::make_unique<TobFilter>(this);
  ComboBox1->SetItemIndex(s.TopOrBottom >= 0 && s.TopOrBottom < ComboBox1->ItemCount() ? s.TopOrBottom : 0);
  SpinEdit1->SetValue(s.Count);
  ComboBox2->SetItemIndex(s.CountUnit >= 0 && s.CountUnit < ComboBox2->ItemCount() ? s.CountUnit : 0);
  if (s.ApplyToEntireData == 1) chbClearExiting->SetEnabled(true);
  s.ApplyToEntireData = 0;
  chbClearExiting->SetChecked(true);
  ComboBox1->OnChange = [this](TObject* sender) { ComboBox1Change(sender); };
  OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
}

TformTopN::~TformTopN() = default;

void TformTopN::FormCloseQuery(TObject*, bool& canClose) {
  if (ModalResult() == mrOk) {
    TobTopNSettings& s = TopNSettings();
    s.TopOrBottom = ComboBox1->ItemIndex();
    s.Count = SpinEdit1->Value();
    s.CountUnit = ComboBox2->ItemIndex();
    if (chbClearExiting->Checked()) s.ApplyToEntireData = 1;
  } else {
    SetModalResult(mrCancel);
  }
  canClose = true;
}

void TformTopN::ComboBox1Change(TObject*) { btnOk->SetEnabled(ComboBox1->ItemIndex() >= 0); }

}  // namespace dozo
