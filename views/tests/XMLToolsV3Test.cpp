#include "XMLToolsV3.h"

#include <gtest/gtest.h>

#include "CrossTabGridTestSupport.h"
#include "DBGridTestHost.h"
#include "DatafileStartup.h"
#include "OBDBData.h"
#include "OBDBGrid.h"
#include "OB_CrossTab.h"
#include "OB_Evaluator.h"
#include "OB_Filter.h"
#include "OB_FunctionLists.h"
#include "OB_FunctionDateTime.h"
#include "RtlDateTime.h"
#include "RtlNumbers.h"
#include "RtlStrings.h"
#include "Util_XML.h"

namespace dozo {
namespace {

using dbgridtest::BindStorage;
using dbgridtest::ColumnByCaption;
using dbgridtest::TDBGridHost;

// A highlight rule on one column that keeps what it was made with.
class TStateRule : public TobgConditionFormat {
 public:
  TStateRule(TobCustomDBGrid* grid, const AnsiString& text, const TFont* font, TColor color, TobCondFormatFlags flags,
             TobFunctionPtr condition, WideString column)
      : TobgConditionFormat(grid, text, font, color, flags, std::move(condition)), column_(std::move(column)) {}
  WideString GetColumnName() const override { return column_; }
  WideString GetCaption() const override { return u"rule"; }
  std::unique_ptr<TobgConditionFormat> Clone() const override {
    return std::make_unique<TStateRule>(Grid(), FormatText, &Font, Color, Flags, Condition ? Condition->Clone() : nullptr,
                                        column_);
  }
  void Evaluate(TobgRow*, TobgCol*, const TobMvPosition&) override {}
  const char* ClassName() const override { return "TStateRule"; }

