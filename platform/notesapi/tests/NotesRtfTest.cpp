// The RTF writer and reader of the editor filters, the filters' control blocks and libraries
// resolved by name among those registered in the process.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "NotesApi.h"
#include "NotesEditorFilters.h"
#include "NotesRtf.h"
#include "NotesTestWorld.h"
#include "NotesWorld.h"

using namespace dozo;
using namespace dozo::nsf;
using dozo::test::TNotesTestWorld;
using json = nlohmann::ordered_json;

namespace {

RtfDocument Read(const std::string& text) {
  RtfDocument d;
  std::string message;
  EXPECT_EQ(ReadRtf(text, d, &message), 0) << message;
  return d;
}

std::vector<std::string> Texts(const RtfDocument& d) {
  std::vector<std::string> t;
  for (const auto& p : d.paragraphs) t.push_back(p.Text());
  return t;
}

TEST(NotesRtf, WrittenDocumentsReadBackWithEveryStyle) {
  RtfDocument d;
  RtfRun plain;
  plain.text = "Plain {braces} \\ and tab\there";
  RtfRun bold = plain;
  bold.text = "Bold \xC3\xA4\xE2\x82\xAC \xF0\x9F\x98\x80";  // a, euro and a character beyond 16 bits
  bold.bold = true;
  bold.points = 18;
  bold.face = "Courier New";
  bold.rgb = 0xFF0000;
  RtfRun styled = plain;
  styled.text = "italic underlined";
  styled.italic = styled.underline = true;
  styled.face = "Arial";
  styled.rgb = 0x008000;
  d.paragraphs = {{{plain, bold}}, {}, {{styled}}};
  const RtfDocument back = Read(WriteRtf(d));
  ASSERT_EQ(back.paragraphs.size(), 3u);
  ASSERT_EQ(back.paragraphs[0].runs.size(), 2u);
  EXPECT_EQ(back.paragraphs[0].runs[0], plain);
  EXPECT_EQ(back.paragraphs[0].runs[1], bold);
  EXPECT_TRUE(back.paragraphs[1].runs.empty());
  ASSERT_EQ(back.paragraphs[2].runs.size(), 1u);
  EXPECT_EQ(back.paragraphs[2].runs[0], styled);
}

TEST(NotesRtf, ReaderTakesWhatItKnowsAndSkipsTheRest) {
  struct Case {
    const char* rtf;
    std::vector<std::string> paragraphs;
  } const cases[] = {
      {"{\\rtf1 one\\par two}", {"one", "two"}},
      {"{\\rtf1 one\\par two\\par}", {"one", "two"}},
      {"{\\rtf1\\unknownword123 a\\zzz b}", {"ab"}},
      {"{\\rtf1{\\*\\generator Some Writer;}{\\*\\unknown {nested} x}kept}", {"kept"}},
      {"{\\rtf1{\\pict\\pngblip 89504e47}{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}}text}", {"text"}},
      {"{\\rtf1 caf\\'e9 \\u8364?\\uc2\\u8364xx!}", {"caf\xC3\xA9 \xE2\x82\xAC\xE2\x82\xAC!"}},
      {"{\\rtf1 \\u-10179?\\u-8704?}", {"\xF0\x9F\x98\x80"}},
      {"{\\rtf1 a\\tab b\\~c\\emdash d\\{\\}\\\\}", {"a\tb\xC2\xA0" "c\xE2\x80\x94" "d{}\\"}},
      {"{\\rtf1 line\\line next}", {"line", "next"}},
      {"  \r\n{\\rtf1 x} trailing text", {"x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rtf);
    EXPECT_EQ(Texts(Read(c.rtf)), c.paragraphs);
  }
}

TEST(NotesRtf, FontAndColourTablesAndPlainReset) {
  const RtfDocument d = Read(
      "{\\rtf1\\deff1{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss\\fcharset0 Arial;}\\f2 Courier New;}"
      "{\\colortbl;\\red0\\green0\\blue255;\\red10\\green20\\blue30;}"
      "\\f2\\fs28\\cf1\\b A{\\i\\ul B}\\plain C\\b0\\f0\\cf2 D}");
  ASSERT_EQ(d.paragraphs.size(), 1u);
  const auto& r = d.paragraphs[0].runs;
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].face, "Courier New");
  EXPECT_EQ(r[0].points, 14);
  EXPECT_EQ(r[0].rgb, 0x0000FFu);
  EXPECT_TRUE(r[0].bold);
  EXPECT_TRUE(r[1].italic && r[1].underline && r[1].bold);
  EXPECT_EQ(r[2].face, "Arial");  // \plain: the default font, 12 points, no colour
  EXPECT_EQ(r[2].points, 12);
  EXPECT_EQ(r[2].rgb, 0u);
  EXPECT_FALSE(r[2].bold);
  EXPECT_EQ(r[3].face, "Times New Roman");
  EXPECT_EQ(r[3].rgb, 0x0A141Eu);
}

TEST(NotesRtf, DamagedOrOversizedTextIsRefusedWithItsReason) {
  struct Case {
    std::string rtf;
    const char* reason;
  } const cases[] = {
      {"plain text", "no \"{\\rtf\""},
      {"{\\rtf1 {\\b open", "a \"}\" is missing"},
      {"{\\rtf1" + std::string(100, '{') + std::string(101, '}'), "nested deeper than 64"},
      {"{\\rtf1 " + std::string(70000, 'x') + "}", "larger than 65536 bytes"},
      {"{\\rtf1 a\\par b\\par c\\par d}", "more than 3 paragraphs"},
  };
  RtfLimits limits;
  limits.maxInput = 65536;
  limits.maxParagraphs = 3;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rtf.substr(0, 40));
    RtfDocument d;
    d.paragraphs.resize(2);
    std::string message;
    EXPECT_EQ(ReadRtf(c.rtf, d, &message, limits), nerr::BadRtf);
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    EXPECT_TRUE(d.paragraphs.empty());
  }
}

