#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "RtlClasses.h"
#include "RtlValueStream.h"

using namespace dozo;

namespace {

enum class TShade { shLight, shDark };
DOZO_ENUM_NAMES(TShade, "shLight", "shDark")

class TRow : public TPersistent {
  DOZO_CLASS(TRow, TPersistent)
 public:
  int32_t count = 0;
  int64_t big = 0;
  double ratio = 0;
  bool flag = false;
  TShade shade = TShade::shLight;
  AnsiString title;
  WideString caption;
};
DOZO_CLASS_IMPL(TRow) {
  p.Prop("Count", &TRow::count).Default(0);
  p.Prop("Big", &TRow::big);
  p.Prop("Ratio", &TRow::ratio);
  p.Prop("Flag", &TRow::flag);
  p.Prop("Shade", &TRow::shade);
  p.Prop("Title", &TRow::title);
  p.Prop("Caption", &TRow::caption);
}

std::string Bytes(TMemoryStream& m) {
  return std::string(static_cast<const char*>(m.Memory()), static_cast<size_t>(m.Size()));
}

TMemoryStream StreamOf(const std::string& bytes) {
  TMemoryStream m;
  m.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
  m.SetPosition(0);
  return m;
}

template <class F>
std::string ReadErrorOf(F&& f) {
  try {
    f();
  } catch (const EReadError& e) {
    return WideToUtf8(e.Message());
  }
  return "(no error)";
}

// One value of each kind, written and read back by its own pair of calls.
struct Case {
  const char* what;
  std::function<void(TWriter&)> write;
  std::function<void(TReader&)> readAndCheck;
};

std::vector<Case> EveryType() {
  std::vector<Case> cases;
  for (int64_t v : {int64_t{0}, int64_t{-128}, int64_t{127}, int64_t{128}, int64_t{-32768},
                    int64_t{32767}, int64_t{32768}, int64_t{INT32_MIN}, int64_t{INT32_MAX},
                    int64_t{INT32_MAX} + 1, std::numeric_limits<int64_t>::min(),
                    std::numeric_limits<int64_t>::max()}) {
    cases.push_back({"integer", [v](TWriter& w) { w.WriteInteger(v); },
                     [v](TReader& r) { EXPECT_EQ(r.ReadInt64(), v); }});
  }
  for (double v : {0.0, -0.0, 1.5, -1e308, 5e-324, std::numeric_limits<double>::infinity()}) {
    cases.push_back({"double", [v](TWriter& w) { w.WriteFloat(v); }, [v](TReader& r) {
                       EXPECT_EQ(std::bit_cast<uint64_t>(r.ReadFloat()), std::bit_cast<uint64_t>(v));
                     }});
  }
  cases.push_back({"nan", [](TWriter& w) { w.WriteFloat(std::nan("")); },
                   [](TReader& r) { EXPECT_TRUE(std::isnan(r.ReadFloat())); }});
  for (bool v : {false, true}) {
    cases.push_back({"boolean", [v](TWriter& w) { w.WriteBoolean(v); },
                     [v](TReader& r) { EXPECT_EQ(r.ReadBoolean(), v); }});
  }
  for (std::u16string s : {std::u16string(), std::u16string(u"Grüße, 東京 \U0001F600"),
                           std::u16string(5000, u'x')}) {
    cases.push_back({"string", [s](TWriter& w) { w.WriteString(s); },
                     [s](TReader& r) { EXPECT_EQ(r.ReadString(), s); }});
  }
  for (std::string id : {std::string("Memo1"), std::string(), std::string(255, 'a')}) {
    cases.push_back({"ident", [id](TWriter& w) { w.WriteIdent(id); },
                     [id](TReader& r) { EXPECT_EQ(r.ReadIdent(), id); }});
  }
  const std::string bin("\0\x01\xff\x00zz", 6);
  cases.push_back({"binary", [bin](TWriter& w) { w.WriteBinary(bin); },
                   [bin](TReader& r) { EXPECT_EQ(r.ReadBinary(), bin); }});
  cases.push_back({"nil", [](TWriter& w) { w.WriteNil(); }, [](TReader& r) { r.ReadNil(); }});
  cases.push_back({"list", [](TWriter& w) {
                     w.WriteListBegin();
                     w.WriteInteger(7);
                     w.WriteListBegin();
                     w.WriteString(u"in");
                     w.WriteListEnd();
                     w.WriteListEnd();
                   },
                   [](TReader& r) {
                     r.ReadListBegin();
                     EXPECT_EQ(r.ReadInteger(), 7);
                     r.ReadListBegin();
                     EXPECT_EQ(r.ReadString(), u"in");
                     EXPECT_TRUE(r.EndOfList());
                     r.ReadListEnd();
                     r.ReadListEnd();
                   }});
  cases.push_back({"collection", [](TWriter& w) {
                     TRow a, b;
                     a.count = 3, a.big = int64_t{1} << 40, a.ratio = 0.1, a.flag = true;
                     a.shade = TShade::shDark, a.title = "t\"<", a.caption = u"Ünï";
                     b.caption = u"second";
                     w.WriteCollection({&a, &b});
                   },
                   [](TReader& r) {
                     std::vector<std::unique_ptr<TRow>> rows;
                     r.ReadCollection([&]() -> TObject& {
                       rows.push_back(std::make_unique<TRow>());
                       return *rows.back();
                     });
                     ASSERT_EQ(rows.size(), 2u);
                     EXPECT_EQ(rows[0]->count, 3);
                     EXPECT_EQ(rows[0]->big, int64_t{1} << 40);
                     EXPECT_EQ(rows[0]->ratio, 0.1);
                     EXPECT_TRUE(rows[0]->flag);
                     EXPECT_EQ(rows[0]->shade, TShade::shDark);
                     EXPECT_EQ(rows[0]->title, "t\"<");
                     EXPECT_EQ(rows[0]->caption, u"Ünï");
                     EXPECT_EQ(rows[1]->count, 0);
                     EXPECT_FALSE(rows[1]->flag);
                     EXPECT_EQ(rows[1]->caption, u"second");
                   }});
  return cases;
}

TEST(RtlValueStream, EveryTypeRoundTripsAloneAndInSequence) {
  const auto cases = EveryType();
  TMemoryStream all;
  {
    TWriter w(all);
    for (const auto& c : cases) c.write(w);
    w.FlushBuffer();
  }
  all.SetPosition(0);
  TReader r(all);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.readAndCheck(r);
  }
  EXPECT_EQ(all.Position(), all.Size());

  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TMemoryStream one;
    TWriter w(one);
    c.write(w);
    w.FlushBuffer();
    one.SetPosition(0);
    TReader r1(one);
    r1.SkipValue();  // skipping consumes exactly the value
    EXPECT_EQ(one.Position(), one.Size());
    one.SetPosition(0);
    c.readAndCheck(r1);
  }
}

