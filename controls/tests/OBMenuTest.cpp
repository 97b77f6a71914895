#include <gtest/gtest.h>

#include <QImage>
#include <QMenu>
#include <memory>

#include "ControlsTestSupport.h"
#include "OBMenu.h"
#include "UiApplication.h"
#include "UiForms.h"
#include "UiActions.h"

using namespace dozo;

namespace {

class Menus : public ::testing::Test {
 protected:
  void SetUp() override { EnsureUiApplication(); }
  void TearDown() override { SetDefaultTextMeasurer(nullptr); }
};

TColor FromPixel(QRgb p) { return RGB(qRed(p), qGreen(p), qBlue(p)); }

TMenuItem* Add(TMenuItem* parent, const char16_t* caption) {
  auto* i = new TMenuItem();
  i->SetCaption(caption);
  parent->Add(i);
  return i;
}

// A 16 x 16 icon on a magenta background (the bottom-left pixel makes it transparent).
TBitmap Icon(int32_t size, TColor color) {
  TBitmap b(size, size);
  b.Canvas().FillRectWith(Rect(0, 0, size, size), clFuchsia);
  b.Canvas().FillRectWith(Rect(size / 8, size / 8, size - size / 8, size - size / 8), color);
  b.Canvas().FillRectWith(Rect(size / 4, size / 4, size / 2, size / 2), clYellow);
  return b;
}

// Measures and draws the items of a menu one under the other, as the menu window does; the
// item at selectedIndex is drawn selected.
QImage RenderMenu(TOBMenu& ob, TMenu& menu, int selectedIndex) {
  TCanvas measure;
  std::vector<std::pair<int32_t, int32_t>> sizes;
  int32_t width = 0, height = 0;
  for (int i = 0; i < menu.Items()->Count(); ++i) {
    TMenuItem* item = menu.Items()->Items(i);
    int32_t w = 0, h = 0;
    TMenu::DefaultItemSize(*item, measure, w, h);
    item->OnMeasureItem(item, measure, w, h);
    sizes.emplace_back(w, h);
    width = std::max(width, w);
    height += h;
  }
  QImage out(width, height, QImage::Format_RGB32);
  out.fill(Qt::white);
  int32_t y = 0;
  for (int i = 0; i < menu.Items()->Count(); ++i) {
    TMenuItem* item = menu.Items()->Items(i);
    QImage one(width, sizes[i].second, QImage::Format_RGB32);
    one.fill(Qt::white);
    {
      TCanvas c(&one);
      item->OnDrawItem(item, c, Rect(0, 0, width, sizes[i].second), i == selectedIndex && item->Enabled());
      c.ReleasePainter();
    }
    for (int row = 0; row < one.height(); ++row)
      memcpy(out.scanLine(y + row), one.constScanLine(row), size_t(width) * 4);
    y += sizes[i].second;
  }
  (void)ob;
  return out;
}

}  // namespace

TEST(MenuColors, LightenDarkenGrey) {
  EXPECT_EQ(Lighten(RGB(0, 100, 255), 50), RGB(128, 178, 255));  // 127.5 rounds to even 128
  EXPECT_EQ(Lighten(RGB(10, 20, 30), 0), RGB(10, 20, 30));
  EXPECT_EQ(Lighten(RGB(10, 20, 30), 250), RGB(255, 255, 255));  // capped at 100
  EXPECT_EQ(Lighten(RGB(1, 1, 1), 50), RGB(128, 128, 128));       // 128 exactly
  EXPECT_EQ(Lighten(RGB(2, 2, 2), 50), RGB(128, 128, 128));       // 128.5 to even
  EXPECT_EQ(Darken(RGB(100, 100, 100), 30), RGB(70, 72, 70));
  EXPECT_EQ(Darken(RGB(10, 250, 10), 20), RGB(0, 232, 0));
  EXPECT_EQ(Darken(RGB(250, 250, 250), -40), RGB(255, 255, 255));
  EXPECT_EQ(Grey(RGB(30, 60, 90), 10), RGB(70, 70, 70));
  EXPECT_EQ(Grey(RGB(255, 255, 255), 10), RGB(240, 240, 240));
  EXPECT_EQ(Lighten(clWhite, 10), RGB(255, 255, 255));
}

