// Report packages through the whole frame without a report engine: a grid report opens with its
// master and detail rows and works through the report wrapper; reports of either engine fail
// with the engine's message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "FR_csDxTable.h"
#include "FrClass.h"
#include "FrReport.h"
#include "FrameTestRoot.h"
#include "KelvraImpl.h"
#include "KelvraImplDocs.h"
#include "OBDBGrid.h"
#include "OB_Wrapper.h"
#include "QELFF2.h"
#include "QELFF3.h"
#include "RtlRegistry.h"
#include "RtlServices.h"
#include "RtlTempFolder.h"
#include "UiApplication.h"
#include "ViewLinker.h"
#include "ZipArchive.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

std::vector<std::pair<int, std::string>> gExports;

class TRecordingExport : public TobExport {
 public:
  explicit TRecordingExport(int kind) : kind_(kind) {}
  void SetGrid(TobCustomDBGrid*) override {}
  void SetPageArgument(int32_t) override {}
  void Execute() override {
    gExports.emplace_back(kind_, FileName);
    std::ofstream(FileName, std::ios::binary) << "kind " << kind_;
  }

 private:
  int kind_;
};

struct TPrintLog {
  std::vector<std::string> calls;
};
class TRecordingGridPrinter : public IGridPrinter {
 public:
  explicit TRecordingGridPrinter(TPrintLog& log) : log_(log) {}
  void SetGrid(TobCustomDBGrid* grid) override { log_.calls.push_back(grid ? "grid" : "no grid"); }
  void Print(bool dialogs) override { log_.calls.push_back(dialogs ? "print" : "silent print"); }
  void PageSetup(int page) override { log_.calls.push_back("setup " + std::to_string(page)); }
  void Preview(TComponent*) override { log_.calls.push_back("preview"); }
  void SetPortrait(bool) override {}
  void SetCopies(int) override {}
  void SetMargin(int, double) override {}

 private:
  TPrintLog& log_;
};

class FrameReports : public ::testing::Test {
 protected:
  dozo::test::TFrameTestRoot dirs{"dozo-frame-reports"};
  const fs::path& root = dirs.root;
  std::shared_ptr<TRecordingDialogService> dialogs = std::make_shared<TRecordingDialogService>();
  std::unique_ptr<TCommonFrame> f;
  TPrintLog printLog;

  void SetUp() override {
    dirs.Enter();
    EnsureUiApplication();
    SetDialogs(dialogs);
    SetFrEngine(nullptr);
    SetFrx3Classes({});
    StartupKelvraImpl();
    SetGridExporterClass(ekXLS, [] { return std::make_unique<TRecordingExport>(ekXLS); });
    SetGridPrinterClass([this] { return std::make_unique<TRecordingGridPrinter>(printLog); });
    gExports.clear();
    f = std::make_unique<TCommonFrame>();
  }
  void TearDown() override {
    f.reset();
    ClearExporterClasses();
    SetGridPrinterClass(nullptr);
    SetFrx3Classes({});
    SetDialogs(nullptr);
    dirs.Leave();
  }
  std::string Doc(const std::string& name) const { return dirs.Doc(name); }
  std::string Package(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::string file = Doc(name);
    TZipArchive z;
    z.Open(file, true);
    for (const auto& [n, b] : entries) z.AddBuffer(n, b);
    z.Commit();
    return file;
  }
  bool Open(const std::string& file) {
    f->OpenURL(u"FILE://" + Utf8ToWide(file));
    f->TimerTimer();
    return f->Loaded();
  }
  static std::vector<WideString> Column(TobgWrapper* wrapper, const char* field) {
    std::vector<WideString> cells;
    TobDBGrid* grid = wrapper ? wrapper->DBGrid() : nullptr;
    if (!grid || !grid->DataRows) return cells;
    TobgColumn* c = grid->FindColumnByFieldName(field);
    for (int32_t i = 0; c && i < grid->DataRows->Count(); ++i) cells.push_back(c->CellDisplayText(*(*grid->DataRows)[i]));
    return cells;
  }
  WideString LastMessage() const { return dialogs->shown.empty() ? WideString() : dialogs->shown.back().text; }
};

const char* kOrders =
    R"(<DATA><F attrname="OrderID" fieldtype="i4"/><F attrname="Customer" fieldtype="string"/>)"
    R"(<ROW OrderID="1" Customer="Ahlberg"/><ROW OrderID="2" Customer="Berndt"/><ROW OrderID="3" Customer="Castell"/></DATA>)";
