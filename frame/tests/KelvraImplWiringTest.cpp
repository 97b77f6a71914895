// The XML data document and the predefined filters through the whole frame: opened by URL,
// shown in the grid, the links panel filled, the command line's layout applied once, the
// filter commands over the document's own pages and layout.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "FrameTestRoot.h"
#include "KelvraImpl.h"
#include "KelvraImplDocs.h"
#include "KelvraImplWiring.h"
#include "OBDBGrid.h"
#include "OB_Evaluator.h"
#include "OB_Filter.h"
#include "OB_Grid.h"
#include "OB_GridColumns.h"
#include "OB_Wrapper.h"
#include "RtlRegistry.h"
#include "RtlServices.h"
#include "RtlTempFolder.h"
#include "UiActions.h"
#include "UiApplication.h"
#include "obCommonOBW.h"
#include "obData.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

struct TShownParts : IFrameParts {
  std::vector<WideString> recordCounts;
  void ShowRecordCount(const WideString& text) override { recordCounts.push_back(text); }
};

class FrameXmlData : public ::testing::Test {
 protected:
  dozo::test::TFrameTestRoot dirs{"dozo-frame-wiring"};
  const fs::path& root = dirs.root;
  std::shared_ptr<TRecordingDialogService> dialogs = std::make_shared<TRecordingDialogService>();
  TShownParts parts;
  std::unique_ptr<TCommonFrame> f;

  void SetUp() override {
    dirs.Enter();
    EnsureUiApplication();
    SetDialogs(dialogs);
    StartupKelvraImpl();
    StartupEvaluatorFunctions();
    f = std::make_unique<TCommonFrame>();
    f->SetParts(&parts);
  }
  void TearDown() override {
    f.reset();
    SetDataModule(nullptr);
    SetDialogs(nullptr);
    dirs.Leave();
  }
  std::string Doc(const std::string& name) const { return dirs.Doc(name); }
  // An XML data file of cities and amounts with extra elements after the rows.
  std::string WriteCities(const std::string& name, int rows, const std::string& tail = "") {
    std::string s =
        "<?xml version=\"1.0\"?><DATAPACKET><METADATA><FIELDS><FIELD attrname=\"City\" fieldtype=\"string\"/>"
        "<FIELD attrname=\"Amount\" fieldtype=\"i4\"/></FIELDS><PARAMS/></METADATA><ROWDATA>";
    const char* cities[] = {"Bonn", "Graz", "Linz"};
    for (int r = 0; r < rows; ++r)
      s += "<ROW City=\"" + std::string(cities[r % 3]) + "\" Amount=\"" + std::to_string(10 * (r + 1)) + "\"/>";
    s += "</ROWDATA>" + tail + "</DATAPACKET>";
    const std::string path = Doc(name);
    std::ofstream(path, std::ios::binary) << s;
    return path;
  }
  TCustomDoc* Open(const std::string& file) {
    f->OpenURL(u"FILE://" + Utf8ToWide(file));
    f->TimerTimer();
    return FrameDocumentObject(*f);
  }
  TobCustomDBGrid* MainGrid() {
    TCustomDoc* doc = FrameDocumentObject(*f);
    return doc && doc->ReportWrapper ? doc->ReportWrapper->GetMainWrapper()->Grid : nullptr;
  }
  std::vector<WideString> Column(const char* field) {
    std::vector<WideString> cells;
    auto* grid = dynamic_cast<TobDBGrid*>(MainGrid());
    if (!grid || !grid->DataRows) return cells;
    TobgColumn* c = grid->FindColumnByFieldName(field);
    for (int32_t i = 0; c && i < grid->DataRows->Count(); ++i) cells.push_back(c->CellDisplayText(*(*grid->DataRows)[i]));
    return cells;
  }
  int MessagesWith(const WideString& text) const {
    int n = 0;
    for (const auto& s : dialogs->shown)
      if (s.text.find(text) != WideString::npos) ++n;
    return n;
  }
};

