#include "QELDoc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "AUNDOLIST.h"
#include "DatafileStartup.h"
#include "FrameLibraries.h"
#include "KelvraImpl.h"
#include "OBDBGrid.h"
#include "OB_Evaluator.h"
#include "RtlServices.h"
#include "RtlSystem.h"
#include "RtlTempFolder.h"
#include "SRF_Writer.h"
#include "UiApplication.h"
#include "uCoreCommonConsts.h"

namespace dozo {
namespace {

using frame::TobViewInfo;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Exists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

// ---- doubles ------------------------------------------------------------------------------------

// Every export run: the kind, whether it was a data exporter, the grid, the file, the options.
struct TExportRun {
  int Kind;
  bool Data;
  TobCustomDBGrid* Grid;
  std::string File;
  int32_t Page, Option;
};
std::vector<TExportRun> gRuns;

class TRecordingExport : public TobExport {
 public:
  TRecordingExport(int kind, bool data) : kind_(kind), data_(data) {}
  void SetGrid(TobCustomDBGrid* grid) override { grid_ = grid; }
  void SetPageArgument(int32_t value) override { page_ = value; }
  void Execute() override {
    gRuns.push_back({kind_, data_, grid_, FileName, page_, OptionFlag});
    if (FileName.empty()) return;
    std::ofstream(FileName, std::ios::binary) << "kind " << kind_ << (data_ ? " data" : " grid");
  }

 private:
  int kind_;
  bool data_;
  TobCustomDBGrid* grid_ = nullptr;
  int32_t page_ = 0;
};

// The kinds the table gives a grid exporter and a data exporter.
constexpr int kGridKinds[] = {0, 1, 2, 3, 4, 5, 7, 8};
constexpr int kDataKinds[] = {0, 1, 2, 3, 5, 7};

void RegisterRecordingExporters() {
  ClearExporterClasses();
  for (int k : kGridKinds) SetGridExporterClass(k, [k] { return std::make_unique<TRecordingExport>(k, false); });
  for (int k : kDataKinds) SetDataExporterClass(k, [k] { return std::make_unique<TRecordingExport>(k, true); });
}

struct TDataFileRun {
  TobgWrapper* Wrapper;
  WideString File, LayoutSource;
};
std::vector<TDataFileRun> gDataFileRuns;

class TRecordingDataFileExporter : public IDataFileExporter {
 public:
  void Export(TobgWrapper& wrapper, const WideString& fileName) override {
    gDataFileRuns.push_back({&wrapper, fileName, LayoutSource});
    std::ofstream(WideToUtf8(fileName), std::ios::binary) << "dozo";
  }
};

class TTestFrame : public IDocumentFrame {
 public:
  WideString URL = u"FILE:///data/reports/sales.dozo";
  int Mode = 0;
  int32_t Limit = 150000;
  int Wired = 0, BusyOn = 0, BusyOff = 0;
  std::vector<bool> closing;
  WideString DocumentURL() const override { return URL; }
  int FileSystemMode() const override { return Mode; }
  void WireGridEvents(TobgWrapper&) override { ++Wired; }
  void SetBusy(bool on) override { ++(on ? BusyOn : BusyOff); }
  int32_t InitResizeCountRec() const override { return Limit; }
  void SetHTMLViewClosing(bool c) override { closing.push_back(c); }
};

// A grid that counts the sizing commands it gets.
class TCountingGrid : public TobDBGrid {
 public:
  using TobDBGrid::TobDBGrid;
  void ApplySizeCommand(uint8_t mode) override {
    sizings.push_back(mode);
    TobDBGrid::ApplySizeCommand(mode);
  }
  std::vector<uint8_t> sizings;
};
class TCountingWrapper : public TobgWrapper {
 public:
  using TobgWrapper::TobgWrapper;
  TobCustomDBGrid* GridClass() override { return new TCountingGrid(this); }
};
class TCountingSheet : public TGridTabSheet {
 public:
  using TGridTabSheet::TGridTabSheet;
  TobgWrapperClass WrapperClass() override { return WrapperClassOf<TCountingWrapper>(); }
};

// A grid document over a data file.
class TTestGridDoc : public TCustomDoc {
 public:
  TTestGridDoc(TComponent* owner, uint8_t type, IDocumentFrame* frame) : TCustomDoc(owner, type, frame) {
    TobReportWrapper::PageControlClass = [](TComponent* o) -> TobPageControl* {
      auto* pc = new TobPageControl(o);
      pc->SetBounds(0, 0, 900, 600);
      return pc;
    };
    ReportWrapper = std::make_unique<TobReportWrapper>(owner, this);
  }
  bool IsGridDocument() override { return true; }
  void ReplicateFields2dxMem(TMemoryDataSet& table, TobgWrapper*& wrapper) override {
    table.FieldDefs().Add("City", ftWideString, 40);
    table.FieldDefs().Add("Amount", ftInteger);
    wrapper = ReportWrapper->GetMainWrapper();
  }
  void LoadDetail(int link) override { details.push_back(link); }
  void Initialize() override { ++initialized; }
  std::vector<int> details;
  int initialized = 0;
};

class QELDocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frametest::StartDocumentLibraries();
    dialogs_ = std::make_shared<TRecordingDialogService>();
    shell_ = std::make_shared<TRecordingShellService>();
    SetDialogs(dialogs_);
    SetShell(shell_);
    gRuns.clear();
    gDataFileRuns.clear();
    RegisterRecordingExporters();
    SetDataFileExporterClass([] { return std::make_unique<TRecordingDataFileExporter>(); });
    ResetDrillDownViewCounter();
    host_ = frametest::ShownHost();
    folder_ = PrivateTempFolder() + "/qeldoc-" + std::to_string(::getpid()) + "-" +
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
    // The chart data file and other registered temporaries go as they do when the library ends.
    ShutdownKelvraImpl();
    std::string cmd = "rm -rf '" + folder_ + "'";
    (void)std::system(cmd.c_str());
  }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  // A data file: City, Amount; rows as given.
  std::string WriteData(const std::vector<std::pair<const char16_t*, int>>& rows, const std::string& name = "d.dozo") {
    const std::string path = Path(name);
    auto w = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf16LE);
    w->AddFieldDef("City", dzWideString);
    w->AddFieldDef("Amount", dzInteger);
    w->WriteHeader();
    for (const auto& [city, amount] : rows) {
      w->AddWideString(city);
      w->AddInteger(amount);
      w->PostRecord();
    }
    w->Close();
    return path;
  }
  TTestGridDoc& MakeDoc() {
    doc_ = CreateDocument<TTestGridDoc>(host_.get(), uint8_t(1), &frame_);
    return *doc_;
  }
  // Binds the main grid to a data file.
  void Load(TTestGridDoc& doc, const std::string& file) {
    TobgWrapper* main = doc.ReportWrapper->GetMainWrapper();
    main->DBGrid()->SetDataFileName(Utf8ToWide(file));
    main->BindReader();
  }
  TobDBGrid& MainGrid() { return *doc_->ReportWrapper->GetMainWrapper()->DBGrid(); }
  int MessagesWith(const WideString& text) const {
    int n = 0;
    for (const auto& s : dialogs_->shown)
      if (s.kind == TDialogKind::dkMessageBox && s.text.find(text) != WideString::npos) ++n;
    return n;
  }

  std::shared_ptr<TRecordingDialogService> dialogs_;
  std::shared_ptr<TRecordingShellService> shell_;
  std::unique_ptr<TCustomControl> host_;
  TTestFrame frame_;
  std::unique_ptr<TTestGridDoc> doc_;
  std::string folder_;
};