const char* kLines =
    R"(<DATA><F attrname="OrderID" fieldtype="i4"/><F attrname="Item" fieldtype="string"/>)"
    R"(<ROW OrderID="1" Item="Lamp"/><ROW OrderID="1" Item="Desk"/><ROW OrderID="3" Item="Chair"/></DATA>)";
const char* kGridLayout =
    R"(<LAYOUT version="3.5"><REPORT><PAGELAYOUT><PAGE pagetype="grid"><OBJECT name="gridquery" page="0"/></PAGE>)"
    R"(</PAGELAYOUT></REPORT><TABLE><SETTINGS caption="Orders"/>)"
    R"(<LINKING_INFO><LINKED_VIEWS Master="gridquery" Detail="detail"/></LINKING_INFO></TABLE></LAYOUT>)";

TEST_F(FrameReports, AGridPackageOpensWithMasterAndDetailRowsAndWorksThroughTheWrapper) {
  const std::string file = Package("orders.obwr", {{"__report__/GridQuery.obwd", kOrders},
                                                  {"__report__/detail.obwd", kLines},
                                                  {"__report__/layout.obwl", kGridLayout}});
  ASSERT_TRUE(Open(file)) << WideToUtf8(LastMessage());
  EXPECT_EQ(f->TypeCode(), 2);
  auto* doc = dynamic_cast<TGridReport*>(FrameDocumentObject(*f));
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(doc->MasterDetail);
  EXPECT_EQ(Column(doc->ReportWrapper->GetMainWrapper(), "Customer"),
            (std::vector<WideString>{u"Ahlberg", u"Berndt", u"Castell"}));
  EXPECT_EQ(Column(doc->ReportWrapper->DetailWrapper, "Item"), (std::vector<WideString>{u"Lamp", u"Desk", u"Chair"}));
  ASSERT_TRUE(doc->Linker && !doc->Linker->Links.empty());
  EXPECT_EQ(doc->Linker->Links.front()->MasterGrid, doc->ReportWrapper->GetMainWrapper()->Grid);
  EXPECT_EQ(doc->Linker->Links.front()->DetailGrid, doc->ReportWrapper->DetailWrapper->Grid);
  EXPECT_TRUE(dialogs->shown.empty()) << WideToUtf8(LastMessage());
  // What a grid report answers: the grid's.
  EXPECT_TRUE(doc->IsGridDocument());
  EXPECT_TRUE(doc->CanPrintPreview());
  EXPECT_FALSE(doc->HasZoom());
  EXPECT_TRUE(doc->ExportAvailable());
  EXPECT_FALSE(doc->IsAtEndPage(true));
  doc->NextPage();  // nothing to navigate
  // Search through the wrapper.
  EXPECT_TRUE(doc->FindNext(u"Bern"));
  EXPECT_FALSE(doc->FindNext(u"Zeppelin"));
  doc->SetSearchColor(0x123456);
  EXPECT_EQ(doc->GetSearchColor(), 0x123456);
  // Export through the grid exporters.
  TExportRequest r;
  r.Kind = ekXLS;
  r.FileName = Utf8ToWide(Doc("orders.xls"));
  EXPECT_TRUE(doc->ExportToFile(r));
  ASSERT_EQ(gExports.size(), 1u);
  EXPECT_EQ(gExports[0].first, int(ekXLS));
  EXPECT_TRUE(fs::exists(Doc("orders.xls")));
  // Printing through the grid printer.
  doc->Print();
  doc->SilentPrint();
  doc->PageSetup();
  ASSERT_GE(printLog.calls.size(), 3u);
  EXPECT_EQ(printLog.calls.front(), "grid");
  EXPECT_NE(std::find(printLog.calls.begin(), printLog.calls.end(), "print"), printLog.calls.end());
  EXPECT_NE(std::find(printLog.calls.begin(), printLog.calls.end(), "silent print"), printLog.calls.end());
  EXPECT_EQ(printLog.calls.back(), "setup 1");
}

TEST_F(FrameReports, AGridPackageWithoutDetailOpensItsMainRowsOnly) {
  const std::string file = Package("plain.obwr", {{"__report__/gridquery.obwd", kOrders},
                                                 {"__report__/layout.obwl", R"(<LAYOUT><PAGE pagetype="grid"/></LAYOUT>)"}});
  ASSERT_TRUE(Open(file)) << WideToUtf8(LastMessage());
  auto* doc = dynamic_cast<TGridReport*>(FrameDocumentObject(*f));
  ASSERT_NE(doc, nullptr);
  EXPECT_FALSE(doc->MasterDetail);
  EXPECT_EQ(Column(doc->ReportWrapper->GetMainWrapper(), "OrderID"), (std::vector<WideString>{u"1", u"2", u"3"}));
}

