#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "RealSpin.h"
#include "UiApplication.h"
#include "UiKeys.h"

using namespace dozo;

namespace {
class CountingEdit : public TobRealEdit {
 public:
  using TobRealEdit::TobRealEdit;
  int beeps = 0;
  using TobRealEdit::KeyDown;
  using TobRealEdit::KeyPress;

 protected:
  void Beep() override { ++beeps; }
};

class RealEdit : public ::testing::Test {
 protected:
  void SetUp() override { EnsureUiApplication(); }
};
}  // namespace

TEST_F(RealEdit, Defaults) {
  TobRealEdit e;
  EXPECT_EQ(e.Width(), 80);
  EXPECT_EQ(e.Precision(), 2);
  EXPECT_EQ(e.MinValue(), 0);
  EXPECT_EQ(e.MaxValue(), 1000);
  EXPECT_DOUBLE_EQ(e.Increment(), 0.1);
  EXPECT_EQ(e.EditText(), u"0.00");
  EXPECT_EQ(e.Button()->Width(), 15);
  EXPECT_EQ(e.Button()->Parent(), &e);
  EXPECT_EQ(e.Button()->Left(), 80 - 15 - 5);
}

// Written values are clamped to the range and shown with the precision and the suffix; what is
// shown reads back as the value.
TEST_F(RealEdit, ClampingAndPostfixTable) {
  struct Case {
    double min, max;
    int precision;
    const char16_t* postfix;
    double written;
    const char16_t* shown;
    double read;
  } cases[] = {
      {0, 1000, 2, u"", 12.5, u"12.50", 12.5},
      {0, 1000, 2, u"mm", 12.5, u"12.50 mm", 12.5},
      {0, 100, 2, u"%", 5, u"5.00 %", 5},
      {0, 100, 2, u"", -3, u"0.00", 0},
      {0, 100, 2, u"", 250, u"100.00", 100},
      {10, 20, 1, u"", 3, u"10.0", 10},
      {0, 0, 2, u"", -4321.5, u"-4321.50", -4321.5},  // equal bounds: no range
      {0, 0, 2, u"", 1e6, u"1000000.00", 1e6},
      {0, 1000, 0, u"pt", 7.6, u"8 pt", 8},
      {-5, 5, 3, u"", -5.5, u"-5.000", -5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.written << " in " << c.min << ".." << c.max);
    TobRealEdit e;
    e.SetMinValue(c.min);
    e.SetMaxValue(c.max);
    e.SetPrecision(uint8_t(c.precision));
    e.SetPostfixStr(c.postfix);
    e.SetValue(c.written);
    EXPECT_EQ(e.EditText(), c.shown);
    EXPECT_DOUBLE_EQ(e.Value(), c.read);
  }
}

TEST_F(RealEdit, ReadingOddTexts) {
  TobRealEdit e;
  e.SetMinValue(3);
  e.SetMaxValue(10);
  e.SetText(u"   ");
  EXPECT_EQ(e.Value(), 3);  // empty: the larger of MinValue and 0
  e.SetMinValue(-3);
  EXPECT_EQ(e.Value(), 0);
  e.SetPostfixStr(u"kg");
  e.SetText(u" 7.25 kg ");
  EXPECT_EQ(e.Value(), 7.25);
  // Not a number: the value held when the edit took the focus.
  e.SetValue(4);
  e.Show();
  e.SetFocus();
  QCoreApplication::processEvents();
  e.SetText(u"abc");
  EXPECT_EQ(e.Value(), 4);
}

// Changed precision and suffix show only at the next write.
TEST_F(RealEdit, FormatChangesWaitForTheNextValue) {
  TobRealEdit e;
  e.SetValue(1.5);
  e.SetPrecision(1);
  e.SetPostfixStr(u"cm");
  EXPECT_EQ(e.EditText(), u"1.50");
  e.SetValue(e.Value());
  EXPECT_EQ(e.EditText(), u"1.5 cm");
}

