// The frame's linked views over the demo world (sales.nsf's "Customers by Region" joins "By
// Region" to customers.nsf's "Customers" on the customer): the progress of a generation, the
// cached joined file, a missing side, the sides' databases, the access of the stored record, the
// rename rule of an edit, a start-up that opens a linked view, and the entry points (a reload
// with the form open, an export, a package) with a linked view.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AddinDialogTest.h"
#include "AddinFrameTest.h"
#include "DSRudovidid.h"
#include "NotesApi.h"
#include "OBDBGrid.h"
#include "OB_GridColumns.h"
#include "OB_GridExport.h"
#include "QELDoc.h"
#include "NetHttp.h"
#include "NotesFixture.h"
#include "NotesTestWorld.h"
#include "RtlStrings.h"
#include "SRF_Reader.h"
#include "uCommonLNDB.h"
#include "uCoreCommonConsts.h"
#include "uDSAConsts.h"
#include "uDSALNConsts.h"
#include "uDSALNDB.h"
#include "uDSAAddFormulaDlg.h"
#include "uDSACacheDozo.h"
#include "obLnDSASideBar.h"
#include "uDlgLinkOtherViews.h"
#include "uLinkedViewsDlg.h"
#include "uDSAStartup.h"
#include "uLnObaFrame.h"
#include "uMainLNForm.h"

using namespace dozo;
using namespace dozo::test;
using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

// The client layer of the frame: the cache answered by the test, everything else idle (the
// linked road generates with workers of its own).
class TLinkedNotes : public ILnObaNotes {
 public:
  std::string cachedFile;
  std::vector<std::string> saved;
  void SetServerDB(const WideString&, const WideString&) override {}
  void Connect(const WideString&, const WideString&) override {}
  bool DBIsOpen() override { return true; }
  void DBOpen() override {}
  bool DBIsIndexed(const WideString&, const WideString&) override { return false; }
  void GenerateDozoFile(const AnsiString&, TDateTime&, bool, const TXmlDocument*, const WideString&,
                        TNotesDocumentCollection*, TDSAProgressProc, void*) override {}
  void GetViewColumnNames(const WideString&, const WideString&, const WideString&, std::vector<WideString>&) override {}
  bool GetCachedDozo(const WideString&, const WideString&, const WideString&, TDateTime& at, AnsiString& file) override {
    if (cachedFile.empty()) return false;
    file = cachedFile;
    at = 45000;
    return true;
  }
  bool SaveCachedDozo(const AnsiString& file, const WideString&, const WideString&, TDateTime,
                      const WideString& view) override {
    saved.push_back(file + "|" + WideToUtf8(view));
    return true;
  }
  void SaveCachedFormulas(const WideString&, const WideString&, const WideString&, const TobColumnInfoList&) override {}
  bool CacheTime(const WideString&, const WideString&, const WideString&, TDateTime&) override { return false; }
  void GetListOfViews(const WideString& server, const WideString& database, TWideStrings& list, bool hidden) override {
    ReadViewNames(server, database, hidden, list);
  }
  // The base view's further document fields.
  TobColumnInfoList nonColumn;
  void GetNonColumnFields(const WideString&, const WideString& database, const WideString&,
                          TobColumnInfoList& fields) override {
    fields.clear();
    if (database == u"sales.nsf") fields = nonColumn;
  }
};

// The progress panel as the frame sees it: a panel never reset answers "stop".
class TLinkedFeedback : public ILnObaFeedback {
 public:
  std::vector<std::string> steps;
  bool running = false;
  void SplashMessage(const WideString&) override {}
  void HideSplash() override {}
  void ProgressReset() override { running = true; }
  void ProgressShow(bool, bool) override {}
  bool ProgressStep(const AnsiString& text, int32_t percent) override {
    steps.push_back(text + "@" + std::to_string(percent));
    return running;
  }
  void ProgressHideAll() override {}
  void ProgressFinish() override {}
};

