#include "QELDocLayout.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "AUNDOLIST.h"
#include "DatafileStartup.h"
#include "KelvraImpl.h"
#include "OBDBGrid.h"
#include "OB_LayoutParser.h"
#include "QELDoc.h"
#include "RtlServices.h"
#include "RtlTempFolder.h"
#include "SRF_Writer.h"
#include "UiApplication.h"
#include "Util_XML.h"
#include "ViewLinker.h"
#include "XMLToolsV3.h"
#include "obViewInfo.h"
#include "uDate.h"

namespace dozo {
namespace {

using frame::TobViewInfo;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
std::string Golden(const std::string& name) {
  const char* dir = std::getenv("DOZO_TEST_DATA");
  return ReadAll(std::string(dir ? dir : ".") + "/" + name);
}
// Set DOZO_WRITE_GOLDEN=1 to refresh the files from what is written now.
void CompareGolden(const std::string& written, const std::string& name) {
  if (std::getenv("DOZO_WRITE_GOLDEN")) {
    std::ofstream(std::string(std::getenv("DOZO_TEST_DATA")) + "/" + name, std::ios::binary) << written;
    return;
  }
  EXPECT_EQ(written, Golden(name)) << name;
}

class TGridDoc : public TCustomDoc {
 public:
  TGridDoc(TComponent* owner, uint8_t type, IDocumentFrame* frame) : TCustomDoc(owner, type, frame) {
    TobReportWrapper::PageControlClass = [](TComponent* o) -> TobPageControl* {
      auto* pc = new TobPageControl(o);
      pc->SetBounds(0, 0, 900, 600);
      return pc;
    };
    ReportWrapper = std::make_unique<TobReportWrapper>(owner, this);
  }
  bool IsGridDocument() override { return true; }
  bool canSave = true;
  bool CanSaveLayout() override { return canSave; }
  std::unique_ptr<TCustomLayoutParser> LayoutParserClass() override { return std::make_unique<TXMLLayoutParser>(); }
};

class DocLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    SetMainThread();
    StartupGridRows();
    StartupDatafileLibrary();
    StartupDbLibrary();
    StartupDateSettings();
    StartupXMLToolsV3();
    StartupDocLayout();
    TobViewInfo::ShutdownViews();
    host_ = std::make_unique<TCustomControl>();
    host_->SetBounds(0, 0, 900, 600);
    host_->Show();
    folder_ = PrivateTempFolder() + "/doclayout-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ::mkdir(folder_.c_str(), 0700);
    frame_ = std::make_unique<TCommonFrame>();
    SetMainFrame(frame_.get());
    doc_ = CreateDocument<TGridDoc>(host_.get(), uint8_t(1), nullptr);
    Bind(*doc_->ReportWrapper->GetMainWrapper(), WriteData("d.dozo"));
    doc_->ReportWrapper->MainSheet->SetTabCaption(u"Sales");
  }
  void TearDown() override {
    doc_.reset();
    TobReportWrapper::PageControlClass = nullptr;
    host_.reset();
    SetMainFrame(nullptr);
    frame_.reset();
    TobViewInfo::ShutdownViews();
    std::string cmd = "rm -rf '" + folder_ + "'";
    (void)std::system(cmd.c_str());
  }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  std::string WriteData(const std::string& name) {
    const std::string path = Path(name);
    auto w = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf16LE);
    w->AddFieldDef("OrderID", dzInteger);
    w->AddFieldDef("City", dzWideString);
    w->AddFieldDef("Amount", dzInteger);
    w->WriteHeader();
    const char16_t* cities[] = {u"Oslo", u"Rome", u"Oslo"};
    for (int r = 0; r < 3; ++r) {
      w->AddInteger(r + 1);
      w->AddWideString(cities[r]);
      w->AddInteger(10 * (r + 1));
      w->PostRecord();
    }
    w->Close();
    return path;
  }
  // A data file of rows rows, "Amount" numbered from 0; with a "City" of three by turns first when withCity.
  std::string WriteNumbers(const std::string& name, int rows, bool withCity) {
    const std::string path = Path(name);
    auto w = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf16LE);
    if (withCity) w->AddFieldDef("City", dzWideString);
    w->AddFieldDef("Amount", dzInteger);
    w->WriteHeader();
    const char16_t* cities[] = {u"Oslo", u"Rome", u"Lima"};
    for (int r = 0; r < rows; ++r) {
      if (withCity) w->AddWideString(cities[r % 3]);
      w->AddInteger(r);
      w->PostRecord();
    }
    w->Close();
    return path;
  }
  static void Bind(TobgWrapper& w, const std::string& file) {
    w.DBGrid()->SetDataFileName(Utf8ToWide(file));
    w.BindReader();
  }
  std::string Save(bool asReport, const WideString& caption = u"Sales") {
    const std::string file = Path("out.obwl");
    EXPECT_TRUE(doc_->SaveLayout(Utf8ToWide(file), caption, asReport));
    return ReadAll(file);
  }
  // A drill-down view of the main grid on its own sheet, as the report wrapper opens one.
  TobViewInfo* AddDrillDown(const WideString& caption) {
    TobTabSheet* sheet = CreateTabSheet<TGridTabSheet>(doc_->ReportWrapper->PageControl());
    Bind(*sheet->MainWrapper, Path("d.dozo"));
    sheet->SetTabCaption(caption);
    TobViewInfo* node = TobViewInfo::AddView(TobViewInfo::Root());
    node->Caption = caption;
    node->Sheet = sheet;
    node->SetGroupNames({"City"});
    TobgWrapper* main = doc_->ReportWrapper->GetMainWrapper();
    TXmlNode parent = node->NewParentModel();
    node->ParentSummaries = main->SaveXMLParentSummaries(parent);
    return node;
  }

  std::unique_ptr<TCustomControl> host_;
  std::unique_ptr<TCommonFrame> frame_;
  std::unique_ptr<TGridDoc> doc_;
  std::string folder_;
};

