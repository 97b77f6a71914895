// Writes every item type and an attachment through the interface, closes, reopens and reads it
// all back; opening failures give the statuses callers test for.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "NotesApi.h"
#include "NotesTestWorld.h"
#include "NotesValues.h"
#include "NotesWorld.h"

using namespace dozo;
using dozo::test::TNotesTestWorld;
using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

json World() {
  return json{{"directory", "data"},
              {"user", "Ann Lee/Acme"},
              {"servers", {{"Srv/Acme", {{"directory", "srv"}, {"databases", json::array({{{"path", "apps\\orders.nsf"}}})}}},
                           {"Down/Acme", {{"status", nerr::ServerUnreachable}}},
                           {"Slow/Acme", {{"status", nerr::ServerNotResponding}}},
                           {"Gone/Acme", {{"status", nerr::ServerUnavailable}}}}},
              {"databases", json::array({{{"path", "test.nsf"}, {"title", "Test"}, {"replica", "0011223344556677"}}})}};
}

struct ItemRead {
  uint16_t type = 0;
  std::vector<uint8_t> value;  // type word included
};

std::vector<std::pair<std::string, ItemRead>> ScanAll(NOTEHANDLE note) {
  std::vector<std::pair<std::string, ItemRead>> out;
  auto cb = [](uint16_t, uint16_t, const char* name, uint16_t nameLength, const void* value, uint32_t valueLength,
               void* ctx) -> STATUS {
    auto& v = *static_cast<std::vector<std::pair<std::string, ItemRead>>*>(ctx);
    ItemRead r;
    auto p = static_cast<const uint8_t*>(value);
    r.value.assign(p, p + valueLength);
    std::memcpy(&r.type, p, 2);
    v.emplace_back(std::string(name, nameLength), r);
    return 0;
  };
  EXPECT_EQ(NSFItemScan(note, cb, &out), 0);
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(NotesApiRoundTrip, EveryItemTypeAndAnAttachmentSurviveCloseAndReopen) {
  dozo::test::TZoneScope zone("Europe/Berlin");
  size_t handlesBefore = NotesWorld::LiveHandleCount();
  TNotesTestWorld world(World());
  const std::string text = "Gr\xC3\xBC\xC3\x9F" "e \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x98\x80";
  const std::string payload = std::string("binary\0bytes\xFF\x01", 15) + std::string(100000, 'x');
  std::string source = world.Dir() + "/report.dozo";
  std::ofstream(source, std::ios::binary) << payload;

  // Summer and winter times around the change of 2024-03-31 in Berlin.
  TIMEDATE beforeChange = TimeDateFromUnix(1711843200);  // 2024-03-31 00:00 UTC = 01:00 CET
  TIMEDATE afterChange = TimeDateFromUnix(1711846800);   // 2024-03-31 01:00 UTC = 03:00 CEST
  NOTEID id = 0;
  {
    DBHANDLE db;
    ASSERT_EQ(NSFDbOpen("test.nsf", &db), 0);
    NOTEHANDLE note;
    ASSERT_EQ(NSFNoteCreate(db, &note), 0);
    auto append = [&](const char* name, const std::vector<uint8_t>& v, uint16_t flags = iflag::Summary) {
      uint16_t type;
      std::memcpy(&type, v.data(), 2);
      ASSERT_EQ(NSFItemAppend(note, flags, name, uint16_t(std::strlen(name)), type, v.data() + 2, uint32_t(v.size() - 2)), 0);
    };
    append("Subject", nsf::EncodeText(text));
    append("Memo", nsf::EncodeText("a\nb\nc", true));
    double number = -1234.5;
    ASSERT_EQ(NSFItemSetNumber(note, "Amount", &number), 0);
    append("Sizes", nsf::EncodeNumberRange({1.5, 2.5, 3}));
    ASSERT_EQ(NSFItemSetTime(note, "Posted", &beforeChange), 0);
    append("Times", nsf::EncodeTimeRange({beforeChange, afterChange}));
    append("Body", nsf::EncodeRichText("first line\nsecond line"), 0);
    UNID ref{{{1, 2}}, {{3, 4}}};
    append("$Ref", nsf::EncodeNoteRefList({ref}));
    // A text list built the way the add-in builds one: ListAllocate and ListAddEntry.
    DHANDLE list;
    void* p;
    uint16_t size;
    ASSERT_EQ(ListAllocate(0, 0, false, &list, &p, &size), 0);
    OSUnlockObject(list);
    const char* entries[] = {"one", "zw\xC3\xB6lf", ""};
    for (uint16_t i = 0; i < 3; ++i)
      ASSERT_EQ(ListAddEntry(list, false, &size, i, entries[i], uint16_t(std::strlen(entries[i]))), 0);
    p = OSLockObject(list);
    ASSERT_EQ(NSFItemAppend(note, iflag::Summary, "Tags", 4, ntype::TextList, p, size), 0);
    OSUnlockObject(list);
    ASSERT_EQ(OSMemFree(list), 0);
    // Two items of one name stay in the order appended.
    append("Part", nsf::EncodeText("first"));
    append("Part", nsf::EncodeText("second"));
    ASSERT_EQ(NSFNoteAttachFile(note, "$FILE", 5, source.c_str(), "", 1), 0);
    ASSERT_EQ(NSFNoteUpdate(note, kUpdateNoCommit), 0);
    ASSERT_EQ(NSFNoteGetInfo(note, noteinfo::Id, &id), 0);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(id % 4, 0u);
    EXPECT_LT(id, kNoteIdLimit);
    ASSERT_EQ(NSFNoteClose(note), 0);
    ASSERT_EQ(NSFDbClose(db), 0);
  }

  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("TEST.NSF", &db), 0);  // the client's file system ignores case
  NOTEHANDLE note;
  ASSERT_EQ(NSFNoteOpen(db, id, 0, &note), 0);
  char buf[2048];
  EXPECT_EQ(NSFItemGetText(note, "subject", buf, sizeof buf), text.size());
  EXPECT_EQ(std::string(buf), text);
  // Text as UTF-16 through OSTranslate mode 20.
  char wide[200];
  uint16_t n = OSTranslate(xlate::OwnToUnicode, text.data(), uint16_t(text.size()), wide, sizeof wide);
  EXPECT_EQ(n, 2u * 11);
  EXPECT_EQ(uint8_t(wide[4]), 0xFC);  // u-umlaut, little-endian
  EXPECT_EQ(NSFItemGetText(note, "Memo", buf, sizeof buf), 5u);
  EXPECT_EQ(std::string(buf, 5), std::string("a\0b\0c", 5));
  double d = 0;
  ASSERT_TRUE(NSFItemGetNumber(note, "Amount", &d));
  EXPECT_EQ(d, -1234.5);
  EXPECT_EQ(NSFItemConvertToText(note, "Sizes", buf, sizeof buf, ';'), 9u);
  EXPECT_STREQ(buf, "1.5;2.5;3");
  TIMEDATE t{};
  ASSERT_TRUE(NSFItemGetTime(note, "Posted", &t));
  EXPECT_EQ(TimeDateCompare(t, beforeChange), 0);
  EXPECT_EQ(NSFItemGetTextListEntries(note, "Tags"), 3u);
  EXPECT_EQ(NSFItemGetTextListEntry(note, "Tags", 1, buf, sizeof buf), 6u);
  EXPECT_STREQ(buf, "zw\xC3\xB6lf");
  EXPECT_EQ(NSFItemConvertToText(note, "Body", buf, sizeof buf, ';'), 23u);
  EXPECT_STREQ(buf, "first line\r\nsecond line");

  // Text list value through its block, parsed with ListGetText as the add-in parses it.
  BLOCKID item, value;
  uint16_t type;
  uint32_t length;
  ASSERT_EQ(NSFItemInfo(note, "Tags", 4, &item, &type, &value, &length), 0);
  EXPECT_EQ(type, ntype::TextList);
  auto* v = static_cast<uint8_t*>(OSLockBlock(value));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(ListGetNumEntries(v + 2, false), 3u);
  const char* entry;
  uint16_t entryLength;
  ASSERT_EQ(ListGetText(v + 2, false, 2, &entry, &entryLength), 0);
  EXPECT_EQ(entryLength, 0u);
  ASSERT_EQ(ListGetText(v + 2, false, 0, &entry, &entryLength), 0);
  EXPECT_EQ(std::string(entry, entryLength), "one");
  EXPECT_EQ(ListGetText(v + 2, false, 3, &entry, &entryLength), nerr::NoMoreEntries);
  OSUnlockBlock(value);

  // Time range: RANGE header, then the TIMEDATEs, read in two zones.
  ASSERT_EQ(NSFItemInfo(note, "Times", 5, nullptr, &type, &value, &length), 0);
  v = static_cast<uint8_t*>(OSLockBlock(value));
  RANGE range;
  std::memcpy(&range, v + 2, sizeof range);
  ASSERT_EQ(range.ListEntries, 2u);
  EXPECT_EQ(length, 2u + 4 + 16);
  TIME local[2];
  for (int i = 0; i < 2; ++i) {
    local[i] = TIME{};
    std::memcpy(&local[i].GM, v + 6 + 8 * i, 8);
  }
  OSUnlockBlock(value);
  for (auto& l : local) ASSERT_EQ(TimeGMToLocal(&l), 0);
  EXPECT_EQ(local[0].hour, 1);  // CET
  EXPECT_EQ(local[1].hour, 3);  // CEST
  EXPECT_EQ(local[0].zone, 60);
  EXPECT_EQ(local[0].dst, 1);
  {
    dozo::test::TZoneScope ny("America/New_York");
    TIME a{}, b{};
    a.GM = local[0].GM;
    b.GM = local[1].GM;
    ASSERT_EQ(TimeGMToLocal(&a), 0);
    ASSERT_EQ(TimeGMToLocal(&b), 0);
    EXPECT_EQ(a.day, 30);  // 2024-03-30 20:00 EDT (New York changed on March 10)
    EXPECT_EQ(a.hour, 20);
    EXPECT_EQ(b.hour, 21);
    EXPECT_EQ(a.zone, -300);
    // And back: local fields with the machine's zone give the same GMT value.
    a.GM = TIMEDATE{};
    ASSERT_EQ(TimeLocalToGM(&a), 0);
    EXPECT_EQ(TimeDateCompare(a.GM, local[0].GM), 0);
  }

  // Number range layout.
  ASSERT_EQ(NSFItemInfo(note, "Sizes", 5, nullptr, &type, &value, &length), 0);
  EXPECT_EQ(type, ntype::NumberRange);
  v = static_cast<uint8_t*>(OSLockBlock(value));
  std::memcpy(&range, v + 2, sizeof range);
  EXPECT_EQ(range.ListEntries, 3u);
  double second;
  std::memcpy(&second, v + 6 + 8, 8);
  EXPECT_EQ(second, 2.5);
  OSUnlockBlock(value);

  // Note reference: the first UNID after type word and count.
  ASSERT_EQ(NSFItemInfo(note, "$REF", 4, nullptr, &type, &value, &length), 0);
  v = static_cast<uint8_t*>(OSLockBlock(value));
  UNID got;
  std::memcpy(&got, v + 4, 16);
  EXPECT_EQ(got.Note.Innards[1], 4u);
  OSUnlockBlock(value);

  // Same-name items in order, walked with NSFItemInfoNext.
  ASSERT_EQ(NSFItemInfo(note, "Part", 4, &item, nullptr, nullptr, nullptr), 0);
  BLOCKID next;
  ASSERT_EQ(NSFItemInfoNext(note, item, "Part", 4, &next, nullptr, &value, &length), 0);
  v = static_cast<uint8_t*>(OSLockBlock(value));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(v + 2), length - 2), "second");
  OSUnlockBlock(value);
  EXPECT_EQ(NSFItemInfoNext(note, next, "Part", 4, nullptr, nullptr, nullptr, nullptr), nerr::ItemNotFound);

  // The whole note in order.
  auto all = ScanAll(note);
  std::vector<std::string> names;
  for (auto& [nm, r] : all) names.push_back(nm);
  EXPECT_EQ(names, (std::vector<std::string>{"Subject", "Memo", "Amount", "Sizes", "Posted", "Times", "Body", "$Ref",
                                             "Tags", "Part", "Part", "$FILE"}));

  // The attachment: name at offset 38, its length at offset 8; bytes identical when extracted.
  BLOCKID fileItem;
  char fileName[256];
  uint32_t fileSize;
  ASSERT_TRUE(MailGetMessageAttachmentInfo(note, 0, &fileItem, fileName, sizeof fileName, &fileSize, nullptr, nullptr, nullptr));
  EXPECT_STREQ(fileName, "report.dozo");
  EXPECT_EQ(fileSize, payload.size());
  EXPECT_FALSE(MailGetMessageAttachmentInfo(note, 1, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr));
  ASSERT_EQ(NSFItemInfo(note, "$FILE", 5, nullptr, &type, &value, &length), 0);
  v = static_cast<uint8_t*>(OSLockBlock(value));
  uint16_t nameLength;
  std::memcpy(&nameLength, v + 8, 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(v + 38), nameLength), "report.dozo");
  OSUnlockBlock(value);
  std::string target = world.Dir() + "/out.dozo";
  ASSERT_EQ(NSFNoteExtractFile(note, fileItem, target.c_str(), nullptr), 0);
  EXPECT_EQ(ReadFile(target), payload);

  ASSERT_EQ(NSFNoteClose(note), 0);
  ASSERT_EQ(NSFDbClose(db), 0);
  EXPECT_EQ(NotesWorld::LiveHandleCount(), handlesBefore);
}

