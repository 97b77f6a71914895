#include <gtest/gtest.h>

#include <QTimer>
#include <memory>

#include "RtlServices.h"
#include "RtlThread.h"
#include "UiApplication.h"
#include "qelDialogs.h"

using namespace dozo;

namespace {

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override { EnsureUiApplication(); }
};

// Shows dialog as a drop-down at (10, 10).
void Drop(TobDialog& d) {
  TPoint p{10, 10};
  EXPECT_FALSE(d.ShowAt(p, false));
  ASSERT_TRUE(d.Visible());
}

}  // namespace

TEST_F(Dialogs, ShowAtKeepsTheDialogOnTheScreenWithRoomBelow) {
  TobDialog d;
  d.SetBounds(0, 0, 200, 158);
  const TRect s = ScreenRect();
  const int32_t sw = s.Width(), sh = s.Height();
  struct Case { TPoint pos; TPoint expect; } cases[] = {
      {{kDefaultDialogPos, kDefaultDialogPos}, {(sw - 200) / 2, (sh - 158) / 2}},
      {{-30, -5}, {0, 0}},
      {{40, 60}, {40, 60}},
      {{sw - 10, 60}, {sw - 200, 60}},
      {{40, sh - 100}, {40, sh - 158 - 50}},
      {{sw, sh}, {sw - 200, sh - 158 - 50}},
      {{kDefaultDialogPos, 20}, {0, 20}},  // only both coordinates centre
  };
  for (const Case& c : cases) {
    TPoint p = c.pos;
    d.ShowAt(p, false);
    EXPECT_EQ(d.Left(), c.expect.X) << c.pos.X << "," << c.pos.Y;
    EXPECT_EQ(d.Top(), c.expect.Y) << c.pos.X << "," << c.pos.Y;
    d.Close();
  }
  // A dialog taller than the screen still starts at the top.
  d.SetBounds(0, 0, 200, sh);
  TPoint p{kDefaultDialogPos, kDefaultDialogPos};
  d.ShowAt(p, false);
  EXPECT_EQ(d.Top(), 0);
  d.Close();
}

TEST_F(Dialogs, DropDownClosesWhenTheApplicationGoesAway) {
  TobDialog d;
  for (int what : {0, 2, 3}) {
    Drop(d);
    TApplicationEvents::Notify(what);
    EXPECT_FALSE(d.Visible()) << what;
  }
  Drop(d);
  d.Perform(WM_ACTIVATEAPP, 1);
  EXPECT_TRUE(d.Visible());
  d.Perform(WM_ACTIVATEAPP, 0);
  EXPECT_FALSE(d.Visible());
  // Closing hides: the object stays and shows again.
  Drop(d);
  d.Close();
}

TEST_F(Dialogs, FocusInsideOrInAnInnerDialogKeepsItOpen) {
  TForm other;
  TobDialog outer;
  auto* inner = new TobDialog(&outer);  // owned, so freed with outer
  Drop(outer);
  // Deactivation towards one of its own controls, or with no window named: stays.
  outer.Perform(WM_ACTIVATE, wa::INACTIVE, intptr_t(outer.btnOk->Handle()));
  outer.Perform(WM_KILLFOCUS, outer.pnlClient->Handle());
  outer.Perform(WM_ACTIVATE, wa::INACTIVE, 0);
  EXPECT_TRUE(outer.Visible());
  EXPECT_TRUE(OwnsWindow(&outer, inner->btnCancel->Handle()));
  EXPECT_FALSE(OwnsWindow(&outer, other.Handle()));

  // While the inner one shows, even another window does not close the outer one.
  TPoint p{30, 30};
  inner->ShowAt(p, false);
  EXPECT_EQ(outer.ChildDialog(), inner->Handle());
  outer.Perform(WM_ACTIVATE, wa::INACTIVE, intptr_t(other.Handle()));
  EXPECT_TRUE(outer.Visible());
  inner->Close();
  EXPECT_EQ(outer.ChildDialog(), 0u);
  outer.Perform(WM_KILLFOCUS, other.Handle());
  EXPECT_FALSE(outer.Visible());

  Drop(outer);
  outer.Perform(WM_ACTIVATE, wa::INACTIVE, intptr_t(other.Handle()));
  EXPECT_FALSE(outer.Visible());
}

