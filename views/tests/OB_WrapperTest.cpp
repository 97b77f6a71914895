#include "OB_Wrapper.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <string>

#include "AUNDOLIST.h"
#include "DatafileStartup.h"
#include "GuiGraphic.h"
#include "GuiText.h"
#include "RtlDateFormat.h"
#include "RtlDateTime.h"
#include "RtlServices.h"
#include "RtlStrings.h"
#include "RtlTempFolder.h"
#include "SRF_Writer.h"
#include "UiApplication.h"
#include "uCoreCommonConsts.h"

namespace dozo {
namespace {

// A window and a wrapper whose grid lies on it.
class WrapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiApplication();
    SetMainThread();
    StartupGridRows();
    StartupDatafileLibrary();
    StartupDbLibrary();
    window_ = std::make_unique<TCustomControl>();
    window_->SetBounds(0, 0, 640, 400);
    window_->Show();
    wrapper_ = CreateWrapper<TobgWrapper>(nullptr, true, window_.get());
  }
  void TearDown() override {
    delete wrapper_;
    window_.reset();
    for (const std::string& f : files_) ::unlink(f.c_str());
  }
  std::string TempName(const std::string& ext) {
    std::string name = PrivateTempFolder() + "/wrapper-" + std::to_string(::getpid()) + "-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                       std::to_string(files_.size()) + ext;
    files_.push_back(name);
    return name;
  }
  // A data file: $ID, First_Name, City, Amount; three rows.
  std::string WriteFixture() {
    const std::string path = TempName(".dozo");
    auto w = TDozoWriter::CreateFile(Utf8ToWide(path), deUtf16LE);
    w->AddFieldDef("$ID", dzInteger);
    w->AddFieldDef("First_Name", dzWideString);
    w->AddFieldDef("City", dzWideString);
    w->AddFieldDef("Amount", dzInteger);
    w->WriteHeader();
    const char16_t* names[] = {u"Ann", u"Bob", u"Cy"};
    const char16_t* cities[] = {u"Oslo", u"Rome", u"Lima"};
    for (int r = 0; r < 3; ++r) {
      w->AddInteger(r + 1);
      w->AddWideString(names[r]);
      w->AddWideString(cities[r]);
      w->AddInteger(10 * (r + 1));
      w->PostRecord();
    }
    w->Close();
    return path;
  }
  TobgColumn* Column(const AnsiString& field) { return wrapper_->Grid->FindColumnByFieldName(field); }
  TobDBGrid& Grid() { return *wrapper_->DBGrid(); }

  std::unique_ptr<TCustomControl> window_;
  TobgWrapper* wrapper_ = nullptr;
  std::vector<std::string> files_;
};

// A wrapper whose grid starts with one band.
class TOneBandWrapper : public TobgWrapper {
 public:
  using TobgWrapper::TobgWrapper;
  TobCustomDBGrid* GridClass() override {
    TobCustomDBGrid* g = TobgWrapper::GridClass();
    g->AddBand()->SetCaption(u"Band 1");
    return g;
  }
};

TEST_F(WrapperTest, TheGridLiesClientAlignedOnItsParentAndOneBandIsCaptionedWithTheProductName) {
  ASSERT_NE(wrapper_->DBGrid(), nullptr);
  EXPECT_EQ(wrapper_->Grid->Owner(), wrapper_);
  EXPECT_EQ(wrapper_->Grid->Parent(), window_.get());
  EXPECT_EQ(wrapper_->Grid->Align(), alClient);
  EXPECT_EQ(wrapper_->Grid->Bands.Count(), 0);
  auto* other = CreateWrapper<TOneBandWrapper>(nullptr, false, window_.get());
  ASSERT_EQ(other->Grid->Bands.Count(), 1);
  EXPECT_EQ(other->Grid->Bands.Items(0)->Caption, u"Kelvra");
  EXPECT_EQ(other->Grid->Bands.Items(0)->Alignment, 2);
  EXPECT_FALSE(other->Grid->Visible());
  delete other;
}

