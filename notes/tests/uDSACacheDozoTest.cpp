// Formula columns in the cache index and in layouts, and linked-view definitions.
#include "uDSACacheDozo.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "NotesFileFixtures.h"
#include "RtlServices.h"

namespace dozo {
namespace {

std::string DataFile(const std::string& name) {
  const char* dir = std::getenv("DOZO_TEST_DATA");
  return std::string(dir ? dir : "tests/data") + "/" + name;
}

// "Name=Formula/checked/type" of each column.
std::vector<std::string> Describe(const TobColumnInfoList& list) {
  std::vector<std::string> out;
  for (const TobColumnInfo& c : list)
    out.push_back(WideToUtf8(c.Name) + "=" + WideToUtf8(c.Formula) + "/" + (c.Checked ? "1" : "0") + "/" +
                  std::to_string(c.DataType));
  return out;
}

TobColumnInfo Column(const char* name, const char* formula, bool checked, int32_t type) {
  TobColumnInfo c;
  c.Name = W(name);
  c.Formula = W(formula);
  c.Checked = checked;
  c.DataType = type;
  return c;
}

class CacheFormulaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialogs = std::make_shared<TRecordingDialogService>();
    SetDialogs(dialogs);
    std::filesystem::copy_file(DataFile("DSACache.xml"), index);
    SetCacheIndexFileName(index);
  }
  void TearDown() override {
    SetCacheIndexFileName("");
    SetDSAConnectionFailedQuery(nullptr);
    SetDialogs(nullptr);
  }
  std::vector<std::string> Formulas(const char* server = "Srv1/Org", const char* db = "sales.nsf",
                                    const char* view = "By Date") {
    TobColumnInfoList list;
    GetCachedFormulas(W(server), W(db), W(view), list);
    return Describe(list);
  }

  TTestFolder folder;
  std::string index = folder.File("DSACache.xml");
  std::shared_ptr<TRecordingDialogService> dialogs;
};

const WideString kSrv = u"Srv1/Org", kDb = u"sales.nsf", kView = u"By Date";

