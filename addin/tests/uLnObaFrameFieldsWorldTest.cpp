// The fields, formulas and type changes of the frame over the demo world, end to end: the side
// bar's Add and Apply, the grid's type-change event as the column editor raises it, the data
// file that comes of each, and what a new frame over the same data folder finds in the cache
// ("DSACache.xml"). Plain "By Region" and the linked "Customers by Region".
#include <gtest/gtest.h>

#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AddinDialogTest.h"
#include "AddinFrameTest.h"
#include "NetHttp.h"
#include "NotesFixture.h"
#include "NotesTestWorld.h"
#include "OBDBGrid.h"
#include "OB_GridColumns.h"
#include "KelvraImplDocs.h"
#include "QELDoc.h"
#include "SRF_Reader.h"
#include "UiApplication.h"
#include "UiWindowHandles.h"
#include "obDSFormatExplorerPage.h"
#include "obLnDSASideBar.h"
#include "uCoreCommonConsts.h"
#include "uDSAAddFormulaDlg.h"
#include "uDSACacheDozo.h"
#include "uDSAConsts.h"
#include "uDSALNConsts.h"
#include "uDSAStartup.h"
#include "uDSA_LinkedView.h"
#include "uLnObaFrame.h"
#include "uMainLNForm.h"

using namespace dozo;
using namespace dozo::test;
namespace fs = std::filesystem;

