// Decoding typed value buffers: item type x wanted kind x string mode x number of values.
#include <gtest/gtest.h>

#include <cstring>

#include "Class_LotusNotes.h"
#include "NotesTestWorld.h"
#include "RtlDateTime.h"

using namespace dozo;
using json = nlohmann::ordered_json;

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint16_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void PutRaw(Bytes& b, const void* p, size_t n) {
  b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
}

Bytes Number(double d) {
  Bytes b;
  Put16(b, ntype::Number);
  PutRaw(b, &d, 8);
  return b;
}

Bytes Range(uint16_t type, const std::vector<double>& values) {
  Bytes b;
  Put16(b, type);
  Put16(b, uint16_t(values.size()));
  Put16(b, 0);
  for (double d : values) PutRaw(b, &d, 8);
  return b;
}

Bytes Times(uint16_t type, const std::vector<TDateTime>& values) {
  Bytes b;
  Put16(b, type);
  if (type == ntype::TimeRange) {
    Put16(b, uint16_t(values.size()));
    Put16(b, 0);
  }
  for (TDateTime dt : values) {
    TIMEDATE td = DateTimeToTIMEDATE(dt);
    PutRaw(b, &td, 8);
  }
  return b;
}

Bytes Text(std::string_view s) {
  Bytes b;
  Put16(b, ntype::Text);
  PutRaw(b, s.data(), s.size());
  return b;
}

Bytes List(const std::vector<std::string>& entries) {
  Bytes b;
  Put16(b, ntype::TextList);
  Put16(b, uint16_t(entries.size()));
  for (const auto& e : entries) Put16(b, uint16_t(e.size()));
  for (const auto& e : entries) PutRaw(b, e.data(), e.size());
  return b;
}

Bytes NoteRef() {
  Bytes b;
  Put16(b, ntype::NoteRefList);
  Put16(b, 1);
  b.resize(b.size() + 16, 0x11);
  return b;
}

const TDateTime kWhen = EncodeDateTime(2024, 5, 17, 9, 30, 0, 0);

// What a result looks like: its type, element count (-1 for a scalar) and first value as text.
struct Shape {
  TVarType type;
  int count;
  std::u16string first;
};

Shape ShapeOf(const Variant& v) {
  if (v.IsArray()) {
    const int n = v.HighBound() - v.LowBound() + 1;
    EXPECT_EQ(v.LowBound(), 0);
    return {v.VarType(), n, n ? VarToWideStr(v.Get(0)) : u""};
  }
  return {v.VarType(), -1, VarToWideStr(v)};
}

class ItemValueToVariantTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAnsiCodePage(1252);
    InitNotes();
  }
  dozo::test::TNotesTestWorld world_{json::object()};
};

}  // namespace