// ---- the export kinds ----------------------------------------------------------------------------

TEST(ExportKinds, TheTableNamesThirteenKindsWithTheirExtensionsAndFilters) {
  struct Row {
    int kind;
    const char16_t *name, *ext, *filter;
  } rows[] = {
      {0, u"HTML Document", u".htm", u"HTML File (*.htm; *.html)|*.html;*.htm"},
      {1, u"HTML Document", u".html", u"HTML File (*.htm; *.html)|*.html;*.htm"},
      {3, u"Microsoft Excel Worksheet", u".xls", u"Microsoft Excel Worksheet (*.xls)|*.xls"},
      {5, u"Adobe Portable Document (PDF)", u".pdf", u"Portable Document Format file (*.pdf)|*.pdf"},
      {6, u"DOZO File", u".dozo", u"DOZO Format (*.dozo)|*.dozo"},
      {9, u"Windows Bitmap - BMP", u".bmp", u"Bitmap (*.bmp)|*.bmp"},
      {11, u"TIFF Image File - TIFF", u".tif", u"TIFF (*.tiff; *.tif)|*.tiff;*.tif"},
      {12, u"Document link", u".html", u"HTML File (*.htm; *.html)|*.html;*.htm"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind);
    EXPECT_EQ(ExportKindName(r.kind), r.name);
    EXPECT_EQ(ExportKindExtension(r.kind), r.ext);
    EXPECT_EQ(ExportKindFilter(r.kind), r.filter);
  }
  EXPECT_THROW(ExportKindName(13), ERangeError);
  EXPECT_THROW(ExportKindName(-1), ERangeError);
}

TEST_F(QELDocTest, TheDispatchRunsTheRegisteredExporterOfTheKindOrNothing) {
  TTestGridDoc& doc = MakeDoc();
  Load(doc, WriteData({{u"Oslo", 1}, {u"Rome", 2}}));
  for (int kind = 0; kind < kExportKindCount; ++kind) {
    if (kind == ekDOZO) continue;
    for (bool dataOnly : {false, true}) {
      SCOPED_TRACE(std::to_string(kind) + (dataOnly ? " data" : " grid"));
      gRuns.clear();
      doc.Export(uint8_t(kind), Utf8ToWide(Path("x")), dataOnly, true, nullptr, 7);
      const auto& table = dataOnly ? std::vector<int>(std::begin(kDataKinds), std::end(kDataKinds))
                                   : std::vector<int>(std::begin(kGridKinds), std::end(kGridKinds));
      const bool expected = std::find(table.begin(), table.end(), kind) != table.end();
      ASSERT_EQ(gRuns.size(), expected ? 1u : 0u);
      if (!expected) continue;
      EXPECT_EQ(gRuns[0].Kind, kind);
      EXPECT_EQ(gRuns[0].Data, dataOnly);
      EXPECT_EQ(gRuns[0].Grid, &MainGrid());
      EXPECT_EQ(gRuns[0].File, Path("x"));
      EXPECT_EQ(gRuns[0].Option, 1);  // every cell
      // The PDF option reaches the PDF exporter only.
      EXPECT_EQ(gRuns[0].Page, kind == ekPDF ? 7 : 0);
    }
  }
  // Without a report wrapper nothing runs.
  doc.ReportWrapper.reset();
  gRuns.clear();
  doc.Export(ekCSV, Utf8ToWide(Path("y")), false, false, nullptr, 0);
  EXPECT_TRUE(gRuns.empty());
}

TEST_F(QELDocTest, KindSixTakesTheCurrentWrapperOnlyWithDataOnlyOrAllCells) {
  TTestGridDoc& doc = MakeDoc();
  Load(doc, WriteData({{u"Oslo", 1}, {u"Rome", 2}}));
  TobDBGrid* target = nullptr;
  TobNewViewRequest request;
  doc.ReportWrapper->OpenDrillDownView(MainGrid(), target, request);
  TobgWrapper* drill = doc.ReportWrapper->CurrentWrapper;
  ASSERT_NE(drill, doc.ReportWrapper->GetMainWrapper());
  struct Case {
    bool dataOnly, allCells;
    bool current;
  } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
  for (const Case& c : cases) {
    gDataFileRuns.clear();
    doc.Export(ekDOZO, Utf8ToWide(Path("a.dozo")), c.dataOnly, c.allCells, nullptr, 0);
    ASSERT_EQ(gDataFileRuns.size(), 1u);
    EXPECT_EQ(gDataFileRuns[0].Wrapper, c.current ? drill : doc.ReportWrapper->GetMainWrapper());
    EXPECT_TRUE(gDataFileRuns[0].LayoutSource.empty());
  }
  gDataFileRuns.clear();
  doc.ExportDataFile(Utf8ToWide(Path("b.dozo")), u"/some/where/layout.obwl", false);
  ASSERT_EQ(gDataFileRuns.size(), 1u);
  EXPECT_EQ(gDataFileRuns[0].LayoutSource, u"layout.obwl");
}

// A data-file exporter that cannot write: kind 6 answers false and raises nothing (the reason
// goes to the alert log), the file that was there stays.
TEST_F(QELDocTest, AFailingDataFileExportIsFalseAndLeavesTheTarget) {
  struct TFailing : IDataFileExporter {
    void Export(TobgWrapper&, const WideString&) override { throw EFCreateError(u"Cannot create the file"); }
  };
  SetDataFileExporterClass([] { return std::make_unique<TFailing>(); });
  TTestGridDoc& doc = MakeDoc();
  Load(doc, WriteData({{u"Oslo", 1}}));
  const std::string target = Path("kept.dozo");
  std::ofstream(target) << "before";
  TExportRequest request;
  request.Kind = ekDOZO;
  request.FileName = Utf8ToWide(target);
  bool ok = true;
  EXPECT_NO_THROW(ok = doc.ExportToFile(request));
  EXPECT_FALSE(ok);
  std::ifstream in(target);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "before");
}

// ---- ExportToFile -------------------------------------------------------------------------------

TEST_F(QELDocTest, ACancelledDialogAndAnUnwritableTargetGiveFalseWithoutAMessage) {
  TTestGridDoc& doc = MakeDoc();
  Load(doc, WriteData({{u"Oslo", 1}}));
  TExportRequest request;
  request.Kind = ekCSV;
  dialogs_->QueueReply({.Ok = false});
  EXPECT_FALSE(doc.ExportToFile(request));
  ASSERT_EQ(dialogs_->shown.size(), 1u);
  EXPECT_EQ(dialogs_->shown[0].kind, TDialogKind::dkSave);
  EXPECT_EQ(dialogs_->shown[0].caption, W(ProductName()) + u" - Export");
  EXPECT_TRUE(gRuns.empty());

  request.FileName = Utf8ToWide(Path("missing-folder/out.csv"));
  EXPECT_FALSE(doc.ExportToFile(request));
  EXPECT_EQ(dialogs_->shown.size(), 1u);
  EXPECT_TRUE(gRuns.empty());
}

TEST_F(QELDocTest, TheDialogsChoiceIsExportedAndOpenedAfterwards) {
  TTestGridDoc& doc = MakeDoc();
  Load(doc, WriteData({{u"Oslo", 1}}));
  TExportRequest request;
  request.Kind = ekCSV;
  request.OpenAfter = true;
  dialogs_->QueueReply({.Ok = true, .Text = Utf8ToWide(Path("out.csv"))});
  ASSERT_TRUE(doc.ExportToFile(request));
  EXPECT_EQ(request.FileName, Utf8ToWide(Path("out.csv")));
  EXPECT_EQ(ReadAll(Path("out.csv")), "kind 7 grid");
  ASSERT_EQ(shell_->opened.size(), 1u);
  EXPECT_EQ(shell_->opened[0], request.FileName);
  // No message of its own.
  EXPECT_EQ(dialogs_->shown.size(), 1u);
}

