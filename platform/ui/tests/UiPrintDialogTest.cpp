// Our print dialog driven with real events: the choice it returns, the range controls enabled
// only for a page range, and Cancel.
#include "UiPrintDialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "UiApplication.h"

namespace dozo {
namespace {

TPrintChoice Start() {
  TPrintChoice c;
  c.Printers = {u"Laser 5", u"Office Printer 2"};
  c.PrinterIndex = 0;
  c.MinPage = 1;
  c.MaxPage = 9;
  c.FromPage = 1;
  c.ToPage = 9;
  c.Copies = 1;
  return c;
}

TEST(PrintDialog, TheUserChoosesPrinterRangeCopiesAndOrientation) {
  EnsureUiApplication();
  TPrintDialogForm form(Start());
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_FALSE(form.From->isEnabled());
  form.Printer->setFocus();
  QTest::keyClick(form.Printer, Qt::Key_Down);
  QTest::mouseClick(form.Range, Qt::LeftButton);
  EXPECT_TRUE(form.From->isEnabled());
  form.From->selectAll();
  QTest::keyClicks(form.From, "3");
  form.To->selectAll();
  QTest::keyClicks(form.To, "5");
  form.Copies->selectAll();
  QTest::keyClicks(form.Copies, "2");
  QTest::mouseClick(form.Landscape, Qt::LeftButton);
  QTest::mouseClick(form.Buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  const TPrintChoice c = form.Choice();
  EXPECT_EQ(c.PrinterIndex, 1);
  EXPECT_FALSE(c.AllPages);
  EXPECT_EQ(c.FromPage, 3);
  EXPECT_EQ(c.ToPage, 5);
  EXPECT_EQ(c.Copies, 2);
  EXPECT_TRUE(c.Landscape);
}

TEST(PrintDialog, CancelRejects) {
  EnsureUiApplication();
  TPrintDialogForm form(Start());
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QTest::mouseClick(form.Buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_TRUE(form.Choice().AllPages);
}

}  // namespace
}  // namespace dozo
