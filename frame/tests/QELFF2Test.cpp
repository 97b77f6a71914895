// The older engine's report document built on the recording engine: the order objects are made
// and set in, the flag, colour and printer rules, package pictures and data tables.
#include "QELFF2.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "FR_csDxTable.h"
#include "FrReport.h"
#include "RtlServices.h"
#include "RtlTempFolder.h"
#include "UiApplication.h"
#include "UiPrinterList.h"
#include "UiSystem.h"
#include "Util_XML.h"
#include "XmlDom.h"
#include "ZipArchive.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

struct TStatusFrame : IDocumentFrame {
  std::vector<WideString> status;
  int refreshed = 0;
  void ShowStatusText(const WideString& text) override { status.push_back(text); }
  WideString DocumentTitle() const override { return u"Quarterly"; }
  void RefreshCommands() override { ++refreshed; }
};

class FreeformDoc2 : public ::testing::Test {
 protected:
  fs::path root = fs::temp_directory_path() / ("dozo-ff2-" + std::to_string(::getpid()));
  std::shared_ptr<TRecordingDialogService> dialogs = std::make_shared<TRecordingDialogService>();
  std::shared_ptr<TRecordingShellService> shell = std::make_shared<TRecordingShellService>();
  TRecordingFrEngine* engine = nullptr;
  TRecordingPrinterList printers;
  TStatusFrame frame;
  TZipArchive zip;

  void SetUp() override {
    fs::remove_all(root);
    fs::create_directories(root / "tmp");
    OverridePrivateTempBase((root / "tmp").string());
    EnsureUiApplication();
    SetDialogs(dialogs);
    SetShell(shell);
    auto e = std::make_unique<TRecordingFrEngine>();
    engine = e.get();
    // An add-in class of the palette: a shape.
    engine->RegisterObject("TfrShapeObject", u"Shape", [this] {
      engine->log.push_back("create class TfrShapeObject");
      return std::make_unique<TRecordingFrView>(&engine->log, TfrViewKind::Shape, 10);
    });
    SetFrEngine(std::move(e));
    printers.Names = {u"Office Laser", u"Plotter", u"Label Writer"};
    printers.Default = 1;
    SetPrinterList(&printers);
  }
  void TearDown() override {
    if (zip.IsOpen()) zip.Close();
    SetFrEngine(nullptr);
    SetPrinterList(nullptr);
    SetDialogs(nullptr);
    SetShell(nullptr);
    OverridePrivateTempBase("");
    fs::remove_all(root);
  }
  TZipArchive* Package(const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::string file = (root / "report.obwr").string();
    {
      TZipArchive z;
      z.Open(file, true);
      for (const auto& [n, b] : entries) z.AddBuffer(n, b);
      if (entries.empty()) z.AddBuffer("__report__/readme.txt", "none");
      z.Commit();
    }
    zip.Open(file);
    return &zip;
  }
  std::unique_ptr<TFreeformDoc2> Doc() { return CreateDocument<TFreeformDoc2>(nullptr, uint8_t(3), &frame); }
  static std::unique_ptr<TXmlDocument> Model(const std::string& xml) {
    auto m = std::make_unique<TXmlDocument>();
    m->LoadFromUtf8(xml);
    return m;
  }
  // Builds the layout; the objects of page 0 afterwards.
  bool Build(TFreeformDoc2& doc, const std::string& pageLayout, TZipArchive* package = nullptr) {
    auto model = Model("<LAYOUT><REPORT>" + pageLayout + "</REPORT></LAYOUT>");
    return doc.BuildReport(package, model.get());
  }
  static TfrObject& Obj(TFreeformDoc2& doc, int page, size_t i) { return *doc.Report->Page(page).Objects.at(i); }
  std::vector<std::string> Log(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& l : engine->log)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
  WideString LastMessage() const { return dialogs->shown.empty() ? WideString() : dialogs->shown.back().text; }
};