TEST_F(WrapperTest, ADataFileGetsItsColumnsByTheSetupRules) {
  Grid().SetDataFileName(Utf8ToWide(WriteFixture()));
  wrapper_->ColumnCaptions.Add(u"City=Home_Town");
  wrapper_->BindReader();
  ASSERT_NE(Column("$ID"), nullptr);
  EXPECT_FALSE(Column("$ID")->GetVisible());
  EXPECT_EQ(Column("First_Name")->Caption, u"First Name");
  // The owner's caption replaces the field's before the underscores become spaces.
  EXPECT_EQ(Column("City")->Caption, u"Home Town");
  EXPECT_TRUE(Column("Amount")->GetVisible());
  EXPECT_EQ(Grid().DataRows->Count(), 3);
  EXPECT_EQ(wrapper_->HiddenColumnNamesText(), "$ID");
  EXPECT_FALSE(wrapper_->HasLinkColumns);
  // Binding again makes the same columns, not more.
  const int32_t cols = Grid().Cols.Count();
  wrapper_->BindReader();
  EXPECT_EQ(Grid().Cols.Count(), cols);
}

TEST_F(WrapperTest, ADataSetGetsAColumnPerFieldExceptNestedDataSetsAndTagMinus99MakesALink) {
  TMemoryDataSet table;
  table.FieldDefs().Add("Name", ftWideString, 40);
  table.FieldDefs().Add("Nested", ftDataSet);
  table.FieldDefs().Add("Site", ftWideString, 80);
  table.Open();
  table.FieldByName("Site")->SetTag(-99);
  table.AppendRecord({Variant(u"a"), Variant::Null(), Variant(u"<A HREF=\"https://example.org\">x</A>")});
  TDataSource source;
  source.SetDataSet(&table);
  wrapper_->SetDataSource(&source);
  EXPECT_NE(Column("Name"), nullptr);
  EXPECT_EQ(Column("Nested"), nullptr);
  ASSERT_NE(Column("Site"), nullptr);
  EXPECT_TRUE(Column("Site")->ShowHyperlinks);
  EXPECT_EQ(Column("Site")->Tag, 0);
  EXPECT_TRUE(wrapper_->HasLinkColumns);
  EXPECT_EQ(Grid().DataRows->Count(), 1);
  // Bound to a data set, the wrapper answers which cells are links.
  ASSERT_TRUE(Grid().OnIsHyperlink);
  bool link = false;
  Grid().OnIsHyperlink(Grid(), nullptr, nullptr, u"<a href=\"x\">y</a>", link);
  EXPECT_TRUE(link);
  Grid().OnIsHyperlink(Grid(), nullptr, nullptr, u"https://plain", link);
  EXPECT_FALSE(link);
  wrapper_->SetDataSource(nullptr);
}

TEST_F(WrapperTest, FillMemoryTableCopiesTheGridsRowsAsText) {
  Grid().SetDataFileName(Utf8ToWide(WriteFixture()));
  wrapper_->BindReader();
  TMemoryDataSet table;
  table.FieldDefs().Add("City", ftWideString, 40);
  table.FieldDefs().Add("Amount", ftInteger);
  table.FieldDefs().Add("NotInTheGrid", ftWideString, 10);
  table.Open();
  int32_t count = 5;
  wrapper_->FillMemoryTable(table, false, count);
  EXPECT_EQ(count, 8);
  ASSERT_EQ(table.RecordCount(), 3);
  table.First();
  EXPECT_EQ(table.FieldByName("City")->AsWideString(), u"Oslo");
  EXPECT_EQ(table.FieldByName("Amount")->AsInteger(), 10);
  EXPECT_TRUE(table.FieldByName("NotInTheGrid")->IsNull());
  table.Last();
  EXPECT_EQ(table.FieldByName("City")->AsWideString(), u"Lima");
  // Only the rows shown.
  Grid().DataRows->Items(1)->SetVisible(false);
  table.EmptyDataSet();
  count = 0;
  wrapper_->FillMemoryTable(table, true, count);
  EXPECT_EQ(count, 2);
  table.First();
  table.Next();
  EXPECT_EQ(table.FieldByName("City")->AsWideString(), u"Lima");
}

