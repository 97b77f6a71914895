// The export dialog shown offscreen: its format lists by mode, its check boxes under real clicks,
// its picture, and the frame's Export and E-mail commands through it to real files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "ExportFrameRoot.h"
#include "ExportTestGrid.h"
#include "KelvraImplActions.h"
#include "RtlMail.h"
#include "RtlServices.h"
#include "ShownFrameWindow.h"
#include "UiApplication.h"
#include "dlgExport.h"
#include "obData.h"
#include "obGrExpt.h"
#include "uCoreCommonConsts.h"

namespace dozo {
namespace {

namespace fs = std::filesystem;

std::vector<int> Kinds(const TExportDialog& d) {
  std::vector<int> kinds;
  for (int i = 0; i < d.Items->Count(); ++i) kinds.push_back((*d.Items)[i]->Kind);
  return kinds;
}

void Pump(int rounds = 5) {
  for (int i = 0; i < rounds; ++i) {
    QApplication::processEvents();
    QApplication::sendPostedEvents();
  }
}

// A real click in the middle of the control's box.
void ClickOn(TWinControl* control) {
  QWidget* w = control->Widget();
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(8, w->height() / 2));
  Pump();
}

class ExportDialogTest : public ::testing::Test {
 protected:
  exporttest::TExportFrameRoot dirs{"dozo-export-dialog"};
  void SetUp() override {
    dirs.Enter();
    EnsureUiApplication();
  }
  void TearDown() override { dirs.Leave(); }
};

struct TSetupCase {
  const char* Name;
  bool Report, Restricted, DataFile, Flash;
  std::vector<int> Kinds;
};

TEST_F(ExportDialogTest, TheFormatListFollowsTheMode) {
  const TSetupCase cases[] = {
      {"grid", false, false, false, false, {ekPDF, ekHTML, ekXLS, ekXML, ekCSV, ekRTF}},
      {"grid with data files", false, false, true, false, {ekPDF, ekDOZO, ekHTML, ekXLS, ekXML, ekCSV, ekRTF}},
      {"flash chart in front", false, false, true, true, {ekPDF, ekDOZO, ekHTML, ekXLS, ekRTF}},
      {"restricted", false, true, true, false, {ekPDF}},
      {"report without filters", true, false, false, false, {}},
  };
  for (const TSetupCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TExportDialog d;
    d.Setup(c.Report, c.Restricted, c.DataFile, true, c.Flash);
    EXPECT_EQ(Kinds(d), c.Kinds);
    EXPECT_EQ(d.Buttons.size(), c.Kinds.size());
    EXPECT_EQ(d.GridMode, !c.Report);
    if (c.Kinds.empty()) {
      EXPECT_EQ(d.SelectedItem(), nullptr);
      continue;
    }
    ASSERT_NE(d.SelectedItem(), nullptr);
    EXPECT_EQ(d.SelectedItem()->Kind, ekPDF);
    EXPECT_TRUE(d.Buttons[0]->Checked());
    // The first item is PDF: its fonts can be embedded.
    EXPECT_TRUE(d.chkEmbedFont->Visible());
    for (int i = 0; i < d.Items->Count(); ++i) EXPECT_EQ((*d.Items)[i]->Filter, nullptr);
  }
  TExportDialog d;
  d.Setup(false, false, true, true, false);
  const WideString product = AnsiToWide(ProductName());
  EXPECT_EQ((*d.Items)[0]->Caption, u"Adobe Portable Document (PDF)");
  EXPECT_EQ((*d.Items)[1]->Caption, product + u" Vantrel DOZO Format");
  EXPECT_EQ((*d.Items)[4]->Caption, product + u" XML Document");
  EXPECT_EQ((*d.Items)[5]->Caption, u"CSV Format");
  EXPECT_TRUE((*d.Items)[6]->FormattedOnly);
  EXPECT_EQ(d.Buttons[6]->Caption(), u"Rich Text Format");
}

TEST_F(ExportDialogTest, CaptionsAndLabelByMode) {
  TExportDialog d;
  EXPECT_EQ(d.ClientWidth(), 440);
  EXPECT_EQ(d.ClientHeight(), 298);
  EXPECT_EQ(d.Caption(), u"Export Report");
  EXPECT_EQ(d.Label1->Caption(), u"Choose a format to export into, then click Finish.");
  EXPECT_EQ(d.btnFinish->Caption(), u"&Finish");
  EXPECT_FALSE(d.chkFilteredOnly->Visible() && d.FilteredOnlyPanel->Visible());
  EXPECT_FALSE(d.chkOpenExported->Visible());
  d.SetEmailMode(true);
  EXPECT_EQ(d.Caption(), u"Email Report");
  EXPECT_FALSE(d.chkOpenExported->Enabled());
  d.SetSaveDataOnlyVisible(false);
  EXPECT_FALSE(d.chkSaveDataOnly->Visible());
  EXPECT_FALSE(d.GetFilteredOnly());
  EXPECT_FALSE(d.GetOpenExported());
}

struct TFilter : IReportExportFilter {};

TEST_F(ExportDialogTest, ReportFiltersInRegistrationOrderSpacedByTheBoxHeight) {
  TFilter text, html, xls, xml, rtf, pdf, bmp, jpeg, other;
  RegisterReportExportFilter(&text, TReportExportClass::Text, u"Plain text (matrix)");
  RegisterReportExportFilter(&html, TReportExportClass::HTML, u"HTML file");
  RegisterReportExportFilter(&other, TReportExportClass::Other, u"Something else");
  RegisterReportExportFilter(&xls, TReportExportClass::XLS, u"Excel");
  RegisterReportExportFilter(&xml, TReportExportClass::XML, u"XML");
  RegisterReportExportFilter(&rtf, TReportExportClass::RTF, u"RTF");
  RegisterReportExportFilter(&pdf, TReportExportClass::PDF, u"PDF");
  RegisterReportExportFilter(&bmp, TReportExportClass::BMP, u"BMP image");
  RegisterReportExportFilter(&jpeg, TReportExportClass::JPEG, u"JPEG image");
  {
    TExportDialog d;
    d.Setup(true, false, false, true, false);
    EXPECT_EQ(Kinds(d), (std::vector<int>{4, 1, 3, 2, 8, 5, 9, 10}));
    const std::vector<WideString> captions = {u"Plain text (matrix)", u"HTML Document", u"Microsoft Excel Worksheet",
                                              u"XML Document", u"Rich Text Format", u"Adobe Portable Document (PDF)",
                                              u"BMP image", u"JPEG image"};
    const std::vector<IReportExportFilter*> filters = {&text, &html, &xls, &xml, &rtf, &pdf, &bmp, &jpeg};
    ASSERT_EQ(d.Buttons.size(), 8u);
    EXPECT_EQ(d.sbox->Height(), 181);
    EXPECT_EQ(d.ItemStep(), 21);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(d.Buttons[size_t(i)]->Caption(), captions[size_t(i)]);
      EXPECT_EQ((*d.Items)[i]->Filter, filters[size_t(i)]);
      EXPECT_EQ(d.Buttons[size_t(i)]->Top(), 21 * i + 7);
      EXPECT_EQ(d.Buttons[size_t(i)]->Left(), 15);
    }
    // Fonts are a grid export's choice.
    EXPECT_FALSE(d.chkEmbedFont->Visible());
    EXPECT_EQ(FindExportFilter(ekHTM), &html);
    EXPECT_EQ(FindExportFilter(ekPDF), &pdf);
    EXPECT_EQ(FindExportFilter(ekTIFF), nullptr);
    EXPECT_EQ(FindExportFilter(ekCSV), nullptr);
  }
  for (IReportExportFilter* f : std::initializer_list<IReportExportFilter*>{&text, &html, &xls, &xml, &rtf, &pdf, &bmp,
                                                                            &jpeg, &other})
    UnregisterReportExportFilter(f);
  EXPECT_TRUE(ReportExportFilters().empty());
}