TEST_F(CacheFormulaTest, ReadsEveryNamedFormulaOfEveryMatchingEntry) {
  TobColumnInfoList list;
  GetCachedFormulas(u"SRV1/org", u"Sales.nsf", u"BY DATE", list);
  EXPECT_EQ(Describe(list), (std::vector<std::string>{"Total=Price * Qty/1/768", "Margin=@Sum(Cost)/0/2",
                                                      "Shared=Region & \"x\"/1/0"}));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2].Server, u"SRV1/org");
  EXPECT_EQ(list[2].Database, u"Sales.nsf");
  EXPECT_EQ(list[2].View, u"BY DATE");
  // The empty-server entry stands for every server.
  EXPECT_EQ(Formulas("Other/Org"), (std::vector<std::string>{"Shared=Region & \"x\"/1/0", "Foreign=Y/0/2"}));
  EXPECT_TRUE(Formulas("Srv1/Org", "hr.nsf", "People").empty());
  EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(CacheFormulaTest, EachRoutineChangesTheFileAsExpected) {
  struct Case {
    const char* what;
    std::function<void()> run;
    std::vector<std::string> after;  // formulas of Srv1/Org sales.nsf By Date
  };
  const std::vector<std::string> unchanged = {"Total=Price * Qty/1/768", "Margin=@Sum(Cost)/0/2",
                                              "Shared=Region & \"x\"/1/0"};
  const std::vector<Case> cases = {
      {"add a new name", [] { AddCachedFormula(kSrv, kDb, kView, u"A - B", u"Net"); },
       {"Total=Price * Qty/1/768", "Margin=@Sum(Cost)/0/2", "Net=A - B/0/2", "Shared=Region & \"x\"/1/0"}},
      {"add an existing name updates it",
       [] { AddCachedFormula(kSrv, kDb, kView, u"@Sum(Cost; \u00e9)", u"MARGIN"); },
       {"Total=Price * Qty/1/768", "Margin=@Sum(Cost; \u00e9)/0/2", "Shared=Region & \"x\"/1/0"}},
      {"set text", [] { SetCachedFormulaText(kSrv, kDb, kView, u"Z", u"shared"); },
       {"Total=Price * Qty/1/768", "Margin=@Sum(Cost)/0/2", "Shared=Z/1/0"}},
      {"delete by name and text", [] { DeleteCachedFormula(kSrv, kDb, kView, u"price * QTY", u"TOTAL"); },
       {"Margin=@Sum(Cost)/0/2", "Shared=Region & \"x\"/1/0"}},
      {"delete needs both to match", [] { DeleteCachedFormula(kSrv, kDb, kView, u"other", u"Total"); }, unchanged},
      {"type changes", [] { UpdateCachedFormulas(kSrv, kDb, kView, {}, {{"margin", 6}, {"Nothing", 3}}); },
       {"Total=Price * Qty/1/768", "Margin=@Sum(Cost)/0/6", "Shared=Region & \"x\"/1/0"}},
      {"column settings", [] { UpdateCachedFormulas(kSrv, kDb, kView, {Column("Total", "P", false, 1)}, {}); },
       {"Total=P/0/1", "Margin=@Sum(Cost)/0/2", "Shared=Region & \"x\"/1/0"}},
      {"type changes win over column settings",
       [] { UpdateCachedFormulas(kSrv, kDb, kView, {Column("Total", "P", false, 1)}, {{"Total", 7}}); },
       {"Total=Price * Qty/1/7", "Margin=@Sum(Cost)/0/2", "Shared=Region & \"x\"/1/0"}},
      {"save replaces the first entry's formulas",
       [] { SaveCachedFormulas(kSrv, kDb, kView, {Column("A", "a", true, 3), Column("B", "b", false, 2)}); },
       {"A=a/1/3", "B=b/0/2", "Shared=Region & \"x\"/1/0"}},
      {"save with no columns empties it", [] { SaveCachedFormulas(kSrv, kDb, kView, {}); },
       {"Shared=Region & \"x\"/1/0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::copy_file(DataFile("DSACache.xml"), index, std::filesystem::copy_options::overwrite_existing);
    c.run();
    EXPECT_EQ(Formulas(), c.after);
    EXPECT_EQ(Formulas("Other/Org"), (std::vector<std::string>{"Shared=" + Formulas().back().substr(7), "Foreign=Y/0/2"}))
        << "other server's entry";
    EXPECT_TRUE(dialogs->shown.empty());
  }
}

TEST_F(CacheFormulaTest, AnEntryWithoutFormulasGetsItsFirst) {
  AddCachedFormula(u"srv1/org", u"hr.nsf", u"People", u"@Name([CN]; Manager)", u"Boss");
  EXPECT_EQ(Formulas("Srv1/Org", "hr.nsf", "People"), (std::vector<std::string>{"Boss=@Name([CN]; Manager)/0/2"}));
  SaveCachedFormulas(u"Srv1/Org", u"hr.nsf", u"People", {Column("Boss", "X", true, 1)});
  EXPECT_EQ(Formulas("Srv1/Org", "hr.nsf", "People"), (std::vector<std::string>{"Boss=X/1/1"}));
}

TEST_F(CacheFormulaTest, NoMatchingEntryWritesNothing) {
  const std::string before = ReadTextFile(index);
  AddCachedFormula(kSrv, kDb, u"Unknown view", u"X", u"Y");
  SaveCachedFormulas(kSrv, kDb, u"Unknown view", {Column("A", "a", true, 3)});
  SetCachedFormulaText(kSrv, kDb, u"Unknown view", u"X", u"Total");
  UpdateCachedFormulas(kSrv, kDb, u"Unknown view", {}, {{"Total", 1}});
  EXPECT_EQ(ReadTextFile(index), before);
}

TEST_F(CacheFormulaTest, Checks) {
  EXPECT_TRUE(CachedFormulaNameExists(kSrv, kDb, kView, u"mArGiN"));
  EXPECT_FALSE(CachedFormulaNameExists(kSrv, kDb, kView, u"Foreign"));
  EXPECT_TRUE(CachedFormulaExists(kSrv, kDb, kView, u"PRICE * qty", u""));
  EXPECT_TRUE(CachedFormulaExists(kSrv, kDb, kView, u"Price * Qty", u"Margin"));
  // The text is used only by the formula being edited.
  EXPECT_FALSE(CachedFormulaExists(kSrv, kDb, kView, u"Price * Qty", u"total"));
  EXPECT_FALSE(CachedFormulaExists(kSrv, kDb, kView, u"Y", u""));

  TobColumnInfoList list;
  EXPECT_TRUE(GetCachedFormula(kSrv, kDb, kView, list, u"TOTAL"));
  EXPECT_EQ(Describe(list), (std::vector<std::string>{"Total=Price * Qty/1/768"}));
  EXPECT_TRUE(list[0].Server.empty());
  EXPECT_FALSE(GetCachedFormula(kSrv, kDb, kView, list, u"None"));
  EXPECT_TRUE(list.empty());
}

TEST_F(CacheFormulaTest, AMissingIndexReadsAsEmpty) {
  SetCacheIndexFileName(folder.File("absent.xml"));
  TobColumnInfoList list{Column("x", "y", true, 1)};
  GetCachedFormulas(kSrv, kDb, kView, list);
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(CachedFormulaNameExists(kSrv, kDb, kView, u"Total"));
  AddCachedFormula(kSrv, kDb, kView, u"X", u"Y");
  EXPECT_FALSE(FileExists(folder.File("absent.xml")));
  SetCacheIndexFileName("");
  GetCachedFormulas(kSrv, kDb, kView, list);
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(CacheFormulaTest, AMalformedIndexIsReported) {
  WriteTextFile(index, "<DSCacheInfo><DSCache Server=\"Srv1/Org\"");
  TobColumnInfoList list;
  GetCachedFormulas(kSrv, kDb, kView, list);
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text.rfind(u"#35: ", 0), WideString::npos) << "a plain message";
  EXPECT_FALSE(dialogs->shown[0].text.empty());

  EXPECT_FALSE(CachedFormulaNameExists(kSrv, kDb, kView, u"Total"));
  EXPECT_FALSE(CachedFormulaExists(kSrv, kDb, kView, u"X", u""));
  EXPECT_FALSE(GetCachedFormula(kSrv, kDb, kView, list, u"Total"));
  ASSERT_EQ(dialogs->shown.size(), 4u);
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(dialogs->shown[i].text.rfind(u"#35: ", 0), 0u);
    EXPECT_EQ(dialogs->shown[i].flags, mb::OK | mb::IconError);
  }
  EXPECT_THROW(UpdateCachedFormulas(kSrv, kDb, kView, {}, {{"Total", 1}}), Exception);

  // A value that is no Boolean is malformed too.
  WriteTextFile(index,
                "<DSCacheInfo><DSCache Server=\"\" DBName=\"sales.nsf\" ViewName=\"By Date\"><FORMULAS>"
                "<Formula Name=\"T\" Checked=\"maybe\"/></FORMULAS></DSCache></DSCacheInfo>");
  EXPECT_FALSE(GetCachedFormula(kSrv, kDb, kView, list, u"T"));
  EXPECT_EQ(dialogs->shown.back().text.rfind(u"#35: ", 0), 0u);
}

TEST_F(CacheFormulaTest, WhileTheConnectionFailedOnlyReadingGoesOn) {
  bool failed = true;
  SetDSAConnectionFailedQuery([&] { return failed; });
  TobColumnInfoList list;
  struct Case {
    const char* what;
    std::function<bool()> run;  // the result the routine gives
  };
  const std::vector<Case> cases = {
      {"GetCachedFormula", [&] { return GetCachedFormula(kSrv, kDb, kView, list, u"Total") || !list.empty(); }},
      {"CachedFormulaNameExists", [&] { return CachedFormulaNameExists(kSrv, kDb, kView, u"Total"); }},
      {"CachedFormulaExists", [&] { return CachedFormulaExists(kSrv, kDb, kView, u"Price * Qty", u""); }},
      {"AddCachedFormula", [&] { AddCachedFormula(kSrv, kDb, kView, u"X", u"New"); return false; }},
      {"SetCachedFormulaText", [&] { SetCachedFormulaText(kSrv, kDb, kView, u"X", u"Total"); return false; }},
      {"DeleteCachedFormula", [&] { DeleteCachedFormula(kSrv, kDb, kView, u"Price * Qty", u"Total"); return false; }},
      {"UpdateCachedFormulas", [&] { UpdateCachedFormulas(kSrv, kDb, kView, {}, {{"Total", 1}}); return false; }},
      {"SaveCachedFormulas", [&] { SaveCachedFormulas(kSrv, kDb, kView, {}); return false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.run());
    EXPECT_EQ(Formulas(), (std::vector<std::string>{"Total=Price * Qty/1/768", "Margin=@Sum(Cost)/0/2",
                                                    "Shared=Region & \"x\"/1/0"}));
  }
  EXPECT_TRUE(dialogs->shown.empty());
  // The file was saved (by SaveCachedFormulas) but says the same.
  failed = false;
  EXPECT_EQ(Formulas(), (std::vector<std::string>{"Total=Price * Qty/1/768", "Margin=@Sum(Cost)/0/2",
                                                  "Shared=Region & \"x\"/1/0"}));
  EXPECT_TRUE(CachedFormulaNameExists(kSrv, kDb, kView, u"Total"));
}

// ---- layouts -----------------------------------------------------------------------------------

TEST(LayoutFormulas, ColumnsOfALayoutFile) {
  std::vector<WideString> names{u"kept"};
  TobColumnInfoList columns{Column("dropped", "", false, 0)};
  GetLayoutFileColumns(DataFile("layout.obwl"), names, columns);
  EXPECT_EQ(names, (std::vector<WideString>{u"kept", u"Date", u"Amount", u"Total"}));
  EXPECT_EQ(Describe(columns), (std::vector<std::string>{"Date=Date/1/2", "Amount=Amount/0/768"}));

  // A missing file changes nothing.
  GetLayoutFileColumns("/nonexistent/layout.obwl", names, columns);
  EXPECT_EQ(columns.size(), 2u);
}

TEST(LayoutFormulas, WritingTwiceKeepsBothFormulaLists) {
  TXmlDocument doc;
  doc.LoadFromFile(DataFile("layout.obwl"));
  TXmlNode layout = doc.DocumentElement();
  TobColumnInfoList list;
  GetLayoutFormulas(layout, list);
  EXPECT_EQ(Describe(list), (std::vector<std::string>{"Total=Amount * 2/1/768"}));

  WriteLayoutFormulas(layout, {Column("Amount", "A + 1", false, 2)});
  WriteLayoutFormulas(layout, {Column("Date", "@Today", true, 1024)});
  GetLayoutFormulas(layout, list);
  EXPECT_EQ(Describe(list),
            (std::vector<std::string>{"Total=Amount * 2/1/768", "Amount=A + 1/0/2", "Date=@Today/1/1024"}));
  EXPECT_EQ(layout.FindChildElement(u"V3-OPTIONS").FindChildElements(u"FORMULAS").size(), 3u);
  // The last write decides which columns are formula columns (exact names).
  std::vector<WideString> flags;
  for (const TXmlNode& c : layout.FindChildElement(u"COLUMNS").FindChildElements(u"COLUMN"))
    flags.push_back(c.GetAttribute(u"LnFormulaColumn"));
  EXPECT_EQ(flags, (std::vector<WideString>{u"-1", u"0", u"0"}));

  // A layout without V3-OPTIONS gets one.
  TXmlDocument bare;
  bare.LoadFromUtf8("<LAYOUT><COLUMNS><COLUMN Name=\"date\"/></COLUMNS></LAYOUT>");
  WriteLayoutFormulas(bare.DocumentElement(), {Column("Date", "X", true, 2)});
  EXPECT_EQ(bare.DocumentElement().OuterXml(false),
            u"<LAYOUT><COLUMNS><COLUMN Name=\"date\" LnFormulaColumn=\"0\"/></COLUMNS><V3-OPTIONS><FORMULAS>"
            u"<Formula Name=\"Date\" Formula=\"X\" Checked=\"-1\" LnDataType=\"2\"/></FORMULAS></V3-OPTIONS></LAYOUT>");
  GetLayoutFormulas(TXmlNode(), list);
  EXPECT_TRUE(list.empty());
}

// Layouts written by the analysis frame.
TEST(LayoutFormulas, AFramesLayoutFileIsReadFromItsMainTable) {
  // The frame writes the main grid under "TABLE"; a "DETAIL-TABLE" after it is not the main grid.
  const std::string xml =
      "<LAYOUT version=\"3.5\"><REPORT/><TABLE><COLUMNS><COLUMN Name=\"Region\" LnDataType=\"2\" "
      "LnFormulaColumn=\"0\"/><COLUMN Name=\"Gross\" LnFormulaColumn=\"-1\"/></COLUMNS><V3-OPTIONS><FORMULAS>"
      "<Formula Name=\"Gross\" Formula=\"Quantity * Price\" Checked=\"-1\" LnDataType=\"0\"/></FORMULAS>"
      "</V3-OPTIONS></TABLE><DETAIL-TABLE><COLUMNS><COLUMN Name=\"Other\"/></COLUMNS></DETAIL-TABLE></LAYOUT>";
  const std::string file = (std::filesystem::temp_directory_path() / ("frame-layout-" + std::to_string(::getpid()) + ".obwl")).string();
  std::ofstream(file) << xml;
  struct Remove {
    std::string f;
    ~Remove() { std::filesystem::remove(f); }
  } remove{file};
  std::vector<WideString> names;
  TobColumnInfoList columns;
  GetLayoutFileColumns(file, names, columns);
  EXPECT_EQ(names, (std::vector<WideString>{u"Region", u"Gross"}));
  EXPECT_EQ(Describe(columns), (std::vector<std::string>{"Region=Region/1/2"}));
  TXmlDocument doc;
  doc.LoadFromUtf8(xml);
  TobColumnInfoList formulas;
  GetLayoutFormulas(doc.DocumentElement(), formulas);
  EXPECT_EQ(Describe(formulas), (std::vector<std::string>{"Gross=Quantity * Price/1/0"}));
}

// ---- linked-view definitions -----------------------------------------------------------------------

class LinkedViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialogs = std::make_shared<TRecordingDialogService>();
    SetDialogs(dialogs);
    base = {u"Srv1/Org", u"sales.nsf", u"Orders", u"", u"CustId\r\nRegion"};
    link = {u"", u"crm.nsf", u"Customers", u"", u"Id\r\nArea"};
    baseColumns = {Column("Order", "OrderNo", true, 768), Column("Amount", "Amount", false, 768)};
    linkColumns = {Column("Name", "CustName", true, 1280), Column("Amount", "Amount", true, 768)};
    TobColumnInfo f = Column("Net", "Amount - Tax", true, 768);
    f.Server = u"Srv1/Org";
    f.Database = u"sales.nsf";
    f.View = u"Orders";
    f.ViewKind = 1;  // not what the side says: reading gives 0
    f.ColumnKind = 0;
    baseFormulas = {f};
    TobColumnInfo g = Column("Label", "@Left(CustName; 3)", false, 1280);
    g.Database = u"crm.nsf";
    g.View = u"Customers";
    linkFormulas = {g};
    BuildLinkedViewXML(u"Orders by customer", base, link, text, linkFormulas, baseFormulas, linkColumns, baseColumns);
  }
  void TearDown() override {
    SetDSAConnectionFailedQuery(nullptr);
    SetDialogs(nullptr);
  }

  TobViewInfo base, link;
  TobColumnInfoList baseColumns, linkColumns, baseFormulas, linkFormulas;
  WideString text;
  std::shared_ptr<TRecordingDialogService> dialogs;
};