TEST_F(WrapperTest, BoldOrItalicMarkupIsMeasuredInItsFontAndOtherTextsKeepTheGridsWidth) {
  Grid().SetDataFileName(Utf8ToWide(WriteFixture()));
  wrapper_->BindReader();
  SetDefaultTextMeasurer(std::make_shared<TFixedTextMeasurer>(8, 16, 3));
  TobgRow* row = Grid().DataRows->Items(0);
  TobgColumn* col = Column("City");
  ASSERT_TRUE(Grid().OnMeasureCell);
  int32_t width = 17;
  Grid().OnMeasureCell(Grid(), col, width, u"  <b>Oslo</b> ", row);
  EXPECT_EQ(width, 8 * 11 + 3);
  EXPECT_TRUE(wrapper_->MeasureFont.Style() & fsBold);
  width = 17;
  Grid().OnMeasureCell(Grid(), col, width, u"<i>x</i>", row);
  EXPECT_EQ(width, 8 * 8 + 3);
  EXPECT_TRUE(wrapper_->MeasureFont.Style() & fsItalic);
  for (const char16_t* plain : {u"Oslo", u"<u>under</u>", u""}) {
    width = 17;
    Grid().OnMeasureCell(Grid(), col, width, plain, row);
    EXPECT_EQ(width, 17);
  }
  SetDefaultTextMeasurer(nullptr);
}

TEST_F(WrapperTest, TheGridsCellTextTakesTheEightBitHookFirst) {
  Grid().SetDataFileName(Utf8ToWide(WriteFixture()));
  wrapper_->BindReader();
  TobgRow* row = Grid().DataRows->Items(0);
  AnsiString text;
  Grid().GetCellText(row, Column("Amount"), text);
  EXPECT_EQ(text, "10");
  int wide = 0;
  Grid().OnGetCellText = [&](TobCustomDBGrid&, TobgCol*, TobgRow*, WideString&) { ++wide; };
  Grid().OnGetCellAnsiText = [](TobCustomDBGrid&, TobgCol*, TobgRow*, AnsiString& t) { t += "!"; };
  Grid().GetCellText(row, Column("Amount"), text);
  EXPECT_EQ(text, "10!");
  EXPECT_EQ(wide, 0);
  Grid().OnGetCellAnsiText = nullptr;
  Grid().GetCellText(row, Column("Amount"), text);
  EXPECT_EQ(wide, 1);
}

TEST_F(WrapperTest, MarkupCellsAreDrawnByTheWrapperAndOthersByTheGrid) {
  TMemoryDataSet table;
  table.FieldDefs().Add("Note", ftWideString, 80);
  table.Open();
  table.AppendRecord({Variant(u"<b>bold</b> text")});
  table.AppendRecord({Variant(u"plain text")});
  TDataSource source;
  source.SetDataSet(&table);
  wrapper_->SetDataSource(&source);
  ASSERT_EQ(Grid().DataRows->Count(), 2);
  TBitmap bitmap;
  bitmap.SetSize(120, 20);
  ASSERT_TRUE(Grid().OnCustomDrawDataCell);
  bool defaultDraw = false;
  Grid().OnCustomDrawDataCell(Grid(), Column("Note"), defaultDraw, TRect{0, 0, 120, 20}, bitmap.Canvas(),
                              Grid().DataRows->Items(0));
  EXPECT_FALSE(defaultDraw);
  defaultDraw = false;
  Grid().OnCustomDrawDataCell(Grid(), Column("Note"), defaultDraw, TRect{0, 0, 120, 20}, bitmap.Canvas(),
                              Grid().DataRows->Items(1));
  EXPECT_TRUE(defaultDraw);
  wrapper_->SetDataSource(nullptr);
}

TEST_F(WrapperTest, TheDefaultFontResetsTheFontsOfColumnsAndCaptionBars) {
  Grid().SetDataFileName(Utf8ToWide(WriteFixture()));
  wrapper_->BindReader();
  TFont big;
  big.SetSize(20);
  Column("City")->SetFont(big);
  Grid().ColumnCaptions->SetFont(big);
  ASSERT_FALSE(Column("City")->HasDefaultFont());
  TFont font;
  font.SetSize(13);
  wrapper_->SetDefaultFont(font);
  EXPECT_EQ(Grid().Font().Size(), 13);
  EXPECT_TRUE(Column("City")->HasDefaultFont());
  EXPECT_EQ(Column("City")->GetFont().Size(), 13);
  EXPECT_TRUE(Grid().ColumnCaptions->HasDefaultFont());
}

struct MacroCase {
  const char16_t* text;
  uint8_t alignment;
  bool wrap;
  bool markup;
  const char16_t* expected;
};