class TLinkedFrame : public TLnObaFrame {
 public:
  using TLnObaFrame::TLnObaFrame;
  std::vector<std::string> opened, generated;
  // A real open (a main grid) and the fields page's design.
  bool realOpen = false;
  TobColumnInfoList baseFields;
  void OpenDataFile(const AnsiString& fileName) override {
    opened.push_back(fileName);
    if (realOpen) TLnObaFrame::OpenDataFile(fileName);
  }
  void ReadViewDesign(const WideString&, const WideString& database, const WideString&, TobColumnInfoList& columns,
                      TobColumnInfoList& fields) override {
    columns.clear();
    fields.clear();
    if (database == u"sales.nsf") fields = baseFields;
  }
  void LoadSmartViews() override {}
  AnsiString SaveCurrentLayout() override { return {}; }
  AnsiString GenerateDataFileAlone(const WideString& server, const WideString& database, const WideString& view,
                                   const TXmlDocument* model) override {
    generated.push_back(WideToUtf8(server) + "|" + WideToUtf8(database) + "|" + WideToUtf8(view));
    return TLnObaFrame::GenerateDataFileAlone(server, database, view, model);
  }
};

std::vector<std::string> FieldNames(const std::string& file) {
  auto r = TDozoReader::CreateFromFile(Utf8ToWide(file));
  r->Open();
  std::vector<std::string> out;
  for (int i = 0; i < r->GetFieldCount(); ++i) out.push_back(r->GetFieldDef(i)->Name);
  return out;
}

int Rows(const std::string& file) {
  auto r = TDozoReader::CreateFromFile(Utf8ToWide(file));
  r->Open();
  return r->GetRecordCount();
}

class LnObaFrameLinkedTest : public TAddinDialogTest {
 protected:
  void SetUp() override {
    TAddinDialogTest::SetUp();
    json d = nsf::DemoWorldDescription(Orders());
    // A second linked view only another user may change, readable by everyone.
    json other = nsf::DemoLinkedViewDocument();
    other["items"]["DSVLinkedViewName"] = "Theirs";
    other["items"]["DocAuthors"]["texts"] = json::array({"CN=Other User/O=Dozo", "[ReportAdmin]"});
    std::string xml = other["items"]["DSVData"];
    xml.replace(xml.find("Customers by Region"), 19, "Theirs");
    other["items"]["DSVData"] = xml;
    d["databases"][0]["documents"].push_back(other);
    MakeWorld(d);
    ResetLaunchState();
    OverrideNetOnlineCheck([] { return true; });
    auto n = std::make_unique<TLinkedNotes>();
    notes = n.get();
    auto f = std::make_unique<TLinkedFeedback>();
    feedback = f.get();
    TLnObaServices services;
    services.Notes = std::move(n);
    services.Feedback = std::move(f);
    services.TempRoot = dir.Path() + "/";
    services.NotesDataDir = world->Data() + "/";
    frame = std::make_unique<TLinkedFrame>(nullptr, nullptr, std::move(services));
    frame->ServerName = u"";
    frame->DatabaseName = u"sales.nsf";
    frame->ViewName = u"By Region";
    frame->LinkedViewMode = 1;
  }
  void TearDown() override {
    frame.reset();
    ResetLaunchState();
    OverrideNetOnlineCheck(nullptr);
    TAddinDialogTest::TearDown();
  }
  virtual int Orders() { return 40; }
  // The steps of the linked road itself (the generations report their own as well).
  std::vector<std::string> RoadSteps() const {
    std::vector<std::string> out;
    static const std::vector<std::string> road = {"Generating Base Dozo", "Generating Link Dozo", "Dozo generation over",
                                                  "Merging in progress...", "Merging Over.", "Loaded"};
    for (const std::string& s : feedback->steps)
      if (std::find(road.begin(), road.end(), s.substr(0, s.rfind('@'))) != road.end()) out.push_back(s);
    return out;
  }
  TTempDir dir;
  TLinkedNotes* notes = nullptr;
  TLinkedFeedback* feedback = nullptr;
  std::unique_ptr<TLinkedFrame> frame;
};

}  // namespace

