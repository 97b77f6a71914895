#include <gtest/gtest.h>

#include <QImage>
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <memory>

#include "ControlsTestSupport.h"
#include "EditMsg.h"
#include "RtlRegistry.h"
#include "RtlServices.h"
#include "RtlThread.h"
#include "UiApplication.h"
#include "UiForms.h"
#include "obCommonRes.h"
#include "obImageList.h"
#include "qelShdwPanel.h"

using namespace dozo;

namespace {

class CommonRes : public ::testing::Test {
 protected:
  void SetUp() override { EnsureUiApplication(); }
};

QRgb Px(TColor c) {
  c = ColorToRGB(c);
  return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// A strip of 16 x 16 cells: "image" cells get a coloured square on magenta; "blank" cells are
// all magenta.
TBitmap Strip(const std::vector<bool>& image) {
  TBitmap b(16 * int32_t(image.size()), 16);
  b.Canvas().FillRectWith(Rect(0, 0, b.Width(), 16), clFuchsia);
  for (size_t k = 0; k < image.size(); ++k)
    if (image[k]) b.Canvas().FillRectWith(Rect(16 * int32_t(k) + 3, 3, 16 * int32_t(k) + 13, 13), clNavy);
  return b;
}

}  // namespace

TEST_F(CommonRes, StripOfFiveCellsWithADisabledList) {
  TCustomImageList list, disabled;
  // image, blank (made from the image), image, own disabled image, image (ends the strip)
  TBitmap strip = Strip({true, false, true, true, true});
  strip.Canvas().FillRectWith(Rect(48 + 3, 3, 48 + 13, 13), clWhite);  // the 4th cell: a white square
  obCommonRes::AddStripToImageLists(strip, &list, &disabled);
  ASSERT_EQ(list.Count(), 3);
  ASSERT_EQ(disabled.Count(), 3);
  // The generated one: the greyed image, no white left.
  const QImage* gen = disabled.List().ImageAt(0);
  EXPECT_EQ(gen->pixel(5, 5) | 0xFF000000u, Px(clBtnShadow));
  EXPECT_EQ(qAlpha(gen->pixel(0, 0)), 0);  // the background stays transparent
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (qAlpha(gen->pixel(x, y))) { EXPECT_NE(gen->pixel(x, y) | 0xFF000000u, qRgb(255, 255, 255)); }
  // The own disabled image: white became $E0E0E0.
  EXPECT_EQ(disabled.List().ImageAt(1)->pixel(5, 5) | 0xFF000000u, qRgb(0xE0, 0xE0, 0xE0));
  // The strip ended after an image: a blank disabled image.
  EXPECT_TRUE(IsBlankImage(disabled.List().ImageAt(2)));

  // Lists that do not match: nothing.
  TCustomImageList other(nullptr, 20, 20);
  obCommonRes::AddStripToImageLists(strip, &list, &other);
  EXPECT_EQ(list.Count(), 3);
  // Without a disabled list every cell is an image.
  TCustomImageList plain;
  obCommonRes::AddStripToImageLists(strip, &plain);
  EXPECT_EQ(plain.Count(), 5);
  EXPECT_EQ(qAlpha(plain.List().ImageAt(0)->pixel(0, 0)), 0);  // masked with the cell's colour
}

TEST_F(CommonRes, ImageListDrawsItsDisabledStateFromLinkedLists) {
  TobImageList images, greyed, small(nullptr, 8, 8);
  TBitmap one = Strip({true, true});
  obCommonRes::AddStripToImageLists(one, &images);
  TBitmap dis(32, 16);
  dis.Canvas().FillRectWith(Rect(0, 0, 32, 16), clFuchsia);
  dis.Canvas().FillRectWith(Rect(2, 2, 14, 14), clGreen);  // image 0 has its own; image 1 is blank
  obCommonRes::AddStripToImageLists(dis, &greyed);

  images.SetDisabledImages(&small);  // another size: refused
  EXPECT_EQ(images.DisabledImages(), nullptr);
  images.SetDisabledImages(&images);  // itself: refused
  EXPECT_EQ(images.DisabledImages(), nullptr);
  images.SetDisabledImages(&greyed);
  EXPECT_EQ(images.DisabledImages(), &greyed);
  greyed.SetDisabledImages(&images);  // would link back: refused
  EXPECT_EQ(greyed.DisabledImages(), nullptr);

  auto draw = [&](int index) {
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(Qt::white);
    TCanvas c(&img);
    images.Draw(c, 0, 0, index, false);
    c.ReleasePainter();
    return img;
  };
  EXPECT_EQ(draw(0).pixel(2, 2), Px(clGreen));  // from the disabled list
  const QImage grey = draw(1);                 // blank there: the greyed rendering
  EXPECT_EQ(grey.pixel(5, 5), Px(clBtnShadow));
  EXPECT_EQ(grey.pixel(0, 0), qRgb(255, 255, 255));

  {
    TobImageList gone;
    images.SetEnabledImages(&gone);
    EXPECT_EQ(images.EnabledImages(), &gone);
  }
  EXPECT_EQ(images.EnabledImages(), nullptr);  // cleared when freed
  images.SetDisabledImages(nullptr);
  EXPECT_EQ(images.DisabledImages(), nullptr);
  EXPECT_TRUE(IsBlankImage(nullptr));
}

TEST_F(CommonRes, ShadowStripsFollowTheFlag) {
  TForm form;
  form.SetBounds(0, 0, 200, 150);
  form.SetColor(clWhite);
  auto* panel = new TShadowedPanel(&form);
  EXPECT_FALSE(panel->Visible());
  panel->SetParent(&form);
  panel->SetBounds(20, 20, 120, 80);
  panel->SetBevelOuter(TBevelCut::bvNone);
  panel->SetColor(RGB(0xFF, 0xFF, 0xE0));
  panel->CreateShadow();
  ASSERT_NE(panel->RightStrip(), nullptr);
  EXPECT_EQ(panel->RightStrip()->Owner(), &form);
  EXPECT_FALSE(panel->RightStrip()->Visible());
  EXPECT_FALSE(panel->BottomStrip()->Visible());
  panel->SetShadow(true);
  EXPECT_TRUE(panel->RightStrip()->Visible());
  EXPECT_TRUE(panel->BottomStrip()->Visible());
  panel->Show();
  form.Show();
  ProcessMessages();
  // Compose the window from the panel and its strips as the screen shows them.
  QImage shot(panel->Width(), panel->Height(), QImage::Format_RGB32);
  shot.fill(Qt::white);
  std::function<void(TWinControl*, int, int)> paint = [&](TWinControl* c, int ox, int oy) {
    auto* cc = dynamic_cast<TCustomControl*>(c);
    if (!cc || !c->Visible()) return;
    cc->Repaint();
    const QImage& img = cc->ScreenImage();
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (ox + x < shot.width() && oy + y < shot.height()) shot.setPixel(ox + x, oy + y, img.pixel(x, y));
    for (int i = 0; i < c->ControlCount(); ++i)
      paint(c->Controls(i), ox + c->Controls(i)->Left(), oy + c->Controls(i)->Top());
  };
  paint(panel, 0, 0);
  EXPECT_EQ(shot.pixel(119, 79), qRgb(0, 0, 0));
  EXPECT_EQ(shot.pixel(119, 2), Px(clAppWorkSpace));
  EXPECT_EQ(shot.pixel(2, 79), Px(clAppWorkSpace));
  EXPECT_EQ(shot.pixel(50, 40), qRgb(0xFF, 0xFF, 0xE0));
  const std::string diff = ctltest::CompareGolden(shot, "shadowed_panel.png");
  EXPECT_TRUE(diff.empty()) << diff;
  panel->SetShadow(false);
  EXPECT_FALSE(panel->RightStrip()->Visible());
  form.Hide();
}

TEST_F(CommonRes, MemoMessageShowsLinesClosesByItselfAndRestoresTheCursor) {
  TdlEditMsg probe;
  EXPECT_EQ(probe.Timer1->Interval(), kEditMsgTimeout);
  EXPECT_TRUE(probe.btnOK->Default());
  EXPECT_TRUE(probe.btnOK->Cancel());
  SetScreenCursor(crHourGlass);
  std::vector<WideString> lines;
  WideString caption;
  TCursor during = crNone;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = dynamic_cast<TdlEditMsg*>(TWinControl::FromWidget(w)); f && f->Visible()) {
        lines = f->Memo1->Lines();
        caption = f->Caption();
        during = ScreenCursor();
        f->Timer1Timer(f->Timer1);  // what the 20 s timer does
      }
  });
  ShowMemoMessage(u"Report", u"first\r\nsecond\nthird");
  EXPECT_EQ(caption, u"Report");
  EXPECT_EQ(lines, (std::vector<WideString>{u"first", u"second", u"third"}));
  EXPECT_EQ(during, crDefault);
  EXPECT_EQ(ScreenCursor(), crHourGlass);
  SetScreenCursor(crDefault);
}