TEST_F(WrapperTest, MacrosAndMarkup) {
  SetClock(std::make_shared<TTestClock>(EncodeDateTime(2024, 3, 9, 14, 5, 0, 0)));
  const TDateTime now = Clock().Now();
  const WideString date = DateToStr(now), time = TimeToStr(now), both = DateTimeToStr(now);
  const MacroCase cases[] = {
      {u"", 0, false, false, u""},
      {u"plain", 2, true, false, u"plain"},
      {u"two breaks\r\n\r\n", 0, false, false, u"two breaks"},
      {u"\r\n", 0, false, false, u""},
      {u"a > b < c\r\n", 1, true, false, u"a > b < c"},
      {u"a < b", 0, false, false, u"a < b"},
      {u"<b>x</b>\ny", 0, false, true, u"<b>x</b><BR>y"},
      {u"<i>On <date></i>", 0, false, true, nullptr},
      {u"<b>right</b>", 1, true, true, u"<P ALIGN=RIGHT><b>right</b></P>"},
      {u"<b>centre</b>", 2, true, true, u"<P ALIGN=CENTER><b>centre</b></P>"},
      {u"<b>left</b>", 0, true, true, u"<b>left</b>"},
      {u"<p align=left>kept</p>", 1, true, true, u"<p align=left>kept</p>"},
      {u"<b>no wrap asked</b>", 1, false, true, u"<b>no wrap asked</b>"},
      {u"<b>x</b>\r\n\r\n", 0, false, true, u"<b>x</b>\r<BR>\r<BR>"},
  };
  for (const MacroCase& c : cases) {
    WideString text = c.text;
    EXPECT_EQ(wrapper_->ExpandTextMacrosW(text, c.alignment, false, c.wrap), c.markup) << WideToUtf8(c.text);
    if (c.expected) { EXPECT_EQ(text, c.expected) << WideToUtf8(c.text); }
  }
  WideString text = u"<b><date> <time> <datetime> <DATE></b>";
  EXPECT_TRUE(wrapper_->ExpandTextMacrosW(text, 0, false, false));
  EXPECT_EQ(text, u"<b>" + date + u" " + time + u" " + both + u" <DATE></b>");
  // The 8-bit form gives the same results.
  AnsiString ansi = "<b>x</b>\nOn <date>";
  EXPECT_TRUE(wrapper_->ExpandTextMacros(ansi, 2, false, true));
  EXPECT_EQ(AnsiToWide(ansi), u"<P ALIGN=CENTER><b>x</b><BR>On " + date + u"</P>");
  SetClock(nullptr);
}

TEST_F(WrapperTest, TextWithoutMarkupIsNeverCopied) {
  AnsiString ansi = "a plain text long enough to live outside the string's own buffer\r\n";
  const char* before = ansi.data();
  EXPECT_FALSE(wrapper_->ExpandTextMacros(ansi, 2, true, true));
  EXPECT_EQ(ansi.data(), before);
  WideString wide = u"a plain wide text long enough to live outside the string's own buffer";
  const char16_t* wbefore = wide.data();
  EXPECT_FALSE(wrapper_->ExpandTextMacrosW(wide, 1, true, true));
  EXPECT_EQ(wide.data(), wbefore);
  // The grid's plain-text hook leaves such texts alone and strips the tags of markup.
  ASSERT_TRUE(Grid().OnGetCellText);
  WideString cell = u"no tags here";
  Grid().OnGetCellText(Grid(), nullptr, nullptr, cell);
  EXPECT_EQ(cell, u"no tags here");
  cell = u"<b>bold</b>\nnext";
  Grid().OnGetCellText(Grid(), nullptr, nullptr, cell);
  EXPECT_EQ(cell, u"bold\r\nnext");
  // The 8-bit hook the grid's GetCellText uses answers the same.
  ASSERT_TRUE(Grid().OnGetCellAnsiText);
  AnsiString cell8 = "12345.67";
  const char* data8 = cell8.data();
  Grid().OnGetCellAnsiText(Grid(), nullptr, nullptr, cell8);
  EXPECT_EQ(cell8, "12345.67");
  EXPECT_EQ(cell8.data(), data8);
  cell8 = "<i>it</i>\n2";
  Grid().OnGetCellAnsiText(Grid(), nullptr, nullptr, cell8);
  EXPECT_EQ(cell8, "it\r\n2");
}