TEST_F(LinkedViewTest, TheDefinitionHasItsFixedShape) {
  EXPECT_EQ(
      WideToUtf8(text),
      "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n"
      "<LinkedViews><LinkedView Name=\"Orders by customer\" Type=\"Base\" Server=\"Srv1/Org\" DB=\"sales.nsf\" "
      "ViewName=\"Orders\"><ViewName Name=\"Link1\" Type=\"Link\" Server=\"\" DB=\"crm.nsf\" ViewName=\"Customers\">"
      "<LinkInfo ParentServer=\"Srv1/Org\" ParentDB=\"sales.nsf\" ParentViewName=\"Orders\" "
      "LinkFieldParent=\"CustId&#13;&#10;Region\" LinkServer=\"\" LinkDB=\"crm.nsf\" LinkViewName=\"Customers\" "
      "LinkFieldChild=\"Id&#13;&#10;Area\"/>"
      "<BaseCols><Column Caption=\"Order\" FunctionDesc=\"OrderNo\" FieldType=\"768\" Checked=\"-1\"/>"
      "<Column Caption=\"Amount\" FunctionDesc=\"Amount\" FieldType=\"768\" Checked=\"0\"/></BaseCols>"
      "<LinkCols><Column Caption=\"Name\" FunctionDesc=\"CustName\" FieldType=\"1280\" Checked=\"-1\"/>"
      "<Column Caption=\"Amount\" FunctionDesc=\"Amount\" FieldType=\"768\" Checked=\"-1\"/></LinkCols>"
      "<BaseFormulas><Formula Name=\"Net\" Formula=\"Amount - Tax\" LnDataType=\"768\" Checked=\"-1\" "
      "ServerName=\"Srv1/Org\" DBName=\"sales.nsf\" ViewName=\"Orders\" ViewType=\"1\" ColType=\"0\"/></BaseFormulas>"
      "<LinkFormulas><Formula Name=\"Label\" Formula=\"@Left(CustName; 3)\" LnDataType=\"1280\" Checked=\"0\" "
      "ServerName=\"\" DBName=\"crm.nsf\" ViewName=\"Customers\" ViewType=\"0\" ColType=\"0\"/></LinkFormulas>"
      "</ViewName></LinkedView></LinkedViews>");
}

