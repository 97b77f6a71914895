#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "XmlEventParser.h"

using namespace dozo;

namespace {
struct Recorder {
  std::vector<std::string> events;
  TXmlEventParser parser;
  Recorder() {
    parser.OnStartElement = [this](const std::string& n) { events.push_back("<" + n); };
    parser.OnAttribute = [this](const std::string& n, const std::string& v) { events.push_back("@" + n + "=" + v); };
    parser.OnEndElement = [this](const std::string& n) { events.push_back(">" + n); };
  }
};
std::string TempFile(const std::string& text) {
  char name[] = "/tmp/xmlevXXXXXX";
  const int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  close(fd);
  std::ofstream(name, std::ios::binary) << text;
  return name;
}
}  // namespace

TEST(XmlEventParser, StartThenAttributesInOrderThenEnd) {
  Recorder r;
  r.parser.ParseText("<a x=\"1\" b='&lt;2&amp;'><row z=\"\u00e9\"/><c/></a>");
  const std::vector<std::string> want = {"<a", "@x=1", "@b=<2&", "<row", "@z=\u00e9", ">row", "<c", ">c", ">a"};
  EXPECT_EQ(r.events, want);
}

TEST(XmlEventParser, SmallBufferGivesTheSameEventsFromAFile) {
  std::string text = "<?xml version=\"1.0\"?>\n<DATA>";
  for (int i = 0; i < 200; ++i) text += "<ROW A=\"" + std::to_string(i) + "\"/>";
  text += "</DATA>";
  const std::string file = TempFile(text);
  Recorder whole, chunked;
  whole.parser.ParseText(text);
  chunked.parser.BufferSize = 7;
  chunked.parser.ParseFile(Utf8ToWide(file));
  EXPECT_EQ(whole.events, chunked.events);
  EXPECT_EQ(whole.events.size(), 2u + 200u * 3u);
  std::remove(file.c_str());
}

TEST(XmlEventParser, ErrorsNameFileLineAndColumn) {
  const std::string file = TempFile("<a>\n  <b x=\"1\">\n</a>");
  Recorder r;
  try {
    r.parser.ParseFile(Utf8ToWide(file));
    FAIL() << "no error";
  } catch (const EXmlParserError& e) {
    EXPECT_EQ(e.Line(), 3);
    EXPECT_EQ(e.LinePos(), 3);
    EXPECT_NE(e.Message().find(Utf8ToWide(file)), WideString::npos);
  }
  std::remove(file.c_str());
  EXPECT_THROW(r.parser.ParseFile(u"/nonexistent/x.obwd"), EFOpenError);
}

TEST(XmlEventParser, ExternalEntitiesAreNeverRead) {
  const std::string secret = TempFile("SECRET");
  Recorder r;
  const std::string text = "<!DOCTYPE a [<!ENTITY e SYSTEM \"file://" + secret + "\">]><a v=\"x\">&e;</a>";
  try {
    r.parser.ParseText(text);
  } catch (const EXmlParserError&) {
  }
  for (const auto& e : r.events) EXPECT_EQ(e.find("SECRET"), std::string::npos);
  std::remove(secret.c_str());
}

TEST(XmlEventParser, HandlerExceptionStopsTheParseAsRaised) {
  Recorder r;
  int rows = 0;
  r.parser.OnStartElement = [&](const std::string&) {
    if (++rows == 3) throw EAbort(u"stop");
  };
  EXPECT_THROW(r.parser.ParseText("<a><b/><b/><b/><b/></a>"), EAbort);
  EXPECT_EQ(rows, 3);
}

TEST(XmlEventParser, DepthIsBounded) {
  Recorder r;
  r.parser.MaxDepth = 10;
  std::string deep;
  for (int i = 0; i < 11; ++i) deep += "<a>";
  EXPECT_THROW(r.parser.ParseText(deep), EXmlParserError);
}

TEST(XmlEventParser, Windows1252DeclarationIsRead) {
  Recorder r;
  r.parser.ParseText("<?xml version=\"1.0\" encoding=\"windows-1252\"?><a v=\"\x80\xe9\"/>");
  ASSERT_EQ(r.events.size(), 3u);
  EXPECT_EQ(r.events[1], "@v=\u20ac\u00e9");
}