TEST_F(FrameXmlData, AnXmlDataFileOpensByURLWithItsRowsAndLinks) {
  const std::string data = WriteCities("cities.obwd", 4,
                                       "<LINK URL=\"http://x/a?b=1&amp;c=2\" LABEL=\"Next &lt;page&gt;\"/>"
                                       "<LINK LABEL=\"Related\"/>");
  TCustomDoc* doc = Open(data);
  ASSERT_NE(doc, nullptr) << (dialogs->shown.empty() ? "" : WideToUtf8(dialogs->shown.back().text));
  EXPECT_TRUE(f->Loaded());
  EXPECT_EQ(f->TypeCode(), 1);
  EXPECT_EQ(Column("City"), (std::vector<WideString>{u"Bonn", u"Graz", u"Linz", u"Bonn"}));
  EXPECT_EQ(Column("Amount"), (std::vector<WideString>{u"10", u"20", u"30", u"40"}));
  EXPECT_EQ(f->Document()->RecordCount(), 4);
  // The links panel holds the file's links, escaped by the panel.
  EXPECT_TRUE(f->HasLinks());
  const auto& lines = f->LinkLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], u"<A HREF=\"http://x/a?b=1&amp;c=2\">Next &lt;page&gt;</A>   ");
  EXPECT_EQ(lines[2], u"<B>Related</B>   ");
  EXPECT_EQ(MessagesWith(u"There are no records available."), 0);
  EXPECT_EQ(f->BusyCount(), 0);
}

TEST_F(FrameXmlData, AFileWithoutRowsFinishesWithTheNoRecordsMessage) {
  const std::string data = WriteCities("empty.obwd", 0);
  EXPECT_EQ(Open(data), nullptr);
  EXPECT_FALSE(f->Loaded());
  EXPECT_EQ(MessagesWith(u"There are no records available."), 1);
  EXPECT_FALSE(f->HasLinks());
  EXPECT_EQ(f->BusyCount(), 0);
}

TEST_F(FrameXmlData, TheCommandLinesLayoutIsAppliedOnceThenCleared) {
  const std::string data = WriteCities("cities.obwd", 3);
  TCustomDoc* doc = Open(data);
  ASSERT_NE(doc, nullptr);
  const std::string layout = Doc("cities.obwl");
  ASSERT_TRUE(doc->SaveLayout(Utf8ToWide(layout), u"cities", false));
  ASSERT_TRUE(fs::exists(layout));

  f->ParseCommandLine({u"/LAYOUT=" + Utf8ToWide(layout)});
  ASSERT_FALSE(f->LayoutFile().empty());
  doc = Open(data);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->LayoutFileName, u"FILE://" + Utf8ToWide(layout));
  EXPECT_FALSE(doc->LayoutFailed);
  EXPECT_TRUE(f->LayoutFile().empty());
  EXPECT_TRUE(fs::exists(layout)) << "a user's layout stays";
  // The next open has no command-line layout any more.
  doc = Open(data);
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(doc->LayoutFileName.empty());
}

TEST_F(FrameXmlData, PredefinedFiltersSwitchOverTheOpenedDocument) {
  TobaDataModule module;
  SetDataModule(&module);
  ASSERT_NE(Open(WriteCities("cities.obwd", 6)), nullptr);
  TobCustomDBGrid* grid = MainGrid();
  ASSERT_NE(grid, nullptr);
  grid->PredefinedFilters = {BuildPredefinedFilter(u"Bonn", u"City", u"Bonn", u"", u"0", u"-1", u"0", u"1"),
                             BuildPredefinedFilter(u"Graz", u"City", u"Graz", u"", u"0", u"-1", u"0", u"0")};
  ASSERT_EQ(f->GetPredefinedFilterCount(), 2);
  EXPECT_EQ(f->GetPredefinedFilterName(1), u"Graz");
  module.PredefinedFilterChecked = true;
  f->ApplyPredefinedFilter(1);
  EXPECT_FALSE(f->IsPredefinedFilterChecked(0));
  EXPECT_TRUE(f->IsPredefinedFilterChecked(1));
  TobgColumn* city = grid->FindColumnByFieldName("City");
  ASSERT_NE(city, nullptr);
  ASSERT_TRUE(city->IsFiltered());
  int accepted = 0;
  for (int32_t r = 0; r < 6; ++r) accepted += city->Filter->Accepts(r, WholeValuePosition) ? 1 : 0;
  EXPECT_EQ(accepted, 2);
  module.PredefinedFilterChecked = false;
  f->ApplyPredefinedFilter(1);
  EXPECT_FALSE(f->IsPredefinedFilterChecked(1));
  EXPECT_FALSE(city->IsFiltered());
}