TEST_F(DocLayoutTest, GoldenGridLayoutWithAndWithoutTheReportPart) {
  auto query = std::make_unique<TXmlDocument>();
  query->LoadFromUtf8(R"(<QUERY db="sales.nsf" view="All"><SELECT formula="Form = &quot;Order&quot;"/></QUERY>)");
  doc_->QueryPart = std::move(query);
  const std::string report = Save(true);
  CompareGolden(report, "layout_grid_report.obwl");
  const std::string plain = Save(false);
  CompareGolden(plain, "layout_grid.obwl");
  // UTF-8 with signature, the declaration, and no VIEWS for a document with only its main view.
  EXPECT_EQ(report.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(report.find(R"(<?xml version="1.0" standalone="yes"?>)"), std::string::npos);
  EXPECT_EQ(plain.find("<VIEWS"), std::string::npos);
  EXPECT_EQ(plain.find("<REPORT"), std::string::npos);
}

TEST_F(DocLayoutTest, AReportEngineDefinitionIsReplacedByTheFixedGridPart) {
  auto pageLayout = std::make_unique<TXmlDocument>();
  pageLayout->LoadFromUtf8(R"(<PAGELAYOUT pagetype="FR3"><DEFINITION/></PAGELAYOUT>)");
  doc_->PageLayoutPart = std::move(pageLayout);
  TXmlDocument model;
  BuildLayoutModel(*doc_, u"Sales", true, model);
  TXmlNode pl = model.DocumentElement().FindChildElement(u"REPORT").FindChildElement(u"PAGELAYOUT");
  ASSERT_FALSE(pl.IsNull());
  EXPECT_FALSE(pl.HasAttribute(u"pagetype"));
  EXPECT_TRUE(pl.FindChildElement(u"DEFINITION").IsNull());
  TXmlNode page = pl.FindChildElement(u"PAGE");
  EXPECT_EQ(page.GetAttribute(u"pagetype"), u"grid");
  EXPECT_EQ(page.FindChildElement(u"OBJECT").GetAttribute(u"name"), u"gridquery");
  EXPECT_EQ(page.FindChildElement(u"OBJECT").GetAttribute(u"page"), u"0");
}

TEST_F(DocLayoutTest, GoldenLayoutWithOneDrillDownView) {
  AddDrillDown(u"By city");
  CompareGolden(Save(false), "layout_drilldown.obwl");
}

TEST_F(DocLayoutTest, GoldenMasterDetailLayoutWithLinks) {
  doc_->SetupMasterDetail();
  ASSERT_NE(doc_->ReportWrapper->DetailWrapper, nullptr);
  Bind(*doc_->ReportWrapper->DetailWrapper, WriteData("detail.dozo"));
  TXmlDocument links;
  links.LoadFromUtf8(R"(<LINKING_INFO><LINKED_VIEWS Master="d.dozo" Detail="detail.dozo">
    <LINK_DEF Master="OrderID" Detail="OrderID"><TEMPLATE Id="Equal"><ARG Index="0" Id="CellAsInteger" Column="OrderID"/>
    <ARG Index="1" Id="CellAsInteger" Master="" Column="OrderID"/></TEMPLATE></LINK_DEF></LINKED_VIEWS></LINKING_INFO>)");
  doc_->LoadLinkingInfo(links.DocumentElement());
  const std::string text = Save(false);
  CompareGolden(text, "layout_master_detail.obwl");
  TXmlDocument model;
  model.LoadFromUtf8(text);
  TXmlNode detail = model.DocumentElement().FindChildElement(u"DETAIL-TABLE");
  ASSERT_FALSE(detail.IsNull());
  EXPECT_EQ(detail.FirstChildElement().Name(), u"PARAMS");
  for (const char16_t* none : {u"DA_SETTINGS", u"PAGESETUP", u"LINKING_INFO"})
    EXPECT_TRUE(detail.FindChildElement(none).IsNull()) << WideToUtf8(none);
  EXPECT_FALSE(detail.FindChildElement(u"SETTINGS").HasAttribute(u"caption"));
  EXPECT_FALSE(model.DocumentElement().FindChildElement(u"TABLE").FindChildElement(u"LINKING_INFO").IsNull());
}

TEST_F(DocLayoutTest, GoldenLayoutWithAWebServiceAndDataEncoding) {
  frame_->WSDLPath = u"https://reports.example/service?wsdl&x=1";
  frame_->UserID = u"42";
  frame_->ReportID = u"7";
  frame_->CompanyID = u"3";
  frame_->UserDetails = u"ann";
  frame_->DataEncode = true;
  const std::string text = Save(false);
  CompareGolden(text, "layout_webservice.obwl");
  // Read back on a new open, the switch is on again.
  TXmlDocument model;
  model.LoadFromUtf8(text);
  TCommonFrame reader;
  reader.SetFirstLayoutLoad(true);
  reader.ReadWebServiceInfo(model);
  EXPECT_TRUE(reader.DataEncode);
  EXPECT_EQ(reader.WSDLPath, frame_->WSDLPath);
  EXPECT_EQ(reader.UserID, u"42");
}

TEST_F(DocLayoutTest, ReadingAFileTheProgramWroteLeavesEncodingOff) {
  const std::string file = Path("enc.obwl");
  ASSERT_TRUE(doc_->SaveLayout(Utf8ToWide(file), u"Sales", true));
  LayoutParamsEncoded = true;
  TXMLLayoutParser parser;
  parser.FileName = file;
  ASSERT_TRUE(parser.LoadFromFile());
  EXPECT_FALSE(LayoutParamsEncoded);
}

TEST_F(DocLayoutTest, ADocumentWithoutLayoutsAnswersTrueAndWritesNothing) {
  doc_->canSave = false;
  const std::string file = Path("none.obwl");
  EXPECT_TRUE(doc_->SaveLayout(Utf8ToWide(file), u"Sales", true));
  struct stat st {};
  EXPECT_NE(::stat(file.c_str(), &st), 0);
}

// The whole path: the frame saves the layout of a document with a drill-down open, the views
// are reset, and opening the layout makes the drill-down again with its saved id and caption.
TEST_F(DocLayoutTest, TheFrameSavesAndReopensADocumentsDrillDown) {
  TDocLayoutViews views(*doc_);
  frame_->SetLayoutViews(&views);
  doc_->OnCreateLayoutParser = [this](TCustomDoc&, std::unique_ptr<TCustomLayoutParser>& parser) {
    parser = frame_->AttachLayoutParser();
  };
  TobNewViewRequest request;
  request.Level = 0;
  request.ExpandLevel = 0;
  doc_->ReportWrapper->GetMainWrapper()->DBGrid()->OpenNewView(request);
  ASSERT_EQ(views.PageCount(), 2);
  TobViewInfo* node = views.PageNode(1);
  ASSERT_NE(node, nullptr);
  views.SetPageCaption(1, u"Oslo orders");
  node->Caption = u"Oslo orders";
  const int32_t id = node->ViewId();
  const std::string file = Path("frame.obwl");
  ASSERT_TRUE(frame_->SaveLayout(Utf8ToWide(file), false));
  EXPECT_NE(ReadAll(file).find("<REPORT>"), std::string::npos);

  doc_->ResetAllViews();
  ASSERT_EQ(views.PageCount(), 1);
  EXPECT_TRUE(frame_->OpenLayoutDialog(Utf8ToWide(file)));
  ASSERT_EQ(views.PageCount(), 2);
  EXPECT_EQ(views.PageCaption(1), u"Oslo orders");
  TobViewInfo* again = views.PageNode(1);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->ViewId(), id);
  EXPECT_EQ(again->ParentId, 0);
  EXPECT_EQ(views.PageCaption(0), u"Sales");
  EXPECT_FALSE(doc_->LayoutFailed);
  EXPECT_EQ(frame_->BusyCount(), 0);
  frame_->SetLayoutViews(nullptr);
}