TEST_F(LinkedViewTest, ParsingGivesBackWhatWasBuilt) {
  TobColumnInfoList lf{Column("old", "", false, 0)}, bf, lc, bc;
  TobViewInfo li, bi;
  ASSERT_TRUE(ParseLinkedViewXML(u"ORDERS BY Customer", text, lf, bf, lc, bc, li, bi));
  EXPECT_EQ(bi, base);
  EXPECT_EQ(li, link);
  EXPECT_EQ(bc, baseColumns);
  EXPECT_EQ(lc, linkColumns);
  // Formulas take their view kind from their side and are always formula columns.
  baseFormulas[0].ViewKind = 0;
  baseFormulas[0].ColumnKind = 2;
  linkFormulas[0].ViewKind = 1;
  linkFormulas[0].ColumnKind = 2;
  EXPECT_EQ(bf, baseFormulas);
  EXPECT_EQ(lf, linkFormulas);

  EXPECT_FALSE(ParseLinkedViewXML(u"Another", text, lf, bf, lc, bc, li, bi));
  EXPECT_TRUE(lf.empty() && bf.empty() && lc.empty() && bc.empty());
  EXPECT_FALSE(ParseLinkedViewXML(u"Orders by customer", u"", lf, bf, lc, bc, li, bi));
  EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(LinkedViewTest, ADefinitionOfTypeBaseInLowerCaseIsFound) {
  WideString lower = text;
  lower.replace(lower.find(u"Type=\"Base\""), 11, u"Type=\"base\"");
  TobColumnInfoList lf, bf, lc, bc;
  TobViewInfo li, bi;
  EXPECT_TRUE(ParseLinkedViewXML(u"Orders by customer", lower, lf, bf, lc, bc, li, bi));
  TobViewInfos infos;
  GetLinkedViewBaseInfos(lower, infos);
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0], (TobViewInfo{u"Srv1/Org", u"sales.nsf", u"Orders", u"Orders by customer", u""}));
}