TEST_F(LnObaFrameLinkedTest, OpeningGeneratesBothSidesJoinsThemAndCachesTheJoinedFile) {
  frame->OpenLinkedView(u"", u"sales.nsf", u"", u"Customers by Region", u"By Region");
  EXPECT_EQ(RoadSteps(), (std::vector<std::string>{"Generating Base Dozo@0", "Generating Link Dozo@10",
                                                   "Dozo generation over@20", "Merging in progress...@40",
                                                   "Merging Over.@60", "Loaded@100"}));
  // The link side is generated from its own database.
  EXPECT_EQ(frame->generated, (std::vector<std::string>{"|sales.nsf|By Region", "|customers.nsf|Customers"}));
  ASSERT_EQ(frame->opened.size(), 1u);
  const std::string file = frame->opened[0];
  EXPECT_EQ(AnsiString(frame->DataFileName), file);
  const std::vector<std::string> fields = FieldNames(file);
  EXPECT_NE(std::find(fields.begin(), fields.end(), "Link_City"), fields.end());
  EXPECT_NE(std::find(fields.begin(), fields.end(), "Link_Segment"), fields.end());
  EXPECT_EQ(Rows(file), 40);
  EXPECT_EQ(frame->LinkedViewMode, 2);
  EXPECT_EQ(frame->EffectiveViewName(), u"Customers by Region");
  EXPECT_EQ(notes->saved, std::vector<std::string>{file + "|Customers by Region"});
}

TEST_F(LnObaFrameLinkedTest, ACachedJoinedFileOpensWithoutGeneration) {
  notes->cachedFile = dir.Path() + "/cached.dozo";
  std::ofstream(notes->cachedFile) << "cached";
  frame->OpenLinkedView(u"", u"sales.nsf", u"", u"Customers by Region", u"By Region");
  EXPECT_TRUE(frame->generated.empty());
  EXPECT_TRUE(RoadSteps().empty());
  EXPECT_EQ(frame->opened, std::vector<std::string>{notes->cachedFile});
  // Stored again, also when it came from the cache.
  EXPECT_EQ(notes->saved, std::vector<std::string>{notes->cachedFile + "|Customers by Region"});
}

TEST_F(LnObaFrameLinkedTest, AMissingSideGivesTheMessageAndNoFile) {
  const WideString name = u"Customers by Region";
  TobViewInfo base{u"", u"sales.nsf", u"By Region", name, u"Customer\r\n"};
  TobViewInfo link{u"", u"customers.nsf", u"No such view", name, u"Customer\r\n"};
  EXPECT_EQ(frame->GenerateLinkedData(name, base, link, {}, {}, nullptr, nullptr), "");
  // The client's box names the view, then the road's warning.
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_NE(Messages()[0].find("No such view"), std::string::npos) << Messages()[0];
  EXPECT_EQ(Messages()[1], "Problem in Dozo generation");
  EXPECT_EQ(RoadSteps(), (std::vector<std::string>{"Generating Base Dozo@0", "Generating Link Dozo@10"}));
}

TEST_F(LnObaFrameLinkedTest, ADefinitionLeavingTheDataFolderOpensNothing) {
  const WideString name = u"Customers by Region";
  TobViewInfo base{u"", u"sales.nsf", u"By Region", name, u"Customer\r\n"};
  TobViewInfo link{u"", u"../../customers.nsf", u"Customers", name, u"Customer\r\n"};
  EXPECT_EQ(frame->GenerateLinkedData(name, base, link, {}, {}, nullptr, nullptr), "");
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_NE(Messages()[0].find("../../customers.nsf"), std::string::npos) << Messages()[0];
  EXPECT_EQ(Messages()[1], "Problem in Dozo generation");
}