TEST_F(ExportDialogTest, ClicksOnTheFormatsSetTheDataOnlyAndFontChoices) {
  TExportDialog d;
  d.Setup(false, false, false, true, false);
  d.Show();
  Pump(10);
  auto button = [&](int kind) {
    for (size_t i = 0; i < d.Buttons.size(); ++i)
      if ((*d.Items)[int(i)]->Kind == kind) return d.Buttons[i];
    return static_cast<TRadioButton*>(nullptr);
  };
  // PDF first: fonts may be embedded until "Save Data Only" is ticked.
  EXPECT_TRUE(d.chkEmbedFont->Visible());
  ClickOn(d.chkSaveDataOnly);
  EXPECT_TRUE(d.GetSaveDataOnly());
  EXPECT_FALSE(d.chkEmbedFont->Enabled());
  ClickOn(d.chkSaveDataOnly);
  EXPECT_TRUE(d.chkEmbedFont->Enabled());
  ClickOn(d.chkEmbedFont);
  EXPECT_TRUE(d.GetEmbedFonts());

  ClickOn(button(ekRTF));
  EXPECT_EQ(d.SelectedItem()->Kind, ekRTF);
  EXPECT_FALSE(d.chkSaveDataOnly->Enabled());
  EXPECT_FALSE(d.chkSaveDataOnly->Checked());
  EXPECT_FALSE(d.chkEmbedFont->Visible());
  EXPECT_FALSE(d.GetEmbedFonts());
  ClickOn(button(ekHTML));
  EXPECT_EQ(d.SelectedItem()->Kind, ekHTML);
  EXPECT_TRUE(d.chkSaveDataOnly->Enabled());
  EXPECT_FALSE(d.chkSaveDataOnly->Checked());
  EXPECT_TRUE(button(ekHTML)->Checked());
  EXPECT_FALSE(button(ekRTF)->Checked());
  ClickOn(button(ekPDF));
  EXPECT_TRUE(d.chkEmbedFont->Visible());
  d.Hide();
}

