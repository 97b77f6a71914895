#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "RtlExceptions.h"
#include "RtlSystem.h"
#include "Util_XML.h"

using namespace dozo;

namespace {
struct Doc {
  std::unique_ptr<TXmlDocument> d = CreateXmlReader();
  TXmlNode e;
  Doc() { e = d->CreateDocumentElement(u"E"); }
};
std::string ReadAll(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}
}  // namespace

TEST(Util_XML, BooleansAreWrittenOnlyWhenTheyDifferFromTheDefault) {
  struct Case { bool value, def; const char16_t* written; } cases[] = {
      {true, true, nullptr}, {true, false, u"-1"}, {false, true, u"0"}, {false, false, nullptr}};
  for (const auto& c : cases) {
    Doc x;
    x.e.SetAttribute(u"b", u"stale");
    WriteBoolAttr(x.e, u"b", c.value, c.def);
    EXPECT_EQ(x.e.HasAttribute(u"b"), c.written != nullptr);
    if (c.written) { EXPECT_EQ(x.e.GetAttribute(u"b"), c.written); }
    EXPECT_EQ(ReadBoolAttr(x.e, u"b", c.def), c.value);
  }
  struct Read { const char16_t* text; bool def, result; } reads[] = {
      {u"0", true, false}, {u"5", false, true}, {u"-1", false, true}, {u"True", false, true},
      {u"false", true, false}, {u"junk", true, true}, {u"junk", false, false}};
  for (const auto& r : reads) {
    Doc x;
    x.e.SetAttribute(u"b", r.text);
    EXPECT_EQ(ReadBoolAttr(x.e, u"b", r.def), r.result) << WideToUtf8(r.text);
  }
}

TEST(Util_XML, OtherWritersSkipDefaultsToo) {
  Doc x;
  WriteAttr(x.e, u"a", "Left", "left");
  WriteAttrW(x.e, u"w", u"x&y", u"");
  WriteIntAttr(x.e, u"i", 0, 0);
  WriteIntAttr(x.e, u"j", -7, 0);
  WriteColorAttr(x.e, u"c", clRed, clRed);
  WriteColorAttr(x.e, u"d", clBlue, clRed);
  WriteKindAttr(x.e, 0x85, u"type", 0);
  EXPECT_EQ(x.e.OuterXmlUtf8(), "<E w=\"x&amp;y\" j=\"-7\" d=\"#0000FF\" type=\"5\"/>");
}

TEST(Util_XML, ColourTexts) {
  struct Case { const char16_t* text; uint32_t color; } cases[] = {
      {u"", 0xF9F0DD},          {u"clRed", 0xF9F0DD},       {u"CLBLUE", 0xF9F0DD},
      {u"#0000FF", 0xFF0000},   {u"#FF0000", 0x0000FF},     {u"#ff000080", 0x800000FF},
      {u"#zz00FF", 0xFF0000},   {u"#12", 0x12},             {u"auqa", 0xFFFF00},
      {u"Turquiose", 0xD0E040}, {u"blanchdalmond", 0xCDEBFF}, {u"auqamarine", 0xD4FF7F},
      {u"aqua", 0xF9F0DD},      {u"turquoise", 0xF9F0DD},   {u"navy", 0x800000},
      {u"yellowgreen", 0x32CD9A},
  };
  for (const auto& c : cases) EXPECT_EQ(uint32_t(StrToColor(c.text)), c.color) << WideToUtf8(c.text);
  EXPECT_EQ(ColorToStr(clRed), u"#FF0000");
  EXPECT_EQ(ColorToStr(clBlue), u"#0000FF");
  EXPECT_EQ(ColorToStr(static_cast<TColor>(0x1FFFFFFF)), u"#FFFFFF1F");
  EXPECT_EQ(ColorToStr(clBtnFace), ColorToStr(ColorToRGB(clBtnFace)));
  for (TColor c : {clRed, clTeal, static_cast<TColor>(0x7F123456)}) EXPECT_EQ(StrToColor(ColorToStr(c)), c);
  Doc x;
  EXPECT_EQ(ReadColorAttr(x.e, u"c", clTeal), clTeal);
  x.e.SetAttribute(u"h", u"#FF0000");
  EXPECT_EQ(ReadHexIntAttr(x.e, u"h", 1), 0xFF0000);
  x.e.SetAttribute(u"h", u"#xyz");
  EXPECT_EQ(ReadHexIntAttr(x.e, u"h", 1), 1);
}

