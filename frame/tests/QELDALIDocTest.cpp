#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "DbMemDataSet.h"
#include "OBDBGrid.h"
#include "OB_Wrapper.h"
#include "QELDALIDoc.h"
#include "RtlFormatSettings.h"
#include "RtlServices.h"
#include "RtlTempFolder.h"
#include "SRF_Writer.h"
#include "UiApplication.h"
#include "ViewLinker.h"

using namespace dozo;
namespace fs = std::filesystem;

namespace {

constexpr TobProgressKinds Kinds(std::initializer_list<int> kinds) {
  TobProgressKinds set = 0;
  for (int k : kinds) set |= RowKindBit(k);
  return set;
}

TEST(DALIProgressText, JoinsTheRunningKindsInKindOrder) {
  struct TCase {
    TobProgressKinds running;
    const char16_t* text;
  } cases[] = {
      {Kinds({1, 2}), u"Processing (Indexing, Vertical sizing)"},
      {Kinds({2, 1}), u"Processing (Indexing, Vertical sizing)"},
      {Kinds({}), u"Processing"},
      {Kinds({5}), u"Processing"},
      {Kinds({0}), u"Processing (Creating row index)"},
      {Kinds({4, 3, 8, 10}), u"Processing (Horizontal sizing, Column slicing)"},
      {Kinds({0, 1, 2, 3, 4}),
       u"Processing (Creating row index, Indexing, Vertical sizing, Horizontal sizing, Column slicing)"},
  };
  for (const TCase& c : cases) EXPECT_EQ(DALIProgressText(c.running), c.text) << WideToUtf8(c.text);
  EXPECT_EQ(DALIProgressKindsText(Kinds({5, 6, 7})), u"");
}

TEST(DALIFieldComponentName, ReplacesCharactersOutsideLettersAndDigits) {
  struct TCase {
    const char* field;
    const char* name;
  } cases[] = {
      {"Amount", "LocalTableAmount"},
      {"First Name", "LocalTableFirst_Name"},
      {"$ID", "LocalTable_ID"},
      {"Sales-2024", "LocalTableSales_2024"},
      // "[", "^", "_" and "`" lie inside 65-122 and stay.
      {"a[b]^_`z", "LocalTablea[b]^_`z"},
      {"x{y}|~", "LocalTablex_y___"},
      {"Stra\xDF" "e", "LocalTableStra_e"},  // a 1252 letter outside the range
      {"", "LocalTable"},
  };
  for (const TCase& c : cases) EXPECT_EQ(DALIFieldComponentName("LocalTable", c.field), c.name) << c.field;
}

TEST(DALIFieldComponentName, RecordIdAndPlaceholder) {
  EXPECT_TRUE(IsDALIRecIdField("RECID"));
  EXPECT_TRUE(IsDALIRecIdField("RecId"));
  EXPECT_TRUE(IsDALIRecIdField("recid"));
  EXPECT_FALSE(IsDALIRecIdField("RecIds"));
  EXPECT_FALSE(IsDALIRecIdField("$ID"));
  EXPECT_TRUE(IsDALILayoutPlaceholder(u"/data/LayoutSrc-??"));
  EXPECT_TRUE(IsDALILayoutPlaceholder(u"LayoutSrc-??.obwl"));
  EXPECT_FALSE(IsDALILayoutPlaceholder(u"/data/LayoutSrc-1.obwl"));
  EXPECT_FALSE(IsDALILayoutPlaceholder(u""));
}

}  // namespace