TEST_F(RealEdit, ValidCharacterTable) {
  struct Case {
    char16_t c;
    int precision;
    bool editor;
    bool ok;
  } cases[] = {
      {u'5', 2, true, true},   {u'0', 2, true, true},   {u'+', 2, true, true},  {u'-', 2, true, true},
      {u'.', 2, true, true},   {u'.', 0, true, false},  {u'a', 2, true, false}, {u',', 2, true, false},
      {u' ', 2, true, false},  {8, 2, true, true},      {13, 2, true, false},   {3, 2, true, true},
      {u'5', 2, false, false}, {8, 2, false, false},    {3, 2, false, true},    {u'.', 2, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.c) << " precision " << c.precision << " editor " << c.editor);
    TobRealEdit e;
    e.SetPrecision(uint8_t(c.precision));
    e.SetEditorEnabled(c.editor);
    EXPECT_EQ(e.IsValidChar(c.c), c.ok);
  }
}

TEST_F(RealEdit, RefusedCharactersBeepAndAreDropped) {
  CountingEdit e;
  e.SetPrecision(0);
  char16_t key = u'.';
  e.KeyPress(key);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(e.beeps, 1);
  key = u'7';
  e.KeyPress(key);
  EXPECT_EQ(key, u'7');
  EXPECT_EQ(e.beeps, 1);
}

// Typing goes through the window: a refused character never reaches the text.
TEST_F(RealEdit, TypedTextIsFiltered) {
  CountingEdit e;
  e.Show();
  e.SetText(u"");
  QTest::keyClicks(e.Widget(), "1x2.5");
  EXPECT_EQ(e.EditText(), u"12.5");
  EXPECT_EQ(e.beeps, 1);
}

TEST_F(RealEdit, SpinningAndArrowKeys) {
  CountingEdit e;
  e.SetMaxValue(1);
  e.SetValue(0.85);
  e.UpClick();
  EXPECT_EQ(e.EditText(), u"0.95");
  e.UpClick();
  EXPECT_EQ(e.EditText(), u"1.00");  // clamped at the top
  uint16_t key = vk::DOWN;
  e.KeyDown(key, {});
  EXPECT_EQ(e.EditText(), u"0.90");
  // Without the editor typing is refused, but spinning still works.
  e.SetEditorEnabled(false);
  key = vk::UP;
  e.KeyDown(key, {});
  EXPECT_EQ(e.EditText(), u"1.00");
  e.Button()->OnDownClick(e.Button());
  EXPECT_EQ(e.EditText(), u"0.90");
  char16_t c = u'3';
  e.KeyPress(c);
  EXPECT_EQ(c, 0);
  // Read-only: spinning beeps and changes nothing.
  e.SetReadOnly(true);
  const int before = e.beeps;
  e.UpClick();
  e.DownClick();
  EXPECT_EQ(e.EditText(), u"0.90");
  EXPECT_EQ(e.beeps, before + 2);
}

TEST_F(RealEdit, PasteOnlyWithTheEditor) {
  TobRealEdit e;
  Clipboard().SetAsText(u"42");
  e.SetText(u"");
  e.SetEditorEnabled(false);
  e.PasteFromClipboard();
  EXPECT_EQ(e.EditText(), u"");
  e.SetEditorEnabled(true);
  e.SetReadOnly(true);
  e.PasteFromClipboard();
  EXPECT_EQ(e.EditText(), u"");
  e.SetReadOnly(false);
  e.PasteFromClipboard();
  EXPECT_EQ(e.EditText(), u"42");
}

TEST_F(RealEdit, LeavingWritesTheValueBackClamped) {
  TForm form;
  auto* e = new TobRealEdit(&form);
  e->SetParent(&form);
  auto* other = new TEdit(&form);
  other->SetParent(&form);
  other->SetBounds(0, 40, 80, 21);
  form.Show();
  e->SetMaxValue(50);
  e->SetFocus();
  QCoreApplication::processEvents();
  e->SetText(u"75");
  other->SetFocus();
  QCoreApplication::processEvents();
  EXPECT_EQ(e->EditText(), u"50.00");
}

TEST_F(RealEdit, NotBelowTheMinimumHeight) {
  TobRealEdit e;
  e.SetHeight(4);
  EXPECT_EQ(e.Height(), e.MinHeight());
  EXPECT_GT(e.MinHeight(), 10);
}