TEST_F(QELDocTest, KindsWithoutAnExporterLeaveAnExistingTargetAsItWas) {
  TTestGridDoc& doc = MakeDoc();
  Load(doc, WriteData({{u"Oslo", 1}}));
  struct Case {
    uint8_t kind;
    bool dataOnly;
  } cases[] = {{ekBMP, false}, {ekJPG, false}, {ekTIFF, false}, {ekDocLink, false}, {ekText, true}, {ekRTF, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    const std::string target = Path("keep" + std::to_string(c.kind));
    std::ofstream(target, std::ios::binary) << "precious";
    TExportRequest request;
    request.Kind = c.kind;
    request.DataOnly = c.dataOnly;
    request.OpenAfter = true;
    request.FileName = Utf8ToWide(target);
    EXPECT_FALSE(doc.ExportToFile(request));
    EXPECT_EQ(ReadAll(target), "precious");
    // A new target is not left behind either.
    const std::string fresh = Path("fresh" + std::to_string(c.kind));
    request.FileName = Utf8ToWide(fresh);
    EXPECT_FALSE(doc.ExportToFile(request));
    EXPECT_FALSE(Exists(fresh));
  }
  EXPECT_TRUE(gRuns.empty());
  EXPECT_TRUE(shell_->opened.empty());
  EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(QELDocTest, AFailingExporterLeavesTheTargetAndPassesTheErrorOn) {
  TTestGridDoc& doc = MakeDoc();
  Load(doc, WriteData({{u"Oslo", 1}}));
  class TFailing : public TobExport {
    void Execute() override { throw EWriteError("disk full"); }
  };
  SetGridExporterClass(ekXML, [] { return std::make_unique<TFailing>(); });
  const std::string target = Path("x.xml");
  std::ofstream(target, std::ios::binary) << "old";
  TExportRequest request;
  request.Kind = ekXML;
  request.FileName = Utf8ToWide(target);
  EXPECT_THROW(doc.ExportToFile(request), EWriteError);
  EXPECT_EQ(ReadAll(target), "old");
}

TEST_F(QELDocTest, HTMLExportsCopyTheLinkedFilesBesideTheTarget) {
  TTestGridDoc& doc = MakeDoc();
  Load(doc, WriteData({{u"Oslo", 1}}));
  ::mkdir(Path("pics").c_str(), 0700);
  ::mkdir(Path("out").c_str(), 0700);
  std::ofstream(Path("pics/a.png"), std::ios::binary) << "png";
  doc.LinkedFiles = {u"FILE://" + Utf8ToWide(Path("pics/a.png")), Utf8ToWide(Path("pics/gone.png"))};
  TExportRequest request;
  request.Kind = ekHTML;
  request.FileName = Utf8ToWide(Path("out/report.html"));
  ASSERT_TRUE(doc.ExportToFile(request));
  EXPECT_EQ(ReadAll(Path("out/a.png")), "png");
  // Other kinds copy nothing.
  request.Kind = ekCSV;
  request.FileName = Utf8ToWide(Path("report.csv"));
  ASSERT_TRUE(doc.ExportToFile(request));
  EXPECT_FALSE(Exists(Path("a.png")));
  doc.LinkedFiles.clear();
}

// ---- ResolveFileName ----------------------------------------------------------------------------

TEST_F(QELDocTest, ResolveFileNameFollowsItsRules) {
  TTestGridDoc& doc = MakeDoc();
  ::mkdir(Path("exe").c_str(), 0700);
  ::mkdir(Path("docs").c_str(), 0700);
  ::mkdir(Path("exe/layouts").c_str(), 0700);
  std::ofstream(Path("exe/layouts/made.obwl")) << "x";
  std::ofstream(Path("exe/beside.obwl")) << "x";
  std::ofstream(Path("docs/there.obwl")) << "x";
  OverrideExecutableFilePath(Utf8ToWide(Path("exe/host")));
  const WideString docs = Utf8ToWide(Path("docs/"));
  struct Case {
    const char* what;
    WideString url;
    int mode;
    WideString name, expected;
  } cases[] = {
      {"no folder: beside the document", u"FILE://" + docs + u"r.dozo", 0, u"there.obwl",
       u"FILE://" + docs + u"there.obwl"},
      {"no folder, http document", u"http://host/a/r.obwr", 0, u"l.obwl", u"http://host/a/l.obwl"},
      {"package mode keeps the bare name, then the program folder", u"FILE://" + docs + u"r.obwr", 2,
       u"beside.obwl", u"FILE://" + Utf8ToWide(Path("exe/beside.obwl"))},
      {"package mode, nowhere", u"FILE://" + docs + u"r.obwr", 2, u"none.obwl", u"none.obwl"},
      {"a FILE:// name stays", u"FILE://" + docs + u"r.dozo", 0, u"FILE:///x/y.obwl", u"FILE:///x/y.obwl"},
      {"an existing absolute file", u"", 0, Utf8ToWide(Path("docs/there.obwl")),
       u"FILE://" + Utf8ToWide(Path("docs/there.obwl"))},
      {"a missing absolute path stays", u"", 0, u"/no/such/file.obwl", u"/no/such/file.obwl"},
      {"a leading backslash: beside the executable", u"", 0, u"\\layouts\\made.obwl",
       u"FILE://" + Utf8ToWide(Path("exe/layouts/made.obwl"))},
      {"a leading backslash that is nowhere", u"", 0, u"\\layouts\\none.obwl", u"\\layouts\\none.obwl"},
      {"a relative folder: the program folder by file name", u"", 0, u"sub/beside.obwl",
       u"FILE://" + Utf8ToWide(Path("exe/beside.obwl"))},
      {"empty", u"", 0, u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frame_.URL = c.url;
    frame_.Mode = c.mode;
    doc.LayoutFileName.clear();
    doc.ResolveFileName(c.name);
    EXPECT_EQ(WideToUtf8(doc.LayoutFileName), WideToUtf8(c.expected));
  }
  OverrideExecutableFilePath(u"");
}

// ---- search ------------------------------------------------------------------------------------

TEST_F(QELDocTest, FindNextContinuesWithTheSameTextAndRestartsWithANewOne) {
  TTestGridDoc& doc = MakeDoc();
  Load(doc, WriteData({{u"Oslo", 1}, {u"Rome", 2}, {u"Oslofjord", 3}, {u"Lima", 4}}));
  TobDBGrid& grid = MainGrid();
  grid.SetShowMatchingRecordsOnly(true);
  ASSERT_TRUE(doc.FindNext(u"osl"));
  EXPECT_FALSE(grid.ShowMatchingOnly);
  EXPECT_EQ(doc.ReportWrapper->LastSearch, u"osl");
  TobgRow* first = grid.CurrentRow;
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(doc.FindNext(u"osl"));
  TobgRow* second = grid.CurrentRow;
  EXPECT_NE(second, first);
  // The hits run out: the message, no wrap.
  EXPECT_FALSE(doc.FindNext(u"osl"));
  EXPECT_EQ(MessagesWith(u"No matching document found"), 1);
  EXPECT_EQ(dialogs_->shown.back().caption, W(ProductName()));
  // A new text starts again.
  ASSERT_TRUE(doc.FindNext(u"lim"));
  EXPECT_EQ(doc.ReportWrapper->LastSearch, u"lim");
  ASSERT_TRUE(doc.FindNext(u"osl"));
  EXPECT_EQ(grid.CurrentRow, first);
  EXPECT_FALSE(doc.FindNext(u"zzz"));
  EXPECT_EQ(MessagesWith(u"No matching document found"), 2);
  EXPECT_FALSE(doc.FindNext(u""));
  doc.ClearSearch();
  EXPECT_TRUE(doc.ReportWrapper->LastSearch.empty());
  doc.ReportWrapper->ToggleMatchingOnly();
  EXPECT_TRUE(grid.ShowMatchingOnly);
}

TEST_F(QELDocTest, WithoutAWrapperSearchesFindNothing) {
  TTestGridDoc& doc = MakeDoc();
  doc.ReportWrapper.reset();
  EXPECT_FALSE(doc.FindNext(u"x"));
  EXPECT_FALSE(doc.FindFromSearchBox(u"x"));
  EXPECT_TRUE(dialogs_->shown.empty());
}

// ---- drill-down views ----------------------------------------------------------------------------

TEST_F(QELDocTest, DrillDownCaptionsAreNumberedByOneProgramWideCounter) {
  frame_.URL = u"http://host/reports/sales.obwr?user=a&x=1";
  TTestGridDoc& doc = MakeDoc();
  Load(doc, WriteData({{u"Oslo", 1}, {u"Rome", 2}}));
  TobReportWrapper& rw = *doc.ReportWrapper;
  const int wiredBefore = frame_.Wired;
  TobDBGrid* grid = nullptr;
  TobNewViewRequest request;
  rw.OpenDrillDownView(MainGrid(), grid, request);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(frame_.Wired, wiredBefore + 1);
  auto* first = dynamic_cast<TobTabSheet*>(rw.PageControl()->ActivePage());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->TabCaption(), u"sales.obwr-View1");
  EXPECT_EQ(rw.CurrentWrapper, first->MainWrapper);
  EXPECT_EQ(TobViewInfo::ViewCount(), 2);
  TobViewInfo* node = TobViewInfo::Root().Next;
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Sheet, first);
  EXPECT_EQ(node->ParentId, 0);
  EXPECT_EQ(node->Caption, u"sales.obwr-View1");

  // A drill-down from the drill-down: the next number, its node's parent is the first view.
  frame_.URL = u"FILE:///data/reports/region.dozo";
  TobDBGrid* nested = nullptr;
  rw.OpenDrillDownView(*grid, nested, request);
  EXPECT_EQ(rw.PageControl()->ActivePage()->TabCaption(), u"region-View2");
  EXPECT_EQ(TobViewInfo::Root().Next->Next->ParentId, node->ViewId());
  // The third since start, opened from the main grid again.
  rw.PageControl()->SetActivePage(rw.MainSheet);
  rw.OpenDrillDownView(MainGrid(), nested, request);
  EXPECT_EQ(rw.PageControl()->ActivePage()->TabCaption(), u"region-View3");
  EXPECT_EQ(DrillDownViewCounter(), 3);
  EXPECT_EQ(rw.PageControl()->PageCount(), 4);

  rw.ResetViews();
  EXPECT_EQ(rw.PageControl()->PageCount(), 1);
  EXPECT_EQ(TobViewInfo::ViewCount(), 1);
}

TEST_F(QELDocTest, ABackgroundDrillDownIsNotActivatedNorCaptioned) {
  TTestGridDoc& doc = MakeDoc();
  Load(doc, WriteData({{u"Oslo", 1}}));
  TobReportWrapper& rw = *doc.ReportWrapper;
  TobDBGrid* grid = nullptr;
  TobNewViewRequest request;
  request.Mode = 1;
  rw.OpenDrillDownView(MainGrid(), grid, request);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(rw.PageControl()->ActivePage(), rw.MainSheet);
  EXPECT_EQ(DrillDownViewCounter(), 0);
  EXPECT_TRUE(rw.PageControl()->Pages(1)->TabCaption().empty());
}

TEST_F(QELDocTest, ADrillDownOfShownRowsCopiesTheParentsFilters) {
  TTestGridDoc& doc = MakeDoc();
  Load(doc, WriteData({{u"Oslo", 1}, {u"Rome", 2}}));
  TobReportWrapper& rw = *doc.ReportWrapper;
  // As after an open: every tab shows, so the main sheet can become active again.
  rw.MainSheet->SetTabVisible(true);
  TobgColumn* city = MainGrid().FindColumnByFieldName("City");
  ASSERT_NE(city, nullptr);
  doc.ReportWrapper->GetMainWrapper()->ApplyPredefinedFilter(*city, u"Oslo", u"0", u"0", u"0", u"0", u"");
  ASSERT_TRUE(city->IsFiltered());
  EXPECT_TRUE(doc.HasFilteredColumns());
  EXPECT_TRUE(doc.MainHasFilteredColumns());
  for (bool allRecords : {true, false}) {
    rw.PageControl()->SetActivePage(rw.MainSheet);
    TobDBGrid* grid = nullptr;
    TobNewViewRequest request;
    request.AllRecords = allRecords;
    rw.OpenDrillDownView(MainGrid(), grid, request);
    auto* sheet = dynamic_cast<TCustomGridTabSheet*>(rw.PageControl()->ActivePage());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->Filtered, !allRecords);
    ASSERT_EQ(sheet->ParentFilters.size(), allRecords ? 0u : 1u);
    if (!allRecords) {
      EXPECT_EQ(sheet->ParentFilterColumns[0], "City");
    }
  }
}