// Over a grid of more than 10,000 rows the views are shown inside the pre-rendering: the
// layout opens again after the drill-downs it saved were reset, with the main grid current.
TEST_F(DocLayoutTest, ALargeGridReopensItsSavedDrillDownsAfterAReset) {
  const std::string big = WriteNumbers("big.dozo", 10001, true);
  TobgWrapper* main = doc_->ReportWrapper->GetMainWrapper();
  Bind(*main, big);
  TDocLayoutViews views(*doc_);
  frame_->SetLayoutViews(&views);
  doc_->OnCreateLayoutParser = [this](TCustomDoc&, std::unique_ptr<TCustomLayoutParser>& parser) {
    parser = frame_->AttachLayoutParser();
  };
  for (int v = 0; v < 3; ++v) {
    TobNewViewRequest request;
    main->DBGrid()->OpenNewView(request);
  }
  ASSERT_EQ(views.PageCount(), 4);
  const std::string file = Path("big.obwl");
  ASSERT_TRUE(frame_->SaveLayout(Utf8ToWide(file), false));
  doc_->ResetAllViews();
  ASSERT_EQ(views.PageCount(), 1);
  EXPECT_EQ(doc_->ReportWrapper->PageControl()->ActivePage(), doc_->ReportWrapper->MainSheet);
  EXPECT_EQ(doc_->ReportWrapper->CurrentWrapper, main);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_TRUE(frame_->OpenLayoutDialog(Utf8ToWide(file)));
    EXPECT_EQ(views.PageCount(), 4);
    EXPECT_FALSE(doc_->LayoutFailed);
    doc_->ResetAllViews();
    EXPECT_EQ(doc_->ReportWrapper->PageControl()->ActivePage(), doc_->ReportWrapper->MainSheet);
    EXPECT_EQ(doc_->ReportWrapper->CurrentWrapper, main);
  }
  frame_->SetLayoutViews(nullptr);
}

