#include "QELGrid.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "DatafileStartup.h"
#include "FrameLibraries.h"
#include "OBDBGrid.h"
#include "OB_Evaluator.h"
#include "obPageControl.h"
#include "QELADOGrid.h"
#include "QELDBISAMDoc.h"
#include "RtlFormatSettings.h"
#include "RtlServices.h"
#include "RtlTempFolder.h"
#include "RtlThread.h"
#include "UiApplication.h"
#include "Util_XML.h"
#include "ViewLinker.h"
#include "ControlsTestSupport.h"
#include <QImage>
#include "ZipArchive.h"
#include "obViewInfo.h"

using namespace dozo;

namespace {

struct TExportRun {
  int Kind;
  std::string File;
  int32_t Option;
};
std::vector<TExportRun> gRuns;

class TRecordingExport : public TobExport {
 public:
  explicit TRecordingExport(int kind) : kind_(kind) {}
  void SetGrid(TobCustomDBGrid*) override {}
  void SetPageArgument(int32_t) override {}
  void Execute() override {
    gRuns.push_back({kind_, FileName, OptionFlag});
    if (!FileName.empty()) std::ofstream(FileName, std::ios::binary) << "kind " << kind_;
  }

 private:
  int kind_;
};

class TGridTestFrame : public IDocumentFrame, public IXmlDocumentFrame {
 public:
  WideString commandLayout;
  std::vector<WideString> resolved;
  int finished = -1;
  WideString TakeCommandLineLayout() override { return std::exchange(commandLayout, WideString()); }
  WideString ResolveFileSystemName(const WideString& name) override {
    resolved.push_back(name);
    return name;
  }
  void FinishLoad(int32_t rows) override { finished = rows; }
};

class QELGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frametest::StartDocumentLibraries();
    dialogs_ = std::make_shared<TRecordingDialogService>();
    shell_ = std::make_shared<TRecordingShellService>();
    SetDialogs(dialogs_);
    SetShell(shell_);
    savedFormat_ = DefaultFormatSettings();
    SetDefaultFormatSettings(EnUsFormatSettings());
    XmlAttrBase64 = false;
    gRuns.clear();
    ClearExporterClasses();
    for (int k : {1, 2, 3, 4, 5}) SetGridExporterClass(k, [k] { return std::make_unique<TRecordingExport>(k); });
    TobReportWrapper::PageControlClass = [](TComponent* o) -> TobPageControl* {
      auto* pc = new TobPageControl(o);
      pc->SetBounds(0, 0, 900, 600);
      return pc;
    };
    host_ = frametest::ShownHost();
    folder_ = PrivateTempFolder() + "/qelgrid-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ::mkdir(folder_.c_str(), 0700);
  }
  void TearDown() override {
    doc_.reset();
    TobReportWrapper::PageControlClass = nullptr;
    host_.reset();
    ClearExporterClasses();
    SetDialogs(nullptr);
    SetShell(nullptr);
    SetDefaultFormatSettings(savedFormat_);
    (void)std::system(("rm -rf '" + folder_ + "'").c_str());
  }
  std::string Write(const std::string& text, const std::string& name = "d.obwd") {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  template <class T>
  T& Make() {
    auto d = CreateDocument<T>(host_.get(), uint8_t(1), &frame_);
    T& ref = *d;
    doc_ = std::move(d);
    return ref;
  }
  int MessagesWith(const WideString& text) const {
    int n = 0;
    for (const auto& s : dialogs_->shown)
      if (s.kind == TDialogKind::dkMessageBox && s.text.find(text) != WideString::npos) ++n;
    return n;
  }
  std::string Database() {
    const std::string path = folder_ + "/db.sqlite";
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const char* sql =
        "CREATE TABLE Sales(City TEXT, Amount INTEGER);"
        "INSERT INTO Sales VALUES('Bonn', 1),('Graz', 2),('Linz', 3);"
        "CREATE TABLE \"we\"\"ird\"(A TEXT); INSERT INTO \"we\"\"ird\" VALUES('q');"
        "CREATE VIEW Big AS SELECT * FROM Sales WHERE Amount > 1;";
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    return path;
  }

  std::shared_ptr<TRecordingDialogService> dialogs_;
  std::shared_ptr<TRecordingShellService> shell_;
  TFormatSettings savedFormat_;
  std::unique_ptr<TCustomControl> host_;
  TGridTestFrame frame_;
  std::unique_ptr<TCustomDoc> doc_;
  std::string folder_;
};

}  // namespace

