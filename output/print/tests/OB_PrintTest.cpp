// The printing engine on the recording printer "Laser 5": defaults, margins and their limits,
// the settings record, pagination (also of a cluster), the spooling sequence with abort and a
// failing StartDoc, the decoration bands, the header macros, the logo, golden pages, the PDF
// printer and the frame's printer slot.
#include "OB_Print.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "GroupTestSupport.h"
#include "OB_GridBands.h"
#include "OB_GridHeaders.h"
#include "PrintFake.h"
#include "PrintPdf.h"
#include "OB_UtilPaint.h"
#include "QELDoc.h"
#include "qelLocale.h"
#include "RtlDateFormat.h"
#include "RtlRegistry.h"
#include "RtlServices.h"

namespace dozo {
namespace {

using grouptest::TGroupGrid;
using grouptest::TGroupHost;

struct Engine : ::testing::Test {
  TRecordingPrintSystem fake;
  std::shared_ptr<TRecordingDialogService> dialogs = std::make_shared<TRecordingDialogService>();
  std::unique_ptr<TobDataStorage> storage;  // outlives the grid that reads it
  TGroupHost host{520, 420};
  TGroupGrid* grid = nullptr;
  // A settings store of this process only: suites running beside this one share the user's.
  const std::string settings =
      (std::filesystem::temp_directory_path() / ("dozo-printtest-" + std::to_string(::getpid()))).string();
  void SetUp() override {
    std::filesystem::remove_all(settings);
    OverrideSettingsFolder(settings);
    SetPrintSystem(&fake);
    SetDialogs(dialogs);
    grid = &host.MakeGrid();
  }
  void TearDown() override {
    SetPrintSystem(nullptr);
    SetDialogs(nullptr);
    OverrideSettingsFolder("");
    std::filesystem::remove_all(settings);
  }
  void Open(TGroupGrid& g, int32_t rows) {
    storage = grouptest::MakeSalesStorage(rows);
    g.Open(*storage, {u"Region", u"Product", u"Amount"}, 150);
    g.Relayout();
  }
  int32_t Index(const std::string& prefix, int32_t from = 0) { return fake.Find(prefix, from); }
};

TEST_F(Engine, DefaultsBeforeAnyPrinter) {
  TobgPrinter e;
  EXPECT_EQ(e.Margins[1], 300);
  EXPECT_EQ(e.Margins[2], 600);
  EXPECT_EQ(e.Margins[3], 300);
  EXPECT_EQ(e.Margins[4], 600);
  EXPECT_EQ(e.Margins[5], 300);
  EXPECT_EQ(e.Margins[6], 300);
  EXPECT_EQ(e.Title.Text, "Kelvra");
  EXPECT_EQ(e.Scale, 100);
  EXPECT_TRUE(e.ShowProgress && e.FitToPageWidth && e.AllPages && e.PrintTitle);
  EXPECT_FALSE(e.InchUnits || e.PrinterRead || e.RangeEnabled);
  for (int part = 0; part < 2; ++part)
    for (int pos = 0; pos < 3; ++pos) {
      EXPECT_TRUE(e.HeaderText(part, pos).Text.empty());
      EXPECT_EQ(e.HeaderText(part, pos).HorzAlign, pos);
      EXPECT_EQ(e.HeaderText(part, pos).VertAlign, 1);
    }
  EXPECT_TRUE(fake.Log.empty());  // nothing is opened before IsReady
  EXPECT_EQ(e.UnitName(), u"mm");
}

TEST_F(Engine, IsReadyReadsTheSettingsRecordAndRaisesMargins) {
  TobgPrinter e;
  e.Margins[1] = 50;  // below Laser 5's 150-pixel offset
  e.Margins[5] = 20;
  ASSERT_TRUE(e.IsReady());
  EXPECT_EQ(fake.Log[0], "OpenPrinter(\"Laser 5\") = 1");
  EXPECT_EQ(fake.Log[1], "DocumentProperties(1, \"Laser 5\", 0) = 156");
  EXPECT_EQ(fake.Log[2], "DocumentProperties(1, \"Laser 5\", 2) = 1");
  EXPECT_EQ(fake.Log[3].rfind("CreateDC(\"LASER5\", \"Laser 5\", orientation 1 paper 9 copies 1)", 0), 0u);
  ASSERT_NE(e.DevMode(), nullptr);
  EXPECT_EQ(e.DevMode()->dmSize, 156);
  EXPECT_EQ(e.DevMode()->dmFields, 0x103u);
  EXPECT_EQ(e.PageWidth, 4961);
  EXPECT_EQ(e.PageHeight, 7016);
  EXPECT_EQ(e.Margins[1], 150);
  EXPECT_EQ(e.Margins[5], 150);
  EXPECT_EQ(e.Margins[3], 300);
  EXPECT_EQ(e.PrinterName(), "Laser 5");
  EXPECT_EQ(e.PortName(), "LPT1:");
  const size_t calls = fake.Log.size();
  EXPECT_TRUE(e.IsReady());
  EXPECT_EQ(fake.Log.size(), calls);  // read once
  // Cut at MaxMargin: a quarter of the smaller side stays for content.
  e.SetLeftMargin(100000);
  EXPECT_EQ(e.Margins[1], 4961 - 300 - 4961 / 4);
  e.SetRightMargin(-5);
  EXPECT_EQ(e.Margins[3], 0);
}

TEST_F(Engine, HeaderTopAndFooterBottomMoveTogether) {
  struct Case {
    const char* what;
    int32_t index, value;
    int32_t top, header, bottom, footer;
  } cases[] = {
      {"header above top raises top", 5, 800, 800, 800, 600, 300},
      {"top below header pulls header down", 2, 200, 200, 200, 600, 300},
      {"negative top stops at 0", 2, -40, 0, 0, 600, 300},
      {"negative header stops at 0", 5, -40, 600, 0, 600, 300},
      {"footer above bottom raises bottom", 6, 900, 600, 300, 900, 900},
      {"bottom below footer pulls footer down", 4, 100, 600, 300, 100, 100},
      {"top above the page is cut", 2, 100000, 7016 - 600 - 4961 / 4, 300, 600, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TobgPrinter e;
    ASSERT_TRUE(e.IsReady());
    int changes = 0;
    e.OnChange = [&](TobgPrinter&) { ++changes; };
    e.SetMargin(c.index, c.value);
    EXPECT_EQ(e.Margins[2], c.top);
    EXPECT_EQ(e.Margins[5], c.header);
    EXPECT_EQ(e.Margins[4], c.bottom);
    EXPECT_EQ(e.Margins[6], c.footer);
    EXPECT_EQ(changes, 1);
  }
}

TEST_F(Engine, ConversionsAndDeviceMargins) {
  TobgPrinter e;
  ASSERT_TRUE(e.IsReady());
  EXPECT_EQ(e.UnitsToDevice(1, 25.4), 600);
  EXPECT_EQ(e.DeviceToText(300, 1), u"12.70 mm");
  EXPECT_EQ(e.TextToDevice(u" 12.70 MM", 1), 300);
  e.InchUnits = true;
  EXPECT_EQ(e.DeviceToText(300, 2), u"0.50 inches");
  EXPECT_EQ(e.TextToDevice(u"1 inches", 2), 600);
  try {
    e.UnitsToDevice(1, 1e12);
    ADD_FAILURE() << "no range error";
  } catch (const ERangeError& x) {
    EXPECT_EQ(x.Message(), u"Value 1000000000000 is out of range");
  }
  EXPECT_THROW(e.TextToDevice(u"abc", 1), EConvertError);
  EXPECT_EQ(e.ScreenToDeviceY(100), 625);
  EXPECT_EQ(e.DeviceToScreenX(600), 96);
  // Page units are pixels of PageWidth x PageHeight.
  e.PageWidth = 4961 * 2;
  e.Margins[1] = 600;
  EXPECT_EQ(e.MarginToDevice(1), 300);
  e.SetMarginFromDevice(1, 400);
  EXPECT_EQ(e.Margins[1], 800);
  EXPECT_EQ(e.MarginPixels[1], 400);
  // A zero page size answers the device value last given and leaves the margin.
  e.PageWidth = 0;
  EXPECT_EQ(e.MarginToDevice(1), 400);
  const int32_t before = e.Margins[3];
  e.SetMarginFromDevice(3, 10);
  EXPECT_EQ(e.Margins[3], before);
}

TEST_F(Engine, SettingsRecordChangesGoThroughMode10AndANewDC) {
  TobgPrinter e;
  ASSERT_TRUE(e.IsReady());
  int changes = 0;
  e.OnChange = [&](TobgPrinter&) { ++changes; };
  fake.Log.clear();
  e.SetCopies(3);
  ASSERT_EQ(fake.Log.size(), 3u);
  EXPECT_EQ(fake.Log[0], "DocumentProperties(1, \"Laser 5\", 10, in fields 259 orientation 1 paper 9 copies 3) = 1");
  EXPECT_EQ(fake.Log[1].rfind("DeleteDC(", 0), 0u);
  EXPECT_EQ(fake.Log[2].rfind("CreateDC(\"LASER5\", \"Laser 5\", orientation 1 paper 9 copies 3)", 0), 0u);
  EXPECT_EQ(e.GetCopies(), 3);
  e.SetCopies(0);
  EXPECT_EQ(e.GetCopies(), 1);
  EXPECT_EQ(changes, 0);
  e.SetOrientation(true);
  EXPECT_TRUE(e.IsLandscape());
  EXPECT_EQ(e.Caps(caps::PHYSICALWIDTH), 7016);
  EXPECT_EQ(changes, 1);
  e.SetOrientation(true);
  EXPECT_EQ(changes, 1);
  e.SetPaperSize(dmpaper::LETTER);
  EXPECT_EQ(e.GetPaperSize(), dmpaper::LETTER);
  EXPECT_EQ(e.Caps(caps::PHYSICALHEIGHT), 5100);
}

TEST_F(Engine, NoGridAndNoPages) {
  TobgPrinter e;
  EXPECT_THROW(e.PreparePages(), EobGridPrintException);
  try {
    e.PreparePrint();
  } catch (const EobGridPrintException& x) {
    EXPECT_EQ(x.Message(), u"No grid defined to print");
  }
  e.Grid = grid;  // never opened: no columns, no pages
  EXPECT_FALSE(e.Print(nullptr, true, 0, 0));
  EXPECT_EQ(fake.Count("StartDoc"), 0);
}

TEST_F(Engine, SilentPrintSequence) {
  Open(*grid, 40);
  TobgPrinter e;
  e.Grid = grid;
  e.DocumentName = u"Sales";
  ASSERT_TRUE(e.IsReady());
  e.SetCopies(4);
  fake.Orientation = dm::LANDSCAPE;
  fake.Log.clear();
  ASSERT_TRUE(e.Print(nullptr, true, 0, 0));
  EXPECT_TRUE(dialogs->shown.empty());
  // The printer's defaults replace the job's settings, then the application's orientation and
  // one copy.
  const int32_t read = Index("DocumentProperties(2, \"Laser 5\", 2)");
  ASSERT_NE(read, -1);
  const int32_t start = Index("StartDoc(");
  ASSERT_GT(start, read);
  EXPECT_EQ(fake.Log[static_cast<size_t>(start)].find("cbSize 20, \"Sales\""), fake.Log[static_cast<size_t>(start)].find("cbSize"));
  ASSERT_EQ(fake.Documents.size(), 1u);
  const TPrintedDocument& doc = fake.Documents[0];
  EXPECT_EQ(doc.DevMode.dmOrientation, dm::LANDSCAPE);
  EXPECT_EQ(doc.DevMode.dmCopies, 1);
  EXPECT_EQ(static_cast<int32_t>(doc.Pages.size()), e.PageCount());
  EXPECT_EQ(fake.Count("StartPage"), e.PageCount());
  EXPECT_EQ(fake.Count("EndDoc"), 1);
  EXPECT_GT(Index("EndDoc"), Index("EndPage"));
  EXPECT_LT(Index("SetAbortProc("), start);
  EXPECT_GT(Index("SetAbortProc(", start), Index("EndDoc"));
  EXPECT_FALSE(e.Printing || e.Aborted || fake.Printing || fake.Aborted);
  // Each page: SRCPAINT after StartPage, SRCCOPY before EndPage.
  for (int32_t at = Index("StartPage"); at != -1; at = Index("StartPage", at + 1)) {
    EXPECT_NE(fake.Log[static_cast<size_t>(at + 1)].find("SRCPAINT"), std::string::npos);
    const int32_t end = Index("EndPage", at);
    const int32_t copy = Index("SetCopyMode(", at + 2);
    ASSERT_NE(copy, -1);
    EXPECT_LT(copy, end);
    EXPECT_NE(fake.Log[static_cast<size_t>(copy)].find("SRCCOPY"), std::string::npos);
  }
}

TEST_F(Engine, AbortInPageThreeOfTen) {
  Open(*grid, 600);
  TobgPrinter e;
  e.Grid = grid;
  ASSERT_TRUE(e.PreparePrint());
  ASSERT_GE(e.PageCount(), 10);
  bool sawPrinting = false;
  fake.OnStartPage = [&](int32_t page) {
    sawPrinting = e.Printing && fake.Printing;
    if (page == 3) e.AbortPrinting();
  };
  e.PrintPages(1, 10);
  EXPECT_TRUE(sawPrinting);
  EXPECT_EQ(fake.Count("StartPage"), 3);
  EXPECT_EQ(fake.Count("AbortDoc"), 1);
  EXPECT_EQ(fake.Count("EndDoc"), 0);
  EXPECT_FALSE(e.Aborted || e.Printing || fake.Aborted || fake.Printing);
  ASSERT_EQ(fake.Documents.size(), 1u);
  EXPECT_TRUE(fake.Documents[0].Aborted);
}

TEST_F(Engine, AFailingStartDocPrintsNothing) {
  Open(*grid, 40);
  TobgPrinter e;
  e.Grid = grid;
  fake.FailNextStartDoc = true;
  e.PrintAll();
  EXPECT_EQ(fake.Count("StartDoc"), 1);
  EXPECT_EQ(fake.Count("AbortDoc"), 1);
  EXPECT_EQ(fake.Count("StartPage"), 0);
  EXPECT_TRUE(e.Aborted);  // until the next job starts
  EXPECT_FALSE(e.Printing);
  e.PrintAll();
  EXPECT_FALSE(e.Aborted);
  EXPECT_EQ(fake.Count("EndDoc"), 1);
}

TEST_F(Engine, AClusterStacksItsGridsOnTheSharedPage) {
  Open(*grid, 30);
  auto storage2 = grouptest::MakeSalesStorage(3);  // outlives the grid that reads it
  TCustomControl second(nullptr);
  second.SetBounds(0, 0, 520, 420);
  TGroupGrid other(&second);
  other.SetParent(&second);
  other.Open(*storage2, {u"Region", u"Product", u"Amount"}, 150);
  other.Relayout();
  ASSERT_TRUE(grid->JoinSyncCluster(other));
  TobgPrinter e;
  e.Grid = grid;
  ASSERT_TRUE(e.IsReady());
  // The first member alone, for its last page's height.
  ASSERT_EQ(grid->SyncCluster->Count(), 2);
  TobCustomDBGrid* first = grid->SyncCluster->GetGrid(0);
  TobCustomDBGrid* next = grid->SyncCluster->GetGrid(1);
  const int32_t content = e.ContentHeight();
  const int32_t heights[2] = {content, content};
  const int32_t last = first->PreparePages(heights, e.ContentWidth(), true);
  ASSERT_LT(last, content * 3 / 4);
  e.PreparePages();
  ASSERT_EQ(e.ClusterOffsets.size(), 2u);
  EXPECT_EQ(e.ClusterOffsets[0], 0);
  EXPECT_EQ(e.ClusterOffsets[1], last + 21);
  EXPECT_EQ(e.VertPageCount(), first->GetVertPageCount() + next->GetVertPageCount() - 1);
  EXPECT_EQ(e.HorzPageCount(), 1);
  // The shared page holds the second grid 21 screen pixels below the first one's end.
  e.PrintPages(1, e.PageCount());
  const TPrintedDocument& doc = fake.Documents.back();
  ASSERT_EQ(static_cast<int32_t>(doc.Pages.size()), e.PageCount());
  grid->LeaveSyncCluster();
}

// The first member ends 100 screen pixels down its last page: the next one starts 21 below.
TEST_F(Engine, AClusterMemberEndingAHundredPixelsDownPutsTheNextAt121) {
  auto storage2 = grouptest::MakeSalesStorage(5);  // outlives the grid that reads it
  TCustomControl second(nullptr);
  second.SetBounds(0, 0, 520, 420);
  TGroupGrid other(&second);
  other.SetParent(&second);
  other.Open(*storage2, {u"Region", u"Product", u"Amount"}, 150);
  Open(*grid, 5);
  // Five rows of 20 pixels and nothing else: each grid is 100 pixels tall.
  for (TGroupGrid* g : {grid, &other}) {
    g->PrintOptions = TobPrintOptions{};
    for (int i = 0; i < 5; ++i) {
      g->Row(i)->Height = 20;
      g->Row(i)->HeightInvalid = false;
    }
    g->Root().LastLaidOut = g->Root().Children.Count() - 1;  // laid out: no row is sized again
  }
  ASSERT_TRUE(grid->JoinSyncCluster(other));
  TobCustomDBGrid* first = grid->SyncCluster->GetGrid(0);
  TobgPrinter e;
  e.Grid = grid;
  ASSERT_TRUE(e.IsReady());
  const int32_t heights[2] = {e.ContentHeight(), e.ContentHeight()};
  ASSERT_EQ(first->PreparePages(heights, e.ContentWidth(), true), 100);
  e.PreparePages();
  ASSERT_EQ(e.ClusterOffsets.size(), 2u);
  EXPECT_EQ(e.ClusterOffsets[0], 0);
  EXPECT_EQ(e.ClusterOffsets[1], 121);
  EXPECT_EQ(e.VertPageCount(), 1) << "both grids share the one page";
  grid->LeaveSyncCluster();
}

TEST_F(Engine, DecorationBandsLieBetweenTheirMargins) {
  Open(*grid, 10);
  TobgPrinter e;
  e.Grid = grid;
  e.DocumentName = u"Bands";
  for (TobHeaderText* t : {&e.HeaderText(0, 0), &e.HeaderText(1, 2), &e.Title}) {
    t->Text = "XXXXXXXX";
    t->Font.SetSize(28);
  }
  e.PrintAll();
  ASSERT_EQ(fake.Documents.size(), 1u);
  const double f = 0.1;
  const QImage page = fake.PageImage(0, f);
  auto inkRows = [&](int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (qGray(page.pixel(x, y)) < 128) {
          ++n;
          break;
        }
    return n;
  };
  const int m1 = e.MarginToDevice(1) / 10, m2 = e.MarginToDevice(2) / 10, m5 = e.MarginToDevice(5) / 10;
  const int m3 = e.MarginToDevice(3) / 10, m4 = e.MarginToDevice(4) / 10, m6 = e.MarginToDevice(6) / 10;
  const int w = page.width(), h = page.height();
  EXPECT_GT(inkRows(m1, m1 + 100, m5, m2), 0) << "header left";
  EXPECT_EQ(inkRows(w - m3 - 100, w - m3, m5, m2), 0) << "header right is empty";
  EXPECT_GT(inkRows(w - m3 - 100, w - m3, h - m4, h - m6), 0) << "footer right";
  EXPECT_GT(inkRows(w / 2 - 60, w / 2 + 60, 0, m5), 0) << "title";
  EXPECT_EQ(inkRows(0, m1 - 1, 0, h), 0) << "left margin";
}

TEST(HeaderMacros, ExpandInOrderEverywhere) {
  TobHeaderMacroValues v;
  v.PrintTime = EncodeDateTime(2026, 3, 4, 5, 6, 7, 0);
  v.Page = 2;
  v.PageCount = 5;
  EXPECT_EQ(ExpandHeaderMacros("[Page # of Pages #]", v), "Page 2 of 5");
  v.Page = 3;
  v.PageCount = 3;
  EXPECT_EQ(ExpandHeaderMacros("[Page #]/[Page #]", v), "3/3");
  EXPECT_EQ(ExpandHeaderMacros("[Total Pages]", v), "3");
  EXPECT_EQ(ExpandHeaderMacros("[Date & Time Printed]", v), WideToAnsi(DateTimeToStr(v.PrintTime)));
  EXPECT_EQ(ExpandHeaderMacros("[Date Printed] [Time Printed]", v),
            WideToAnsi(DateToStr(v.PrintTime)) + " " + WideToAnsi(TimeToStr(v.PrintTime)));
  EXPECT_EQ(ExpandHeaderMacros("[User Name]@[Machine Name]", v), LogonUserName() + "@" + ComputerName());
  EXPECT_FALSE(ComputerName().empty());
  EXPECT_EQ(ExpandHeaderMacros("[page #]", v), "[page #]");
}

// The ink's top and bottom rows of a header text drawn into an image.
std::pair<int, int> InkSpan(TobgPrinter& e, const AnsiString& text, uint8_t vert) {
  QImage image(400, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  TCanvas canvas(&image);
  TobHeaderText slot;
  slot.Text = text;
  slot.VertAlign = vert;
  slot.Font.SetSize(10);
  e.DrawHeaderText(slot, canvas, 0, 100, 1, TRect{0, 0, 400, 200});
  canvas.ReleasePainter();
  int top = -1, bottom = -1;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 400; ++x)
      if (qGray(image.pixel(x, y)) < 128) {
        if (top < 0) top = y;
        bottom = y;
        break;
      }
  return {top, bottom};
}

TEST_F(Engine, TwoLinesAreDrawnFromTheTopOneLineIsCentred) {
  TobgPrinter e;
  const auto one = InkSpan(e, "Single", 1);
  EXPECT_GT(one.first, 80);
  EXPECT_LT(one.second, 120);
  const auto two = InkSpan(e, "First\r\nSecond", 1);
  EXPECT_LT(two.first, 10);
  EXPECT_GT(two.second, one.second - one.first + two.first);  // two lines of ink
}

TEST_F(Engine, NativeDigitsReplaceEveryMacro) {
  Open(*grid, 10);
  grid->Locality->SetLCID(0x0429);  // Persian: native digits
  ASSERT_TRUE(grid->Locality->NativeDigits());
  TobgPrinter e;
  e.Grid = grid;
  ASSERT_TRUE(e.PreparePrint());
  QImage a(400, 60, QImage::Format_RGB32), b(400, 60, QImage::Format_RGB32);
  a.fill(Qt::white);
  b.fill(Qt::white);
  TobHeaderText slot;
  slot.Text = "[Page #]/[Page #]";
  slot.HorzAlign = 0;
  {
    TCanvas canvas(&a);
    e.DrawHeaderText(slot, canvas, 0, 100, 3, TRect{0, 0, 400, 60});
  }
  // The same text with both numbers already in place.
  const WideString three = grid->Locality->FormatVariant(Variant(int32_t{3}), ftInteger);
  {
    TCanvas canvas(&b);
    DrawWideText(canvas, TRect{0, 0, 400, 60}, three + u"/" + three, 0, 1, TobTextFlags{});
  }
  EXPECT_EQ(a, b);
}

TEST_F(Engine, LogoDataFromAPicture) {
  const std::string file = (std::filesystem::temp_directory_path() / ("dozo-logo-" + std::to_string(::getpid()) + ".png")).string();
  QImage pic(3, 2, QImage::Format_RGB32);
  pic.fill(QColor(0x12, 0x34, 0x56));
  pic.setPixel(0, 0, qRgb(255, 0, 0));
  ASSERT_TRUE(pic.save(QString::fromStdString(file)));
  MakeLogoData(*grid, Utf8ToWide(file), true, u"", u"");
  ASSERT_EQ(grid->LogoHexData.size(), 2u);
  EXPECT_EQ(grid->LogoHexData[0].size(), 20u);
  EXPECT_EQ(grid->LogoHexData[0], "FF0000 123456 123456");
  EXPECT_EQ(grid->LogoWidth, 3);
  EXPECT_EQ(grid->LogoHeight, 2);
  EXPECT_TRUE(grid->LogoIsAutoSize);
  EXPECT_EQ(GridLogoBitmap(*grid).Width(), 3);
  MakeLogoData(*grid, Utf8ToWide(file), false, u"0", u"1");
  EXPECT_EQ(grid->LogoWidth, 2);
  EXPECT_EQ(grid->LogoHeight, 2);
  EXPECT_FALSE(grid->LogoIsAutoSize);
  grid->LogoHexData[1] = "12345 123456";  // a line that does not match the size
  EXPECT_EQ(GridLogoBitmap(*grid).Width(), 0);
  const auto kept = grid->LogoHexData;
  EXPECT_THROW(MakeLogoData(*grid, u"/nonexistent/logo.png", true, u"", u""), EobGridException);
  EXPECT_EQ(grid->LogoHexData, kept);
  MakeLogoData(*grid, u"", true, u"", u"");
  EXPECT_TRUE(grid->LogoHexData.empty());
  EXPECT_EQ(grid->LogoWidth, 0);
  EXPECT_TRUE(grid->LogoFileName.empty());
  std::filesystem::remove(file);
}

// The logo sits at the top-left of a band caption, stretched to the page's zoom, on the
// printed page and in the preview; without logo data nothing of its colour is drawn.
TEST_F(Engine, TheLogoIsDrawnInPrintedAndPreviewedBandCaptions) {
  Open(*grid, 10);
  grid->BeginUpdate();
  grid->ShowBands = true;
  grid->BandCaptions = grid->Captions->BandCaptions.get();
  auto* band = new TobgListBand(grid);
  grid->Bands.Add(band);
  for (int i = 0; i < 3; ++i) {
    grid->Column(i)->ColIndex = i;
    band->AddColumn(grid->Column(i));
  }
  band->Width = 450;
  band->Relayout(false);
  grid->Captions->Visible = true;
  grid->BandCaptions->Visible = true;
  grid->PrintOptions = TobPrintOptions{poHeader};
  grid->EndUpdate();
  grid->Relayout();
  struct Cleanup {
    TGroupGrid& g;
    ~Cleanup() {
      g.BandCaptions = nullptr;
      g.Bands.Clear();
      g.ShowBands = false;
    }
  } cleanup{*grid};
  const QRgb green = qRgb(0, 200, 0);
  QImage logo(24, 12, QImage::Format_RGB32);
  logo.fill(green);
  const std::string file = (std::filesystem::temp_directory_path() / ("dozo-blogo-" + std::to_string(::getpid()) + ".png")).string();
  ASSERT_TRUE(logo.save(QString::fromStdString(file)));
  // The bounding box of the logo's colour on an image (empty when there is none).
  auto logoBox = [&](const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb c = image.pixel(x, y);
        if (qRed(c) < 60 && qGreen(c) > 150 && qBlue(c) < 60) box |= QRect(x, y, 1, 1);
      }
    return box;
  };
  TobgPrinter e;
  e.Grid = grid;
  auto printed = [&] {
    fake.Documents.clear();
    e.PrintAll();
    EXPECT_EQ(fake.Documents.size(), 1u);
    return fake.Documents.empty() ? QImage() : fake.PageImage(0, 0.25);
  };
  auto previewed = [&] {
    QImage page(480, 320, QImage::Format_RGB32);
    page.fill(Qt::white);
    const int32_t heights[2] = {300, 300};
    grid->PreparePages(heights, 460, true);
    TCanvas canvas(&page);
    grid->PrintPage(0, canvas, true, TRect{10, 10, 470, 310}, 100);
    canvas.ReleasePainter();
    return page;
  };
  EXPECT_TRUE(logoBox(printed()).isEmpty()) << "no logo data";
  EXPECT_TRUE(logoBox(previewed()).isEmpty()) << "no logo data";
  MakeLogoData(*grid, Utf8ToWide(file), true, u"", u"");
  std::filesystem::remove(file);
  ASSERT_EQ(GridLogoBitmap(*grid).Width(), 24);
  {
    SCOPED_TRACE("printed at 600 dpi, a quarter of the page's pixels");
    const QImage page = printed();
    const QRect box = logoBox(page);
    ASSERT_FALSE(box.isEmpty());
    const double f = 0.25;
    EXPECT_NEAR(box.left(), e.MarginToDevice(1) * f, 3);
    EXPECT_NEAR(box.top(), e.MarginToDevice(2) * f, 3);
    EXPECT_NEAR(box.width(), 24 * 6.25 * f, 2);   // 37.5
    EXPECT_NEAR(box.height(), 12 * 6.25 * f, 2);  // 18.75
  }
  {
    SCOPED_TRACE("previewed at 100 %");
    const QRect box = logoBox(previewed());
    ASSERT_FALSE(box.isEmpty());
    EXPECT_NEAR(box.left(), 10, 2);
    EXPECT_NEAR(box.top(), 10, 2);
    EXPECT_EQ(box.width(), 24);
    EXPECT_EQ(box.height(), 12);
  }
}

// A band's cells fill their rows on a 600-dpi page: a coloured column shows no white between
// its first and its last row.
TEST_F(Engine, PrintedBandCellsFillTheirRows) {
  Open(*grid, 8);
  grid->BeginUpdate();
  grid->ShowBands = true;
  grid->BandCaptions = grid->Captions->BandCaptions.get();
  auto* band = new TobgListBand(grid);
  grid->Bands.Add(band);
  for (int i = 0; i < 3; ++i) {
    grid->Column(i)->ColIndex = i;
    band->AddColumn(grid->Column(i));
  }
  band->Width = 450;
  band->Relayout(false);
  grid->Column(0)->Color = static_cast<TColor>(0x00FFFF);  // yellow
  grid->Column(0)->DefaultColor = false;
  grid->Captions->Visible = true;
  grid->PrintOptions = TobPrintOptions{};
  grid->EndUpdate();
  grid->Relayout();
  struct Cleanup {
    TGroupGrid& g;
    ~Cleanup() {
      g.BandCaptions = nullptr;
      g.Bands.Clear();
      g.ShowBands = false;
    }
  } cleanup{*grid};
  TobgPrinter e;
  e.Grid = grid;
  e.PrintAll();
  ASSERT_EQ(fake.Documents.size(), 1u);
  const double f = 0.5;
  const QImage page = fake.PageImage(0, f);
  const int x = static_cast<int>((e.MarginToDevice(1) + 20) * f);
  auto yellow = [&](int y) {
    const QRgb c = page.pixel(x, y);
    return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 80;
  };
  int first = -1, last = -1;
  for (int y = 0; y < page.height(); ++y)
    if (yellow(y)) {
      if (first < 0) first = y;
      last = y;
    }
  ASSERT_GE(first, 0) << "the column is printed in its colour";
  const double rows = (last - first) / (grid->Row(0)->Height * 6.25 * f);
  EXPECT_GT(rows, 7) << "eight rows of the column";
  int white = 0;
  for (int y = first; y <= last; ++y)
    if (qGray(page.pixel(x, y)) > 250) ++white;
  EXPECT_EQ(white, 0) << "no white between the cells of the column";
}

TEST_F(Engine, GoldenPagesOfAGroupedGrid) {
  Open(*grid, 120);
  grid->GroupBy({grid->Column(0)});
  grid->Relayout();
  QImage logo(24, 12, QImage::Format_RGB32);
  logo.fill(QColor(0, 90, 200));
  for (int x = 0; x < 24; ++x) logo.setPixel(x, 5, qRgb(255, 200, 0));
  const std::string file = (std::filesystem::temp_directory_path() / ("dozo-glogo-" + std::to_string(::getpid()) + ".png")).string();
  ASSERT_TRUE(logo.save(QString::fromStdString(file)));
  MakeLogoData(*grid, Utf8ToWide(file), true, u"", u"");
  std::filesystem::remove(file);
  TobgPrinter e;
  e.Grid = grid;
  e.HeaderText(0, 0).Text = "Sales by region";
  e.HeaderText(0, 2).Text = "[Total Pages] pages";
  e.HeaderText(1, 1).Text = "[Page # of Pages #]";
  e.PrintAll();
  ASSERT_EQ(fake.Documents.size(), 1u);
  ASSERT_GE(fake.Documents[0].Pages.size(), 2u);
  for (size_t p = 0; p < 2; ++p) {
    SCOPED_TRACE(p);
    const QImage image = fake.PageImage(p, 0.125);
    EXPECT_EQ(grouptest::CompareGolden(image, "print_page" + std::to_string(p + 1) + ".png"), "");
  }
}

// Runs (top, height) of image rows with dark ink between x0 and x1, from y0 to y1, at least
// minHeight tall (text lines, not grid lines).
std::vector<std::pair<int, int>> TextLines(const QImage& page, int x0, int x1, int y0, int y1, double minHeight) {
  std::vector<std::pair<int, int>> lines;
  for (int y = y0, top = -1; y < y1; ++y) {
    bool ink = false;
    for (int x = x0; x < x1 && !ink; ++x) ink = qGray(page.pixel(x, y)) < 100;
    if (ink && top < 0) top = y;
    if (!ink && top >= 0) {
      if (y - top >= minHeight) lines.emplace_back(top, y - top);
      top = -1;
    }
  }
  return lines;
}

// At 600 dpi the page's zoom is 625: the title, caption and cell texts must come out at the
// grid's point size on the device, not at its screen pixels.
TEST_F(Engine, CaptionAndCellTextTakeTheDeviceResolution) {
  Open(*grid, 30);
  grid->Captions->Visible = true;
  auto* title = static_cast<TobgTitlePanel*>(grid->TitlePanel.get());
  title->Visible = true;
  title->SetText(u"Sales");
  grid->PrintOptions = TobPrintOptions{poHeader, poHeaderEveryPage, poTitlePanel};
  grid->Relayout();
  TobgPrinter e;
  e.Grid = grid;
  e.PrintAll();
  ASSERT_EQ(fake.Documents.size(), 1u);
  ASSERT_EQ(fake.Documents[0].Dpi, 600);
  const double f = 0.25;
  const QImage page = fake.PageImage(0, f);
  // The em of the grid's font on this image; a letter's ink is well above a third of it.
  const double em = grid->Font().Size() * 600.0 / 72.0 * f;
  const int y0 = static_cast<int>(e.MarginToDevice(2) * f);
  const int y1 = page.height() - static_cast<int>(e.MarginToDevice(4) * f);
  auto textLines = [&](int x0, int x1) { return TextLines(page, x0, x1, y0, y1, em / 3); };
  const int left = static_cast<int>(e.MarginToDevice(1) * f) + 2;
  const auto column = textLines(left, left + static_cast<int>(grid->Column(0)->Width * 6.25 * f) - 4);
  ASSERT_GE(column.size(), 4u) << "caption and data lines at the device's size";
  const double row = grid->DefaultRowHeight * 6.25 * f;
  EXPECT_LT(column[0].first - y0, 2.5 * row) << "the caption line is under the title";
  for (auto [top, h] : column) EXPECT_LE(h, em * 1.5) << "no line is scaled twice, at " << top;
  // The title is centred over the grid's width.
  const int width = static_cast<int>(grid->ContentWidth * 6.25 * f);
  const auto centre = textLines(left + width / 2 - 40, left + width / 2 + 40);
  ASSERT_FALSE(centre.empty());
  EXPECT_LT(centre[0].first, column[0].first) << "the title is above the caption";
  EXPECT_LE(centre[0].second, em * 1.5) << "the title is not scaled twice";
}

// The grouping panel's button and the group captions (drawn through an off-screen bitmap) at
// 600 dpi: at the font's point size on the device, neither tiny nor scaled twice.
TEST_F(Engine, GroupingPanelAndGroupCaptionsTakeTheDeviceResolution) {
  Open(*grid, 30);
  grid->GroupBy({grid->Column(0)});
  grid->Panel->Visible = true;
  grid->PrintOptions = TobPrintOptions{poGroupingPanel};
  grid->Relayout();
  TobgPrinter e;
  e.Grid = grid;
  e.PrintAll();
  ASSERT_EQ(fake.Documents.size(), 1u);
  const double f = 0.25;
  const QImage page = fake.PageImage(0, f);
  const double em = grid->Font().Size() * 600.0 / 72.0 * f;
  const int y0 = static_cast<int>(e.MarginToDevice(2) * f);
  const int y1 = page.height() - static_cast<int>(e.MarginToDevice(4) * f);
  const int left = static_cast<int>(e.MarginToDevice(1) * f) + 2;
  // The panel's "Region" button and the captions "Region: North (10 items)" start at the left.
  const auto lines = TextLines(page, left, left + static_cast<int>(60 * 6.25 * f), y0, y1, em / 3);
  ASSERT_GE(lines.size(), 4u) << "the panel's button, then group captions and rows";
  EXPECT_LT(lines[0].first - y0, grid->GroupingPanel->GetHeight() * 6.25 * f) << "the panel comes first";
  for (auto [top, h] : lines) {
    EXPECT_GE(h, em * 0.5) << "no line is tiny, at " << top;
    EXPECT_LE(h, em * 1.5) << "no line is scaled twice, at " << top;
  }
  // The button shows its caption's letters side by side ("Region": at least five runs of ink
  // across), not the cut piece of one glyph scaled twice.
  const auto [top, h] = lines[0];
  int runs = 0;
  for (int x = left, inRun = 0; x < left + static_cast<int>(100 * 6.25 * f); ++x) {
    bool ink = false;
    for (int y = top; y < top + h && !ink; ++y) ink = qGray(page.pixel(x, y)) < 100;
    if (ink && !inRun) ++runs;
    inRun = ink;
  }
  EXPECT_GE(runs, 5) << "the panel's button caption";
}

TEST_F(Engine, PdfPrinterWritesTheDocument) {
  const std::string folder = (std::filesystem::temp_directory_path() / ("dozo-pdfprint-" + std::to_string(::getpid()))).string();
  std::filesystem::remove_all(folder);
  OverrideSettingsFolder(folder);
  {
    TPdfPrintSystem pdf;
    SetPrintSystem(&pdf);
    Open(*grid, 150);
    TobgPrinter e;
    e.Grid = grid;
    e.DocumentName = u"Sales report";
    e.HeaderText(1, 1).Text = "[Page # of Pages #]";
    ASSERT_TRUE(e.PreparePrint());
    const int32_t pages = e.PageCount();
    ASSERT_EQ(pages, 3);
    e.PrintAll();
    ASSERT_FALSE(pdf.LastFile().empty());
    const std::string out = folder + "/out.txt";
    auto run = [&](const std::string& cmd) { return std::system((cmd + " > '" + out + "' 2>&1").c_str()); };
    auto text = [&] {
      std::ifstream in(out);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    if (run("command -v pdfinfo") == 0) {
      ASSERT_EQ(run("pdfinfo '" + pdf.LastFile() + "'"), 0);
      const std::string info = text();
      EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;
      EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
    }
    if (run("command -v pdftotext") == 0) {
      ASSERT_EQ(run("pdftotext '" + pdf.LastFile() + "' -"), 0);
      const std::string t = text();
      EXPECT_NE(t.find("Kelvra"), std::string::npos) << t;
      EXPECT_NE(t.find("Page 1 of 3"), std::string::npos);
      EXPECT_NE(t.find("North"), std::string::npos);
      EXPECT_NE(t.find("Apples"), std::string::npos);
    }
    if (run("command -v qpdf") == 0) {
      EXPECT_EQ(run("qpdf --check '" + pdf.LastFile() + "'"), 0) << text();
    }
    SetPrintSystem(&fake);
  }
  OverrideSettingsFolder(settings);
  if (!std::getenv("DOZO_KEEP_PDF")) std::filesystem::remove_all(folder);
}

TEST_F(Engine, ThePrinterSlotTakesPrintSettings) {
  Open(*grid, 40);
  StartupOutputPrint();
  ASSERT_TRUE(GridPrinterClass());
  auto printer = GridPrinterClass()();
  printer->SetGrid(grid);
  printer->SetDocumentName(u"Slot");
  printer->SetPortrait(false);
  printer->SetCopies(2);
  const double margins[6] = {100, 100, 200, 200, 50, 50};
  for (int i = 0; i < 6; ++i) printer->SetMargin(i, margins[i]);
  // With the dialog: the user keeps the choice.
  dialogs->QueueReply(TRecordingDialogService::Reply{});
  printer->Print(true);
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].kind, TDialogKind::dkPrint);
  ASSERT_EQ(fake.Documents.size(), 1u);
  EXPECT_EQ(fake.Documents[0].Printer, "Laser 5");
  EXPECT_EQ(fake.Documents[0].DevMode.dmOrientation, dm::LANDSCAPE);
  EXPECT_EQ(fake.Documents[0].DevMode.dmCopies, 2);
  // Silent: one copy.
  printer->Print(false);
  ASSERT_EQ(fake.Documents.size(), 2u);
  EXPECT_EQ(fake.Documents[1].DevMode.dmCopies, 1);
  SetGridPrinterClass(nullptr);
}

TEST_F(Engine, ThePrinterChosenInTheDialogPrints) {
  Open(*grid, 200);
  TobgPrinter e;
  e.Grid = grid;
  ASSERT_TRUE(e.IsReady());
  e.SetLeftMargin(500);
  TRecordingDialogService::Reply reply;
  reply.Print = [](TPrintChoice& c) {
    c.PrinterIndex = 1;
    c.Copies = 3;
    c.AllPages = false;
    c.FromPage = 2;
    c.ToPage = 2;
  };
  dialogs->QueueReply(reply);
  ASSERT_TRUE(e.Print(nullptr, false, 0, 0));
  ASSERT_EQ(fake.Documents.size(), 1u);
  EXPECT_EQ(fake.Documents[0].Printer, "Office Printer 2");
  EXPECT_EQ(fake.Documents[0].DevMode.dmCopies, 3);
  EXPECT_EQ(fake.Documents[0].Pages.size(), 1u);
  EXPECT_EQ(e.Margins[1], 500);
  EXPECT_FALSE(e.AllPages);
  // Cancel: nothing printed, the application's orientation back.
  dialogs->QueueReply(TRecordingDialogService::Reply{false});
  EXPECT_FALSE(e.Print(nullptr, false, 0, 0));
  EXPECT_EQ(fake.Documents.size(), 1u);
  // A range past the last page prints up to the last one.
  e.PrintRange(e.PageCount(), e.PageCount() + 5);
  ASSERT_EQ(fake.Documents.size(), 2u);
  EXPECT_EQ(fake.Documents[1].Pages.size(), 1u);
}

TEST_F(Engine, AssignAndIsEqual) {
  TobgPrinter a, b;
  ASSERT_TRUE(a.IsReady());
  a.HeaderText(0, 1).Text = "Centre";
  a.SetCopies(2);
  a.SetOrientation(true);
  a.SetLeftMargin(700);
  a.InchUnits = true;
  a.Scale = 50;
  EXPECT_FALSE(b.IsEqual(a));
  b.Assign(a);
  EXPECT_TRUE(b.IsEqual(a));
  EXPECT_EQ(b.Margins[1], 700);
  EXPECT_TRUE(b.IsLandscape());
  EXPECT_EQ(b.Scale, 100);  // not copied
  b.Title.Text = "Other";
  EXPECT_FALSE(b.IsEqual(a));
}

}  // namespace
}  // namespace dozo