TEST(Util_XML, EntityTableIsAppliedInItsOrder) {
  struct Case { const char16_t* raw; const char16_t* decoded; } cases[] = {
      {u"a&amp;lt;b", u"a&lt;b"},
      {u"&lt;x&gt; &quot;q&quot; &apos;s&apos;&nbsp;!", u"<x> \"q\" 's' !"},
      {u"&AMP;&Lt;", u"&AMP;&Lt;"},
      {u"&amp;amp;", u"&amp;"},
  };
  for (const auto& c : cases) {
    Doc x;
    x.e.SetAttribute(u"t", c.raw);
    EXPECT_EQ(ReadTextAttrW(x.e, u"t"), c.decoded);
    EXPECT_EQ(ReadTextAttr(x.e, u"t"), WideToAnsi(c.decoded));
    EXPECT_EQ(ReadRawAttr(x.e, u"t"), WideToAnsi(c.raw));
  }
  Doc x;
  EXPECT_EQ(ReadTextAttrW(x.e, u"missing", u"dflt"), u"dflt");
  EXPECT_EQ(ReadTextAttrW(TXmlNode(), u"t", u"null"), u"null");
}

TEST(Util_XML, Base64ModeDecodesOnlyMarkup) {
  struct Case { const char16_t* raw; const char16_t* result; } cases[] = {
      {u"PGI+eCZhbXA7eTwvYj4=", u"<b>x&y</b>"},  // "<b>x&amp;y</b>"
      {u"cGxhaW4=", u"cGxhaW4="},                // "plain": no markup, the text stays
      {u"Pmdhcjw=", u"Pmdhcjw="},                // ">gar<": ">" comes first
      {u"not base64!", u"not base64!"},
      {u"PGI+R3LDtsOfZTwvYj4=", u"<b>Gr\u00F6\u00DFe</b>"},  // UTF-8 bytes
      {u"PGI+R3L232U8L2I+", u"<b>Gr\u00F6\u00DFe</b>"},      // the same in the 8-bit code page
  };
  XmlAttrBase64 = true;
  for (const auto& c : cases) {
    Doc x;
    x.e.SetAttribute(u"t", c.raw);
    EXPECT_EQ(ReadTextAttrW(x.e, u"t"), c.result) << WideToUtf8(c.raw);
    EXPECT_EQ(ReadRawAttr(x.e, u"t"), WideToAnsi(c.raw));
  }
  XmlAttrBase64 = false;
  Doc x;
  x.e.SetAttribute(u"t", u"PGI+eCZhbXA7eTwvYj4=");
  EXPECT_EQ(ReadTextAttrW(x.e, u"t"), u"PGI+eCZhbXA7eTwvYj4=");
}

TEST(Util_XML, IntegerReaders) {
  Doc x;
  x.e.SetAttribute(u"n", u"42");
  x.e.SetAttribute(u"bad", u"4x");
  x.e.SetAttribute(u"type", u"3");
  x.e.SetAttribute(u"interlevel", u"1");
  EXPECT_EQ(ReadIntAttr(x.e, u"n", 7), 42);
  EXPECT_EQ(ReadIntAttr(x.e, u"missing", 7), 7);
  EXPECT_THROW(ReadIntAttr(x.e, u"bad", 7), EConvertError);
  struct Range { const char16_t* name; int32_t lo, hi, result; } ranges[] = {
      {u"n", 0, 42, 42}, {u"n", 42, 50, 42}, {u"n", 0, 41, -1}, {u"bad", 0, 100, -1}, {u"missing", 0, 100, -1}};
  for (const auto& r : ranges) EXPECT_EQ(ReadIntAttrInRange(x.e, r.name, -1, r.lo, r.hi), r.result);
  EXPECT_EQ(ReadKindAttr(x.e, u"interlevel", 9), 1);
  EXPECT_EQ(ReadKindAttr(x.e, u"type", 9), 3);
  EXPECT_EQ(ReadKindAttr(x.e, u"none", 9), 9);
  EXPECT_THROW(ReadKindAttr(x.e, u"bad", 0), EConvertError);
}