TEST_F(Menus, HookPassLeavesExemptItemsAndOwnHandlersAlone) {
  TForm form;
  auto* popup = new TPopupMenu(&form);
  auto* main = new TMainMenu(&form);
  main->SetTag(kOBMenuExemptTag);
  TMenuItem* plain = Add(popup->Items(), u"Plain");
  TMenuItem* exempt = Add(popup->Items(), u"Exempt");
  exempt->SetTag(kOBMenuExemptTag);
  TMenuItem* own = Add(popup->Items(), u"Own");
  int ownDrawn = 0;
  own->OnDrawItem = [&](TObject*, TCanvas&, TRect, bool) { ++ownDrawn; };
  TMenuItem* sub = Add(plain, u"Sub");
  TMenuItem* bar = Add(main->Items(), u"File");

  auto* ob = new TOBMenu(&form);
  EXPECT_FALSE(ob->Active());
  EXPECT_EQ(ob->DimLevel, 30);
  EXPECT_EQ(ob->GrayLevel, 10);
  EXPECT_EQ(ob->IconWidth, 24);
  EXPECT_EQ(ob->Font().Name(), u"Tahoma");
  EXPECT_FALSE(plain->OnDrawItem);
  ob->SetActive(true);
  EXPECT_TRUE(popup->OwnerDraw());
  EXPECT_FALSE(main->OwnerDraw());
  EXPECT_TRUE(ob->IsHooked(plain));
  EXPECT_TRUE(ob->IsHooked(sub));
  EXPECT_FALSE(exempt->OnDrawItem);
  EXPECT_FALSE(ob->IsHooked(bar));
  TCanvas c;
  own->OnDrawItem(own, c, Rect(0, 0, 1, 1), false);
  EXPECT_EQ(ownDrawn, 1);  // kept its own
  // An item added later is hooked as soon as a sibling is drawn.
  TMenuItem* late = Add(popup->Items(), u"Late");
  QImage img(50, 20, QImage::Format_RGB32);
  {
    TCanvas ic(&img);
    plain->OnDrawItem(plain, ic, Rect(0, 0, 50, 20), false);
    ic.ReleasePainter();
  }
  EXPECT_TRUE(ob->IsHooked(late));

  ob->SetActive(false);
  EXPECT_FALSE(popup->OwnerDraw());
  EXPECT_FALSE(plain->OnDrawItem);
  EXPECT_FALSE(sub->OnMeasureItem);
  EXPECT_TRUE(own->OnDrawItem);

  // With OverrideOwnerDraw the own handler is replaced at the next pass.
  ob->SetOverrideOwnerDraw(true);
  ob->SetActive(true);
  EXPECT_TRUE(ob->IsHooked(own));
  // Destruction unhooks.
  delete ob;
  EXPECT_FALSE(plain->OnDrawItem);
  EXPECT_FALSE(own->OnDrawItem);
}

TEST_F(Menus, MeasureRules) {
  SetDefaultTextMeasurer(std::make_shared<TFixedTextMeasurer>(8, 16, 3));
  TForm form;
  auto* popup = new TPopupMenu(&form);
  TMenuItem* line = Add(popup->Items(), u"-");
  TMenuItem* text = Add(popup->Items(), u"&Open");
  TMenuItem* shortcut = Add(popup->Items(), u"Copy");
  shortcut->SetShortCut(TextToShortCut(u"Ctrl+C"));
  TMenuItem* big = Add(popup->Items(), u"Big");
  big->Bitmap() = Icon(32, clBlue);
  auto* ob = new TOBMenu(&form);
  ob->SetActive(true);
  TCanvas c;
  int32_t w = 0, h = 0;
  line->OnMeasureItem(line, c, w, h);
  EXPECT_EQ(h, 4);
  EXPECT_EQ(w, 5 + 24);
  w = 0, h = 10;
  text->OnMeasureItem(text, c, w, h);
  EXPECT_EQ(w, 5 * 8 + 5 - 8 + 24);  // "&" does not count
  EXPECT_EQ(h, 16 + 12);             // text height and three quarters of it
  w = 0, h = 0;
  shortcut->OnMeasureItem(shortcut, c, w, h);
  const int32_t scLen = int32_t(ShortCutToText(shortcut->ShortCut()).size());
  EXPECT_EQ(w, (4 + scLen + 3) * 8 + 5 + 24);
  w = 500, h = 0;
  big->OnMeasureItem(big, c, w, h);
  EXPECT_EQ(w, 500);  // the proposed width is kept when larger
  EXPECT_EQ(h, 38);   // icon height + 6
  ob->SetActive(false);
  w = 1, h = 1;
  TCanvas c2;
  ob->MeasureItem(text, c2, w, h);  // inactive: nothing
  EXPECT_EQ(w, 1);
}

namespace {
class LowColourMenu : public TOBMenu {
 public:
  using TOBMenu::TOBMenu;
  bool low = false;

