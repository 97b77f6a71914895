#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "UiApplication.h"
#include "UiExtCtrls.h"
#include "UiFocus.h"
#include "UiForms.h"
#include "UiStdCtrls.h"

using namespace dozo;

namespace {

TEST(UiFocus, TheFocusedControlAndWhetherItIsATextBox) {
  EnsureUiApplication();
  TForm form;
  form.SetBounds(0, 0, 300, 200);
  auto* edit = new TEdit(&form);
  auto* memo = new TMemo(&form);
  auto* button = new TButton(&form);
  for (TWinControl* c : {static_cast<TWinControl*>(edit), static_cast<TWinControl*>(memo),
                         static_cast<TWinControl*>(button)})
    c->SetParent(&form);
  edit->SetBounds(8, 8, 100, 22);
  memo->SetBounds(8, 40, 100, 60);
  button->SetBounds(8, 120, 75, 25);
  form.Show();
  QApplication::setActiveWindow(form.Widget());
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
  struct Case {
    TWinControl* control;
    bool isEdit;
  } cases[] = {{edit, true}, {button, false}, {memo, true}};
  for (const Case& c : cases) {
    c.control->SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(FocusedControl(), c.control);
    EXPECT_EQ(FocusedControlIsEdit(), c.isEdit);
  }
  form.Hide();
  QApplication::processEvents();
}

}  // namespace