TEST(Util_XML, MakeValidIdent) {
  struct Case { const char* text; const char* ident; } cases[] = {
      {"1st col", "_0x31st_col"}, {"Name", "Name"}, {"_x1", "_x1"}, {"a-b", "a0x2Db"}, {"-x", "_0x2Dx"},
      {"", "_"}, {" a", "_a"}, {"\xE4", "_0xE4"}, {"a b.c", "a_b0x2Ec"},
  };
  for (const auto& c : cases) EXPECT_EQ(MakeValidIdent(AnsiString(c.text)), c.ident) << c.text;
  EXPECT_EQ(MakeValidIdent(WideString(u"2 \u00E4")), u"_0x32_0xE4");
}

TEST(Util_XML, CompactFonts) {
  struct Case { const char16_t* text; const char16_t* name; int size; TColor color; TFontStyles style; int charset; } cases[] = {
      {u"Tahoma;10;#FF0000;BIUS;238", u"Tahoma", 10, clRed, fsBold | fsItalic | fsUnderline | fsStrikeOut, 238},
      {u";;;;", u"Arial Unicode MS", 8, clBlack, 0, 1},
      {u"Courier;big;;ub;x", u"Courier", 12, clBlack, fsUnderline | fsBold, 1},
      {u"Verdana", u"Verdana", 8, clBlack, 0, 1},  // a missing size is an empty one
      {u"Verdana;9;navy;sI", u"Verdana", 9, clNavy, fsStrikeOut | fsItalic, 1},
  };
  for (const auto& c : cases) {
    Doc x;
    x.e.SetAttribute(u"headfont", c.text);
    TFont f;
    f.SetSize(12);
    f.SetCharset(DEFAULT_CHARSET);
    EXPECT_TRUE(HasFontAttr(x.e, u"head"));
    EXPECT_TRUE(ReadFont(x.e, u"head", f));
    EXPECT_EQ(f.Name(), c.name) << WideToUtf8(c.text);
    EXPECT_EQ(f.Size(), c.size) << WideToUtf8(c.text);
    EXPECT_EQ(f.Color(), c.color) << WideToUtf8(c.text);
    EXPECT_EQ(f.Style(), c.style) << WideToUtf8(c.text);
    EXPECT_EQ(f.Charset(), c.charset) << WideToUtf8(c.text);
  }
  TFont f;
  f.SetName(u"Segoe UI");
  f.SetSize(11);
  f.SetColor(clBlue);
  f.SetStyle(fsItalic | fsBold);
  f.SetCharset(0);
  Doc x;
  WriteFont(x.e, u"", f);
  EXPECT_EQ(x.e.GetAttribute(u"font"), u"Segoe UI;11;#0000FF;BI;0");
  TFont back;
  EXPECT_TRUE(ReadCompactFont(x.e, u"", back));
  EXPECT_EQ(back.Name(), f.Name());
  EXPECT_EQ(back.Size(), 11);
  EXPECT_EQ(back.Style(), f.Style());
  EXPECT_FALSE(ReadCompactFont(x.e, u"p", back));
}