// A drill-down sizes every column to its content, but its hidden sequence numbers wait: showing
// the column sizes it to the numbers it then shows, as sizing it afresh does.
TEST_F(DocLayoutTest, AHiddenSequenceColumnOfADrillDownIsSizedWhenShown) {
  const std::string data = WriteNumbers("numbers.dozo", 600, false);
  TobgWrapper* main = doc_->ReportWrapper->GetMainWrapper();
  Bind(*main, data);
  TDocLayoutViews views(*doc_);
  TobNewViewRequest request;
  main->DBGrid()->OpenNewView(request);
  ASSERT_EQ(views.PageCount(), 2);
  TobgWrapper* view = views.Wrapper(1, 0);
  ASSERT_NE(view, nullptr);
  TobDBGrid& g = *view->DBGrid();
  ASSERT_EQ(g.SizingMode, smBestFitColumn);
  ASSERT_FALSE(g.SeqNoColumn->GetVisible());
  const int32_t hiddenWidth = g.SeqNoColumn->GetWidth();
  // Letters repeated by the number: the last of 600 rows is 24 letters long.
  g.SetNumberingStyle(3);
  EXPECT_EQ(g.SeqNoColumn->GetWidth(), hiddenWidth);
  view->SetShowSequence(true);
  ASSERT_TRUE(g.SeqNoColumn->GetVisible());
  const int32_t shown = g.SeqNoColumn->GetWidth();
  EXPECT_GT(shown, hiddenWidth);
  g.SeqNoColumn->ResetMeasures();
  g.SizeToBestWidth(*g.SeqNoColumn);
  EXPECT_EQ(g.SeqNoColumn->GetWidth(), shown);
}

TEST_F(DocLayoutTest, AMissingParentMarksTheLayoutFailed) {
  TDocLayoutViews views(*doc_);
  frame_->SetLayoutViews(&views);
  doc_->OnCreateLayoutParser = [this](TCustomDoc&, std::unique_ptr<TCustomLayoutParser>& parser) {
    parser = frame_->AttachLayoutParser();
  };
  const std::string file = Path("orphan.obwl");
  std::ofstream(file) << R"(<?xml version="1.0" standalone="yes"?><LAYOUT version="3.5"><TABLE><SETTINGS caption="S"/></TABLE>
    <VIEWS><NEWVIEW caption="Orphan" parentid="5" viewid="6"/></VIEWS></LAYOUT>)";
  EXPECT_THROW(frame_->OpenLayoutDialog(Utf8ToWide(file)), Exception);
  EXPECT_TRUE(doc_->LayoutFailed);
  EXPECT_TRUE(frame_->Enabled());
  EXPECT_EQ(frame_->BusyCount(), 0);
  EXPECT_EQ(views.PageCount(), 1);
  frame_->SetLayoutViews(nullptr);
}

}  // namespace
}  // namespace dozo
