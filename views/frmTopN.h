#pragma once
// The Top-N dialog: top or bottom N items (or N percent) of a column. The caller fills the
// shared settings from the column, shows the dialog and applies the filter from the settings
// afterwards; the dialog only edits the settings.
#include <cstdint>
#include <memory>

#include "OB_Filter.h"
#include "UiForms.h"
#include "UiSpin.h"
#include "UiStdCtrls.h"

namespace dozo {

// The settings the caller and the dialog share (one set per process, main thread only).
struct TobTopNSettings {
  int32_t UnitMode = 0;           // 2 offers "Percent" besides "Items"
  int32_t TopOrBottom = 0;        // 0 top, 1 bottom
  int32_t Count = 10;             // N
  int32_t CountUnit = 0;          // 0 items, 1 percent
  int32_t ApplyToEntireData = 0;  // in: 1 when the column has a Top-N filter; out: 1 to apply it to all data
};
TobTopNSettings& TopNSettings();

class TformTopN : public TForm {
  DOZO_CLASS(TformTopN, TForm)
 public:
  // Reads the shared settings into the controls.
  explicit TformTopN(TComponent* owner = nullptr);
  ~TformTopN() override;

  TLabel* Label1;
  TComboBox* ComboBox1;
  TButton* btnOk;
  TButton* btnCancel;
  TComboBox* ComboBox2;
  TSpinEdit* SpinEdit1;
  TCheckBox* chbClearExiting;
  TobFilter& Filter() { return *filter_; }

  // OK writes the controls back into the shared settings; any other close is a Cancel.
  void FormCloseQuery(TObject* sender, bool& canClose);
  void ComboBox1Change(TObject* sender);

 private:
  std::unique_ptr<TobFilter> filter_;
};

}  // namespace dozo
