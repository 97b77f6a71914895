// The view's page-setup template: its defaults and "PAGESETUP" element (the exact attribute list,
// a stable round trip, the reader's words, numbers and errors, the logo lines through the DOM
// and xmllint), and its road to and from the engine on the recording printer.
#include "GridPreviewTemplate.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "DefaultUIFont.h"
#include "GroupTestSupport.h"
#include "PrintFake.h"
#include "RtlExceptions.h"
#include "RtlRegistry.h"
#include "Util_XML.h"

namespace dozo {
namespace {

using grouptest::TGroupGrid;
using grouptest::TGroupHost;

// The attributes of an element as "name=value" in their order.
std::vector<std::string> AttrList(const TXmlNode& e) {
  std::vector<std::string> out;
  for (const TXmlAttr& a : e.Attributes()) out.push_back(WideToUtf8(a.Name()) + "=" + WideToUtf8(a.Value()));
  return out;
}

std::string Saved(const TGridPreviewTemplate& t) {
  TXmlDocument doc;
  t.SaveToXML(doc.CreateDocumentElement(u"TABLE"));
  return doc.SaveToUtf8();
}

// A document whose root holds one PAGESETUP element with these attributes.
struct Page {
  TXmlDocument doc;
  explicit Page(const std::string& attrs) {
    doc.SetIgnoreCase(true);
    doc.LoadFromUtf8("<TABLE><PAGESETUP " + attrs + "/></TABLE>");
  }
  TXmlNode Element() const { return doc.DocumentElement().FirstChildElement(); }
};

TEST(GridPreviewTemplate, DefaultTemplateWritesExactlyItsAttributeList) {
  TGridPreviewTemplate t;
  TXmlDocument doc;
  t.SaveToXML(doc.CreateDocumentElement(u"TABLE"));
  TXmlNode e = doc.DocumentElement().FirstChildElement();
  ASSERT_TRUE(e);
  EXPECT_EQ(WideToUtf8(e.Name()), "PAGESETUP");
  TFont bold;
  bold.Assign(DefaultUIFont());
  bold.SetStyle(fsBold);
  TXmlDocument fonts;
  TXmlNode f = fonts.CreateDocumentElement(u"F");
  WriteFont(f, u"b", bold);
  WriteFont(f, u"p", DefaultUIFont());
  const std::string boldText = WideToUtf8(f.GetAttribute(u"bfont")), plainText = WideToUtf8(f.GetAttribute(u"pfont"));
  EXPECT_NE(boldText.find(";B;"), std::string::npos) << boldText;
  const std::vector<std::string> want = {
      "headerleft=[Date Printed]", "headerright=[Time Printed]", "footerleft=[Page # of Pages #]",
      "headerfont=" + boldText,    "footerfont=" + boldText,     "pv-title-font=" + plainText,
      "marginleft=300",            "marginright=300",            "margintop=600",
      "marginbottom=600",          "marginheader=300",           "marginfooter=300",
      "pageheight=0",              "pagewidth=0",                "papertype=",
      "papersize=0",               "LogoIsAutoSize=True",        "LogoWidth=0",
      "LogoHeight=0",              "LogoHexData=",               "LogoFileName=",
  };
  EXPECT_EQ(AttrList(e), want);
}

TEST(GridPreviewTemplate, ReadBackAndWrittenAgainGivesIdenticalXml) {
  TGridPreviewTemplate plain;
  TGridPreviewTemplate custom;
  custom.Orientation = 1;
  custom.Texts.HeaderCenter = u"Sales <north> & \"south\"";
  custom.Texts.FooterRight = u"[User Name]";
  custom.Texts.FooterFont.SetName(u"Liberation Serif");
  custom.Texts.FooterFont.SetSize(14);
  custom.Texts.FooterFont.SetColor(static_cast<TColor>(0x2040C0));
  custom.Texts.FooterFont.SetStyle(fsItalic | fsUnderline);
  custom.Title.Text = "Quarterly";
  custom.Title.HorzAlign = 2;
  custom.Title.VertAlign = 0;
  custom.VertAligns = {0, 1, 2, 2, 1, 0};
  custom.MarginLeft = 150, custom.MarginBottom = 900, custom.MarginFooter = 120;
  custom.PageWidth = 4960, custom.PageHeight = 7016;
  custom.PaperType = "A4";
  custom.PaperSize = 9;
  custom.LogoIsAutoSize = false;
  custom.LogoWidth = 2, custom.LogoHeight = 2;
  custom.LogoHexData = {"FF0000 00FF00", "0000FF FFFFFF"};
  custom.LogoFileName = "/pictures/logo.png";
  for (const TGridPreviewTemplate* source : {&plain, &custom}) {
    const std::string first = Saved(*source);
    TXmlDocument doc;
    doc.LoadFromUtf8(first);
    TGridPreviewTemplate fresh;
    fresh.LoadFromXML(doc.DocumentElement(), false);
    EXPECT_EQ(Saved(fresh), first);
  }
  // The custom one's values came back, not only the same text.
  TXmlDocument doc;
  doc.LoadFromUtf8(Saved(custom));
  TGridPreviewTemplate back;
  back.LoadFromXML(doc.DocumentElement(), false);
  EXPECT_EQ(back.Orientation, 1);
  EXPECT_EQ(back.Texts.HeaderCenter, custom.Texts.HeaderCenter);
  EXPECT_EQ(back.Texts.FooterFont.Name(), u"Liberation Serif");
  EXPECT_EQ(back.Texts.FooterFont.Size(), 14);
  EXPECT_EQ(back.Texts.FooterFont.Style(), fsItalic | fsUnderline);
  EXPECT_EQ(back.VertAligns, custom.VertAligns);
  EXPECT_EQ(back.Title.HorzAlign, 2);
  EXPECT_EQ(back.Title.VertAlign, 0);
  EXPECT_EQ(back.LogoHexData, custom.LogoHexData);
  EXPECT_EQ(back.PageWidth, 4960);
  EXPECT_EQ(back.PaperSize, 9);
  EXPECT_FALSE(back.LogoIsAutoSize);
}

TEST(GridPreviewTemplate, OrientationAndAlignmentWords) {
  struct Case {
    const char* attrs;
    uint8_t orientation, titleH, titleV, headerLeftV;
  } cases[] = {
      {"", 0, 1, 1, 1},
      {"orientation='Landscape'", 1, 1, 1, 1},
      {"orientation='LANDSCAPE'", 1, 1, 1, 1},
      {"orientation='landscape'", 1, 1, 1, 1},
      {"orientation='Portrait'", 0, 1, 1, 1},
      {"orientation='sideways'", 255, 1, 1, 1},
      {"pv-title-halign='Left' pv-title-valign='BOTTOM' headerleftalign='top'", 0, 0, 2, 0},
      {"pv-title-halign='right' pv-title-valign='center' headerleftalign='Bottom'", 0, 2, 1, 2},
      {"pv-title-halign='middle' pv-title-valign='up' headerleftalign='x'", 0, 255, 255, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    Page page(c.attrs);
    TGridPreviewTemplate t;
    t.Orientation = 1;
    t.LoadFromXML(page.Element(), true);
    EXPECT_EQ(t.Orientation, c.orientation);
    EXPECT_EQ(t.Title.HorzAlign, c.titleH);
    EXPECT_EQ(t.Title.VertAlign, c.titleV);
    EXPECT_EQ(t.VertAligns[0], c.headerLeftV);
  }
  // 255 is written back as no orientation at all.
  Page page("orientation='sideways'");
  TGridPreviewTemplate t;
  t.LoadFromXML(page.Element(), true);
  EXPECT_EQ(Saved(t).find("orientation"), std::string::npos);
}

TEST(GridPreviewTemplate, MissingAttributesAndZeroPageSizes) {
  TGridPreviewTemplate t;
  t.PageWidth = 4960, t.PageHeight = 7016, t.PaperType = "A4", t.PaperSize = 9, t.MarginTop = 700;
  Page zero("pagewidth='0' pageheight='3000' LogoIsAutoSize='true'");
  t.LoadFromXML(zero.Element(), true);
  EXPECT_EQ(t.PageWidth, 4960);  // 0 keeps the width
  EXPECT_EQ(t.PageHeight, 3000);
  EXPECT_EQ(t.PaperType, "A4");  // missing: unchanged
  EXPECT_EQ(t.PaperSize, 9);
  EXPECT_EQ(t.MarginTop, 700);
  EXPECT_TRUE(t.Texts.HeaderLeft.empty());  // missing texts become empty
  EXPECT_TRUE(t.Texts.FooterLeft.empty());
  EXPECT_FALSE(t.LogoIsAutoSize);  // only "True" exactly
  Page yes("LogoIsAutoSize='True' headerleft='a &amp;lt; b'");
  t.LoadFromXML(yes.Element(), true);
  EXPECT_TRUE(t.LogoIsAutoSize);
  EXPECT_EQ(t.Texts.HeaderLeft, u"a < b");  // the entity table decodes once more
}

TEST(GridPreviewTemplate, NodeThatIsNotTheElementFindsItsPageSetupChild) {
  TXmlDocument doc;
  doc.SetIgnoreCase(true);
  doc.LoadFromUtf8("<TABLE marginleft='11'><PARAMS/><pagesetup marginleft='22'/></TABLE>");
  TGridPreviewTemplate t;
  t.LoadFromXML(doc.DocumentElement(), false);
  EXPECT_EQ(t.MarginLeft, 22);
  TXmlDocument none;
  none.LoadFromUtf8("<TABLE marginleft='11'><PARAMS/></TABLE>");
  TGridPreviewTemplate u;
  u.LoadFromXML(none.DocumentElement(), false);
  EXPECT_EQ(u.MarginLeft, 11);  // no PAGESETUP: the node itself is read
  // The view node's interface reads the element it is given.
  TGridPreviewTemplate v;
  static_cast<frame::IobPageSetup&>(v).LoadFromXML(doc.DocumentElement());
  EXPECT_EQ(v.MarginLeft, 11);
}

TEST(GridPreviewTemplate, ABadIntegerRaisesNamingTheAttributeAndKeepsWhatWasRead) {
  // Read order: texts, fonts, title, alignments, papertype, papersize, margins, page size, logo.
  struct Case {
    const char* attrs;
    const char* name;
    bool paperRead, marginsRead;
  } cases[] = {
      {"margintop='12mm'", "margintop", true, true},
      {"papersize=''", "papersize", true, false},
      {"LogoWidth='99999999999999999999'", "LogoWidth", true, true},
      {"pagewidth='1.5'", "pagewidth", true, true},
      {"footerfontname='Arial' footerfontsize='big'", "footerfontsize", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    Page page(std::string("headerleft='H' papertype='Letter' marginleft='100' marginright='200' ") + c.attrs);
    TGridPreviewTemplate t;
    try {
      t.LoadFromXML(page.Element(), true);
      ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
      EXPECT_NE(WideToUtf8(e.Message()).find(c.name), std::string::npos) << WideToUtf8(e.Message());
    }
    EXPECT_EQ(t.Texts.HeaderLeft, u"H");  // read first
    EXPECT_EQ(t.PaperType, c.paperRead ? "Letter" : "");
    EXPECT_EQ(t.MarginLeft, c.marginsRead ? 100 : 300);
    EXPECT_EQ(t.MarginRight, c.marginsRead ? 200 : 300);
  }
  // The margins after the bad one keep their old values.
  Page page("marginleft='100' margintop='x' marginbottom='999'");
  TGridPreviewTemplate t;
  EXPECT_THROW(t.LoadFromXML(page.Element(), true), EConvertError);
  EXPECT_EQ(t.MarginLeft, 100);
  EXPECT_EQ(t.MarginBottom, 600);
}

TEST(GridPreviewTemplate, LogoLinesSurviveTheFileTheDomAndXmllint) {
  TGridPreviewTemplate t;
  t.LogoWidth = 3, t.LogoHeight = 2;
  t.LogoHexData = {"FF0000 00FF00 0000FF", "102030 405060 708090"};
  t.LogoFileName = "logo.bmp";
  TXmlDocument doc;
  t.SaveToXML(doc.CreateDocumentElement(u"TABLE"));
  const std::string text = doc.SaveToUtf8();
  // The line breaks are character references: attribute normalisation would make them blanks.
  EXPECT_NE(text.find("708090&#13;&#10;\""), std::string::npos) << text;
  const std::string file =
      (std::filesystem::temp_directory_path() / ("dozo-pagesetup-" + std::to_string(::getpid()) + ".xml")).string();
  doc.SaveToFile(file);
  TXmlDocument back;
  back.LoadFromFile(file);
  TGridPreviewTemplate read;
  read.LoadFromXML(back.DocumentElement(), false);
  EXPECT_EQ(read.LogoHexData, t.LogoHexData);
  if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
    const std::string cmd = "xmllint --xpath 'string(/TABLE/PAGESETUP/@LogoHexData)' '" + file + "'";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    EXPECT_EQ(::pclose(p), 0);
    EXPECT_EQ(out, "FF0000 00FF00 0000FF\r\n102030 405060 708090\r\n\n");  // xmllint ends with its own LF
  }
  std::filesystem::remove(file);
}

TEST(GridPreviewTemplate, ALogoThatDoesNotFitItsSizeIsDroppedAndTheRestRead) {
  struct Case {
    const char* attrs;
    bool kept;
  } cases[] = {
      {"LogoWidth='2' LogoHeight='1' LogoHexData='FF0000 00FF00&#13;&#10;'", true},
      {"LogoWidth='2' LogoHeight='1' LogoHexData='FF0000 00FF00'", true},
      {"LogoWidth='3' LogoHeight='1' LogoHexData='FF0000 00FF00&#13;&#10;'", false},
      {"LogoWidth='2' LogoHeight='2' LogoHexData='FF0000 00FF00&#13;&#10;'", false},
      {"LogoWidth='2' LogoHeight='1' LogoHexData='FF0000 00FG00&#13;&#10;'", false},
      {"LogoWidth='2' LogoHeight='1' LogoHexData='FF0000_00FF00&#13;&#10;'", false},
      {"LogoWidth='5000' LogoHeight='1'", false},
      {"LogoWidth='-1' LogoHeight='1'", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    Page page(std::string("marginleft='77' LogoFileName='a.png' ") + c.attrs);
    TGridPreviewTemplate t;
    t.LoadFromXML(page.Element(), true);
    EXPECT_EQ(t.MarginLeft, 77);
    EXPECT_EQ(t.LogoFileName, "a.png");
    if (c.kept) {
      EXPECT_EQ(t.LogoHexData, std::vector<AnsiString>{"FF0000 00FF00"});
      EXPECT_EQ(t.LogoWidth, 2);
    } else {
      EXPECT_TRUE(t.LogoHexData.empty());
      EXPECT_EQ(t.LogoWidth, 0);
      EXPECT_EQ(t.LogoHeight, 0);
    }
  }
}

TEST(GridPreviewTemplate, AssignCopiesEveryField) {
  TGridPreviewTemplate a;
  a.Orientation = 1;
  a.Texts.FooterCenter = u"x";
  a.Texts.HeaderFont.SetSize(20);
  a.MarginHeader = 1, a.PageHeight = 2, a.PaperSize = -1, a.PaperType = "B5";
  a.LogoIsAutoSize = false, a.LogoWidth = 1, a.LogoHeight = 1, a.LogoHexData = {"000000"}, a.LogoFileName = "f";
  a.VertAligns[4] = 2;
  a.Title.Text = "T";
  a.Title.Font.SetName(u"Liberation Mono");
  a.FitToPageWidth = a.AllPages = a.PrintTitle = false;
  TGridPreviewTemplate b;
  b.Assign(a);
  EXPECT_EQ(Saved(b), Saved(a));
  EXPECT_FALSE(b.FitToPageWidth || b.AllPages || b.PrintTitle);  // not in the element
  auto clone = a.Clone();
  auto* c = dynamic_cast<TGridPreviewTemplate*>(clone.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Saved(*c), Saved(a));
  EXPECT_FALSE(c->PrintTitle);
}

struct TemplateEngine : ::testing::Test {
  TRecordingPrintSystem fake;
  TGroupHost host{520, 420};
  TGroupGrid* grid = nullptr;
  const std::string settings =
      (std::filesystem::temp_directory_path() / ("dozo-tmpltest-" + std::to_string(::getpid()))).string();
  void SetUp() override {
    std::filesystem::remove_all(settings);
    OverrideSettingsFolder(settings);
    SetPrintSystem(&fake);
    grid = &host.MakeGrid();
  }
  void TearDown() override {
    SetPrintSystem(nullptr);
    OverrideSettingsFolder("");
    std::filesystem::remove_all(settings);
  }
};

TEST_F(TemplateEngine, ToTheEngineAndBack) {
  TGridPreviewTemplate t;
  t.Orientation = 1;
  t.Texts.HeaderCenter = u"Centre";
  t.Texts.FooterRight = u"[Page #]";
  t.Texts.HeaderFont.SetSize(15);
  t.Texts.FooterFont.SetName(u"Liberation Serif");
  t.VertAligns = {0, 2, 1, 2, 0, 1};
  t.MarginLeft = 250, t.MarginRight = 260, t.MarginTop = 700, t.MarginBottom = 710, t.MarginHeader = 320,
  t.MarginFooter = 330;
  t.PaperSize = 11;  // A5
  t.Title.Text = "Sales";
  t.Title.HorzAlign = 0;
  t.PrintTitle = false;
  t.FitToPageWidth = false;
  t.AllPages = false;
  t.LogoIsAutoSize = false;
  t.LogoWidth = 1, t.LogoHeight = 2;
  t.LogoHexData = {"FFFFFF", "000000"};
  t.LogoFileName = "logo.png";
  TobgPrinter e;
  e.Grid = grid;
  e.HeaderText(0, 0).Text = "dropped";
  t.AssignToPrinter(e);
  EXPECT_TRUE(e.IsLandscape());
  EXPECT_EQ(e.HeaderText(0, 0).Text, "[Date Printed]");
  EXPECT_EQ(e.HeaderText(0, 1).Text, "Centre");
  EXPECT_EQ(e.HeaderText(1, 2).Text, "[Page #]");
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(e.HeaderText(i / 3, i % 3).VertAlign, t.VertAligns[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(e.HeaderText(i / 3, i % 3).HorzAlign, i % 3) << i;  // the position's alignment
  }
  EXPECT_EQ(e.HeaderText(0, 2).Font.Size(), 15);
  EXPECT_EQ(e.HeaderText(1, 1).Font.Name(), u"Liberation Serif");
  const int32_t want[7] = {0, 250, 700, 260, 710, 320, 330};
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(e.GetMargin(i), want[i]) << i;
  EXPECT_EQ(e.GetPaperSize(), 11);
  EXPECT_EQ(e.Title.Text, "Sales");
  EXPECT_FALSE(e.PrintTitle || e.FitToPageWidth || e.AllPages);
  EXPECT_EQ(grid->LogoHexData, t.LogoHexData);
  EXPECT_EQ(grid->LogoHeight, 2);
  EXPECT_EQ(grid->LogoFileName, "logo.png");
  EXPECT_FALSE(grid->LogoIsAutoSize);

  TGridPreviewTemplate back;
  back.AssignFromPrinter(e);
  EXPECT_EQ(back.Orientation, 1);
  EXPECT_EQ(back.PageWidth, e.PageWidth);
  EXPECT_EQ(back.PageHeight, e.PageHeight);
  back.PageWidth = back.PageHeight = 0;  // the engine's own page, not the template's
  EXPECT_EQ(Saved(back), Saved(t));
  EXPECT_FALSE(back.PrintTitle || back.FitToPageWidth || back.AllPages);
}

TEST_F(TemplateEngine, AnEngineThatIsNotReadyKeepsItsOrientation) {
  fake.ClearPrinters();
  TGridPreviewTemplate t;
  t.Orientation = 1;
  t.Texts.HeaderCenter = u"kept";
  TobgPrinter e;
  t.AssignToPrinter(e);
  EXPECT_FALSE(e.IsReady());
  EXPECT_FALSE(e.IsLandscape());
  EXPECT_EQ(e.HeaderText(0, 1).Text, "kept");  // the rest is still applied
  EXPECT_EQ(fake.Count("DocumentProperties"), 0);
}

TEST_F(TemplateEngine, PageSizeAndPaperOnlyWhenSet) {
  TobgPrinter e;
  ASSERT_TRUE(e.IsReady());
  e.SetPaperSize(11);
  const int32_t w = e.PageWidth, h = e.PageHeight;
  TGridPreviewTemplate t;
  t.PaperSize = -1;
  t.AssignToPrinter(e);
  EXPECT_EQ(e.GetPaperSize(), 11);  // -1 leaves the paper
  EXPECT_EQ(e.PageWidth, w);        // 0 leaves the page size
  EXPECT_EQ(e.PageHeight, h);
  t.PageWidth = 1234, t.PageHeight = 2345;
  t.AssignToPrinter(e);
  EXPECT_EQ(e.PageWidth, 1234);
  EXPECT_EQ(e.PageHeight, 2345);
}

}  // namespace
}  // namespace dozo
