#include "uDSAPreferences.h"

#include <QFontMetrics>
#include <algorithm>
#include <QString>
#include <QWidget>

#include "RtlNumbers.h"
#include "qelDictionary.h"

namespace dozo {

DOZO_CLASS_IMPL(TfrmDSAPreferences) {}

namespace {
constexpr int32_t kMaxCountDigits = 5;
}  // namespace

TfrmDSAPreferences::TfrmDSAPreferences(TComponent* owner, TDSaConsts* settings)
    : TForm(owner), settings_(settings ? settings : &DSaConsts()) {
  SetCaption(u"Preferences");
  SetBorderStyle(bsDialog);
  SetPosition(TPosition::poOwnerFormCenter);
  SetClientSize(438, 190);
  TFont font = Font();
  font.SetName(u"Microsoft Sans Serif");
  font.SetSize(8);
  SetFont(font);
  // Every control draws in the form's font, the one the number box's place is measured in.
  auto place = [font](TWinControl* c, TWinControl* parent, int x, int y, int w, int h) {
    c->SetParent(parent);
    c->SetFont(font);
    c->SetBounds(x, y, w, h);
  };
  chkShowFieldsnFormulae = new TCheckBox(this);
  chkShowFieldsnFormulae->SetCaption(u"Show Notes Fields && Formula");
  place(chkShowFieldsnFormulae, this, 12, 12, 300, 20);
  gbFields = new TPanel(this);
  gbFields->SetCaption(u"");
  place(gbFields, this, 12, 40, 414, 100);
  auto* title = new TLabel(this);
  title->SetCaption(u"Fields");
  place(title, gbFields, 8, 4, 100, 16);
  const WideString prefix = u"Show fields available in the first";
  rbLimitedFields = new TRadioButton(this);
  place(rbLimitedFields, gbFields, 8, 28, 398, 22);
  rbLimitedFields->SetChecked(true);
  EdtFieldCount = new TEdit(this);
  EdtFieldCount->SetEditText(u"100");
  EdtFieldCount->SetMaxLength(kMaxCountDigits);
  EdtFieldCount->SetEnabled(false);
  // The number box lies over blanks of the caption: after the indicator and the words before
  // them, as many blanks as cover it. Measured in the font the radio button is drawn in.
  const QFontMetrics metrics(rbLimitedFields->Widget()->font());
  const int32_t x = 8 + 22 + metrics.horizontalAdvance(QString::fromStdU16String(prefix + u" "));
  constexpr int32_t kBoxWidth = 44, kIndicator = 22;
  const int32_t blank = std::max(1, metrics.horizontalAdvance(QChar(u' ')));
  const WideString caption = prefix + WideString(size_t((kBoxWidth + 2 * blank + blank - 1) / blank) + 1, u' ') +
                             u"documents of the Notes View";
  rbLimitedFields->SetCaption(caption);
  place(EdtFieldCount, gbFields, x, 28, kBoxWidth, 21);
  // A font wider than the one the dialog was laid out in widens the dialog, never cuts the text.
  const int32_t need = kIndicator + metrics.horizontalAdvance(QString::fromStdU16String(caption)) + 4;
  const int32_t extra = std::max(0, need - rbLimitedFields->Width());
  if (extra > 0) {
    SetClientSize(ClientWidth() + extra, ClientHeight());
    gbFields->SetWidth(gbFields->Width() + extra);
    rbLimitedFields->SetWidth(need);
  }
  rbAllFields = new TRadioButton(this);
  rbAllFields->SetCaption(u"Show all fields available in the database");
  place(rbAllFields, gbFields, 8, 60, 398 + extra, 22);
  btnOk = new TButton(this);
  btnOk->SetCaption(u"OK");
  btnOk->SetDefault(true);
  btnOk->SetModalResult(mrOk);
  place(btnOk, this, 270 + extra, 154, 75, 25);
  btnCancel = new TButton(this);
  btnCancel->SetCaption(u"Cancel");
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(mrCancel);
  place(btnCancel, this, 351 + extra, 154, 75, 25);

  EdtFieldCount->OnKeyPress = [](TObject*, char16_t& key) {
    if (!((key >= u'0' && key <= u'9') || key == 8)) key = 0;
  };
  EdtFieldCount->OnChange = [this](TObject*) {
    if (EdtFieldCount->EditText().empty()) EdtFieldCount->SetEditText(u"0");
  };
  chkShowFieldsnFormulae->OnClick = [this](TObject*) { ApplyDependencies(); };
  rbLimitedFields->OnClick = [this](TObject*) {
    if (rbLimitedFields->Checked()) EdtFieldCount->SetEnabled(true);
  };
  rbAllFields->OnClick = [this](TObject*) {
    if (rbAllFields->Checked()) EdtFieldCount->SetEnabled(false);
  };

  chkShowFieldsnFormulae->SetChecked(settings_->ShowNotesFieldsAndFormulae);
  rbAllFields->SetChecked(settings_->AllFields);
  rbLimitedFields->SetChecked(settings_->LimitedFields);
  EdtFieldCount->SetEditText(IntToStrW(settings_->LimitedFieldCount));
  ApplyDependencies();
  TranslateComponent(this);
}

void TfrmDSAPreferences::ApplyDependencies() {
  const bool on = chkShowFieldsnFormulae->Checked();
  rbLimitedFields->SetEnabled(on);
  rbAllFields->SetEnabled(on);
  if (on && !rbLimitedFields->Checked() && !rbAllFields->Checked()) rbLimitedFields->SetChecked(true);
  EdtFieldCount->SetEnabled(on && rbLimitedFields->Checked());
}

void TfrmDSAPreferences::StoreSettings() {
  int32_t count = 0;
  if (!TryStrToInt(std::u16string_view(EdtFieldCount->EditText()), count)) count = 0;
  settings_->SetShowNotesFieldsAndFormulae(chkShowFieldsnFormulae->Checked());
  settings_->SetAllFields(rbAllFields->Checked());
  settings_->SetLimitedFields(rbLimitedFields->Checked());
  settings_->SetLimitedFieldCount(count);
}

bool TfrmDSAPreferences::Execute() {
  if (ShowModal() != mrOk) return false;
  StoreSettings();
  return true;
}

}  // namespace dozo