TEST_F(FreeformDoc2, InitializeSetsThePreviewAndReportAsTheProductShowsThem) {
  auto doc = Doc();
  ASSERT_TRUE(doc->Report && doc->PreviewControl);
  const IfrPreview& p = *doc->PreviewControl;
  EXPECT_FALSE(p.Visible);
  EXPECT_EQ(p.SearchColor, 3006463);
  EXPECT_EQ(p.HelpContext, 7);
  EXPECT_TRUE(p.BevelLowered && p.BothScrollBars);
  const IfrReport& r = *doc->Report;
  EXPECT_EQ(r.InitialZoom, 0);
  EXPECT_EQ(r.PreviewButtons, 217u);
  EXPECT_EQ(r.ReportType, 1);
  EXPECT_FALSE(r.RebuildPrinter);
  EXPECT_TRUE(r.ShowProgress);
  EXPECT_EQ(r.Preview, doc->PreviewControl.get());
  doc->PreviewControl->OnPageChanged();
  EXPECT_EQ(frame.refreshed, 1);
  EXPECT_EQ(doc->GetSearchColor(), 3006463);
  EXPECT_FALSE(doc->CanPrintPreview());
  EXPECT_TRUE(doc->HasZoom());
}

TEST_F(FreeformDoc2, ObjectsAreMadeInPassOrderAndSetAttributeByAttribute) {
  auto doc = Doc();
  const std::string layout = R"X(<PAGELAYOUT doublepass="1"><PAGE size="9" width="2100" height="2970" Orientation="1" bin="7" script="begin Halt end">
      <OBJECT name="Title" classname="" type="0" left="5" memo="Sales" script="ShowMessage(1)"/>
      <OBJECT name="Box" classname="ShapeObject" shapetype="2"/>
      <OBJECT name="Orders" classname="ADOQUERY"/>
      <OBJECT name="Conn" classname="ADODATABASE"/>
      <OBJECT/>
      <OBJECT name="Band1" classname="" type="2" dataset="Orders" groupcondition="[Region]"/>
    </PAGE></PAGELAYOUT>)X";
  ASSERT_TRUE(Build(*doc, layout)) << WideToUtf8(LastMessage());
  // The table first (pass 1), then pass 2 in document order; ADODATABASE and attribute-less
  // objects make nothing.
  EXPECT_EQ(Log("create"), (std::vector<std::string>{"create type 0", "create class TfrShapeObject", "create type 2"}));
  const auto& objects = doc->Report->Page(0).Objects;
  ASSERT_EQ(objects.size(), 4u);
  EXPECT_EQ(objects[0]->Name(), "Orders");
  EXPECT_NE(dynamic_cast<TfrdxTable*>(objects[0].get()), nullptr);
  EXPECT_EQ(objects[1]->Name(), "Title");
  EXPECT_EQ(objects[2]->Name(), "Box");
  EXPECT_EQ(objects[3]->Name(), "Band1");
  // Common attributes with their defaults, the script kept as text.
  TfrObject& title = *objects[1];
  EXPECT_EQ(title.ViewField("left", -1).AsInteger(), 5);
  EXPECT_EQ(title.ViewField("top", -1).AsInteger(), 0);
  EXPECT_EQ(title.ViewField("width", -1).AsInteger(), 10);
  EXPECT_EQ(title.ViewField("height", -1).AsInteger(), 10);
  EXPECT_EQ(title.ViewField("script", u"").AsWideString(), u"ShowMessage(1)");
  EXPECT_EQ(title.Memo, std::vector<WideString>{u"Sales"});
  EXPECT_EQ(objects[2]->ViewField("shapetype", -1).AsInteger(), 2);
  EXPECT_EQ(objects[3]->ViewField("dataset", u"").AsWideString(), u"Orders");
  EXPECT_EQ(objects[3]->GetPropValue("CONDITION").AsWideString(), u"[Region]");
  // The page: its settings, its script as text, the paper; the report as a whole.
  const TfrPageSettings& s = doc->Report->Page(0).Settings;
  EXPECT_EQ(s.Orientation, 1);
  EXPECT_EQ(s.Script, u"begin Halt end");
  EXPECT_EQ(Log("paper"), std::vector<std::string>{"paper 9 2100x2970 1 7"});
  EXPECT_TRUE(doc->Report->DoublePass);
  EXPECT_EQ(doc->Report->FileName, u"Quarterly");
  // Designing while built, printing once prepared, then shown.
  const auto& log = engine->log;
  const auto at = [&](const std::string& s) { return std::find(log.begin(), log.end(), s) - log.begin(); };
  EXPECT_LT(at("report.designing"), at("create type 0"));
  EXPECT_LT(at("create type 2"), at("report.prepare"));
  EXPECT_LT(at("report.prepare"), at("report.show"));
  ASSERT_FALSE(frame.status.empty());
  EXPECT_EQ(frame.status.back(), u"Build report");
}