TEST_F(WrapperTest, FieldTagsTakeEscapedValuesFromTheMemoryTableOrTheFirstRow) {
  // From the grid's first data row: the first occurrence, found ignoring case.
  Grid().SetDataFileName(Utf8ToWide(WriteFixture()));
  wrapper_->BindReader();
  WideString text = u"<b><city> and <CITY></b>";
  EXPECT_TRUE(wrapper_->ExpandTextMacrosW(text, 0, true, false));
  EXPECT_EQ(text, u"<b>Oslo and <CITY></b>");
  // Without expandFields the tags stay.
  text = u"<b><CITY></b>";
  wrapper_->ExpandTextMacrosW(text, 0, false, false);
  EXPECT_EQ(text, u"<b><CITY></b>");
  // From the memory table: every upper-case tag; values cannot become markup.
  wrapper_->CreateDataSource("Report", "");
  ASSERT_NE(wrapper_->MemoryTable, nullptr);
  wrapper_->MemoryTable->FieldDefs().Add("Title", ftWideString, 80);
  wrapper_->MemoryTable->Open();
  wrapper_->MemoryTable->AppendRecord({Variant(u"<a href=\"javascript:x\">Q&A</a>")});
  text = u"<i><TITLE> / <title> / <TITLE></i>";
  EXPECT_TRUE(wrapper_->ExpandTextMacrosW(text, 0, true, false));
  const WideString escaped = u"&lt;a href=\"javascript:x\"&gt;Q&amp;A&lt;/a&gt;";
  EXPECT_EQ(text, u"<i>" + escaped + u" / <title> / " + escaped + u"</i>");
}

// An exporter that records what the wrapper gave it and, when asked, fails.
class TRecordingExport : public TobDBGridExport {
 public:
  struct Seen {
    TobCustomDBGrid* grid = nullptr;
    AnsiString file;
    WideString title;
    int32_t flag = -1, page = -1;
    int executed = 0, destroyed = 0;
    bool fail = false;
    std::vector<int32_t> steps;
    std::vector<bool> exportAll;
  };
  explicit TRecordingExport(Seen& seen) : seen_(seen) {}
  ~TRecordingExport() override { ++seen_.destroyed; }
  void SetPageArgument(int32_t value) override { seen_.page = value; }
  void Execute() override {
    ++seen_.executed;
    seen_.grid = Grid;
    seen_.file = FileName;
    seen_.title = Title;
    seen_.flag = OptionFlag;
    seen_.exportAll.push_back(ExportAll());
    if (Grid->OnProgressStart) Grid->OnProgressStart(*Grid, u"Export", 10, 0);
    if (Grid->OnProgress) Grid->OnProgress(*Grid, 4);
    if (seen_.fail) throw EobGridException(u"disk full");
    if (Grid->OnProgressEnd) Grid->OnProgressEnd(*Grid, false);
  }

 private:
  Seen& seen_;
};

TEST_F(WrapperTest, ExportGridDrivesTheExporterAndRestoresTheProgressHandlers) {
  int gridOwn = 0, begun = 0, ended = 0;
  std::vector<int32_t> steps;
  Grid().OnProgressStart = [&](TobCustomDBGrid&, const WideString&, int32_t, int32_t) { ++gridOwn; };
  Grid().OnProgress = [&](TobCustomDBGrid&, int32_t) { ++gridOwn; };
  Grid().OnProgressEnd = [&](TobCustomDBGrid&, bool) { ++gridOwn; };
  wrapper_->OnExportBegin = [&](TobCustomDBGrid&, const WideString&, int32_t maximum, int32_t) { begun = maximum; };
  wrapper_->OnExportStep = [&](TobCustomDBGrid&, int32_t position) { steps.push_back(position); };
  wrapper_->OnExportEnd = [&](TobCustomDBGrid&, bool) { ++ended; };
  TRecordingExport::Seen seen;
  auto cls = [&]() -> std::unique_ptr<TobExport> { return std::make_unique<TRecordingExport>(seen); };
  wrapper_->ExportGrid(cls, "/tmp/out.pdf", 3, 0x21);
  EXPECT_EQ(seen.executed, 1);
  EXPECT_EQ(seen.destroyed, 1);
  EXPECT_EQ(seen.grid, wrapper_->Grid);
  EXPECT_EQ(seen.file, "/tmp/out.pdf");
  EXPECT_EQ(seen.title, u"Kelvra");
  EXPECT_EQ(seen.flag, 0x21);
  EXPECT_EQ(seen.page, 3);
  EXPECT_EQ(begun, 10);
  EXPECT_EQ(steps, std::vector<int32_t>{4});
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(gridOwn, 0);
  // A failing export passes its error on, frees the exporter and gives the grid its handlers back.
  seen.fail = true;
  EXPECT_THROW(wrapper_->ExportGrid(cls, "/tmp/out2.pdf", 0, 0), EobGridException);
  EXPECT_EQ(seen.destroyed, 2);
  EXPECT_EQ(ended, 1);
  // Option bit 1 exports every cell; without it only the selection goes out.
  EXPECT_EQ(seen.exportAll, (std::vector<bool>{true, false}));
  ASSERT_TRUE(Grid().OnProgressStart && Grid().OnProgress && Grid().OnProgressEnd);
  Grid().OnProgressStart(Grid(), u"", 1, 0);
  Grid().OnProgress(Grid(), 1);
  Grid().OnProgressEnd(Grid(), false);
  EXPECT_EQ(gridOwn, 3);
}