namespace {

// The frame's side as a recording double: names resolve through a table, progress is logged.
struct TRecordingDataFrame : IDocumentFrame, IDataDocumentFrame {
  int mode = 4;
  std::map<WideString, WideString> names;       // ResolveName: name -> result ("" none)
  std::map<WideString, WideString> linked;      // ResolveLinkedFile: name -> result; absent: itself if it exists
  std::vector<WideString> asked, status, starts;
  std::vector<WideString> own;
  int ends = 0, pumps = 0;
  int FileSystemMode() const override { return mode; }
  WideString ResolveName(const WideString& name) override {
    asked.push_back(name);
    const auto it = names.find(name);
    return it == names.end() ? WideString() : it->second;
  }
  WideString ResolveLinkedFile(const WideString& name) override {
    const auto it = linked.find(name);
    if (it != linked.end()) return it->second;
    return !name.empty() && fs::exists(WideToUtf8(name)) ? name : WideString();
  }
  void ShowStatusText(const WideString& text) override { status.push_back(text); }
  void ProgressStart(const WideString& text) override { starts.push_back(text); }
  void ProgressEnd() override { ++ends; }
  void PumpMessages() override { ++pumps; }
  bool IsOwnTemporary(const WideString& file) const override {
    return std::find(own.begin(), own.end(), file) != own.end();
  }
};

// A parser that records what it was asked to load.
struct TRecordingParser : TCustomLayoutParser {
  std::vector<std::pair<std::string, bool>>* log;
  explicit TRecordingParser(std::vector<std::pair<std::string, bool>>* l) : log(l) {}
  bool LoadFromFile() override {
    log->emplace_back(FileName, DeleteFileAfter);
    return true;
  }
};

class DALIGrid : public ::testing::Test {
 protected:
  fs::path root = fs::temp_directory_path() / ("dozo-daligrid-" + std::to_string(::getpid()));
  TRecordingDataFrame frame;
  std::unique_ptr<TComponent> owner;
  std::unique_ptr<TDALIGrid> doc;
  std::vector<std::pair<std::string, bool>> layouts;

  void SetUp() override {
    fs::remove_all(root);
    fs::create_directories(root / "tmp");
    OverridePrivateTempBase((root / "tmp").string());
    EnsureUiApplication();
    owner = std::make_unique<TComponent>();
    doc = CreateDocument<TDALIGrid>(owner.get(), 4, &frame);
    doc->OnCreateLayoutParser = [this](TCustomDoc&, std::unique_ptr<TCustomLayoutParser>& p) {
      p = std::make_unique<TRecordingParser>(&layouts);
    };
  }
  void TearDown() override {
    doc.reset();
    owner.reset();
    OverridePrivateTempBase("");
    fs::remove_all(root);
  }
  // A data file: the fields given (name, type), rows rows, the header's layout source.
  std::string Write(const std::string& name, const WideString& layoutSource = {}, int rows = 3,
                    std::vector<std::pair<std::string, uint8_t>> fields = {{"$ID", dzInteger}, {"City", dzWideString}}) {
    const std::string path = (root / name).string();
    auto w = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf16LE);
    for (const auto& [n, t] : fields) w->AddFieldDef(n, t);
    TobFileInfo info;
    info.LayoutSrc = layoutSource;
    w->SetFileInfo(info);
    w->WriteHeader();
    for (int r = 0; r < rows; ++r) {
      for (const auto& [n, t] : fields) {
        if (t == dzInteger) w->AddInteger(r + 1);
        else if (t == dzCurrency) w->AddCurrency("EUR", 10.5 * (r + 1));
        else if (t == dzFloat) w->AddFloat(r + 0.25);
        else w->AddWideString(u"row " + W(std::to_string(r)));
      }
      w->PostRecord();
    }
    w->Close();
    return path;
  }
  TobDBGrid& Grid() { return *doc->MainGrid(); }
};

TEST_F(DALIGrid, LoadDataReadsTheFileAndMakesTheColumns) {
  const std::string file = Write("sales.dozo", {}, 5);
  ASSERT_TRUE(doc->LoadData(Utf8ToWide(file)));
  EXPECT_EQ(doc->RowCount, 5);
  EXPECT_NE(Grid().FindColumnByFieldName("$ID"), nullptr);
  EXPECT_NE(Grid().FindColumnByFieldName("City"), nullptr);
  ASSERT_NE(Grid().DataRows, nullptr);
  EXPECT_EQ(Grid().DataRows->Count(), 5);
  EXPECT_EQ(Grid().State, gsNormal);
  EXPECT_TRUE(Grid().StateStack.empty());
  // The handlers were the document's only while the columns were made.
  EXPECT_FALSE(Grid().OnProgressStart);
  EXPECT_FALSE(Grid().OnProgress);
  EXPECT_FALSE(Grid().OnProgressEnd);
  ASSERT_FALSE(frame.status.empty());
  EXPECT_EQ(frame.status.front(), u"Processing data... ");
  EXPECT_EQ(frame.starts.size(), static_cast<size_t>(frame.ends));
  EXPECT_TRUE(doc->ProgressText.empty());
  EXPECT_TRUE(doc->IsGridDocument());
  // No header layout and not in a package: nothing was looked for.
  EXPECT_TRUE(frame.asked.empty());
  EXPECT_TRUE(layouts.empty());
}