TEST(RtlValueStream, IntegersTakeTheSmallestForm) {
  struct {
    int64_t value;
    TValueType type;
    int64_t size;
  } table[] = {{-128, TValueType::vaInt8, 2},        {127, TValueType::vaInt8, 2},
               {128, TValueType::vaInt16, 3},        {-32769, TValueType::vaInt32, 5},
               {INT32_MAX, TValueType::vaInt32, 5},  {int64_t{INT32_MAX} + 1, TValueType::vaInt64, 9}};
  for (const auto& row : table) {
    TMemoryStream m;
    TWriter w(m);
    w.WriteInteger(row.value);
    w.FlushBuffer();
    EXPECT_EQ(m.Size(), row.size) << row.value;
    m.SetPosition(0);
    TReader r(m);
    EXPECT_EQ(r.NextValue(), row.type);
    EXPECT_EQ(m.Position(), 0);  // peeking reads nothing
  }
}

TEST(RtlValueStream, ACutAtAnyByteIsAStreamReadError) {
  const auto cases = EveryType();
  TMemoryStream full;
  {
    TWriter w(full);
    for (const auto& c : cases) c.write(w);
  }
  const std::string bytes = Bytes(full);
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    TMemoryStream m = StreamOf(bytes.substr(0, cut));
    const std::string message = ReadErrorOf([&] {
      TReader r(m);
      for (const auto& c : cases) c.readAndCheck(r);
    });
    ASSERT_EQ(message, "Stream read error") << "cut at " << cut;
    // Skipping value by value meets the same end.
    m.SetPosition(0);
    ASSERT_EQ(ReadErrorOf([&] {
                TReader r(m);
                for (size_t i = 0; i < cases.size(); ++i) r.SkipValue();
              }),
              "Stream read error")
        << "cut at " << cut;
  }
}

