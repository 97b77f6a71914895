// The print services on the recording fake: device capabilities from paper and resolution, the
// settings record's modes, the spooling order with the abort procedure, and pages kept as
// pictures; the PDF printer's configuration, names and files.
#include "PrintSystem.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "PrintFake.h"
#include "PrintPdf.h"
#include "RtlRegistry.h"
#include "RtlServices.h"

namespace dozo {
namespace {

struct FakeSystem : ::testing::Test {
  TRecordingPrintSystem fake;
  TDeviceContext Dc(const AnsiString& device, int16_t orientation = dm::PORTRAIT, int16_t paper = 0) {
    TDevMode d;
    d.dmFields = dm::ORIENTATION | (paper ? dm::PAPERSIZE : 0);
    d.dmOrientation = orientation;
    d.dmPaperSize = paper;
    return fake.CreateDC(fake.Printers()[static_cast<size_t>(fake.IndexOf(device))].Driver, device, &d);
  }
};

TEST_F(FakeSystem, DeviceCapsFollowPaperResolutionAndOrientation) {
  struct Case {
    const char* device;
    int16_t orientation, paper;
    int32_t width, height, dpi, offset;
  } cases[] = {
      {"Laser 5", dm::PORTRAIT, 0, 4961, 7016, 600, 150},
      {"Laser 5", dm::LANDSCAPE, 0, 7016, 4961, 600, 150},
      {"Laser 5", dm::PORTRAIT, dmpaper::LETTER, 5100, 6600, 600, 150},
      {"Office Printer 2", dm::PORTRAIT, 0, 2550, 3300, 300, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.orientation));
    const TDeviceContext dc = Dc(c.device, c.orientation, c.paper);
    ASSERT_NE(dc, 0);
    EXPECT_EQ(fake.GetDeviceCaps(dc, caps::PHYSICALWIDTH), c.width);
    EXPECT_EQ(fake.GetDeviceCaps(dc, caps::PHYSICALHEIGHT), c.height);
    EXPECT_EQ(fake.GetDeviceCaps(dc, caps::LOGPIXELSX), c.dpi);
    EXPECT_EQ(fake.GetDeviceCaps(dc, caps::LOGPIXELSY), c.dpi);
    EXPECT_EQ(fake.GetDeviceCaps(dc, caps::PHYSICALOFFSETX), c.offset);
    EXPECT_EQ(fake.GetDeviceCaps(dc, caps::HORZRES), c.width - 2 * c.offset);
    EXPECT_EQ(fake.GetDeviceCaps(dc, caps::VERTRES), c.height - 2 * c.offset);
    EXPECT_TRUE(fake.DeleteDC(dc));
  }
  EXPECT_EQ(fake.CreateDC("X", "No such printer", nullptr), 0);
}

TEST_F(FakeSystem, DocumentPropertiesModes) {
  TPrinterHandle h = 0;
  ASSERT_TRUE(fake.OpenPrinter("Laser 5", h));
  EXPECT_GE(fake.DocumentProperties(h, "Laser 5", nullptr, nullptr, 0), 156);
  TDevMode d;
  ASSERT_EQ(fake.DocumentProperties(h, "Laser 5", &d, &d, dm::OUT_BUFFER), 1);
  EXPECT_EQ(d.dmSize, 156);
  EXPECT_EQ(d.dmPaperSize, dmpaper::A4);
  EXPECT_EQ(d.dmOrientation, dm::PORTRAIT);
  EXPECT_EQ(d.dmCopies, 1);
  EXPECT_STREQ(d.dmDeviceName, "Laser 5");
  // Mode 10 takes the fields dmFields names; a paper the printer lacks is refused.
  d.dmFields = dm::ORIENTATION | dm::PAPERSIZE | dm::COPIES;
  d.dmOrientation = dm::LANDSCAPE;
  d.dmCopies = 3;
  d.dmPaperSize = dmpaper::LEGAL;
  ASSERT_EQ(fake.DocumentProperties(h, "Laser 5", &d, &d, dm::IN_BUFFER | dm::OUT_BUFFER), 1);
  EXPECT_EQ(d.dmOrientation, dm::LANDSCAPE);
  EXPECT_EQ(d.dmCopies, 3);
  EXPECT_EQ(d.dmPaperSize, dmpaper::A4);
  // Mode 14 asks the driver's dialog: cancelled leaves the record.
  EXPECT_EQ(fake.DocumentProperties(h, "Laser 5", &d, &d, dm::IN_BUFFER | dm::OUT_BUFFER | dm::IN_PROMPT), 2);
  EXPECT_EQ(d.dmCopies, 3);
  fake.DriverDialogAnswer = [](TDevMode& m) {
    m.dmCopies = 5;
    return true;
  };
  EXPECT_EQ(fake.DocumentProperties(h, "Laser 5", &d, &d, 14), 1);
  EXPECT_EQ(d.dmCopies, 5);
  EXPECT_EQ(fake.Count("DriverDialog"), 2);
  EXPECT_TRUE(fake.ClosePrinter(h));
  EXPECT_FALSE(fake.OpenPrinter("Nobody", h));
  EXPECT_EQ(fake.DocumentProperties(0, "Nobody", nullptr, nullptr, 0), -1);
}

TEST_F(FakeSystem, DeviceCapabilitiesListPapersAndDuplex) {
  EXPECT_EQ(fake.DeviceCapabilities("Office Printer 2", "", caps::DC_PAPERS, nullptr, nullptr), 12);
  std::vector<int16_t> ids(12);
  fake.DeviceCapabilities("Office Printer 2", "", caps::DC_PAPERS, ids.data(), nullptr);
  EXPECT_EQ(ids[0], dmpaper::LETTER);
  std::vector<char> names(12 * 64, 'x');
  EXPECT_EQ(fake.DeviceCapabilities("Office Printer 2", "", caps::DC_PAPERNAMES, names.data(), nullptr), 12);
  EXPECT_STREQ(names.data(), "Letter");
  EXPECT_STREQ(names.data() + 64, "Legal");
  EXPECT_EQ(names[64 + 63], '\0');
  EXPECT_EQ(fake.DeviceCapabilities("Office Printer 2", "", caps::DC_DUPLEX, nullptr, nullptr), 1);
  EXPECT_EQ(fake.DeviceCapabilities("Laser 5", "", caps::DC_DUPLEX, nullptr, nullptr), 0);
}

TEST_F(FakeSystem, SpoolingAsksTheAbortProcAndKeepsPages) {
  const TDeviceContext dc = Dc("Laser 5");
  int asked = 0;
  fake.SetAbortProc(dc, [&](TDeviceContext, int32_t) { return ++asked < 4; });
  TDocInfo info;
  info.DocName = "Sales";
  ASSERT_EQ(fake.StartDoc(dc, info), 1);
  ASSERT_EQ(fake.StartPage(dc), 1);
  TCanvas* canvas = fake.PageCanvas(dc);
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->Font().PixelsPerInch(), 600);
  canvas->FillRectWith(TRect{0, 0, 600, 600}, clRed);
  fake.SetCopyMode(dc, SRCPAINT);
  EXPECT_EQ(canvas->CopyMode(), SRCCOPY);
  EXPECT_EQ(fake.EndPage(dc), 1);
  EXPECT_EQ(fake.PageCanvas(dc), nullptr);
  ASSERT_EQ(fake.StartPage(dc), 1);
  EXPECT_EQ(fake.EndPage(dc), 0);  // the fourth question answers stop
  EXPECT_EQ(asked, 4);
  ASSERT_EQ(fake.EndDoc(dc), 1);
  ASSERT_EQ(fake.Documents.size(), 1u);
  EXPECT_EQ(fake.Documents[0].Pages.size(), 2u);
  EXPECT_EQ(fake.Documents[0].DocName, "Sales");
  EXPECT_NE(fake.Find("SetCopyMode(1, SRCPAINT)"), -1);
  const QImage page = fake.PageImage(0, 0.1);
  EXPECT_EQ(page.width(), 496);
  EXPECT_EQ(QColor(page.pixel(30, 30)), QColor(Qt::red));
  EXPECT_EQ(QColor(page.pixel(80, 80)), QColor(Qt::white));
}

