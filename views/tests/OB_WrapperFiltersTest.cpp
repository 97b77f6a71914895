#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "DatafileStartup.h"
#include "OB_Evaluator.h"
#include "OB_Filter.h"
#include "OB_GridBands.h"
#include "RtlNumbers.h"
#include "OB_Util.h"
#include "OB_Wrapper.h"
#include "RtlStrings.h"
#include "RtlTempFolder.h"
#include "SRF_Writer.h"
#include "UiApplication.h"

namespace dozo {
namespace {

// Cell references written by field name, so that filters survive a trip through XML.
class FieldSaver : public TobFuncSaver {
 public:
  bool SaveNode(const TXmlNode& element, const TobFunction& f) override {
    if (f.Args.Count() == 0) return false;
    AnsiString field;
    if (auto* cell = dynamic_cast<const TobCellAsVariantEvaluator*>(&f.Arg(0)))
      field = cell->FieldName();
    else if (auto* text = dynamic_cast<const TobCellAsStringEvaluator*>(&f.Arg(0)))
      field = text->Column()->FieldName;
    else
      return false;
    TXmlNode e = element;
    e.SetAttribute(u"Field", AnsiToWide(field));
    e.SetAttribute(u"AsText", dynamic_cast<const TobCellAsVariant*>(&f) ? u"0" : u"1");
    return true;
  }
};
class FieldLoader : public TobFuncLoader {
 public:
  explicit FieldLoader(TobCustomDBGrid* grid) : grid_(grid) {}
  TobFunctionPtr LoadNode(const TobFuncClass&, const TXmlNode& e) override {
    WideString field;
    if (!e.TryGetAttribute(u"Field", field)) return nullptr;
    TobgColumn* c = grid_->FindColumnByFieldName(WideToAnsi(field));
    if (!c) throw Exception(u"no column " + field);
    return c->CreateCellFunction(e.GetAttribute(u"AsText") == u"1");
  }

 private:
  TobCustomDBGrid* grid_;
};
class FieldWrapper : public TobgWrapper {
 public:
  using TobgWrapper::TobgWrapper;
  std::unique_ptr<TobFuncSaver> CreateFuncSaver() override { return std::make_unique<FieldSaver>(); }
  std::unique_ptr<TobFuncLoader> CreateFuncLoader() override { return std::make_unique<FieldLoader>(Grid); }
};

int Depth(const TobFunction& f) {
  int d = 0;
  for (int32_t i = 0; i < f.Args.Count(); ++i) d = std::max(d, Depth(f.Arg(i)));
  return d + 1;
}

// A wrapper over a data file: First_Name (text), City (text, one empty), Amount 10, 20, 30.
class WrapperFiltersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    SetMainThread();
    StartupGridRows();
    StartupDatafileLibrary();
    StartupEvaluatorFunctions();
    window_ = std::make_unique<TCustomControl>();
    window_->SetBounds(0, 0, 640, 400);
    window_->Show();
    wrapper_ = CreateWrapper<FieldWrapper>(nullptr, true, window_.get());
    path_ = PrivateTempFolder() + "/wrapperfilters-" + std::to_string(::getpid()) + ".dozo";
    auto w = TDozoWriter::CreateFile(Utf8ToWide(path_), deUtf16LE);
    w->AddFieldDef("First_Name", dzWideString);
    w->AddFieldDef("City", dzWideString);
    w->AddFieldDef("Amount", dzInteger);
    w->WriteHeader();
    const char16_t* names[] = {u"Ann", u"Bob", u"Cy"};
    const char16_t* cities[] = {u"Oslo", u"", u"Lima"};
    for (int r = 0; r < 3; ++r) {
      w->AddWideString(names[r]);
      w->AddWideString(cities[r]);
      w->AddInteger(10 * (r + 1));
      w->PostRecord();
    }
    w->Close();
    wrapper_->DBGrid()->SetDataFileName(Utf8ToWide(path_));
    wrapper_->BindReader();
  }
  void TearDown() override {
    delete wrapper_;
    window_.reset();
    ::unlink(path_.c_str());
  }
  TobgColumn& Column(const AnsiString& field) {
    TobgColumn* c = wrapper_->Grid->FindColumnByFieldName(field);
    EXPECT_NE(c, nullptr) << field;
    return *c;
  }
  // The records the column's filter accepts, as "012"; "-" without a filter.
  std::string Accepted(const AnsiString& field) {
    TobgColumn& c = Column(field);
    if (!c.IsFiltered()) return "-";
    std::string s;
    for (int32_t r = 0; r < 3; ++r)
      if (c.Filter->Accepts(r, WholeValuePosition)) s += char('0' + r);
    return s;
  }