TEST_F(DALIGrid, ProgressHandlersComposeTheTextAndReportEveryFiftieth) {
  const std::string file = Write("p.dozo");
  ASSERT_TRUE(doc->LoadData(Utf8ToWide(file)));
  frame.starts.clear();
  frame.status.clear();
  Grid().RunningProgress = RowKindBit(1) | RowKindBit(2);
  doc->ProgressStart(Grid(), u"Loading", 100, 0);
  ASSERT_EQ(frame.starts.size(), 1u);
  EXPECT_EQ(frame.starts[0], u"Processing (Indexing, Vertical sizing) Loading");
  EXPECT_EQ(doc->ProgressText, u"Processing (Indexing, Vertical sizing)");
  for (int p : {1, 49, 50, 51, 100, 149}) doc->Progress(Grid(), p);
  EXPECT_EQ(frame.status, (std::vector<WideString>{doc->ProgressText, doc->ProgressText}));
  const int ends = frame.ends;
  doc->ProgressEnd(Grid(), false);
  EXPECT_TRUE(doc->ProgressText.empty());
  EXPECT_EQ(frame.ends, ends + 1);
  Grid().RunningProgress = RowKindBit(5);
  doc->ProgressStart(Grid(), u"", 10, 0);
  EXPECT_EQ(frame.starts.back(), u"Processing ");
  Grid().RunningProgress = 0;
}

TEST_F(DALIGrid, CancelAbortsAtTheNextProgressEventSilently) {
  const std::string file = Write("c.dozo");
  ASSERT_TRUE(doc->LoadData(Utf8ToWide(file)));
  doc->Cancel = true;
  frame.starts.clear();
  EXPECT_THROW(doc->ProgressStart(Grid(), u"x", 1, 0), EAbort);
  EXPECT_EQ(frame.starts.size(), 1u);  // the frame heard of the start first
  EXPECT_THROW(doc->Progress(Grid(), 7), EAbort);
  // The end report runs inside the grid's clean-up: it never raises, the next event does.
  const int ends = frame.ends;
  EXPECT_NO_THROW(doc->ProgressEnd(Grid(), false));
  EXPECT_EQ(frame.ends, ends + 1);
  EXPECT_TRUE(doc->ProgressText.empty());
  EXPECT_THROW(doc->ProgressStart(Grid(), u"y", 1, 0), EAbort);
}

TEST_F(DALIGrid, ACancelledLoadEndsWithTheHandlersRemovedAndTheStateLeft) {
  const std::string file = Write("c2.dozo", {}, 4);
  doc->Cancel = true;
  EXPECT_THROW(doc->LoadData(Utf8ToWide(file)), EAbort);
  EXPECT_FALSE(Grid().OnProgressStart);
  EXPECT_FALSE(Grid().OnProgress);
  EXPECT_FALSE(Grid().OnProgressEnd);
  EXPECT_TRUE(Grid().StateStack.empty());
  // Handlers the grid had before come back.
  int outside = 0;
  Grid().OnProgressEnd = [&](TobCustomDBGrid&, bool) { ++outside; };
  doc->Cancel = false;
  ASSERT_TRUE(doc->LoadData(Utf8ToWide(Write("c3.dozo"))));
  ASSERT_TRUE(Grid().OnProgressEnd);
  const int before = outside;  // the reader's own reports outside the bracket reached it too
  Grid().OnProgressEnd(Grid(), false);
  EXPECT_EQ(outside, before + 1);
}

TEST_F(DALIGrid, AMissingFileRaisesTheReadersError) {
  EXPECT_ANY_THROW(doc->LoadData(Utf8ToWide((root / "absent.dozo").string())));
  EXPECT_TRUE(Grid().StateStack.empty());
}