 protected:
  bool HighColor(const TCanvas& canvas) const override { return !low && TOBMenu::HighColor(canvas); }
};

QImage DrawOne(TOBMenu& ob, TMenuItem* item, bool selected, int32_t w = 120, int32_t h = 24) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  TCanvas c(&img);
  ob.DrawItem(item, c, Rect(0, 0, w, h), selected);
  c.ReleasePainter();
  return img;
}
}  // namespace

TEST_F(Menus, DrawRulesForSeparatorsChecksAndDisabledItems) {
  SetDefaultTextMeasurer(std::make_shared<TFixedTextMeasurer>(8, 16, 3));
  TForm form;
  auto* popup = new TPopupMenu(&form);
  TMenuItem* line = Add(popup->Items(), u"-");
  TMenuItem* off = Add(popup->Items(), u"Off");
  off->SetEnabled(false);
  TMenuItem* check = Add(popup->Items(), u"Check");
  check->SetChecked(true);
  auto* ob = new LowColourMenu(&form);
  ob->SetActive(true);
  const TColor bg = ColorToRGB(clWindow), iconBack = Lighten(clBtnFace, 16);

  // A separator: one line from 7 px into the text area to the right edge.
  QImage s = DrawOne(*ob, line, false, 120, 4);
  const TColor sep = Lighten(clBtnShadow, 25);
  const int32_t y = int32_t(std::nearbyint(5 / 2.0));  // bottom grows by one: height 5
  EXPECT_EQ(FromPixel(s.pixel(24 + 7, y)), sep);
  EXPECT_EQ(FromPixel(s.pixel(24 + 6, y)), bg);
  EXPECT_EQ(FromPixel(s.pixel(119, y)), sep);
  EXPECT_EQ(FromPixel(s.pixel(5, y)), iconBack);

  // Disabled and selected: no bar and no background.
  QImage d = DrawOne(*ob, off, true);
  EXPECT_EQ(FromPixel(d.pixel(100, 1)), RGB(255, 255, 255));
  EXPECT_EQ(FromPixel(d.pixel(5, 12)), RGB(255, 255, 255));
  // Enabled and selected: a bar with a frame.
  QImage e = DrawOne(*ob, check, true);
  EXPECT_EQ(FromPixel(e.pixel(100, 1)), RGB(0, 0, 0));  // the frame (system colours: black)
  EXPECT_EQ(FromPixel(e.pixel(100, 3)), Lighten(clHighlight, 68));
  // No icon: the check box is 10 x 10 centred in the icon column (24 x 25 here).
  QImage n = DrawOne(*ob, check, false);
  const TColor frame = ColorToRGB(clHighlight);
  EXPECT_EQ(FromPixel(n.pixel(7, 7)), frame);
  EXPECT_EQ(FromPixel(n.pixel(16, 16)), frame);
  EXPECT_NE(FromPixel(n.pixel(6, 7)), frame);
  EXPECT_NE(FromPixel(n.pixel(7, 17)), frame);

  // At 15 bits or less: plain selection colour, no gradient (system colours off).
  ob->UseSystemColors = false;
  ob->Gradient = true;
  ob->SelectColor = RGB(10, 20, 200);
  ob->Color = RGB(250, 250, 250);
  ob->low = true;
  QImage lo = DrawOne(*ob, off, false);
  EXPECT_EQ(FromPixel(lo.pixel(100, 12)), RGB(250, 250, 250));
  QImage los = DrawOne(*ob, check, true);
  EXPECT_EQ(FromPixel(los.pixel(100, 5)), RGB(10, 20, 200));
  ob->low = false;
  QImage hi = DrawOne(*ob, off, false);
  EXPECT_EQ(FromPixel(hi.pixel(0, 12)), ColorToRGB(clBtnFace));  // graded from the icon colour
  EXPECT_EQ(FromPixel(hi.pixel(2, 12)), Lighten(clBtnFace, 6));
  EXPECT_EQ(FromPixel(hi.pixel(100, 12)), Lighten(clBtnFace, 96));
}