TEST_F(QELGridTest, DocumentAttributesFillThePageSetupTileAndCaptions) {
  auto& doc = Make<TGridDoc2>();
  const std::string file = Write(
      "<D><PARAMS FOOTERLEFT=\"Page [Page#]\" HEADERLEFT=\"Page [Page#]\" HEADERFONTBOLD=\"1\" "
      "HEADERFONTSIZE=\"14\" FOOTERFONTSIZE=\"x\" FOOTERFONTNAME=\"Tahoma\" FOOTERFONTCOLOR=\"#FF0000\"/>"
      "<X HEADERFONTBOLD=\"0\" FOOTERFONTITALIC=\"1\" TILEALIGN=\"left\" DISPLAY=\"ignored\"/>"
      "<F attrname=\"A\" DISPLAY=\"Amount\" fieldtype=\"string\"/><ROW A=\"1\"/></D>");
  ASSERT_TRUE(doc.LoadData(Utf8ToWide(file)));
  TobHeaderFooter& t = doc.PageTemplate();
  EXPECT_EQ(t.FooterLeft, u" [Page#]");
  EXPECT_EQ(t.HeaderLeft, u"Page [Page#]");
  EXPECT_TRUE(t.HeaderFont.Style() & fsBold);
  EXPECT_EQ(t.HeaderFont.Size(), 14);
  EXPECT_EQ(t.FooterFont.Name(), u"Tahoma");
  EXPECT_TRUE(t.FooterFont.Style() & fsItalic);
  EXPECT_EQ(t.FooterFont.Color(), StrToColor(u"#FF0000"));
  EXPECT_EQ(doc.ReportWrapper->TilePosition, 3);
  TobgWrapper* main = doc.ReportWrapper->GetMainWrapper();
  EXPECT_EQ(main->ColumnCaptions.Count(), 1);
  EXPECT_EQ(main->ColumnCaptions.Strings(0), u"A=Amount");
  EXPECT_EQ(doc.RowCount, 1);
  EXPECT_EQ(frame_.finished, 1);
  EXPECT_EQ(main->GetDataSet()->RecordCount(), 1);
}

TEST_F(QELGridTest, TileAlignNamesIgnoreCase) {
  struct Case {
    const char* value;
    int position;
  } cases[] = {{"TOP", 1}, {"bottom", 2}, {"Left", 3}, {"right", 4}, {"middle", 0}};
  for (const Case& c : cases) {
    auto& doc = Make<TGridDoc2>();
    doc.SetFieldAttribute(u"TILEALIGN", Utf8ToWide(c.value));
    EXPECT_EQ(doc.ReportWrapper->TilePosition, c.position) << c.value;
  }
}

TEST_F(QELGridTest, LoadDataResultAndCommandLineLayout) {
  auto& doc = Make<TGridDoc2>();
  frame_.commandLayout = u"/tmp/none-such-layout.xml";
  EXPECT_FALSE(doc.LoadData(Utf8ToWide(Write("<D><F attrname=\"A\" fieldtype=\"string\"/><ROWDATA/></D>"))));
  EXPECT_EQ(frame_.finished, 0);
  EXPECT_EQ(doc.LayoutFileName, u"/tmp/none-such-layout.xml");
  EXPECT_TRUE(frame_.commandLayout.empty());
  ASSERT_FALSE(frame_.resolved.empty());
  // Bad XML: one message, false.
  auto& bad = Make<TGridDoc2>();
  EXPECT_FALSE(bad.LoadData(Utf8ToWide(Write("<D><F attrname=\"A\" fieldtype=\"i4\"/><ROW", "bad.obwd"))));
  EXPECT_EQ(MessagesWith(u"Load failed. Error was:"), 1);
  // A failed load leaves the grid's data controls enabled.
  EXPECT_FALSE(bad.ReportWrapper->GetMainWrapper()->GetDataSet()->ControlsDisabled());
}

TEST_F(QELGridTest, LoadTimePdfExportGoesToTheTempFolderAndOpens) {
  auto& doc = Make<TGridDoc2>();
  doc.ExportPDFOnLoad = true;
  ASSERT_TRUE(doc.LoadData(Utf8ToWide(Write("<D><F attrname=\"A\" fieldtype=\"i4\"/><ROW A=\"7\"/></D>"))));
  ASSERT_EQ(gRuns.size(), 1u);
  EXPECT_EQ(gRuns[0].Kind, 5);
  EXPECT_EQ(gRuns[0].File, PrivateTempFolder() + "/KELVRA.PDF");
  EXPECT_EQ(gRuns[0].Option, 1);  // every cell
  ASSERT_FALSE(shell_->opened.empty());
  std::remove(gRuns[0].File.c_str());
}