TEST_F(DALIGrid, HeaderLayoutsByTheTable) {
  const std::string layoutFile = (root / "sales.obwl").string();
  std::ofstream(layoutFile) << "<LAYOUT/>";
  const std::string ownTmp = (root / "~OBW1.TMP").string();
  std::ofstream(ownTmp) << "<LAYOUT/>";
  const std::string userTmp = (root / "mine.tmp").string();
  std::ofstream(userTmp) << "<LAYOUT/>";
  const std::string extracted = (root / "~OBD7.TMP").string();
  struct TCase {
    const char* what;
    WideString header;
    int mode;
    std::map<WideString, WideString> names;
    std::vector<WideString> asked;
    std::string loaded;  // "" none
    bool temporary;
    WideString layoutFileName;
  } cases[] = {
      {"placeholder: no layout, no fallback", u"LayoutSrc-??", 2, {{u"layout.obwl", Utf8ToWide(extracted)}}, {}, "",
       false, u""},
      {"placeholder as the resolver gives it", u"sales", 4, {{u"sales", u"/x/LayoutSrc-??"}}, {u"sales"}, "", false,
       u""},
      {"empty in package mode: layout.obwl", u"", 2, {{u"layout.obwl", Utf8ToWide(extracted)}}, {u"layout.obwl"},
       extracted, true, Utf8ToWide(extracted)},
      {"empty outside a package: nothing", u"", 4, {{u"layout.obwl", Utf8ToWide(extracted)}}, {}, "", false, u""},
      {"unresolvable: cleared", u"gone.obwl", 4, {}, {u"gone.obwl"}, "", false, u""},
      {"a layout beside the data", u"sales.obwl", 4, {{u"sales.obwl", Utf8ToWide(layoutFile)}}, {u"sales.obwl"},
       layoutFile, false, Utf8ToWide(layoutFile)},
      {"the program's temporary is deleted", u"http://h/l", 4, {{u"http://h/l", Utf8ToWide(ownTmp)}},
       {u"http://h/l"}, ownTmp, true, Utf8ToWide(ownTmp)},
      {"a user's .tmp stays", u"mine.tmp", 4, {{u"mine.tmp", Utf8ToWide(userTmp)}}, {u"mine.tmp"}, userTmp, false,
       Utf8ToWide(userTmp)},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(extracted) << "<LAYOUT/>";
    frame.mode = c.mode;
    frame.names = c.names;
    frame.asked.clear();
    frame.own = {Utf8ToWide(ownTmp), Utf8ToWide(extracted)};
    layouts.clear();
    doc->LayoutFileName.clear();
    ASSERT_TRUE(doc->LoadData(Utf8ToWide(Write("h" + std::to_string(++n) + ".dozo", c.header))));
    EXPECT_EQ(frame.asked, c.asked);
    if (c.loaded.empty()) {
      EXPECT_TRUE(layouts.empty());
    } else {
      ASSERT_EQ(layouts.size(), 1u);
      EXPECT_EQ(layouts[0].first, c.loaded);
      EXPECT_EQ(layouts[0].second, c.temporary);
    }
    EXPECT_EQ(doc->LayoutFileName, c.layoutFileName);
  }
}

TEST_F(DALIGrid, TheDetailGridReadsTheLinksDetailFile) {
  const std::string master = Write("gridquery.dozo", {}, 3);
  const std::string detail =
      Write("detail-extracted.dozo", {}, 7, {{"OrderID", dzInteger}, {"Item", dzWideString}});
  ASSERT_TRUE(doc->LoadData(Utf8ToWide(master)));
  doc->SetupMasterDetail();
  ASSERT_NE(doc->ReportWrapper->DetailWrapper, nullptr);
  TXmlDocument xml;
  xml.LoadFromUtf8("<LINKING_INFO><LINKED_VIEWS Master=\"gridquery\" Detail=\"detail\"/></LINKING_INFO>");
  doc->Linker->Load(xml.DocumentElement());
  ASSERT_EQ(doc->Linker->Links.size(), 1u);
  frame.mode = 2;
  frame.names = {{u"detail.dozo", Utf8ToWide(detail)}};
  doc->LoadDetail(0);
  EXPECT_EQ(frame.asked, std::vector<WideString>{u"detail.dozo"});
  const TobMDViewLink& link = *doc->Linker->Links[0];
  EXPECT_EQ(link.Master, Utf8ToWide(master));
  EXPECT_EQ(link.Detail, Utf8ToWide(detail));
  TobDBGrid* dg = doc->ReportWrapper->DetailWrapper->DBGrid();
  ASSERT_NE(dg, nullptr);
  ASSERT_NE(dg->Reader(), nullptr);
  EXPECT_EQ(dg->Reader()->FileName(), Utf8ToWide(detail));
  EXPECT_NE(dg->FindColumnByFieldName("Item"), nullptr);
  EXPECT_EQ(dg->DataRows->Count(), 7);
  // A link index out of range does nothing; a detail that cannot be had is an error.
  doc->LoadDetail(3);
  frame.names.clear();
  EXPECT_THROW(doc->LoadDetail(0), Exception);
}