TEST_F(LnObaFrameLinkedTest, SavingWithoutListsKeepsASharedDefinitionShared) {
  frame->LinkedViewMode = 2;
  frame->LinkedViewName = u"Customers by Region";
  const WideString xml = frame->LinkedViewXMLByName(u"Customers by Region");
  ASSERT_FALSE(xml.empty());
  // What the formula, type and field roads do.
  EXPECT_TRUE(frame->SaveLinkedViewRecord(u"Customers by Region", xml, nullptr, nullptr, 0));
  const int i = frame->LinkedViewRecords.IndexOfName(u"Customers by Region");
  ASSERT_GE(i, 0);
  EXPECT_TRUE(frame->LinkedViewRecords.GetItem(i)->IsPublic());
  // An explicit choice in the dialogs still changes it.
  TStringList none;
  EXPECT_TRUE(frame->SaveLinkedViewRecord(u"Customers by Region", xml, &none, &none, 0));
  const int j = frame->LinkedViewRecords.IndexOfName(u"Customers by Region");
  EXPECT_TRUE(frame->LinkedViewRecords.GetItem(j)->IsPrivate());
}

TEST_F(LnObaFrameLinkedTest, ANonAuthorEditingUnderTheSameNameIsToldToRename) {
  frame->LinkedViewMode = 2;
  frame->LinkedViewName = u"Theirs";
  OnModal<TdlgLinkOtherViews>([](TdlgLinkOtherViews& d) {
    EXPECT_EQ(d.edViewName->EditText(), u"Theirs");
    EXPECT_FALSE(d.pnlACL->Enabled());
    EXPECT_EQ(d.HasLinks(), 1);
    d.OKBtn->Click();
    OnModal<TfrmLinkedViews>([](TfrmLinkedViews& s) { s.OKBtn->Click(); });
  });
  frame->EditLinkedView();
  EXPECT_EQ(Messages(), std::vector<std::string>{"You are not authorized to save this LinkedView, please rename the Linked view"});
  EXPECT_TRUE(frame->generated.empty());
  EXPECT_TRUE(frame->opened.empty());
}

// Enough orders that a generation reports progress before its end.
class LnObaFrameLinkedStartTest : public LnObaFrameLinkedTest {
 protected:
  int Orders() override { return 2500; }
};

TEST_F(LnObaFrameLinkedStartTest, AStartUpWithALinkedViewGeneratesEveryRow) {
  // The panel was never reset: a generation asking it would stop after its first rows.
  feedback->running = false;
  frame->Init(u"", u"sales.nsf", u"By Region", u"", u"Customers by Region");
  ASSERT_EQ(frame->opened.size(), 1u);
  EXPECT_EQ(Rows(frame->opened[0]), 2500);
}

TEST_F(LnObaFrameLinkedTest, ANewLinkedViewIsGeneratedStoredPrivateAndOpened) {
  OnModal<TdlgLinkOtherViews>([](TdlgLinkOtherViews& d) {
    // The current view is the proposed name, which the name check refuses: rename it.
    EXPECT_EQ(d.edViewName->EditText(), u"By Region");
    d.edViewName->SetEditText(u"Segments");
    d.SetLinkView(u"Local", u"customers.nsf", {}, u"Customers");
    for (int i = 0; i < d.cbBaseKey->ItemCount(); ++i)
      if (d.cbBaseKey->Items(i) == u"Customer") d.cbBaseKey->SetItemIndex(i);
    d.BaseKeyChange();
    d.cbLinkKey->SetItemIndex(0);
    d.LinkKeyChange();
    d.AddClick();
    d.OKBtn->Click();
    OnModal<TfrmLinkedViews>([](TfrmLinkedViews& s) { s.OKBtn->Click(); });
  });
  frame->NewLinkedView();
  ASSERT_EQ(frame->opened.size(), 1u) << (Messages().empty() ? "" : Messages()[0]);
  const std::vector<std::string> fields = FieldNames(frame->opened[0]);
  EXPECT_NE(std::find(fields.begin(), fields.end(), "Link_Segment"), fields.end());
  EXPECT_EQ(frame->LinkedViewName, u"Segments");
  const int i = frame->LinkedViewRecords.IndexOfName(u"Segments");
  ASSERT_GE(i, 0);
  EXPECT_TRUE(frame->LinkedViewRecords.GetItem(i)->IsPrivate());
  EXPECT_NE(frame->LinkedViewXML.find(u"customers.nsf"), WideString::npos);
}

