#include <gtest/gtest.h>

#include "RtlThread.h"
#include "UiApplication.h"
#include "UiEditSelect.h"
#include "UiPopupForm.h"

using namespace dozo;

TEST(PopupForm, HidesWhenItLosesActivationAndComesBack) {
  EnsureUiApplication();
  TPopupForm popup;
  popup.SetBounds(0, 0, 120, 60);
  EXPECT_EQ(popup.BorderStyle(), bsNone);
  EXPECT_TRUE(popup.ToolWindow());
  popup.ShowAt(Point(30, 40));
  EXPECT_TRUE(popup.Visible());
  EXPECT_EQ(popup.Left(), 30);
  EXPECT_EQ(popup.Top(), 40);
  popup.Perform(WM_ACTIVATE, wa::INACTIVE, 0);
  EXPECT_FALSE(popup.Visible());
  popup.ShowAt(Point(5, 6));
  EXPECT_TRUE(popup.Visible());
  TApplicationEvents::Notify(0);  // the application lost the focus
  EXPECT_FALSE(popup.Visible());
  popup.ShowAt(Point(5, 6));
  popup.Perform(WM_ACTIVATE, wa::ACTIVE, 0);
  EXPECT_TRUE(popup.Visible());
}

TEST(EditSelection, SelectAllAndParts) {
  EnsureUiApplication();
  TEdit edit;
  edit.SetEditText(u"hello world");
  EXPECT_EQ(EditSelLength(edit), 0);
  EditSetSel(edit, 0, -1);
  EXPECT_EQ(EditSelStart(edit), 0);
  EXPECT_EQ(EditSelLength(edit), 11);
  EditSetSel(edit, 6, 3);
  EXPECT_EQ(EditSelStart(edit), 6);
  EXPECT_EQ(EditSelLength(edit), 3);
  EditSetSel(edit, 9, 50);  // kept inside the text
  EXPECT_EQ(EditSelLength(edit), 2);
  EditSetSel(edit, 4, 0);
  EXPECT_EQ(EditSelLength(edit), 0);
  EXPECT_EQ(EditSelStart(edit), 4);
}
