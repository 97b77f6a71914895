// Items of a note: locating, every getter and setter, text lists, rich text, chunked values.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Class_LotusNotes.h"
#include "NotesTestWorld.h"
#include "NotesWorld.h"
#include "RtlDateTime.h"

using namespace dozo;
using json = nlohmann::ordered_json;

namespace {

class NotesItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAnsiCodePage(1252);
    InitNotes();
    ASSERT_EQ(NSFDbOpen("items.nsf", &db_), 0);
    NOTEHANDLE h;
    ASSERT_EQ(NSFNoteCreate(db_, &h), 0);
    note_ = std::make_unique<TNotesDocument>(h, true);
  }
  void TearDown() override {
    note_.reset();
    NSFDbClose(db_);
    EXPECT_EQ(NotesWorld::LiveHandleCount(), 0u);
  }
  NOTEHANDLE H() const { return note_->Handle(); }
  void Append(const char* name, uint16_t type, const void* value, uint32_t length, uint16_t flags = iflag::Summary) {
    ASSERT_EQ(NSFItemAppend(H(), flags, name, uint16_t(std::strlen(name)), type, value, length), 0);
  }
  void AppendText(const char* name, std::string_view text) { Append(name, ntype::Text, text.data(), uint32_t(text.size())); }
  // Items of the name and their value lengths (type word included).
  std::vector<uint32_t> ItemLengths(const char* name) {
    std::vector<uint32_t> lengths;
    BLOCKID item, value;
    uint16_t type;
    uint32_t length;
    const uint16_t n = uint16_t(std::strlen(name));
    for (STATUS s = NSFItemInfo(H(), name, n, &item, &type, &value, &length); s == 0;
         s = NSFItemInfoNext(H(), item, name, n, &item, &type, &value, &length))
      lengths.push_back(length);
    return lengths;
  }
  std::unique_ptr<TNotesItem> NewItem(const char* name) {
    return std::unique_ptr<TNotesItem>(TNotesItem::CreateNew(note_.get(), name));
  }

  dozo::test::TNotesTestWorld world_{json{{"databases", json::array({{{"path", "items.nsf"}}})}}};
  DBHANDLE db_ = 0;
  std::unique_ptr<TNotesDocument> note_;
};

}  // namespace

TEST_F(NotesItemTest, ConstructorsLocateAndCreateNextWalksSameNameItems) {
  AppendText("Multi", "one");
  AppendText("Other", "x");
  AppendText("Multi", "two");
  TNotesItem first(note_.get(), "multi");  // names compare without case
  EXPECT_TRUE(first.Located());
  EXPECT_TRUE(first.MultiLine());
  EXPECT_EQ(first.DataType(), ntype::Text);
  EXPECT_EQ(first.ValueLength(), 5u);
  EXPECT_EQ(first.Occurrence(), 0);
  EXPECT_EQ(first.Document(), note_.get());
  std::unique_ptr<TNotesItem> second(TNotesItem::CreateNext(first));
  EXPECT_EQ(second->Occurrence(), 1);
  EXPECT_NE(second->ItemBlock().block, first.ItemBlock().block);
  const std::vector<uint8_t> raw = second->GetBuffer();
  ASSERT_EQ(raw.size(), 5u);
  EXPECT_EQ(std::string(raw.begin() + 2, raw.end()), "two");
  EXPECT_THROW(TNotesItem::CreateNext(*second), ELotusNotes);  // no third
  try {
    TNotesItem missing(note_.get(), "Missing");
    ADD_FAILURE() << "located a missing item";
  } catch (const ELotusNotes& e) {
    EXPECT_EQ(e.Code(), nerr::ItemNotFound);
  }
  // A new item is not located until written, and reads neutral values.
  auto fresh = NewItem("Fresh");
  EXPECT_FALSE(fresh->Located());
  EXPECT_EQ(fresh->Flags(), iflag::Summary);
  EXPECT_FALSE(fresh->MultiLine());
  Variant v = Variant(1.0);
  fresh->GetValue(v);
  EXPECT_TRUE(v.IsNull());
  EXPECT_EQ(fresh->GetText(), "");
  EXPECT_EQ(fresh->GetNumber(), 0);
  EXPECT_EQ(fresh->GetTime(), 0);
  EXPECT_TRUE(fresh->GetBuffer().empty());
  TStringList list;
  fresh->GetTextList(list);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(fresh->GetNoteRef().File.Innards[0], 0u);
}