TEST_F(FrameXmlData, SynchronizingWithOnlyTheMainPageReloadsTheLayout) {
  TCustomDoc* doc = Open(WriteCities("cities.obwd", 3));
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(doc->ReportWrapper->PageControl()->PageCount(), 1);
  // Every layout the document loads comes through its parser hook: count them.
  int loads = 0;
  WideString captionAtLoad;
  auto inner = doc->OnCreateLayoutParser;
  doc->OnCreateLayoutParser = [&](TCustomDoc& d, std::unique_ptr<TCustomLayoutParser>& parser) {
    ++loads;
    captionAtLoad = d.ReportWrapper->MainSheet->TabCaption();
    inner(d, parser);
  };
  f->SynchronizeFilters(true);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(doc->ReportWrapper->PageControl()->ActivePageIndex(), 0);
  // The main page is captioned "0X" before the layout loads again; the layout then gives the
  // caption it was written with.
  EXPECT_EQ(captionAtLoad, u"0X");
  EXPECT_EQ(doc->ReportWrapper->MainSheet->TabCaption(), u"cities");
  EXPECT_FALSE(doc->LayoutFailed);
  EXPECT_EQ(Column("City").size(), 3u);
  // Asked first: No leaves everything.
  dialogs->QueueAnswer(id::No);
  f->SynchronizeFilters(false);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(MessagesWith(u"Do you want to Synchronize Filters across all pages?"), 1);
}

TEST_F(FrameXmlData, TheTaskPaneSeesTheOpenDocumentsPagesAndTheShowPaneCommand) {
  auto pane = MakeFrameTaskPaneFrame(*f);
  EXPECT_FALSE(pane->HasDocument());
  EXPECT_EQ(pane->MainSheet(), nullptr);
  EXPECT_EQ(pane->ActiveSheet(), nullptr);
  TCustomDoc* doc = Open(WriteCities("cities.obwd", 2));
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(pane->HasDocument());
  EXPECT_TRUE(pane->HasReportWrapper());
  EXPECT_EQ(pane->MainSheet(), doc->ReportWrapper->MainSheet);
  EXPECT_EQ(pane->ActiveSheet(), doc->ReportWrapper->MainSheet);
  EXPECT_EQ(pane->SheetCaption(pane->MainSheet()), doc->ReportWrapper->MainSheet->TabCaption());
  EXPECT_EQ(pane->SheetVisible(pane->MainSheet()), doc->ReportWrapper->MainSheet->TabVisible());
  EXPECT_FALSE(pane->IsChartSheet(pane->MainSheet()));
  // A control that is no page of the document is no sheet of it.
  TCustomControl stranger;
  EXPECT_FALSE(pane->SheetVisible(&stranger));
  EXPECT_EQ(pane->SheetCaption(&stranger), u"");
  // The show-pane command is the action module's.
  EXPECT_FALSE(pane->ShowPaneChecked());
  TobaDataModule module;
  SetDataModule(&module);
  pane->SetShowPaneChecked(true);
  EXPECT_TRUE(module.actShowPane->Checked());
  EXPECT_TRUE(pane->ShowPaneChecked());
  EXPECT_EQ(pane->LibraryMode(), module.LibraryMode);
}

TEST_F(FrameXmlData, TheSchemaLoadersOpenReportGivesTheFrameItsConnection) {
  auto handler = FrameSchemaHandler(*f);
  TThreadLoadSchema loader({}, false, u"Data Source=/tmp/x.sqlite;Password=secret");
  f->Settings.ConnectionString = u"old";
  // Without a task pane the reports go nowhere else; a table report changes no connection.
  handler(loader, u"TABLE", u"Sales");
  EXPECT_EQ(f->Settings.ConnectionString, u"old");
  handler(loader, u"OPEN", u"");
  EXPECT_EQ(f->Settings.ConnectionString, u"Data Source=/tmp/x.sqlite;Password=secret");
}

}  // namespace
