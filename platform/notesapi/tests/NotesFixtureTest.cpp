#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "NotesApi.h"
#include "NotesFixture.h"
#include "NotesTestWorld.h"
#include "NotesWorld.h"

using namespace dozo;
using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {
std::string BuildError(const json& description) {
  dozo::test::TTempDir dir;
  try {
    nsf::FixtureBuilder(dir.Path()).Build(description);
  } catch (const ENotesFixture& e) {
    return e.what();
  }
  return "";
}
}  // namespace

TEST(NotesFixture, BadDescriptionsNameWhatIsWrong) {
  struct Case { json description; const char* expected; } cases[] = {
      {json{{"databases", json::array({json::object()})}}, "needs a \"path\""},
      {json{{"databases", json::array({{{"path", "../out.nsf"}}})}}, "must lie inside"},
      {json{{"databases", json::array({{{"path", "a.nsf"}, {"acl", {{"-Default-", 9}}}}})}}, "0 to 6"},
      {json{{"databases", json::array({{{"path", "a.nsf"}, {"replica", "xyz"}}})}}, "16 hexadecimal"},
      {json{{"databases", json::array({{{"path", "a.nsf"}, {"documents", json::array({{{"items", {{"When", {{"time", "2024-13-45"}}}}}}})}}})}},
       "bad time"},
      {json{{"databases", json::array({{{"path", "a.nsf"}, {"documents", json::array({{{"items", {{"L", {1, "a"}}}}}})}}})}},
       "mixes numbers"},
      {json{{"databases", json::array({{{"path", "a.nsf"}, {"documents", json::array({{{"items", {{"F", {{"texts", {"a"}}, {"flags", {"odd"}}}}}}}})}}})}},
       "unknown flag"},
      {json{{"servers", {{"S/O", json::object()}}}}, "needs \"directory\" or \"status\""},
      {json{{"ini", {{"Bad\nKey", "v"}}}}, "line break"},
      {json{{"online", "no"}}, "\"online\" must be true or false"},
      {json{{"databases", json::array({{{"path", "n.nsf"}, {"stock", "names"}, {"people", "Ann"}}})}}, "list of names"},
      {json{{"databases", json::array({{{"path", "n.nsf"}, {"stock", "names"}, {"peopleCount", -1}}})}}, "must not be negative"},
      {json{{"stock", {"other"}}}, "unknown stock world"},
      {json{{"databases", json::array({{{"path", "a.nsf"}, {"views", json::array({{{"title", "V"}, {"formatHex", "05x0"}}})}}})}},
       "no hex digit"},
      {json{{"databases", json::array({{{"path", "a.nsf"}, {"views", json::array({{{"title", "V"}, {"formatLength", 1}}})}}})}},
       "2-byte type word"},
      {json{{"databases", json::array({{{"path", "a.nsf"}, {"views", json::array({{{"title", "V"}, {"formatLength", 99999}}})}}})}},
       "longer than the format"},
      {json{{"databases", json::array({{{"path", "a.nsf"}, {"views", json::array({{{"title", "V"}, {"columns", json::array({{{"item", "A"}, {"constant", json::object()}}})}}})}}})}},
       "value needs one of"},
  };
  for (const auto& c : cases) {
    std::string err = BuildError(c.description);
    EXPECT_NE(err.find(c.expected), std::string::npos) << c.description.dump() << " -> " << err;
  }
  // A failed database leaves no half-written file behind, and an existing one is kept.
  dozo::test::TTempDir dir;
  nsf::FixtureBuilder b(dir.Path());
  b.Build(json{{"databases", json::array({{{"path", "keep.nsf"}, {"title", "Keep"}}})}});
  EXPECT_THROW(b.CreateDatabase(dir.Path() + "/data", json{{"path", "keep.nsf"}}), ENotesFixture);
  EXPECT_THROW(b.CreateDatabase(dir.Path() + "/data",
                                json{{"path", "half.nsf"}, {"documents", json::array({{{"items", {{"T", {{"time", "bad"}}}}}}})}}),
               ENotesFixture);
  EXPECT_FALSE(fs::exists(dir.Path() + "/data/half.nsf"));
  EXPECT_TRUE(fs::exists(dir.Path() + "/data/keep.nsf"));
}