// ---- ShowViews ----------------------------------------------------------------------------------

TEST_F(QELDocTest, ShowViewsSizesTheColumnsUpToTheRowLimit) {
  for (const int32_t limit : {3, 150000}) {
    for (const int extra : {0, 1}) {
      SCOPED_TRACE(std::to_string(limit) + "+" + std::to_string(extra));
      frame_.Limit = limit;
      std::vector<std::pair<const char16_t*, int>> rows(static_cast<size_t>(limit + extra), {u"x", 1});
      const std::string file = WriteData(rows, "rows" + std::to_string(limit + extra) + ".dozo");
      auto doc = std::make_unique<TTestGridDoc>(host_.get(), uint8_t(1), &frame_);
      // A second sheet whose grid counts the sizing commands stands in for the main sheet.
      TobReportWrapper& rw = *doc->ReportWrapper;
      TobTabSheet* counting = CreateTabSheet<TCountingSheet>(rw.PageControl());
      TobgWrapper* w = counting->MainWrapper;
      w->DBGrid()->SetDataFileName(Utf8ToWide(file));
      w->BindReader();
      rw.CurrentWrapper = w;
      rw.MainSheet = counting;
      auto* grid = static_cast<TCountingGrid*>(w->Grid);
      grid->SizingMode = smNone;
      grid->sizings.clear();
      grid->Modified = true;
      rw.ShowViews();
      EXPECT_TRUE(rw.PageControl()->Visible());
      EXPECT_EQ(grid->sizings.size(), extra ? 0u : 1u);
      // Columns a layout placed keep their widths.
      grid->sizings.clear();
      w->LayoutColumnsRead = true;
      rw.ShowViews();
      EXPECT_TRUE(grid->sizings.empty());
      rw.MainSheet = nullptr;
      doc.reset();
    }
  }
}

// ---- chart data ---------------------------------------------------------------------------------