// Each Variant type written with SetValue reads back as the same value.
TEST_F(NotesItemTest, SetValueThenGetValueForEveryVariantType) {
  const TDateTime when = EncodeDateTime(2023, 11, 5, 14, 7, 9, 120);
  struct Case {
    const char* name;
    Variant value;
    uint16_t type;
    Variant expected;
  };
  const Case cases[] = {
      {"Smallint", Variant(int16_t(-7)), ntype::Number, Variant(-7.0)},
      {"Integer", Variant(int32_t(123456)), ntype::Number, Variant(123456.0)},
      {"Int64", Variant(int64_t(1) << 40), ntype::Number, Variant(double(int64_t(1) << 40))},
      {"Byte", Variant(uint8_t(200)), ntype::Number, Variant(200.0)},
      {"Single", Variant(1.5f), ntype::Number, Variant(1.5)},
      {"Double", Variant(-2.25e10), ntype::Number, Variant(-2.25e10)},
      {"Currency", Variant(Currency::FromScaled(123456)), ntype::Number, Variant(12.3456)},
      {"BooleanTrue", Variant(true), ntype::Number, Variant(1.0)},
      {"BooleanFalse", Variant(false), ntype::Number, Variant(0.0)},
      {"Date", Variant::FromDateTime(when), ntype::Time, Variant::FromDateTime(when)},
      {"OleStr", Variant(u"Gr\u00FC\u00DFe \u65E5\u672C"), ntype::Text, Variant(u"Gr\u00FC\u00DFe \u65E5\u672C")},
      {"String", Variant(AnsiString("Gr\xFC\xDF" "e")), ntype::Text, Variant(u"Gr\u00FC\u00DFe")},
      {"Numbers", VarArrayOf({Variant(1.0), Variant(2.5), Variant(-3.0)}), ntype::NumberRange,
       VarArrayOf({Variant(1.0), Variant(2.5), Variant(-3.0)})},
      {"Integers", [] { Variant a = VarArrayCreate(0, 1, varInteger); a.Put(0, 4); a.Put(1, 5); return a; }(),
       ntype::NumberRange, VarArrayOf({Variant(4.0), Variant(5.0)})},
      {"Booleans", [] { Variant a = VarArrayCreate(0, 1, varBoolean); a.Put(0, true); a.Put(1, false); return a; }(),
       ntype::NumberRange, VarArrayOf({Variant(1.0), Variant(0.0)})},
      {"Dates", [&] { Variant a = VarArrayCreate(0, 1, varDate); a.Put(0, Variant::FromDateTime(when)); a.Put(1, Variant::FromDateTime(when + 7)); return a; }(),
       ntype::TimeRange, VarArrayOf({Variant::FromDateTime(when), Variant::FromDateTime(when + 7)})},
      {"Strings", VarArrayOf({Variant(u"a"), Variant(u"\u00E4\u20AC"), Variant(u"\u65E5")}), ntype::TextList,
       VarArrayOf({Variant(u"a"), Variant(u"\u00E4\u20AC"), Variant(u"\u65E5")})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto item = NewItem(c.name);
    item->SetValue(c.value);
    EXPECT_TRUE(item->Located());
    EXPECT_EQ(item->DataType(), c.type);
    Variant back;
    TNotesItem reread(note_.get(), c.name);
    reread.GetValue(back);
    ASSERT_EQ(back.IsArray(), c.expected.IsArray());
    if (c.expected.IsArray()) {
      ASSERT_EQ(back.HighBound(), c.expected.HighBound());
      EXPECT_EQ(back.LowBound(), 0);
      for (int i = 0; i <= back.HighBound(); ++i) {
        if (c.type == ntype::TimeRange) EXPECT_NEAR(back.Get(i).AsDateTime(), c.expected.Get(i).AsDateTime(), 1e-7);
        else EXPECT_EQ(VarToWideStr(back.Get(i)), VarToWideStr(c.expected.Get(i))) << i;
      }
      if (c.type == ntype::TextList) { EXPECT_EQ(back.Get(0).VarType(), varOleStr); }
    } else if (c.type == ntype::Time) {
      EXPECT_EQ(back.VarType(), varDate);
      EXPECT_NEAR(back.AsDateTime(), c.expected.AsDateTime(), 1e-7);  // hundredths survive
    } else {
      EXPECT_EQ(VarToWideStr(back), VarToWideStr(c.expected));
      EXPECT_EQ(back.VarType(), c.type == ntype::Text ? varOleStr : varDouble);
    }
  }
}

TEST_F(NotesItemTest, TextListOfThreeRoundTripsInEveryStringMode) {
  auto item = NewItem("Tags");
  TStringList in;
  in.Add("alpha");
  in.Add("Gr\xFC\xDF" "e");
  in.Add(std::string(3000, 'z'));  // longer than the old fixed entry buffer: arrives whole
  item->SetTextList(in);
  EXPECT_EQ(item->DataType(), ntype::TextList);
  TStringList lmbcs, native;
  item->GetTextList(lmbcs);
  item->GetTextListNative(native);
  ASSERT_EQ(native.Count(), 3);
  EXPECT_EQ(lmbcs.Get(1), "Gr\xC3\xBC\xC3\x9F" "e");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(native.Get(i), in.Get(i)) << i;
  TWideStringList wide;
  item->GetTextListWide(wide);
  ASSERT_EQ(wide.Count(), 3);
  EXPECT_EQ(wide.Get(1), u"Gr\u00FC\u00DFe");
  EXPECT_EQ(wide.Get(2).size(), 3000u);
  for (int mode : {smode::LMBCS, smode::Native, smode::Wide}) {
    item->SetStringMode(mode);
    Variant v;
    item->GetValue(v);
    ASSERT_TRUE(v.IsArray()) << mode;
    EXPECT_EQ(v.HighBound(), 2);
    EXPECT_EQ(v.Get(0).VarType(), mode == smode::Wide ? varOleStr : varString);
    EXPECT_EQ(VarToWideStr(v.Get(1)), mode == smode::LMBCS ? AnsiToWide(lmbcs.Get(1)) : u"Gr\u00FC\u00DFe");
  }
  item->SetStringMode(7);
  Variant v;
  EXPECT_THROW(item->GetValue(v), Exception);
  // An empty list writes an empty text.
  TStringList none;
  item->SetTextList(none);
  EXPECT_EQ(item->DataType(), ntype::Text);
  EXPECT_EQ(item->GetText(), "");
  // Number and time lists give their values as texts.
  auto numbers = NewItem("Numbers");
  numbers->SetValue(VarArrayOf({Variant(1.5), Variant(2.0)}));
  TWideStringList texts;
  numbers->GetTextListWide(texts);
  ASSERT_EQ(texts.Count(), 2);
  EXPECT_EQ(texts.Get(0), VarToWideStr(Variant(1.5)));
}

TEST_F(NotesItemTest, RichTextWrittenFromLinesReadsBackAsPlainText) {
  auto body = NewItem("Body");
  TStringList lines;
  lines.Add("First line");
  lines.Add("Zweite Zeile \xFC");
  lines.Add("third");
  body->SetRichTextFromStrings(lines);
  TNotesItem reread(note_.get(), "Body");
  EXPECT_EQ(reread.DataType(), ntype::Composite);
  const AnsiString text = reread.GetTextNative();
  EXPECT_EQ(text.substr(0, 33), "First line\r\nZweite Zeile \xFC\r\nthird");
  EXPECT_EQ(reread.Lines().Count(), 3);
  EXPECT_EQ(reread.Lines().Get(1), "Zweite Zeile \xFC");
  // Rewriting replaces the whole rich text, however many items it took.
  std::string big;
  for (int i = 0; i < 3000; ++i) big += "paragraph number " + std::to_string(i) + "\r\n";
  body->SetRichText(big);
  EXPECT_GT(ItemLengths("Body").size(), 1u);
  body->SetRichText("short");
  EXPECT_EQ(ItemLengths("Body").size(), 1u);
  EXPECT_EQ(TNotesItem(note_.get(), "Body").GetText().substr(0, 5), "short");
  // Wide lines: each preceded by CR LF.
  auto wide = NewItem("Wide");
  wide->WideLines().Clear();
  wide->WideLines().Add(u"\u65E5\u672C");
  wide->WideLines().Add(u"two");
  wide->SaveWideLines();
  EXPECT_EQ(TNotesItem(note_.get(), "Wide").GetTextWide().find(u"\u65E5\u672C\r\ntwo"), 2u);
}

TEST_F(NotesItemTest, TextsAreChunkedAtTheItemLimitAndRewrittenWhole) {
  auto item = NewItem("Big");
  item->SetTextLMBCS(std::string(70000, 'x'));
  EXPECT_EQ(ItemLengths("Big"), (std::vector<uint32_t>{65002, 5002}));
  EXPECT_EQ(item->ValueLength(), 65002u);  // the first item, type word included
  // A shorter rewrite leaves no old chunk behind to be read first.
  item->SetTextLMBCS("short");
  EXPECT_EQ(ItemLengths("Big"), (std::vector<uint32_t>{7}));
  EXPECT_EQ(TNotesItem(note_.get(), "Big").GetText(), "short");
  // The callers' pieces of 15,000 characters stay below one item, whatever the characters.
  const WideString worst(15000, u'\u20AC');
  EXPECT_LE(WideToLMBCS(worst).size(), kMaxItemChunk);
  WideString pairs;
  for (int i = 0; i < 7500; ++i) pairs += u"\U0001F600";
  EXPECT_LE(WideToLMBCS(pairs).size(), kMaxItemChunk);
}

TEST_F(NotesItemTest, MultiLineTextsAndTheirNulSeparators) {
  AppendText("Para", std::string("a\0b\0c", 5));
  TNotesItem para(note_.get(), "Para");
  EXPECT_EQ(para.GetText(), "a\r\nb\r\nc");
  para.SetMultiLine(false);
  EXPECT_EQ(para.GetText(), std::string("a\0b\0c", 5));
  EXPECT_EQ(para.GetTextNative(), "a");
  // Written from CR LF lines: NUL separators and a trailing NUL.
  auto lines = NewItem("Lines");
  lines->SetText("one\r\ntwo \xE4");
  const std::vector<uint8_t> raw = lines->GetBuffer();
  EXPECT_EQ(std::string(raw.begin() + 2, raw.end()), std::string("one\0two \xC3\xA4\0", 11));
  lines->SetMultiLine(true);
  EXPECT_EQ(lines->GetTextNative(), "one\r\ntwo \xE4");
  EXPECT_EQ(lines->Lines().Count(), 2);
  EXPECT_EQ(lines->WideLines().Get(0), u"one\r\ntwo \u00E4");
  lines->SetTextWide(u"\u65E5");
  EXPECT_EQ(lines->GetTextWide(), u"\u65E5");
}

TEST_F(NotesItemTest, NumbersTimesRangesAndReferences) {
  auto n = NewItem("N");
  n->SetNumber(2.75);
  EXPECT_EQ(n->GetNumber(), 2.75);
  EXPECT_EQ(n->GetNumberRange().AsInteger(), 0);  // not a list
  EXPECT_TRUE(n->GetTimeRange().IsNull());
  auto t = NewItem("T");
  const TDateTime when = EncodeDateTime(2022, 1, 31, 23, 59, 58, 990);
  t->SetTime(when);
  EXPECT_EQ(t->DataType(), ntype::Time);
  EXPECT_NEAR(t->GetTime(), when, 1e-7);
  t->SetTime(0);  // zero writes an empty text instead
  EXPECT_EQ(t->DataType(), ntype::Text);
  EXPECT_EQ(TNotesItem(note_.get(), "T").GetText(), "");
  auto list = NewItem("L");
  list->SetValue(VarArrayOf({Variant(3.0), Variant(4.0)}));
  Variant range = list->GetNumberRange();
  ASSERT_TRUE(range.IsArray());
  EXPECT_EQ(range.Get(1).AsDouble(), 4.0);
  EXPECT_EQ(list->GetText(), "3;4");
  auto times = NewItem("TL");
  Variant dates = VarArrayCreate(0, 0, varDate);
  dates.Put(0, Variant::FromDateTime(when));
  times->SetValue(dates);
  Variant tr = times->GetTimeRange();
  ASSERT_TRUE(tr.IsArray());
  EXPECT_NEAR(tr.Get(0).AsDateTime(), when, 1e-7);
  // A note reference list: the first UNID, separated form.
  uint8_t ref[2 + 16];
  const uint16_t count = 1;
  std::memcpy(ref, &count, 2);
  const uint32_t words[4] = {1, 2, 3, 4};
  std::memcpy(ref + 2, words, 16);
  Append("$Ref", ntype::NoteRefList, ref, sizeof ref);
  TNotesItem r(note_.get(), "$Ref");
  Variant v;
  r.GetValue(v);
  EXPECT_EQ(v.AsAnsiString(), "00000002:00000001-00000004:00000003");
  EXPECT_EQ(r.GetNoteRef().Note.Innards[1], 4u);
}

TEST_F(NotesItemTest, FlagsAndOtherTypes) {
  auto item = NewItem("Names");
  item->SetFlag(iflag::Names | iflag::Readers, true);
  item->SetFlag(iflag::Summary, false);
  TStringList names;
  names.Add("CN=Ann Lee/O=Acme");
  item->SetTextList(names);
  uint16_t flags = 0;
  char name[64];
  uint16_t nameLength, type;
  BLOCKID value;
  uint32_t length;
  ASSERT_EQ(NSFItemQuery(H(), item->ItemBlock(), name, sizeof name, &nameLength, &flags, &type, &value, &length), 0);
  EXPECT_EQ(flags & (iflag::Names | iflag::Readers | iflag::Summary), iflag::Names | iflag::Readers);
  EXPECT_EQ(item->NameNative(), "Names");
  // A type of its own is read through the value-to-text conversion.
  Append("Bytes", ntype::UserID, "abc", 3);
  TNotesItem other(note_.get(), "Bytes");
  Variant v;
  EXPECT_NO_THROW(other.GetValue(v));
  EXPECT_EQ(v.VarType(), varOleStr);
}