TEST(NotesFixture, StockSalesDatabaseHoldsWhatItPromises) {
  dozo::test::TNotesTestWorld world(json{{"databases", json::array({{{"path", "sales.nsf"}, {"stock", "sales"}, {"count", 120}}})}});
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("sales.nsf", &db), 0);
  DHANDLE table;
  TIMEDATE since{{0, 0}}, until;
  ASSERT_EQ(NSFDbGetModifiedNoteTable(db, nclass::Document, since, &until, &table), 0);
  EXPECT_EQ(IDEntries(table), 120u);
  int missingAmount = 0, nonAscii = 0, longTexts = 0;
  std::set<uint16_t> types;
  NOTEID id;
  for (bool first = true; IDScan(table, first, &id); first = false) {
    NOTEHANDLE note;
    ASSERT_EQ(NSFNoteOpen(db, id, 0, &note), 0);
    double d;
    if (!NSFItemGetNumber(note, "Amount", &d)) ++missingAmount;
    char buf[256];
    uint16_t n = NSFItemGetText(note, "Customer", buf, sizeof buf);
    for (uint16_t i = 0; i < n; ++i)
      if (uint8_t(buf[i]) >= 0x80) {
        ++nonAscii;
        break;
      }
    BLOCKID item;
    uint16_t type;
    uint32_t length;
    if (NSFItemInfo(note, "Description", 11, &item, &type, nullptr, &length) == 0) {
      uint32_t total = length - 2;
      while (NSFItemInfoNext(note, item, "Description", 11, &item, nullptr, nullptr, &length) == 0) total += length - 2;
      EXPECT_EQ(total, 70000u);
      ++longTexts;
    }
    for (const char* name : {"OrderNo", "OrderDate", "Tags", "Discounts", "Body"})
      if (NSFItemInfo(note, name, uint16_t(strlen(name)), nullptr, &type, nullptr, nullptr) == 0) types.insert(type);
    NSFNoteClose(note);
  }
  IDDestroyTable(table);
  NSFDbClose(db);
  EXPECT_GT(missingAmount, 0);
  EXPECT_GT(nonAscii, 0);
  EXPECT_EQ(longTexts, 1);
  EXPECT_EQ(types, (std::set<uint16_t>{ntype::Number, ntype::Time, ntype::TextList, ntype::NumberRange, ntype::Composite}));
}

TEST(NotesFixture, DemoWorldHasItsDatabasesAndServers) {
  json d{{"stock", {"demo"}}, {"salesCount", 30}};
  dozo::test::TNotesTestWorld world(d);
  for (const char* path : {"sales.nsf", "names.nsf", "DSRudovidid4\\DSASmartViews.nsf", "mail\\localuser.nsf",
                           "Srv/Dozo!!sales.nsf"}) {
    DBHANDLE db;
    EXPECT_EQ(NSFDbOpen(path, &db), 0) << path;
    NSFDbClose(db);
  }
  DBHANDLE db;
  EXPECT_EQ(NSFDbOpen("Down/Dozo!!sales.nsf", &db), nerr::ServerUnreachable);
  uint32_t options;
  ASSERT_EQ(NSFDbOpen("sales.nsf", &db), 0);
  ASSERT_EQ(NSFDbGetOptions(db, &options), 0);
  EXPECT_TRUE(options & kDbOptionFTIndexed);
  NSFDbClose(db);
  ASSERT_EQ(NSFDbOpen("names.nsf", &db), 0);
  DHANDLE table;
  TIMEDATE since{{0, 0}}, until;
  ASSERT_EQ(NSFDbGetModifiedNoteTable(db, nclass::Document, since, &until, &table), 0);
  NOTEID id;
  ASSERT_TRUE(IDScan(table, true, &id));
  NOTEHANDLE note;
  ASSERT_EQ(NSFNoteOpen(db, id, 0, &note), 0);
  char buf[256];
  NSFItemGetText(note, "Destination", buf, sizeof buf);
  EXPECT_STREQ(buf, "CN=Srv/O=Dozo");
  NSFNoteClose(note);
  IDDestroyTable(table);
  NSFDbClose(db);
}

