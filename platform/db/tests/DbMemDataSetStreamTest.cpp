#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DbMemDataSet.h"
#include "RtlDateTime.h"
#include "RtlStreams.h"

using namespace dozo;

namespace {

std::string Bytes(TMemoryStream& s) {
  std::string out(static_cast<size_t>(s.Size()), '\0');
  s.SetPosition(0);
  if (!out.empty()) s.ReadBuffer(out.data(), static_cast<int32_t>(out.size()));
  return out;
}

void Load(TMemoryDataSet& table, const std::string& bytes) {
  TMemoryStream s;
  if (!bytes.empty()) s.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  s.SetPosition(0);
  table.LoadFromStream(s);
}

// Every value kind the table stores, with a hidden record id.
struct Source {
  TMemoryDataSet table;
  Source() {
    table.TableName = "LocalTable";
    table.RecIdField = true;
    table.FieldDefs().Add("Name", ftWideString, 40);
    table.FieldDefs().Add("Code", ftString, 10);
    table.FieldDefs().Add("Count", ftInteger);
    table.FieldDefs().Add("Big", ftLargeint);
    table.FieldDefs().Add("Price", ftFloat);
    table.FieldDefs().Add("Cash", ftCurrency);
    table.FieldDefs().Add("When", ftDateTime);
    table.FieldDefs().Add("Flag", ftBoolean);
    table.Open();
    table.AppendRecord({Variant(u"Zo\u00eb \u4e2d"), Variant("A1"), Variant(int32_t(7)), Variant(int64_t(1) << 40),
                        Variant(2.5), Variant(Currency::FromScaled(123456)), Variant::FromDateTime(45000.25),
                        Variant(true)});
    table.AppendRecord({Variant::Null(), Variant::Null(), Variant(int32_t(-1)), Variant::Null(), Variant::Null(),
                        Variant::Null(), Variant::Null(), Variant(false)});
  }
};

TEST(MemDataSetStream, ItStartsWithVerAndTheVersionAndReadsBackEveryValue) {
  Source src;
  TMemoryStream s;
  src.table.SaveToStream(s);
  const std::string bytes = Bytes(s);
  ASSERT_GE(bytes.size(), 11u);
  EXPECT_EQ(bytes.substr(0, 3), "Ver");
  double version = 0;
  std::memcpy(&version, bytes.data() + 3, 8);
  EXPECT_EQ(version, 1.8);

  TMemoryDataSet back;
  Load(back, bytes);
  EXPECT_EQ(back.TableName, "LocalTable");
  EXPECT_TRUE(back.RecIdField);
  ASSERT_EQ(back.RecordCount(), 2);
  ASSERT_NE(back.FindField("RecId"), nullptr);
  EXPECT_FALSE(back.FindField("RecId")->Visible);
  back.First();
  EXPECT_EQ(back.FieldByName("Name")->AsWideString(), u"Zo\u00eb \u4e2d");
  EXPECT_EQ(back.FieldByName("Code")->AsWideString(), u"A1");
  EXPECT_EQ(back.FieldByName("Count")->AsInteger(), 7);
  EXPECT_EQ(back.FieldByName("Big")->Value().AsInt64(), int64_t(1) << 40);
  EXPECT_EQ(back.FieldByName("Price")->AsFloat(), 2.5);
  EXPECT_EQ(back.FieldByName("Cash")->Value().AsCurrency().Value, 123456);
  EXPECT_EQ(back.FieldByName("When")->Value().AsDouble(), 45000.25);
  EXPECT_TRUE(back.FieldByName("Flag")->AsBoolean());
  EXPECT_EQ(back.FieldByName("RecId")->AsInteger(), 1);
  back.Next();
  EXPECT_TRUE(back.FieldByName("Name")->IsNull());
  EXPECT_TRUE(back.FieldByName("Big")->IsNull());
  EXPECT_EQ(back.FieldByName("Count")->AsInteger(), -1);
  EXPECT_EQ(back.FieldByName("RecId")->AsInteger(), 2);
  // Written again, the same bytes.
  TMemoryStream again;
  back.SaveToStream(again);
  EXPECT_EQ(Bytes(again), bytes);
  // New records continue the ids.
  back.AppendRecord({Variant(u"c")});
  EXPECT_EQ(back.FieldByName("RecId")->AsInteger(), 3);
}

// A stream whose two fields share a name (ignoring case).
std::string DoubleField() {
  TMemoryDataSet t;
  t.FieldDefs().Add("Same", ftInteger);
  t.FieldDefs().Add("Other", ftInteger);
  t.Open();
  TMemoryStream s;
  t.SaveToStream(s);
  std::string b = Bytes(s);
  const size_t at = b.find("Other");
  b.replace(at, 5, "SAME\0");
  // Keep the length: "SAME" plus one byte is not a valid name either way, so shorten the length.
  uint32_t len = 4;
  std::memcpy(b.data() + at - 4, &len, 4);
  b.erase(at + 4, 1);
  return b;
}

TEST(MemDataSetStream, BadStreamsNameTheFaultAndLeaveTheTableAsItWas) {
  Source src;
  TMemoryStream s;
  src.table.SaveToStream(s);
  const std::string good = Bytes(s);
  std::string badVersion = good;
  const double other = 1.7;
  std::memcpy(badVersion.data() + 3, &other, 8);
  std::string hugeCount = good;
  // The field count sits after "Ver", the version, the name and the option byte.
  const size_t countAt = 3 + 8 + 4 + std::string("LocalTable").size() + 1;
  const uint32_t many = 0xFFFFFFF0u;
  std::memcpy(hugeCount.data() + countAt, &many, 4);
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"empty", "", "The table stream ends early"},
      {"not ours", "<?xml version=\"1.0\"?>", "Not a memory table stream"},
      {"other version", badVersion, "Unsupported memory table stream version"},
      {"cut short", good.substr(0, good.size() - 3), "The table stream ends early"},
      {"trailing bytes", good + "x", "The table stream has data after its last record"},
      {"huge field count", hugeCount, "The table stream holds a count larger than its data"},
      {"a field twice", DoubleField(), "The table stream names a field twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMemoryDataSet kept;
    kept.FieldDefs().Add("Keep", ftInteger);
    kept.Open();
    kept.AppendRecord({Variant(int32_t(42))});
    try {
      Load(kept, c.bytes);
      ADD_FAILURE() << "loaded";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(WideToUtf8(e.Message()).find(c.message), std::string::npos) << WideToUtf8(e.Message());
    }
    ASSERT_TRUE(kept.Active());
    ASSERT_EQ(kept.RecordCount(), 1);
    kept.First();
    EXPECT_EQ(kept.FieldByName("Keep")->AsInteger(), 42);
  }
}

TEST(MemDataSetStream, WithoutTheOptionThereIsNoRecIdField) {
  TMemoryDataSet table;
  table.FieldDefs().Add("A", ftInteger);
  table.Open();
  EXPECT_EQ(table.FindField("RecId"), nullptr);
  EXPECT_EQ(table.Fields().Count(), 1);
}

}  // namespace