TEST_F(ExportDialogTest, AnItemThatAlwaysWritesDataOnly) {
  TExportDialog d;
  d.Setup(false, false, false, true, false);
  // Items of engines that only write data: the check follows the item's flags.
  d.Items->Add(std::make_unique<TobExportItem>(uint8_t(ekCSV), true, false, u"forced", nullptr));
  d.Items->Add(std::make_unique<TobExportItem>(uint8_t(ekCSV), true, true, u"both", nullptr));
  for (int i : {6, 7}) {
    auto* b = new TRadioButton(&d);
    b->SetTag(i);
    d.FormatClick(b);
    EXPECT_TRUE(d.chkSaveDataOnly->Checked());
    EXPECT_EQ(d.chkSaveDataOnly->Enabled(), i == 7);
    EXPECT_EQ(d.SelectedItem(), (*d.Items)[i]);
  }
  TobExportItems items;
  items.Add(std::make_unique<TobExportItem>(uint8_t(ekPDF), false, false));
  items.Add(std::make_unique<TobExportItem>(uint8_t(ekCSV), false, false));
  items.Select(1, true);
  EXPECT_FALSE(items[0]->Selected);
  EXPECT_TRUE(items[1]->Selected);
  items.Select(1, false);
  EXPECT_FALSE(items[1]->Selected);
}

TEST_F(ExportDialogTest, GoldenImage) {
  TExportDialog d;
  d.Setup(false, false, true, true, false);
  d.Show();
  Pump(20);
  const QImage image = d.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(image.width(), 440);
  const std::string golden = exporttest::GoldenFolder() + "/export_dialog.png";
  if (const char* update = std::getenv("DOZO_UPDATE_GOLDEN"); update && std::string(update) == "1")
    image.save(QString::fromStdString(golden), "PNG");
  const QImage expect = QImage(QString::fromStdString(golden)).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(expect.isNull()) << "no golden image " << golden;
  if (expect != image) {
    const std::string out = dirs.Doc("export_dialog.png");
    image.save(QString::fromStdString(out), "PNG");
    ADD_FAILURE() << "pixels differ from " << golden;
  }
  d.Hide();
}

// ---- the frame's Export and E-mail commands -----------------------------------------------------