TEST_F(CommonRes, MessageBoxIsTaskModalWithAnEmptyCaption) {
  auto service = std::make_shared<TRecordingDialogService>();
  SetDialogs(service);
  service->QueueAnswer(id::Yes);
  EXPECT_EQ(ShowMessageBox(u"Sure?", mb::YesNo), id::Yes);
  ASSERT_EQ(service->shown.size(), 1u);
  EXPECT_EQ(service->shown[0].flags, mb::YesNo | MB_TASKMODAL);
  EXPECT_EQ(service->shown[0].caption, u"");
  SetDialogs(nullptr);
}

TEST_F(CommonRes, ResourcesAsPicturesAndStreams) {
  const HMODULE module = RegisterModule(u"common-res-test");
  TBitmap red(4, 3);
  red.Canvas().FillRectWith(Rect(0, 0, 4, 3), clRed);
  static std::string bmp, jpeg;
  const TBytes b = red.SaveToBytes();
  bmp.assign(b.begin(), b.end());
  TJPEGImage j;
  j.SetImage(red.Image());
  const TBytes jb = j.SaveToBytes();
  jpeg.assign(jb.begin(), jb.end());
  RegisterResource(module, u"BITMAP", u"REDBMP", bmp);
  RegisterResource(module, u"RCDATA", u"REDJPG", jpeg);

  TPicture p;
  LoadPictureFromResource(p, u"redbmp", module);
  ASSERT_NE(p.Graphic(), nullptr);
  EXPECT_EQ(p.Graphic()->Format(), TPictureFormat::pfBitmap);
  LoadPictureFromResource(p, u"REDJPG", module);
  EXPECT_EQ(p.Graphic()->Format(), TPictureFormat::pfJpeg);
  EXPECT_EQ(p.Width(), 4);
  LoadPictureFromResource(p, u"NOTHING", module);  // unchanged
  EXPECT_EQ(p.Graphic()->Format(), TPictureFormat::pfJpeg);

  TMemoryStream s;
  s.Write("xx", 2);
  EXPECT_TRUE(LoadResourceToStream(u"REDJPG", s, module));
  EXPECT_EQ(s.Position(), 0);
  EXPECT_FALSE(LoadResourceToStream(u"NOTHING", s, module));

  TCustomImageList list(nullptr, 2, 3), other(nullptr, 2, 3);
  EXPECT_EQ(LoadImageListsFromResource(&list, u"REDBMP", nullptr, module, false), 0);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(LoadImageListsFromResource(&list, u"REDBMP", nullptr, module, false), 2);
  EXPECT_EQ(LoadImageListsFromResource(&list, u"REDBMP", &other, module, false), 0);  // counts differ
  EXPECT_EQ(LoadImageListsFromResource(nullptr, u"REDBMP", nullptr, module, false), 0);
  EXPECT_EQ(list.Count(), 4);
  EXPECT_THROW(LoadImageListsFromResource(&list, u"NOTHING", nullptr, module, false), EInvalidGraphic);
  EXPECT_EQ(list.Count(), 4);
}

TEST_F(CommonRes, VendorUrlHostIsASetting) {
  const auto dir = ctltest::TempDir("vendor");
  OverrideSettingsFolder(dir.string());
  WideString url;
  GetVendorURL(url);
  EXPECT_EQ(url, WideString(u"http://") + kDefaultVendorHost);
  TRegistryIniFile(kVendorSettingsKey).WriteString(u"Web", u"VendorHost", u"intranet.local");
  GetVendorURL(url);
  EXPECT_EQ(url, u"http://intranet.local");
  OverrideSettingsFolder("");
  std::filesystem::remove_all(dir);
}