TEST_F(WrapperTest, ResetLayoutRestoresTheDefaults) {
  Grid().SetDataFileName(Utf8ToWide(WriteFixture()));
  wrapper_->BindReader();
  TobgColumn* amount = Column("Amount");
  TobgColumn* city = Column("City");
  TobFormatRec format;
  format.Format = u"#,##0.00";
  amount->SetFormat(format);
  Grid().Cols.Move(Grid().Cols.IndexOf(amount), 2);
  Grid().AddBand()->SetCaption(u"Renamed");
  Grid().Bands.Items(0)->SetAlignment(0);
  Grid().AddBand();
  Grid().GroupBy({city});
  ASSERT_EQ(wrapper_->GroupColumnNamesText(), "City");
  Grid().SetModified(true);
  wrapper_->ResetLayout();
  EXPECT_EQ(wrapper_->GroupColumnNamesText(), "");
  EXPECT_TRUE(amount->Format.Format.empty());
  EXPECT_FALSE(Grid().Modified);
  // The band with an identifier went; the one left takes the product name, centred.
  ASSERT_EQ(Grid().Bands.Count(), 1);
  EXPECT_EQ(Grid().Bands.Items(0)->Caption, u"Kelvra");
  EXPECT_EQ(Grid().Bands.Items(0)->Alignment, 2);
  // Field order after the indicator and the sequence-number column.
  std::vector<AnsiString> order;
  for (TobgVerticalBar* bar : Grid().Cols)
    if (auto* c = dynamic_cast<TobgColumn*>(bar)) order.push_back(c->FieldName);
  EXPECT_EQ(order, (std::vector<AnsiString>{"$ID", "First_Name", "City", "Amount"}));
  EXPECT_EQ(Grid().Root()->Children.Count(), 3);
}

TEST_F(WrapperTest, CreateDataSourceOpensATableByItsQuotedNameOverAConnection) {
  const std::string db = TempName(".db");
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(h,
                         "CREATE TABLE \"O'Neil \"\"sales\"\"\" (Region TEXT, Amount INTEGER);"
                         "INSERT INTO \"O'Neil \"\"sales\"\"\" VALUES ('North', 5), ('South', 7);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(h);
  wrapper_->CreateDataSource("O'Neil \"sales\"", "Provider=SQLite;Data Source=" + db + ";Password=pw");
  ASSERT_NE(wrapper_->Table, nullptr);
  EXPECT_FALSE(wrapper_->Connection->LoginPrompt);
  EXPECT_TRUE(wrapper_->Table->Active());
  EXPECT_EQ(wrapper_->GetRecordCount(), 2);
  EXPECT_EQ(wrapper_->DataSource->AutoEdit, false);
  wrapper_->BindOwnDataSource();
  EXPECT_EQ(Grid().DataRows->Count(), 2);
  ASSERT_NE(Column("Region"), nullptr);
  // Made again: the old objects go, the grid lets go of their source.
  wrapper_->CreateDataSource("O'Neil \"sales\"", "Provider=SQLite;Data Source=" + db);
  EXPECT_EQ(Grid().GetDataSource(), nullptr);
  // A name that is not a table fails to open, naming it.
  try {
    wrapper_->CreateDataSource("Missing", "Data Source=" + db);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message().find(u"Missing"), WideString::npos);
  }
}