// Formulas and the layout check of a linked view.
namespace {

TobColumnInfo LinkedFormula(const char16_t* name, const char16_t* text, uint8_t side) {
  TobColumnInfo f;
  f.ColumnKind = 2;
  f.ViewKind = side;
  f.Name = name;
  f.Formula = text;
  f.DataType = side == 0 ? 0 : 2;
  f.Checked = true;
  return f;
}

std::vector<std::string> StoredFormulas(TLnObaFrame& frame, const WideString& side) {
  TobColumnInfoList list;
  GetLinkedViewFormulas(u"Customers by Region", list, frame.LinkedViewXMLByName(u"Customers by Region"), side);
  std::vector<std::string> out;
  for (const TobColumnInfo& f : list) out.push_back(WideToUtf8(f.Name + u"=" + f.Formula));
  return out;
}

bool HasField(const std::string& file, const std::string& name) {
  const std::vector<std::string> fields = FieldNames(file);
  return std::find(fields.begin(), fields.end(), name) != fields.end();
}

class LnObaFrameLinkedFormulasTest : public LnObaFrameLinkedTest {
 protected:
  void SetUp() override {
    LnObaFrameLinkedTest::SetUp();
    frame->LinkedViewMode = 2;
    frame->LinkedViewName = u"Customers by Region";
    // The shared demo definition with formulas in an order the side bar (sorted by text) does
    // not keep.
    TobColumnInfoList lf, bf, lc, bc;
    TobViewInfo li, bi;
    ASSERT_TRUE(ParseLinkedViewXML(u"Customers by Region", frame->LinkedViewXMLByName(u"Customers by Region"), lf,
                                   bf, lc, bc, li, bi));
    const TobColumnInfoList base = {LinkedFormula(u"Gross", u"Quantity * Price", 0),
                                    LinkedFormula(u"Double", u"Amount * 2", 0),
                                    LinkedFormula(u"Half", u"Amount / 2", 0)};
    const TobColumnInfoList link = {LinkedFormula(u"Town", u"City", 1)};
    WideString xml;
    BuildLinkedViewXML(u"Customers by Region", bi, li, xml, link, base, lc, bc);
    ASSERT_TRUE(frame->SaveLinkedViewRecord(u"Customers by Region", xml, nullptr, nullptr, 0));
    frame->RefreshFieldsExplorer();
  }
  bool Shared() {
    const int i = frame->LinkedViewRecords.IndexOfName(u"Customers by Region");
    return i >= 0 && frame->LinkedViewRecords.GetItem(i)->IsPublic();
  }
};

}  // namespace

TEST_F(LnObaFrameLinkedFormulasTest, TheFieldsPageListsBothSidesFormulas) {
  TobColumnInfoList fields, formulas;
  frame->SideBar->GetSelections(fields, formulas);
  std::vector<std::string> names;
  for (const TobColumnInfo& f : formulas) names.push_back(WideToUtf8(f.Name) + "/" + std::to_string(f.ViewKind));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Double/0", "Gross/0", "Half/0", "Town/1"}));
}