  std::unique_ptr<TCustomControl> window_;
  TobgWrapper* wrapper_ = nullptr;
  std::string path_;
};

TEST_F(WrapperFiltersTest, PredefinedFiltersApplyByOperator) {
  struct Case {
    const char* field;
    const char16_t *val1, *index1, *index2, *val2, *index3;
    const char* accepted;
  } cases[] = {
      {"First_Name", u" Ann , Cy,  ", u"0", u"0", u"", u"0", "02"},  // items trimmed, joined with OR
      {"First_Name", u"ann", u"0", u"0", u"", u"0", ""},             // equality on text is case-sensitive
      {"First_Name", u"ann", u"2", u"0", u"", u"0", "0"},            // like ignores case
      {"First_Name", u"Ann", u"1", u"0", u"", u"0", "12"},
      {"Amount", u"20", u"4", u"0", u"", u"0", "2"},
      {"Amount", u"20", u"7", u"0", u"", u"0", "01"},
      {"Amount", u"10,30", u"0", u"0", u"", u"0", "02"},
      {"City", u"Oslo", u"0", u"9", u"", u"1", "01"},   // second condition: is blank (operator 8), OR
      {"City", u"Oslo", u"0", u"10", u"", u"1", "02"},  // is not blank OR Oslo
      {"City", u"", u"0", u"1", u"Lima", u"0", "2"},    // empty first condition: the second alone
      {"Amount", u"10", u"5", u"8", u"20", u"0", "01"}, // >= 10 AND <= 20 (Index2 is the operator plus one)
      {"City", u"", u"8", u"0", u"", u"0", "1"},         // is blank needs no value
  };
  for (const Case& c : cases) {
    wrapper_->ApplyPredefinedFilter(Column(c.field), c.val1, u"0", c.index3, c.index2, c.index1, c.val2);
    EXPECT_EQ(Accepted(c.field), c.accepted) << c.field << " " << WideToUtf8(c.val1) << " op " << WideToUtf8(c.index1);
  }
  // Both conditions missing: the filter is cleared.
  wrapper_->ApplyPredefinedFilter(Column("Amount"), u"", u"0", u"0", u"0", u"0", u"");
  EXPECT_EQ(Accepted("Amount"), "-");
}

TEST_F(WrapperFiltersTest, PredefinedFilterListRoundTripsAwkwardValues) {
  const WideString awkward = u"x\" Column=\"Other & <b> 'q'";
  wrapper_->Grid->PredefinedFilters = {
      BuildPredefinedFilter(u"Tom & Jerry", u"City", awkward, u"a&b", u"0", u"2", u"1", u"1"),
      BuildPredefinedFilter(u"", u"", u"", u"", u"-1", u"-1", u"0", u"0")};
  TXmlDocument doc;
  TXmlNode table = doc.CreateDocumentElement(u"TABLE");
  wrapper_->SaveXMLFilters(table, u"VIEW-");
  // Written and read through the text of the file.
  TXmlDocument back;
  back.LoadFromUtf8(doc.DocumentElement().OuterXmlUtf8());
  TXmlNode list = back.DocumentElement().FindChildElement(u"VIEW-PREDEFINEDFILTERS");
  ASSERT_TRUE(list);
  std::vector<TXmlNode> items = list.FindChildElements(u"VIEW-FILTER");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].GetAttribute(u"Name"), u"Tom & Jerry");
  EXPECT_EQ(items[0].GetAttribute(u"Column"), u"City");
  EXPECT_EQ(items[0].GetAttribute(u"Val1"), awkward);
  EXPECT_EQ(items[0].GetAttribute(u"Val2"), u"a&b");
  EXPECT_EQ(items[0].GetAttribute(u"Index2"), u"2");
  EXPECT_EQ(items[1].AttributeCount(), 8);  // all eight, also when empty
  EXPECT_EQ(items[1].GetAttribute(u"Index1"), u"-1");

  const std::vector<WideString> before = wrapper_->Grid->PredefinedFilters;
  wrapper_->Grid->PredefinedFilters.clear();
  wrapper_->LoadXMLPredefinedFilters(list, u"VIEW-");
  EXPECT_EQ(wrapper_->Grid->PredefinedFilters, before);
  // Each string stays one element with exactly the eight attributes.
  TXmlDocument one;
  one.LoadFromUtf8(WideToUtf8(wrapper_->Grid->PredefinedFilters[0]));
  EXPECT_EQ(one.DocumentElement().AttributeCount(), 8);
  EXPECT_EQ(one.DocumentElement().GetAttribute(u"Column"), u"City");
  EXPECT_EQ(one.DocumentElement().GetAttribute(u"Val1"), awkward);
  // Reading appends: the parser clears the list when a layout replaces it.
  wrapper_->LoadXMLPredefinedFilters(list, u"VIEW-");
  EXPECT_EQ(wrapper_->Grid->PredefinedFilters.size(), 4u);
}

