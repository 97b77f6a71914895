// The grid exporters over the fixture grid: every file byte by byte against its golden, title
// panel on and off, each grid-line option, and a cluster of two grids.
#include "obGrExpt.h"

#include <gtest/gtest.h>

#include "Exp_Util.h"
#include "ExportTestGrid.h"
#include "OB_Grid.h"
#include "OB_GridClipBoard.h"
#include "OB_RTF.h"
#include "obGrExptPDF.h"
#include "QELDoc.h"

#include <algorithm>
#include <stdexcept>

namespace dozo {
namespace {

using namespace exporttest;

struct Golden : ::testing::Test {
  TTempFolder dir{"golden"};
  std::string data = dir.File("sales.dozo");
  void SetUp() override { WriteSalesFile(data, SaleRows()); }
};

struct TFormat {
  const char* ext;
  std::unique_ptr<TobExport> (*make)();
};
const TFormat kFormats[] = {
    {"txt", [] { return std::unique_ptr<TobExport>(std::make_unique<TobDBGridExportText>()); }},
    {"csv", [] { return std::unique_ptr<TobExport>(std::make_unique<TobGridExportCSV>()); }},
    {"htm", [] { return std::unique_ptr<TobExport>(std::make_unique<TobDBGridExportHTML>()); }},
    {"xml", [] { return std::unique_ptr<TobExport>(std::make_unique<TobDBGridExportXML>()); }},
};

const TFormat& Format(const std::string& ext) {
  for (const TFormat& f : kFormats)
    if (ext == f.ext) return f;
  throw std::runtime_error("no format " + ext);
}

// Exports the grid in each of the formats as base.ext and compares each file (and the XML's
// stylesheet) with the golden of the same name.
void ExpectGoldens(TobCustomDBGrid& grid, const TTempFolder& dir, const std::string& base,
                   const std::vector<std::string>& exts) {
  for (const std::string& ext : exts) {
    const std::string out = dir.File(base + "." + ext);
    ExportTo(grid, Format(ext).make(), out);
    EXPECT_TRUE(MatchesGolden(ReadFile(out), base + "." + ext));
    if (ext == "xml") {
      EXPECT_TRUE(MatchesGolden(ReadFile(dir.File(base + ".xsl")), base + ".xsl"));
    }
  }
}

TEST_F(Golden, EveryFormatWithTheTitlePanelAndBothGridLines) {
  TExportGrid fixture(data);
  ExpectGoldens(fixture.Grid(), dir, "sales", {"txt", "csv", "htm", "xml"});
  // The pictures are saved beside the page, named by field and record, with their kind's extension.
  EXPECT_EQ(ReadFile(dir.File("Picture0.png")).substr(1, 3), "PNG");
  EXPECT_EQ(ReadFile(dir.File("Picture1.bmp")).substr(0, 2), "BM");
  EXPECT_EQ(ReadFile(dir.File("Picture3.jpg")).substr(0, 2), "\xff\xd8");
}

TEST_F(Golden, TheEdgesOfEachFormat) {
  TExportGrid fixture(data);
  ExportTo(fixture.Grid(), std::make_unique<TobDBGridExportXML>(), dir.File("e.xml"));
  ExportTo(fixture.Grid(), std::make_unique<TobDBGridExportHTML>(), dir.File("e.htm"));
  ExportTo(fixture.Grid(), std::make_unique<TobDBGridExportText>(), dir.File("e.txt"));
  ExportTo(fixture.Grid(), std::make_unique<TobGridExportCSV>(), dir.File("e.csv"));
  const std::string xml = ReadFile(dir.File("e.xml")), html = ReadFile(dir.File("e.htm"));
  const std::string text = ReadFile(dir.File("e.txt")), csv = ReadFile(dir.File("e.csv"));
  // XML: & escaped, a double quote a blank, an empty cell an empty type; the script link is text.
  EXPECT_NE(xml.find("Type1=\"Txt\" Col1=\"Tom &amp; Jerry  quoted , 'x'\" "), std::string::npos);
  EXPECT_NE(xml.find("Type2=\"\" "), std::string::npos);
  EXPECT_NE(xml.find("Type3=\"Txt\" Col3=\"javascript:alert(1)\" "), std::string::npos);
  EXPECT_NE(xml.find("Type3=\"link\" Ref3=\"mailto:sales@example.com\" Lnk3=\"mailto:sales@example.com\" "),
            std::string::npos);
  EXPECT_NE(xml.find("Type4=\"__\" Img4=\"Picture0.png\" "), std::string::npos);
  EXPECT_EQ(xml.find("<script"), std::string::npos);
  EXPECT_EQ(xml.substr(xml.size() - 9), "\r\n</GRID>");
  // HTML: the 8-bit texts escaped, no script element, no script link, the gs class rule.
  EXPECT_NE(html.find(".gs {font-family: "), std::string::npos);
  EXPECT_NE(html.find(">Tom &amp; Jerry &quot;quoted&quot;, 'x'</TD>"), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("HREF=\"javascript"), std::string::npos);
  EXPECT_NE(html.find("<TD ALIGN=\"Right\"  class=\"gs\">1200</TD>"), std::string::npos);
  EXPECT_EQ(html.substr(html.size() - 16), "\r\n</BODY></HTML>");
  // Text: the right-aligned number, the cut text, the group line of the second level.
  EXPECT_NE(text.find("\r\n|  1200|C1  |"), std::string::npos);
  EXPECT_NE(text.find("\r\n|Short, but the event made it far|"), std::string::npos);
  EXPECT_NE(text.find("\r\n||-----     Product: Apples\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\n|Amount|Code|"), std::string::npos);  // captions left-aligned
  // CSV: the group line is one field, an empty cell two quotes, no line starts with a comma.
  EXPECT_NE(csv.find("\r\nRegion: North\r\n"), std::string::npos);
  EXPECT_NE(csv.find("\r\n\"\",C5,\"\",\"\"\r\n"), std::string::npos);
  EXPECT_EQ(csv.find("\n,"), std::string::npos);
}

TEST(ExportText, EscapingLinksAndFileNames) {
  struct Case {
    const char* name;
    AnsiString in, html, xml;
  };
  const Case cases[] = {
      {"markup", "<b>bold</b> & co", "bold &amp; co", "bold &amp; co"},
      {"quotes", "say \"hi\"", "say &quot;hi&quot;", "say  hi "},
      {"greater", "a > b", "a &gt; b", "a &gt; b"},
      {"controls", "a\tb\nc\rd\x01" "e\x1f", "a\tb\nc\rd\x01" "e\x1f", "a&#9;b&#10;c&#13;de"},
      {"8-bit", "caf\xe9", "caf\xe9", "caf\xe9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HTMLEscape(c.in), c.html) << c.name;
    EXPECT_EQ(XMLEscape(c.in), c.xml) << c.name;
  }
  // XML has no place for some characters, not even as references.
  EXPECT_EQ(XMLWideEntities(WideString{u'a', char16_t(1), u'\t', char16_t(0xFFFE), char16_t(0xFFFF), char16_t(0xD800), u'b'}),
            "&#97;&#9;&#98;");
  EXPECT_EQ(XMLWideEntities(u"<i>x</i>\U0001F600"), "&#120;&#128512;");
  struct Link {
    const char16_t* target;
    bool safe;
  };
  const Link links[] = {
      {u"http://example.com/", true},   {u"HTTPS://example.com/", true}, {u"ftp://h/f", true},
      {u"mailto:a@b.c", true},          {u"file:///tmp/x", true},        {u"page.htm#top", true},
      {u"/folder/page.htm", true},      {u"javascript:alert(1)", false}, {u" JavaScript:alert(1)", false},
      {u"java\tscript:alert(1)", false}, {u"vbscript:x", false},          {u"data:text/html,x", false},
  };
  for (const Link& l : links) EXPECT_EQ(IsSafeLinkTarget(l.target), l.safe) << WideToUtf8(l.target);
  EXPECT_EQ(SafeFileNamePart(u"../etc/pass\\wd\x01x"), u"___etc_pass_wd_x");
  EXPECT_EQ(SafeFileNamePart(u"Picture"), u"Picture");
  EXPECT_EQ(SafeFileNamePart(u"a.b"), u"a.b");
}

TEST_F(Golden, WithoutTheTitlePanelTheFilesStartWithTheBandCaptions) {
  TExportGrid fixture(data, false);
  ExpectGoldens(fixture.Grid(), dir, "untitled", {"txt", "htm", "xml"});
  const std::string text = ReadFile(dir.File("untitled.txt"));
  EXPECT_EQ(text.substr(0, 7), "|Sales ");
}

TEST_F(Golden, EachGridLineOptionHasItsTableHead) {
  struct Case {
    int lines;
    const char* name;
    const char* html;
    const char* xsl;
  };
  const Case cases[] = {
      {0, "lines0", "<TABLE BORDER=0 CELLSPACING=0 CELLPADDING=1 BGCOLOR=",
       "<table BORDER=\"0\" CELLSPACING=\"0\" CELLPADDING=\"1\"  ALIGN=\"Left\" BGCOLOR=\""},
      {1, "lines1", "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=1 RULES=COLS FRAME=VSIDES BGCOLOR=",
       "<table BORDER=\"1\" CELLSPACING=\"0\" CELLPADDING=\"1\" RULES=\"COLS\" FRAME=\"VSIDES\" ALIGN=\"Left\" BGCOLOR=\""},
      {2, "lines2", "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=1 RULES=ROWS FRAME=HSIDES BGCOLOR=",
       "<table BORDER=\"1\" CELLSPACING=\"0\" CELLPADDING=\"1\" RULES=\"ROWS\" FRAME=\"HSIDES\" ALIGN=\"Left\" BGCOLOR=\""},
      {3, "lines3", "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=1 BGCOLOR=",
       "<table BORDER=\"1\" CELLSPACING=\"0\" CELLPADDING=\"1\"  ALIGN=\"Left\" BGCOLOR=\""},
  };
  for (const Case& c : cases) {
    TExportGrid fixture(data, true, c.lines);
    ExpectGoldens(fixture.Grid(), dir, c.name, {"htm", "xml"});
    EXPECT_NE(ReadFile(dir.File(std::string(c.name) + ".htm")).find(std::string("\r\n") + c.html + "#"),
              std::string::npos)
        << c.name;
    EXPECT_NE(ReadFile(dir.File(std::string(c.name) + ".xsl")).find(c.xsl), std::string::npos) << c.name;
  }
}

TEST_F(Golden, AClusterOfTwoGridsIsTwoTables) {
  TExportGrid first(data), second(data, false, 1, false);
  TobSyncCluster cluster;
  cluster.Add(&first.Grid());
  cluster.Add(&second.Grid());
  ExpectGoldens(first.Grid(), dir, "cluster", {"htm", "xml", "txt", "csv"});
  const std::string html = ReadFile(dir.File("cluster.htm"));
  EXPECT_NE(html.find("\r\n</TABLE>\r\n&nbsp;\r\n<TABLE "), std::string::npos);
  const std::string xml = ReadFile(dir.File("cluster.xml"));
  EXPECT_EQ(std::count(xml.begin(), xml.end(), '\n'), std::count(xml.begin(), xml.end(), '\r'));
  const std::string xsl = ReadFile(dir.File("cluster.xsl"));
  // Two tables; the row templates only in the first.
  size_t tables = 0, templates = 0;
  for (size_t at = xsl.find("<table "); at != std::string::npos; at = xsl.find("<table ", at + 1)) ++tables;
  for (size_t at = xsl.find("GRID/Row"); at != std::string::npos; at = xsl.find("GRID/Row", at + 1)) ++templates;
  EXPECT_EQ(tables, 2u);
  EXPECT_EQ(templates, 1u);
  EXPECT_LT(xsl.find("GRID/Row"), xsl.find("</table>"));
  cluster.Remove(&second.Grid());
  cluster.Remove(&first.Grid());
}

TEST_F(Golden, AGridWithoutRowsStillGetsItsStylesheet) {
  TTempFolder empty{"empty"};
  WriteSalesFile(empty.File("none.dozo"), {});
  TExportGrid fixture(empty.File("none.dozo"), false, 3, false);
  ExportTo(fixture.Grid(), std::make_unique<TobDBGridExportXML>(), empty.File("none.xml"));
  const std::string xsl = ReadFile(empty.File("none.xsl"));
  EXPECT_NE(xsl.find("<xsl:for-each select=\"GRID/Row\">"), std::string::npos);
  EXPECT_EQ(xsl.substr(xsl.size() - 17), "</xsl:stylesheet>");
  const std::string xml = ReadFile(empty.File("none.xml"));
  EXPECT_EQ(xml.substr(xml.size() - 7), "</GRID>");
}

TEST(ExportRegistration, StartupRegistersTheGridKindsRTFAndTheCopy) {
  ClearExporterClasses();
  StartupOutputExport();
  for (int kind : {ekHTM, ekHTML, ekXML, ekXLS, ekText, ekPDF, ekCSV, ekRTF}) EXPECT_TRUE(GridExporterClass(kind)) << kind;
  for (int kind : {ekBMP, ekJPG, ekTIFF}) EXPECT_FALSE(GridExporterClass(kind)) << kind;
  EXPECT_NE(dynamic_cast<TobDBGridExportPDF*>(GridExporterClass(ekPDF)().get()), nullptr);
  EXPECT_NE(dynamic_cast<TobDBGridExportHTML*>(GridExporterClass(ekHTML)().get()), nullptr);
  EXPECT_NE(dynamic_cast<TobDBGridExportXML*>(GridExporterClass(ekXML)().get()), nullptr);
  EXPECT_NE(dynamic_cast<TobDBGridExportText*>(GridExporterClass(ekText)().get()), nullptr);
  EXPECT_NE(dynamic_cast<TobGridExportCSV*>(GridExporterClass(ekCSV)().get()), nullptr);
  EXPECT_NE(dynamic_cast<TobGridExportRTF*>(GridExporterClass(ekRTF)().get()), nullptr);
  EXPECT_TRUE(GridClipboardExporterClass());
  ClearExporterClasses();
  SetGridClipboardExporterClass(nullptr);
}

}  // namespace
}  // namespace dozo