TEST_F(LinkedViewTest, MissingAttributesTakeTheDefinitionDefaults) {
  const WideString bare =
      u"<LinkedViews><LinkedView Name=\"V\" Type=\"Base\"><ViewName><BaseCols><Column Caption=\"C\"/></BaseCols>"
      u"<LinkFormulas><Formula Name=\"F\"/></LinkFormulas></ViewName></LinkedView></LinkedViews>";
  TobColumnInfoList lf, bf, lc, bc;
  TobViewInfo li{u"kept"}, bi;
  ASSERT_TRUE(ParseLinkedViewXML(u"v", bare, lf, bf, lc, bc, li, bi));
  EXPECT_EQ(Describe(bc), (std::vector<std::string>{"C=/1/2"}));
  EXPECT_EQ(Describe(lf), (std::vector<std::string>{"F=/1/2"}));
  EXPECT_EQ(li.Server, u"kept") << "no LinkInfo: the infos are not assigned";
}

TEST_F(LinkedViewTest, LinkInfosAndFormulasBySide) {
  TobViewInfos infos;
  GetLinkedViewLinkInfos(u"orders by customer", infos, text, u"Base");
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0], (TobViewInfo{u"Srv1/Org", u"sales.nsf", u"Orders", u"orders by customer", u"CustId\r\nRegion"}));
  GetLinkedViewLinkInfos(u"Orders by customer", infos, text, u"base");  // not exactly "Base": the link side
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0], (TobViewInfo{u"", u"crm.nsf", u"Customers", u"Orders by customer", u"Id\r\nArea"}));
  GetLinkedViewLinkInfos(u"Orders by customer", infos, u"", u"Base");
  EXPECT_TRUE(infos.empty());

  TobColumnInfoList list;
  GetLinkedViewFormulas(u"Orders by customer", list, text, u"Link");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Name, u"Label");
  EXPECT_EQ(list[0].ViewKind, 1);
  GetLinkedViewFormulas(u"Orders by customer", list, text, u"Base");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].ViewKind, 0);
  EXPECT_EQ(list[0].ColumnKind, 2);

  EXPECT_TRUE(LinkedViewFormulaNameExists(u"Orders by customer", text, u"Base", u"NET"));
  EXPECT_FALSE(LinkedViewFormulaNameExists(u"Orders by customer", text, u"Link", u"Net"));
  EXPECT_TRUE(LinkedViewFormulaExists(u"Orders by customer", text, u"amount - tax", u"Base", u""));
  EXPECT_FALSE(LinkedViewFormulaExists(u"Orders by customer", text, u"amount - tax", u"Base", u"net"));
  EXPECT_FALSE(LinkedViewFormulaExists(u"Orders by customer", u"", u"amount - tax", u"Base", u""));

  TobViewInfos all;
  GetAllLinkInfos({text, u"", text}, all);
  EXPECT_EQ(all.size(), 2u);
}