TEST(NotesRtf, RecordsAndDocumentsConvertBothWays) {
  RtfDocument d;
  RtfRun a;
  a.text = std::string(25000, 'a') + "\xC3\xA4";  // longer than one run holds
  a.points = 9;
  a.face = "Arial";
  a.rgb = 0xFE0101;  // nearest standard colour: red
  RtfRun b;
  b.text = "b";
  b.bold = true;
  b.face = "Courier New";
  b.points = 10;
  d.paragraphs = {{{a}}, {{b}}};
  const std::vector<uint8_t> records = RtfDocumentToComposite(d, 0x0A000001);
  RtfDocument back;
  // The reader of the file starts the first paragraph itself.
  std::vector<uint8_t> withLead = {0x81, 0x02};
  withLead.insert(withLead.end(), records.begin(), records.end());
  ASSERT_EQ(CompositeToRtfDocument(withLead.data(), withLead.size(), 0x0A000001, back), 0);
  ASSERT_EQ(back.paragraphs.size(), 2u);
  EXPECT_EQ(back.paragraphs[0].Text(), a.text);
  EXPECT_EQ(back.paragraphs[0].runs[0].rgb, 0xFF0000u);
  EXPECT_EQ(back.paragraphs[0].runs[0].points, 9);
  EXPECT_EQ(back.paragraphs[0].runs[0].face, "Arial");
  ASSERT_EQ(back.paragraphs[1].runs.size(), 1u);
  EXPECT_TRUE(back.paragraphs[1].runs[0].bold);
  EXPECT_EQ(back.paragraphs[1].runs[0].face, "Courier New");
  // A record running past the end is refused.
  withLead.resize(withLead.size() - 2);  // the pad byte and the last text byte
  EXPECT_EQ(CompositeToRtfDocument(withLead.data(), withLead.size(), 0, back), nerr::BadComposite);
}

class NotesLibraries : public ::testing::Test {
 protected:
  TNotesTestWorld world_{json{{"databases", json::array()}}};
};