TEST_F(LnObaFrameLinkedFormulasTest, DeletingAFormulaRemovesExactlyThatOneAndKeepsTheOrder) {
  dialogs->QueueAnswer(id::Yes);
  frame->DeleteFormula(u"Double");
  EXPECT_EQ(StoredFormulas(*frame, u"Base"), (std::vector<std::string>{"Gross=Quantity * Price", "Half=Amount / 2"}));
  EXPECT_EQ(StoredFormulas(*frame, u"Link"), std::vector<std::string>{"Town=City"});
  EXPECT_TRUE(Shared());
  ASSERT_EQ(frame->opened.size(), 1u) << (Messages().empty() ? "" : Messages()[0]);
  EXPECT_EQ(AnsiString(frame->DataFileName), frame->opened[0]);
  EXPECT_TRUE(HasField(frame->opened[0], "Link_City"));
  // Both sides regenerated, each from its own database.
  EXPECT_EQ(frame->generated, (std::vector<std::string>{"|sales.nsf|By Region", "|customers.nsf|Customers"}));
}

TEST_F(LnObaFrameLinkedFormulasTest, AnswerNoDeletesNothing) {
  dialogs->QueueAnswer(id::No);
  frame->DeleteFormula(u"Double");
  EXPECT_EQ(StoredFormulas(*frame, u"Base").size(), 3u);
  EXPECT_TRUE(frame->generated.empty());
}

TEST_F(LnObaFrameLinkedFormulasTest, AFormulaEditKeepsASharedDefinitionShared) {
  OnModal<TuDSAAddFormulaDlg>([](TuDSAAddFormulaDlg& d) {
    EXPECT_FALSE(d.edtCaption->Enabled());
    d.edtFormula->SetText(u"Amount * 3");
    d.SetModalResult(mrOk);
  });
  frame->EditFormula(u"Double");
  EXPECT_EQ(StoredFormulas(*frame, u"Base"), (std::vector<std::string>{"Gross=Quantity * Price", "Double=Amount * 3",
                                                                       "Half=Amount / 2"}));
  EXPECT_TRUE(Shared());
  EXPECT_EQ(frame->opened.size(), 1u) << (Messages().empty() ? "" : Messages()[0]);
}

TEST_F(LnObaFrameLinkedFormulasTest, EditingToAnotherFormulasTextOfTheSideIsRefused) {
  OnModal<TuDSAAddFormulaDlg>([](TuDSAAddFormulaDlg& d) {
    d.edtFormula->SetText(u"Amount / 2");
    d.SetModalResult(mrOk);
  });
  frame->EditFormula(u"Double");
  EXPECT_EQ(Messages(), std::vector<std::string>{"Formula Already Exists"});
  EXPECT_EQ(StoredFormulas(*frame, u"Base")[1], "Double=Amount * 2");
  EXPECT_TRUE(frame->generated.empty());
}

TEST_F(LnObaFrameLinkedFormulasTest, AnAddedLinkFormulaIsStoredUncheckedWithoutRegenerating) {
  OnModal<TuDSAAddFormulaDlg>([](TuDSAAddFormulaDlg& d) {
    EXPECT_TRUE(d.cbLinkViewType->Enabled());
    d.edtCaption->SetEditText(u"Kind");
    d.cbLinkViewType->SetItemIndex(1);
    d.edtFormula->SetText(u"Segment");
    d.SetModalResult(mrOk);
  });
  frame->AddFormula();
  EXPECT_EQ(StoredFormulas(*frame, u"Link"), (std::vector<std::string>{"Town=City", "Kind=Segment"}));
  EXPECT_EQ(StoredFormulas(*frame, u"Base").size(), 3u);
  EXPECT_TRUE(Shared());
  EXPECT_TRUE(frame->generated.empty());
}