TEST_F(WrapperFiltersTest, NothingFilteredSavesEmptyFiltersAndNoPredefinedList) {
  TXmlDocument doc;
  TXmlNode table = doc.CreateDocumentElement(u"TABLE");
  table.AppendElement(u"PREDEFINEDFILTERS");
  wrapper_->SaveXMLFilters(table, u"");
  EXPECT_FALSE(table.FindChildElement(u"PREDEFINEDFILTERS"));
  TXmlNode filters = table.FindChildElement(u"FILTERS");
  ASSERT_TRUE(filters);
  EXPECT_FALSE(filters.HasChildNodes());
}

TEST_F(WrapperFiltersTest, ColumnFiltersRoundTripAndReplaceTheOldOnes) {
  wrapper_->ApplyPredefinedFilter(Column("First_Name"), u"Ann,Bob", u"0", u"0", u"0", u"0", u"");
  wrapper_->ApplyPredefinedFilter(Column("Amount"), u"15", u"0", u"0", u"0", u"4", u"");
  TXmlDocument doc;
  TXmlNode table = doc.CreateDocumentElement(u"TABLE");
  wrapper_->SaveXMLFilters(table, u"");
  wrapper_->SaveXMLFilters(table, u"");  // saving again replaces, never adds
  TXmlNode filters = table.FindChildElement(u"FILTERS");
  ASSERT_EQ(filters.FindChildElements(u"FILTER").size(), 2u);

  wrapper_->ApplyPredefinedFilter(Column("City"), u"Oslo", u"0", u"0", u"0", u"0", u"");
  Column("Amount").ClearFilter();
  wrapper_->LoadXMLFilters(filters, u"");
  EXPECT_EQ(Accepted("First_Name"), "01");
  EXPECT_EQ(Accepted("Amount"), "12");
  EXPECT_EQ(Accepted("City"), "-");  // every filter was replaced
  EXPECT_FALSE(wrapper_->LoadXMLFiltersFrom(u"VIEW-PARENTFILTERS", table, u""));
  EXPECT_TRUE(wrapper_->LoadXMLFiltersFrom(u"FILTERS", table, u""));
}

TEST_F(WrapperFiltersTest, MasterReferencingFiltersAreNotSaved) {
  wrapper_->ApplyPredefinedFilter(Column("First_Name"), u"Ann", u"0", u"0", u"0", u"0", u"");
  wrapper_->ApplyPredefinedFilter(Column("Amount"), u"15", u"0", u"0", u"0", u"4", u"");
  wrapper_->ContainsMasterReference = [](const TobFunction& f) { return dynamic_cast<const TobGreater*>(&f) != nullptr; };
  TXmlDocument doc;
  TXmlNode table = doc.CreateDocumentElement(u"TABLE");
  wrapper_->SaveXMLFilters(table, u"");
  std::vector<TXmlNode> items = table.FindChildElement(u"FILTERS").FindChildElements(u"FILTER");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].GetAttribute(u"Name"), u"First_Name");
}

