// A grid document opened through the frame: its views made by the frame's view commands, saved
// with the layout writer, and made again when the document is opened with that layout.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "AUNDOLIST.h"
#include "CUNDO.h"
#include "DatafileStartup.h"
#include "FrameLibraries.h"
#include "KelvraImpl.h"
#include "OBDBGrid.h"
#include "OB_CrossTab.h"
#include "OB_CrossTabBars.h"
#include "OB_CrossTabCondFormats.h"
#include "OB_CrossTabSheet.h"
#include "OB_CT_Func.h"
#include "OB_WrapperCrossTab.h"
#include "obCrossTabViewSheet.h"
#include "OB_Evaluator.h"
#include "OB_LayoutParser.h"
#include "QELDoc.h"
#include "QELDocLayout.h"
#include "RtlServices.h"
#include "RtlTempFolder.h"
#include "SRF_Writer.h"
#include "UiApplication.h"
#include "XMLToolsV3.h"
#include "obPageControl.h"
#include "obViewInfo.h"
#include "uDate.h"

namespace dozo {

// The chart designer's sheet as the frame's view creation makes it: a grid sheet over the rows of
// the grid it was made from.
class TDocViewsChartSheet : public TGridTabSheet, public IobViewSheet {
  DOZO_CLASS(TDocViewsChartSheet, TGridTabSheet)
 public:
  using TGridTabSheet::TGridTabSheet;
  int ViewKind() const override { return 3; }
  void BuildGrid(TobgWrapper* source, bool, bool, int, bool) override {
    if (!source || !MainWrapper || !MainWrapper->DBGrid()) return;
    MainWrapper->DBGrid()->SetDataFileName(DataFile);
    MainWrapper->BindReader();
  }
  // The data file of the document the tests open.
  static inline WideString DataFile;
};
DOZO_CLASS_IMPL(TDocViewsChartSheet) {}

namespace {

using frame::TobViewInfo;

class TViewsDoc : public TCustomDoc {
 public:
  TViewsDoc(TComponent* owner, uint8_t type, IDocumentFrame* frame) : TCustomDoc(owner, type, frame) {
    ReportWrapper = std::make_unique<TobReportWrapper>(owner, this);
  }
  bool IsGridDocument() override { return true; }
  std::unique_ptr<TCustomLayoutParser> LayoutParserClass() override { return std::make_unique<TXMLLayoutParser>(); }
};

// The frame's side of a data document, as the document classes give it: the document is made
// with the frame's services and attached to the frame's views; its load reads the data file and
// then the layout it was opened with.
class TOpenedDocument : public IFrameDocument {
 public:
  TOpenedDocument(TCommonFrame& frame, TWinControl* host, const WideString& layout)
      : services_(frame), layout_(layout) {
    services_.Host = host;
    doc_ = CreateDocument<TViewsDoc>(host, uint8_t(1), &services_);
    frame.AttachDocumentViews(doc_.get());
  }
  void SetDocumentCaption(const WideString&) override {}
  bool LoadData(const WideString& file) override {
    TobgWrapper& main = *doc_->ReportWrapper->GetMainWrapper();
    main.DBGrid()->SetDataFileName(file);
    main.BindReader();
    doc_->ReportWrapper->MainSheet->SetTabCaption(u"Sales");
    // As after an open: every tab shows.
    doc_->ReportWrapper->MainSheet->SetTabVisible(true);
    if (!layout_.empty()) doc_->LoadLayout(layout_, false, false);
    return true;
  }
  bool LoadReport() override { return false; }
  bool IsModified() const override { return doc_->Modified; }
  void SetModified(bool value) override { doc_->Modified = value; }
  bool CanSaveLayout() const override { return true; }
  bool SaveLayout(const WideString& file) override { return doc_->SaveLayout(file, u"Sales", false); }
  TViewsDoc& Doc() const { return *doc_; }