TEST_F(LnObaFrameLinkedFormulasTest, SynchronizeRegeneratesBothSidesWithTheDefinitionsFormulas) {
  frame->Synchronize();
  EXPECT_EQ(frame->generated, (std::vector<std::string>{"|sales.nsf|By Region", "|customers.nsf|Customers"}));
  ASSERT_EQ(frame->opened.size(), 1u) << (Messages().empty() ? "" : Messages()[0]);
  EXPECT_TRUE(HasField(frame->opened[0], "Link_City"));
  EXPECT_EQ(notes->saved.back(), frame->opened[0] + "|Customers by Region");
  // The definition is read, not rewritten.
  EXPECT_EQ(StoredFormulas(*frame, u"Base").size(), 3u);
  EXPECT_TRUE(Shared());
}

TEST_F(LnObaFrameLinkedTest, ALinkedSmartViewThatNeedsMoreFieldsRegenerates) {
  StartupLnObaFrame();
  frame->realOpen = true;
  TobColumnInfo product;
  product.ColumnKind = 1;
  product.Database = u"sales.nsf";
  product.View = u"By Region";
  product.Name = product.Formula = u"Product";
  notes->nonColumn = {product};
  frame->baseFields = {product};
  frame->OpenLinkedView(u"", u"sales.nsf", u"", u"Customers by Region", u"By Region");
  frame->TimerTimer();
  ASSERT_NE(frame->MainDBGrid(), nullptr);
  frame->RefreshFieldsExplorer();
  TobColumnInfoList lf, bf, lc, bc;
  TobViewInfo li, bi;
  ASSERT_TRUE(ParseLinkedViewXML(u"Customers by Region", frame->LinkedViewXMLByName(u"Customers by Region"), lf, bf,
                                 lc, bc, li, bi));
  frame->generated.clear();
  // Everything the layout names is in the data: nothing to do.
  EXPECT_FALSE(frame->CheckLinkedLayoutFields("", {u"Region", u"Link_City", u"Seq.No."}, bc, lc, bf, lf, bi, li));
  EXPECT_TRUE(frame->generated.empty());
  // A further field of the base view: both sides again, and the joined data carries it.
  EXPECT_TRUE(frame->CheckLinkedLayoutFields("", {u"Region", u"Product", u"Link_City"}, bc, lc, bf, lf, bi, li));
  EXPECT_EQ(frame->generated, (std::vector<std::string>{"|sales.nsf|By Region", "|customers.nsf|Customers"}));
  ASSERT_EQ(frame->opened.size(), 2u);
  EXPECT_TRUE(HasField(frame->opened[1], "Product"));
  EXPECT_TRUE(HasField(frame->opened[1], "Link_Segment"));
}

// ---- the entry points with a linked view --------------------------------------------------------

namespace {

// An exporter that writes what it was given: the grid's data columns and its row count.
class TColumnsExport : public TobExport {
 public:
  void SetGrid(TobCustomDBGrid* grid) override { grid_ = dynamic_cast<TobDBGrid*>(grid); }
  void SetPageArgument(int32_t) override {}
  void Execute() override {
    if (FileName.empty() || !grid_) return;
    std::ofstream out(FileName, std::ios::binary);
    for (TobgVerticalBar* bar : grid_->Cols)
      if (auto* c = dynamic_cast<TobgColumn*>(bar)) out << c->FieldName << "\n";
    out << "rows " << (grid_->DataRows ? grid_->DataRows->Count() : 0) << "\n";
  }