TEST(Util_XML, LongFontFormReplacesTheStyle) {
  Doc x;
  x.e.SetAttribute(u"tfontname", u"Arial");
  x.e.SetAttribute(u"tfontsize", u"14");
  x.e.SetAttribute(u"tfontitalic", u"-1");
  TFont f;
  f.SetStyle(fsBold | fsUnderline);
  EXPECT_TRUE(ReadFont(x.e, u"t", f));
  EXPECT_EQ(f.Name(), u"Arial");
  EXPECT_EQ(f.Size(), 14);
  EXPECT_EQ(f.Style(), fsItalic);
  EXPECT_EQ(uint32_t(f.Color()), 0xF9F0DDu);  // no colour given: "#ddf0f9"
  x.e.SetAttribute(u"tfontsize", u"big");
  EXPECT_THROW(ReadFont(x.e, u"t", f), EConvertError);
}

TEST(Util_XML, FormatsRoundTrip) {
  struct Case { TobFormatRec rec; const char* xml; } cases[] = {
      {{u"", u"", 2, false, ","}, "<E/>"},
      {{u"EUR=", u"#,##0.000", 3, true, ","}, "<E FmtPrefix=\"EUR=\" DisplayFormat=\"#,##0.000\" ByteScale=\"-1\"/>"},
      {{u"", u"0.0", 5, false, ","}, "<E DisplayFormat=\"0.0\" Precision=\"5\"/>"},
  };
  for (const auto& c : cases) {
    Doc x;
    WriteFormat(x.e, c.rec, u"DisplayFormat");
    EXPECT_EQ(x.e.OuterXmlUtf8(), c.xml);
    TobFormatRec back;
    back.Precision = 99;
    ReadFormat(x.e, u"DisplayFormat", back);
    EXPECT_EQ(back.Prefix, c.rec.Prefix);
    EXPECT_EQ(back.Format, c.rec.Format);
    EXPECT_EQ(back.Precision, c.rec.Precision);
    EXPECT_EQ(back.ByteScale, c.rec.ByteScale);
  }
}

TEST(Util_XML, FormulaTextsKeepQuotesAndNonAsciiCharacters) {
  Doc x;
  WideString formula = u"IF([Größe] = \"a\"; 1; 0)";
  WriteFormula(x.e, &formula);
  EXPECT_EQ(x.e.GetAttribute(u"Formula").find(u'"'), WideString::npos);
  EXPECT_NE(x.e.GetAttribute(u"Formula").find(u"0x22a0x22"), WideString::npos);
  WideString back;
  ReadFormulaText(x.e, back);
  EXPECT_EQ(back, formula);
  x.e.SetAttribute(u"Formula", u"[Größe]*2");  // written by hand, not in the stored form
  ReadFormulaText(x.e, back);
  EXPECT_EQ(back, u"[Größe]*2");
  WriteFormula(x.e, nullptr);
  EXPECT_FALSE(x.e.HasAttribute(u"Formula"));
}

TEST(Util_XML, ChildrenHelpers) {
  auto d = CreateXmlReader();
  d->LoadFromUtf8("<r><a/><B><a/><c><A/></c></B><a/></r>");
  TXmlNode r = d->DocumentElement();
  EXPECT_EQ(FindOrAddChild(r, u"b"), r.FindChildElement(u"B"));
  TXmlNode added = FindOrAddChild(r, u"new");
  EXPECT_EQ(added.Parent(), r);
  RemoveChildren(r, u"a", false);
  EXPECT_EQ(r.OuterXmlUtf8(), "<r><B><a/><c><A/></c></B><new/></r>");
  RemoveChildren(r, u"a", true);
  EXPECT_EQ(r.OuterXmlUtf8(), "<r><B><c/></B><new/></r>");
}

TEST(Util_XML, RemoveChildrenWalksAVeryDeepTreeWithoutRecursion) {
  TXmlDocument d;
  TXmlNode n = d.CreateDocumentElement(u"r");
  for (int i = 0; i < 100000; ++i) {
    if (i % 1000 == 0) n.AppendElement(u"gone");
    n = n.AppendElement(u"k");
  }
  n.AppendElement(u"gone");
  ResetPeakResident();
  const uint64_t before = PeakResidentBytes();
  RemoveChildren(d.DocumentElement(), u"gone", true);
  EXPECT_LT(PeakResidentBytes() - before, 256u * 1024u * 1024u);
  EXPECT_EQ(d.Root().SelectNodes(u"//gone").size(), 0u);
  EXPECT_EQ(d.Root().SelectNodes(u"//k").size(), 100000u);
}

