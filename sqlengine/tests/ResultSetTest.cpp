// Result sets in memory and in a mapped file, and the conversions of their typed fields.
#include <gtest/gtest.h>

#include <optional>

#include "DbMemDataSet.h"
#include "xqLexer.h"
#include "xqResultSet.h"

using namespace dozo;
using namespace dozo::sqlengine;

namespace {

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

struct Rows {
  TMemResultSet rs;
  TxqField* s;
  TxqField* f;
  TxqField* i;
  TxqField* b;
  Rows() {
    s = rs.AddField("s", "s", false, 0, 0, nullptr, 10, dtString);
    f = rs.AddField("f", "f", false, 0, 0, nullptr, 0, dtFloat);
    i = rs.AddField("i", "i", false, 0, 0, nullptr, 0, dtInteger);
    b = rs.AddField("b", "b", false, 0, 0, nullptr, 0, dtBoolean);
  }
};

}  // namespace

TEST(ResultSet, ConversionMatrix) {
  // field, how it is set, the value, how it is read, the text read (or the error).
  enum Kind { S, F, I, B };
  struct Case {
    TxqDataType type;
    Kind set;
    std::string in;
    Kind get;
    std::string out;
  };
  const Case cases[] = {
      {dtString, S, "12.5", S, "12.5"},
      {dtString, S, "12.5", F, "12.5"},
      {dtString, S, " 42 ", I, "42"},
      {dtString, S, "abc", F, "Invalid floating point value abc"},
      {dtString, S, "1.5", I, "Invalid integer value 1.5"},
      {dtString, S, "yes", B, "1"},
      {dtString, S, "Tuesday", B, "1"},
      {dtString, S, "no", B, "0"},
      {dtString, F, "0.25", S, "0.25"},
      {dtString, I, "-7", S, "-7"},
      {dtString, B, "1", S, "T"},
      {dtString, B, "0", S, "F"},
      {dtFloat, S, "2.5", F, "2.5"},
      {dtFloat, S, "", S, ""},  // empty text clears
      {dtFloat, S, "x", F, "Invalid floating point value x"},
      {dtFloat, F, "2.5", I, "2"},  // half to even
      {dtFloat, F, "3.5", I, "4"},
      {dtFloat, I, "9", S, "9"},
      {dtFloat, F, "1e300", S, "1e+300"},
      {dtFloat, F, "1", B, "Cannot read field as boolean"},
      {dtFloat, B, "1", S, "Cannot assign field as boolean"},
      {dtInteger, S, "123", I, "123"},
      {dtInteger, S, "", I, "0"},
      {dtInteger, S, "12x", I, "Invalid integer value 12x"},
      {dtInteger, S, "9223372036854775807", S, "9223372036854775807"},
      {dtInteger, F, "2.5", I, "2"},
      {dtInteger, F, "-2.5", I, "-2"},
      {dtInteger, I, "5", F, "5"},
      {dtInteger, I, "5", B, "Cannot read field as boolean"},
      {dtBoolean, S, "tr", B, "1"},
      {dtBoolean, S, "TRUE", S, "T"},
      {dtBoolean, S, "f", B, "0"},
      {dtBoolean, S, "FaLsE", S, "F"},
      {dtBoolean, S, "", B, "0"},
      {dtBoolean, S, "", S, "F"},
      {dtBoolean, S, "truth", B, "Invalid boolean value truth"},
      {dtBoolean, S, "yes", B, "Invalid boolean value yes"},
      {dtBoolean, B, "1", S, "T"},
      {dtBoolean, B, "1", F, "Cannot read field as float"},
      {dtBoolean, F, "1", S, "Cannot assign field as float"},
      {dtBoolean, I, "1", S, "Cannot assign field as integer"},
      {dtBoolean, B, "1", I, "Cannot read field as integer"},
  };
  for (const Case& c : cases) {
    Rows r;
    r.rs.Insert();
    TxqField* x = c.type == dtString ? r.s : c.type == dtFloat ? r.f : c.type == dtInteger ? r.i : r.b;
    std::string got = ErrorOf([&] {
      switch (c.set) {
        case S: x->SetAsString(c.in); break;
        case F: x->SetAsFloat(std::stod(c.in)); break;
        case I: x->SetAsInteger(std::stoll(c.in)); break;
        case B: x->SetAsBoolean(c.in == "1"); break;
      }
    });
    if (got.empty()) got = ErrorOf([&] {
        switch (c.get) {
          case S: throw std::runtime_error(x->GetAsString());
          case F: throw std::runtime_error(FloatToText(x->GetAsFloat()));
          case I: throw std::runtime_error(std::to_string(x->GetAsInteger()));
          case B: throw std::runtime_error(x->GetAsBoolean() ? "1" : "0");
        }
      });
    EXPECT_EQ(got, c.out) << "type " << int(c.type) << " set " << int(c.set) << " '" << c.in << "' get " << int(c.get);
  }
}