// Golden images of a pop-up menu at 100 % and 200 %: a default item with an icon, a selected
// item with an icon and a shortcut, a check box, radio items (one with an icon), a separator and
// disabled items with and without an icon.
TEST_F(Menus, GoldenPopupMenu) {
  for (int zoom : {100, 200}) {
    TForm form;
    auto* popup = new TPopupMenu(&form);
    const int32_t is = 16 * zoom / 100;
    TMenuItem* open = Add(popup->Items(), u"&Open");
    open->Bitmap() = Icon(is, clNavy);
    open->SetDefault(true);
    TMenuItem* copy = Add(popup->Items(), u"&Copy");
    copy->Bitmap() = Icon(is, clGreen);
    copy->SetShortCut(TextToShortCut(u"Ctrl+C"));
    Add(popup->Items(), u"-");
    TMenuItem* wrap = Add(popup->Items(), u"&Wrap text");
    wrap->SetChecked(true);
    for (const char16_t* c : {u"Left", u"Right"}) {
      TMenuItem* r = Add(popup->Items(), c);
      r->SetRadioItem(true);
      r->SetGroupIndex(1);
    }
    popup->Items()->Items(4)->SetChecked(true);
    popup->Items()->Items(5)->Bitmap() = Icon(is, clMaroon);
    TMenuItem* rIcon = Add(popup->Items(), u"Centre");
    rIcon->SetRadioItem(true);
    rIcon->SetGroupIndex(2);
    rIcon->Bitmap() = Icon(is, clTeal);
    rIcon->SetChecked(true);
    Add(popup->Items(), u"-");
    TMenuItem* off = Add(popup->Items(), u"&Delete");
    off->Bitmap() = Icon(is, clRed);
    off->SetEnabled(false);
    TMenuItem* offCheck = Add(popup->Items(), u"Locked");
    offCheck->SetChecked(true);
    offCheck->SetEnabled(false);

    auto* ob = new TOBMenu(&form);
    ob->IconWidth = 24 * zoom / 100;
    ob->SetActive(true);
    ob->UseSystemColors = false;  // the font stays as set
    ob->Font().SetPixelsPerInch(96 * zoom / 100);
    ob->Color = clWhite;
    ob->IconBackColor = Lighten(clBtnFace, 16);
    ob->SeparatorColor = clBtnShadow;
    const QImage img = RenderMenu(*ob, *popup, 1);
    const std::string diff = ctltest::CompareGolden(img, "obmenu_" + std::to_string(zoom) + ".png");
    EXPECT_TRUE(diff.empty()) << diff;
  }
}

// The menu layer shows a hooked pop-up menu through our handlers.
TEST_F(Menus, ShownPopupIsPaintedByTheHandlers) {
  TForm form;
  auto* popup = new TPopupMenu(&form);
  Add(popup->Items(), u"First");
  Add(popup->Items(), u"Second");
  auto* ob = new TOBMenu(&form);
  ob->SetActive(true);
  popup->Popup(10, 10);
  QMenu* shown = popup->ShownMenu();
  ASSERT_NE(shown, nullptr);
  const QImage img = shown->grab().toImage().convertToFormat(QImage::Format_RGB32);
  popup->CloseMenu();
  ASSERT_GT(img.width(), 24);
  EXPECT_EQ(FromPixel(img.pixel(3, 3)), Lighten(clBtnFace, 16));  // the icon column
  EXPECT_EQ(FromPixel(img.pixel(img.width() - 2, 3)), ColorToRGB(clWindow));
}

// A selected item of the main-menu bar: the selection colour framed on the left, top and right,
// and a shadow in the last pixels.
TEST_F(Menus, SelectedMenuBarItem) {
  SetDefaultTextMeasurer(std::make_shared<TFixedTextMeasurer>(8, 16, 3));
  TForm form;
  auto* main = new TMainMenu(&form);
  TMenuItem* file = Add(main->Items(), u"File");
  auto* ob = new TOBMenu(&form);
  ob->SetActive(true);
  EXPECT_TRUE(ob->IsHooked(file));
  EXPECT_TRUE(main->OwnerDraw());
  QImage img(60, 20, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    TCanvas c(&img);
    ob->DrawItem(file, c, Rect(0, 0, 55, 20), true);  // the bar item grows by 5
    c.ReleasePainter();
  }
  EXPECT_EQ(FromPixel(img.pixel(0, 10)), RGB(0, 0, 0));             // left frame (black)
  EXPECT_EQ(FromPixel(img.pixel(10, 0)), RGB(0, 0, 0));             // top frame
  EXPECT_EQ(FromPixel(img.pixel(60 - 8, 10)), RGB(0, 0, 0));        // right frame 8 px in
  EXPECT_EQ(FromPixel(img.pixel(30, 18)), Lighten(clHighlight, 68));
  EXPECT_EQ(FromPixel(img.pixel(58, 10)), Darken(clBtnFace, 100));  // the shadow
  // Not selected: the bar colour.
  img.fill(Qt::white);
  {
    TCanvas c(&img);
    ob->DrawItem(file, c, Rect(0, 0, 55, 20), false);
    c.ReleasePainter();
  }
  EXPECT_EQ(FromPixel(img.pixel(58, 1)), ColorToRGB(clBtnFace));
}