TEST_F(QELDocTest, ChartDataNeedsTwoRowsAndReadsBack) {
  struct Case {
    int rows;
    bool hideOne, allRows;
    int expectedRows;
    bool ok;
  } cases[] = {{0, false, false, 0, false}, {1, false, false, 1, false}, {2, false, false, 2, true},
               {3, true, false, 2, true},   {3, true, true, 3, true},    {2, true, false, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + (c.hideOne ? " hide" : "") + (c.allRows ? " all" : ""));
    dialogs_->shown.clear();
    TTestGridDoc& doc = MakeDoc();
    std::vector<std::pair<const char16_t*, int>> rows;
    const char16_t* cities[] = {u"Oslo", u"Rome", u"Lima"};
    for (int i = 0; i < c.rows; ++i) rows.push_back({cities[i], 10 * (i + 1)});
    Load(doc, WriteData(rows, "c" + std::to_string(c.rows) + ".dozo"));
    if (c.hideOne) MainGrid().DataRows->Items(0)->SetVisible(false);
    WideString file;
    EXPECT_EQ(doc.CreateChartData(file, c.allRows), c.ok);
    EXPECT_EQ(ExtractFileName(file), u"~OBCHART.XML");
    EXPECT_EQ(MessagesWith(u"You cannot create charts for grids with zero or one row."), c.ok ? 0 : 1);
    const std::string bytes = ReadAll(WideToUtf8(file));
    ASSERT_GE(bytes.size(), 11u);
    EXPECT_EQ(bytes.substr(0, 3), "Ver");
    double version = 0;
    std::memcpy(&version, bytes.data() + 3, 8);
    EXPECT_EQ(version, 1.8);
    const auto temps = FrameTempFiles();
    EXPECT_NE(std::find(temps.begin(), temps.end(), file), temps.end());
    TMemoryDataSet back;
    back.LoadFromFile(file);
    EXPECT_EQ(back.TableName, "LocalTable");
    ASSERT_EQ(back.RecordCount(), c.expectedRows);
    ASSERT_NE(back.FindField("RecId"), nullptr);
    EXPECT_FALSE(back.FindField("RecId")->Visible);
    back.First();
    if (c.expectedRows > 0) {
      const int skip = c.hideOne && !c.allRows ? 1 : 0;
      EXPECT_EQ(back.FieldByName("City")->AsWideString(), cities[skip]);
      EXPECT_EQ(back.FieldByName("Amount")->AsInteger(), 10 * (skip + 1));
      EXPECT_EQ(back.FieldByName("RecId")->AsInteger(), 1);
    }
    doc_.reset();
  }
}

// ---- printing -----------------------------------------------------------------------------------

struct TPrinterLog {
  std::vector<std::string> calls;
  bool failPrint = false;
};

class TRecordingGridPrinter : public IGridPrinter {
 public:
  explicit TRecordingGridPrinter(TPrinterLog& log) : log_(log) {}
  void SetGrid(TobCustomDBGrid* grid) override { log_.calls.push_back(grid ? "grid" : "no grid"); }
  void SetHeaderFooterOptions(uint32_t o) override { log_.calls.push_back("options " + std::to_string(o)); }
  void SetDocumentName(const WideString& n) override { log_.calls.push_back("name " + WideToUtf8(n)); }
  void Print(bool dialogs) override {
    if (log_.failPrint) throw EPrinter("Printer is not currently printing");
    log_.calls.push_back(dialogs ? "print" : "silent print");
  }
  void PageSetup(int page) override { log_.calls.push_back("setup " + std::to_string(page)); }
  void Preview(TComponent*) override { log_.calls.push_back("preview"); }
  void SetPortrait(bool p) override { log_.calls.push_back(p ? "portrait" : "landscape"); }
  void SetCopies(int c) override { log_.calls.push_back("copies " + std::to_string(c)); }
  void SetMargin(int slot, double v) override {
    if (slot == 2) throw EConvertError("bad margin");
    std::ostringstream s;
    s << "margin " << slot << "=" << v;
    log_.calls.push_back(s.str());
  }

 private:
  TPrinterLog& log_;
};

TEST_F(QELDocTest, PrintingGoesThroughTheEngineWhichIsFreedAfterEachUse) {
  TPrinterLog log;
  SetGridPrinterClass([&log] { return std::make_unique<TRecordingGridPrinter>(log); });
  TTestGridDoc& doc = MakeDoc();
  Load(doc, WriteData({{u"Oslo", 1}}));
  doc.Print();
  EXPECT_EQ(log.calls, (std::vector<std::string>{"grid", "options 7", "name sales", "print"}));
  EXPECT_EQ(doc.ReportWrapper->GridPreview, nullptr);
  log.calls.clear();
  doc.SilentPrint();
  EXPECT_EQ(log.calls.back(), "silent print");
  doc.PageSetup();
  EXPECT_EQ(log.calls.back(), "setup 1");
  doc.PrintPreview();
  EXPECT_EQ(log.calls.back(), "preview");
  // A printer error: its message in "Printer error", nothing more.
  log.failPrint = true;
  doc.PrintCurrentView();
  ASSERT_EQ(dialogs_->shown.size(), 1u);
  EXPECT_EQ(dialogs_->shown[0].caption, u"Printer error");
  EXPECT_EQ(dialogs_->shown[0].text, u"Printer is not currently printing");
  EXPECT_EQ(doc.ReportWrapper->GridPreview, nullptr);
  SetGridPrinterClass(nullptr);
}

TEST_F(QELDocTest, ApplyPrintSettingsPicksThePrinterAndAppliesEachEntryInItsOwnGuard) {
  TRecordingPrinterList printers;
  printers.Names = {u"Office Laser", u"Label Writer", u"PDF Printer"};
  printers.Current = 0;
  SetPrinterList(&printers);
  TPrinterLog log;
  TTestGridDoc& doc = MakeDoc();
  TobReportWrapper& rw = *doc.ReportWrapper;
  // Without an engine only the printer changes.
  rw.ApplyPrintSettings(u"label,Portrait,x,2,1");
  EXPECT_EQ(printers.Current, 1);
  rw.GridPreview = std::make_unique<TRecordingGridPrinter>(log);
  rw.ApplyPrintSettings(u"pdf,land,ignored,two,1.5,2,3,4,5,6,7");
  EXPECT_EQ(printers.Current, 2);
  // "two" copies and the third margin fail alone; the entry past the ninth is not used.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"landscape", "margin 0=1.5", "margin 1=2", "margin 3=4",
                                                 "margin 4=5", "margin 5=6"}));
  log.calls.clear();
  rw.ApplyPrintSettings(u"nomatch,PORTRAIT,,3");
  EXPECT_EQ(printers.Current, 2);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"portrait", "copies 3"}));
  SetPrinterList(nullptr);
}

// ---- the document's lifecycle and settings ------------------------------------------------------

TEST_F(QELDocTest, ShowLoadErrorShowsOrPassesOnSilently) {
  TTestGridDoc& doc = MakeDoc();
  doc.ShowLoadError(EReadError("Stream read error"));
  ASSERT_EQ(dialogs_->shown.size(), 1u);
  EXPECT_EQ(dialogs_->shown[0].text, u"Load failed. Error was: Stream read error");
  EXPECT_EQ(dialogs_->shown[0].caption, W(ProductName()));
  try {
    doc.ShowLoadError(EAbort("stopped"));
    FAIL();
  } catch (const EAbort&) {
    FAIL() << "raised again as a plain error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"stopped");
  }
  try {
    doc.ShowLoadError(EUserCanceled("User canceled unzipping."));
    FAIL();
  } catch (const EUserCanceled&) {
    FAIL() << "raised again as a plain error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"User canceled unzipping.");
  }
  EXPECT_EQ(dialogs_->shown.size(), 1u);
}