TEST_F(ItemValueToVariantTest, ShapesByTypeKindModeAndCount) {
  const std::string umlaut = "\xC3\xA4\xE2\x82\xAC\xE6\x97\xA5";  // ä€日 in the client's own set
  const std::u16string kWhenText = VarToWideStr(Variant::FromDateTime(kWhen));
  const TVarType A = varArray;
  struct Case {
    const char* name;
    Bytes value;
    int kind, mode;
    bool multiLine;
    uint16_t type;
    Shape expected;
  };
  const Case cases[] = {
      // 768: one number
      {"number k1", Number(12.5), 1, 1, false, 768, {A | varDouble, 1, u"12.5"}},
      {"number k6", Number(12.5), 6, 1, false, 768, {A | varDouble, 1, u"12.5"}},
      {"number k11", Number(2.5), 11, 1, false, 768, {A | varDate, 1, VarToWideStr(Variant::FromDateTime(2.5))}},
      {"number k24", Number(12.5), 24, 2, false, 768, {A | varDouble, 1, u"12.5"}},
      {"number k0", Number(12.5), 0, 1, false, 768, {varDouble, -1, u"12.5"}},
      {"number auto", Number(12.5), 33, 2, false, 768, {A | varDouble, 1, u"12.5"}},
      // 769: number lists of 0, 1 and 3
      {"range0 k6", Range(769, {}), 6, 1, false, 769, {varNull, -1, u""}},
      {"range0 k0", Range(769, {}), 0, 1, false, 769, {varNull, -1, u""}},
      {"range1 k6", Range(769, {7}), 6, 1, false, 769, {A | varDouble, 1, u"7"}},
      {"range1 k0", Range(769, {7}), 0, 1, false, 769, {varDouble, -1, u"7"}},
      {"range3 k11", Range(769, {1, 2, 3}), 11, 1, false, 769, {A | varDouble, 3, u"1"}},
      {"range3 k0", Range(769, {1, 2, 3}), 0, 1, false, 769, {A | varDouble, 3, u"1"}},
      // 1024: one time
      {"time k1", Times(1024, {kWhen}), 1, 1, false, 1024, {A | varDate, 1, kWhenText}},
      {"time k6", Times(1024, {kWhen}), 6, 1, false, 1024, {A | varDouble, 1, VarToWideStr(Variant(kWhen))}},
      {"time k11", Times(1024, {kWhen}), 11, 1, false, 1024, {A | varDate, 1, kWhenText}},
      {"time k24", Times(1024, {kWhen}), 24, 2, false, 1024, {A | varDate, 1, kWhenText}},
      {"time k0", Times(1024, {kWhen}), 0, 1, false, 1024, {varDate, -1, kWhenText}},
      {"time auto", Times(1024, {kWhen}), 33, 1, false, 1024, {A | varDate, 1, kWhenText}},
      // 1025: time lists of 0, 1 and 2
      {"times0 k11", Times(1025, {}), 11, 1, false, 1025, {varNull, -1, u""}},
      {"times1 k1", Times(1025, {kWhen}), 1, 1, false, 1025, {A | varDate, 1, kWhenText}},
      {"times1 k0", Times(1025, {kWhen}), 0, 1, false, 1025, {varDate, -1, kWhenText}},
      {"times2 k6", Times(1025, {kWhen, kWhen + 1}), 6, 1, false, 1025, {A | varDate, 2, kWhenText}},
      {"times2 k0", Times(1025, {kWhen, kWhen + 1}), 0, 1, false, 1025, {A | varDate, 2, kWhenText}},
      // 1280: one text, by kind and string mode
      {"text k1", Text("12.5"), 1, 1, false, 1280, {A | varOleStr, 1, u"12.5"}},
      {"text k6", Text("12.5"), 6, 1, false, 1280, {A | varDouble, 1, u"12.5"}},
      {"text k6 none", Text("abc"), 6, 1, false, 1280, {A | varDouble, 1, u"0"}},
      {"text k11 none", Text("abc"), 11, 1, false, 1280, {A | varDate, 1, VarToWideStr(Variant::FromDateTime(0))}},
      {"text k24", Text(umlaut), 24, 2, false, 1280, {A | varOleStr, 1, u"\u00E4\u20AC\u65E5"}},
      {"text k24 native", Text(umlaut), 24, 1, false, 1280, {A | varOleStr, 1, u"\u00E4\u20AC?"}},
      {"text k1 wide", Text(umlaut), 1, 2, false, 1280, {A | varOleStr, 1, u"\u00E4\u20AC?"}},
      {"text k0 mode0", Text(umlaut), 0, 0, false, 1280, {varString, -1, AnsiToWide(umlaut)}},
      {"text k0 mode1", Text(umlaut), 0, 1, false, 1280, {varString, -1, u"\u00E4\u20AC?"}},
      {"text k0 mode2", Text(umlaut), 0, 2, false, 1280, {varString, -1, u"\u00E4\u20AC?"}},
      {"text auto wide", Text(umlaut), 33, 2, false, 1280, {A | varOleStr, 1, u"\u00E4\u20AC\u65E5"}},
      {"text auto native", Text("x"), 33, 1, false, 1280, {A | varOleStr, 1, u"x"}},
      {"text empty", Text(""), 0, 1, false, 1280, {varString, -1, u""}},
      {"text empty k24", Text(""), 24, 2, false, 1280, {A | varOleStr, 1, u""}},
      {"text lines", Text(std::string("a\0b\0c", 5)), 0, 1, true, 1280, {varString, -1, u"a\r\nb\r\nc"}},
      {"text lines wide", Text(std::string("a\0b\0", 4)), 24, 2, true, 1280, {A | varOleStr, 1, u"a\r\nb"}},
      {"text no lines", Text(std::string("a\0b", 3)), 0, 1, false, 1280, {varString, -1, u"a"}},
      {"text no lines raw", Text(std::string("a\0b", 3)), 0, 0, false, 1280, {varString, -1, u"a"}},
      // 1281: text lists of 0, 1 and 3
      {"list0 k0", List({}), 0, 1, false, 1281, {varString, -1, u""}},
      {"list0 k24", List({}), 24, 2, false, 1281, {varOleStr, -1, u""}},
      {"list1 k1", List({"x"}), 1, 1, false, 1281, {A | varOleStr, 1, u"x"}},
      {"list1 k0", List({"x"}), 0, 1, false, 1281, {varString, -1, u"x"}},
      {"list1 k6", List({"4.5"}), 6, 1, false, 1281, {A | varDouble, 1, u"4.5"}},
      {"list3 k1", List({"1", "2", umlaut}), 1, 1, false, 1281, {A | varOleStr, 3, u"1"}},
      {"list3 k6", List({"1", "2", "x"}), 6, 1, false, 1281, {A | varDouble, 3, u"1"}},
      {"list3 k11", List({"a", "b", "c"}), 11, 1, false, 1281, {A | varDate, 3, VarToWideStr(Variant::FromDateTime(0))}},
      {"list3 k24", List({umlaut, "2", "3"}), 24, 2, false, 1281, {A | varOleStr, 3, u"\u00E4\u20AC\u65E5"}},
      {"list3 k0", List({umlaut, "2", "3"}), 0, 1, false, 1281, {A | varOleStr, 3, u"\u00E4\u20AC?"}},
      {"list3 auto", List({umlaut, "2", "3"}), 33, 2, false, 1281, {A | varOleStr, 3, u"\u00E4\u20AC\u65E5"}},
      // any other type: Unassigned whatever the kind
      {"noteref k0", NoteRef(), 0, 1, false, 4, {varEmpty, -1, u""}},
      {"noteref k6", NoteRef(), 6, 1, false, 4, {varEmpty, -1, u""}},
      {"noteref auto", NoteRef(), 33, 2, false, 4, {varEmpty, -1, u""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint16_t type = 0;
    Variant v = Variant(u"stale");
    ItemValueToVariant(c.value.data(), c.value.size(), type, v, c.multiLine, c.mode, c.kind);
    EXPECT_EQ(type, c.type);
    const Shape got = ShapeOf(v);
    EXPECT_EQ(got.type, c.expected.type);
    EXPECT_EQ(got.count, c.expected.count);
    EXPECT_EQ(got.first, c.expected.first);
  }
}

TEST_F(ItemValueToVariantTest, EveryValueOfAListArrives) {
  uint16_t type;
  Variant v;
  const Bytes range = Range(769, {1, 2, 3});
  ItemValueToVariant(range.data(), range.size(), type, v, false, 1, 6);
  ASSERT_TRUE(v.IsArray());
  EXPECT_EQ(v.Get(2).AsDouble(), 3.0);
  const Bytes times = Times(1025, {kWhen, kWhen + 1.5});
  ItemValueToVariant(times.data(), times.size(), type, v, false, 1, 0);
  ASSERT_EQ(v.HighBound(), 1);
  EXPECT_NEAR(v.Get(1).AsDateTime(), kWhen + 1.5, 1e-7);
  const Bytes list = List({"1", "2.5", "x"});
  ItemValueToVariant(list.data(), list.size(), type, v, false, 1, 6);
  EXPECT_EQ(v.Get(1).AsDouble(), 2.5);
  EXPECT_EQ(v.Get(2).AsDouble(), 0.0);
  ItemValueToVariant(list.data(), list.size(), type, v, false, 1, 0);
  EXPECT_EQ(v.Get(2).VarType(), varOleStr);
  EXPECT_EQ(v.Get(2).AsWideString(), u"x");
}

TEST_F(ItemValueToVariantTest, ShortAndDamagedValuesNeverReadPastTheirEnd) {
  uint16_t type = 0;
  Variant v;
  const uint8_t one = 0x05;
  ItemValueToVariant(&one, 1, type, v, false, 1, 0);  // no room for the type word
  EXPECT_EQ(type, ntype::Text);
  EXPECT_EQ(v.VarType(), varString);
  EXPECT_EQ(v.AsAnsiString(), "");
  ItemValueToVariant(nullptr, 0, type, v, false, 2, 24);
  EXPECT_EQ(type, ntype::Text);
  // Counts larger than the bytes behind them: only what is there.
  Bytes range = Range(769, {1, 2});
  range[2] = 200;  // claims 200 numbers
  std::vector<uint8_t> exact(range.begin(), range.end());
  ItemValueToVariant(exact.data(), exact.size(), type, v, false, 1, 6);
  ASSERT_TRUE(v.IsArray());
  EXPECT_EQ(v.HighBound(), 1);
  Bytes list = List({"abc", "de"});
  list[2] = 9;  // claims 9 entries
  ItemValueToVariant(list.data(), list.size(), type, v, false, 1, 1);
  EXPECT_FALSE(v.IsArray() && v.HighBound() >= 2);
  Bytes longEntry = List({"abc", "de"});
  longEntry[6] = 0xFF;  // the second entry claims 255 bytes
  ItemValueToVariant(longEntry.data(), longEntry.size(), type, v, false, 1, 1);
  ASSERT_TRUE(v.IsArray());
  EXPECT_EQ(v.HighBound(), 0);
  Bytes number = Number(1);
  ItemValueToVariant(number.data(), 6, type, v, false, 1, 0);  // cut inside the double
  EXPECT_TRUE(v.IsNull());
}

TEST_F(ItemValueToVariantTest, UnknownStringModeRaisesForTexts) {
  uint16_t type;
  Variant v;
  const Bytes text = Text("x");
  try {
    ItemValueToVariant(text.data(), text.size(), type, v, false, 5, 0);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Unknown error.");
  }
  const Bytes list = List({"x"});
  EXPECT_THROW(ItemValueToVariant(list.data(), list.size(), type, v, false, -1, 0), Exception);
  const Bytes number = Number(3);
  EXPECT_NO_THROW(ItemValueToVariant(number.data(), number.size(), type, v, false, 5, 0));
  EXPECT_EQ(v.AsDouble(), 3.0);
}

TEST(NulText, LinesAndNulTextRoundTrip) {
  struct Case {
    std::string text;
    std::string nul;  // the buffer LinesToNulText gives
    bool multi;
    std::string back;  // NulTextToLines of the buffer without its last byte
  };
  const Case cases[] = {
      {"abc", std::string("abc\0", 4), false, "abc"},
      {"a\r\nb", std::string("a\0b\0\0", 5), true, "a\r\nb"},
      {"a\r\nb\r\nc", std::string("a\0b\0c\0\0", 7), true, "a\r\nb\r\nc"},
      {"a\r\n\r\nb", std::string("a\0\0b\0\0", 6), true, "a\r\n\r\nb"},
      {"a\nb", std::string("ab\0", 3), false, "ab"},
      {"", std::string("\0", 1), false, ""},
  };
  for (const Case& c : cases) {
    std::vector<char> buffer;
    bool multi = true;
    LinesToNulText(c.text, buffer, multi);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), c.nul) << c.text;
    EXPECT_EQ(multi, c.multi) << c.text;
    EXPECT_EQ(NulTextToLines(buffer.data(), buffer.size() - 1), c.back) << c.text;
  }
  // A paragraph that would pass the length is cut to it.
  EXPECT_EQ(NulTextToLines("abcdef", 3), "abc");
  EXPECT_EQ(NulTextToLines(nullptr, 3), "");
}

TEST(VarArrayOfOne, KeepsTheTypeAndMakesNativeStringsWide) {
  struct Case {
    Variant value;
    TVarType element;
  };
  const Case cases[] = {{Variant(1.5), varDouble},        {Variant(int32_t(3)), varInteger},
                        {Variant(true), varBoolean},      {Variant::FromDateTime(3.25), varDate},
                        {Variant(u"w"), varOleStr},       {Variant(AnsiString("n")), varOleStr},
                        {Variant(Currency::FromScaled(25000)), varCurrency}};
  for (const Case& c : cases) {
    const Variant a = VarArrayOfOne(c.value);
    ASSERT_TRUE(a.IsArray());
    EXPECT_EQ(a.VarType(), varArray | c.element);
    EXPECT_EQ(a.LowBound(), 0);
    EXPECT_EQ(a.HighBound(), 0);
    EXPECT_EQ(VarToWideStr(a.Get(0)), VarToWideStr(c.value));
  }
}
