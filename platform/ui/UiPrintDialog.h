#pragma once
// Our own print dialog: the printer, all pages or a page range, the copies and the orientation.
// The desktop dialog service shows it for IDialogService::PrintDialog.
#include <QDialog>

#include "RtlServices.h"

class QComboBox;
class QRadioButton;
class QSpinBox;
class QDialogButtonBox;

namespace dozo {

class TPrintDialogForm : public QDialog {
 public:
  TPrintDialogForm(const TPrintChoice& choice, QWidget* parent = nullptr);
  // The choice as the controls show it now.
  TPrintChoice Choice() const;
  QComboBox* Printer = nullptr;
  QRadioButton *All = nullptr, *Range = nullptr, *Portrait = nullptr, *Landscape = nullptr;
  QSpinBox *From = nullptr, *To = nullptr, *Copies = nullptr;
  QDialogButtonBox* Buttons = nullptr;

 private:
  TPrintChoice base_;
};

// Shows the form modally; true on OK with choice changed.
bool RunPrintDialog(TPrintChoice& choice, QWidget* parent);

}  // namespace dozo