TEST_F(WrapperFiltersTest, FiveThousandValuesStayShallowAndSurviveReload) {
  WideString values;
  for (int i = 1; i <= 5000; ++i) values += (i > 1 ? u"," : u"") + AnsiToWide(std::to_string(i * 10));
  wrapper_->ApplyPredefinedFilter(Column("Amount"), values, u"0", u"0", u"0", u"0", u"");
  ASSERT_TRUE(Column("Amount").IsFiltered());
  EXPECT_LE(Depth(*Column("Amount").Filter->Func), 20);  // 13 junction levels above each test
  TXmlDocument doc;
  TXmlNode table = doc.CreateDocumentElement(u"TABLE");
  wrapper_->SaveXMLFilters(table, u"");
  TXmlDocument back;
  back.LoadFromUtf8(doc.DocumentElement().OuterXmlUtf8());
  Column("Amount").ClearFilter();
  wrapper_->LoadXMLFilters(back.DocumentElement().FindChildElement(u"FILTERS"), u"");
  EXPECT_EQ(Accepted("Amount"), "012");
  wrapper_->ApplyPredefinedFilter(Column("Amount"), values.substr(3), u"0", u"0", u"0", u"0", u"");  // "20,30,..."
  EXPECT_EQ(Accepted("Amount"), "12");
}

TEST_F(WrapperFiltersTest, OldConditionFormsAndUnreadableFilters) {
  TXmlDocument doc;
  doc.LoadFromUtf8(R"(<FILTERS>
    <FILTER Name="Amount" junction="1"><CONDITIONS>
      <CONDITION sign="2" val="10"/><CONDITION sign="4" val="2"/></CONDITIONS></FILTER>
    <FILTER Name="First_Name"><CONDITIONS>
      <CONDITION sign="0" val="ann"/><CONDITION sign="0" val="cy" attrib="1"/></CONDITIONS></FILTER>
    <FILTER Name="City" Id="NoSuchFunction"/>
    <FILTER Id="NoSuchFunction"/>
  </FILTERS>)");
  wrapper_->ApplyPredefinedFilter(Column("City"), u"Oslo", u"0", u"0", u"0", u"0", u"");
  wrapper_->LoadXMLFilters(doc.DocumentElement(), u"");
  EXPECT_EQ(Accepted("Amount"), "12");       // compared as text: "20" and "30" follow "10"
  EXPECT_EQ(Accepted("First_Name"), "0");    // upper-cased equality; the second negated, AND
  EXPECT_EQ(Accepted("City"), "-");          // unreadable: dropped, the old one cleared
}

TEST_F(WrapperFiltersTest, OldConditionSignsTable) {
  struct Case {
    const char* xml;
    const char* accepted;
  } cases[] = {
      {R"(<F><CONDITIONS><CONDITION sign="1" val="b*"/></CONDITIONS></F>)", "1"},
      {R"(<F><CONDITIONS><CONDITION sign="1" val="b*" attrib="2"/></CONDITIONS></F>)", ""},
      {R"(<F><CONDITIONS><CONDITION sign="6"/></CONDITIONS></F>)", ""},
      {R"(<F><CONDITIONS><CONDITION sign="7"/></CONDITIONS></F>)", "012"},
      {R"(<F><CONDITIONS><CONDITION sign="5" val="b" attrib="1"/></CONDITIONS></F>)", "12"},
  };
  for (const Case& c : cases) {
    TXmlDocument doc;
    doc.LoadFromUtf8(c.xml);
    TobFunctionPtr f = wrapper_->ConditionsToFilter(Column("First_Name"), doc.DocumentElement(), u"");
    ASSERT_TRUE(f) << c.xml;
    Column("First_Name").Filter->SetFunction(std::move(f));
    EXPECT_EQ(Accepted("First_Name"), c.accepted) << c.xml;
  }
  TXmlDocument none;
  none.LoadFromUtf8("<F/>");
  EXPECT_EQ(wrapper_->ConditionsToFilter(Column("First_Name"), none.DocumentElement(), u""), nullptr);
}


// The summary sections share the fixture: a data grid over the same three records.
using WrapperSummariesTest = WrapperFiltersTest;