TEST(RtlValueStream, AbsurdLengthsAndCountsAreRefusedBeforeAllocation) {
  // A string claiming 2 GiB in a stream of a few bytes.
  TMemoryStream m = StreamOf(std::string("\x14\xff\xff\xff\x7f" "abc", 8));
  EXPECT_EQ(ReadErrorOf([&] { TReader(m).ReadUTF8String(); }), "Stream read error");
  TMemoryStream b = StreamOf(std::string("\x0a\xff\xff\xff\xff", 5));
  EXPECT_EQ(ReadErrorOf([&] { TReader(b).ReadBinary(); }), "Stream read error");

  // Within the stream but beyond the reader's limit.
  TMemoryStream big;
  {
    TWriter w(big);
    w.WriteBinary(std::string(100, 'x'));
  }
  big.SetPosition(0);
  TReaderLimits limits;
  limits.MaxValueLength = 99;
  EXPECT_EQ(ReadErrorOf([&] { TReader(big, limits).ReadBinary(); }),
            "Invalid property value: value too long");

  // Too many collection items, and nesting too deep.
  TMemoryStream items;
  {
    TWriter w(items);
    TRow row;
    w.WriteCollection({&row, &row, &row});
  }
  items.SetPosition(0);
  limits = {};
  limits.MaxItems = 2;
  EXPECT_EQ(ReadErrorOf([&] { TReader(items, limits).SkipValue(); }),
            "Invalid property value: too many items");
  TMemoryStream deep = StreamOf(std::string(10000, '\x01'));
  EXPECT_EQ(ReadErrorOf([&] { TReader(deep).SkipValue(); }),
            "Invalid property value: values nested too deeply");
}

TEST(RtlValueStream, AValueOfTheWrongTypeIsAnInvalidPropertyValue) {
  struct {
    std::string bytes;
    std::function<void(TReader&)> read;
  } table[] = {
      {std::string("\x08", 1), [](TReader& r) { r.ReadInteger(); }},
      {std::string("\x13\0\0\0\0\1\0\0\0", 9), [](TReader& r) { r.ReadInteger(); }},  // 2^32
      {std::string("\x02\x05", 2), [](TReader& r) { r.ReadBoolean(); }},
      {std::string("\x05\0\0\0\0\0\0\0\0", 9), [](TReader& r) { r.ReadUTF8String(); }},
      {std::string("\x14\0\0\0\0", 5), [](TReader& r) { r.ReadIdent(); }},
      {std::string("\x63", 1), [](TReader& r) { r.NextValue(); }},  // not a tag
      {std::string("\x00", 1), [](TReader& r) { r.SkipValue(); }},  // an end where a value goes
  };
  for (auto& row : table) {
    TMemoryStream m = StreamOf(row.bytes);
    EXPECT_EQ(ReadErrorOf([&] {
                TReader r(m);
                row.read(r);
              }),
              "Invalid property value");
  }
}

TEST(RtlValueStream, PropertiesOfAnObjectAndTheirErrors) {
  TRow a;
  a.ratio = 2.25, a.title = "x";
  TMemoryStream m;
  {
    TWriter w(m);
    w.WriteProperties(a);
  }
  m.SetPosition(0);
  TRow back;
  back.count = 9;  // a default is not written, so it stays as it is
  TReader(m).ReadProperties(back);
  EXPECT_EQ(back.count, 9);
  EXPECT_EQ(back.ratio, 2.25);
  EXPECT_EQ(back.title, "x");

  struct {
    std::function<void(TWriter&)> write;
    std::string message;
  } table[] = {
      {[](TWriter& w) { w.WriteIdent("Missing"); w.WriteInteger(1); },
       "Invalid property value: TRow.Missing"},
      {[](TWriter& w) { w.WriteIdent("Shade"); w.WriteIdent("shPurple"); },
       "Invalid property value: TRow.Shade"},
      {[](TWriter& w) { w.WriteIdent("Count"); w.WriteFloat(1.5); },
       "Invalid property value: TRow.Count"},
  };
  for (auto& row : table) {
    TMemoryStream s;
    {
      TWriter w(s);
      row.write(w);
      w.WriteListEnd();
    }
    s.SetPosition(0);
    TRow target;
    EXPECT_EQ(ReadErrorOf([&] { TReader(s).ReadProperties(target); }), row.message);
  }
}

TEST(RtlValueStream, TheWriterHandsOnFullBuffers) {
  TMemoryStream m;
  TWriter w(m);
  w.WriteBinary(std::string(100, 'a'));
  EXPECT_EQ(m.Size(), 0);  // still in the buffer
  w.WriteBinary(std::string(5000, 'b'));
  EXPECT_EQ(m.Size() % TWriter::BufferSize, 0);
  EXPECT_GE(m.Size(), TWriter::BufferSize);
  EXPECT_EQ(w.Position(), 5 + 100 + 5 + 5000);
  w.FlushBuffer();
  EXPECT_EQ(m.Size(), 5 + 100 + 5 + 5000);
  EXPECT_THROW(w.WriteIdent(std::string(256, 'i')), EWriteError);
}

}  // namespace