 private:
  TCommonFrameDocuments services_;  // outlives the document
  WideString layout_;
  std::unique_ptr<TViewsDoc> doc_;
};

class TViewsFrame : public TCommonFrame, public IFrameDocumentTypes {
 public:
  TViewsFrame() { SetDocumentTypes(this); }
  WideString ResolveLocalFile(const WideString& url) override { return url; }
  int DetectDocumentType(const WideString&) override { return 4; }
  bool PackageHasEmptyData(const WideString&) override { return false; }
  std::unique_ptr<IFrameDocument> CreateDocument(int) override {
    auto d = std::make_unique<TOpenedDocument>(*this, Host, NextLayout);
    opened = d.get();
    return d;
  }
  bool Open(const WideString& file) {
    pendingURL_ = file;
    loaded_ = false;
    return OpenDocument();
  }
  // The document goes without the frame's close (which also empties the undo history).
  void FreeDocument() {
    document_.reset();
    opened = nullptr;
  }
  TWinControl* Host = nullptr;
  WideString NextLayout;
  TOpenedDocument* opened = nullptr;
};

class TChooseChart : public IobNewTabDlg {
 public:
  bool Execute(bool allowDrillDown, TobNewTabChoice& choice) override {
    allowed = allowDrillDown;
    choice.Kind = 3;
    choice.FilteredOnly = false;
    choice.DrillDown = false;
    return true;
  }
  bool allowed = false;
};

// What a page shows, compared before and after the layout round trip.
struct TPageState {
  WideString caption;
  int kind = 0;
  int32_t viewId = -1, parentId = -1;
  std::string filters;
  bool operator==(const TPageState&) const = default;
};
void PrintTo(const TPageState& s, std::ostream* os) {
  *os << WideToUtf8(s.caption) << " kind " << s.kind << " id " << s.viewId << " parent " << s.parentId << " "
      << s.filters;
}

class DocViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frametest::StartFrameLibraries();
    SetDialogs(dialogs_);
    UndoEnabled = true;
    SetViewKindSheetClass(3, TDocViewsChartSheet::StaticClass());
    host_ = frametest::ShownHost();
    folder_ = PrivateTempFolder() + "/docviews-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ::mkdir(folder_.c_str(), 0700);
    data_ = WriteData("orders.dozo");
    TDocViewsChartSheet::DataFile = Utf8ToWide(data_);
    frame_ = std::make_unique<TViewsFrame>();
    SetMainFrame(frame_.get());
    frame_->Host = host_.get();
    frame_->LayoutPause = [](int) {};
    frame_->ProgressSleep = [](int) {};
    frame_->Views.NewTabDialog = &chooser_;
  }
  void TearDown() override {
    frame_->CloseDocument(true);
    SetMainFrame(nullptr);
    frame_.reset();
    host_.reset();
    SetViewKindSheetClass(3, nullptr);
    TobViewInfo::ShutdownViews();
    UndoList().Clear();
    UndoEnabled = false;
    SetDialogs(nullptr);
    const std::string cmd = "rm -rf '" + folder_ + "'";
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
    const char16_t* cities[] = {u"Oslo", u"Rome", u"Oslo", u"Lima"};
    for (int r = 0; r < 4; ++r) {
      w->AddInteger(r + 1);
      w->AddWideString(cities[r]);
      w->AddInteger(10 * (r + 1));
      w->PostRecord();
    }
    w->Close();
    return path;
  }
  // Recording starts as after a first open.
  static void StartRecording() {
    UndoList().Clear();
    while (UndoList().IsSuspended()) UndoList().SuspendRecording(false);
  }
  TobPageControl& Pages() const { return *frame_->ViewPageControl(); }
  // A number filter: the stored text filters of wide-text columns do not read back yet.
  static void FilterAmount(TobgWrapper& wrapper, const WideString& amount) {
    TobgColumn* column = wrapper.Grid->FindColumnByFieldName("Amount");
    ASSERT_NE(column, nullptr);
    wrapper.ApplyPredefinedFilter(*column, amount, u"0", u"0", u"0", u"4", u"");
    ASSERT_TRUE(column->IsFiltered());
  }
  // The view filters a page's main wrapper writes, as text.
  static std::string FiltersOf(TqelTabSheet* page) {
    auto* sheet = dynamic_cast<TobTabSheet*>(page);
    if (!sheet || !sheet->MainWrapper) return {};
    TXmlDocument xml;
    TXmlNode root = xml.CreateDocumentElement(u"F");
    sheet->MainWrapper->SaveXMLFilters(root, u"VIEW-");
    return xml.SaveToUtf8();
  }
  std::vector<TPageState> State() const {
    std::vector<TPageState> out;
    for (int i = 0; i < Pages().PageCount(); ++i) {
      TqelTabSheet* page = Pages().Pages(i);
      TPageState s;
      s.caption = Pages().ViewCaption(page);
      s.kind = PageViewKind(page);
      if (TobViewInfo* node = TobViewInfo::FindSheet(page)) {
        s.viewId = node->ViewId();
        s.parentId = node->ParentId;
      }
      s.filters = FiltersOf(page);
      out.push_back(s);
    }
    return out;
  }
  // A drill-down of the main grid, and a chart made with the new-view command.
  void MakeViews() {
    TobgWrapper* main = frame_->opened->Doc().ReportWrapper->GetMainWrapper();
    TobNewViewRequest request;
    main->DBGrid()->OpenNewView(request);
    ASSERT_EQ(Pages().PageCount(), 2);
    FilterAmount(*dynamic_cast<TobTabSheet*>(Pages().Pages(1))->MainWrapper, u"15");
    frame_->NewViewDialog();
    ASSERT_EQ(Pages().PageCount(), 3);
    FilterAmount(*dynamic_cast<TobTabSheet*>(Pages().Pages(2))->MainWrapper, u"25");
  }

