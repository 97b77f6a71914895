#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include "ControlsTestSupport.h"
#include "OBFlatStyle.h"
#include "UiApplication.h"
#include "UiForms.h"
#include "UiStdCtrls.h"

using namespace dozo;

namespace {
struct TScene {
  TForm form;
  TPanel* panel;
  TEdit* edit;
  TCheckBox* check;
  TButton* button;
  TEdit* kept;
  TScene() {
    form.SetBounds(0, 0, 220, 140);
    panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, 220, 140);
    edit = new TEdit(&form);
    edit->SetParent(panel);
    edit->SetBounds(10, 10, 120, 22);
    edit->SetText(u"Flat");
    check = new TCheckBox(&form);
    check->SetParent(panel);
    check->SetBounds(10, 40, 120, 20);
    check->SetCaption(u"Totals");
    check->SetChecked(true);
    button = new TButton(&form);
    button->SetParent(panel);
    button->SetBounds(10, 70, 75, 25);
    button->SetCaption(u"OK");
    kept = new TEdit(&form);
    kept->SetParent(panel);
    kept->SetBounds(10, 105, 120, 22);
    kept->SetTag(999);
  }
  // Without focus: a blinking caret would make the images differ from run to run.
  QImage Grab() {
    edit->Widget()->clearFocus();
    kept->Widget()->clearFocus();
    QApplication::processEvents();
    return panel->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};
}  // namespace

TEST(FlatStyle, OffByDefaultAndChosenKindsOnly) {
  EnsureUiApplication();
  TScene s;
  TOBFlatRestyler r;
  EXPECT_FALSE(r.Active());
  EXPECT_EQ(r.XPControls, 0u);
  r.XPControls = xcEdit | xcButton;
  r.XPContainers = xccPanel;
  r.SetActive(true, &s.form);
  EXPECT_TRUE(r.IsRestyled(s.edit));
  EXPECT_TRUE(r.IsRestyled(s.button));
  EXPECT_FALSE(r.IsRestyled(s.check));  // kind not chosen
  EXPECT_FALSE(r.IsRestyled(s.kept));   // Tag 999
  EXPECT_FALSE(r.IsRestyled(s.panel));  // on a form, which is not a chosen parent
  QStyle* own = QApplication::style();
  EXPECT_NE(s.edit->Widget()->style(), own);
  r.SetActive(false, &s.form);
  EXPECT_FALSE(r.IsRestyled(s.edit));
  EXPECT_EQ(s.edit->Widget()->style(), own);
}

TEST(FlatStyle, ColourArithmetic) {
  EXPECT_EQ(FlatLighten(0x000000, 50), TColor(0x7F7F7F));
  EXPECT_EQ(FlatLighten(0x804020, 100), TColor(0xFFFFFF));
  EXPECT_EQ(FlatDarken(0xFFFFFF, 60), TColor(0x666666));
  EXPECT_EQ(FlatDarken(0x123456, 0), TColor(0x123456));
}

// The same controls with the flat style off and on.
TEST(FlatStyle, GoldenOffAndOn) {
  EnsureUiApplication();
  TScene s;
  s.form.Show();
  QApplication::processEvents();
  const QImage off = s.Grab();
  TOBFlatRestyler r;
  r.XPControls = xcEdit | xcCheckBox | xcButton;
  r.XPContainers = xccPanel;
  r.SetActive(true, &s.form);
  QApplication::processEvents();
  const QImage on = s.Grab();
  EXPECT_NE(off, on);
  std::string diff = ctltest::CompareGolden(off, "flat_style_off.png");
  EXPECT_TRUE(diff.empty()) << diff;
  diff = ctltest::CompareGolden(on, "flat_style_on.png");
  EXPECT_TRUE(diff.empty()) << diff;
  r.SetActive(false, &s.form);
  QApplication::processEvents();
  EXPECT_EQ(s.Grab(), off);
}