TEST_F(FreeformDoc2, AnUnknownClassOrTypeFailsTheLoadAndNamesIt) {
  const struct {
    const char* Object;
    const char16_t* Named;
  } cases[] = {{R"(<OBJECT name="X" classname="Calculator"/>)", u"TfrCalculator"},
               // A class of the engine's palette only: the program's own class names are not reachable.
               {R"(<OBJECT name="X" classname="dxTable"/>)", u"TfrdxTable"},
               {R"(<OBJECT name="X" classname="" type="77"/>)", u"77"},
               {R"(<OBJECT name="X" classname="" type="x1"/>)", u"x1"}};
  for (const auto& c : cases) {
    auto doc = Doc();
    dialogs->shown.clear();
    EXPECT_FALSE(Build(*doc, std::string("<PAGELAYOUT><PAGE>") + c.Object + "</PAGE></PAGELAYOUT>")) << c.Object;
    const WideString m = LastMessage();
    EXPECT_EQ(m.rfind(u"Load failed. Error was: ", 0), 0u) << WideToUtf8(m);
    EXPECT_NE(m.find(c.Named), WideString::npos) << WideToUtf8(m);
    EXPECT_EQ(std::count(engine->log.begin(), engine->log.end(), "report.show"), 0);
  }
}

TEST_F(FreeformDoc2, ALayoutWithTooManyPagesOrObjectsFailsBeforeItGrowsFurther) {
  auto doc = Doc();
  doc->MaxObjects = 2;
  EXPECT_FALSE(Build(*doc, R"(<PAGELAYOUT><PAGE><OBJECT classname="" name="a"/><OBJECT classname="" name="b"/></PAGE>)"
                           R"(<PAGE><OBJECT classname="" name="c"/></PAGE></PAGELAYOUT>)"));
  EXPECT_EQ(LastMessage(), u"Load failed. Error was: The report layout holds more than 2 objects.");
  EXPECT_EQ(Log("create").size(), 3u);  // the third is made, then refused
  doc->MaxPages = 1;
  EXPECT_FALSE(Build(*doc, "<PAGELAYOUT><PAGE/><PAGE/></PAGELAYOUT>"));
  EXPECT_EQ(LastMessage(), u"Load failed. Error was: The report layout holds more than 1 pages.");
}

TEST_F(FreeformDoc2, FlagAttributesSetAndClearTheirBitsInOrder) {
  const struct {
    const char* Attrs;
    uint32_t Before, After;
  } cases[] = {
      {R"(stretched="0")", 0x1, 0x0},             // "0" clears even a default that was set
      {R"()", 0x1, 0x1},                            // absent leaves
      {R"(stretched="1" wordwrap="1")", 0x0, 0x3},
      {R"(wordwrap="1" forcenewpage="0")", 0x0, 0x0},  // the later attribute on the same bit wins
      {R"(rtlreading="1" keepaspect="1")", 0x0, 0x104},
      {R"(hidezeros="yes")", 0x40, 0x0},           // anything but "1" clears
  };
  for (const auto& c : cases) {
    auto doc = Doc();
    engine->RegisterObject("TfrFlagged", u"", [&] {
      auto v = std::make_unique<TRecordingFrView>(&engine->log, TfrViewKind::Memo, 0);
      v->Flags = c.Before;
      return v;
    });
    ASSERT_TRUE(Build(*doc, std::string(R"(<PAGELAYOUT><PAGE><OBJECT name="F" classname="Flagged" )") + c.Attrs +
                                "/></PAGE></PAGELAYOUT>"))
        << c.Attrs;
    EXPECT_EQ(Obj(*doc, 0, 0).Flags, c.After) << c.Attrs;
  }
}

