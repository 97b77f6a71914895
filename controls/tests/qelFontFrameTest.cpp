#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <memory>

#include "RtlServices.h"
#include "UiApplication.h"
#include "qelFontFrame.h"

using namespace dozo;

namespace {
class FontFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    dialogs = std::make_shared<TRecordingDialogService>();
    SetDialogs(dialogs);
  }
  void TearDown() override { SetDialogs(nullptr); }
  static void Type(TComboBox* c, const char* text) { static_cast<QComboBox*>(c->Widget())->setEditText(text); }
  static WideString Shown(TComboBox* c) { return static_cast<QComboBox*>(c->Widget())->currentText().toStdU16String(); }
  std::shared_ptr<TRecordingDialogService> dialogs;
};
}  // namespace

TEST_F(FontFrame, SetFontShowsItWithoutChange) {
  TobFontFrame f;
  int changes = 0;
  f.OnChange = [&](TObject*) { ++changes; };
  TFont font;
  font.SetName(u"Verdana");
  font.SetSize(12);
  font.SetStyle(fsBold | fsStrikeOut);
  font.SetColor(clRed);
  f.SetFont(font);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(Shown(f.cbFontName), u"Verdana");
  EXPECT_EQ(Shown(f.cbFontSize), u"12");
  EXPECT_EQ(f.cbFontColor->SelectionColor(), clRed);
  EXPECT_TRUE(f.tbBold->Down());
  EXPECT_FALSE(f.tbItalic->Down());
  EXPECT_TRUE(f.tbStrikeOut->Down());
  EXPECT_EQ(f.ExamplePanel->Font().Name(), u"Verdana");
  // The change event is back afterwards.
  Type(f.cbFontSize, "14");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(f.EditedFont().Size(), 14);
  EXPECT_EQ(f.ExamplePanel->Font().Size(), 14);
}

TEST_F(FontFrame, EditsReachTheFont) {
  TobFontFrame f;
  std::vector<TObject*> senders;
  f.OnChange = [&](TObject* s) { senders.push_back(s); };
  Type(f.cbFontName, "Arial");
  EXPECT_EQ(f.EditedFont().Name(), u"Arial");
  f.tbItalic->Click();
  EXPECT_TRUE(f.EditedFont().Style() & fsItalic);
  f.tbItalic->Click();
  EXPECT_FALSE(f.EditedFont().Style() & fsItalic);
  f.tbUnderline->Click();
  EXPECT_EQ(f.EditedFont().Style(), fsUnderline);
  static_cast<QComboBox*>(f.cbFontColor->Widget())->setCurrentIndex(2);
  EXPECT_EQ(f.EditedFont().Color(), clGreen);
  ASSERT_EQ(senders.size(), 5u);
  for (TObject* s : senders) EXPECT_EQ(s, &f);
}

TEST_F(FontFrame, FontSizeTooBig) {
  TobFontFrame f;
  Type(f.cbFontSize, "10");
  Type(f.cbFontSize, "250");
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text, u"Font size too big.");
  EXPECT_EQ(dialogs->shown[0].caption, u"Warning");
  EXPECT_EQ(dialogs->shown[0].flags & 0xF0, mb::IconQuestion);
  EXPECT_EQ(f.EditedFont().Size(), 10);
  Type(f.cbFontSize, "200");
  EXPECT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(f.EditedFont().Size(), 200);
}

TEST_F(FontFrame, NotANumber) {
  TForm form;
  auto& f = *new TobFontFrame(&form);
  form.Show();
  Type(f.cbFontSize, "9");
  Type(f.cbFontSize, "9x");
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text, u"This is not a valid number.");
  EXPECT_EQ(Shown(f.cbFontSize), u"");
  EXPECT_EQ(f.EditedFont().Size(), 9);
  QCoreApplication::processEvents();
  EXPECT_TRUE(f.cbFontSize->Focused());
}

TEST_F(FontFrame, LayoutFollowsTheWidth) {
  TobFontFrame f;
  f.SetWidth(300);
  const int32_t x = std::max({f.lblName->BoundsRect().Right, f.lblSize->BoundsRect().Right, f.lblStyle->BoundsRect().Right});
  EXPECT_EQ(f.cbFontName->Left(), x + 4);
  EXPECT_EQ(f.cbFontName->BoundsRect().Right, f.ClientWidth() - 4);
  EXPECT_EQ(f.cbFontSize->Left(), x + 4);
  EXPECT_EQ(f.lblColor->Left(), f.cbFontSize->BoundsRect().Right + 4);
  EXPECT_EQ(f.cbFontColor->Left(), f.lblColor->BoundsRect().Right + 4);
  EXPECT_EQ(f.cbFontColor->BoundsRect().Right, f.ClientWidth() - 4);
  EXPECT_EQ(f.ToolBar->Left(), x + 4);
  EXPECT_EQ(f.ClientHeight(), f.ToolBar->BoundsRect().Bottom + 35 + 5);
  f.SetWidth(60);  // narrow: the combos keep their least widths
  EXPECT_EQ(f.cbFontName->Width(), 50);
  EXPECT_EQ(f.cbFontColor->Width(), 40);
}
