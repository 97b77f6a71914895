#pragma once
// The "Preferences" dialog over the field-list settings: whether the fields and formulae page
// shows, and how many documents the field list is gathered from.
#include "UiForms.h"
#include "UiStdCtrls.h"
#include "uDSAConsts.h"

namespace dozo {

class TfrmDSAPreferences : public TForm {
  DOZO_CLASS(TfrmDSAPreferences, TForm)
 public:
  // The controls take the settings' values (DSaConsts() when settings is nullptr).
  explicit TfrmDSAPreferences(TComponent* owner = nullptr, TDSaConsts* settings = nullptr);

  TCheckBox* chkShowFieldsnFormulae;
  TPanel* gbFields;
  TRadioButton* rbLimitedFields;
  TEdit* EdtFieldCount;
  TRadioButton* rbAllFields;
  TButton* btnOk;
  TButton* btnCancel;

  // Radio buttons follow the check box; the number box needs both the check box and the
  // limited option.
  void ApplyDependencies();
  // The settings' setters in their order, the count as typed (an empty box is 0).
  void StoreSettings();
  // Modal; on OK the settings are stored. True after OK.
  bool Execute();

 private:
  TDSaConsts* settings_;
};

}  // namespace dozo