  std::shared_ptr<TRecordingDialogService> dialogs_ = std::make_shared<TRecordingDialogService>();
  std::unique_ptr<TCustomControl> host_;
  std::unique_ptr<TViewsFrame> frame_;
  TChooseChart chooser_;
  std::string folder_, data_;
};

TEST_F(DocViewsTest, AnOpenDocumentShowsItsPagesAndViewsThroughTheFrame) {
  EXPECT_TRUE(TCustomDoc::LayoutWriter) << "the start-up installs the layout writer";
  ASSERT_TRUE(frame_->Open(Utf8ToWide(data_)));
  TCustomDoc& doc = frame_->opened->Doc();
  ASSERT_NE(frame_->ViewPageControl(), nullptr);
  EXPECT_EQ(static_cast<TqelCustomPageControl*>(frame_->ViewPageControl()), doc.ReportWrapper->PageControl());
  EXPECT_EQ(Pages().ViewNodes, &frame::ViewInfoNodes());
  ASSERT_NE(frame_->LayoutViews(), nullptr);
  StartRecording();
  MakeViews();
  EXPECT_TRUE(chooser_.allowed);
  // The chart's node follows the main sheet's; its undo record refers to the document.
  TobViewInfo* chart = TobViewInfo::FindSheet(Pages().Pages(2));
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->Kind, frame::vkCrossChart);
  EXPECT_EQ(chart->ParentId, 0);
  EXPECT_EQ(chart->Caption, Pages().Pages(2)->Text());
  ASSERT_GT(UndoList().Count(), 0);
  EXPECT_TRUE(UndoList().Items(UndoList().Count() - 1)->RefersTo(&doc));
  EXPECT_TRUE(doc.Modified);
  // Undo removes the chart and its node; redo makes it again under the same caption.
  const WideString caption = Pages().Pages(2)->Text();
  UndoList().Undo();
  EXPECT_EQ(Pages().PageCount(), 2);
  EXPECT_EQ(TobViewInfo::ViewCount(), 2);
  UndoList().Redo();
  ASSERT_EQ(Pages().PageCount(), 3);
  EXPECT_EQ(Pages().Pages(2)->Text(), caption);
  EXPECT_EQ(TobViewInfo::ViewCount(), 3);
}

// Started as the program starts, the frame makes pivot views without a host registering a class.
TEST_F(DocViewsTest, APivotViewGetsTheCrossTabSheetOfTheStartUp) {
  EXPECT_EQ(ViewKindSheetClass(2), TobCrossTabViewSheet::StaticClass());
  ASSERT_TRUE(frame_->Open(Utf8ToWide(data_)));
  TqelTabSheet* s = frame_->CreateView(2, true, -1, u"Pivot", false, true);
  ASSERT_NE(s, nullptr);
  auto* sheet = dynamic_cast<TCrossTabSheet*>(s);
  ASSERT_NE(sheet, nullptr);
  ASSERT_NE(sheet->MainWrapper, nullptr);
  EXPECT_NE(dynamic_cast<TobCrossTabGrid*>(sheet->MainWrapper->Grid), nullptr);
  EXPECT_EQ(Pages().ActivePage(), s);
  EXPECT_EQ(s->Text(), u"Pivot");
}

