#include <gtest/gtest.h>

#include "UiApplication.h"
#include "qelUpDown.h"

using namespace dozo;

TEST(QelUpDown, LayoutHintsAndClicks) {
  EnsureUiApplication();
  TqelUpDown u;
  EXPECT_EQ(u.Width(), 16);
  EXPECT_EQ(u.Height(), 34);
  EXPECT_EQ(u.DownButton()->Top(), 18);
  EXPECT_EQ(u.HintUp(), u"Move Up");
  EXPECT_EQ(u.HintDown(), u"Move Down");
  // Taller: the down button sits at the bottom; the width stays fixed.
  u.SetBounds(0, 0, 40, 60);
  EXPECT_EQ(u.Width(), 16);
  EXPECT_EQ(u.DownButton()->Top(), 60 - 16);
  // Not below the buttons' heights.
  u.SetHeight(10);
  EXPECT_EQ(u.Height(), 32);
  u.SetUpVisible(false);
  EXPECT_EQ(u.MinHeight(), 16);
  EXPECT_EQ(u.DownButton()->Top(), 0);
  int ups = 0, downs = 0;
  u.OnUpClick = [&](TObject* s) { EXPECT_EQ(s, &u); ++ups; };
  u.OnDownClick = [&](TObject* s) { EXPECT_EQ(s, &u); ++downs; };
  u.UpButton()->Click();
  u.DownButton()->Click();
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(downs, 1);
  u.SetDownEnabled(false);
  EXPECT_FALSE(u.DownEnabled());
}
