#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "GoldenImage.h"
#include "RtlThread.h"
#include "UiApplication.h"
#include "UiForms.h"
#include "obLNSplitter.h"

using namespace dozo;

namespace {

class Splitter : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    form = std::make_unique<TForm>();
    form->SetBounds(0, 0, 400, 200);
    side = new TCustomControl(form.get());
    side->SetParent(form.get());
    side->SetAlign(alRight);
    side->SetWidth(120);
    splitter = new TobLN_Splitter(form.get());
    splitter->SetParent(form.get());
    splitter->SetControl(side);
    form->Show();
    ProcessMessages();
  }
  std::unique_ptr<TForm> form;
  TCustomControl* side = nullptr;
  TobLN_Splitter* splitter = nullptr;
};

}  // namespace

TEST_F(Splitter, ItsColoursAndSizes) {
  EXPECT_EQ(splitter->Color(), TColor(0xD0C0B0));
  EXPECT_EQ(splitter->ButtonHighlightColor, TColor(0x48BDF6));
  EXPECT_EQ(splitter->ButtonWidth, 68);
  EXPECT_EQ(splitter->ButtonColor, TColor(0xA09080));
  EXPECT_EQ(splitter->ArrowColor, TColor(0xF0E8E0));
  EXPECT_EQ(splitter->ArrowOutlineColor, TColor(0xA59180));
  EXPECT_EQ(splitter->MinSize, 1);
  EXPECT_EQ(splitter->Width(), 4);
  EXPECT_EQ(splitter->HoverTimer()->Interval(), 1u);
  EXPECT_FALSE(splitter->HoverTimer()->Enabled());
  // Beside the control, on its side.
  EXPECT_EQ(splitter->Align(), alRight);
  EXPECT_EQ(splitter->Left() + splitter->Width(), side->Left());
  const TRect b = splitter->ButtonRect();
  EXPECT_EQ(b.Height(), 68);
  EXPECT_EQ(b.Top, (splitter->Height() - 68) / 2);
}

TEST_F(Splitter, TheHoverTimerTurnsTheHighlightOffOnceTheCursorLeft) {
  const TRect b = splitter->ButtonRect();
  splitter->Perform(WM_MOUSEMOVE, 0, MakeLParam(1, b.Top + 5));
  EXPECT_TRUE(splitter->ButtonHot());
  EXPECT_TRUE(splitter->HoverTimer()->Enabled());
  // The cursor of the offscreen desktop is not over the button: the tick ends the highlight.
  splitter->HoverTick();
  EXPECT_FALSE(splitter->HoverTimer()->Enabled());
  EXPECT_FALSE(splitter->ButtonHot());
}

TEST_F(Splitter, TheButtonCollapsesAndRestoresTheControl) {
  const TRect b = splitter->ButtonRect();
  const intptr_t at = MakeLParam(1, b.Top + 5);
  splitter->Perform(WM_LBUTTONDOWN, mk::LBUTTON, at);
  splitter->Perform(WM_LBUTTONUP, 0, at);
  EXPECT_TRUE(splitter->Collapsed());
  EXPECT_EQ(side->Width(), 0);
  splitter->Perform(WM_LBUTTONDOWN, mk::LBUTTON, at);
  splitter->Perform(WM_LBUTTONUP, 0, at);
  EXPECT_FALSE(splitter->Collapsed());
  EXPECT_EQ(side->Width(), 120);
}

TEST_F(Splitter, DraggingLeftWidensAControlAtTheRight) {
  splitter->Perform(WM_LBUTTONDOWN, mk::LBUTTON, MakeLParam(1, 5));
  splitter->Perform(WM_MOUSEMOVE, mk::LBUTTON, MakeLParam(-29, 5));
  splitter->Perform(WM_LBUTTONUP, 0, MakeLParam(-29, 5));
  EXPECT_EQ(side->Width(), 150);
  EXPECT_EQ(splitter->Left() + splitter->Width(), side->Left());
}

TEST_F(Splitter, GoldenButton) {
  form->SetClientSize(400, 120);
  ProcessMessages();
  auto shot = [&] {
    splitter->Repaint();
    ProcessMessages();
    const TRect b = splitter->ButtonRect();
    return form->Widget()->grab(QRect(splitter->Left(), b.Top - 4, splitter->Width(), b.Height() + 8)).toImage();
  };
  const QImage plain = shot();
  splitter->Perform(WM_MOUSEMOVE, 0, MakeLParam(1, splitter->ButtonRect().Top + 5));
  // The offscreen cursor is elsewhere: a hover tick during the shot would end the highlight.
  splitter->HoverTimer()->SetEnabled(false);
  const QImage hot = shot();
  splitter->SetCollapsed(true);
  const QImage collapsed = shot();
  QImage all(3 * (plain.width() + 2), plain.height(), QImage::Format_RGB32);
  all.fill(Qt::white);
  const QImage parts[] = {plain, hot, collapsed};
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < plain.height(); ++y)
      for (int x = 0; x < plain.width(); ++x) all.setPixel(k * (plain.width() + 2) + x, y, parts[k].pixel(x, y));
  EXPECT_EQ(addintest::CompareGolden(all, "splitter_button.png"), "");
}