// A new pivot view (and a Quick Pivot) is built from the grid in front: its columns and records,
// and for the Quick Pivot a definition over the column asked for.
TEST_F(DocViewsTest, APivotViewIsBuiltFromTheGridItIsOpenedFrom) {
  ASSERT_TRUE(frame_->Open(Utf8ToWide(data_)));
  auto* sheet = dynamic_cast<TCrossTabSheet*>(frame_->CreateView(2, true, -1, u"Pivot", false, true));
  ASSERT_NE(sheet, nullptr);
  TobCustomCrossTabGrid* pivot = sheet->CrossTab();
  ASSERT_NE(pivot, nullptr);
  ASSERT_TRUE(pivot->SourceStorage);
  EXPECT_EQ(pivot->SourceStorage->GetRecordCount(), 4);
  EXPECT_NE(pivot->FindDataColumn("City"), nullptr);
  EXPECT_NE(pivot->FindDataColumn("Amount"), nullptr);
  // The pivot's columns are its own, not the grid's.
  TobgWrapper* main = frame_->opened->Doc().ReportWrapper->GetMainWrapper();
  EXPECT_NE(pivot->FindDataColumn("Amount"), main->Grid->FindColumnByFieldName("Amount"));

  Pages().SetActivePageIndex(0);
  frame_->QuickView(u"Pivot", u"Amount");
  auto* quick = dynamic_cast<TCrossTabSheet*>(Pages().ActivePage());
  ASSERT_NE(quick, nullptr);
  ASSERT_NE(quick, sheet);
  ASSERT_NE(quick->CrossTab(), nullptr);
  ASSERT_TRUE(quick->CrossTab()->SourceStorage);
  EXPECT_EQ(quick->CrossTab()->SourceStorage->GetRecordCount(), 4);
  ASSERT_EQ(quick->CrossTab()->DataDefs.Count(), 1);
  EXPECT_EQ(quick->CrossTab()->DataDefs[0]->SourceColumn()->FieldName, "Amount");
}

