// Rich-text items: attachments and links read from records, records written byte for byte,
// chunked appends, editor filters from notes.ini, and RTF export and import.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Class_NotesRTF.h"
#include "NotesEditorFilters.h"
#include "NotesRtf.h"
#include "NotesTestWorld.h"
#include "NotesWorld.h"
#include "RtlStrUtils.h"
#include "RtlTempFolder.h"
#include "Util_LNApi.h"

using namespace dozo;
using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

void PutU16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void PutU32(Bytes& b, uint32_t v) {
  PutU16(b, uint16_t(v));
  PutU16(b, uint16_t(v >> 16));
}
void PutText(Bytes& b, const std::string& s, bool nul = true) {
  b.insert(b.end(), s.begin(), s.end());
  if (nul) b.push_back(0);
}
// A 16-bit-length record: signature, length, body, padded to even.
Bytes WordRecord(uint16_t signature, const Bytes& body) {
  Bytes r;
  PutU16(r, signature);
  PutU16(r, uint16_t(4 + body.size()));
  r.insert(r.end(), body.begin(), body.end());
  if (r.size() % 2) r.push_back(0);
  return r;
}
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
Bytes Hex(const std::string& hex) {
  Bytes b;
  std::string digits;
  for (char c : hex)
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  for (size_t i = 0; i + 1 < digits.size(); i += 2) b.push_back(uint8_t(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return b;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The values of every item of the name.
std::vector<Bytes> ItemValues(NOTEHANDLE note, const char* name) {
  std::vector<Bytes> values;
  BLOCKID item, value;
  uint16_t type;
  uint32_t length;
  const uint16_t n = uint16_t(std::strlen(name));
  for (STATUS s = NSFItemInfo(note, name, n, &item, &type, &value, &length); s == 0;
       s = NSFItemInfoNext(note, item, name, n, &item, &type, &value, &length)) {
    auto p = static_cast<const uint8_t*>(OSLockBlock(value));
    values.emplace_back(p, p + length);
    OSUnlockBlock(value);
  }
  return values;
}

struct Run {
  std::string text;
  uint32_t font;
};
// Paragraphs of runs of every item of the name (empty runs left out).
std::vector<std::vector<Run>> Paragraphs(NOTEHANDLE note, const char* name) {
  std::vector<std::vector<Run>> paras;
  bool started = false;
  for (const Bytes& v : ItemValues(note, name)) {
    size_t pos = 2;
    while (pos < v.size()) {
      const size_t l = CompositeRecordLength(v.data() + pos, v.size() - pos);
      if (!l || pos + l > v.size()) break;
      const uint16_t sig = uint16_t(v[pos] | (v[pos + 1] << 8));
      if (sig == kSigParagraph) {
        paras.emplace_back();
        started = true;
      } else if (sig == kSigText && l > 8) {
        if (!started) paras.emplace_back(), started = true;
        uint32_t font;
        std::memcpy(&font, v.data() + pos + 4, 4);
        paras.back().push_back({std::string(reinterpret_cast<const char*>(v.data() + pos + 8), l - 8), font});
      }
      pos += l + (l % 2);
    }
  }
  return paras;
}

std::string ParagraphText(const std::vector<Run>& runs) {
  std::string t;
  for (const auto& r : runs) t += r.text;
  return t;
}

void Append(NOTEHANDLE note, const char* name, uint16_t type, const Bytes& value) {
  ASSERT_EQ(NSFItemAppend(note, 0, name, uint16_t(std::strlen(name)), type, value.data(), uint32_t(value.size())), 0);
}

class NotesRichTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAnsiCodePage(1252);
    InitNotes();
    ClearNotesPaths();
    ASSERT_TRUE(db_.Open(u"", u"rt.nsf"));
    doc_ = db_.NewDocument();
  }
  void TearDown() override {
    doc_.reset();
    db_.Close();
    EXPECT_EQ(NotesWorld::LiveHandleCount(), 0u);
  }
  std::string File(const std::string& name) { return temp_.Path() + "/" + name; }

  dozo::test::TNotesTestWorld world_{json{
      {"ini",
       {{"EDITIMP1", "Ami Pro,0,_IW4W,_IAMI,.SAM"},
        {"EDITIMP2", "Microsoft RTF,0,_IRTF,,.RTF"},
        {"EDITEXP1", "Microsoft RTF,2,_XRTF,,.RTF"}}},
      {"databases", json::array({{{"path", "rt.nsf"}, {"documents", json::array()}}})}}};
  dozo::test::TTempDir temp_;
  TNotesDatabase db_;
  std::unique_ptr<TNotesDocument> doc_;
};

// ---- reading --------------------------------------------------------------------------------------

TEST_F(NotesRichTextTest, FileHotspotAndItsFileItemGiveOneAttachInfo) {
  const std::string path = File("q.pdf");
  std::ofstream(path) << "pdf bytes";
  doc_->AttachFile(Utf8ToWide(path), u"q4.pdf");
  Bytes hotspot;
  PutU16(hotspot, 4);  // file hotspot
  PutU32(hotspot, 0);  // flags
  PutU16(hotspot, 0);  // data length
  PutText(hotspot, "q4.pdf");
  PutText(hotspot, "Quarter 4.pdf");
  Bytes object;  // an embedded object's name and value, lengths at 12 and 14, strings at 18
  for (int i = 0; i < 8; ++i) object.push_back(0);
  PutU16(object, 5);
  PutU16(object, 9);
  PutU16(object, 0);
  PutText(object, "Sheet", false);
  PutText(object, std::string("Rows\0Cols", 9), false);
  Bytes damaged;  // lengths that run past the record are not read
  for (int i = 0; i < 8; ++i) damaged.push_back(0);
  PutU16(damaged, 300);
  PutU16(damaged, 1);
  PutU16(damaged, 0);
  PutText(damaged, "xy", false);
  Append(doc_->Handle(), "Body", ntype::Composite,
         Join({WordRecord(0xFFA9, hotspot), WordRecord(0xFFA7, object), WordRecord(0xFFA7, damaged)}));

  TNotesRichTextItem item(doc_.get(), "Body");
  const TStringList& infos = item.AttachInfos();
  ASSERT_EQ(infos.Count(), 2);
  EXPECT_EQ(infos.Get(0), "QUARTER 4.PDF");
  TAttachInfo* file = item.AttachInfo(0);
  EXPECT_EQ(file->DisplayName, "Quarter 4.pdf");
  EXPECT_EQ(file->UniqueName, "q4.pdf");
  EXPECT_FALSE(IsNullBlock(file->ItemBlock));
  EXPECT_EQ(infos.Get(1), "SHEET.FILE");
  EXPECT_EQ(item.AttachInfo(1)->ObjectName, "Sheet");
  EXPECT_EQ(item.AttachInfo(1)->ObjectValue, "Rows\r\nCols");
}

TEST_F(NotesRichTextTest, HotspotWithoutItsFileAndOtherTypesGiveNothing) {
  Bytes link;
  PutU16(link, 3);  // a link hotspot, not a file
  PutU32(link, 0);
  PutU16(link, 0);
  PutText(link, "a");
  PutText(link, "b");
  Bytes file;
  PutU16(file, 4);
  PutU32(file, 0);
  PutU16(file, 0);
  PutText(file, "missing.txt");
  PutText(file, "Missing.txt");
  Append(doc_->Handle(), "Body", ntype::Composite, Join({WordRecord(0xFFA9, link), WordRecord(0xFFA9, file)}));
  TNotesRichTextItem item(doc_.get(), "Body");
  EXPECT_EQ(item.AttachInfos().Count(), 0);
}

TEST_F(NotesRichTextTest, RecordRunningPastTheValueRaisesAndTextItemsAreRefused) {
  Bytes bad;
  PutU16(bad, 0xFF85);
  PutU16(bad, 400);  // claims more than the value holds
  PutU32(bad, DefaultFontID());
  Append(doc_->Handle(), "Body", ntype::Composite, bad);
  EXPECT_THROW(TNotesRichTextItem(doc_.get(), "Body"), ELotusNotes);
  doc_->GetItem("Subject")->SetText("plain");
  try {
    TNotesRichTextItem item(doc_.get(), "Subject");
    ADD_FAILURE();
  } catch (const ELotusNotes& e) {
    EXPECT_EQ(e.Message(), u"This item is not Rich-text: Subject");
  }
}

TEST_F(NotesRichTextTest, LinksOfKindsTwoThreeAndFourAndServerHints) {
  auto noteLink = [](bool view, bool note) {
    Bytes b(40, 0);
    b[0] = 0x11;  // replica
    if (view) b[8] = 0x22;
    if (note) b[24] = 0x33;
    return b;
  };
  auto own = [&](bool view, bool note, const std::string& comment, const std::string& second,
                 const std::string& third) {
    Bytes body = noteLink(view, note);
    PutText(body, comment);
    PutText(body, second);
    PutText(body, third);
    return WordRecord(0xFF92, body);
  };
  Bytes indexed;
  PutU16(indexed, 1);
  PutText(indexed, "By index");
  PutText(indexed, "");
  PutText(indexed, "");
  Bytes outOfRange;
  PutU16(outOfRange, 7);
  PutText(outOfRange, "Nowhere");
  Append(doc_->Handle(), "Body", ntype::Composite,
         Join({own(true, true, "Doc", "xyz", "dropped"), own(false, false, "Db", "", ""),
               own(true, false, "View", "", ""), own(false, false, "Hinted", "CN=Srv/O=Acme", "Top"),
               WordRecord(0xFF91, indexed), WordRecord(0xFF91, outOfRange)}));
  Bytes table;
  PutU16(table, 2);  // count after the type word
  Bytes first = noteLink(false, false), second = noteLink(true, true);
  table.insert(table.end(), first.begin(), first.end());
  table.insert(table.end(), second.begin(), second.end());
  Append(doc_->Handle(), "$Links", ntype::NoteLinkList, table);

  TNotesRichTextItem item(doc_.get(), "Body");
  const auto& links = item.Links();
  ASSERT_EQ(links.size(), 6u);
  struct Want {
    const char* comment;
    uint8_t kind;
    int32_t index;
    const char* hint;
    const char* anchor;
  } const want[] = {{"Doc", 2, -1, "", ""}, {"Db", 3, -1, "", ""},     {"View", 4, -1, "", ""},
                    {"Hinted", 1, -1, "CN=Srv/O=Acme", "Top"}, {"By index", 2, 1, "", ""}, {"Nowhere", 3, 7, "", ""}};
  for (size_t i = 0; i < links.size(); ++i) {
    SCOPED_TRACE(want[i].comment);
    EXPECT_EQ(links[i].Comment, want[i].comment);
    EXPECT_EQ(links[i].Kind, want[i].kind);
    EXPECT_EQ(links[i].LinkIndex, want[i].index);
    EXPECT_EQ(links[i].ServerHint, want[i].hint);
    EXPECT_EQ(links[i].Anchor, want[i].anchor);
  }
  EXPECT_EQ(links[4].NoteLink[24], 0x33);  // taken from "$Links"
}

// ---- writing --------------------------------------------------------------------------------------

constexpr const char* kDefinitionHex =
    "82FF 4600 0100 0400 0000 0000 0000 A005 0000 A005 0000 D002"  // number 1, justify 4, margins 1440
    "0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000"
    "0000 0000 0000 0000";

TEST_F(NotesRichTextTest, WrittenRecordsAreByteExact) {
  std::unique_ptr<TNotesRichTextItem> item(TNotesRichTextItem::CreateNew(doc_.get(), "Body"));
  item->WriteText("Hi!");
  const Bytes want = Join({Hex(kDefinitionHex),
                           Hex("8304 0100"),                     // reference to definition 1
                           Hex("8102"),                          // paragraph
                           Hex("85FF 0B00 0100 000A 4869 2100")});  // run: 8 + 3 bytes, font, "Hi!" + pad
  EXPECT_EQ(item->Buffer(), want);
  EXPECT_EQ(item->PabID(), 1);
  // A 5-byte text moves the write position by 8 + 6.
  const size_t before = item->WritePos();
  item->WriteText("hello");
  EXPECT_EQ(item->WritePos() - before, 14u);
  // A line break starts a paragraph.
  const size_t at = item->WritePos();
  item->WriteText("a\r\nb");
  EXPECT_EQ(Bytes(item->Buffer().begin() + long(at), item->Buffer().end()),
            Hex("85FF 0900 0100 000A 6100  8102  85FF 0900 0100 000A 6200"));
}

TEST_F(NotesRichTextTest, BulletFlagMovesDefaultMarginsAndPropertiesReachTheDefinition) {
  std::unique_ptr<TNotesRichTextItem> item(TNotesRichTextItem::CreateNew(doc_.get(), "Body"));
  item->WriteText("x");
  const size_t at = item->WritePos();
  EXPECT_EQ(item->GetParaProp(3), 1440);
  item->SetParaFlag(9, true);  // 0x0400
  item->SetParaProp(0, 120);
  item->SetParaProp(4, 300);
  item->SetJustify(2);
  item->WriteText("y");
  const Bytes& b = item->Buffer();
  auto word = [&](size_t offset) { return uint16_t(b[at + offset] | (b[at + offset + 1] << 8)); };
  EXPECT_EQ(word(0), 0xFF82);
  EXPECT_EQ(word(4), 2);       // definition number
  EXPECT_EQ(word(6), 3);       // justification table entry 2
  EXPECT_EQ(word(12), 120);    // spacing after
  EXPECT_EQ(word(14), 1800);   // left margin
  EXPECT_EQ(word(16), 300);    // right margin
  EXPECT_EQ(word(18), 1800);   // first-line left margin
  EXPECT_EQ(word(62), 0x0400); // flags
  EXPECT_EQ(word(70), 0x0483);
  EXPECT_EQ(word(72), 2);
  // Setting a value it already has does not write a new definition.
  item->SetParaProp(0, 120);
  const size_t next = item->WritePos();
  item->WriteText("z");
  EXPECT_EQ(item->WritePos() - next, 10u);
  EXPECT_THROW(item->SetParaProp(6, 1), ELotusNotes);
}

TEST_F(NotesRichTextTest, StylesAndFontNamesMakeTheFontIDAndTheFontTable) {
  std::unique_ptr<TNotesRichTextItem> item(TNotesRichTextItem::CreateNew(doc_.get(), "Body"));
  item->SetTextStyle(0, true);
  item->SetTextStyle(2, true);
  item->SetColor(2);
  item->SetFontSize(14);
  item->SetFaceIndex(2);
  item->WriteText("a");
  item->SetFontName("Verdana");
  item->WriteText("b");
  item->WriteText("c");  // the same font again
  item->SetTextStyle(0, false);
  item->WriteText("d");  // another style: a face of its own
  item->Flush();
  const auto paras = Paragraphs(doc_->Handle(), "Body");
  ASSERT_EQ(paras.size(), 1u);
  ASSERT_EQ(paras[0].size(), 4u);
  EXPECT_EQ(paras[0][0].font, 0x0E020504u);  // size 14, colour 2, bold + underline, face 4
  EXPECT_EQ(paras[0][1].font, 0x0E020505u);
  EXPECT_EQ(paras[0][2].font, 0x0E020505u);
  EXPECT_EQ(paras[0][3].font, 0x0E020406u);
  TNotesDocument reread(doc_->Handle(), false);
  reread.LoadFonts();
  ASSERT_EQ(reread.FontCount(), 2);
  EXPECT_EQ(reread.FontName(0), "Verdana");
  EXPECT_EQ(reread.FontName(1), "Verdana");
  EXPECT_EQ(reread.MaxFace(), 6);
}

TEST_F(NotesRichTextTest, MoreThan254FacesRaise) {
  std::unique_ptr<TNotesRichTextItem> item(TNotesRichTextItem::CreateNew(doc_.get(), "Body"));
  for (int face = 5; face <= 254; ++face) {
    item->SetFontName("Font " + std::to_string(face));
    item->WriteText("x");
  }
  item->SetFontName("One too many");
  try {
    item->WriteText("x");
    ADD_FAILURE();
  } catch (const ELotusNotes& e) {
    EXPECT_EQ(e.Message(), u"Too many fonts defined");
    EXPECT_EQ(e.Code(), -1);
  }
}

TEST_F(NotesRichTextTest, FontNamesAreCutOnACharacterBoundary) {
  // 30 ASCII bytes then a two-byte character: 31 bytes would split it.
  doc_->AddFont(std::string(30, 'a') + "\xE4" + "b", 5);
  doc_->SaveFonts();
  TNotesDocument reread(doc_->Handle(), false);
  reread.LoadFonts();
  ASSERT_EQ(reread.FontCount(), 1);
  EXPECT_EQ(reread.FontName(0), std::string(30, 'a'));
}

TEST_F(NotesRichTextTest, FlushAttachesPendingFilesAndRefusesMissingOnes) {
  std::unique_ptr<TNotesRichTextItem> item(TNotesRichTextItem::CreateNew(doc_.get(), "Body"));
  item->WriteText("see attachment");
  std::ofstream(File("a=b.txt")) << "abc";
  item->AddPendingFile(File("a=b.txt"), "first.txt");
  item->AddPendingFile(File("none.txt"), "none.txt");
  const size_t written = item->WritePos();
  try {
    item->Flush();
    ADD_FAILURE();
  } catch (const ELotusNotes& e) {
    EXPECT_EQ(e.Message(), Utf8ToWide("File " + File("none.txt") + " does not exist"));
  }
  // Nothing was attached, appended or added to the block.
  EXPECT_FALSE(ItemExists(doc_->Handle(), "Body", 4));
  EXPECT_FALSE(ItemExists(doc_->Handle(), "$FILE", 5));
  EXPECT_EQ(item->WritePos(), written);
  std::unique_ptr<TNotesRichTextItem> second(TNotesRichTextItem::CreateNew(doc_.get(), "Note"));
  second->AddPendingFile(File("a=b.txt"), "stored a.txt");  // before any text: kept
  second->WriteText("with a file");
  second->Flush();
  EXPECT_EQ(second->WritePos(), 0u);
  EXPECT_EQ(ParagraphText(Paragraphs(doc_->Handle(), "Note").at(0)), "with a file");
  TNotesDocument reread(doc_->Handle(), false);
  ASSERT_EQ(reread.AttachmentCount(), 1);
  EXPECT_EQ(reread.AttachmentName(0), u"stored a.txt");
}

TEST_F(NotesRichTextTest, LargeValuesAreAppendedInPiecesEndingOnRecordBoundaries) {
  // 100,000 bytes of records of assorted lengths.
  Bytes records;
  for (int i = 0; records.size() < 100000; ++i) {
    const std::string text(size_t(1 + (i * 37) % 900), char('a' + i % 26));
    Bytes body;
    PutU32(body, DefaultFontID());
    PutText(body, text, false);
    Bytes r = WordRecord(kSigText, body);
    records.insert(records.end(), r.begin(), r.end());
  }
  AppendCompositeChunked(doc_->Handle(), 0, "Big", records.data(), records.size());
  const auto values = ItemValues(doc_->Handle(), "Big");
  ASSERT_GE(values.size(), 3u);
  Bytes joined;
  for (size_t i = 0; i < values.size(); ++i) {
    const Bytes& v = values[i];
    if (i + 1 < values.size()) { EXPECT_GE(v.size() - 2, kCompositeChunkSize); }
    // Each piece is whole records: the walk ends exactly at its end.
    size_t pos = 2;
    while (pos < v.size()) {
      const size_t l = CompositeRecordLength(v.data() + pos, v.size() - pos);
      pos += l + (l % 2);
    }
    EXPECT_EQ(pos, v.size());
    joined.insert(joined.end(), v.begin() + 2, v.end());
  }
  EXPECT_EQ(joined, records);
  // Small values go as one item.
  AppendCompositeChunked(doc_->Handle(), 0, "Small", records.data(), 1000);
  EXPECT_EQ(ItemValues(doc_->Handle(), "Small").size(), 1u);
}

TEST_F(NotesRichTextTest, RecordLengthsBySignature) {
  struct Case {
    Bytes bytes;
    size_t length;
  } const cases[] = {
      {Hex("8102"), 2},                  // byte signature: its high byte
      {Hex("8300"), 0},                  // high byte 0: a 32-bit length is needed
      {Hex("0100 0A00 0000"), 10},       // 32-bit length
      {Hex("0100 0200 0000"), 6},        // at least 6
      {Hex("85FF 0900"), 9},             // 16-bit length
      {Hex("85FF 0100"), 4},             // at least 4
      {Hex("85FF"), 0},                  // length word cut off
      {Hex("8101"), 2},                  // at least 2
  };
  for (const auto& c : cases) EXPECT_EQ(CompositeRecordLength(c.bytes.data(), c.bytes.size()), c.length);
}

TEST_F(NotesRichTextTest, ImportCDFileCodesAndPieces) {
  EXPECT_EQ(ImportCDFile(NULLHANDLE, File("x"), "Body"), -7);
  EXPECT_EQ(ImportCDFile(doc_->Handle(), File("missing"), "Body"), -8);
  // 90,000 bytes of runs: several items behind the leading records.
  Bytes records;
  while (records.size() < 90000) {
    Bytes body;
    PutU32(body, DefaultFontID());
    PutText(body, std::string(501, 'q'), false);
    Bytes r = WordRecord(kSigText, body);
    records.insert(records.end(), r.begin(), r.end());
  }
  {
    std::ofstream out(File("cd"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(records.data()), std::streamsize(records.size()));
  }
  ASSERT_EQ(ImportCDFile(doc_->Handle(), File("cd"), "Body"), 0);
  const auto values = ItemValues(doc_->Handle(), "Body");
  ASSERT_GE(values.size(), 3u);
  Bytes joined;
  for (const auto& v : values) {
    EXPECT_LT(v.size() - 2, kCompositeChunkSize);
    joined.insert(joined.end(), v.begin() + 2, v.end());
  }
  Bytes definition = Hex(kDefinitionHex);
  definition[6] = 0;  // justification 0 in the leading definition
  const Bytes lead = Join({Hex("8102"), definition, Hex("8304 0100")});
  ASSERT_EQ(joined.size(), lead.size() + records.size());
  EXPECT_EQ(Bytes(joined.begin(), joined.begin() + long(lead.size())), lead);
  EXPECT_EQ(Bytes(joined.begin() + long(lead.size()), joined.end()), records);
}

// ---- editor filters and RTF ---------------------------------------------------------------------

TEST_F(NotesRichTextTest, EditorFilterLinesParse) {
  struct Case {
    const char* line;
    const char* description;
    const char* extension;
    bool matches;
    const char* library;
    const char* filter;
  } const cases[] = {
      {"Microsoft RTF,2,_XRTF,,.RTF", "Microsoft RTF", "", true, "NXRTF2", ""},
      {"Microsoft RTF,0,_XRTF,,.RTF", "microsoft rtf", "", true, "NXRTF", ""},
      {" Microsoft RTF , 0 , _IRTF , , .RTF ", "Microsoft RTF", "", true, "NIRTF", ""},
      {"Ami Pro,0,_IW4W,_IAMI,.SAM", "Ami Pro", "", true, "NIAMI", ""},
      {"Ami Pro,0,niw4w,,.SAM", "Ami Pro", "", true, "niw4w", ""},
      {"Word,0,_IW4W,_IWRD,.DOC,.DOT", "", "dot", true, "NIWRD", ""},
      {"Word,0,_XW,filter,.doc, .rtf,x", "", ".RTF", true, "NXW", "filter"},
      {"Word,0,_XW,,.DOC", "Text", ".TXT", false, "", ""},
      {"Microsoft RTF", "Microsoft RTF", "", true, "", ""},
      {"", "Microsoft RTF", "", false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    AnsiString library = "?", filter = "?";
    EXPECT_EQ(TNotesRichTextItem::MatchEditorFilter(c.line, c.description, c.extension, library, filter), c.matches);
    if (c.matches) {
      EXPECT_EQ(library, c.library);
      EXPECT_EQ(filter, c.filter);
    }
  }
  AnsiString library, filter;
  ASSERT_TRUE(TNotesRichTextItem::FindEditorFilter("EDITIMP", "Microsoft RTF", "", library, filter));
  EXPECT_EQ(library, "NIRTF");
  ASSERT_TRUE(TNotesRichTextItem::FindEditorFilter("EDITIMP", "", ".sam", library, filter));
  EXPECT_EQ(library, "NIAMI");
  ASSERT_TRUE(TNotesRichTextItem::FindEditorFilter("EDITEXP", "Microsoft RTF", "", library, filter));
  EXPECT_EQ(library, "NXRTF2");
  EXPECT_FALSE(TNotesRichTextItem::FindEditorFilter("EDITEXP", "MicrosoftWord RTF", "", library, filter));
}

TEST_F(NotesRichTextTest, ExportThenImportKeepsParagraphsTextAndStyles) {
  std::unique_ptr<TNotesRichTextItem> item(TNotesRichTextItem::CreateNew(doc_.get(), "Body"));
  item->WriteText("Plain ");
  item->SetTextStyle(0, true);
  item->WriteText("bold");
  item->SetTextStyle(0, false);
  item->WriteText("\r\n");
  item->SetTextStyle(1, true);
  item->SetColor(4);
  item->SetFontSize(16);
  item->WriteText("italic \xE4 {x}");
  item->Flush();
  item->SetPlainMode(false);
  const std::string rtf = File("out.rtf");
  item->ExportRTF(rtf);
  const std::string text = ReadFile(rtf);
  EXPECT_EQ(text.rfind("{\\rtf1", 0), 0u);
  EXPECT_NE(text.find("\\b "), std::string::npos);
  EXPECT_NE(text.find("\\par"), std::string::npos);

  std::unique_ptr<TNotesRichTextItem> copy(TNotesRichTextItem::CreateNew(doc_.get(), "Copy"));
  copy->ImportRTF(rtf);
  const auto paras = Paragraphs(doc_->Handle(), "Copy");
  ASSERT_EQ(paras.size(), 2u);
  ASSERT_EQ(paras[0].size(), 2u);
  EXPECT_EQ(paras[0][0].text, "Plain ");
  EXPECT_FALSE(FontIsBold(paras[0][0].font));
  EXPECT_EQ(paras[0][1].text, "bold");
  EXPECT_TRUE(FontIsBold(paras[0][1].font));
  EXPECT_EQ(FontGetFace(paras[0][1].font), 1);
  EXPECT_EQ(FontGetSize(paras[0][1].font), 10);
  ASSERT_EQ(paras[1].size(), 1u);
  EXPECT_EQ(paras[1][0].text, "italic \xC3\xA4 {x}");
  EXPECT_TRUE(FontIsItalic(paras[1][0].font));
  EXPECT_FALSE(FontIsBold(paras[1][0].font));
  EXPECT_EQ(FontGetColor(paras[1][0].font), 4);
  EXPECT_EQ(FontGetSize(paras[1][0].font), 16);
  TNotesRichTextItem read(doc_.get(), "Copy");
  EXPECT_EQ(read.GetTextNative(), "Plain bold\r\nitalic \xE4 {x}");
}

TEST_F(NotesRichTextTest, RichTextInSeveralItemsExportsWhole) {
  std::unique_ptr<TNotesRichTextItem> item(TNotesRichTextItem::CreateNew(doc_.get(), "Body"));
  std::string all;
  for (int i = 0; i < 100; ++i) {
    const std::string line = "L" + std::to_string(i) + std::string(995, char('a' + i % 26));
    item->WriteText(line.substr(0, 1000));
    all += line.substr(0, 1000);
  }
  item->Flush();
  ASSERT_GE(ItemValues(doc_->Handle(), "Body").size(), 3u);
  const std::string rtf = File("big.rtf");
  item->ExportRTF(rtf);
  nsf::RtfDocument parsed;
  ASSERT_EQ(nsf::ReadRtf(ReadFile(rtf), parsed), 0);
  ASSERT_EQ(parsed.paragraphs.size(), 1u);
  EXPECT_EQ(parsed.paragraphs[0].Text(), all);
}

TEST_F(NotesRichTextTest, LinesAndSetRichTextFromStringsInRtfMode) {
  std::unique_ptr<TNotesRichTextItem> item(TNotesRichTextItem::CreateNew(doc_.get(), "Body"));
  item->WriteText("first");
  item->Flush();
  EXPECT_EQ(item->Lines().Text(), "first\r\n");  // plain mode: the text
  item->SetPlainMode(false);
  TStrings& lines = item->Lines();
  ASSERT_GT(lines.Count(), 1);
  EXPECT_EQ(lines.Get(0).rfind("{\\rtf1", 0), 0u);
  TStringList rtf;
  rtf.Add("{\\rtf1\\ansi {\\b new} text\\par second\\par}");
  item->SetRichTextFromStrings(rtf);
  const auto paras = Paragraphs(doc_->Handle(), "Body");
  ASSERT_EQ(paras.size(), 2u);
  EXPECT_EQ(ParagraphText(paras[0]), "new text");
  EXPECT_TRUE(FontIsBold(paras[0][0].font));
  EXPECT_EQ(ParagraphText(paras[1]), "second");
  // Damaged RTF raises and keeps the rich text there was.
  TStringList damaged;
  damaged.Add("{\\rtf1 {\\b unclosed");
  EXPECT_THROW(item->SetRichTextFromStrings(damaged), ELotusNotes);
  EXPECT_EQ(Paragraphs(doc_->Handle(), "Body").size(), 2u);
}

STATUS EntryThatDropsItsOutput(void* block, uint16_t, uint16_t, const char*, const char*) {
  fs::remove(static_cast<const char*>(block));
  return 0;
}

TEST_F(NotesRichTextTest, FilterFailuresRaise) {
  std::unique_ptr<TNotesRichTextItem> item(TNotesRichTextItem::CreateNew(doc_.get(), "Body"));
  const std::string rtf = File("in.rtf");
  std::ofstream(rtf) << "{\\rtf1 x}";
  auto message = [&](auto&& f) -> std::u16string {
    try {
      f();
    } catch (const ELotusNotes& e) {
      return e.Message();
    }
    return u"(no error)";
  };
  EXPECT_EQ(message([&] { item->ImportFile(rtf, "", ""); }), Utf8ToWide("Filter was not found for file " + rtf));
  EXPECT_NE(message([&] { item->ImportFile(rtf, "C:\\Tools\\evil.dll", ""); }).find(u"Library not found"),
            std::u16string::npos);
  OSRegisterLibrary("NOENTRY", nullptr);
  EXPECT_EQ(message([&] { item->ImportFile(rtf, "NOENTRY", ""); }), u"Invalid import DLL");
  // The import result is looked at: records that never came raise with the code.
  OSRegisterLibrary("DROPS", reinterpret_cast<void*>(&EntryThatDropsItsOutput));
  try {
    item->ImportFile(rtf, "DROPS", "");
    ADD_FAILURE();
  } catch (const ELotusNotes& e) {
    EXPECT_EQ(e.Code(), -8);
  }
  OSUnregisterLibrary("DROPS");
  OSUnregisterLibrary("NOENTRY");
  EXPECT_FALSE(ItemExists(doc_->Handle(), "Body", 4));

  // Export: the library of notes.ini ("NXRTF2") without an entry raises; when it cannot be
  // loaded at all the standard library is used.
  item->WriteText("exported");
  item->Flush();
  const std::string out = File("out.rtf");
  OSRegisterLibrary("NXRTF2", nullptr);
  EXPECT_EQ(message([&] { item->ExportRTF(out); }), u"Wrong export DLL");
  EXPECT_FALSE(fs::exists(out));
  OSUnregisterLibrary("NXRTF2");
  item->ExportRTF(out);
  EXPECT_NE(ReadFile(out).find("exported"), std::string::npos);
  OSRegisterLibrary("NXRTF2", reinterpret_cast<void*>(&nsf::ExportFilterEntry));
  // Nothing of this process's filter temporaries is left behind.
  for (const auto& e : fs::directory_iterator(PrivateTempFolder())) {
    const std::string name = e.path().filename().string();
    EXPECT_FALSE(name.rfind("ndlib", 0) == 0 && TempFileOwner(name) == int(::getpid())) << name;
  }
}

TEST_F(NotesRichTextTest, NextItemOfTheNameIsLocatedAfterThePrevious) {
  Append(doc_->Handle(), "Body", ntype::Composite, WordRecord(kSigText, Bytes{1, 0, 0, 10, 'a', 'b'}));
  Append(doc_->Handle(), "Body", ntype::Composite, WordRecord(kSigText, Bytes{1, 0, 0, 10, 'c', 'd', 'e', 'f'}));
  TNotesRichTextItem first(doc_.get(), "Body");
  std::unique_ptr<TNotesRichTextItem> next(TNotesRichTextItem::CreateNext(first));
  EXPECT_EQ(first.ValueLength(), 2u + 10u);
  EXPECT_EQ(next->ValueLength(), 2u + 12u);
  EXPECT_EQ(next->Occurrence(), 1);
  EXPECT_THROW(TNotesRichTextItem::CreateNext(*next), ELotusNotes);
}

TEST_F(NotesRichTextTest, ProgramPathAndTempFileNames) {
  EXPECT_EQ(GetNotesProgramPath(), NotesWorld::ProgramDirectory() + "/");
  EXPECT_EQ(GetNotesDataPath(), NotesDataDirectory());
  const AnsiString a = TempFileName(), b = TempFileName();
  EXPECT_NE(a, b);
  EXPECT_EQ(fs::path(a).filename().string().rfind("ndlib", 0), 0u);
  EXPECT_TRUE(fs::exists(a));
  fs::remove(a);
  fs::remove(b);
}

}  // namespace
