#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "XmlDom.h"

using namespace dozo;

TEST(XmlDom, AttributesKeepTheirOrderAndExistingOnesTheirPlace) {
  TXmlDocument doc;
  TXmlNode e = doc.CreateDocumentElement(u"A");
  e.SetAttribute(u"z", u"1");
  e.SetAttribute(u"b", u"2");
  e.SetAttribute(u"m", u"3");
  e.SetAttribute(u"z", u"4");
  std::vector<WideString> names;
  for (TXmlAttr a : e.Attributes()) names.push_back(a.Name() + u"=" + a.Value());
  EXPECT_EQ(names, (std::vector<WideString>{u"z=4", u"b=2", u"m=3"}));
  EXPECT_TRUE(e.RemoveAttribute(u"b"));
  EXPECT_FALSE(e.RemoveAttribute(u"b"));
  EXPECT_EQ(doc.SaveToUtf8(), "<A z=\"4\" m=\"3\" />\n");
}

TEST(XmlDom, CaseRuleOfTheDocumentAppliesToEveryLookup) {
  struct Case { bool ignore; bool found; } cases[] = {{false, false}, {true, true}};
  for (const auto& c : cases) {
    TXmlDocument doc;
    doc.SetIgnoreCase(c.ignore);
    doc.LoadFromUtf8("<Root><Translation Version=\"2\"/><x><TRANSLATE FROM=\"a\"/></x></Root>");
    TXmlNode root = doc.DocumentElement();
    EXPECT_EQ(bool(root.FindChildElement(u"translation")), c.found);
    EXPECT_EQ(root.FindFirstElement(u"translation").HasAttribute(u"VERSION"), c.found);
    EXPECT_EQ(root.GetElementsByTagName(u"translate").size(), c.found ? 1u : 0u);
    EXPECT_EQ(bool(doc.Root().SelectNode(u"//translate")), c.found);
    EXPECT_EQ(bool(doc.Root().SelectNode(u"/root/x")), c.found);
  }
  EXPECT_TRUE(XmlNamesEqualIgnoreCase(u"\u00C4rger", u"\u00E4RGER"));
  EXPECT_FALSE(XmlNamesEqualIgnoreCase(u"ab", u"abc"));
}

TEST(XmlDom, ParseErrorsCarryLineAndPositionAndLeaveTheDocumentEmpty) {
  struct Case { const char* text; int line; int pos; } cases[] = {
      {"<a>\n  <b></c>\n</a>", 2, 8},  // at the name of the wrong end tag
      {"<a x=\"1\" x2=>", 1, 13},
      {"", 1, 1},
      {"<a/>\n <b/>", 2, 2},  // a second document element
  };
  for (const auto& c : cases) {
    TXmlDocument doc;
    doc.LoadFromUtf8("<ok/>");
    try {
      doc.LoadFromUtf8(c.text);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const EXmlParserError& e) {
      EXPECT_EQ(e.Line(), c.line) << c.text;
      EXPECT_EQ(e.LinePos(), c.pos) << c.text;
      EXPECT_FALSE(e.Message().empty());
      EXPECT_STREQ(e.ClassName(), "EXmlParserError");
    }
    EXPECT_TRUE(doc.IsEmpty());
  }
}

TEST(XmlDom, ReadsUtf8AndUtf16WithAndWithoutMarks) {
  const std::u16string text = u"<r a=\"\u00E9\u20AC\">t\u00FC</r>";
  std::string le{"\xFF\xFE", 2}, be{"\xFE\xFF", 2}, bare;
  for (char16_t ch : text) {
    le.push_back(char(ch & 0xFF)), le.push_back(char(ch >> 8));
    be.push_back(char(ch >> 8)), be.push_back(char(ch & 0xFF));
    bare.push_back(char(ch & 0xFF)), bare.push_back(char(ch >> 8));
  }
  std::string utf8 = "\xEF\xBB\xBF" + WideToUtf8(text);
  std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"\xE9\x80\">t\xFC</r>";
  for (const std::string& bytes : {le, be, bare, utf8}) {
    TXmlDocument doc;
    doc.LoadFromMemory(bytes.data(), bytes.size());
    EXPECT_EQ(doc.DocumentElement().GetAttribute(u"a"), u"\u00E9\u20AC");
    EXPECT_EQ(doc.DocumentElement().Text(), u"t\u00FC");
  }
  TXmlDocument doc;
  doc.LoadFromWide(u"\uFEFF" + text);
  EXPECT_EQ(doc.DocumentElement().Text(), u"t\u00FC");
  doc.LoadFromMemory(latin1.data(), latin1.size());
  EXPECT_EQ(doc.DocumentElement().GetAttribute(u"a"), u"\u00E9\u0080");
}

TEST(XmlDom, NeverExpandsExternalOrUndeclaredEntities) {
  const char* text =
      "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r a=\"&x;\">&x;&lt;&#65;</r>";
  TXmlDocument doc;
  doc.LoadFromUtf8(text);
  EXPECT_EQ(doc.DocumentElement().Text(), u"&x;<A");
  EXPECT_EQ(doc.DocumentElement().GetAttribute(u"a"), u"&x;");
}