// A pivot view saved with the document's layout comes back with its design, its definitions'
// formats and condition formats, its heads' sort orders, filters and totals settings.
TEST_F(DocViewsTest, APivotViewSavedAndReopenedKeepsItsDesignFormatsSortOrdersFiltersAndTotals) {
  StartupCTFunctions();
  ASSERT_TRUE(frame_->Open(Utf8ToWide(data_)));
  auto* sheet = dynamic_cast<TCrossTabSheet*>(frame_->CreateView(2, true, -1, u"Pivot", false, true));
  ASSERT_NE(sheet, nullptr);
  TobCustomCrossTabGrid& p = *sheet->CrossTab();
  const std::vector<AnsiString> rows{"Amount"}, cols{"City"};
  p.SetDesign(rows, cols);
  p.DefineData("Amount", obtkSum, 0, 0, 0);
  p.DefineData("OrderID", obtkCount, 0, 0, 1);
  ASSERT_EQ(p.DataDefs.Count(), 2);
  TobFormatRec f = DefaultNumberFormatRec;
  ParseFormatSpec(u"#,##0.0", -1, f);
  p.DataDefs[0]->SetFormat(f);
  p.SideHeads[0]->SetSortOrder(1);
  p.Headings[0]->ShowTotals = false;
  p.SideHeads[0]->ShowTotals = false;
  auto above = std::make_unique<TobGreater>();
  above->Args.Add(TobCrossTabCellAsFloat::Create(*p.DataDefs[0]));
  above->Args.Add(std::make_unique<TobFloatConst>(15.0));
  TobConditionFormats formats;
  formats.Add(std::make_unique<TobgDataDefCondFormat>(&p, "", nullptr, clRed, CondFlag(cfBackground), std::move(above),
                                                      p.DataDefs[0]));
  p.SetConditionFormats(formats);
  TobgColumn* amount = p.FindDataColumn("Amount");
  auto over15 = std::make_unique<TobGreater>();
  over15->Args.Add(amount->CreateCellFunction(false));
  over15->Args.Add(std::make_unique<TobFloatConst>(15.0));
  p.SetColumnFilter("Amount", std::move(over15));
  ASSERT_TRUE(p.SideHeads[0]->IsFiltered());
  auto shownRows = [](TobCustomCrossTabGrid& g) {
    int n = 0;
    for (TobgRow* r : g.PivotRows) n += r->GetVisible() ? 1 : 0;
    return n;
  };
  auto grandSum = [](TobCustomCrossTabGrid& g) {
    TctTotal* t = g.GetTotal(*g.GrandTotalRow, *g.GrandTotalColumn, 0);
    if (!t || t->Sum.IsNull) return -1.0;
    if (t->Sum.DataType == dzInteger) return static_cast<double>(t->Sum.AsInteger());
    if (t->Sum.DataType == dzInt64) return static_cast<double>(t->Sum.AsInt64());
    return t->Sum.AsDouble();
  };
  const int shown = shownRows(p);
  EXPECT_EQ(grandSum(p), 90.0);  // 20 + 30 + 40
  const std::string layout = Path("pivot.obwl");
  ASSERT_TRUE(frame_->SaveLayout(Utf8ToWide(layout), false));
  frame_->CloseDocument(true);

  frame_->NextLayout = Utf8ToWide(layout);
  ASSERT_TRUE(frame_->Open(Utf8ToWide(data_)));
  ASSERT_EQ(Pages().PageCount(), 2);
  auto* again = dynamic_cast<TCrossTabSheet*>(Pages().Pages(1));
  ASSERT_NE(again, nullptr);
  TobCustomCrossTabGrid& q = *again->CrossTab();
  ASSERT_EQ(q.RowFields.Count(), 1);
  ASSERT_EQ(q.ColumnFields.Count(), 1);
  EXPECT_EQ(static_cast<TobgColumn*>(q.RowFields[0])->FieldName, "Amount");
  EXPECT_EQ(static_cast<TobgColumn*>(q.ColumnFields[0])->FieldName, "City");
  ASSERT_EQ(q.DataDefs.Count(), 2);
  EXPECT_EQ(q.DataDefs[0]->GetTotalKind(), obtkSum);
  EXPECT_EQ(q.DataDefs[1]->GetTotalKind(), obtkCount);
  EXPECT_EQ(q.DataDefs[1]->SourceColumn()->FieldName, "OrderID");
  EXPECT_EQ(q.DataDefs[0]->Format.Format, u"#,##0.0");
  EXPECT_EQ(q.SideHeads[0]->SortOrder, 1);
  EXPECT_FALSE(q.Headings[0]->ShowTotals);
  EXPECT_FALSE(q.SideHeads[0]->ShowTotals);
  EXPECT_TRUE(q.SideHeads[0]->IsFiltered());
  EXPECT_EQ(shownRows(q), shown);
  EXPECT_EQ(grandSum(q), 90.0);
  ASSERT_EQ(q.ConditionFormats.Count(), 1);
  auto* cf = dynamic_cast<TobgDataDefCondFormat*>(q.ConditionFormats.GetItem(0));
  ASSERT_NE(cf, nullptr);
  EXPECT_EQ(cf->Definition(), q.DataDefs[0]);
  EXPECT_FALSE(cf->MatchedCells.Empty());
}