TEST_F(WrapperSummariesTest, SummariesWriteTheirGrammarAndReadBack) {
  TobgColumn& amount = Column("Amount");
  TobFormatRec format = DefaultNumberFormatRec;
  ParseFormatSpec(u"Total=#,##0.00", -1, format);
  amount.SetTotalFormat(obtkSum, format);
  amount.SetTotalInfo(0, nullptr, MakeTotalRequest(obtkSum, -1));
  wrapper_->Grid->SetSummaryRowCount(nullptr, 2);
  amount.SetTotalInfo(1, nullptr, MakeTotalRequest(obtkCount, -1));
  wrapper_->Grid->BehaviourOptions.Include(boCountNullValues);  // the count is now kind 12
  ASSERT_EQ(amount.GetTotalInfo(1, nullptr).Kind, obtkTotalCount);
  TXmlDocument doc;
  TXmlNode e = doc.CreateDocumentElement(u"COLUMN");
  e.SetAttribute(u"reportfooter-5", u"MAX;-1");  // a stale value is removed
  wrapper_->SaveXMLSummaries(e, amount);
  EXPECT_EQ(e.GetAttribute(u"reportfooter-0"), u"SUM;Total=#,##0.00;-1");
  EXPECT_EQ(e.GetAttribute(u"reportfooter-1"), u"COUNT;-1");
  EXPECT_FALSE(e.HasAttribute(u"reportfooter-5"));
  EXPECT_FALSE(e.HasAttribute(u"reportfooter-2"));

  amount.SetTotalInfo(0, nullptr, MakeTotalRequest(obtkNone, -1));
  amount.SetTotalInfo(1, nullptr, MakeTotalRequest(obtkNone, -1));
  wrapper_->Grid->BehaviourOptions.Exclude(boCountNullValues);
  wrapper_->ReadSummaries(amount, e);
  EXPECT_EQ(amount.GetTotalInfo(0, nullptr).Kind, obtkSum);
  EXPECT_EQ(amount.GetTotalFormat(obtkSum).Prefix, u"Total=");
  EXPECT_EQ(amount.GetTotalFormat(obtkSum).Format, u"#,##0.00");
  EXPECT_EQ(amount.GetTotalInfo(1, nullptr).Kind, obtkCount);  // the counting-empties kind reads back as a count
}

TEST_F(WrapperSummariesTest, SummaryTextGrammar) {
  struct Case {
    const char16_t* text;
    TobTotalKind kind;
    int32_t key;
    const char16_t* prefix;
    const char16_t* mask;
  } cases[] = {
      {u"SUM", obtkSum, -1, nullptr, nullptr},                  // no ";": key -1, no format
      {u"AVG;;-1", obtkAverage, -1, u"", u""},                  // empty format text
      {u"max;Top=0.0;2", obtkMax, 2, u"Top=", u"0.0"},          // names ignore case; the key
      {u"MIN;#,##0;x", obtkMin, -1, u"", u"#,##0;x"},           // a non-integer tail stays format
  };
  for (const Case& c : cases) {
    TobgColumn& amount = Column("Amount");
    amount.SetTotalInfo(0, nullptr, MakeTotalRequest(obtkNone, -1));
    amount.SetTotalFormat(c.kind, DefaultNumberFormatRec);
    wrapper_->ApplySummaryText(amount, c.text, 0, nullptr);
    const TobTotalRequest r = amount.GetTotalInfo(0, nullptr);
    EXPECT_EQ(r.Kind, c.kind) << WideToUtf8(c.text);
    EXPECT_EQ(r.Level, c.key) << WideToUtf8(c.text);
    if (c.mask) {
      EXPECT_EQ(amount.GetTotalFormat(c.kind).Prefix, c.prefix) << WideToUtf8(c.text);
      EXPECT_EQ(amount.GetTotalFormat(c.kind).Format, c.mask) << WideToUtf8(c.text);
    }
  }
  // Unknown names and NONE change nothing; a slot past the count raises the count.
  TobgColumn& amount = Column("Amount");
  amount.SetTotalInfo(0, nullptr, MakeTotalRequest(obtkSum, -1));
  wrapper_->ApplySummaryText(amount, u"MEDIAN;-1", 0, nullptr);
  wrapper_->ApplySummaryText(amount, u"NONE;-1", 0, nullptr);
  EXPECT_EQ(amount.GetTotalInfo(0, nullptr).Kind, obtkSum);
  wrapper_->ApplySummaryText(amount, u"MAX;-1", 3, nullptr);
  EXPECT_GE(wrapper_->Grid->GetSummaryRowCount(nullptr), 4);
  EXPECT_EQ(amount.GetTotalInfo(3, nullptr).Kind, obtkMax);
}