TEST(XmlDom, FormattedOutputWithMarkAndDeclaration) {
  TXmlDocument doc;
  doc.SetWriteByteOrderMark(true);
  doc.AppendProcessingInstruction(u"xml", u"version=\"1.0\" standalone=\"yes\"");
  TXmlNode r = doc.CreateDocumentElement(u"Root");
  r.AppendElement(u"Child").SetAttribute(u"v", u"a<b&\"c\"");
  r.AppendElement(u"T").SetText(u"x < y");
  EXPECT_EQ(doc.SaveToBytes(),
            "\xEF\xBB\xBF<?xml version=\"1.0\" standalone=\"yes\"?>\n<Root>\n"
            "  <Child v=\"a&lt;b&amp;&quot;c&quot;\" />\n  <T>x &lt; y</T>\n</Root>\n");
  // Reading its own output gives the same tree.
  std::string bytes = doc.SaveToBytes();
  TXmlDocument back;
  back.LoadFromMemory(bytes.data(), bytes.size());
  EXPECT_EQ(back.DocumentElement().FindChildElement(u"Child").GetAttribute(u"v"), u"a<b&\"c\"");
  EXPECT_EQ(back.Root().FirstChild().NodeType(), TXmlNodeType::Declaration);
  EXPECT_EQ(back.SaveToBytes(), bytes.substr(3));  // a loaded document writes no mark by default
}

TEST(XmlDom, BuildingAndRemovingNodes) {
  TXmlDocument doc;
  TXmlNode r = doc.CreateDocumentElement(u"r");
  TXmlNode b = r.AppendElement(u"b");
  r.PrependElement(u"a");
  r.InsertElementAfter(u"c", b);
  r.AppendComment(u"note");
  EXPECT_EQ(r.OuterXmlUtf8(), "<r><a/><b/><c/><!--note--></r>");
  EXPECT_TRUE(r.RemoveChild(b));
  EXPECT_FALSE(r.RemoveChild(r));  // not a child of itself
  TXmlDocument other;
  other.CreateDocumentElement(u"o").AppendCopy(r);
  EXPECT_EQ(other.DocumentElement().OuterXmlUtf8(), "<o><r><a/><c/><!--note--></r></o>");
  EXPECT_EQ(r.SelectNode(u"c/..").Name(), u"r");
  EXPECT_EQ(r.ChildElements().size(), 2u);
}

TEST(XmlDom, SaveToFileReplacesTheFileWholeAndRefusesTooLargeInput) {
  std::string name = ::testing::TempDir() + "xmldom_save_" + std::to_string(::getpid()) + ".xml";
  {
    std::ofstream(name) << "old";
  }
  TXmlDocument doc;
  doc.CreateDocumentElement(u"new");
  doc.SaveToFile(name);
  TXmlDocument back;
  back.LoadFromFile(name);
  EXPECT_EQ(back.DocumentElement().Name(), u"new");
  back.SetMaxInputSize(4);
  EXPECT_THROW(back.LoadFromFile(name), EXmlStreamError);
  EXPECT_TRUE(back.IsEmpty());
  std::remove(name.c_str());
  EXPECT_THROW(back.LoadFromFile(name), EFOpenError);
  EXPECT_THROW(doc.SaveToFile("/nonexistent-folder/x.xml"), EFCreateError);
}

namespace {

std::string Nested(size_t depth, const char* name = "e") {
  std::string s;
  for (size_t i = 0; i < depth; ++i) s += std::string("<") + name + ">";
  for (size_t i = 0; i < depth; ++i) s += std::string("</") + name + ">";
  return s;
}

}  // namespace

TEST(XmlDom, NestingIsCappedAtLoadWithLineAndPosition) {
  TXmlDocument doc;
  doc.LoadFromUtf8(Nested(TXmlDocument::kMaxDepth));
  EXPECT_FALSE(doc.IsEmpty());
  // The element one level too deep is named by where it starts.
  std::string deep = "<r>\n" + Nested(TXmlDocument::kMaxDepth) + "</r>";
  try {
    doc.LoadFromUtf8(deep);
    FAIL() << "a document nested too deep was loaded";
  } catch (const EXmlParserError& e) {
    EXPECT_NE(e.Message().find(u"nested deeper than 8192"), WideString::npos);
    EXPECT_EQ(e.Line(), 2);
    EXPECT_EQ(e.LinePos(), 1 + 3 * (static_cast<int>(TXmlDocument::kMaxDepth) - 1));
  }
  EXPECT_TRUE(doc.IsEmpty());
  EXPECT_THROW(doc.LoadFromUtf8(Nested(100000)), EXmlParserError);
}

TEST(XmlDom, ManyTinyElementsStopAtTheDocumentMemoryBudget) {
  std::string many = "<r>";
  for (int i = 0; i < 200000; ++i) many += "<a/>";
  many += "</r>";
  TXmlDocument doc;
  doc.LoadFromUtf8(many);  // about 13 MB of nodes: within the default budget
  EXPECT_EQ(doc.DocumentElement().ChildNodes().size(), 200000u);
  doc.SetMaxDocumentMemory(4u * 1024u * 1024u);
  try {
    doc.LoadFromUtf8(many);
    FAIL() << "the memory budget was not applied";
  } catch (const EXmlStreamError& e) {
    EXPECT_NE(e.Message().find(u"bytes of memory"), WideString::npos);
  }
  EXPECT_TRUE(doc.IsEmpty());
  // A later, small document loads again.
  doc.LoadFromUtf8("<ok/>");
  EXPECT_EQ(doc.DocumentElement().Name(), u"ok");
}

TEST(XmlDom, FormattedTextOfADeepTreeGrowsLinearly) {
  TXmlDocument doc;
  TXmlNode e = doc.CreateDocumentElement(u"e");
  for (int i = 1; i < 10000; ++i) e = e.AppendElement(u"e");
  const std::string text = doc.SaveToUtf8();
  EXPECT_LT(text.size(), 100000u);
  EXPECT_LT(doc.DocumentElement().OuterXmlUtf8(true).size(), 100000u);
  // Shallow trees are still indented.
  TXmlDocument flat;
  flat.CreateDocumentElement(u"a").AppendElement(u"b");
  EXPECT_EQ(flat.SaveToUtf8(), "<a>\n  <b />\n</a>\n");
}