TEST_F(QELDocTest, SetupMasterDetailRunsOnce) {
  TTestGridDoc& doc = MakeDoc();
  EXPECT_EQ(doc.initialized, 1);
  TobReportWrapper& rw = *doc.ReportWrapper;
  const int wired = frame_.Wired;
  doc.SetupMasterDetail();
  EXPECT_TRUE(doc.MasterDetail);
  ASSERT_NE(rw.DetailWrapper, nullptr);
  ASSERT_NE(doc.Linker, nullptr);
  EXPECT_EQ(frame_.Wired, wired + 1);
  TPanel* panel = TobTabSheet::PanelOf(rw.GetMainWrapper()->Grid);
  EXPECT_EQ(panel->Align(), alLeft);
  EXPECT_EQ(panel->Width(), 300);
  EXPECT_EQ(rw.MainSheet->Wrappers.Count(), 2);
  TobgWrapper* detail = rw.DetailWrapper;
  TobMDViewLinker* linker = doc.Linker.get();
  doc.SetupMasterDetail();
  EXPECT_EQ(rw.DetailWrapper, detail);
  EXPECT_EQ(doc.Linker.get(), linker);
  EXPECT_EQ(rw.MainSheet->Wrappers.Count(), 2);
  EXPECT_EQ(frame_.Wired, wired + 1);
  // The active wrapper follows the main sheet's active grid.
  EXPECT_EQ(rw.GetActiveWrapper(), rw.CurrentWrapper);
  rw.MainSheet->SetActiveGrid(detail->Grid);
  EXPECT_EQ(rw.GetActiveWrapper(), detail);
}

TEST_F(QELDocTest, TheDefaultFontIsUndoneAndTheHistoryForgetsTheDocument) {
  const bool enabled = UndoEnabled;
  UndoEnabled = true;
  UndoList().Clear();
  UndoList().SuspendRecording(false);
  TTestGridDoc& doc = MakeDoc();
  const WideString before = doc.GetDefaultFont().Name();
  TRecordingDialogService::Reply reply;
  reply.Font.Name = u"DejaVu Sans";
  reply.Font.Size = 12;
  dialogs_->QueueReply(reply);
  doc.ChooseDefaultFont();
  EXPECT_TRUE(doc.Modified);
  EXPECT_EQ(doc.GetDefaultFont().Name(), u"DejaVu Sans");
  ASSERT_EQ(UndoList().Count(), 1);
  UndoList().Undo();
  EXPECT_EQ(doc.GetDefaultFont().Name(), before);
  UndoList().Redo();
  EXPECT_EQ(doc.GetDefaultFont().Name(), u"DejaVu Sans");
  doc_.reset();
  EXPECT_EQ(UndoList().Count(), 0);
  UndoList().SuspendRecording(true);
  UndoEnabled = enabled;
}

TEST_F(QELDocTest, DestructionDeletesTheLinkedFiles) {
  TTestGridDoc& doc = MakeDoc();
  std::ofstream(Path("a.png")) << "a";
  std::ofstream(Path("b.png")) << "b";
  ::chmod(Path("b.png").c_str(), 0400);
  doc.LinkedFiles = {u"FILE://" + Utf8ToWide(Path("a.png")), Utf8ToWide(Path("b.png")), u"FILE:///no/such/file"};
  TqelCustomPageControl* pc = doc.ReportWrapper->PageControl();
  EXPECT_EQ(FramePageControl(), pc);
  doc_.reset();
  EXPECT_FALSE(Exists(Path("a.png")));
  EXPECT_FALSE(Exists(Path("b.png")));
  EXPECT_EQ(FramePageControl(), nullptr);
}

TEST_F(QELDocTest, LoadLayoutKeepsCopiesOfTheReportPartsAndClearsModified) {
  TTestGridDoc& doc = MakeDoc();
  Load(doc, WriteData({{u"Oslo", 1}}));
  const std::string layout = Path("l.obwl");
  std::ofstream(layout) << "<LAYOUT><REPORT><QUERY a=\"1\"><X/></QUERY><PAGELAYOUT p=\"2\"/></REPORT>"
                           "<TABLE><SETTINGS caption=\"c\"><Selection/></SETTINGS></TABLE></LAYOUT>";
  doc.Modified = true;
  int created = 0;
  doc.OnCreateLayoutParser = [&](TCustomDoc&, std::unique_ptr<TCustomLayoutParser>& parser) {
    ++created;
    parser = std::make_unique<TXMLLayoutParser>();
  };
  int selections = 0;
  TCustomDoc::SelectionLoader = [&](TobCustomDBGrid&, TXmlNode) { ++selections; };
  doc.LoadLayout(Utf8ToWide(layout), false, true);
  TCustomDoc::SelectionLoader = nullptr;
  EXPECT_EQ(created, 1);
  EXPECT_FALSE(doc.Modified);
  EXPECT_FALSE(doc.LayoutFailed);
  EXPECT_EQ(selections, 1);
  ASSERT_NE(doc.QueryPart, nullptr);
  EXPECT_EQ(doc.QueryPart->DocumentElement().GetAttribute(u"a"), u"1");
  EXPECT_FALSE(doc.QueryPart->DocumentElement().FindChildElement(u"X").IsNull());
  ASSERT_NE(doc.PageLayoutPart, nullptr);
  EXPECT_EQ(doc.PageLayoutPart->DocumentElement().GetAttribute(u"p"), u"2");
  EXPECT_TRUE(Exists(layout));
  // A missing file fails the layout for the rest of the document's life.
  doc.LoadLayout(Utf8ToWide(Path("none.obwl")), false, false);
  EXPECT_TRUE(doc.LayoutFailed);
  doc.LoadLayout(Utf8ToWide(layout), true, false);
  EXPECT_TRUE(doc.LayoutFailed);
  // A temporary layout goes after reading.
  EXPECT_FALSE(Exists(layout));
}

TEST_F(QELDocTest, LinkingInfoErrorsAreShownAsAWarningAndRaisedAgain) {
  TTestGridDoc& doc = MakeDoc();
  doc.ReportWrapper.reset();
  TXmlDocument xml;
  xml.LoadFromUtf8("<LINKING_INFO/>");
  EXPECT_THROW(doc.LoadLinkingInfo(xml.DocumentElement()), Exception);
  ASSERT_EQ(dialogs_->shown.size(), 1u);
  EXPECT_EQ(dialogs_->shown[0].caption, u"Warning");
  EXPECT_EQ(dialogs_->shown[0].flags & mb::IconWarning, mb::IconWarning);
}