class FrameExportCommands : public ExportDialogTest {
 protected:
  std::shared_ptr<TRecordingDialogService> dialogs = std::make_shared<TRecordingDialogService>();
  std::shared_ptr<TRecordingMailService> mail = std::make_shared<TRecordingMailService>();
  std::unique_ptr<frametest::TShownFrameWindow> w;
  void SetUp() override {
    ExportDialogTest::SetUp();
    SetDialogs(dialogs);
    SetMail(mail);
    StartupKelvraImpl();
    StartupOutputExport();
    w = std::make_unique<frametest::TShownFrameWindow>();
    w->Frame().InstallActions();
    ASSERT_TRUE(w->Open(exporttest::WriteMixedFile(dirs.Doc("sales.dozo"), 9)));
    service = dynamic_cast<TExportDialogService*>(w->Frame().Actions()->ExportDialogService);
  }
  void TearDown() override {
    w.reset();
    ClearExporterClasses();
    SetExportDialogClass(nullptr);
    SetMail(nullptr);
    SetDialogs(nullptr);
    ExportDialogTest::TearDown();
  }
  // When the dialog shows, the user clicks the format with that caption and then Finish.
  void ChooseOnShow(const WideString& caption) {
    service->OnShown = [this, caption](TExportDialog& d) {
      QTimer::singleShot(0, [this, &d, caption] {
        shownCaption = d.Caption();
        shownLabel = d.Label1->Caption();
        for (TRadioButton* b : d.Buttons)
          if (b->Caption() == caption) ClickOn(b);
        QTest::mouseClick(d.btnFinish->Widget(), Qt::LeftButton);
      });
    };
  }
  TobaDataModule& M() { return w->Frame().Actions()->Module(); }
  TExportDialogService* service = nullptr;
  WideString shownCaption, shownLabel;
};

TEST_F(FrameExportCommands, ExportWritesTheChosenKind) {
  ASSERT_NE(service, nullptr);
  const std::string target = dirs.Doc("chosen.xml");
  TRecordingDialogService::Reply save;
  save.Text = Utf8ToWide(target);
  dialogs->QueueReply(save);
  ChooseOnShow(AnsiToWide(ProductName()) + u" XML Document");
  M().actExport->Execute();
  EXPECT_EQ(shownCaption, u"Export Report");
  const std::string xml = exporttest::ReadFile(target);
  EXPECT_NE(xml.find("<?xml"), std::string::npos);
  // The last row's amount.
  EXPECT_NE(xml.find("Col3=\"108\""), std::string::npos);
  EXPECT_TRUE(fs::exists(dirs.Doc("chosen.xsl")));

  // Cancel writes nothing.
  service->OnShown = [](TExportDialog& d) {
    QTimer::singleShot(0, [&d] { QTest::mouseClick(d.btnCancel->Widget(), Qt::LeftButton); });
  };
  const size_t asked = dialogs->shown.size();
  M().actExport->Execute();
  EXPECT_EQ(dialogs->shown.size(), asked);
}

TEST_F(FrameExportCommands, EmailAttachesTheRealFileAndAnXmlExportsStylesheet) {
  ASSERT_NE(service, nullptr);
  ChooseOnShow(AnsiToWide(ProductName()) + u" XML Document");
  M().actEmail->Execute();
  EXPECT_EQ(shownCaption, u"Email Report");
  EXPECT_EQ(shownLabel, u"Choose a format to email into, then click Finish.");
  ASSERT_EQ(mail->mails.size(), 1u);
  ASSERT_EQ(mail->mails[0].size(), 2u);
  const std::string xml = WideToUtf8(mail->mails[0][0]);
  EXPECT_EQ(ExtractFileExt(mail->mails[0][0]), u".xml");
  EXPECT_NE(exporttest::ReadFile(xml).find("Col3=\"108\""), std::string::npos);
  EXPECT_EQ(ExtractFileExt(mail->mails[0][1]), u".xsl");
  EXPECT_TRUE(fs::exists(WideToUtf8(mail->mails[0][1])));

  ChooseOnShow(u"CSV Format");
  M().actEmail->Execute();
  ASSERT_EQ(mail->mails.size(), 2u);
  ASSERT_EQ(mail->mails[1].size(), 1u);
  const std::string csv = exporttest::ReadFile(WideToUtf8(mail->mails[1][0]));
  EXPECT_NE(csv.find("Customer 8"), std::string::npos);
}

}  // namespace
}  // namespace dozo