TEST_F(LinkedViewTest, TypeChangesOfLinkColumnsCarryThePrefix) {
  WideString out;
  UpdateLinkedViewTypes(u"Orders by customer", out, text, {{"", 9}, {"Link_Amount", 2}, {"Link_Amount", 3}, {"Net", 6}});
  TobColumnInfoList lf, bf, lc, bc;
  TobViewInfo li, bi;
  ASSERT_TRUE(ParseLinkedViewXML(u"Orders by customer", out, lf, bf, lc, bc, li, bi));
  EXPECT_EQ(Describe(lc), (std::vector<std::string>{"Name=CustName/1/1280", "Amount=Amount/1/2"}));
  EXPECT_EQ(Describe(bc), (std::vector<std::string>{"Order=OrderNo/1/768", "Amount=Amount/0/768"}));
  EXPECT_EQ(bf[0].DataType, 6);
  EXPECT_EQ(lf[0].DataType, 1280);

  UpdateLinkedViewTypes(u"Orders by customer", out, text, {{"Link_Label", 0}});
  ASSERT_TRUE(ParseLinkedViewXML(u"Orders by customer", out, lf, bf, lc, bc, li, bi));
  EXPECT_EQ(lf[0].DataType, 0);

  UpdateLinkedViewTypes(u"Orders by customer", out, u"", {{"Net", 6}});
  EXPECT_TRUE(out.empty());
}

