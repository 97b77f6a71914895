// The grid layout a wrapper writes and reads: a configured grid against a golden layout, the same
// layout read back into a fresh grid value by value, the settings' defaults and old forms.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AUNDOLIST.h"
#include "DatafileStartup.h"
#include "DemoWrapperTest.h"
#include "OBDBGrid.h"
#include "OB_DB_Aux.h"
#include "OB_Evaluator.h"
#include "OB_Filter.h"
#include "OB_GridBands.h"
#include "OB_GridGroups.h"
#include "OB_GridHeaders.h"
#include "OB_GridSelection.h"
#include "OB_GridSummary.h"
#include "OB_LayoutParser.h"
#include "OB_Wrapper.h"
#include "RtlStrings.h"
#include "RtlTempFolder.h"
#include "SRF_Writer.h"
#include "UiApplication.h"
#include "Util_XML.h"
#include "XMLToolsV3.h"
#include "uCoreCommonConsts.h"

namespace dozo {
namespace {

std::filesystem::path DataFile(const char* name) {
  const char* dir = std::getenv("DOZO_TEST_DATA");
  return std::filesystem::path(dir ? dir : "views/tests/data") / name;
}

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Wrappers over one data file: Region, City (text), Amount 10..60 (integer).
class WrapperLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    viewtest::StartWrapperTests();
    window_ = viewtest::ShownWindow(800, 500);
    path_ = PrivateTempFolder() + "/wrapperlayout-" + std::to_string(::getpid()) + ".dozo";
    auto w = TDozoWriter::CreateFile(Utf8ToWide(path_), deUtf16LE);
    w->AddFieldDef("Region", dzWideString);
    w->AddFieldDef("City", dzWideString);
    w->AddFieldDef("Amount", dzInteger);
    w->WriteHeader();
    const char16_t* regions[] = {u"North", u"North", u"South", u"South", u"East", u"East"};
    const char16_t* cities[] = {u"Oslo", u"Bergen", u"Rome", u"Lima", u"Pune", u"Oslo"};
    for (int r = 0; r < 6; ++r) {
      w->AddWideString(regions[r]);
      w->AddWideString(cities[r]);
      w->AddInteger(10 * (r + 1));
      w->PostRecord();
    }
    w->Close();
    a_ = Make();
  }
  void TearDown() override {
    delete b_;
    delete a_;
    window_.reset();
    ::unlink(path_.c_str());
  }
  TobgWrapper* Make() {
    TobgWrapper* w = CreateWrapper<TobgWrapper>(nullptr, true, window_.get());
    w->DBGrid()->SetDataFileName(Utf8ToWide(path_));
    w->BindReader();
    // The first band, as a frame's grid has it (loading the rows made it).
    if (w->Grid->Bands.Empty()) w->Grid->AddBand();
    w->Grid->Bands.Bar(0)->SetCaption(u"Kelvra");
    return w;
  }
  static TobgColumn& Col(TobgWrapper* w, const AnsiString& field) {
    TobgColumn* c = w->Grid->FindColumnByFieldName(field);
    if (!c) throw Exception(u"no column " + AnsiToWide(field));
    return *c;
  }
  // A grid with a second band, one grouping level, summaries, fonts, a formula column, the
  // sequence numbers shown and settings away from their defaults.
  void Configure(TobgWrapper* w) {
    TobDBGrid& g = *w->DBGrid();
    TGridUpdateBracket update(&g);
    g.Bands.Bar(0)->SetCaption(u"Sales & Co");
    g.Bands.Bar(0)->SetWidth(300);
    TobgVerticalBar* second = g.AddBand();
    second->SetCaption(u"Money");
    second->SetWidth(150);
    auto* band2 = dynamic_cast<TobgListBand*>(second);
    Col(w, "Amount").SetCaption(u"Amount \"EUR\"");
    Col(w, "Amount").SetWidth(90);
    Col(w, "Amount").SetAlignment(1);
    auto* band1 = dynamic_cast<TobgListBand*>(g.Bands.Bar(0));
    band1->AddColumn(&Col(w, "Region"));
    band1->AddColumn(&Col(w, "City"));
    band2->AddColumn(&Col(w, "Amount"));
    Col(w, "City").SetWidth(120);
    TFont font = g.Font();
    font.SetSize(14);
    font.SetStyle(fsBold);
    Col(w, "City").SetFont(font);
    Col(w, "City").SetColor(0x00FFEE);
    auto* formula = new TobgComputableColumn(&g, "Twice", Col(w, "Amount").CreateCellFunction(false));
    g.Cols.Add(formula);
    formula->TobgColumn::SetCaption(u"Twice");
    band2->AddColumn(formula);
    w->SetShowSequence(true);
    if (!g.SeqNoColumn->Band) band1->AddColumn(g.SeqNoColumn);
    g.GroupByColumn(&Col(w, "Region"));
    Col(w, "Region").SetSortOrder(1);
    Col(w, "Amount").SetTotalInfo(0, nullptr, MakeTotalRequest(obtkSum, -1));
    g.SetSummaryRowCount(&Col(w, "Region"), 1);
    Col(w, "Amount").SetTotalInfo(0, &Col(w, "Region"), MakeTotalRequest(obtkAverage, -1));
    g.SetDefaultRowHeight(20);
    g.SetSearchColor(0x123456);
    TobBehaviourOptions b = g.BehaviourOptions;
    b.Exclude(boBandMoving);
    g.SetBehaviourOptions(b);
    TobPrintOptions p = g.PrintOptions;
    p.Include(poButtons);
    p.Exclude(poSummary);
    g.SetPrintOptions(p);
    g.SetMaxExpandLevel(3);
  }
  Utf8String SaveLayout(TobgWrapper* w) {
    TXmlDocument doc;
    TXmlNode table = doc.CreateDocumentElement(u"TABLE");
    w->SaveXMLLayout(table);
    return doc.SaveToUtf8();
  }
  // The passes the layout parser runs for a main table, without the parser.
  void Apply(TobgWrapper* w, const TXmlNode& table) {
    w->LoadXMLSettings(table.FindChildElement(u"SETTINGS"));
    w->Grid->PushState(gsCreatingDefs);
    w->LoadXMLBands(table.FindChildElement(u"BANDS").FindChildElements(u"BAND"), false);
    w->LoadXMLColumnList(table.FindChildElement(u"COLUMNS"), 0);
    w->Grid->PopState();
    w->LoadXMLGridState(table.FindChildElement(u"V3-OPTIONS"));
    w->LoadXMLColumnList(table.FindChildElement(u"COLUMNS"), 1);
    w->LoadXMLColumnList(table.FindChildElement(u"COLUMNS"), 2);
    w->LoadXMLBands(table.FindChildElement(u"BANDS").FindChildElements(u"BAND"), true);
    w->LoadXMLColumns(table, u"COLUMNS", 1);
    w->LoadXMLExpansion(table);
    w->LoadXMLGridOptions(table.FindChildElement(u"SETTINGS"));
  }

