#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include "ControlsTestSupport.h"
#include "GuiText.h"
#include "MorStdCtrls.h"
#include "UiApplication.h"
#include "UiWindowRgn.h"

using namespace dozo;

namespace {
class StdCtrls : public ::testing::Test {
 protected:
  void SetUp() override { EnsureUiApplication(); }
  void TearDown() override { SetDefaultTextMeasurer(nullptr); }
};
}  // namespace

// Text outside the 8-bit code page set and read back is the same wide text.
TEST_F(StdCtrls, EditKeepsWideText) {
  TMorUnicodeEdit e;
  EXPECT_EQ(e.Font().Name(), u"Arial");
  int changes = 0;
  e.OnChange = [&](TObject*) { ++changes; };
  const WideString text = u"\u4e2d\u6587 \u0416\u0416 \U0001F600 \u00e9";
  e.SetText(text);
  EXPECT_EQ(e.Text(), text);
  EXPECT_EQ(e.TWinControl::Text(), text);  // the window layer's text follows
  EXPECT_EQ(changes, 1);
  e.SetText(text);
  EXPECT_EQ(changes, 1);
  // typed text arrives wide too
  e.SetText(u"");
  e.Show();
  e.LineEdit()->setFocus();
  for (const char16_t* ch : {u"\u0436", u"a"}) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf16(ch));
    QCoreApplication::sendEvent(e.LineEdit(), &press);
  }
  EXPECT_EQ(e.Text(), u"\u0436a");
  e.SetMaxLength(3);
  e.SetText(u"abcdef");
  EXPECT_EQ(e.Text(), u"abc");
  EXPECT_EQ(e.MaxLength(), 3);
}

// A password character above 255 shows in the window while the 8-bit one is "*".
TEST_F(StdCtrls, WidePasswordCharacter) {
  TMorUnicodeEdit e;
  EXPECT_EQ(e.PasswordChar(), 0);
  e.SetText(u"secret");
  EXPECT_EQ(e.LineEdit()->displayText(), QString("secret"));
  e.SetPasswordChar(u'\u25CF');
  EXPECT_EQ(e.PasswordChar(), u'\u25CF');
  EXPECT_EQ(e.AnsiPasswordChar(), '*');
  EXPECT_EQ(e.LineEdit()->displayText(), QString::fromUtf16(u"\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF"));
  EXPECT_EQ(e.Text(), u"secret");
  e.SetPasswordChar(u'#');
  EXPECT_EQ(e.AnsiPasswordChar(), '#');
  EXPECT_EQ(e.LineEdit()->displayText(), QString("######"));
  // 8-bit code changing its password character wins at the next read
  e.SetAnsiPasswordChar('x');
  EXPECT_EQ(e.PasswordChar(), u'x');
  EXPECT_EQ(e.LineEdit()->displayText(), QString("xxxxxx"));
  e.SetPasswordChar(0);
  EXPECT_EQ(e.LineEdit()->displayText(), QString("secret"));
}

// A hint of one line gets the width of its text extent + 6 and the height + 4.
TEST_F(StdCtrls, HintWindowSizing) {
  SetDefaultTextMeasurer(std::make_shared<TFixedTextMeasurer>(7, 13, 3));
  TMorUniHintWindow h;
  EXPECT_TRUE(IsTopMostWindow(h));
  h.SetCaption(WideToUtf8(u"Gr\u00fc\u00dfe \u4e2d"));  // 7 characters
  EXPECT_EQ(h.Width(), 7 * 7 + 6);
  EXPECT_EQ(h.Height(), 13 + 4);
  EXPECT_EQ(h.TWinControl::Text(), u"Gr\u00fc\u00dfe \u4e2d");
  const TRect r = h.CalcHintRect(40, "aaaa bbbb cccc");  // 3 lines of 4 characters in 40
  EXPECT_EQ(r, Rect(0, 0, 28 + 6, 39 + 2));
  h.ActivateHint(Rect(10, 20, 10 + r.Width(), 20 + r.Height()), "aaaa bbbb cccc");
  EXPECT_TRUE(h.Showing());
  EXPECT_EQ(h.Width(), r.Width());
  EXPECT_EQ(h.Height(), r.Height());
}

// The hint draws its wide text inset by 2 in the hint text colour on the hint colour.
TEST_F(StdCtrls, HintWindowPaints) {
  TMorUniHintWindow h;
  h.SetBounds(0, 0, 120, 20);
  h.ActivateHint(Rect(0, 0, 120, 20), WideToUtf8(u"Hint \u4e2d\u6587 text"));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(h.Widget()));
  h.Repaint();
  const QImage& img = h.ScreenImage();
  const QRgb bk = ColorToRGB(clInfoBk);
  const QRgb bkQt = qRgb(GetRValue(bk), GetGValue(bk), GetBValue(bk)) & 0xFFFFFF;
  EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, bkQt);
  EXPECT_EQ(img.pixel(1, 10) & 0xFFFFFF, bkQt);  // nothing left of the inset
  bool ink = false;
  for (int y = 2; y < 18; ++y)
    for (int x = 2; x < 100; ++x) ink |= (img.pixel(x, y) & 0xFFFFFF) != bkQt;
  EXPECT_TRUE(ink);
}