 private:
  TobDBGrid* grid_ = nullptr;
};

class LinkedEntryTest : public TAddinDialogTest {
 protected:
  void SetUp() override {
    TAddinDialogTest::SetUp();
    MakeAddinWorld(nsf::DemoWorldDescription(40));
    OverrideNetOnlineCheck([] { return true; });
    SetGridExporterClass(7, [] { return std::make_unique<TColumnsExport>(); });
    auto form = std::make_unique<TfrmMainLNForm>(0, TempServices(dir));
    frame = form->Frame();
    DSALaunch().MainLNForm = std::move(form);
  }
  void TearDown() override {
    DSALaunch().MainLNForm.reset();
    ClearExporterClasses();
    ResetLaunchState();
    OverrideNetOnlineCheck(nullptr);
    TAddinDialogTest::TearDown();
  }
  // The joined data as the frame shows it and as its cache entry holds it.
  void ExpectJoinedData(const std::string& at) {
    ASSERT_NE(frame->MainDBGrid(), nullptr) << at;
    EXPECT_EQ(frame->LinkedViewName, u"Customers by Region") << at;
    EXPECT_EQ(frame->MainDBGrid()->DataRows->Count(), 40) << at;
    EXPECT_NE(frame->MainDBGrid()->FindColumnByFieldName("Link_City"), nullptr) << at;
    EXPECT_TRUE(HasField(frame->DataFileName, "Link_Segment")) << at;
    TDateTime when = 0;
    AnsiString layout, cached;
    ASSERT_TRUE(GetTheCachedDozoDetails(u"", u"sales.nsf", frame->EffectiveViewName(), layout, when, cached)) << at;
    EXPECT_TRUE(HasField(cached, "Link_City")) << at;
    EXPECT_EQ(Rows(cached), 40) << at;
  }
  TTempDir dir;
  TLnObaFrame* frame = nullptr;
};

}  // namespace

TEST_F(LinkedEntryTest, LoadDSA4WithTheFormOpenAndDSAExportWriteTheJoinedData) {
  // The form shows the plain view first.
  entry::LoadDSA4("", "sales.nsf", "By Region", "", "", "");
  frame->TimerTimer();
  ASSERT_NE(frame->MainDBGrid(), nullptr);
  ASSERT_EQ(frame->MainDBGrid()->FindColumnByFieldName("Link_City"), nullptr);

  entry::LoadDSA4("", "sales.nsf", "By Region", "", "Customers by Region", "");
  frame->TimerTimer();
  ExpectJoinedData("LoadDSA4");

  const std::string out = dir.Path() + "/joined.csv";
  EXPECT_EQ(entry::DSAExport("", "sales.nsf", "By Region", "", "Customers by Region", 3, out.c_str(), ""), 1);
  ExpectJoinedData("DSAExport");
  std::ifstream in(out);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Link_City"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Link_Segment"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Region"), lines.end());
  EXPECT_EQ(lines.empty() ? "" : lines.back(), "rows 40");
  // Without a smart view the package is the joined data file itself.
  const std::string package = dir.Path() + "/joined.dozo";
  EXPECT_EQ(entry::DSACreateOBWRfromView("", "sales.nsf", "By Region", "", "Customers by Region", package.c_str(), ""),
            1);
  EXPECT_TRUE(HasField(package, "Link_City"));
  EXPECT_EQ(Rows(package), 40);
  EXPECT_TRUE(Messages().empty()) << Messages()[0];
}

// The two generated sides are the join's input only: once the linked view is open, the joined
// file is the one new data file of this process, and it goes with the form.
TEST_F(LinkedEntryTest, OnlyTheJoinedFileOutlivesTheJoinAndItGoesWithTheForm) {
  const auto newDataFiles = [this] {
    std::vector<std::string> out;
    for (const std::string& name : OwnTempEntries())
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".dozo") == 0 &&
          std::find(tempBefore.begin(), tempBefore.end(), name) == tempBefore.end())
        out.push_back(name);
    return out;
  };
  entry::LoadDSA4("", "sales.nsf", "By Region", "", "Customers by Region", "");
  frame->TimerTimer();
  ExpectJoinedData("LoadDSA4");
  const std::string joined = std::filesystem::path(frame->DataFileName).filename().string();
  EXPECT_EQ(newDataFiles(), std::vector<std::string>{joined});
  DSALaunch().MainLNForm.reset();
  frame = nullptr;
  EXPECT_TRUE(newDataFiles().empty());
}