TEST_F(FrameReports, ReportsOfEitherEngineFailWithTheEngineMessageWhenNoEngineIsThere) {
  const struct {
    const char* Layout;
    int Type;
  } cases[] = {{R"(<LAYOUT><PAGELAYOUT><PAGE pagetype="REPORT"><OBJECT name="a" classname=""/></PAGE></PAGELAYOUT></LAYOUT>)", 3},
               {R"(<LAYOUT><PAGELAYOUT pagetype="FR3"/></LAYOUT>)", 6},
               {R"(<LAYOUT><PAGE pagetype="REPORT-V3"/></LAYOUT>)", 6}};
  for (const auto& c : cases) {
    dialogs->shown.clear();
    const std::string file = Package("r" + std::to_string(c.Type) + ".obwr", {{"__report__/layout.obwl", c.Layout}});
    EXPECT_FALSE(Open(file)) << c.Layout;
    EXPECT_EQ(f->Document(), nullptr);
    ASSERT_EQ(dialogs->shown.size(), 1u) << c.Layout;
    EXPECT_EQ(dialogs->shown[0].text, u"Load failed. Error was: The report engine is not available.") << c.Layout;
    f->CloseDocument(false);
  }
}

// A newer-engine report whose preparation the user cancels.
class TCancelledReport : public IobfrxReport {
 public:
  bool LoadFromModel() override { return true; }
  void PrepareAndShow() override {}
  bool Aborted() const override { return true; }
};
class TQuietPreview : public IfrxPreview {
 public:
  void Repaint() override {}
  void Find(const WideString&) override {}
  void Print() override {}
  void PageSetup() override {}
  void First() override {}
  void Next() override {}
  void Prior() override {}
  void Last() override {}
  int CurrentPage() const override { return 0; }
  int PageCount() const override { return 0; }
  void SetBounds(int32_t, int32_t, int32_t, int32_t) override {}
  void Export(IfrxExportFilter&) override {}
};

TEST_F(FrameReports, ACancelledBuildOpensNothingAndSaysNothing) {
  SetFrx3Classes({[](TComponent*) { return std::make_unique<TCancelledReport>(); },
                  [](TComponent*) { return std::make_unique<TQuietPreview>(); }, nullptr});
  const std::string file =
      Package("fr3.obwr", {{"__report__/layout.obwl", R"(<LAYOUT><PAGELAYOUT pagetype="FR3"/></LAYOUT>)"}});
  EXPECT_FALSE(Open(file));
  EXPECT_EQ(f->TypeCode(), 6);
  EXPECT_EQ(f->Document(), nullptr);
  EXPECT_TRUE(dialogs->shown.empty()) << WideToUtf8(LastMessage());
}

TEST_F(FrameReports, WithTheRecordingEngineAReportPackageBuildsAndShows) {
  auto engine = std::make_unique<TRecordingFrEngine>();
  TRecordingFrEngine* e = engine.get();
  SetFrEngine(std::move(engine));
  const std::string file = Package(
      "sales report.obwr",
      {{"__report__/Orders.obwd", kOrders},
       {"__report__/layout.obwl",
        R"(<LAYOUT><REPORT><PAGELAYOUT><PAGE pagetype="REPORT" size="9"><OBJECT name="Orders" classname="ADOQUERY"/>)"
        R"(<OBJECT name="Title" classname="" type="0" memo="Sales"/></PAGE></PAGELAYOUT></REPORT></LAYOUT>)"}});
  ASSERT_TRUE(Open(file)) << WideToUtf8(LastMessage());
  EXPECT_EQ(f->TypeCode(), 3);
  auto* doc = dynamic_cast<TFreeformDoc2*>(FrameDocumentObject(*f));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->Report->FileName, u"sales report");
  ASSERT_EQ(doc->Report->PageCount(), 1);
  ASSERT_EQ(doc->Report->Page(0).Objects.size(), 2u);
  auto* table = dynamic_cast<TfrdxTable*>(doc->Report->Page(0).Objects[0].get());
  ASSERT_NE(table, nullptr);
  const std::string data = table->Hint;
  EXPECT_TRUE(fs::exists(data));
  EXPECT_NE(std::find(e->log.begin(), e->log.end(), "report.show"), e->log.end());
  // Closing the document deletes the table's data file.
  f->CloseDocument(false);
  EXPECT_FALSE(fs::exists(data));
  SetFrEngine(nullptr);
}

}  // namespace