namespace {

// The trace lines that tell a cache open from a generation.
constexpr const char* kFromCache = "Enter OCV_Cache";
constexpr const char* kGenerated = "Enter TLnObaFrame.GenerateAndMergeDozoFile";

// The client data type of a grid column (0 number, 1 date and time, 2 text).
int NotesType(TobgColumn& c) { return NotesDataTypeOfTypeCode(c.GetTypeClass()); }

// The type code of a field of a data file, by name (-1: no such field).
int FileFieldType(const AnsiString& file, const std::string& name) {
  auto r = TDozoReader::CreateFromFile(Utf8ToWide(file));
  r->Open();
  for (int i = 0; i < r->GetFieldCount(); ++i)
    if (r->GetFieldDef(i)->Name == name) return NotesDataTypeOfTypeCode(r->GetDozoType(i));
  return -1;
}

class LnObaFrameFieldsWorldTest : public TAddinDialogTest {
 protected:
  void SetUp() override {
    TAddinDialogTest::SetUp();
    MakeAddinWorld(nsf::DemoWorldDescription(40));
    trace = std::make_shared<TTraceLines>();
    SetDebugOutput(trace);
    gCCC()->FTraceOn = 1;
    host = std::make_unique<QWidget>();
    host->resize(900, 600);
  }
  void TearDown() override {
    form.reset();
    host.reset();
    TCustomDoc::ColumnsDialog = nullptr;
    SetDebugOutput(nullptr);
    if (gCCC()) gCCC()->FTraceOn = 0;
    ResetLaunchState();
    OverrideNetOnlineCheck(nullptr);
    TAddinDialogTest::TearDown();
  }
  // A new frame (a new temp folder, the same data folder) opened at the view.
  TLnObaFrame& Start(const WideString& linkedView = {}) {
    form.reset();
    temps.push_back(std::make_unique<TTempDir>());
    form = std::make_unique<TfrmMainLNForm>(WindowHandleOf(host.get()), TempServices(*temps.back()));
    form->ReloadView(u"", u"sales.nsf", u"By Region", u"", linkedView);
    TLnObaFrame& f = *form->Frame();
    EXPECT_TRUE(f.Loaded()) << (Messages().empty() ? "" : Messages()[0]);
    return f;
  }
  // The new data opens on the frame's next tick.
  void WaitLoaded() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!form->Frame()->Loaded() && std::chrono::steady_clock::now() < end) HandleMessage(5);
    EXPECT_TRUE(form->Frame()->Loaded());
    EXPECT_EQ(form->Frame()->BusyState(), 0);
  }
  TobDBGrid& Grid() {
    TobDBGrid* g = form->Frame()->MainDBGrid();
    if (!g) throw std::runtime_error("no main grid");
    return *g;
  }
  TobgColumn* Column(const char* name) { return Grid().FindColumnByFieldName(name); }
  TobDSFormatExplorerPage& Page() {
    auto* page = dynamic_cast<TobDSFormatExplorerPage*>(form->Frame()->SideBar->FieldsPage());
    if (!page) throw std::runtime_error("no fields page");
    return *page;
  }
  TobColumnInfo FormulaOnPage(const WideString& name) {
    TobColumnInfoList fields, formulas;
    Page().GetSelections(fields, formulas);
    for (const TobColumnInfo& f : formulas)
      if (f.Name == name) return f;
    ADD_FAILURE() << "no formula " << WideToUtf8(name);
    return {};
  }
  // Each record's value of the column against twice its "Amount" (both null alike).
  void ExpectTwiceTheAmount(TobgColumn& twice) {
    TobgColumn* amount = Column("Amount");
    ASSERT_NE(amount, nullptr);
    const int rows = twice.Storage->GetRecordCount();
    ASSERT_EQ(rows, 40);
    int compared = 0;
    for (int r = 0; r < rows; ++r) {
      const bool none = amount->Storage->IsNull(r, amount->FieldIndex);
      if (none) continue;
      ASSERT_FALSE(twice.Storage->IsNull(r, twice.FieldIndex)) << r;
      const double a = std::stod(amount->Storage->GetAsString(r, amount->FieldIndex));
      const double d = std::stod(twice.Storage->GetAsString(r, twice.FieldIndex));
      EXPECT_NEAR(d, 2 * a, 1e-6) << r;
      ++compared;
    }
    EXPECT_GT(compared, 30);
  }
  // Adds the formula through the side bar's Add button and ticks it, then presses Apply.
  void AddAndApply(const WideString& name, const WideString& text) {
    OnModal<TuDSAAddFormulaDlg>([=](TuDSAAddFormulaDlg& d) {
      d.edtCaption->SetEditText(name);
      d.edtFormula->SetText(text);
      d.SetModalResult(mrOk);
    });
    Page().btnAddFormula->Click();
    Page().CheckByNames({}, {name});
    ASSERT_TRUE(Page().btnApplyFormula->Enabled());
    Page().btnApplyFormula->Click();
    WaitLoaded();
  }
  std::string IndexText() {
    std::ifstream in(CacheIndexFileName(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  std::unique_ptr<QWidget> host;
  std::shared_ptr<TTraceLines> trace;
  std::vector<std::unique_ptr<TTempDir>> temps;
  std::unique_ptr<TfrmMainLNForm> form;
};

}  // namespace

TEST_F(LnObaFrameFieldsWorldTest, AnAppliedFormulaColumnComesBackAfterARestart) {
  Start();
  EXPECT_EQ(Column("Double"), nullptr);
  AddAndApply(u"Double", u"Amount * 2");
  EXPECT_TRUE(Messages().empty()) << Messages()[0];
  TobgColumn* twice = Column("Double");
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(NotesType(*twice), 2);  // a new formula is text until its type is changed
  ExpectTwiceTheAmount(*twice);
  // Kept with the view's entry of the cache index, ticked.
  EXPECT_NE(IndexText().find("Amount * 2"), std::string::npos);

  const int generated = trace->Count(kGenerated), fromCache = trace->Count(kFromCache);
  Start();
  EXPECT_EQ(trace->Count(kGenerated), generated);
  EXPECT_GT(trace->Count(kFromCache), fromCache);
  twice = Column("Double");
  ASSERT_NE(twice, nullptr);
  ExpectTwiceTheAmount(*twice);
  const TobColumnInfo listed = FormulaOnPage(u"Double");
  EXPECT_EQ(listed.Formula, u"Amount * 2");
  EXPECT_TRUE(listed.Checked);
  // The view's own columns are all there still.
  for (const char* name : {"Region", "Customer", "Order", "Amount", "Date"})
    EXPECT_NE(Column(name), nullptr) << name;
}

TEST_F(LnObaFrameFieldsWorldTest, AnAppliedDocumentFieldJoinsTheDataAndComesBackAfterARestart) {
  Start();
  EXPECT_EQ(Column("Product"), nullptr);
  Page().CheckByNames({u"Product"}, {});
  ASSERT_TRUE(Page().btnApplyFields->Enabled());
  Page().btnApplyFields->Click();
  WaitLoaded();
  EXPECT_TRUE(Messages().empty()) << Messages()[0];
  ASSERT_NE(Column("Product"), nullptr);
  EXPECT_EQ(NotesType(*Column("Product")), 2);
  // Ticked on the page, since the grid now shows it.
  TobColumnInfoList fields, formulas;
  Page().GetSelections(fields, formulas);
  EXPECT_TRUE(std::any_of(fields.begin(), fields.end(), [](const TobColumnInfo& f) { return f.Name == u"Product"; }));

  Start();
  ASSERT_NE(Column("Product"), nullptr);
  for (const char* name : {"Region", "Customer", "Order", "Amount", "Date"}) EXPECT_NE(Column(name), nullptr) << name;
}

TEST_F(LnObaFrameFieldsWorldTest, ATypeChangeFromTheColumnEditorRegeneratesAndComesBackAfterARestart) {
  Start();
  AddAndApply(u"Double", u"Amount * 2");
  ASSERT_NE(Column("Double"), nullptr);
  ASSERT_EQ(NotesType(*Column("Amount")), 0);
  const std::string before = IndexText();
  // The column editor, as the document's Columns dialog runs it: the user makes the formula
  // column a number and "Amount" text.
  TCustomDoc::ColumnsDialog = [](TobCustomDBGrid& grid, TobgColumn*) {
    auto* data = dynamic_cast<TobDBGrid*>(&grid);
    if (!data) return false;
    data->ColumnTypesChanged({TobTypeChangeInfo{"Double", 0}, TobTypeChangeInfo{"Amount", 2}});
    return true;
  };
  TCustomDoc* doc = FrameDocumentObject(*form->Frame());
  ASSERT_NE(doc, nullptr);
  doc->EditColumns(nullptr);
  WaitLoaded();
  EXPECT_TRUE(Messages().empty()) << Messages()[0];
  ASSERT_NE(Column("Double"), nullptr);
  EXPECT_EQ(NotesType(*Column("Double")), 0);
  EXPECT_EQ(NotesType(*Column("Amount")), 2);
  ExpectTwiceTheAmount(*Column("Double"));
  // The other columns keep their types.
  EXPECT_EQ(NotesType(*Column("Order")), 0);
  EXPECT_EQ(NotesType(*Column("Date")), 1);
  EXPECT_EQ(NotesType(*Column("Region")), 2);
  // The formula's type is kept in the cache index.
  TobColumnInfoList cached;
  GetCachedFormulas(u"", u"sales.nsf", u"By Region", cached);
  ASSERT_EQ(cached.size(), 1u);
  EXPECT_EQ(cached[0].DataType, 0);
  EXPECT_NE(IndexText(), before);

  const int generated = trace->Count(kGenerated), fromCache = trace->Count(kFromCache);
  Start();
  EXPECT_EQ(trace->Count(kGenerated), generated);
  EXPECT_GT(trace->Count(kFromCache), fromCache);
  ASSERT_NE(Column("Double"), nullptr);
  EXPECT_EQ(NotesType(*Column("Double")), 0);
  EXPECT_EQ(NotesType(*Column("Amount")), 2);
  EXPECT_EQ(NotesType(*Column("Order")), 0);
  EXPECT_EQ(FormulaOnPage(u"Double").DataType, 0);
  ExpectTwiceTheAmount(*Column("Double"));
}

TEST_F(LnObaFrameFieldsWorldTest, TheTypeChangeHookFollowsEveryLoad) {
  Start();
  TobDBGrid* first = &Grid();
  ASSERT_TRUE(static_cast<bool>(first->OnTypeChange));
  first->ColumnTypesChanged({TobTypeChangeInfo{"Order", 2}});
  WaitLoaded();
  ASSERT_NE(Column("Order"), nullptr);
  EXPECT_EQ(NotesType(*Column("Order")), 2);
  // The new grid answers the next change again; no change raises nothing.
  ASSERT_TRUE(static_cast<bool>(Grid().OnTypeChange));
  const AnsiString file = form->Frame()->DataFileName;
  Grid().ColumnTypesChanged({});
  EXPECT_EQ(AnsiString(form->Frame()->DataFileName), file);
  Grid().ColumnTypesChanged({TobTypeChangeInfo{"Order", 0}});
  WaitLoaded();
  EXPECT_EQ(NotesType(*Column("Order")), 0);
  EXPECT_EQ(NotesType(*Column("Amount")), 0);
}

TEST_F(LnObaFrameFieldsWorldTest, SynchronizeKeepsTheLayoutAndTheGroupingAndWhileBusyBlocksTheRest) {
  OverrideNetOnlineCheck([] { return true; });
  TLnObaFrame& frame = Start();
  // The user's layout: grouped by "Region" then "Customer", "Date" hidden.
  frame.GroupColumnsByName({u"Region", u"Customer"});
  ASSERT_EQ(Grid().GetGroupColumns().size(), 2u);
  Column("Date")->Visible = false;
  std::vector<WideString> captions;
  frame.Toolbar.SmartViewCaption = [&](const WideString& c) { captions.push_back(c); };
  const int generated = trace->Count(kGenerated);

  frame.Synchronize();
  ASSERT_EQ(trace->Count(kGenerated), generated + 1);
  // Busy until the new data has loaded: no smart view, no other view, no second synchronize.
  EXPECT_EQ(frame.BusyState(), 1);
  frame.ApplySmartViewFromSideBar(u"none", u"Q3 review");
  EXPECT_EQ(std::count(captions.begin(), captions.end(), WideString(u"Q3 review")), 0);
  frame.OpenFromSideBar(u"", u"sales.nsf", u"All");
  EXPECT_EQ(frame.ViewName, u"By Region");
  frame.Synchronize();
  EXPECT_EQ(trace->Count(kGenerated), generated + 1);
  WaitLoaded();
  EXPECT_TRUE(Messages().empty()) << Messages()[0];

  const std::vector<TobgColumn*> groups = Grid().GetGroupColumns();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0]->FieldName, "Region");
  EXPECT_EQ(groups[1]->FieldName, "Customer");
  ASSERT_NE(Column("Date"), nullptr);
  EXPECT_FALSE(Column("Date")->Visible);
  EXPECT_EQ(Grid().DataRows ? Grid().DataRows->Count() : 0, 40);
  ASSERT_FALSE(captions.empty());
  EXPECT_EQ(captions.back(), u"Smart Views");
  // Idle again, the side bar's smart views are taken.
  frame.ApplySmartViewFromSideBar(u"none", u"Q3 review");
  EXPECT_EQ(captions.back(), u"Q3 review");
}