TEST(ResultSet, FloatClearedByEmptyTextIsNull) {
  Rows r;
  r.rs.Insert();
  r.f->SetAsFloat(3);
  r.f->SetAsString("");
  EXPECT_TRUE(r.f->IsNull());
  EXPECT_EQ(r.f->GetAsVariant().IsNull(), true);
  r.i->SetAsString("");
  EXPECT_FALSE(r.i->IsNull());
  EXPECT_EQ(r.i->GetAsInteger(), 0);
}

TEST(ResultSet, AppendedRowReadsNullEverywhere) {
  Rows r;
  EXPECT_EQ(r.rs.GetRecNo(), -1);
  EXPECT_EQ(r.rs.Insert(), 1);
  for (TxqField* x : {r.s, r.f, r.i, r.b}) {
    EXPECT_TRUE(x->IsNull());
    EXPECT_TRUE(x->GetAsVariant().IsNull());
    EXPECT_EQ(x->GetAsString(), "");
  }
  EXPECT_EQ(r.f->GetAsFloat(), 0);
  EXPECT_EQ(r.i->GetAsInteger(), 0);
  EXPECT_FALSE(r.b->GetAsBoolean());
  r.i->SetAsInteger(4);
  r.i->Clear();
  EXPECT_TRUE(r.i->IsNull());
}

TEST(ResultSet, TextThatFillsItsWidthReadsBackWhole) {
  Rows r;
  r.rs.Insert();
  r.s->SetAsString("0123456789");
  EXPECT_EQ(r.s->GetAsString(), "0123456789");
  r.s->SetAsString("0123456789abc");
  EXPECT_EQ(r.s->GetAsString(), "0123456789");
  // Cut before a character that would be split: "é" is two bytes.
  r.s->SetAsString("012345678\xC3\xA9");
  EXPECT_EQ(r.s->GetAsString(), "012345678");
  r.s->SetAsString("short");
  EXPECT_EQ(r.s->GetAsString(), "short");
  EXPECT_EQ(r.s->GetAsVariant().AsWideString(), u"short");
  // A wide column holds long texts at their own cost.
  TMemResultSet wide;
  TxqField* w = wide.AddField("w", "w", false, 0, 0, nullptr, 100000, dtString);
  wide.Insert();
  const std::string big(70000, 'x');
  w->SetAsString(big);
  wide.Insert();
  w->SetAsString("y");
  wide.SetRecNo(1);
  EXPECT_EQ(w->GetAsString(), big);
}

TEST(ResultSet, RecNoDeleteAndSort) {
  Rows r;
  for (int k = 1; k <= 3; ++k) {
    r.rs.Insert();
    r.i->SetAsInteger(k);
  }
  EXPECT_EQ(ErrorOf([&] { r.rs.SetRecNo(0); }), "Recno out of range");
  EXPECT_EQ(ErrorOf([&] { r.rs.SetRecNo(4); }), "Recno out of range");
  TMemSortList list;
  list.AddSortField(sdtInteger, 8, false);
  for (int row : {3, 1, 2}) {
    list.Insert();
    list.SetRecno(row);
  }
  r.rs.SortByList(list);
  std::vector<int64_t> order;
  for (int k = 1; k <= 3; ++k) {
    r.rs.SetRecNo(k);
    order.push_back(r.i->GetAsInteger());
  }
  EXPECT_EQ(order, (std::vector<int64_t>{3, 1, 2}));
  // Deleting the last row makes the new last row current.
  r.rs.SetRecNo(3);
  r.rs.Delete();
  EXPECT_EQ(r.rs.GetRecordCount(), 2);
  EXPECT_EQ(r.rs.GetRecNo(), 2);
  EXPECT_EQ(r.i->GetAsInteger(), 1);
  // Deleting another makes the next one current.
  r.rs.SetRecNo(1);
  r.rs.Delete();
  EXPECT_EQ(r.rs.GetRecNo(), 1);
  EXPECT_EQ(r.i->GetAsInteger(), 1);
  r.rs.Delete();
  EXPECT_EQ(r.rs.GetRecordCount(), 0);
  EXPECT_TRUE(r.i->IsNull());
}