TEST_F(QELGridTest, AMasterDetailPairLoadsTheDetailIntoItsOwnTable) {
  auto& doc = Make<TGridDoc2>();
  ASSERT_TRUE(doc.LoadData(Utf8ToWide(Write("<D><F attrname=\"K\" fieldtype=\"i4\"/><ROW K=\"1\"/><ROW K=\"2\"/></D>"))));
  doc.SetupMasterDetail();
  ASSERT_NE(doc.Linker, nullptr);
  ASSERT_NE(doc.ReportWrapper->DetailWrapper, nullptr);
  auto link = std::make_unique<TobMDViewLink>();
  link->Master = u"m.obwd";
  link->Detail = Utf8ToWide(Write("<D><F attrname=\"K\" fieldtype=\"i4\"/><ROW K=\"1\"/><ROW K=\"1\"/><ROW K=\"2\"/></D>",
                                   "detail.obwd"));
  doc.Linker->Links.push_back(std::move(link));
  doc.LoadDetail(0);
  TDataSet* detail = doc.ReportWrapper->DetailWrapper->GetDataSet();
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->RecordCount(), 3);
  EXPECT_FALSE(detail->ControlsDisabled());
  EXPECT_FALSE(doc.ReportWrapper->GetMainWrapper()->GetDataSet()->ControlsDisabled());
  EXPECT_EQ(doc.ReportWrapper->GetMainWrapper()->GetDataSet()->RecordCount(), 2);
  EXPECT_EQ(static_cast<TMemoryDataSet*>(detail)->Name(), "DetailDataTable");
}

TEST_F(QELGridTest, AdoTablesOpenByNameOnly) {
  const std::string db = Database();
  struct Case {
    const char16_t* table;
    bool loads;
    int rows;
  } cases[] = {
      {u"Sales", true, 3},
      {u"Big", true, 2},
      {u"we\"ird", true, 1},
      {u"Missing", false, 0},
      {u"Sales; DROP TABLE Sales", false, 0},
  };
  for (const Case& c : cases) {
    dialogs_->shown.clear();
    auto& doc = Make<TADOGridDoc>();
    doc.ConnectionString = u"Data Source=" + Utf8ToWide(db);
    EXPECT_EQ(doc.LoadData(c.table), c.loads) << WideToUtf8(c.table);
    if (c.loads) { EXPECT_EQ(doc.RowCount, c.rows); }
    EXPECT_EQ(MessagesWith(u"Load failed. Error was:"), c.loads ? 0 : 1);
  }
  auto& again = Make<TADOGridDoc>();
  again.ConnectionString = u"Data Source=" + Utf8ToWide(db);
  EXPECT_TRUE(again.LoadData(u"Sales"));
  EXPECT_EQ(again.RowCount, 3);
}

TEST_F(QELGridTest, TableFilesFailClearly) {
  auto& doc = Make<TDBISAMGridDoc>();
  EXPECT_FALSE(doc.LoadData(u"/data/customers.dat"));
  EXPECT_EQ(MessagesWith(u"Load failed. Error was:"), 1);
  EXPECT_EQ(MessagesWith(u"not supported"), 1);
  EXPECT_FALSE(doc.UsesXMLParser());
  EXPECT_EQ(static_cast<TQELXMLDoc&>(doc).Parser, nullptr);
}

TEST_F(QELGridTest, PackageEntriesLoadIntoTheGivenTableAndLeaveNoTemporary) {
  auto& doc = Make<TGridDoc2>();
  const std::string zip = folder_ + "/r.obwr";
  {
    TZipArchive a;
    a.Open(zip, true);
    a.AddBuffer("data/Sales.OBWD", "<D><F attrname=\"A\" fieldtype=\"i4\"/><ROW A=\"1\"/><ROW A=\"2\"/></D>");
    a.Commit();
  }
  // A private temp folder of this test's own: other test processes make temporaries too.
  const std::string base = folder_ + "/tmpbase";
  ::mkdir(base.c_str(), 0700);
  OverridePrivateTempBase(base);
  TZipArchive a;
  a.Open(zip);
  TMemoryDataSet table;
  doc.LoadFromPackageEntry(a, &table, u"sales");
  EXPECT_EQ(table.RecordCount(), 2);
  TMemoryDataSet none;
  doc.LoadFromPackageEntry(a, &none, u"other");
  EXPECT_FALSE(none.Active());
  const std::string cmd = "ls '" + PrivateTempFolder() + "' | grep -c '^~OBD' > " + folder_ + "/count";
  (void)std::system(cmd.c_str());
  std::ifstream in(folder_ + "/count");
  int n = -1;
  in >> n;
  OverridePrivateTempBase("");
  EXPECT_EQ(n, 0);
}