// ---- the linked view ------------------------------------------------------------------------

TEST_F(LnObaFrameFieldsWorldTest, ALinkedTypeChangeRewritesOnlyTheNamedTypesOfTheDefinition) {
  TLnObaFrame& frame = Start(u"Customers by Region");
  ASSERT_EQ(frame.LinkedViewMode, 2);
  ASSERT_NE(Column("Link_City"), nullptr);
  ASSERT_EQ(NotesType(*Column("Amount")), 0);
  // "Amount" of the base view and "Segment" of the link view ("Link_" before its name); a
  // "City" without the prefix names no column of either side.
  Grid().ColumnTypesChanged(
      {TobTypeChangeInfo{"Amount", 2}, TobTypeChangeInfo{"Link_Segment", 0}, TobTypeChangeInfo{"City", 0}});
  WaitLoaded();
  EXPECT_TRUE(Messages().empty()) << Messages()[0];
  TobColumnInfoList lf, bf, lc, bc;
  TobViewInfo li, bi;
  ASSERT_TRUE(ParseLinkedViewXML(u"Customers by Region", frame.LinkedViewXMLByName(u"Customers by Region"), lf, bf,
                                 lc, bc, li, bi));
  std::vector<std::string> types;
  for (const TobColumnInfo& c : bc) types.push_back("B:" + WideToUtf8(c.Formula) + "=" + std::to_string(c.DataType));
  for (const TobColumnInfo& c : lc) types.push_back("L:" + WideToUtf8(c.Formula) + "=" + std::to_string(c.DataType));
  EXPECT_EQ(types, (std::vector<std::string>{"B:Region=2", "B:Customer=2", "B:Amount=2", "L:Customer=2", "L:City=2",
                                             "L:Segment=0"}));
  // Regenerated with them: the joined file holds "Amount" as text.
  ASSERT_NE(Column("Amount"), nullptr);
  EXPECT_EQ(NotesType(*Column("Amount")), 2);
  EXPECT_EQ(FileFieldType(frame.DataFileName, "Amount"), 2);
  EXPECT_EQ(NotesType(*Column("Link_City")), 2);
  // The shared definition stays shared.
  const int i = frame.LinkedViewRecords.IndexOfName(u"Customers by Region");
  ASSERT_GE(i, 0);
  EXPECT_TRUE(frame.LinkedViewRecords.GetItem(i)->IsPublic());
}