TEST_F(FakeSystem, FailedStartDocAndAbortDoc) {
  const TDeviceContext dc = Dc("Laser 5");
  fake.FailNextStartDoc = true;
  EXPECT_EQ(fake.StartDoc(dc, TDocInfo{}), 0);
  EXPECT_EQ(fake.StartPage(dc), 0);
  TDocInfo bad;
  bad.cbSize = 0;
  EXPECT_EQ(fake.StartDoc(dc, bad), 0);
  ASSERT_EQ(fake.StartDoc(dc, TDocInfo{}), 1);
  ASSERT_EQ(fake.StartPage(dc), 1);
  EXPECT_EQ(fake.AbortDoc(dc), 1);
  EXPECT_EQ(fake.EndDoc(dc), 0);
  ASSERT_EQ(fake.Documents.size(), 1u);
  EXPECT_TRUE(fake.Documents[0].Aborted);
  EXPECT_TRUE(fake.Documents[0].Pages.empty());
}

TEST_F(FakeSystem, ApplicationPrinterIndex) {
  EXPECT_EQ(fake.PrinterIndex(), 0);
  fake.SetPrinterIndex(1);
  EXPECT_EQ(fake.CurrentPrinter()->Device, "Office Printer 2");
  EXPECT_THROW(fake.SetPrinterIndex(2), EPrintSystem);
  EXPECT_EQ(fake.PrinterIndex(), 1);
}