  std::unique_ptr<TCustomControl> window_;
  std::string path_;
  TobgWrapper* a_ = nullptr;
  TobgWrapper* b_ = nullptr;
};

TEST_F(WrapperLayoutTest, SavedLayoutEqualsTheGoldenFile) {
  Configure(a_);
  const Utf8String text = SaveLayout(a_);
  const auto golden = DataFile("wrapper_layout_golden.xml");
  if (std::getenv("DOZO_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << text;
  EXPECT_EQ(text, ReadAll(golden));
}

TEST_F(WrapperLayoutTest, SavedLayoutReadsBackToTheSameValues) {
  Configure(a_);
  const Utf8String text = SaveLayout(a_);
  TXmlDocument doc;
  doc.LoadFromUtf8(text);
  b_ = Make();
  Apply(b_, doc.DocumentElement());
  TobDBGrid& g = *b_->DBGrid();

  ASSERT_EQ(g.Bands.Count(), 2);
  EXPECT_EQ(g.Bands.Bar(0)->GetCaption(), u"Sales & Co");
  // A band is as wide as its columns once they are in it (the widths set before they came do not last).
  TobDBGrid& source = *a_->DBGrid();
  EXPECT_EQ(g.Bands.Bar(0)->GetWidth(), source.Bands.Bar(0)->GetWidth());
  EXPECT_EQ(g.Bands.Bar(1)->GetCaption(), u"Money");
  EXPECT_EQ(g.Bands.Bar(1)->GetWidth(), source.Bands.Bar(1)->GetWidth());
  EXPECT_EQ(g.Bands.Bar(1)->GetWidth(), 120);  // Amount 90 + Twice 30
  ASSERT_EQ(g.GroupCount, 1);
  EXPECT_EQ(g.TobCustomDBGrid::GetGroupColumns(0), &Col(b_, "Region"));
  EXPECT_EQ(Col(b_, "Region").SortOrder, 1);
  EXPECT_EQ(Col(b_, "Amount").Caption, u"Amount \"EUR\"");
  EXPECT_EQ(Col(b_, "Amount").GetWidth(), 90);
  EXPECT_EQ(Col(b_, "Amount").Alignment, 1);
  EXPECT_EQ(Col(b_, "Amount").Band, g.Bands.Bar(1));
  EXPECT_EQ(Col(b_, "Amount").GetTotalInfo(0, nullptr).Kind, obtkSum);
  EXPECT_EQ(Col(b_, "Amount").GetTotalInfo(0, &Col(b_, "Region")).Kind, obtkAverage);
  EXPECT_EQ(Col(b_, "City").GetWidth(), Col(a_, "City").GetWidth());
  EXPECT_EQ(Col(b_, "City").GetFont().Size(), 14);
  EXPECT_TRUE(Col(b_, "City").GetFont().Style() & fsBold);
  EXPECT_EQ(Col(b_, "City").GetColor() & 0xFFFFFF, 0x00FFEEu);
  auto* formula = dynamic_cast<TobgComputableColumn*>(g.FindColumnByFieldName("Twice"));
  ASSERT_NE(formula, nullptr);
  EXPECT_TRUE(formula->DependsOn(Col(b_, "Amount")));
  EXPECT_EQ(formula->Band, g.Bands.Bar(1));
  EXPECT_TRUE(g.SeqNoColumn->GetVisible());
  EXPECT_EQ(g.GetDefaultRowHeight(), 20);
  EXPECT_EQ(g.SearchColor, 0x123456);
  EXPECT_FALSE(g.BehaviourOptions.Contains(boBandMoving));
  EXPECT_TRUE(g.PrintOptions.Contains(poButtons));
  EXPECT_FALSE(g.PrintOptions.Contains(poSummary));
  EXPECT_EQ(g.MaxExpandLevel, 3);
  // Saved again, the settings and bands are the same text (a grouped column's place on its old
  // band line is not restored, so the column list may differ there).
  TXmlDocument again;
  again.LoadFromUtf8(SaveLayout(b_));
  for (const char16_t* section : {u"SETTINGS", u"BANDS"}) {
    TXmlDocument one, two;
    one.CreateDocumentElement(u"X").AppendCopy(doc.DocumentElement().FindChildElement(section));
    two.CreateDocumentElement(u"X").AppendCopy(again.DocumentElement().FindChildElement(section));
    EXPECT_EQ(one.SaveToUtf8(), two.SaveToUtf8()) << WideToUtf8(section);
  }
  EXPECT_EQ(again.DocumentElement().FindChildElement(u"COLUMNS").ChildElements().size(),
            doc.DocumentElement().FindChildElement(u"COLUMNS").ChildElements().size());
}

TEST_F(WrapperLayoutTest, SettingsDefaultsAndOldForms) {
  struct Case {
    const char* xml;
    std::function<void(TobgWrapper&)> check;
  } cases[] = {
      // A missing search colour is the grid's default, not the older reader's.
      {R"(<SETTINGS/>)", [](TobgWrapper& w) { EXPECT_EQ(w.Grid->SearchColor, 3006463); }},
      // Row heights are raised, never lowered.
      {R"(<SETTINGS defaultrowheight="12"/>)", [](TobgWrapper& w) { EXPECT_EQ(w.Grid->GetDefaultRowHeight(), 17); }},
      {R"(<SETTINGS defaultrowheight="25"/>)", [](TobgWrapper& w) { EXPECT_EQ(w.Grid->GetDefaultRowHeight(), 25); }},
      {R"(<SETTINGS gridsizing="9"/>)", [](TobgWrapper& w) { EXPECT_EQ(w.Grid->SizingMode, 4); }},
      // The family name becomes the product's name; a missing caption empties the band.
      {R"(<SETTINGS mainband="KELVRA"/>)",
       [](TobgWrapper& w) { EXPECT_EQ(w.Grid->Bands.Bar(0)->GetCaption(), AnsiToWide(ProductName())); }},
      {R"(<SETTINGS/>)", [](TobgWrapper& w) { EXPECT_EQ(w.Grid->Bands.Bar(0)->GetCaption(), u""); }},
      // The option strings win over the single behaviour attributes.
      {R"(<SETTINGS columnmove="0" gridbehaviouroptions="000000100000000000000000000000"/>)",
       [](TobgWrapper& w) { EXPECT_TRUE(w.Grid->BehaviourOptions.Contains(boColMoving)); }},
      {R"(<SETTINGS columnmove="0"/>)",
       [](TobgWrapper& w) { EXPECT_FALSE(w.Grid->BehaviourOptions.Contains(boColMoving)); }},
      {R"(<SETTINGS heightofband="0" defaultrowheight="20" iBandRowCount="2"/>)",
       [](TobgWrapper& w) { EXPECT_EQ(w.DBGrid()->ColumnCaptions->BandCaptions->Height, 40); }},
      {R"(<SETTINGS poGroupingPanel="-1" poWhiteBackground="0"/>)", [](TobgWrapper& w) {
         EXPECT_TRUE(w.Grid->PrintOptions.Contains(poGroupingPanel));
         EXPECT_FALSE(w.Grid->PrintOptions.Contains(poWhiteBackground));
         EXPECT_TRUE(w.Grid->PrintOptions.Contains(poTitlePanel));
       }},
  };
  for (const Case& c : cases) {
    TobgWrapper* w = Make();
    std::unique_ptr<TobgWrapper> keep(w);
    TXmlDocument doc;
    doc.LoadFromUtf8(c.xml);
    w->LoadXMLSettings(doc.DocumentElement());
    SCOPED_TRACE(c.xml);
    c.check(*w);
  }
}

// A restored view reads its settings after its best widths are measured: settings that set the
// fonts again unchanged must keep those measures, while a real caption font change measures again.
TEST_F(WrapperLayoutTest, ReadingUnchangedSettingsMeasuresNoCellAgain) {
  TobCustomDBGrid& g = *a_->Grid;
  int measured = 0;
  auto inner = g.OnMeasureCell;
  g.OnMeasureCell = [&](TobCustomDBGrid& grid, TobgCol* col, int32_t& w, const WideString& text, TobgRow* row) {
    ++measured;
    if (inner) inner(grid, col, w, text, row);
  };
  g.SetSizingMode(smBestFitColumn);
  g.UpdateLayout();
  ASSERT_GT(measured, 0);
  std::vector<int32_t> widths;
  for (TobgVerticalBar* c : g.Cols) widths.push_back(c->GetWidth());
  TXmlDocument doc;
  TXmlNode table = doc.CreateDocumentElement(u"TABLE");
  a_->SaveXMLLayout(table);
  TXmlNode settings = table.FindChildElement(u"SETTINGS");
  ASSERT_TRUE(settings);
  measured = 0;
  {
    TGridUpdateBracket update(&g);
    a_->LoadXMLSettings(settings);
  }
  g.UpdateLayout();
  EXPECT_EQ(measured, 0);
  std::vector<int32_t> after;
  for (TobgVerticalBar* c : g.Cols) after.push_back(c->GetWidth());
  EXPECT_EQ(after, widths);
  TFont font = a_->DBGrid()->ColumnCaptions->GetFont();
  font.SetSize(font.Size() + 6);
  {
    TGridUpdateBracket update(&g);
    a_->DBGrid()->ColumnCaptions->SetFont(font);
  }
  g.UpdateLayout();
  EXPECT_GT(measured, 0);
}

TEST_F(WrapperLayoutTest, ApplyingSettingsRecordsNoUndoStep) {
  const int32_t before = UndoList().Count();
  TXmlDocument doc;
  doc.LoadFromUtf8(R"(<SETTINGS gridcolor="#102030"/>)");
  a_->LoadXMLSettings(doc.DocumentElement());
  EXPECT_EQ(UndoList().Count(), before);
  EXPECT_EQ(a_->Grid->Color() & 0xFFFFFF, 0x302010u);
}

TEST_F(WrapperLayoutTest, ColumnAttributesOfOlderAndOtherForms) {
  TXmlDocument doc;
  doc.LoadFromUtf8(R"(<COLUMNS>
    <COLUMN Name="City" CollabSheetHiden="1" color="5" wrapped="-1" hidesummaryzeroes="-1" NumberingStyle="9"
            MvMode="3" MvIndex="Amount" MvSeparator=";" DataWidth="44" DataLength="7" TotalsWidth="9"
            TopNAppled="True" TopNBoOrTop="1" TopNNoData="2" TopNNoItems="5"/>
    <COLUMN Name="Amount" color="#00FF00"/>
    <COLUMN Name="seq.no." visible="-1" width="33"/>
    <COLUMN Name="Broken" computable="-1" caption="Broken one"><FUNCTION Id="NoSuchFunction"/></COLUMN>
  </COLUMNS>)");
  a_->LoadXMLColumnList(doc.DocumentElement(), 0);
  TobgColumn& city = Col(a_, "City");
  EXPECT_EQ(a_->CollabHiddenName, u"City");
  EXPECT_TRUE(city.DefaultColor);  // 5 is white, the grid's own cell colour: nothing to set
  EXPECT_EQ(Col(a_, "Amount").GetColor() & 0xFFFFFF, 0x00FF00u);
  EXPECT_TRUE(city.WordWrap);
  EXPECT_TRUE(city.HideSummaryZeroes);
  EXPECT_EQ(city.NumberingStyle, 3);  // clamped
  EXPECT_EQ(city.GetMvSeparator(), ";");
  EXPECT_EQ(city.WidestData, 44);
  EXPECT_EQ(city.LongestData, 7);
  EXPECT_EQ(city.WidestTotal, 0);  // only both of a pair are taken
  EXPECT_TRUE(city.TopNApplied);
  EXPECT_TRUE(a_->Grid->TopNApplied);
  EXPECT_EQ(city.TopNNoItems, 5);
  EXPECT_TRUE(a_->DBGrid()->SeqNoColumn->GetVisible());
  EXPECT_EQ(a_->DBGrid()->SeqNoColumn->GetWidth(), 33);
  // A formula that cannot be read still makes its column, holding the error text.
  auto* broken = dynamic_cast<TobgComputableColumn*>(a_->Grid->FindColumnByFieldName("Broken"));
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(broken->Caption, u"Broken one");
  EXPECT_NE(broken->GetFormula().GetFormulaText().find(u"NoSuchFunction"), WideString::npos);
}

// The date-range index of a column's filter is written when it is set and read back; layouts
// without it read as none.
TEST_F(WrapperLayoutTest, DateRangeFilterIndexIsWrittenAndRead) {
  Col(a_, "City").Filter->DateRangeIndex = 3;
  TXmlDocument doc;
  doc.LoadFromUtf8(SaveLayout(a_));
  int found = 0;
  for (const TXmlNode& c : doc.DocumentElement().FindChildElement(u"COLUMNS").ChildElements()) {
    if (c.GetAttribute(u"Name") == u"City") {
      EXPECT_EQ(c.GetAttribute(u"DateRangeFilterIndx"), u"3");
      ++found;
    } else {
      EXPECT_FALSE(c.HasAttribute(u"DateRangeFilterIndx")) << WideToUtf8(c.GetAttribute(u"Name"));
    }
  }
  EXPECT_EQ(found, 1);
  b_ = Make();
  Col(b_, "Amount").Filter->DateRangeIndex = 5;
  Apply(b_, doc.DocumentElement());
  EXPECT_EQ(Col(b_, "City").Filter->DateRangeIndex, 3);
  EXPECT_EQ(Col(b_, "Amount").Filter->DateRangeIndex, 0);
}

TEST_F(WrapperLayoutTest, ViewSectionsGroupInDocumentOrderAndTheLastFiltersCount) {
  TXmlDocument doc;
  doc.LoadFromUtf8(R"(<VIEW>
    <VIEW-BANDS/>
    <VIEW-COLUMNS>
      <VIEW-COLUMN Name="City" grouped="1"/>
      <VIEW-COLUMN Name="Region" grouped="1"/>
    </VIEW-COLUMNS>
  </VIEW>)");
  a_->Grid->AddBand();
  a_->Grid->GroupByColumn(&Col(a_, "Amount"));
  a_->LoadXMLViewSections(doc.DocumentElement(), u"VIEW-");
  EXPECT_EQ(a_->Grid->Bands.Count(), 1);  // no bands listed: the extra ones go
  ASSERT_EQ(a_->Grid->GroupCount, 2);
  // Document order: both elements of level 1 group, the later one outermost (a main table's
  // level order would take only the first).
  EXPECT_EQ(a_->Grid->GetGroupColumns(0), &Col(a_, "Region"));
  EXPECT_EQ(a_->Grid->GetGroupColumns(1), &Col(a_, "City"));
  EXPECT_FALSE(Col(a_, "Amount").Grouped);
}

TEST_F(WrapperLayoutTest, SelectionIsFoundInTheFirstSettingsElementAtAnyDepth) {
  TXmlDocument doc;
  doc.LoadFromUtf8(R"(<LAYOUT><TABLE><SETTINGS><Selection Kind="x"/></SETTINGS></TABLE></LAYOUT>)");
  // The bad kind raises from the selection reader: it shows the element was found.
  EXPECT_ANY_THROW(a_->LoadXMLSelection(doc));
  TXmlDocument none;
  none.LoadFromUtf8(R"(<LAYOUT><TABLE/></LAYOUT>)");
  EXPECT_NO_THROW(a_->LoadXMLSelection(none));
}

// An older layout: an OBJECT element, long font attributes, single-slot summary types and the
// window colour as a number, applied through the parser.
TEST_F(WrapperLayoutTest, OldFormLayoutAppliesThroughTheParser) {
  TXMLLayoutParser p;
  p.OnSettings = [](TCustomLayoutParser&, TobgWrapper& w, int32_t, TXmlNode s) { w.LoadXMLSettings(s); };
  p.Model->LoadFromUtf8(R"(<LAYOUT><OBJECT>
    <SETTINGS defaultfontname="Courier New" defaultfontsize="11" mainband="Old"/>
    <COLUMNS>
      <COLUMN Name="Region" grouped="1"/>
      <COLUMN Name="Amount" caption="Sum &amp; more" fontname="Arial" fontsize="13" fontbold="-1" color="5"
              summaryfootertype="1" summaryformatcaption="S=0" groupfootertype="6"/>
    </COLUMNS></OBJECT></LAYOUT>)");
  p.ApplyToWrapper(*a_, true);
  TobgColumn& amount = Col(a_, "Amount");
  EXPECT_EQ(amount.Caption, u"Sum & more");
  EXPECT_EQ(amount.GetFont().Name(), u"Arial");
  EXPECT_EQ(amount.GetFont().Size(), 13);
  EXPECT_TRUE(amount.GetFont().Style() & fsBold);
  EXPECT_EQ(amount.GetTotalInfo(0, nullptr).Kind, obtkSum);
  EXPECT_EQ(amount.GetTotalFormat(obtkSum).Prefix, u"S=");
  ASSERT_EQ(a_->Grid->GroupCount, 1);
  EXPECT_EQ(amount.GetTotalInfo(0, &Col(a_, "Region")).Kind, obtkAverage);
  EXPECT_EQ(a_->Grid->Font().Name(), u"Courier New");
  EXPECT_EQ(a_->Grid->Bands.Bar(0)->GetCaption(), u"Old");
  EXPECT_FALSE(a_->Grid->Modified);
}

TEST_F(WrapperLayoutTest, OnSaveLayoutGetsTheElementLast) {
  std::vector<WideString> seen;
  a_->OnSaveLayout = [&](TobgWrapper&, TXmlNode l) {
    for (const TXmlNode& c : l.ChildElements()) seen.push_back(c.Name());
  };
  SaveLayout(a_);
  const std::vector<WideString> expected = {u"SETTINGS", u"BANDS", u"COLUMNS", u"FILTERS", u"V3-OPTIONS"};
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace dozo