 private:
  WideString column_;
};

class TDefRule : public TStateRule {
 public:
  TDefRule(TobCustomDBGrid* grid, const AnsiString& text, const TFont* font, TColor color, TobCondFormatFlags flags,
           TobFunctionPtr condition, TobCrossDataDef& def)
      : TStateRule(grid, text, font, color, flags, std::move(condition), AnsiToWide(def.SourceColumn()->FieldName)),
        Def(&def) {}
  TobCrossDataDef* Def;
};

void InstallMakers() {
  StartupDatafileLibrary();
  StartupXMLToolsV3();
  TobStateCondFormatMakers m;
  m.Column = [](TobDBGrid& g, const AnsiString& text, const TFont* font, TColor color, TobCondFormatFlags flags,
                TobFunctionPtr condition, const WideString& column) -> std::unique_ptr<TobgConditionFormat> {
    return std::make_unique<TStateRule>(&g, text, font, color, flags, std::move(condition), column);
  };
  m.DataDef = [](TobCustomCrossTabGrid& g, const AnsiString& text, const TFont* font, TColor color,
                 TobCondFormatFlags flags, TobFunctionPtr condition,
                 TobCrossDataDef& def) -> std::unique_ptr<TobgConditionFormat> {
    return std::make_unique<TDefRule>(&g, text, font, color, flags, std::move(condition), def);
  };
  m.DataDefOf = [](const TobgConditionFormat& f) -> TobCrossDataDef* {
    auto* d = dynamic_cast<const TDefRule*>(&f);
    return d ? d->Def : nullptr;
  };
  SetStateCondFormatMakers(m);
}

TDozoVariant IntValue(int32_t v) {
  TDozoVariant i;
  i.DataType = dzInteger;
  i.IsNull = false;
  i.SetAsInteger(v);
  return i;
}

// Order Date (a day per row), Region, Amount (row % 7).
std::unique_ptr<TobDataStorage> MakeOrders(int32_t rows) {
  auto s = std::make_unique<TobRAMStorage>();
  s->SetFieldType(0, ftDateTime);
  s->SetFieldType(1, ftString);
  s->SetFieldType(2, ftInteger);
  static const char* const kRegions[] = {"West", "North", "South"};
  for (int32_t r = 0; r < rows; ++r) {
    auto rec = std::make_unique<TobDataRecord>(3);
    TDozoVariant d;
    d.DataType = dzDateTime;
    d.IsNull = false;
    d.SetAsDateTime(EncodeDate(2024, 1, 1) + double(r % 4));
    rec->Add(std::make_unique<TobDozoCell>(d));
    rec->Add(TobDozoCell::CreateFromString(kRegions[r % 3]));
    rec->Add(std::make_unique<TobDozoCell>(IntValue(r % 7)));
    s->AddRecord(std::move(rec));
  }
  return s;
}
const std::vector<WideString> kOrderCaptions{u"Order Date", u"Region", u"Amount"};

std::unique_ptr<TXmlDocument> Doc(const std::string& text) {
  auto doc = CreateXmlReader();
  LoadXmlFromString(text, *doc);
  return doc;
}

WideString Saved(TobCustomDBGrid& grid, int32_t options = 3) {
  auto doc = CreateXmlModel(false);
  TXmlNode root = doc->CreateDocumentElement(u"V3-OPTIONS");
  WriteGridState(grid, root, options);
  return root.OuterXml();
}

void Load(TobCustomDBGrid& grid, const WideString& xml) {
  auto doc = CreateXmlReader();
  LoadXmlFromWideString(xml, *doc);
  ReadGridState(grid, doc->DocumentElement());
}

TobFunctionPtr DateIsFirst(TobgColumn& date) {
  return std::make_unique<TobEqual>(TobCellAsDateTime::CreateForColumn(date),
                                    std::make_unique<TobDateTimeConst>(EncodeDate(2024, 1, 1)));
}

// The data grid of the fixture: grouped by Region, groups ordered by the sum of Amount,
// numbering through the whole grid in roman numerals, two rows hidden, one coloured, one
// condition format with a filter over "Order Date".
void MakeDataGridFixture(TobDBGrid& g, bool withState) {
  BindStorage(g, MakeOrders(24), kOrderCaptions);
  TobgColumn* region = ColumnByCaption(g, u"Region");
  g.GroupBy({region});
  if (!withState) return;
  TobgColumn* amount = ColumnByCaption(g, u"Amount");
  ASSERT_TRUE(region->CanSortBy(obtkSum, amount));
  region->SetSortBy(obtkSum, amount);
  g.SetNumberingMode(nmThrough);
  g.SetNumberingStyle(nsRoman);
  g.UniformRowFormat = false;  // one row's own colour
  g.FindRowByName(u"R3")->SetVisible(false);
  g.FindRowByName(u"R5")->SetVisible(false);
  g.FindRowByName(u"R7")->SetColor(0x00FF00);
  TFont font;
  font.SetName(u"Serif");
  font.SetSize(11);
  g.ConditionFormats.Add(std::make_unique<TStateRule>(&g, "0.00", &font, 0x0000FF, CondFlag(cfBackground) | CondFlag(cfFilter),
                                                      DateIsFirst(*ColumnByCaption(g, u"Order Date")),
                                                      ColumnByCaption(g, u"Order Date")->GetName()));
}

TEST(XMLToolsV3, OptionStringsTable) {
  EXPECT_EQ(EncodeShowOptions(TobShowOptions::FromMask(0b101)), u"101000000000");
  EXPECT_EQ(EncodeBehaviourOptions(TobBehaviourOptions::FromMask(1u << 29)).size(), 30u);
  EXPECT_EQ(EncodeBehaviourOptions(TobBehaviourOptions::FromMask(1u << 29)).back(), u'1');
  const struct {
    const char16_t* text;
    uint64_t show, behaviour;
  } cases[] = {
      {u"", 0, 0},
      {u"1", 1, 1},
      {u"0000000000001", 1u << 12, 1u << 12},               // position 12 sets option 12
      {u"00000000000000011", 1u << 15, (1u << 15) | (1u << 16)},  // show options stop at 16
      {u"x1y1", 0b1010, 0b1010},                              // only "1" counts
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeShowOptions(c.text).Mask(), c.show) << std::string(c.text, c.text + 0);
    EXPECT_EQ(DecodeBehaviourOptions(c.text).Mask(), c.behaviour);
  }
  WideString longer(40, u'1');
  EXPECT_EQ(DecodeBehaviourOptions(longer).Mask(), 0xFFFFFFFFu);  // the tail past 32 is ignored
}

TEST(XMLToolsV3, DataGridStateRoundTripsByteForByte) {
  InstallMakers();
  TDBGridHost a, b;
  MakeDataGridFixture(a.Grid(), true);
  MakeDataGridFixture(b.Grid(), false);
  const WideString first = Saved(a.Grid());
  // The fixture's parts, as written.
  EXPECT_NE(first.find(u"<V3_SETTINGS NumberingMode=\"0\" NumberingStyle=\"2\"/>"), WideString::npos) << WideToUtf8(first);
  EXPECT_NE(first.find(u"<V3_COLUMN Name=\"Region\" SortByKind=\"1\" SortByColumn=\"Amount\"/>"), WideString::npos);
  EXPECT_NE(first.find(u"<R3 visible=\"0\"/>"), WideString::npos) << WideToUtf8(first);
  EXPECT_NE(first.find(u"<R7 Color=\"#00FF00\"/>"), WideString::npos);
  EXPECT_NE(first.find(u"Name=\"Order_Date\" DataFormat=\"0.00\" Color=\"#0000FF\""), WideString::npos);
  EXPECT_NE(first.find(u"Id=\"CellAsDateTime\" Column=\"Order Date\""), WideString::npos);

  b.Grid().UniformRowFormat = false;
  Load(b.Grid(), first);
  TobDBGrid& g = b.Grid();
  // Re-sorting the groups keeps every row once.
  int32_t rows = 0;
  for (TobgRow* group : g.Root()->Children) rows += group->AsGrouper()->Children.Count();
  EXPECT_EQ(rows, 24);
  EXPECT_EQ(g.NumberingMode, nmThrough);
  EXPECT_EQ(g.NumberingStyle, nsRoman);
  TobgColumn* region = ColumnByCaption(g, u"Region");
  EXPECT_EQ(region->SortByKind, obtkSum);
  EXPECT_EQ(region->SortByCol, ColumnByCaption(g, u"Amount"));
  EXPECT_FALSE(g.FindRowByName(u"R3")->Visible);
  EXPECT_FALSE(g.FindRowByName(u"R5")->Visible);
  EXPECT_TRUE(g.FindRowByName(u"R4")->Visible);
  EXPECT_EQ(g.FindRowByName(u"R7")->GetColor(), TColor(0x00FF00));
  ASSERT_EQ(g.ConditionFormats.Count(), 1);
  TobgConditionFormat& f = *g.ConditionFormats.GetItem(0);
  EXPECT_EQ(f.Color, TColor(0x0000FF));  // pure red, written blue first
  EXPECT_EQ(f.Flags, CondFlag(cfBackground) | CondFlag(cfFilter));
  EXPECT_EQ(f.Font.Name(), u"Serif");
  ASSERT_NE(f.Condition, nullptr);
  EXPECT_TRUE(f.Condition->IsEqual(DateIsFirst(*ColumnByCaption(g, u"Order Date")).get()));
  EXPECT_EQ(Saved(g), first);
  // The grid's own entry points go through the same writer and reader.
  auto doc = CreateXmlModel(false);
  TXmlNode root = doc->CreateDocumentElement(u"V3-OPTIONS");
  a.Grid().SaveToXML(root, 3);
  EXPECT_EQ(root.OuterXml(), first);
  g.SetNumberingMode(nmPerGroup);
  g.LoadFromXML(root);
  EXPECT_EQ(g.NumberingMode, nmThrough);
  EXPECT_EQ(g.UpdateCount, 0);
}

TEST(XMLToolsV3, NamedFiltersTravelWithTheGridStateThroughTheFileText) {
  InstallMakers();
  TDBGridHost a, b;
  MakeDataGridFixture(a.Grid(), true);
  MakeDataGridFixture(b.Grid(), false);
  TobDBGrid& g = a.Grid();
  // A named filter over the field with a blank in its name.
  auto filter = std::make_unique<TobFilter>(TobCustomDBGrid::NamedFilterKey(g.NewId()));
  TobFilter* named = filter.get();
  named->OnChange = [&g](TobFilter& f) { g.ApplyFilter(nullptr, f); };
  g.NamedFilters.Add(std::move(filter));
  named->SetFunction(std::make_unique<TobNot>(DateIsFirst(*ColumnByCaption(g, u"Order Date"))));
  auto doc = CreateXmlModel(false);
  TXmlNode root = doc->CreateDocumentElement(u"V3-OPTIONS");
  g.SaveToXML(root, 3);
  // The state first, then the filters.
  const std::vector<TXmlNode> children = root.ChildElements();
  ASSERT_FALSE(children.empty());
  EXPECT_EQ(children.back().Name(), u"FILTERS");
  const TXmlNode written = children.back().FindChildElement(u"FILTER");
  ASSERT_TRUE(written);
  EXPECT_EQ(written.GetAttribute(u"FilterId"), IntToStrW(TobCustomDBGrid::FilterKeyOf(nullptr, *named)));
  EXPECT_NE(root.OuterXml().find(u"Column=\"Order Date\""), WideString::npos);

  auto again = Doc(WideToUtf8(root.OuterXml()));
  TobDBGrid& h = b.Grid();
  h.LoadFromXML(again->DocumentElement());
  ASSERT_EQ(h.NamedFilters.Count(), 1);
  EXPECT_EQ(h.NamedFilters.GetItem(0)->Key, named->Key);
  // The same function over the other grid's own column.
  auto xmlOf = [](const TobFunction* f) {
    auto d = CreateXmlModel(false);
    TqelFuncSaver().SaveFunction(d->CreateDocumentElement(u"F"), f);
    return d->DocumentElement().OuterXml();
  };
  EXPECT_EQ(xmlOf(h.NamedFilters.GetItem(0)->Func.get()), xmlOf(named->Func.get()));
  EXPECT_TRUE(h.NamedFilters.GetItem(0)->Func->IsEqual(
      std::make_unique<TobNot>(DateIsFirst(*ColumnByCaption(h, u"Order Date"))).get()));
  // The filter is applied: the same data rows are rejected in both grids.
  for (int32_t r = 0; r < g.DataRows->Count(); ++r) {
    auto* x = dynamic_cast<TobgDataRow*>(g.DataRows->Bar(r));
    auto* y = dynamic_cast<TobgDataRow*>(h.DataRows->Bar(r));
    ASSERT_TRUE(x && y);
    EXPECT_EQ(x->RejectedBy.Find(TobCustomDBGrid::FilterKeyOf(nullptr, *named)),
              y->RejectedBy.Find(TobCustomDBGrid::FilterKeyOf(nullptr, *named)))
        << r;
  }
  EXPECT_EQ(h.UpdateCount, 0);
  // Without named filters a save leaves no FILTERS element, also where one was.
  g.ClearAllFilters();
  g.SaveToXML(root, 3);
  EXPECT_FALSE(root.FindChildElement(u"FILTERS"));
}

TEST(XMLToolsV3, SavingTwiceIntoOneElementWritesEachColumnOnce) {
  InstallMakers();
  TDBGridHost a;
  MakeDataGridFixture(a.Grid(), true);
  auto doc = CreateXmlModel(false);
  TXmlNode root = doc->CreateDocumentElement(u"V3-OPTIONS");
  WriteGridState(a.Grid(), root, 3);
  WriteGridState(a.Grid(), root, 3);
  EXPECT_EQ(root.FindChildElement(u"V3_COLUMNS").FindChildElements(u"V3_COLUMN").size(), 1u);
  EXPECT_EQ(root.FindChildElements(u"V3_ROWS").size(), 1u);
  EXPECT_EQ(root.FindChildElements(u"CONDITION_FORMATS").size(), 1u);
}

TEST(XMLToolsV3, AnUngroupedGridWritesAnEmptyColumnListAndTheRootsBit) {
  InstallMakers();
  TDBGridHost a;
  BindStorage(a.Grid(), MakeOrders(5), kOrderCaptions);
  a.Grid().DataRows->Items(1)->SetVisible(false);
  const WideString xml = Saved(a.Grid());
  EXPECT_NE(xml.find(u"<V3_COLUMNS/>"), WideString::npos) << WideToUtf8(xml);
  EXPECT_TRUE(xml.find(u"ExpandCollapseBits=\"01\"") != WideString::npos ||
              xml.find(u"ExpandCollapseBits=\"00\"") != WideString::npos);
  // Visible rows with default looks write nothing; the hidden one only "visible".
  EXPECT_NE(xml.find(u"<V3_ROWS><R1 visible=\"0\"/></V3_ROWS>"), WideString::npos);
  EXPECT_NE(xml.find(u"<V3_SETTINGS/>"), WideString::npos);
}

TEST(XMLToolsV3, OrderDateSortByAndFilterSurviveSaveAndLoad) {
  InstallMakers();
  TDBGridHost a, b;
  for (TDBGridHost* h : {&a, &b}) {
    BindStorage(h->Grid(), MakeOrders(12), kOrderCaptions);
    h->Grid().GroupBy({ColumnByCaption(h->Grid(), u"Order Date")});
  }
  TobgColumn* date = ColumnByCaption(a.Grid(), u"Order Date");
  date->SetSortBy(obtkCount, ColumnByCaption(a.Grid(), u"Amount"));
  a.Grid().ConditionFormats.Add(std::make_unique<TStateRule>(&a.Grid(), "", nullptr, 0, CondFlag(cfFilter),
                                                             DateIsFirst(*date), date->GetName()));
  const WideString xml = Saved(a.Grid());
  EXPECT_NE(xml.find(u"Name=\"Order_Date\" SortByKind=\"4\""), WideString::npos) << WideToUtf8(xml);
  Load(b.Grid(), xml);
  TobgColumn* loaded = ColumnByCaption(b.Grid(), u"Order Date");
  EXPECT_EQ(loaded->SortByKind, obtkCount);
  EXPECT_EQ(loaded->SortByCol, ColumnByCaption(b.Grid(), u"Amount"));
  ASSERT_EQ(b.Grid().ConditionFormats.Count(), 1);
  EXPECT_TRUE(b.Grid().ConditionFormats.GetItem(0)->Condition->IsEqual(DateIsFirst(*loaded).get()));
  // The filter tree alone, as the filters element keeps it.
  auto model = FunctionToXmlModel(DateIsFirst(*date).get());
  EXPECT_TRUE(FunctionFromXmlModel(*model, b.Grid())->IsEqual(DateIsFirst(*loaded).get()));
}

TEST(XMLToolsV3, HandWrittenStateReadsToTheExpectedState) {
  InstallMakers();
  TDBGridHost a;
  TobDBGrid& g = a.Grid();
  BindStorage(g, MakeOrders(12), kOrderCaptions);
  g.GroupBy({ColumnByCaption(g, u"Region")});
  // Lower-case names, a row that does not exist, a colour by name, an unknown column.
  Load(g, uR"(<v3-options>
      <v3_settings numberingmode="2" numberingstyle="3"/>
      <v3_columns><v3_column name="region" sortbykind="6" sortbycolumn="AMOUNT"/>
                  <v3_column name="Nothing" sortbykind="1"/></v3_columns>
      <v3_rows><R2 visible="0"/><R99 visible="0"/><R4 color="red" TopNVisible="-1"/></v3_rows>
      <condition_formats>
        <cond_format name="Amount" dataformat="" color="#FF0000" bkgroung="-1" fontname="0" fontsize="0"
          fontcolor="0" fontstyle="0" fonteffects="0" format="True" filter="0">
          <function id="Equal"><arg index="0" id="CellAsInteger" column="amount"/>
            <arg index="1" id="IntegerConst" Value="3"/></function>
        </cond_format>
        <cond_format name="NoSuchColumn" bkgroung="-1" fontname="0" fontsize="0" fontcolor="0" fontstyle="0"
          fonteffects="0" format="0" filter="0"/>
      </condition_formats></v3-options>)");
  EXPECT_EQ(g.NumberingMode, nmMultiLevel);
  EXPECT_EQ(g.NumberingStyle, nsLetters);
  TobgColumn* region = ColumnByCaption(g, u"Region");
  EXPECT_EQ(region->SortByKind, obtkAverage);
  EXPECT_EQ(region->SortByCol, ColumnByCaption(g, u"Amount"));
  EXPECT_FALSE(g.FindRowByName(u"R2")->Visible);
  EXPECT_EQ(g.FindRowByName(u"R4")->GetColor(), TColor(0x0000FF));
  EXPECT_TRUE(g.FindRowByName(u"R4")->AsDataRow()->HiddenByTopN);
  ASSERT_EQ(g.ConditionFormats.Count(), 1);
  const TobgConditionFormat& f = *g.ConditionFormats.GetItem(0);
  EXPECT_EQ(f.Color, TColor(0xFF0000));  // blue: the platform's order
  EXPECT_EQ(f.Flags, CondFlag(cfBackground) | CondFlag(cfFormat));
  EXPECT_EQ(f.Condition->GetFormulaText(), u"'Amount' == 3");
}

TEST(XMLToolsV3, FailurePolicy) {
  InstallMakers();
  TDBGridHost a;
  TobDBGrid& g = a.Grid();
  BindStorage(g, MakeOrders(6), kOrderCaptions);
  const std::string flags = R"( BkGroung="-1" FontName="0" FontSize="0" FontColor="0" FontStyle="0" FontEffects="0" Format="0")";
  // A flag that is not a Boolean ends the read; the bracket is closed.
  try {
    Load(g, Utf8ToWide("<V3-OPTIONS><CONDITION_FORMATS><COND_FORMAT Name=\"Amount\"" + flags +
                       " Filter=\"maybe\"/></CONDITION_FORMATS></V3-OPTIONS>"));
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'maybe' is not a valid boolean value");
  }
  EXPECT_EQ(g.UpdateCount, 0);
  // A missing flag too.
  EXPECT_THROW(Load(g, Utf8ToWide("<V3-OPTIONS><CONDITION_FORMATS><COND_FORMAT Name=\"Amount\"" + flags +
                                  "/></CONDITION_FORMATS></V3-OPTIONS>")),
               EConvertError);
  // A function that does not load becomes the constant false; one that is not Boolean is skipped.
  Load(g, Utf8ToWide("<V3-OPTIONS><CONDITION_FORMATS><COND_FORMAT Name=\"Amount\"" + flags +
                     " Filter=\"0\"><FUNCTION Id=\"CellAsInteger\" Column=\"Nowhere\"/></COND_FORMAT>"
                     "<COND_FORMAT Name=\"Amount\"" + flags + " Filter=\"0\"><FUNCTION Id=\"IntegerConst\" Value=\"1\"/>"
                     "</COND_FORMAT></CONDITION_FORMATS></V3-OPTIONS>"));
  ASSERT_EQ(g.ConditionFormats.Count(), 1);
  EXPECT_TRUE(g.ConditionFormats.GetItem(0)->Condition->IsEqual(std::make_unique<TobBooleanConst>(false).get()));
  // A node without condition formats leaves none.
  Load(g, u"<V3-OPTIONS/>");
  EXPECT_EQ(g.ConditionFormats.Count(), 0);
  // Numbering: not a number raises, an unknown value keeps the current one.
  g.SetNumberingMode(nmPerGroup);
  EXPECT_THROW(Load(g, u"<V3-OPTIONS><V3_SETTINGS NumberingMode=\"abc\"/></V3-OPTIONS>"), EConvertError);
  Load(g, u"<V3-OPTIONS><V3_SETTINGS NumberingMode=\"9\" NumberingStyle=\"-4\"/></V3-OPTIONS>");
  EXPECT_EQ(g.NumberingMode, nmPerGroup);
  EXPECT_EQ(g.NumberingStyle, nsArabic);
  EXPECT_EQ(g.UpdateCount, 0);
}

TEST(XMLToolsV3, FunctionTreesBindByFieldNameThenCaption) {
  InstallMakers();
  TDBGridHost a;
  TobDBGrid& g = a.Grid();
  BindStorage(g, MakeOrders(6), kOrderCaptions);
  TobgColumn* amount = ColumnByCaption(g, u"Amount");
  amount->SetCaption(u"Sum of sales");
  auto saveLoad = [&](const TobFunction& f) {
    auto model = FunctionToXmlModel(&f);
    return FunctionFromXmlModel(*model, g);
  };
  // A cell reference is written as its reference only.
  auto cell = TobCellAsInteger::CreateForColumn(*amount);
  auto model = FunctionToXmlModel(cell.get());
  EXPECT_EQ(model->DocumentElement().OuterXml(), u"<FUNCTION Id=\"CellAsInteger\" Column=\"Amount\"/>");
  EXPECT_TRUE(saveLoad(*cell)->IsEqual(cell.get()));
  auto text = TobCellAsString::Create(*amount);
  EXPECT_TRUE(saveLoad(*text)->IsEqual(text.get()));
  auto percent = TobPercentage::Create(*amount, ColumnByCaption(g, u"Region"));
  EXPECT_EQ(FunctionToXmlModel(percent.get())->DocumentElement().OuterXml(),
            u"<FUNCTION Id=\"Percentage\" Column=\"Amount\" MasterColumn=\"Region\"/>");
  EXPECT_TRUE(saveLoad(*percent)->IsEqual(percent.get()));
  // By caption when no field has the name; a column that is not there is refused.
  auto byCaption = Doc(R"(<F Id="CellAsInteger" Column="sum of SALES"/>)");
  EXPECT_TRUE(LoadGridFunction(byCaption->DocumentElement(), g)->IsEqual(cell.get()));
  for (const char* bad : {R"(<F Id="CellAsInteger" Column="Nowhere"/>)", R"(<F Id="Percentage" Column="Nowhere"/>)"}) {
    try {
      LoadGridFunction(Doc(bad)->DocumentElement(), g);
      FAIL() << bad;
    } catch (const EBadFunction& e) {
      EXPECT_EQ(e.Message(), u"Incorrect column reference in function");
    }
  }
}

TEST(XMLToolsV3, FirstTruthListsCheckTheirArguments) {
  InstallMakers();
  TDBGridHost a;
  BindStorage(a.Grid(), MakeOrders(3), kOrderCaptions);
  const struct {
    const char* xml;
    const char16_t* error;
  } cases[] = {
      {R"(<F Id="IndexOfFirstTruth"><ARG Index="1" Id="BooleanConst" Value="1"/><ARG Index="0" Id="BooleanConst" Value="0"/></F>)",
       nullptr},
      {R"(<F Id="IndexOfFirstTruth"><ARG Index="0" Id="BooleanConst"/><ARG Index="0" Id="BooleanConst"/></F>)",
       u"Incorrect argument 1 of function IndexOfFirstTruth"},
      {R"(<F Id="IndexOfFirstTruth"><ARG Index="2" Id="BooleanConst"/></F>)",
       u"Incorrect argument 0 of function IndexOfFirstTruth"},
      {R"(<F Id="IndexOfFirstTruth"><ARG Index="x" Id="BooleanConst"/></F>)",
       u"Incorrect argument 0 of function IndexOfFirstTruth"},
  };
  for (const auto& c : cases) {
    try {
      TobFunctionPtr f = LoadGridFunction(Doc(c.xml)->DocumentElement(), a.Grid());
      EXPECT_EQ(c.error, nullptr) << c.xml;
      EXPECT_EQ(f->AsInteger(), 1);  // the second condition (index 1) is the first true one
    } catch (const EBadFunction& e) {
      ASSERT_NE(c.error, nullptr) << c.xml;
      EXPECT_EQ(e.Message(), c.error);
    }
  }
  // Lists nested past the bound are refused by name, not by the stack.
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += R"(<ARG Index="0" Id="IndexOfFirstTruth">)";
  std::string closing;
  for (int i = 0; i < 200; ++i) closing += "</ARG>";
  EXPECT_THROW(LoadGridFunction(Doc(R"(<F Id="IndexOfFirstTruth">)" + deep + closing + "</F>")->DocumentElement(), a.Grid()),
               EBadFunction);
}

// ---- the cross-tab ---------------------------------------------------------------------------------

const std::vector<std::string> kPivotFields{"Region:text", "Product:text", "Amount:int"};
std::vector<std::vector<test::TCellValue>> PivotRows() {
  std::vector<std::vector<test::TCellValue>> rows;
  const char* regions[] = {"North", "South", "West"};
  const char* products[] = {"Figs", "Pears"};
  for (int i = 0; i < 12; ++i) rows.push_back({std::string(regions[i % 3]), std::string(products[i % 2]), i});
  return rows;
}

TobCustomCrossTabGrid& OpenPivot(test::TPivotHost& host) {
  TobCrossTabGrid& p = host.Open(kPivotFields, PivotRows());
  p.SetDesign({"Region"}, {"Product"});
  p.DefineData("Amount", obtkSum, 0, 0, 0);
  return p;
}

TEST(XMLToolsV3, CrossTabStateRoundTripsByteForByte) {
  InstallMakers();
  test::TPivotHost a, b;
  TobCustomCrossTabGrid& p = OpenPivot(a);
  TobCustomCrossTabGrid& q = OpenPivot(b);
  TctSideHead* side = p.SideHeads[0];
  side->SetAlignment(2);
  side->SetColor(0x0000FF);
  side->SetSortOrder(1);
  TobFormatRec rec = side->Format;
  rec.Format = u"@";
  side->SetFormat(rec);
  p.SetColumnFilter("Region", std::make_unique<TobNotEqual>(TobCellAsString::Create(*p.FindSourceColumn("Region")),
                                                            std::make_unique<TobStringConst>("West")));
  TobCrossDataDef& def = *p.DataDefs[0];
  TobFormatRec defRec = def.Format;
  defRec.Format = u"0.0";
  def.SetFormat(defRec);
  def.SetColor(0x00FFFF);
  std::vector<TctGenericColumn*> cols = p.DataColumns();
  ASSERT_FALSE(cols.empty());
  cols[0]->SetColor(0xFF00FF);
  ASSERT_GT(p.PivotRows.Count(), 1);
  p.SetCellColor(p.PivotRows.Bar(0), cols[0], 0x123456);
  p.ConditionFormats.Add(std::make_unique<TDefRule>(&p, "", nullptr, 0x0000FF, CondFlag(cfBackground),
                                                    std::make_unique<TobBooleanConst>(true), def));
  const WideString first = Saved(p);
  EXPECT_NE(first.find(u"<V3_COLUMN Name=\"Region\" DataFormat=\"@\" Alignment=\"2\" Color=\"#FF0000\" Ascending=\"0\">"),
            WideString::npos)
      << WideToUtf8(first);
  EXPECT_NE(first.find(u"<FILTER Id=\"NotEqual\">"), WideString::npos);
  EXPECT_NE(first.find(u"DefIndex=\"0\""), WideString::npos);
  EXPECT_NE(first.find(u"<V3_CELLS>"), WideString::npos);
  Load(q, first);
  EXPECT_EQ(q.SideHeads[0]->Alignment, 2);
  EXPECT_EQ(q.SideHeads[0]->GetColor(), TColor(0x0000FF));
  EXPECT_EQ(q.SideHeads[0]->SortOrder, 1);
  EXPECT_EQ(q.DataDefs[0]->Format.Format, u"0.0");
  ASSERT_NE(q.GetColumnFilter(*q.SideHeads[0]), nullptr);
  EXPECT_NE(q.GetColumnFilter(*q.SideHeads[0])->Func, nullptr);
  ASSERT_EQ(q.ConditionFormats.Count(), 1);
  EXPECT_EQ(static_cast<TDefRule*>(q.ConditionFormats.GetItem(0))->Def, q.DataDefs[0]);
  EXPECT_EQ(q.GetCellOwnColor(q.PivotRows.Bar(0), q.DataColumns()[0]), TColor(0x123456));
  EXPECT_EQ(Saved(q), first);
  // Without bit 1 no cells are written.
  EXPECT_EQ(Saved(q, 1).find(u"V3_CELLS"), WideString::npos);
}

TEST(XMLToolsV3, CrossTabExpansionTakesTheFlagsReadAndKeepsTheRest) {
  InstallMakers();
  test::TPivotHost a;
  TobCustomCrossTabGrid& p = OpenPivot(a);
  p.ExpandAll();
  const int32_t n = p.GetRowExpansion().BitCount();
  ASSERT_GT(n, 0);
  Load(p, u"<V3-OPTIONS><SIDEHEADS ExpandCollapseBits=\"00\"/></V3-OPTIONS>");
  for (int32_t i = 0; i < std::min(n, 8); ++i) EXPECT_FALSE(p.GetRowExpansion().GetBit(i)) << i;
  p.ExpandAll();
  // A text far longer than the nodes is bounded by them.
  Load(p, u"<V3-OPTIONS><SIDEHEADS ExpandCollapseBits=\"" + WideString(4000, u'0') + u"\"/></V3-OPTIONS>");
  EXPECT_EQ(p.GetRowExpansion().BitCount(), n);
}

TEST(XMLToolsV3, ColumnTagsNeverStartWithADigit) {
  InstallMakers();
  test::TPivotHost a, b;
  std::vector<std::vector<test::TCellValue>> rows;
  for (int i = 0; i < 6; ++i) rows.push_back({std::string(i % 2 ? "North" : "South"), std::string(i % 3 ? "2019" : "2020"), i});
  for (test::TPivotHost* h : {&a, &b}) {
    TobCrossTabGrid& p = h->Open(kPivotFields, rows);
    p.SetDesign({"Region"}, {"Product"});
    p.DefineData("Amount", obtkSum, 0, 0, 0);
  }
  TobCustomCrossTabGrid& p = a.Grid();
  TctGenericColumn* year = nullptr;
  for (TctGenericColumn* c : p.DataColumns())
    if (c->GetName().find(u"2019") != WideString::npos) year = c;
  ASSERT_NE(year, nullptr);
  year->SetColor(0x00FF00);
  p.SetCellColor(p.PivotRows.Bar(0), year, 0x0000FF);
  const WideString xml = Saved(p);
  auto parsed = Doc(WideToUtf8(xml));
  const TXmlNode columns = parsed->DocumentElement().FindChildElement(u"V3_COLUMNS");
  ASSERT_FALSE(columns.ChildElements().empty()) << WideToUtf8(xml);
  for (const TXmlNode& e : columns.ChildElements()) EXPECT_EQ(e.Name()[0], u'_') << WideToUtf8(e.Name());
  Load(b.Grid(), xml);  // parses again
  TctGenericColumn* loaded = nullptr;
  for (TctGenericColumn* c : b.Grid().DataColumns())
    if (c->GetName() == year->GetName()) loaded = c;
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetColor(), TColor(0x00FF00));
  EXPECT_EQ(b.Grid().GetCellOwnColor(b.Grid().PivotRows.Bar(0), loaded), TColor(0x0000FF));
}

}  // namespace
}  // namespace dozo