TEST_F(LnObaFrameFieldsWorldTest, ALinkedFormulaAppliedFromTheSideBarJoinsTheData) {
  TLnObaFrame& frame = Start(u"Customers by Region");
  ASSERT_EQ(frame.LinkedViewMode, 2);
  OnModal<TuDSAAddFormulaDlg>([](TuDSAAddFormulaDlg& d) {
    d.edtCaption->SetEditText(u"Double");
    d.cbLinkViewType->SetItemIndex(0);
    d.edtFormula->SetText(u"Amount * 2");
    d.SetModalResult(mrOk);
  });
  Page().btnAddFormula->Click();
  Page().CheckByNames({}, {u"Double"});
  Page().btnApplyFormula->Click();
  WaitLoaded();
  EXPECT_TRUE(Messages().empty()) << Messages()[0];
  TobgColumn* twice = Column("Double");
  ASSERT_NE(twice, nullptr);
  ExpectTwiceTheAmount(*twice);
  EXPECT_NE(Column("Link_City"), nullptr);
  // Kept in the definition, ticked.
  TobColumnInfoList list;
  GetLinkedViewFormulas(u"Customers by Region", list, frame.LinkedViewXMLByName(u"Customers by Region"), u"Base");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Formula, u"Amount * 2");
  EXPECT_TRUE(list[0].Checked);
}