TEST(NotesApiRoundTrip, DeletedNotesAnswerDeletedAndMissingOnesInvalid) {
  TNotesTestWorld world(World());
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("test.nsf", &db), 0);
  NOTEHANDLE note;
  ASSERT_EQ(NSFNoteCreate(db, &note), 0);
  double one = 1;
  ASSERT_EQ(NSFItemSetNumber(note, "N", &one), 0);
  ASSERT_EQ(NSFNoteUpdate(note, 0), 0);
  NOTEID id;
  NSFNoteGetInfo(note, noteinfo::Id, &id);
  NSFNoteClose(note);
  ASSERT_EQ(NSFNoteDelete(db, id, kUpdateNoCommit), 0);
  EXPECT_EQ(NSFNoteOpen(db, id, 0, &note), nerr::NoteDeleted);
  EXPECT_EQ(note, 0u);
  EXPECT_EQ(NSFNoteDelete(db, id, 0), nerr::NoteDeleted);
  EXPECT_EQ(NSFNoteOpen(db, id + 4000, 0, &note), nerr::InvalidNoteID);
  NSFDbClose(db);
}

TEST(NotesApiRoundTrip, OpeningFailuresGiveTheStatusesCallersTest) {
  TNotesTestWorld world(World());
  DBHANDLE db = 99;
  struct Case { const char* path; STATUS status; } cases[] = {
      {"missing.nsf", nerr::FileNotFound},
      {"Down/Acme!!names.nsf", nerr::ServerUnreachable},
      {"CN=Slow/O=Acme!!names.nsf", nerr::ServerNotResponding},
      {"Gone/Acme!!names.nsf", nerr::ServerUnavailable},
      {"Nowhere/Acme!!names.nsf", nerr::ServerUnavailable},
      {"Srv/Acme!!..\\test.nsf", nerr::BadPath},
      {"Srv/Acme!!apps\\missing.nsf", nerr::FileNotFound},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NSFDbOpen(c.path, &db), c.status) << c.path;
    EXPECT_EQ(db, 0u) << c.path;
  }
  ASSERT_EQ(NSFDbOpen("CN=Srv/O=Acme!!apps\\orders.nsf", &db), 0);
  char canonical[256], expanded[256];
  ASSERT_EQ(NSFDbPathGet(db, canonical, sizeof canonical, expanded, sizeof expanded), 0);
  EXPECT_STREQ(canonical, "CN=Srv/O=Acme!!apps\\orders.nsf");
  EXPECT_TRUE(fs::exists(expanded));
  // A replica found on a server is named by its path alone and reopens on that server.
  DBREPLICAINFO serverReplica;
  ASSERT_EQ(NSFDbReplicaInfoGet(db, &serverReplica), 0);
  char onServer[256], joined[512];
  ASSERT_EQ(NSFDbLocateByReplicaID(db, &serverReplica.ID, onServer, sizeof onServer), 0);
  EXPECT_STREQ(onServer, "apps/orders.nsf");
  NSFDbClose(db);
  ASSERT_EQ(OSPathNetConstruct(nullptr, "CN=Srv/O=Acme", onServer, joined, sizeof joined), 0);
  ASSERT_EQ(NSFDbOpen(joined, &db), 0) << joined;
  DBREPLICAINFO reopened;
  ASSERT_EQ(NSFDbReplicaInfoGet(db, &reopened), 0);
  EXPECT_EQ(reopened.ID.Innards[0], serverReplica.ID.Innards[0]);
  EXPECT_EQ(reopened.ID.Innards[1], serverReplica.ID.Innards[1]);
  NSFDbClose(db);

  NotesWorld::CancelNextOpen();
  EXPECT_EQ(NSFDbOpen("test.nsf", &db), nerr::UserCancel);
  EXPECT_EQ(ErrorNumber(nerr::UserCancel), 0x1728);
  ASSERT_EQ(NSFDbOpen("test.nsf", &db), 0);  // only the next open is cancelled
  DBREPLICAINFO info;
  ASSERT_EQ(NSFDbReplicaInfoGet(db, &info), 0);
  EXPECT_EQ(info.ID.Innards[1], 0x00112233u);
  EXPECT_EQ(info.ID.Innards[0], 0x44556677u);
  char found[256];
  ASSERT_EQ(NSFDbLocateByReplicaID(db, &info.ID, found, sizeof found), 0);
  EXPECT_STREQ(found, "test.nsf");
  TIMEDATE other{{1, 1}};
  EXPECT_EQ(NSFDbLocateByReplicaID(db, &other, found, sizeof found), nerr::ReplicaNotFound);
  NSFDbClose(db);

  // A file of another kind is no database.
  std::ofstream(world.Data() + "/text.nsf") << "not a database";
  EXPECT_EQ(NSFDbOpen("text.nsf", &db), nerr::NotADatabase);
}