TEST_F(QELDocTest, LinkingInfoMakesTheDocumentMasterDetailAndLoadsTheFirstDetail) {
  TTestGridDoc& doc = MakeDoc();
  TXmlDocument xml;
  xml.LoadFromUtf8(
      "<LINKING_INFO><LINKED_VIEWS Master=\"main\" Detail=\"detail\"/></LINKING_INFO>");
  doc.LoadLinkingInfo(xml.DocumentElement());
  EXPECT_TRUE(doc.MasterDetail);
  ASSERT_NE(doc.Linker, nullptr);
  EXPECT_EQ(doc.details, std::vector<int>{0});
  EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(QELDocTest, PackageDataWritesTheMainAndTheDetailGridAndTheLayout) {
  TTestGridDoc& doc = MakeDoc();
  doc.SetupMasterDetail();
  std::vector<std::pair<WideString, bool>> layouts;
  TCustomDoc::LayoutWriter = [&](TCustomDoc&, const WideString& file, const WideString& caption, bool asReport) {
    layouts.emplace_back(file + u"|" + caption, asReport);
    return true;
  };
  doc.SavePackageData(Utf8ToWide(Path("gridquery.dozo")), Utf8ToWide(Path("layout.obwl")), u"Sales");
  TCustomDoc::LayoutWriter = nullptr;
  ASSERT_EQ(gDataFileRuns.size(), 2u);
  EXPECT_EQ(gDataFileRuns[0].Wrapper, doc.ReportWrapper->GetMainWrapper());
  EXPECT_EQ(gDataFileRuns[1].Wrapper, doc.ReportWrapper->DetailWrapper);
  EXPECT_EQ(gDataFileRuns[1].File, Utf8ToWide(Path("detail.dozo")));
  ASSERT_EQ(layouts.size(), 1u);
  EXPECT_EQ(layouts[0].first, Utf8ToWide(Path("layout.obwl")) + u"|Sales");
  EXPECT_TRUE(layouts[0].second);
  // Without a writer installed nothing is written and the answer says so.
  EXPECT_FALSE(doc.SaveLayout(Utf8ToWide(Path("x.obwl")), u"", false));
}

TEST_F(QELDocTest, AfterLoadMakesTheTileForLinkColumnsAndTellsTheFrame) {
  SetWebBrowserFactory([](TComponent*) { return std::make_unique<TRecordingWebBrowser>(); });
  TTestGridDoc& doc = MakeDoc();
  int loaded = 0;
  doc.OnLoaded = [&](TCustomDoc& sender) {
    EXPECT_EQ(&sender, &doc);
    ++loaded;
  };
  doc.AfterLoad();
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(doc.ReportWrapper->TileBrowser, nullptr);
  doc.ReportWrapper->CurrentWrapper->HasLinkColumns = true;
  doc.AfterLoad();
  EXPECT_EQ(loaded, 2);
  EXPECT_NE(doc.ReportWrapper->TileBrowser, nullptr);
  SetWebBrowserFactory(nullptr);
}

TEST_F(QELDocTest, TheBaseSettingsAndAbstractSlots) {
  TTestGridDoc& doc = MakeDoc();
  EXPECT_TRUE(doc.ExportAvailable());
  EXPECT_TRUE(doc.HasGridViews());
  EXPECT_TRUE(doc.CanPrint());
  EXPECT_TRUE(doc.CanPrintPreview());
  EXPECT_TRUE(doc.CanSaveLayout());
  EXPECT_FALSE(doc.HasZoom());
  EXPECT_FALSE(doc.HasWarning());
  EXPECT_TRUE(doc.GetWarningText().empty());
  EXPECT_EQ(doc.LayoutParserClass(), nullptr);
  EXPECT_TRUE(doc.CanExportDataOnly());
  EXPECT_FALSE(doc.HasFilteredColumns());
  EXPECT_THROW(doc.GetSearchColor(), EAbstractError);
  EXPECT_THROW(doc.OpenData(), EAbstractError);
  EXPECT_THROW(doc.NextPage(), EAbstractError);
  EXPECT_THROW(doc.LoadReport(nullptr, nullptr), EAbstractError);
  EXPECT_TRUE(doc.LoadData(u"x"));
  doc.SetManifestValue(u"Author=A");
  EXPECT_EQ(doc.Manifest->Values, std::vector<WideString>{u"Author=A"});
  // The Columns dialog reports a change: the document is modified.
  int dialogs = 0;
  TCustomDoc::ColumnsDialog = [&](TobCustomDBGrid& grid, TobgColumn*) {
    EXPECT_EQ(&grid, doc.ReportWrapper->GetMainWrapper()->Grid);
    return ++dialogs == 2;
  };
  doc.EditColumns(nullptr);
  EXPECT_FALSE(doc.Modified);
  doc.EditColumns(nullptr);
  EXPECT_TRUE(doc.Modified);
  TCustomDoc::ColumnsDialog = nullptr;
  // Restoring the views records no undo and leaves recording as it was.
  const int32_t suspended = UndoList().SuspendCount();
  doc.RestoreViews();
  EXPECT_EQ(UndoList().SuspendCount(), suspended);
}

TEST_F(QELDocTest, TheLayoutLinkNavigatesTheTileToTheRowsFirstFieldWhenItIsAnAddress) {
  SetWebBrowserFactory([](TComponent*) { return std::make_unique<TRecordingWebBrowser>(); });
  TTestGridDoc& doc = MakeDoc();
  Load(doc, WriteData({{u"https://example.org/a", 1}, {u"javascript:alert(1)", 2}, {u"file:///tmp/p.html", 3}}));
  doc.ReportWrapper->CreateHTMLTile();
  auto& browser = static_cast<TRecordingWebBrowser&>(*doc.ReportWrapper->TileBrowser);
  TobDBGrid& grid = MainGrid();
  doc.ShowLayoutLink(grid.DataRows->Items(0));
  EXPECT_TRUE(browser.Navigations.empty());  // no link field declared
  doc.HasLinkField = true;
  for (int32_t r = 0; r < 3; ++r) doc.ShowLayoutLink(grid.DataRows->Items(r));
  EXPECT_EQ(browser.Navigations, (std::vector<WideString>{u"https://example.org/a", u"file:///tmp/p.html"}));
  SetWebBrowserFactory(nullptr);
}

TEST_F(QELDocTest, TheSearchBoxSearchKeepsItsTextOnlyOnAHit) {
  TTestGridDoc& doc = MakeDoc();
  Load(doc, WriteData({{u"Oslo", 1}, {u"Rome", 2}}));
  EXPECT_TRUE(doc.FindFromSearchBox(u"rom"));
  EXPECT_EQ(doc.ReportWrapper->LastSearch, u"rom");
  EXPECT_FALSE(doc.FindFromSearchBox(u"zzz"));
  EXPECT_EQ(doc.ReportWrapper->LastSearch, u"rom");
  EXPECT_EQ(MessagesWith(u"No matching document found"), 1);
}

TEST_F(QELDocTest, TheSearchColourAndTheFontName) {
  class TColourDoc : public TTestGridDoc {
   public:
    using TTestGridDoc::TTestGridDoc;
    TColor GetSearchColor() override { return colour; }
    void SetSearchColor(TColor c) override { colour = c; }
    TColor colour = 0x00FFFF;
  };
  auto doc = CreateDocument<TColourDoc>(host_.get(), uint8_t(1), &frame_);
  dialogs_->QueueReply({.Ok = false});
  doc->ChooseSearchColor();
  EXPECT_FALSE(doc->Modified);
  EXPECT_EQ(doc->colour, TColor(0x00FFFF));
  TRecordingDialogService::Reply reply;
  reply.Color = 0x0000FF;
  dialogs_->QueueReply(reply);
  doc->ChooseSearchColor();
  EXPECT_TRUE(doc->Modified);
  EXPECT_EQ(doc->colour, TColor(0x0000FF));
  TobReportWrapper& rw = *doc->ReportWrapper;
  const WideString before = rw.GetDefaultFont().Name();
  rw.SetFontName(u"");
  EXPECT_EQ(rw.GetDefaultFont().Name(), before);
  rw.SetFontName(u"DejaVu Serif");
  EXPECT_EQ(rw.GetDefaultFont().Name(), u"DejaVu Serif");
  EXPECT_EQ(doc->GetDefaultFont().Name(), u"DejaVu Serif");
}

// A chart sheet as the chart library makes them.
class TChartSheet : public TGridTabSheet, public IChartSheet {
 public:
  using TGridTabSheet::TGridTabSheet;
  bool IsChartSheet() const override { return !flash; }
  bool IsFlashChartSheet() const override { return flash; }
  WideString ChartTitle() const override { return title; }
  void PrintFlash() override { ++flashPrints; }
  void RedrawChart() override { ++redraws; }
  bool flash = false;
  WideString title;
  int flashPrints = 0, redraws = 0;
};

TEST_F(QELDocTest, ChartSheetsPrintThroughThePreviewerWithItsTitle) {
  std::vector<WideString> titles;
  int shown = 0;
  class TRecordingPreviewer : public IChartPreviewer {
   public:
    TRecordingPreviewer(std::vector<WideString>& t, int& s) : t_(t), s_(s) {}
    void SetChart(void*) override {}
    void SetTitle(const WideString& title) override { t_.push_back(title); }
    void Show() override { ++s_; }
    std::vector<WideString>& t_;
    int& s_;
  };
  SetChartPreviewerFactory([&] { return std::make_unique<TRecordingPreviewer>(titles, shown); });
  TRecordingPrinterList printers;
  SetPrinterList(&printers);
  TTestGridDoc& doc = MakeDoc();
  TobReportWrapper& rw = *doc.ReportWrapper;
  auto* chart = CreateTabSheet<TChartSheet>(rw.PageControl());
  rw.PageControl()->SetActivePage(chart);
  chart->title = u"Sales\r\n";
  doc.PrintPreview();
  chart->title = u"";
  doc.Print();
  EXPECT_EQ(titles, (std::vector<WideString>{u"Sales", u"Kelvra Chart \u2013 Print Preview"}));
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(rw.ChartPreviewer, nullptr);
  doc.PageSetup();
  EXPECT_EQ(printers.SetupDialogs, 1);
  rw.ShowViews();
  EXPECT_EQ(chart->redraws, 1);
  chart->flash = true;
  doc.Print();
  EXPECT_EQ(chart->flashPrints, 1);
  doc.PrintPreview();
  EXPECT_EQ(printers.Beeps, 1);
  EXPECT_EQ(shown, 2);
  SetPrinterList(nullptr);
  SetChartPreviewerFactory(nullptr);
}

// A page change leaves the grids' marks at the frame's state: marked while the frame is
// modified, unmarked otherwise, so the next edit of a grid still reaches the frame.
TEST_F(QELDocTest, PageChangesMoveTheCurrentWrapperAndMarkTheSheetsAsTheFrameStands) {
  for (const bool frameModified : {false, true}) {
    SCOPED_TRACE(frameModified ? "frame modified" : "frame unmodified");
    std::vector<bool> marks;
    class TMarkingFrame : public TTestFrame {
     public:
      TMarkingFrame(std::vector<bool>& marks, bool modified) : marks_(marks), modified_(modified) {}
      void SetGridSheetsModified(bool value) override { marks_.push_back(value); }
      bool FrameModified() override { return modified_; }
      std::vector<bool>& marks_;
      bool modified_;
    } frame(marks, frameModified);
    doc_ = CreateDocument<TTestGridDoc>(host_.get(), uint8_t(1), &frame);
    TobReportWrapper& rw = *doc_->ReportWrapper;
    rw.MainSheet->SetTabVisible(true);
    TobDBGrid* grid = nullptr;
    TobNewViewRequest request;
    rw.OpenDrillDownView(MainGrid(), grid, request);
    auto* sheet = dynamic_cast<TobTabSheet*>(rw.PageControl()->ActivePage());
    EXPECT_EQ(rw.CurrentWrapper, sheet->MainWrapper);
    marks.clear();
    rw.PageControl()->SetActivePage(rw.MainSheet);
    EXPECT_EQ(rw.CurrentWrapper, rw.GetMainWrapper());
    ASSERT_FALSE(marks.empty());
    for (bool m : marks) EXPECT_EQ(m, frameModified);
    doc_.reset();
  }
}

// ---- the HTML tile ------------------------------------------------------------------------------

TEST_F(QELDocTest, TheTileShowsOnlyWebAndFileAddresses) {
  SetWebBrowserFactory([](TComponent*) { return std::make_unique<TRecordingWebBrowser>(); });
  TTestGridDoc& doc = MakeDoc();
  TobReportWrapper& rw = *doc.ReportWrapper;
  rw.SetTileType(u"html");
  ASSERT_NE(rw.TileBrowser, nullptr);
  auto& browser = static_cast<TRecordingWebBrowser&>(*rw.TileBrowser);
  EXPECT_FALSE(browser.RegisterAsDropTarget());
  EXPECT_FALSE(browser.Visible());
  TobCustomDBGrid* grid = rw.GetMainWrapper()->Grid;
  bool handled = true;
  rw.ShowTileURL(u"about:blank", 8, handled);
  EXPECT_FALSE(handled);
  EXPECT_EQ(browser.Parent(), grid->Parent());
  EXPECT_TRUE(browser.Visible());
  EXPECT_EQ(grid->Align(), alLeft);
  EXPECT_EQ(grid->Width(), grid->Parent()->Width() / 3);
  EXPECT_TRUE(rw.TileSplitter->Visible());
  EXPECT_EQ(frame_.BusyOn, 1);
  EXPECT_EQ(frame_.BusyOff, 1);
  for (const char16_t* url : {u"javascript:alert(1)", u"mailto:a@b", u"\\\\server\\share", u"https://example.org/a",
                              u"file:///tmp/x.html", u"HTTP://host/"}) {
    handled = true;
    rw.ShowTileURL(url, 8, handled);
  }
  EXPECT_EQ(browser.Navigations, (std::vector<WideString>{u"about:blank", u"https://example.org/a",
                                                          u"file:///tmp/x.html", u"HTTP://host/"}));
  // Other kinds are not the tile's.
  handled = true;
  rw.ShowTileURL(u"https://x", 3, handled);
  EXPECT_TRUE(handled);
  // Closing.
  handled = false;
  rw.ShowTileURL(u"", 8, handled);
  EXPECT_EQ(browser.Parent(), nullptr);
  EXPECT_FALSE(browser.Visible());
  EXPECT_FALSE(rw.TileSplitter->Visible());
  EXPECT_EQ(grid->Align(), alClient);
  EXPECT_EQ(frame_.closing, (std::vector<bool>(7, true)));
  SetWebBrowserFactory(nullptr);
}

}  // namespace
}  // namespace dozo

