#include <gtest/gtest.h>

#include <QPixmap>
#include <QWidget>
#include <memory>

#include "GoldenImage.h"
#include "RtlThread.h"
#include "SizeMeasurer.h"
#include "UiApplication.h"
#include "UiForms.h"
#include "RtlMath.h"
#include "obDSATabControl.h"

using namespace dozo;

namespace {

class TabControl : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    SetDefaultTextMeasurer(std::make_shared<addintest::TSizeMeasurer>());
    form = std::make_unique<TForm>();
    form->SetBounds(0, 0, 1000, 100);
    tabs = new TobDSATabControl(form.get());
    tabs->SetParent(form.get());
    tabs->AddTab(u"Report Explorer");                // 15 characters
    tabs->AddTab(u"Notes Fields and Formula");       // 24 characters
  }
  void TearDown() override {
    form.reset();
    SetDefaultTextMeasurer(nullptr);
  }
  void SetStripWidth(int32_t w) { form->SetClientSize(w, 100); }
  std::unique_ptr<TForm> form;
  TobDSATabControl* tabs = nullptr;
};

}  // namespace

TEST_F(TabControl, EqualWidthsShrinkTheFontUntilTheWidestCaptionFits) {
  tabs->SetProportionalWidths(false);
  struct Case {
    int32_t width, size;
  };
  // n x (widest + 4) must stay below the width: 2 x (24 x size + 4).
  for (const Case c : {Case{1000, 10}, Case{488, 9}, Case{489, 10}, Case{400, 8}, Case{260, 6}, Case{50, 6}}) {
    SetStripWidth(c.width);
    EXPECT_EQ(tabs->CaptionFontSize(), c.size) << c.width;
    EXPECT_EQ(tabs->Buttons(0)->Width(), c.width / 2);
    EXPECT_EQ(tabs->Buttons(1)->Width(), c.width / 2);
    EXPECT_EQ(tabs->Buttons(1)->Left(), c.width / 2);
    EXPECT_EQ(tabs->Buttons(0)->Font().Size(), c.size);
  }
}

TEST_F(TabControl, ProportionalWidthsFollowTheCaptions) {
  struct Case {
    int32_t width, size, first;
  };
  // Lowered at least once; then while 39 x size >= width - 20.
  for (const Case c : {Case{1000, 9, 385}, Case{300, 7, 115}, Case{100, 6, 38}, Case{20, 6, 8}}) {
    SetStripWidth(c.width);
    EXPECT_EQ(tabs->CaptionFontSize(), c.size) << c.width;
    EXPECT_EQ(tabs->Buttons(0)->Width(), c.first) << c.width;
    EXPECT_EQ(tabs->Buttons(1)->Left(), c.first);
    EXPECT_EQ(tabs->Buttons(1)->Width(), MulDiv(c.width, 24 * c.size, 39 * c.size));
  }
}

TEST_F(TabControl, HiddenTabsLeaveTheStripToTheOthers) {
  tabs->SetProportionalWidths(false);
  SetStripWidth(260);
  tabs->SetTabVisible(1, false);
  EXPECT_FALSE(tabs->TabVisible(1));
  EXPECT_EQ(tabs->Buttons(0)->Left(), 0);
  EXPECT_EQ(tabs->Buttons(0)->Width(), 260);
  EXPECT_EQ(tabs->CaptionFontSize(), 10);  // 15 x 10 + 4 fits in 260
}

TEST_F(TabControl, OneTabIsDownAndAClickRaisesTheChange) {
  EXPECT_EQ(tabs->ActiveTab(), 0);
  int changes = 0;
  tabs->OnChange = [&](TObject*) { ++changes; };
  tabs->Buttons(1)->Click();
  EXPECT_EQ(tabs->ActiveTab(), 1);
  EXPECT_FALSE(tabs->Buttons(0)->Down());
  EXPECT_EQ(changes, 1);
  tabs->Buttons(1)->Click();  // all up is not allowed
  EXPECT_EQ(tabs->ActiveTab(), 1);
  tabs->SetActiveTab(0);
  EXPECT_EQ(tabs->ActiveTab(), 0);
  EXPECT_EQ(tabs->Height(), 22);
  EXPECT_EQ(tabs->Buttons(0)->GroupIndex(), 1);
  EXPECT_TRUE(tabs->Buttons(0)->CaptionOverGlyph());
}

TEST_F(TabControl, GoldenInBothModes) {
  // Real text: canvases made from here on measure with the fonts.
  SetDefaultTextMeasurer(nullptr);
  form = std::make_unique<TForm>();
  form->SetBounds(0, 0, 260, 100);
  tabs = new TobDSATabControl(form.get());
  tabs->SetParent(form.get());
  tabs->AddTab(u"Report Explorer");
  tabs->AddTab(u"Notes Fields and Formula");
  form->Show();
  for (bool proportional : {false, true}) {
    SetStripWidth(260);
    tabs->SetProportionalWidths(proportional);
    tabs->SetActiveTab(1);
    ProcessMessages();
    form->Repaint();
    tabs->Repaint();
    for (int i = 0; i < tabs->TabCount(); ++i) tabs->Buttons(i)->Repaint();
    ProcessMessages();
    const QImage img = form->Widget()->grab(QRect(tabs->Left(), tabs->Top(), tabs->Width(), tabs->Height())).toImage();
    EXPECT_EQ(addintest::CompareGolden(img, proportional ? "tabs_proportional.png" : "tabs_equal.png"), "");
  }
}