TEST_F(WrapperSummariesTest, OldSummaryAttributesAndParentSummaries) {
  TXmlDocument doc;
  doc.LoadFromUtf8(R"(<COLUMN Name="Amount" summaryfootertype="1" summaryformatcaption="S=0.0"/>)");
  TobgColumn& amount = Column("Amount");
  wrapper_->ReadOldSummaries(amount, doc.DocumentElement());
  EXPECT_EQ(amount.GetTotalInfo(0, nullptr).Kind, obtkSum);
  EXPECT_EQ(amount.GetTotalFormat(obtkSum).Prefix, u"S=");

  TXmlDocument out;
  TXmlNode root = out.CreateDocumentElement(u"VIEW");
  TXmlNode list = wrapper_->SaveXMLParentSummaries(root);
  std::vector<TXmlNode> items = list.FindChildElements(u"COLUMN");
  ASSERT_EQ(items.size(), 1u);  // only the column that has a summary
  EXPECT_EQ(items[0].GetAttribute(u"Name"), u"Amount");
  EXPECT_EQ(items[0].GetAttribute(u"reportfooter-0"), u"SUM;S=0.0;-1");
}


using WrapperBandsTest = WrapperFiltersTest;

TEST_F(WrapperBandsTest, BandsRoundTripFromTheSecondBand) {
  TobCustomDBGrid& g = *wrapper_->Grid;
  while (g.Bands.Count() < 3) g.AddBand();
  g.Bands.Bar(1)->SetCaption(u"Money & more");
  g.Bands.Bar(1)->SetWidth(120);
  g.Bands.Bar(1)->SetAlignment(0);
  g.Bands.Bar(2)->SetCaption(u"Hidden");
  g.Bands.Bar(2)->SetVisible(false);
  TFont font = g.Bands.Bar(0)->GetFont();
  font.SetSize(15);
  g.Bands.Bar(2)->SetFont(font);

  TXmlDocument doc;
  TXmlNode table = doc.CreateDocumentElement(u"TABLE");
  wrapper_->SaveXMLBands(table, u"");
  wrapper_->SaveXMLBands(table, u"");  // replaces, never adds
  std::vector<TXmlNode> items = table.FindChildElement(u"BANDS").FindChildElements(u"BAND");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].GetAttribute(u"caption"), u"Money & more");
  EXPECT_EQ(items[0].GetAttribute(u"index"), u"1");
  EXPECT_EQ(items[0].GetAttribute(u"width"), u"120");
  EXPECT_EQ(items[0].GetAttribute(u"alignment"), u"0");
  EXPECT_FALSE(items[0].HasAttribute(u"visible"));
  EXPECT_EQ(items[1].GetAttribute(u"visible"), u"0");
  EXPECT_FALSE(items[1].HasAttribute(u"alignment"));  // 2 is the default
  EXPECT_TRUE(items[1].HasAttribute(u"font"));

  // The saved indexes are the positions, read back as identifiers: a grid with only its first
  // band gets the two bands again.
  FieldWrapper* other = CreateWrapper<FieldWrapper>(nullptr, true, window_.get());
  std::unique_ptr<FieldWrapper> keep(other);
  other->DBGrid()->SetDataFileName(Utf8ToWide(path_));
  other->BindReader();
  TobCustomDBGrid& h = *other->Grid;
  while (h.Bands.Count() > 1) h.Bands.Delete(h.Bands.Count() - 1);
  if (h.Bands.Count() == 0) h.AddBand();
  other->LoadXMLBands(items, false);
  ASSERT_EQ(h.Bands.Count(), 3);
  EXPECT_EQ(h.Bands.Bar(1)->Id, 1);
  EXPECT_EQ(h.Bands.Bar(1)->GetCaption(), u"Money & more");
  EXPECT_EQ(h.Bands.Bar(1)->GetWidth(), 120);
  EXPECT_EQ(h.Bands.Bar(1)->Alignment, 0);
  EXPECT_FALSE(h.Bands.Bar(2)->Visible);
  // Read again, the bands are found by their identifiers: nothing is added.
  other->LoadXMLBands(items, false);
  EXPECT_EQ(h.Bands.Count(), 3);
  other->LoadXMLBands(items, true);
  EXPECT_EQ(h.Bands.Bar(2)->GetFont().Size(), 15);
  EXPECT_NE(h.Bands.Bar(1)->GetFont().Size(), 15);
}