TEST(Util_XML, ModelsAndLoading) {
  SetXmlRemoteCredentials({u"u2", u"s2"});
  auto m = CreateXmlModel(true);
  EXPECT_EQ(m->RemoteUserName(), u"u2");
  SetXmlRemoteCredentials({});
  EXPECT_EQ(CreateXmlModel(false)->RemoteSecret(), u"tomblery");
  m->CreateDocumentElement(u"Root").SetAttribute(u"a", u"1");
  EXPECT_EQ(m->SaveToBytes(), "\xEF\xBB\xBF<?xml version=\"1.0\" standalone=\"yes\"?>\n<Root a=\"1\" />\n");

  auto model = CreateXmlReader();
  LoadXmlFromString("<a x='1'/>", *model);
  EXPECT_EQ(model->DocumentElement().GetAttribute(u"X"), u"1");
  LoadXmlFromWideString(u"<w>\u20AC</w>", *model);
  EXPECT_EQ(model->DocumentElement().Text(), u"\u20AC");
  LoadXmlFromString("", *model);
  EXPECT_TRUE(model->IsEmpty());
  // A bad document leaves an empty model and the parser's error comes through.
  struct Bad { bool wide; const char* text; } bads[] = {{false, "<a><b></a>"}, {true, "<a"}, {false, "x"}};
  for (const auto& b : bads) {
    LoadXmlFromString("<ok/>", *model);
    if (b.wide)
      EXPECT_THROW(LoadXmlFromWideString(Utf8ToWide(b.text), *model), EXmlParserError);
    else
      EXPECT_THROW(LoadXmlFromString(b.text, *model), EXmlParserError);
    EXPECT_TRUE(model->IsEmpty()) << b.text;
  }
  LoadXmlFromWideString(u"", *model);
  EXPECT_TRUE(model->IsEmpty());
}

namespace {
class LayoutSource : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/layoutsrcXXXXXX";
    dir_ = ::mkdtemp(tmpl);
    layout_ = dir_ + "/sub/My Layout.obwl";
    std::system(("mkdir -p '" + dir_ + "/sub'").c_str());
    std::ofstream(layout_) << "layout";
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string Write(const std::string& text) {
    std::string p = dir_ + "/data.xml";
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  std::string dir_, layout_;
};
}  // namespace

TEST_F(LayoutSource, TheThreeShapesOfTheDocument) {
  struct Case { const char* text; const char* path; bool changed; } cases[] = {
      {"<DOC><X/><PARAMS a='1'/><METADATA/></DOC>", "/DOC/PARAMS", true},
      {"<DOC><METADATA><F/></METADATA><METADATA/></DOC>", "/DOC/METADATA/PARAMS", true},
      {"<DOC><OTHER/></DOC>", "", false},
  };
  for (const auto& c : cases) {
    std::string xml = Write(c.text);
    SetLayoutSource(xml, layout_);
    if (!c.changed) {
      EXPECT_EQ(ReadAll(xml), c.text);
      continue;
    }
    auto d = CreateXmlReader();
    d->LoadFromFile(xml);
    EXPECT_EQ(d->Root().SelectNode(Utf8ToWide(c.path)).GetAttribute(u"LAYOUTSOURCE"), u"My Layout.obwl") << c.text;
    EXPECT_EQ(d->Root().GetElementsByTagName(u"PARAMS").size(), 1u);
  }
  std::string xml = Write("<DOC><PARAMS/></DOC>");
  SetLayoutSource(xml, dir_ + "/absent.obwl");
  EXPECT_EQ(ReadAll(xml), "<DOC><PARAMS/></DOC>");
}