TEST_F(DALIGrid, ChartDataFieldsFollowTheReaderWithoutItsRecordId) {
  const std::string file = Write("chart.dozo", {}, 2,
                                 {{"RecId", dzInteger}, {"First Name", dzWideString}, {"$ID", dzInteger},
                                  {"Amount", dzCurrency}, {"a[b", dzFloat}, {"First_Name", dzWideString}});
  ASSERT_TRUE(doc->LoadData(Utf8ToWide(file)));
  TMemoryDataSet table;
  TobgWrapper* wrapper = reinterpret_cast<TobgWrapper*>(1);
  doc->ReplicateFields2dxMem(table, wrapper);
  EXPECT_EQ(wrapper, nullptr) << "a table without fields names no wrapper";
  EXPECT_EQ(table.Fields().Count(), 0);

  table.TableName = "LocalTable";
  auto* recId = new TIntegerField(&table);
  recId->FieldName = "RecId";
  recId->SetDataSet(&table);
  auto* extra = new TStringField(&table);
  extra->FieldName = "NotInTheGrid";
  extra->SetDataSet(&table);
  doc->ReplicateFields2dxMem(table, wrapper);
  EXPECT_EQ(wrapper, doc->MainWrapper());
  std::vector<std::string> names, components;
  for (int i = 0; i < table.Fields().Count(); ++i) {
    names.push_back(table.Fields()[i]->FieldName);
    components.push_back(table.Fields()[i]->Name());
  }
  // The table's record id stays; the reader's "RecId" is not copied; a field no column shows goes.
  EXPECT_EQ(names, (std::vector<std::string>{"RecId", "First Name", "$ID", "Amount", "a[b", "First_Name"}));
  EXPECT_EQ(components[1], "LocalTableFirst_Name");
  EXPECT_EQ(components[2], "LocalTable_ID");
  EXPECT_EQ(components[3], "LocalTableAmount");
  EXPECT_EQ(components[4], "") << "a name that is no identifier leaves the field unnamed";
  EXPECT_EQ(components[5], "") << "a second field of the same component name stays unnamed";
  auto* amount = dynamic_cast<TFloatField*>(table.FieldByName("Amount"));
  ASSERT_NE(amount, nullptr);
  EXPECT_EQ(amount->DataType(), ftCurrency);
  EXPECT_EQ(amount->DisplayFormat, CurrencyDisplayFormat());
  auto* plain = dynamic_cast<TFloatField*>(table.FieldByName("a[b"));
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(plain->DisplayFormat.empty());
  EXPECT_EQ(table.FindField("NotInTheGrid"), nullptr);
}

TEST_F(DALIGrid, ChartDataOfTheGridReadsBack) {
  const std::string file = Write("chartdata.dozo", {}, 4,
                                 {{"RecId", dzInteger}, {"Region", dzWideString}, {"Amount", dzCurrency}});
  ASSERT_TRUE(doc->LoadData(Utf8ToWide(file)));
  WideString chartFile;
  ASSERT_TRUE(doc->CreateChartData(chartFile, true));
  TMemoryDataSet back;
  back.LoadFromFile(chartFile);
  back.Open();
  ASSERT_NE(back.FindField("Region"), nullptr);
  ASSERT_NE(back.FindField("Amount"), nullptr);
  EXPECT_EQ(back.RecordCount(), 4);
  back.First();
  EXPECT_EQ(back.FieldByName("Region")->AsWideString(), u"row 0");
  EXPECT_DOUBLE_EQ(back.FieldByName("Amount")->AsFloat(), 10.5);
  back.Last();
  EXPECT_EQ(back.FieldByName("Region")->AsWideString(), u"row 3");
  EXPECT_DOUBLE_EQ(back.FieldByName("Amount")->AsFloat(), 42.0);
}

TEST(DALIGridCurrency, TheDisplayFollowsTheCurrencyLayout) {
  const TFormatSettings saved = DefaultFormatSettings();
  TFormatSettings fs = saved;
  fs.CurrencyString = u"€";
  fs.CurrencyDecimals = 2;
  struct TCase {
    int layout;
    const char16_t* format;
  } cases[] = {{0, u"\"€\"#,##0.00"}, {1, u"#,##0.00\"€\""}, {2, u"\"€\" #,##0.00"}, {3, u"#,##0.00 \"€\""}};
  for (const TCase& c : cases) {
    fs.CurrencyFormat = c.layout;
    SetDefaultFormatSettings(fs);
    EXPECT_EQ(CurrencyDisplayFormat(), c.format);
  }
  fs.CurrencyDecimals = 0;
  fs.CurrencyFormat = 0;
  SetDefaultFormatSettings(fs);
  EXPECT_EQ(CurrencyDisplayFormat(), u"\"€\"#,##0");
  SetDefaultFormatSettings(saved);
}

}  // namespace