namespace dozo {
namespace {

TEST(CommonFrameDocuments, TheFrameAnswersWhatDocumentsAsk) {
  EnsureUiApplication();
  TCommonFrame frame;
  TCommonFrameDocuments services(frame);
  frame.Settings.InitResizeCountRec = 1234;
  EXPECT_EQ(services.InitResizeCountRec(), 1234);
  services.SetBusy(true);
  EXPECT_EQ(frame.BusyCount(), 1);
  services.SetBusy(false);
  EXPECT_EQ(frame.BusyCount(), 0);
  frame.FileSystem().SetMode(2);
  EXPECT_EQ(services.FileSystemMode(), 2);
  frame.VersionText = u"Version: 1";
  EXPECT_EQ(services.VersionText(), u"Version: 1");
  TCustomControl host;
  services.Host = &host;
  TCustomDoc doc(&frame, 1, &services);
  doc.ReportWrapper = std::make_unique<TobReportWrapper>(&frame, &doc);
  // The main grid's notifications reach the frame (its format-column report among them).
  EXPECT_TRUE(doc.ReportWrapper->GetMainWrapper()->Grid->OnFormatColumn);
  EXPECT_EQ(doc.ReportWrapper->PageControl()->Parent(), &host);
  doc.ReportWrapper.reset();
}

}  // namespace
}  // namespace dozo