TEST_F(LinkedViewTest, AMalformedDefinitionIsReported) {
  const WideString bad = u"<LinkedViews><LinkedView Name=\"V\"";
  TobColumnInfoList lf, bf, lc, bc;
  TobViewInfo li, bi;
  EXPECT_FALSE(ParseLinkedViewXML(u"V", bad, lf, bf, lc, bc, li, bi));
  TobViewInfos infos;
  GetLinkedViewBaseInfos(bad, infos);
  WideString out = u"x";
  UpdateLinkedViewTypes(u"V", out, bad, {});
  EXPECT_TRUE(out.empty());
  ASSERT_EQ(dialogs->shown.size(), 3u);
  for (const auto& s : dialogs->shown) EXPECT_EQ(s.text.rfind(u"#35: ", 0), 0u);
}

TEST_F(LinkedViewTest, WhileTheConnectionFailedDefinitionsAreNotRead) {
  SetDSAConnectionFailedQuery([] { return true; });
  TobColumnInfoList lf, bf, lc, bc;
  TobViewInfo li, bi;
  EXPECT_FALSE(ParseLinkedViewXML(u"Orders by customer", text, lf, bf, lc, bc, li, bi));
  TobViewInfos infos;
  GetLinkedViewBaseInfos(text, infos);
  EXPECT_TRUE(infos.empty());
  GetLinkedViewLinkInfos(u"Orders by customer", infos, text, u"Base");
  EXPECT_TRUE(infos.empty());
  TobColumnInfoList list;
  GetLinkedViewFormulas(u"Orders by customer", list, text, u"Base");
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(LinkedViewFormulaNameExists(u"Orders by customer", text, u"Base", u"Net"));
  EXPECT_FALSE(LinkedViewFormulaExists(u"Orders by customer", text, u"Amount - Tax", u"Base", u""));
  // The text comes back unchanged; building does not look at the flag.
  WideString out;
  UpdateLinkedViewTypes(u"Orders by customer", out, text, {{"Net", 6}});
  EXPECT_EQ(out, text);
  WideString built;
  BuildLinkedViewXML(u"Orders by customer", base, link, built, linkFormulas, baseFormulas, linkColumns, baseColumns);
  EXPECT_EQ(built, text);
  EXPECT_TRUE(dialogs->shown.empty());
}

TEST(DSAUtil, ServerNames) {
  EXPECT_EQ(NotesServerName(u"LOCAL"), u"");
  EXPECT_EQ(NotesServerName(u"local"), u"");
  EXPECT_EQ(NotesServerName(u"Local Server"), u"Local Server");
  EXPECT_EQ(NotesServerName(u"Srv1/Org"), u"Srv1/Org");
}

}  // namespace
}  // namespace dozo