TEST_F(QELGridTest, ChartDataFieldsFollowTheGridColumns) {
  auto& doc = Make<TGridDoc2>();
  TMemoryDataSet table;
  TobgWrapper* wrapper = nullptr;
  try {
    doc.ReplicateFields2dxMem(table, wrapper);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"TQELXMLDoc.ReplicateFields2dxMem: can not replicate fields");
  }
  ASSERT_TRUE(doc.LoadData(Utf8ToWide(Write("<D><F attrname=\"A\" fieldtype=\"i4\"/><F attrname=\"B\" fieldtype=\"string\"/>"
                                            "<ROW A=\"1\" B=\"x\"/></D>"))));
  doc.ReplicateFields2dxMem(table, wrapper);
  EXPECT_EQ(wrapper, doc.ReportWrapper->GetMainWrapper());
  ASSERT_EQ(table.FieldDefs().Count(), 2);
  EXPECT_EQ(table.FieldDefs().Items(1)->Name, "B");
  EXPECT_EQ(table.FieldDefs().Items(1)->Size, 255);
}

// The pictures of a document show in its rows: each row is as tall as the tallest picture (the
// document raises the grid's default row height), and a cell naming a converted bitmap draws it.
TEST_F(QELGridTest, PicturesShowInTheirRowsAtThePicturesHeight) {
  const auto picture = [&](const std::string& name, int w, int h, QColor fill, const char* format) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(fill);
    for (int y = 0; y < h; y += 4)
      for (int x = 0; x < w; ++x) img.setPixelColor(x, y, QColor(255 - fill.red(), fill.green(), 255 - fill.blue()));
    // The top-left pixel's colour is drawn transparent: give it one the picture does not use.
    img.setPixelColor(0, 0, Qt::white);
    const std::string path = folder_ + "/" + name;
    EXPECT_TRUE(img.save(QString::fromStdString(path), format));
    return path;
  };
  const std::string bmp = picture("tall.bmp", 24, 44, QColor(200, 40, 40), "BMP");
  const std::string png = picture("wide.png", 40, 20, QColor(40, 90, 200), "PNG");
  auto& doc = Make<TGridDoc2>();
  const auto row = [](const std::string& name, const std::string& src) {
    return "<ROW Name=\"" + name + "\" Pic=\"&lt;IMG SRC src=&quot;FILE://" + src + "&quot;&gt;\"/>";
  };
  ASSERT_TRUE(doc.LoadData(Utf8ToWide(Write("<D><F attrname=\"Name\" fieldtype=\"string\"/><F attrname=\"Pic\" "
                                            "fieldtype=\"string\"/><ROWDATA>" +
                                            row("tall", bmp) + row("wide", png) +
                                            "<ROW Name=\"text\" Pic=\"plain\"/></ROWDATA></D>"))));
  TobgWrapper* main = doc.ReportWrapper->GetMainWrapper();
  ASSERT_NE(main, nullptr);
  TobCustomDBGrid& grid = *main->Grid;
  EXPECT_EQ(grid.DefaultRowHeight, 44);
  ASSERT_NE(grid.DataRows, nullptr);
  ASSERT_EQ(grid.DataRows->Count(), 3);
  for (TobgVerticalBar* bar : grid.Cols)
    if (auto* c = dynamic_cast<TobgColumn*>(bar)) c->SetWidth(60);
  grid.UpdateLayout();
  for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(grid.DataRows->Items(r)->GetHeight(), 44) << r;
  const QImage shot = grid.BackBuffer.Image().convertToFormat(QImage::Format_RGB32).copy(0, 0, 260, 220);
  const std::string diff = ctltest::CompareGolden(shot, "xml_document_pictures.png");
  EXPECT_TRUE(diff.empty()) << diff;
}
