#include "UiPrintDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace dozo {
namespace {
QString PrintDialogText(const WideString& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

TPrintDialogForm::TPrintDialogForm(const TPrintChoice& choice, QWidget* parent) : QDialog(parent), base_(choice) {
  setWindowTitle(QStringLiteral("Print"));
  auto* layout = new QVBoxLayout(this);
  auto* printerRow = new QFormLayout;
  Printer = new QComboBox(this);
  for (const WideString& name : choice.Printers) Printer->addItem(PrintDialogText(name));
  if (choice.PrinterIndex >= 0 && choice.PrinterIndex < Printer->count()) Printer->setCurrentIndex(choice.PrinterIndex);
  printerRow->addRow(QStringLiteral("&Printer:"), Printer);
  layout->addLayout(printerRow);

  auto* range = new QGroupBox(QStringLiteral("Print range"), this);
  auto* rangeLayout = new QHBoxLayout(range);
  All = new QRadioButton(QStringLiteral("&All"), range);
  Range = new QRadioButton(QStringLiteral("Pa&ges"), range);
  const int maxPage = std::max(choice.MinPage, choice.MaxPage);
  From = new QSpinBox(range);
  To = new QSpinBox(range);
  for (QSpinBox* s : {From, To}) s->setRange(choice.MinPage, maxPage);
  From->setValue(std::clamp(choice.FromPage, choice.MinPage, maxPage));
  To->setValue(std::clamp(choice.ToPage, choice.MinPage, maxPage));
  (choice.AllPages ? All : Range)->setChecked(true);
  rangeLayout->addWidget(All);
  rangeLayout->addWidget(Range);
  rangeLayout->addWidget(new QLabel(QStringLiteral("from"), range));
  rangeLayout->addWidget(From);
  rangeLayout->addWidget(new QLabel(QStringLiteral("to"), range));
  rangeLayout->addWidget(To);
  layout->addWidget(range);
  auto syncRange = [this] {
    From->setEnabled(Range->isChecked());
    To->setEnabled(Range->isChecked());
  };
  connect(Range, &QRadioButton::toggled, this, syncRange);
  syncRange();

  auto* settings = new QGroupBox(QStringLiteral("Copies and orientation"), this);
  auto* settingsLayout = new QHBoxLayout(settings);
  Copies = new QSpinBox(settings);
  Copies->setRange(1, 999);
  Copies->setValue(std::clamp(choice.Copies, 1, 999));
  Portrait = new QRadioButton(QStringLiteral("P&ortrait"), settings);
  Landscape = new QRadioButton(QStringLiteral("&Landscape"), settings);
  (choice.Landscape ? Landscape : Portrait)->setChecked(true);
  settingsLayout->addWidget(new QLabel(QStringLiteral("Copies:"), settings));
  settingsLayout->addWidget(Copies);
  settingsLayout->addWidget(Portrait);
  settingsLayout->addWidget(Landscape);
  layout->addWidget(settings);

  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(Buttons);
}

TPrintChoice TPrintDialogForm::Choice() const {
  TPrintChoice c = base_;
  c.PrinterIndex = Printer->currentIndex();
  c.AllPages = All->isChecked();
  c.FromPage = std::min(From->value(), To->value());
  c.ToPage = std::max(From->value(), To->value());
  c.Copies = Copies->value();
  c.Landscape = Landscape->isChecked();
  return c;
}

bool RunPrintDialog(TPrintChoice& choice, QWidget* parent) {
  TPrintDialogForm form(choice, parent);
  if (form.exec() != QDialog::Accepted) return false;
  choice = form.Choice();
  return true;
}

}  // namespace dozo