TEST(ResultSet, SourceBookmarks) {
  Rows r;
  EXPECT_EQ(r.rs.GetSourceBookmark(), 0);
  r.rs.Insert();
  r.rs.SetSourceBookmark(17);
  r.rs.Insert();
  r.rs.SetSourceBookmark(-2);
  r.rs.SetRecNo(1);
  EXPECT_EQ(r.rs.GetSourceBookmark(), 17);
  r.rs.FreeSourceBookmark();
  EXPECT_EQ(r.rs.GetSourceBookmark(), 0);
  r.rs.SetRecNo(2);
  EXPECT_EQ(r.rs.GetSourceBookmark(), -2);
}

TEST(ResultSet, FieldsByNameOrColumnTextAndCasts) {
  TMemResultSet rs;
  rs.AddField("Total", "SUM OF x", false, 0, 0, nullptr, 0, dtFloat);
  EXPECT_EQ(rs.Fields().FindField("total"), rs.Fields().Items(0));
  EXPECT_EQ(rs.Fields().FindField("sum of X"), rs.Fields().Items(0));
  EXPECT_EQ(rs.Fields().FindField("nope"), nullptr);
  EXPECT_EQ(ErrorOf([&] { rs.Fields().FieldByName("nope"); }), "Field nope was not found");
  struct Cast {
    int token;
    TxqDataType given, want;
  };
  for (const Cast c : {Cast{_CHAR, dtFloat, dtString}, Cast{_INTEGER, dtString, dtInteger},
                       Cast{_BOOLEAN, dtString, dtBoolean}, Cast{_DATE, dtString, dtFloat},
                       Cast{_TIME, dtInteger, dtFloat}, Cast{_DATETIME, dtString, dtFloat},
                       Cast{_FLOAT, dtString, dtFloat}, Cast{_MONEY, dtString, dtFloat},
                       Cast{_SMALLINT, dtString, dtString}, Cast{0, dtBoolean, dtBoolean}}) {
    TxqField* f = rs.AddField("c", "c", false, 5, c.token, nullptr, 5, c.given);
    EXPECT_EQ(f->DataType(), c.want) << c.token;
    EXPECT_EQ(f->FieldNo(), rs.Fields().Count());
  }
  const int before = rs.RecordSize();
  rs.AddField("last", "last", false, 0, 0, nullptr, 0, dtInteger);
  EXPECT_EQ(rs.Fields().Items(rs.Fields().Count() - 1)->BufferOffset, before);
  rs.Fields().Delete(0);
  EXPECT_EQ(rs.Fields().FindField("Total"), nullptr);
}

TEST(ResultSet, SortSizeFollowsTheSourceField) {
  TMemoryDataSet ds;
  ds.FieldDefs().Add("name", ftString, 30);
  ds.FieldDefs().Add("n", ftSmallint);
  ds.FieldDefs().Add("d", ftDateTime);
  ds.Open();
  TMemResultSet rs;
  EXPECT_EQ(rs.AddField("a", "a", false, 0, 0, ds.FieldByName("name"), 10, dtString)->SortSize(), 30);
  EXPECT_EQ(rs.AddField("b", "b", false, 0, 0, ds.FieldByName("n"), 0, dtInteger)->SortSize(), 2);
  EXPECT_EQ(rs.AddField("c", "c", false, 0, 0, ds.FieldByName("d"), 0, dtFloat)->SortSize(), 8);
  EXPECT_EQ(rs.AddField("e", "e", false, 0, 0, nullptr, 12, dtString)->SortSize(), 12);
}