TEST_F(WrapperTest, DatTableFilesAreRefusedByName) {
  for (const char* name : {"orders.dat", "ORDERS.DAT", "x.Dat"}) {
    try {
      wrapper_->CreateDataSource(name, "");
      FAIL() << name;
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message(), u"Table files of this kind are not supported: " + AnsiToWide(name));
    }
    EXPECT_EQ(wrapper_->MemoryTable, nullptr);
  }
  wrapper_->CreateDataSource("orders.csv", "");
  EXPECT_NE(wrapper_->MemoryTable, nullptr);
  EXPECT_EQ(wrapper_->GetDataSet(), wrapper_->MemoryTable.get());
}

TEST_F(WrapperTest, LinkClicksOpenOnlyWebAndMailTargets) {
  struct LinkCase {
    const char16_t* text;
    bool open;
    const char16_t* target;
  };
  const LinkCase cases[] = {
      {u"<A HREF=\"https://example.org/a\">a</A>", true, u"https://example.org/a"},
      {u"<a href=\"mailto:x@example.org\">mail</a>", true, u"mailto:x@example.org"},
      {u"<a href=\"ftp://example.org\">f</a>", false, u"ftp://example.org"},
      {u"<a href=\"javascript:alert(1)\">j</a>", false, u"javascript:alert(1)"},
      {u"<a href=\"/etc/passwd\">p</a>", false, u"/etc/passwd"},
      {u"https://plain.example.org", false, u"https://plain.example.org"},
  };
  int fired = 0;
  wrapper_->OnLinkClick = [&](WideString& text, int32_t, bool& handled) {
    ++fired;
    EXPECT_TRUE(handled);
    (void)text;
  };
  ASSERT_TRUE(Grid().OnHyperlinkClick);
  for (const LinkCase& c : cases) {
    WideString text = c.text;
    bool open = true;
    Grid().OnHyperlinkClick(Grid(), nullptr, open, text, {}, nullptr);
    EXPECT_EQ(open, c.open) << WideToUtf8(c.text);
    EXPECT_EQ(text, c.target) << WideToUtf8(c.text);
  }
  // A plain address outside a link column of a data file is not a link.
  EXPECT_EQ(fired, 5);
  // The handler may decline.
  wrapper_->OnLinkClick = [](WideString&, int32_t, bool& handled) { handled = false; };
  WideString text = u"<a href=\"https://example.org\">a</a>";
  bool open = true;
  Grid().OnHyperlinkClick(Grid(), nullptr, open, text, {}, nullptr);
  EXPECT_FALSE(open);
}

// ---- styles ----------------------------------------------------------------------------------------

class WrapperStyleTest : public WrapperTest {
 protected:
  void SetUp() override {
    WrapperTest::SetUp();
    UndoList().Clear();
    while (UndoList().IsSuspended()) UndoList().SuspendRecording(false);
    UndoEnabled = true;
  }
  void TearDown() override {
    UndoList().Clear();
    UndoList().SuspendRecording(true);
    UndoEnabled = false;
    WrapperTest::TearDown();
  }
  std::unique_ptr<TobGridStyle> Blue() {
    auto s = std::make_unique<TobGridStyle>();
    s->Name = u"Blue";
    s->GridColor = 0xFFEEDD;
    s->GroupPanelColor = 0xAA0000;
    s->BandsColor = 0x00AA00;
    s->BandHeaderColor = 0x0000AA;
    // Without summary rows the grid's summary colour is its caption colour.
    s->SummaryColor = 0x0000AA;
    s->StartGroupColor = 0x111111;
    s->EndGroupColor = 0x222222;
    s->RowColor = 0x333333;
    s->HighlightColor = 0x444444;
    s->GridLineColor = 0x555555;
    s->GridLines = kStyleLinesHorizontal;
    s->UseAltColor = false;
    s->Headers = true;
    s->Groups = false;
    s->GroupSummary = false;
    s->SummaryFooter = false;
    s->Indicator = false;
    s->Sequence = true;
    s->SummaryGrid = true;
    s->GroupingLayout = 2;
    s->DefaultFont.SetSize(11);
    return s;
  }
};