TEST_F(Dialogs, ModalDialogStaysThroughDeactivationAndReportsOk) {
  TobDialog d;
  TForm other;
  bool okFired = false;
  d.OnOK = [&](TObject* s) { okFired = s == &d; };
  bool stillVisible = false;
  QTimer::singleShot(0, [&] {
    TApplicationEvents::Notify(0);
    d.Perform(WM_ACTIVATEAPP, 0);
    d.Perform(WM_ACTIVATE, wa::INACTIVE, intptr_t(other.Handle()));
    stillVisible = d.Visible();
    d.btnOk->Click();
  });
  TPoint p{kDefaultDialogPos, kDefaultDialogPos};
  EXPECT_TRUE(d.ShowAt(p, true));
  EXPECT_TRUE(stillVisible);
  EXPECT_TRUE(okFired);
  EXPECT_TRUE(d.IsModalShow());

  QTimer::singleShot(0, [&] { d.btnCancel->Click(); });
  EXPECT_FALSE(d.ShowAt(p, true));
  QTimer::singleShot(0, [&] { d.imgClose->Perform(WM_LBUTTONDOWN, 0, MakeLParam(2, 2)); d.imgClose->Perform(WM_LBUTTONUP, 0, MakeLParam(2, 2)); });
  EXPECT_FALSE(d.ShowAt(p, true));
  EXPECT_FALSE(d.Visible());
}

TEST_F(Dialogs, SizeGripOnlyWithASizeableBorder) {
  TobDialog d;
  EXPECT_EQ(d.SizeGrip(), nullptr);
  d.SetBorderStyle(bsSizeable);
  ASSERT_NE(d.SizeGrip(), nullptr);
  EXPECT_EQ(d.SizeGrip()->Cursor(), crSizeNWSE);
  EXPECT_EQ(d.SizeGrip()->Left() + d.SizeGrip()->Width(), d.ClientWidth());
  EXPECT_EQ(d.SizeGrip()->Top() + d.SizeGrip()->Height(), d.ClientHeight());
  d.SetBounds(d.Left(), d.Top(), 300, 250);
  EXPECT_EQ(d.SizeGrip()->Left() + kSizeGripSize, d.ClientWidth());
  d.SetBorderStyle(bsSizeToolWin);
  EXPECT_NE(d.SizeGrip(), nullptr);
  d.SetBorderStyle(bsDialog);
  EXPECT_EQ(d.SizeGrip(), nullptr);
}

TEST_F(Dialogs, SameTitleDoesNotRepaint) {
  TobDialog d;
  Drop(d);
  d.SetTitle(u"Filter");
  EXPECT_EQ(d.Title(), u"Filter");
  ProcessMessages();
  d.pnlCaption->Update();
  EXPECT_TRUE(d.pnlCaption->InvalidRegion().IsEmpty());
  d.SetTitle(u"Filter");
  EXPECT_TRUE(d.pnlCaption->InvalidRegion().IsEmpty());
  d.SetTitle(u"Other");
  EXPECT_FALSE(d.pnlCaption->InvalidRegion().IsEmpty());
  d.Close();
}

namespace {
class FontAnswer : public TRecordingDialogService {
 public:
  bool FontDialog(TFontChoice& font) override {
    seen = font;
    return TRecordingDialogService::FontDialog(font);
  }
  TFontChoice seen;
};
}  // namespace

TEST_F(Dialogs, FontDialogGivesANewFontOnOkAndNothingOnCancel) {
  auto service = std::make_shared<FontAnswer>();
  SetDialogs(service);
  TFont f;
  f.SetName(u"Tahoma");
  f.SetSize(9);
  TRecordingDialogService::Reply ok;
  ok.Font.Name = u"Courier New";
  ok.Font.Size = 12;
  ok.Font.Style = 1;
  service->QueueReply(ok);
  DefaultPrinterIndex = -1;
  std::unique_ptr<TFont> chosen = ExecuteFontDialog(nullptr, f);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->Name(), u"Courier New");
  EXPECT_EQ(chosen->Size(), 12);
  EXPECT_EQ(service->seen.Name, u"Tahoma");
  EXPECT_TRUE(service->seen.ScreenOnly);
  EXPECT_TRUE(service->seen.Effects);

  DefaultPrinterIndex = 0;
  EXPECT_EQ(ExecuteFontDialog(nullptr, f), nullptr);  // no more replies: cancelled
  EXPECT_FALSE(service->seen.ScreenOnly);
  DefaultPrinterIndex = -1;
  SetDialogs(nullptr);
}