TEST(NotesFixture, TimesParse) {
  dozo::test::TZoneScope zone("UTC");
  EXPECT_EQ(TimeDateToUnix(nsf::ParseFixtureTime("2024-03-31T01:30:00Z")), 1711848600);
  EXPECT_EQ(TimeDateToUnix(nsf::ParseFixtureTime("2024-03-31T03:30:00+02:00")), 1711848600);
  EXPECT_EQ(TimeDateToUnix(nsf::ParseFixtureTime("2024-03-30T20:30:00-05:00")), 1711848600);
  EXPECT_TRUE(TimeDateIsWildTime(nsf::ParseFixtureTime("2024-03-31")));
  EXPECT_TRUE(TimeDateIsWildDate(nsf::ParseFixtureTime("10:15:00")));
  for (const char* bad : {"2024-02-30", "24:00:00", "2024-03-31T01:30", "2024-03-31 01:30:00Z", "x"})
    EXPECT_THROW(nsf::ParseFixtureTime(bad), ENotesFixture) << bad;
}

TEST(NotesFixture, TheWorldSaysWhetherItIsOnline) {
  {
    dozo::test::TNotesTestWorld world(json{{"databases", json::array()}});
    EXPECT_TRUE(NotesWorld::IsOnline());  // the default
  }
  dozo::test::TNotesTestWorld world(json{{"online", false}});
  EXPECT_FALSE(NotesWorld::IsOnline());
  NotesWorld::SetOnline(1);
  EXPECT_TRUE(NotesWorld::IsOnline());
  NotesWorld::SetOnline(-1);
  EXPECT_FALSE(NotesWorld::IsOnline());
  // A flag that is no Boolean is a bad description.
  {
    std::ofstream(fs::path(world.Dir()) / "notes-world.json") << R"({"online": "no"})";
  }
  EXPECT_EQ(NotesWorld::Reload(), nerr::BadConfig);
}

TEST(NotesFixture, AddressBooksHoldPeopleAfterTheirConnections) {
  dozo::test::TNotesTestWorld world(json{{"databases", json::array({{{"path", "names.nsf"}, {"stock", "names"},
                                                                     {"people", {"Ann Lee/Sales/Acme"}},
                                                                     {"peopleCount", 3}}})}});
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("names.nsf", &db), 0);
  NOTEID view = 0;
  EXPECT_EQ(NIFFindDesignNote(db, "($People)", nclass::View, &view), 0);
  EXPECT_NE(view, 0u);
  DHANDLE table;
  TIMEDATE since{{0, 0}}, until;
  ASSERT_EQ(NSFDbGetModifiedNoteTable(db, nclass::Document, since, &until, &table), 0);
  std::vector<std::string> forms, names;
  NOTEID id;
  for (bool first = true; IDScan(table, first, &id); first = false) {
    NOTEHANDLE note;
    ASSERT_EQ(NSFNoteOpen(db, id, 0, &note), 0);
    char buf[256];
    NSFItemGetText(note, "Form", buf, sizeof buf);
    forms.push_back(buf);
    if (forms.back() == "Person") {
      NSFItemGetTextListEntry(note, "FullName", 0, buf, sizeof buf);
      std::string canonical = buf;
      NSFItemGetTextListEntry(note, "FullName", 1, buf, sizeof buf);
      names.push_back(canonical + "|" + buf);
    }
    NSFNoteClose(note);
  }
  IDDestroyTable(table);
  NSFDbClose(db);
  EXPECT_EQ(forms, (std::vector<std::string>{"Connection", "Connection", "Person", "Person", "Person", "Person"}));
  EXPECT_EQ(names, (std::vector<std::string>{"CN=Ann Lee/OU=Sales/O=Acme|Ann Lee", "CN=Person 1/O=Dozo|Person 1",
                                             "CN=Person 2/O=Dozo|Person 2", "CN=Person 3/O=Dozo|Person 3"}));
}