TEST_F(FreeformDoc2, APictureObjectStartsWithNoFlags) {
  auto doc = Doc();
  engine->RegisterObject("TfrPic", u"", [&] {
    auto v = std::make_unique<TRecordingFrView>(&engine->log, TfrViewKind::Picture, 1);
    v->Flags = 0xFF;
    return v;
  });
  ASSERT_TRUE(Build(*doc, R"(<PAGELAYOUT><PAGE><OBJECT name="P" classname="Pic" center="1"/></PAGE></PAGELAYOUT>)"));
  EXPECT_EQ(Obj(*doc, 0, 0).Flags, 0x2u);
}

TEST_F(FreeformDoc2, NoColourValuesGoThroughTheColourPropertyAsTheNoColourValue) {
  const struct {
    const char* Value;
    bool ViaProperty;
    int32_t Field;
  } cases[] = {{"#FFFFFF1F", true, 0}, {"#FFFF1F00", true, 0}, {"#FF000000", false, 0x0000FF},
               {"clRed", false, 0x0000FF}};
  for (const auto& c : cases) {
    auto doc = Doc();
    ASSERT_TRUE(Build(*doc, std::string(R"(<PAGELAYOUT><PAGE><OBJECT name="M" classname="" framecolor=")") + c.Value +
                                R"(" fillcolor=")" + c.Value + R"("/></PAGE></PAGELAYOUT>)"));
    auto& v = static_cast<TRecordingFrView&>(Obj(*doc, 0, 0));
    const TColor parsed = StrToColor(Utf8ToWide(c.Value));
    if (c.ViaProperty) {
      EXPECT_EQ(v.GetPropValue("FRAMECOLOR").AsInteger(), 0x1FFFFFFF) << c.Value << " " << std::hex << parsed;
      EXPECT_EQ(v.GetPropValue("FILLCOLOR").AsInteger(), 0x1FFFFFFF) << c.Value;
      EXPECT_TRUE(v.ViewField("framecolor", Variant()).IsEmpty());
    } else {
      EXPECT_TRUE(v.GetPropValue("FRAMECOLOR").IsEmpty()) << c.Value;
      EXPECT_EQ(v.ViewField("framecolor", -1).AsInteger(), parsed) << c.Value;
      EXPECT_EQ(v.ViewField("fillcolor", -1).AsInteger(), parsed) << c.Value;
    }
  }
}

TEST_F(FreeformDoc2, TheDefaultPrinterAttributeChoosesThePrinter) {
  const struct {
    std::vector<WideString> Names;
    int Default;
    const char* Attr;
    bool ToDefault;
    int Index;
  } cases[] = {
      {{u"Only One"}, -1, R"(defaultprinter="Elsewhere")", false, 0},  // one printer: that one
      {{u"Office Laser", u"Plotter", u"Label Writer"}, 1, R"(defaultprinter="label WRITER")", false, 2},
      {{u"Office Laser", u"Plotter", u"Label Writer"}, 1, R"(defaultprinter="Label")", false, 1},  // whole names only
      {{u"Office Laser", u"Plotter", u"Label Writer"}, -1, R"(defaultprinter="None")", false, 2},  // the last
      {{u"Office Laser", u"Plotter"}, 0, R"(doublepass="0")", true, -1},  // absent: the default printer
  };
  for (const auto& c : cases) {
    printers.Names = c.Names;
    printers.Default = c.Default;
    auto doc = Doc();
    ASSERT_TRUE(Build(*doc, std::string("<PAGELAYOUT ") + c.Attr + "><PAGE/></PAGELAYOUT>")) << c.Attr;
    EXPECT_EQ(doc->Report->PrintToDefault, c.ToDefault) << c.Attr;
    EXPECT_EQ(doc->Report->PrinterIndex, c.Index) << c.Attr;
  }
}

TEST_F(FreeformDoc2, DoublePassIsOnlyForOneAndAnAbsentAttributeLeavesIt) {
  for (const auto& [attr, before, after] : {std::tuple{"doublepass=\"1\"", false, true},
                                            std::tuple{"doublepass=\"yes\"", true, false},
                                            std::tuple{"defaultprinter=\"x\"", true, true}}) {
    auto doc = Doc();
    doc->Report->DoublePass = before;
    ASSERT_TRUE(Build(*doc, std::string("<PAGELAYOUT ") + attr + "><PAGE/></PAGELAYOUT>"));
    EXPECT_EQ(doc->Report->DoublePass, after) << attr;
  }
}

TEST_F(FreeformDoc2, APageWithoutAttributesIsAnEmptyPageAndDialogPagesReadTheirOwnSettings) {
  auto doc = Doc();
  ASSERT_TRUE(Build(*doc, R"(<PAGELAYOUT><PAGE/><PAGE pagetype="Dialog" caption="Ask" heigth="240" height="999" width="300"/></PAGELAYOUT>)"));
  ASSERT_EQ(doc->Report->PageCount(), 2);
  EXPECT_TRUE(doc->Report->Page(0).Objects.empty());
  EXPECT_EQ(Log("paper").size(), 1u);  // only the page with attributes sets its paper
  const TfrPageSettings& d = doc->Report->Page(1).Settings;
  EXPECT_TRUE(d.Dialog);
  EXPECT_EQ(d.Caption, u"Ask");
  EXPECT_EQ(d.Height, 240);
  EXPECT_EQ(d.Width, 300);
}

TEST_F(FreeformDoc2, APictureComesFromTheEntryNamedByObjectAndType) {
  auto doc = Doc();
  TZipArchive* package = Package({{"__report__/LOGO.BMP", "BMbytes"}, {"__report__/logo.jpg", "JPGbytes"}});
  engine->RegisterObject("TfrPic", u"", [&] { return std::make_unique<TRecordingFrView>(&engine->log, TfrViewKind::Picture, 1); });
  ASSERT_TRUE(Build(*doc, R"(<PAGELAYOUT><PAGE>
      <OBJECT name="Logo" classname="Pic" picturetype="jpg"/>
      <OBJECT name="Logo" classname="Pic" picturetype="bmp"/>
      <OBJECT name="Logo" classname="Pic" picturetype="gif"/>
      <OBJECT name="Other" classname="Pic" picturetype="BMP"/></PAGE></PAGELAYOUT>)",
                    package));
  const auto pic = [&](size_t i) -> TRecordingFrView& { return static_cast<TRecordingFrView&>(Obj(*doc, 0, i)); };
  EXPECT_EQ(pic(0).PictureType, "JPG");
  EXPECT_EQ(pic(0).PictureBytes, "JPGbytes");
  EXPECT_EQ(pic(1).PictureBytes, "BMbytes");
  EXPECT_TRUE(pic(2).PictureType.empty());
  EXPECT_TRUE(pic(3).PictureType.empty());
}

