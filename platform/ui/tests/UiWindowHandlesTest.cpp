// Window handles of widgets: stable numbers, children in stacking order, texts, hiding and
// sizes, and nothing found once a widget is gone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include "UiApplication.h"
#include "UiWindowHandles.h"

using namespace dozo;

TEST(UiWindowHandlesTest, ChildrenTextsAndPlacement) {
  EnsureUiApplication();
  auto* top = new QWidget;
  top->setWindowTitle("Host");
  auto* a = new QWidget(top);
  auto* b = new QLabel("Label text", top);
  top->resize(200, 100);
  const TWindowHandle ht = WindowHandleOf(top);
  ASSERT_NE(ht, 0);
  EXPECT_EQ(WindowHandleOf(top), ht);
  EXPECT_EQ(WidgetOfWindowHandle(ht), top);
  // The top-most child first, then downwards.
  const TWindowHandle first = GetWindow(ht, GW_CHILD);
  EXPECT_EQ(WidgetOfWindowHandle(first), b);
  const TWindowHandle second = GetWindow(first, GW_HWNDNEXT);
  EXPECT_EQ(WidgetOfWindowHandle(second), a);
  EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), 0);
  EXPECT_EQ(GetWindow(second, GW_CHILD), 0);

  char buf[6];
  EXPECT_EQ(GetWindowTextA(first, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "Label");
  char big[255];
  EXPECT_EQ(GetWindowTextA(ht, big, sizeof big), 4);
  EXPECT_STREQ(big, "Host");
  EXPECT_EQ(GetWindowTextA(second, big, sizeof big), 0);

  top->show();
  EXPECT_TRUE(SetWindowPos(first, HWND_BOTTOM, 0, 0, 0, 0, SWP_HIDEWINDOW));
  EXPECT_FALSE(b->isVisible());
  EXPECT_EQ(WidgetOfWindowHandle(GetWindow(ht, GW_CHILD)), a);  // now below a
  TRect r;
  ASSERT_TRUE(GetClientRect(ht, &r));
  EXPECT_EQ(r.Right, 200);
  EXPECT_EQ(r.Bottom, 100);

  delete top;
  EXPECT_EQ(WidgetOfWindowHandle(ht), nullptr);
  EXPECT_EQ(GetWindow(ht, GW_CHILD), 0);
  EXPECT_FALSE(SetWindowPos(ht, HWND_TOP, 0, 0, 1, 1, 0));
  EXPECT_FALSE(GetClientRect(ht, &r));
  EXPECT_EQ(WindowHandleOf(nullptr), 0);
}