TEST(ResultSet, FileRowsEqualMemoryRowsPastTheFirstSize) {
  TMemResultSet mem;
  TFileResultSet file(4096);
  for (TResultSet* rs : {static_cast<TResultSet*>(&mem), static_cast<TResultSet*>(&file)}) {
    rs->AddField("s", "s", false, 0, 0, nullptr, 40, dtString);
    rs->AddField("f", "f", false, 0, 0, nullptr, 0, dtFloat);
    rs->AddField("i", "i", false, 0, 0, nullptr, 0, dtInteger);
    rs->AddField("b", "b", false, 0, 0, nullptr, 0, dtBoolean);
    for (int k = 0; k < 3000; ++k) {
      rs->Insert();
      if (k % 7) rs->Fields().Items(0)->SetAsString("text " + std::to_string(k * 31 % 1000) + std::string(k % 30, 'z'));
      if (k % 5) rs->Fields().Items(1)->SetAsFloat(k / 8.0);
      if (k % 3) rs->Fields().Items(2)->SetAsInteger(int64_t(k) * 1000000007);
      if (k % 4) rs->Fields().Items(3)->SetAsBoolean(k % 2);
      rs->SetSourceBookmark(k + 1);
    }
    // Change values of earlier rows after the file has grown.
    rs->SetRecNo(10);
    rs->Fields().Items(0)->SetAsString("changed");
    rs->SetRecNo(11);
    rs->Fields().Items(2)->Clear();
    rs->SetRecNo(50);
    rs->Delete();
    TMemSortList list;
    list.AddSortField(sdtInteger, 8, false);
    for (int p = rs->GetRecordCount(); p >= 1; --p) {
      list.Insert();
      list.SetRecno(p);
    }
    rs->SortByList(list);
  }
  EXPECT_GT(file.GetRecordCount() * file.RecordSize(), 4096);
  ASSERT_EQ(mem.GetRecordCount(), file.GetRecordCount());
  for (int r = 1; r <= mem.GetRecordCount(); ++r) {
    mem.SetRecNo(r);
    file.SetRecNo(r);
    EXPECT_EQ(mem.GetSourceBookmark(), file.GetSourceBookmark());
    for (int c = 0; c < 4; ++c) {
      const TxqField* a = mem.Fields().Items(c);
      const TxqField* b = file.Fields().Items(c);
      ASSERT_EQ(a->IsNull(), b->IsNull()) << r << " " << c;
      EXPECT_EQ(a->GetAsString(), b->GetAsString()) << r << " " << c;
    }
  }
  file.SetRecNo(file.GetRecordCount() - 9);
  EXPECT_EQ(file.Fields().Items(0)->GetAsString(), "changed");
  const std::string name = file.FileName();
  EXPECT_NE(name.find("~xq"), std::string::npos);
  file.Clear();
  EXPECT_EQ(file.GetRecordCount(), 0);
  EXPECT_EQ(file.Fields().Count(), 0);
}

TEST(ResultSet, TextCopiedBetweenFieldsOfOneStoreSurvivesItsGrowth) {
  TMemResultSet mem;
  TFileResultSet file(4096);
  for (TResultSet* rs : {static_cast<TResultSet*>(&mem), static_cast<TResultSet*>(&file)}) {
    auto* a = static_cast<TxqStringField*>(rs->AddField("a", "a", false, 0, 0, nullptr, 100000, dtString));
    auto* b = static_cast<TxqStringField*>(rs->AddField("b", "b", false, 0, 0, nullptr, 100000, dtString));
    const std::string text(3000, 'q');
    for (int k = 0; k < 40; ++k) {
      rs->Insert();
      a->SetAsString(text + std::to_string(k));
      b->SetAsString(a->Text());  // a view into the store, which grows for b's copy
      a->SetAsString(b->Text().substr(1));  // shorter: written over its old place
    }
    for (int k = 1; k <= 40; ++k) {
      rs->SetRecNo(k);
      EXPECT_EQ(b->GetAsString(), text + std::to_string(k - 1));
      EXPECT_EQ(a->GetAsString(), (text + std::to_string(k - 1)).substr(1));
    }
  }
}