struct PdfPrinter : ::testing::Test {
  std::string folder = (std::filesystem::temp_directory_path() / ("dozo-print-" + std::to_string(::getpid()))).string();
  std::vector<WideString> alerts;
  void SetUp() override {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    OverrideSettingsFolder(folder);
    SetPlatformAlertHandler([this](const WideString& t) { alerts.push_back(t); });
  }
  void TearDown() override {
    SetPlatformAlertHandler(nullptr);
    OverrideSettingsFolder("");
    std::filesystem::remove_all(folder);
  }
};

TEST_F(PdfPrinter, DefaultPrinterAndConfiguredOnesWithCheckedValues) {
  {
    TPdfPrintSystem pdf;
    ASSERT_EQ(pdf.Printers().size(), 1u);
    EXPECT_EQ(pdf.Printers()[0].Device, "PDF Printer");
    EXPECT_EQ(pdf.Printers()[0].Dpi, 600);
  }
  std::ofstream(folder + "/printers.ini") << "[Draft]\nDpi=150\nPaper=1\n[Odd]\nDpi=5\nPaper=4242\n";
  TPdfPrintSystem pdf;
  ASSERT_EQ(pdf.Printers().size(), 2u);
  EXPECT_EQ(pdf.Printers()[0].Device, "Draft");
  EXPECT_EQ(pdf.Printers()[0].Dpi, 150);
  EXPECT_EQ(pdf.Printers()[0].DefaultPaper, dmpaper::LETTER);
  EXPECT_EQ(pdf.Printers()[1].Dpi, 600);
  EXPECT_EQ(pdf.Printers()[1].DefaultPaper, dmpaper::A4);
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_NE(alerts[0].find(u"Dpi 5 is out of range"), WideString::npos);
  EXPECT_NE(alerts[1].find(u"Paper 4242"), WideString::npos);
}

TEST_F(PdfPrinter, FileNamesAreSafeAndNumbered) {
  EXPECT_EQ(TPdfPrintSystem::SafeFileName("Sales/../2024: Q1"), "Sales_.._2024_ Q1");
  EXPECT_EQ(TPdfPrintSystem::SafeFileName(".."), "Document");
  EXPECT_EQ(TPdfPrintSystem::SafeFileName(""), "Document");
  TPdfPrintSystem pdf;
  for (int run = 1; run <= 2; ++run) {
    const TDeviceContext dc = pdf.CreateDC("PDF", "PDF Printer", nullptr);
    TDocInfo info;
    info.DocName = "My/Report";
    ASSERT_EQ(pdf.StartDoc(dc, info), 1);
    ASSERT_EQ(pdf.StartPage(dc), 1);
    pdf.PageCanvas(dc)->TextOut(600, 600, u"Hello");
    pdf.EndPage(dc);
    ASSERT_EQ(pdf.EndDoc(dc), 1);
    EXPECT_EQ(pdf.LastFile(), folder + "/printed/My_Report-" + std::to_string(run) + ".pdf");
    std::ifstream in(pdf.LastFile(), std::ios::binary);
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
  }
}

}  // namespace
}  // namespace dozo