TEST(NotesApiRoundTrip, FoldersOpenAsDirectoryHandles) {
  TNotesTestWorld world(World());
  DBHANDLE dir;
  ASSERT_EQ(NSFDbOpen("", &dir), 0);  // the data directory
  uint32_t options;
  EXPECT_EQ(NSFDbGetOptions(dir, &options), nerr::NotADatabase);
  NOTEHANDLE note;
  EXPECT_EQ(NSFNoteCreate(dir, &note), nerr::NotADatabase);
  TIMEDATE replica{{0x44556677, 0x00112233}};
  char found[256];
  ASSERT_EQ(NSFDbLocateByReplicaID(dir, &replica, found, sizeof found), 0);
  EXPECT_STREQ(found, "test.nsf");
  NSFDbClose(dir);
  // The data directory as the client code builds it, with a trailing backslash; a database below
  // it by its absolute path.
  std::string data = NotesWorld::DataDirectory();
  ASSERT_EQ(NSFDbOpen((data.substr(0, data.size() - 1) + "\\").c_str(), &dir), 0);
  NSFDbClose(dir);
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen((data + "test.nsf").c_str(), &db), 0);
  NSFDbClose(db);
  ASSERT_EQ(NSFDbOpen("Srv/Acme!!", &dir), 0);  // a server's root
  char canonical[256];
  ASSERT_EQ(NSFDbPathGet(dir, canonical, sizeof canonical, nullptr, 0), 0);
  EXPECT_STREQ(canonical, "CN=Srv/O=Acme!!");
  NSFDbClose(dir);
}