TEST_F(FreeformDoc2, DataTablesLoadTheirEntryIntoATemporaryFileThatTheDocumentDeletes) {
  std::string file;
  {
    auto doc = Doc();
    TZipArchive* package = Package({{"__report__/Orders.obwd",
                                     R"(<D><F attrname="Region" fieldtype="string"/><ROW Region="North"/><ROW Region="South"/></D>)"}});
    ASSERT_TRUE(Build(*doc, R"(<PAGELAYOUT><PAGE>
        <OBJECT name="Orders" classname="ADOQUERY" filter="Region='North'"/>
        <OBJECT name="Missing" classname="AdoQuery"/></PAGE></PAGELAYOUT>)",
                      package))
        << WideToUtf8(LastMessage());
    auto* orders = dynamic_cast<TfrdxTable*>(&Obj(*doc, 0, 0));
    auto* missing = dynamic_cast<TfrdxTable*>(&Obj(*doc, 0, 1));
    ASSERT_TRUE(orders && missing);
    file = orders->Hint;
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::path(file).extension().string(), ".TMP");
    EXPECT_EQ(orders->GetPropValue("FILTER").AsWideString(), u"Region='North'");
    EXPECT_FALSE(orders->OwnTable()->Active());
    // The table's rows come back from its data file.
    orders->LoadHintFile();
    ASSERT_TRUE(orders->OwnTable()->Active());
    EXPECT_EQ(orders->OwnTable()->RecordCount(), 2);
    // No entry: an empty table, still with a data file.
    EXPECT_TRUE(fs::exists(missing->Hint));
    EXPECT_EQ(missing->OwnTable()->FieldDefs().Count(), 0);
  }
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(FreeformDoc2, ALinkOpensOnlyAWebAddressThroughTheShell) {
  auto doc = Doc();
  const struct {
    const char16_t* Text;
    const char16_t* Opened;
    bool Hand;
  } cases[] = {{u"see <a href=\"https://example.org/x\">here</a>", u"https://example.org/x", true},
               {u"<A HREF=\"file:///etc/passwd\">x</A>", nullptr, true},
               {u"http://example.org", u"http://example.org", true},
               {u"visit www.example.org today", nullptr, true},
               {u"plain", nullptr, false}};
  for (const auto& c : cases) {
    TRecordingFrView view(nullptr, TfrViewKind::Memo, 0);
    view.Memo = {c.Text};
    int32_t cursor = 0;
    doc->Report->OnMouseOverObject(view, cursor);
    EXPECT_EQ(cursor == crHandPoint, c.Hand) << WideToUtf8(c.Text);
    shell->opened.clear();
    doc->Report->OnObjectClick(view);
    if (c.Opened)
      EXPECT_EQ(shell->opened, std::vector<WideString>{c.Opened}) << WideToUtf8(c.Text);
    else
      EXPECT_TRUE(shell->opened.empty()) << WideToUtf8(c.Text);
  }
}