TEST_F(WrapperBandsTest, UnknownBandIdsAddBandsWithDefaults) {
  TobCustomDBGrid& g = *wrapper_->Grid;
  if (g.Bands.Count() == 0) g.AddBand();
  const int32_t before = g.Bands.Count();
  TXmlDocument doc;
  doc.LoadFromUtf8(R"(<BANDS><BAND index="40"/><BAND index="41" caption="Wide" width="999999"/></BANDS>)");
  wrapper_->LoadXMLBands(doc.DocumentElement().FindChildElements(u"BAND"), false);
  ASSERT_EQ(g.Bands.Count(), before + 2);
  TobgVerticalBar* first = g.FindBandById(40);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetCaption(), u"Band" + AnsiToWide(IntToStr(before + 1)));
  EXPECT_EQ(first->GetWidth(), 40);
  EXPECT_EQ(first->Alignment, 2);
  TobgVerticalBar* wide = g.FindBandById(41);
  ASSERT_NE(wide, nullptr);
  EXPECT_LE(wide->GetWidth(), wide->GetMaxWidth());  // clamped to the grid's limit
}


using WrapperColumnsTest = WrapperFiltersTest;

TEST_F(WrapperColumnsTest, ColumnPassesGroupInLevelOrderAndTheFirstOfALevelWins) {
  TXmlDocument doc;
  doc.LoadFromUtf8(R"(<COLUMNS>
    <COLUMN Name="city" caption="Town" width="123" alignment="1" grouped="2" sorted="1"/>
    <COLUMN Name="Amount" visible="0" width="0" sorted="1" reportfooter-0="SUM;-1"/>
    <COLUMN Name="First_Name" grouped="1" width="999999"/>
    <COLUMN Name="Amount" grouped="1"/>
    <COLUMN Name="NoSuchField" grouped="3"/>
    <COLUMN caption="nameless"/>
  </COLUMNS>)");
  const TXmlNode columns = doc.DocumentElement();
  TobCustomDBGrid& g = *wrapper_->Grid;
  // As the layout parser runs this pass: while the columns are being defined.
  g.PushState(gsCreatingDefs);
  wrapper_->LoadXMLColumnList(columns, 0);
  g.PopState();
  EXPECT_TRUE(wrapper_->LayoutColumnsRead);
  ASSERT_EQ(wrapper_->GroupOrder.size(), 3u);  // levels 1, 2, 3; the second level 1 does not count
  EXPECT_EQ(wrapper_->GroupOrder[0], std::make_pair(AnsiString("001"), 2));
  EXPECT_EQ(Column("City").Caption, u"Town");  // names ignore case
  EXPECT_EQ(Column("City").GetWidth(), 123);
  EXPECT_EQ(Column("City").Alignment, 1);
  EXPECT_LE(Column("First_Name").GetWidth(), 32767);  // clamped
  EXPECT_EQ(g.GroupCount, 0);

  wrapper_->LoadXMLColumnList(columns, 1);
  ASSERT_EQ(g.GroupCount, 2);
  EXPECT_EQ(g.GetGroupColumns(0), &Column("First_Name"));
  EXPECT_EQ(g.GetGroupColumns(1), &Column("City"));
  EXPECT_FALSE(Column("Amount").Grouped);

  wrapper_->LoadXMLColumnList(columns, 2);
  EXPECT_TRUE(wrapper_->GroupOrder.empty());
  EXPECT_EQ(Column("City").SortOrder, 1);
  EXPECT_EQ(Column("Amount").GetTotalInfo(0, nullptr).Kind, obtkSum);
}

}  // namespace
}  // namespace dozo