TEST(NotesApiRoundTrip, PathsLeavingTheDataFolderAreRefused) {
  TNotesTestWorld world(World());
  std::string data = NotesWorld::DataDirectory();
  std::string srv = world.Dir() + "/srv";
  std::error_code ec;
  // Links: one inside a server's folder to the local data folder, one inside the data folder to
  // a database beside it (allowed), one to a folder outside.
  fs::create_symlink(data + "test.nsf", srv + "/elsewhere.nsf", ec);
  ASSERT_FALSE(ec);
  fs::create_symlink(data + "test.nsf", data + "alias.nsf", ec);
  ASSERT_FALSE(ec);
  fs::create_symlink(srv + "/apps", data + "linked", ec);
  ASSERT_FALSE(ec);
  fs::create_directory(data + "sub", ec);
  struct Case {
    std::string path;
    STATUS status;
  } cases[] = {
      {"../srv/apps/orders.nsf", nerr::BadPath},
      {"..\\srv\\apps\\orders.nsf", nerr::BadPath},
      {"sub/../../srv/apps/orders.nsf", nerr::BadPath},
      {srv + "/apps/orders.nsf", nerr::BadPath},
      {"Srv/Acme!!elsewhere.nsf", nerr::BadPath},
      {"linked/orders.nsf", nerr::BadPath},
      {"linked", nerr::BadPath},
      {"alias.nsf", 0},
      {"sub/../test.nsf", 0},
      {"./test.nsf", 0},
      {data + "test.nsf", 0},
      {"Srv/Acme!!apps/orders.nsf", 0},
  };
  for (const auto& c : cases) {
    DBHANDLE db = 99;
    EXPECT_EQ(NSFDbOpen(c.path.c_str(), &db), c.status) << c.path;
    if (!c.status) NSFDbClose(db);
    else EXPECT_EQ(db, 0u) << c.path;
  }
}