TEST_F(NotesLibraries, OnlyRegisteredNamesResolve) {
  struct Case {
    const char* name;
    void* entry;
  } const cases[] = {
      {"NXRTF.DLL", reinterpret_cast<void*>(&ExportFilterEntry)},
      {"c:\\notes\\nxrtf2.dll", reinterpret_cast<void*>(&ExportFilterEntry)},
      {"/opt/notes/NIRTF", reinterpret_cast<void*>(&ImportFilterEntry)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DHANDLE module = 0;
    void* entry = nullptr;
    ASSERT_EQ(OSLoadLibrary(c.name, 0, &module, &entry), 0);
    EXPECT_EQ(entry, c.entry);
    EXPECT_EQ(OSFreeLibrary(module), 0);
  }
  DHANDLE module = 7;
  void* entry = &module;
  // A file that exists on disk is still not loaded.
  const std::string onDisk = world_.Dir() + "/notes.ini";
  for (const char* name : {"NXRTF3", "libc.so.6", onDisk.c_str(), ""}) {
    EXPECT_EQ(OSLoadLibrary(name, 0, &module, &entry), nerr::LibraryNotFound) << name;
    EXPECT_EQ(module, 0u);
    EXPECT_EQ(entry, nullptr);
  }
  OSRegisterLibrary("Mine.dll", nullptr);
  ASSERT_EQ(OSLoadLibrary("MINE", 0, &module, &entry), 0);
  EXPECT_EQ(entry, nullptr);
  EXPECT_EQ(OSFreeLibrary(module), 0);
  EXPECT_EQ(OSFreeLibrary(module), nerr::InvalidHandle);
  OSUnregisterLibrary("mine");
  EXPECT_EQ(OSLoadLibrary("MINE", 0, &module, &entry), nerr::LibraryNotFound);
  EXPECT_EQ(NotesWorld::LiveHandleCount(), 0u);
}

TEST_F(NotesLibraries, FiltersRefuseMalformedBlocksAndFiles) {
  std::vector<uint8_t> block(kExportBlockSize, 0);
  const std::string out = world_.Dir() + "/out.rtf", cd = world_.Dir() + "/in.cd";
  // No NUL inside the name field.
  std::memset(block.data(), 'x', 141);
  EXPECT_EQ(ExportFilterEntry(block.data(), kExportFlags, 0, "", out.c_str()), nerr::BadFilterBlock);
  std::memset(block.data(), 0, 141);
  std::memcpy(block.data(), cd.c_str(), cd.size());
  EXPECT_EQ(ExportFilterEntry(block.data(), kImportFlags, 0, "", out.c_str()), nerr::BadFilterBlock);
  EXPECT_EQ(ExportFilterEntry(block.data(), kExportFlags, 0, "", out.c_str()), nerr::FileIO);  // no such file
  {
    std::ofstream f(cd, std::ios::binary);
    f.write("\x05\x00\x81\x02", 4);  // not a rich-text value
  }
  EXPECT_EQ(ExportFilterEntry(block.data(), kExportFlags, 0, "", out.c_str()), nerr::BadComposite);
  EXPECT_FALSE(std::filesystem::exists(out));
  {
    std::ofstream f(cd, std::ios::binary);
    f.write("\x01\x00\x81\x02\x85\xFF\x0A\x00\x00\x00\x00\x0A\x48\x69", 14);
  }
  ASSERT_EQ(ExportFilterEntry(block.data(), kExportFlags, 0, "", out.c_str()), 0);
  RtfDocument d;
  std::ifstream in(out);
  ASSERT_EQ(ReadRtf(std::string(std::istreambuf_iterator<char>(in), {}), d), 0);
  EXPECT_EQ(Texts(d), std::vector<std::string>{"Hi"});
  std::vector<uint8_t> importBlock(kImportBlockSize, 0);
  std::memcpy(importBlock.data(), cd.c_str(), cd.size());
  EXPECT_EQ(ImportFilterEntry(importBlock.data(), kExportFlags, 0, "", out.c_str()), nerr::BadFilterBlock);
  {
    std::ofstream f(out);
    f << "{\\rtf1 unclosed";
  }
  EXPECT_EQ(ImportFilterEntry(importBlock.data(), kImportFlags, 0, "", out.c_str()), nerr::BadRtf);
}

}  // namespace