TEST_F(WrapperStyleTest, ApplyingAStyleIsOneUndoableStep) {
  const auto before = wrapper_->GetStyle();
  const auto blue = Blue();
  wrapper_->ApplyStyle(*blue);
  EXPECT_EQ(Grid().Color(), 0xFFEEDDu);
  EXPECT_EQ(wrapper_->GroupPanelColor(), 0xAA0000u);
  EXPECT_EQ(Grid().AlternateColor, 0x333333u);
  EXPECT_EQ(Grid().GridLineColor, 0x555555u);
  EXPECT_EQ(Grid().BandLineColor, 0x555555u);
  EXPECT_EQ(wrapper_->GridLines(), kStyleLinesHorizontal);
  EXPECT_FALSE(wrapper_->ShowGroups());
  EXPECT_TRUE(wrapper_->ShowSequence());
  EXPECT_FALSE(wrapper_->GroupSummary());
  EXPECT_TRUE(Grid().BehaviourOptions.Contains(boNoSummariesForGroups));
  EXPECT_EQ(Grid().Panel->Layout, 2);
  EXPECT_TRUE(wrapper_->StyleEquals(*blue));
  ASSERT_EQ(UndoList().Count(), 1);
  EXPECT_EQ(UndoList().Items(0)->Caption(), u"Style Blue");
  UndoList().Undo();
  EXPECT_TRUE(wrapper_->StyleEquals(*before));
  EXPECT_EQ(UndoList().Count(), 1);
  UndoList().Redo();
  EXPECT_TRUE(wrapper_->StyleEquals(*blue));
  // The same look again still records a step; undoing it leaves the look.
  wrapper_->ApplyStyle(*blue);
  EXPECT_EQ(UndoList().Count(), 2);
  UndoList().Undo();
  EXPECT_TRUE(wrapper_->StyleEquals(*blue));
}

TEST_F(WrapperStyleTest, PreviewingRecordsNothingAndKeepsTheModifiedFlag) {
  int modifiedEvents = 0;
  Grid().OnModified = [&](TobCustomDBGrid&) { ++modifiedEvents; };
  Grid().SetModified(false);
  modifiedEvents = 0;
  auto blue = Blue();
  wrapper_->PreviewStyle(*blue);
  EXPECT_EQ(UndoList().Count(), 0);
  EXPECT_FALSE(Grid().Modified);
  EXPECT_EQ(modifiedEvents, 0);
  EXPECT_FALSE(wrapper_->Previewing);
  EXPECT_EQ(Grid().Color(), 0xFFEEDDu);
  // The grid's own undo recording is back.
  EXPECT_TRUE(Grid().OnAddUndoItem);
  // The preview's grid lines: the style decides the vertical ones only.
  struct LinesCase {
    uint8_t grid, style, shown;
  };
  const LinesCase cases[] = {
      {kStyleLinesBoth, kStyleLinesHorizontal, kStyleLinesHorizontal},
      {kStyleLinesNone, kStyleLinesBoth, kStyleLinesVertical},
      {kStyleLinesVertical, kStyleLinesNone, kStyleLinesNone},
      {kStyleLinesHorizontal, kStyleLinesVertical, kStyleLinesBoth},
      {kStyleLinesBoth, kStyleLinesVertical, kStyleLinesBoth},
      {kStyleLinesNone, kStyleLinesHorizontal, kStyleLinesNone},
  };
  for (const LinesCase& c : cases) {
    wrapper_->SetGridLines(c.grid);
    const int32_t recorded = UndoList().Count();
    blue->GridLines = c.style;
    wrapper_->PreviewStyle(*blue);
    EXPECT_EQ(wrapper_->GridLines(), c.shown) << int(c.grid) << " " << int(c.style);
    EXPECT_EQ(UndoList().Count(), recorded);
  }
}

TEST_F(WrapperStyleTest, FreeingTheWrapperClearsAHistoryThatNamesIt) {
  wrapper_->ApplyStyle(*Blue());
  ASSERT_EQ(UndoList().Count(), 1);
  delete wrapper_;
  wrapper_ = nullptr;
  EXPECT_EQ(UndoList().Count(), 0);
}

}  // namespace
}  // namespace dozo