TEST_F(FreeformDoc2, ACancelledPreparationShowsNothing) {
  auto doc = Doc();
  static_cast<TRecordingFrReport&>(*doc->Report).terminated = true;
  EXPECT_FALSE(Build(*doc, "<PAGELAYOUT><PAGE/></PAGELAYOUT>"));
  EXPECT_TRUE(dialogs->shown.empty());
  EXPECT_TRUE(Log("report.show").empty());
}

TEST_F(FreeformDoc2, ThePreviewNavigatesSearchesAndPrints) {
  auto doc = Doc();
  auto& p = static_cast<TRecordingFrPreview&>(*doc->PreviewControl);
  p.pages = {{0, 0, 100, 140}, {0, 0, 100, 140}, {0, 0, 100, 140}};
  doc->FirstPage();
  EXPECT_TRUE(doc->IsAtEndPage(false));
  EXPECT_FALSE(doc->IsAtEndPage(true));
  doc->LastPage();
  EXPECT_TRUE(doc->IsAtEndPage(true));
  doc->PriorPage();
  EXPECT_FALSE(doc->IsAtEndPage(true));
  EXPECT_FALSE(doc->FindNext(u"North"));
  doc->ClearSearch();
  doc->SilentPrint();
  EXPECT_FALSE(doc->Report->ShowPrintDialog);
  EXPECT_EQ(Log("preview."), (std::vector<std::string>{"preview.find North", "preview.find ", "preview.print"}));
}

TEST(FreeformDoc2NoEngine, BuildingFailsWithTheEngineMessage) {
  auto dialogs = std::make_shared<TRecordingDialogService>();
  SetDialogs(dialogs);
  SetFrEngine(nullptr);
  auto doc = CreateDocument<TFreeformDoc2>(nullptr, uint8_t(3), nullptr);
  EXPECT_EQ(doc->Report, nullptr);
  TXmlDocument model;
  model.LoadFromUtf8("<LAYOUT><PAGELAYOUT><PAGE pagetype=\"REPORT\"/></PAGELAYOUT></LAYOUT>");
  EXPECT_FALSE(doc->BuildReport(nullptr, &model));
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text, u"Load failed. Error was: The report engine is not available.");
  SetDialogs(nullptr);
}

}  // namespace
