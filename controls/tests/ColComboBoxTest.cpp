#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <memory>

#include "ColComboBox.h"
#include "GuiCanvas.h"
#include "RtlServices.h"
#include "UiApplication.h"

using namespace dozo;

namespace {
class ColCombo : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    dialogs = std::make_shared<TRecordingDialogService>();
    SetDialogs(dialogs);
  }
  void TearDown() override { SetDialogs(nullptr); }
  // What the user does: picks an item from the list.
  static void Pick(TColComboBox& c, int index) { static_cast<QComboBox*>(c.Widget())->setCurrentIndex(index); }
  std::shared_ptr<TRecordingDialogService> dialogs;
};
}  // namespace

TEST_F(ColCombo, SeventeenItems) {
  TColComboBox c;
  EXPECT_EQ(c.Width(), 120);
  ASSERT_EQ(c.ItemCount(), 17);
  EXPECT_EQ(c.ItemIndex(), 0);
  EXPECT_EQ(c.Items(0), u"clBlack");
  EXPECT_EQ(c.Items(9), u"clRed");
  EXPECT_EQ(c.Items(16), u"$00E6E6E6");
  EXPECT_EQ(TColComboBox::DisplayName(4), u"Navy");
  EXPECT_EQ(TColComboBox::DisplayName(16), u"(Custom)");
  EXPECT_EQ(TColComboBox::ListColor(12), clBlue);
  EXPECT_EQ(c.HTMLcolor(), "#000000");
}

// Each named colour selects its item and reads back as HTML text in red-green-blue order.
TEST_F(ColCombo, HtmlRoundTrip) {
  TColComboBox c;
  struct Case {
    TColor color;
    int index;
    const char* html;
  } cases[] = {{clRed, 9, "#FF0000"},  {clNavy, 4, "#000080"},  {clTeal, 6, "#008080"},
               {clWhite, 15, "#FFFFFF"}, {clMaroon, 1, "#800000"}, {0x00123456, 16, "#563412"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.html);
    c.SetSelectionColor(k.color);
    EXPECT_EQ(c.ItemIndex(), k.index);
    EXPECT_EQ(c.HTMLcolor(), k.html);
    TColComboBox back;
    back.SetHTMLcolor(k.html);
    EXPECT_EQ(back.SelectionColor(), k.color);
    EXPECT_EQ(back.ItemIndex(), k.index);
  }
}

TEST_F(ColCombo, LowerCaseHtmlSelectsRed) {
  TColComboBox c;
  c.SetHTMLcolor("#ff0000");
  EXPECT_EQ(c.SelectionColor(), clRed);
  EXPECT_EQ(c.ItemIndex(), 9);
  EXPECT_EQ(c.HTMLcolor(), "#FF0000");
  c.SetHTMLcolor("");
  EXPECT_EQ(c.SelectionColor(), clBlack);
  EXPECT_EQ(c.HTMLcolor(), "#000000");
}

TEST_F(ColCombo, UnreadableHtmlChangesNothing) {
  TColComboBox c;
  c.SetHTMLcolor("#00FF00");
  for (const char* bad : {"#GG0000", "00FF00", "#12345", "#1234567", "red"}) {
    SCOPED_TRACE(bad);
    c.SetHTMLcolor(bad);
    EXPECT_EQ(c.HTMLcolor(), "#00FF00");
    EXPECT_EQ(c.SelectionColor(), clLime);
  }
}

// A colour outside the table goes into the custom item; its HTML text is the reverse of the
// value's byte order.
TEST_F(ColCombo, CustomColour) {
  TColComboBox c;
  c.SetSelectionColor(0x00A0B0C0);
  EXPECT_EQ(c.ItemIndex(), 16);
  EXPECT_EQ(c.Items(16), u"$00A0B0C0");
  EXPECT_EQ(c.HTMLcolor(), "#C0B0A0");
  // system colours are resolved for the HTML text
  c.SetSelectionColor(clWindow);
  EXPECT_EQ(c.HTMLcolor(), TColComboBox::HtmlOf(ColorToRGB(clWindow)));
}

TEST_F(ColCombo, PickingItemsAndTheColourDialog) {
  TColComboBox c;
  std::vector<std::string> events;
  c.OnBeforeDialog = [&](TObject*) { events.push_back("before"); };
  c.OnAfterDialog = [&](TObject*) { events.push_back("after"); };
  c.OnChange = [&](TObject*) { events.push_back("change " + c.HTMLcolor()); };
  Pick(c, 12);
  EXPECT_EQ(c.SelectionColor(), clBlue);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], "change #0000FF");
  events.clear();
  // OK in the dialog: the chosen colour becomes the selection.
  dialogs->QueueReply({.Ok = true, .Color = 0x00336699});
  Pick(c, 16);
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].kind, TDialogKind::dkColor);
  EXPECT_EQ(c.SelectionColor(), 0x00336699);
  EXPECT_EQ(c.ItemIndex(), 16);
  EXPECT_EQ(events, (std::vector<std::string>{"before", "after", "change #996633"}));
  // Cancel: the colour stays, the after event still fires.
  events.clear();
  Pick(c, 0);
  events.clear();
  dialogs->QueueReply({.Ok = false});
  Pick(c, 16);
  EXPECT_EQ(c.SelectionColor(), clBlack);
  EXPECT_EQ(events, (std::vector<std::string>{"before", "after", "change #000000"}));
}

TEST_F(ColCombo, ItemDrawingShowsSwatchAndName) {
  TColComboBox c;
  QImage image(120, 16, QImage::Format_RGB32);
  TCanvas canvas(&image);
  c.DrawItem(canvas, 9, Rect(0, 0, 120, 16), false);
  EXPECT_EQ(image.pixel(10, 8) & 0xFFFFFF, 0xFF0000u);  // the red swatch
  EXPECT_EQ(image.pixel(4, 8) & 0xFFFFFF, 0x000000u);   // its black frame
  bool text = false;
  for (int x = 30; x < 120; ++x)
    if ((image.pixel(x, 8) & 0xFFFFFF) != (image.pixel(119, 0) & 0xFFFFFF)) text = true;
  EXPECT_TRUE(text);
}