// A drill-down made from a filtered grid keeps the filters it inherited in the layout, and opens
// again from the grid filtered the same way.
TEST_F(DocViewsTest, AFilteredDrillDownReopensFiltered) {
  ASSERT_TRUE(frame_->Open(Utf8ToWide(data_)));
  TobgWrapper* main = frame_->opened->Doc().ReportWrapper->GetMainWrapper();
  FilterAmount(*main, u"25");
  const int32_t visible = main->Grid->DataRows->Count();
  TobNewViewRequest request;
  request.AllRecords = false;
  main->DBGrid()->OpenNewView(request);
  ASSERT_EQ(Pages().PageCount(), 2);
  auto* drill = dynamic_cast<TCustomGridTabSheet*>(Pages().Pages(1));
  ASSERT_NE(drill, nullptr);
  ASSERT_TRUE(drill->Filtered);
  ASSERT_EQ(drill->ParentFilters.size(), 1u);
  const int32_t rows = drill->MainWrapper->Grid->DataRows->Count();
  const std::string layout = Path("drill.obwl");
  ASSERT_TRUE(frame_->SaveLayout(Utf8ToWide(layout), false));
  TXmlDocument saved;
  saved.LoadFromFile(layout);
  TXmlNode parents = saved.DocumentElement().FindFirstElement(u"VIEW-PARENTFILTERS");
  ASSERT_TRUE(parents);
  EXPECT_EQ(parents.FindChildElements(u"VIEW-FILTER").size(), 1u);
  frame_->CloseDocument(true);

  frame_->NextLayout = Utf8ToWide(layout);
  ASSERT_TRUE(frame_->Open(Utf8ToWide(data_)));
  ASSERT_EQ(Pages().PageCount(), 2);
  auto* back = dynamic_cast<TCustomGridTabSheet*>(Pages().Pages(1));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->Filtered);
  EXPECT_EQ(back->MainWrapper->Grid->DataRows->Count(), rows);
  EXPECT_EQ(frame_->opened->Doc().ReportWrapper->GetMainWrapper()->Grid->DataRows->Count(), visible);
}

TEST_F(DocViewsTest, SavedViewsComeBackWithTheirCaptionsIdsAndFilters) {
  ASSERT_TRUE(frame_->Open(Utf8ToWide(data_)));
  StartRecording();
  MakeViews();
  Pages().SetActivePageIndex(1);
  frame_->RenameTabsheet();  // answered with the caption it offers: the same
  const std::vector<TPageState> before = State();
  ASSERT_EQ(before.size(), 3u);
  EXPECT_EQ(before[1].kind, 1);
  EXPECT_EQ(before[2].kind, 3);
  EXPECT_NE(before[1].filters, before[2].filters);
  const std::string layout = Path("views.obwl");
  ASSERT_TRUE(frame_->SaveLayout(Utf8ToWide(layout), false));
  if (std::getenv("DOZO_SHOW_LAYOUT")) (void)std::system(("cat '" + layout + "'").c_str());

  frame_->CloseDocument(true);
  EXPECT_EQ(frame_->ViewPageControl(), nullptr);
  EXPECT_EQ(frame_->LayoutViews(), nullptr);

  frame_->NextLayout = Utf8ToWide(layout);
  ASSERT_TRUE(frame_->Open(Utf8ToWide(data_)));
  EXPECT_FALSE(frame_->opened->Doc().LayoutFailed);
  EXPECT_EQ(State(), before);
  // A view made after the reload gets an id of its own.
  Pages().SetActivePageIndex(0);
  frame_->NewViewDialog();
  ASSERT_EQ(Pages().PageCount(), 4);
  TobViewInfo* added = TobViewInfo::FindSheet(Pages().Pages(3));
  ASSERT_NE(added, nullptr);
  for (const TPageState& s : before) EXPECT_NE(added->ViewId(), s.viewId);
}

TEST_F(DocViewsTest, UndoOfACreatedViewAfterTheDocumentWentDoesNothing) {
  ASSERT_TRUE(frame_->Open(Utf8ToWide(data_)));
  StartRecording();
  frame_->NewViewDialog();
  ASSERT_EQ(Pages().PageCount(), 2);
  ASSERT_TRUE(UndoList().CanUndo());
  frame_->FreeDocument();
  EXPECT_EQ(frame_->ViewPageControl(), nullptr);
  EXPECT_EQ(frame_->LayoutViews(), nullptr);
  // Nothing the history still holds reaches the freed document or its pages.
  for (int i = 0; i < UndoList().Count(); ++i) EXPECT_EQ(dynamic_cast<TUndoCreateView*>(UndoList().Items(i)), nullptr);
  UndoList().Undo();
  UndoList().Redo();
  frame_->CloseActivePage();
  frame_->NewViewDialog();
  SUCCEED();
}

}  // namespace
}  // namespace dozo
