// Notes and their items beyond the round trip: deleting items, access levels, profiles, mail
// header items, modified-note tables, address books and attachment safety.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <sqlite3.h>

#include "NotesApi.h"
#include "NotesTestWorld.h"
#include "NotesValues.h"
#include "NotesWorld.h"

using namespace dozo;
using dozo::test::TNotesTestWorld;
using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {
json AclWorld() {
  return json{{"user", "Ann Lee/Acme"},
              {"ini", {{"NAMES", "pernames.nsf, names.nsf"}}},
              {"databases",
               json::array({{{"path", "editor.nsf"}, {"acl", {{"-Default-", 4}}}},
                            {{"path", "author.nsf"},
                             {"acl", {{"-Default-", 2}, {"Ann Lee/Acme", 3}}},
                             {"documents",
                              json::array({{{"items", {{"Form", "Mine"}, {"DocAuthors", {{"texts", {"Ann Lee/Acme"}}, {"flags", {"summary", "authors", "names"}}}}}}},
                                           {{"items", {{"Form", "Theirs"}, {"DocAuthors", {{"texts", {"Bob/Acme"}}, {"flags", {"authors"}}}}}}}})}},
                            {{"path", "reader.nsf"}, {"acl", {{"-Default-", 2}}}, {"documents", json::array({{{"items", {{"Form", "X"}}}}})}},
                            {{"path", "closed.nsf"}, {"acl", {{"-Default-", 0}}}},
                            {{"path", "names.nsf"}, {"title", "Address Book"}},
                            {{"path", "pernames.nsf"}, {"title", "Personal"}}})}};
}

NOTEID FirstNote(DBHANDLE db) {
  DHANDLE table;
  TIMEDATE since{{0, 0}}, until;
  if (NSFDbGetModifiedNoteTable(db, nclass::Document, since, &until, &table)) return 0;
  NOTEID id = 0;
  IDScan(table, true, &id);
  IDDestroyTable(table);
  return id;
}

std::vector<NOTEID> AllNotes(DBHANDLE db) {
  std::vector<NOTEID> ids;
  DHANDLE table;
  TIMEDATE since{{0, 0}}, until;
  if (NSFDbGetModifiedNoteTable(db, nclass::Document, since, &until, &table)) return ids;
  NOTEID id;
  for (bool first = true; IDScan(table, first, &id); first = false) ids.push_back(id);
  IDDestroyTable(table);
  return ids;
}
}  // namespace

TEST(NotesApiDocuments, AccessLevelsGovernDeleteAndUpdate) {
  TNotesTestWorld world(AclWorld());
  DBHANDLE db;
  uint16_t level;
  ASSERT_EQ(NSFDbOpen("author.nsf", &db), 0);
  ASSERT_EQ(NSFDbAccessGet(db, &level, nullptr), 0);
  EXPECT_EQ(level, acl::Author);
  auto ids = AllNotes(db);
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(NSFNoteDelete(db, ids[1], 0), nerr::NotAuthorized);  // not listed as author
  EXPECT_EQ(NSFNoteDelete(db, ids[0], 0), 0);                     // listed
  NSFDbClose(db);

  ASSERT_EQ(NSFDbOpen("reader.nsf", &db), 0);
  NOTEID id = FirstNote(db);
  NOTEHANDLE note;
  ASSERT_EQ(NSFNoteOpen(db, id, 0, &note), 0);
  EXPECT_EQ(NSFNoteUpdate(note, 0), nerr::NotAuthorized);
  NSFNoteClose(note);
  EXPECT_EQ(NSFNoteDelete(db, id, 0), nerr::NotAuthorized);
  NSFDbClose(db);

  ASSERT_EQ(NSFDbOpen("editor.nsf", &db), 0);
  ASSERT_EQ(NSFDbAccessGet(db, &level, nullptr), 0);
  EXPECT_EQ(level, acl::Editor);
  NSFDbClose(db);
  EXPECT_EQ(NSFDbOpen("closed.nsf", &db), nerr::NotAuthorized);
}

TEST(NotesApiDocuments, ItemsDeleteReplaceAndConvert) {
  TNotesTestWorld world(AclWorld());
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("editor.nsf", &db), 0);
  NOTEHANDLE note;
  ASSERT_EQ(NSFNoteCreate(db, &note), 0);
  EXPECT_EQ(NSFItemAppend(note, 0, "Bad", 3, ntype::NumberRange, "\x05\x00\x00\x00", 4), nerr::BadValue);
  EXPECT_EQ(NSFItemAppend(note, 0, "Bad", 3, ntype::TextList, "\x02\x00\x01\x00", 4), nerr::BadValue);
  auto v = nsf::EncodeText("x");
  for (int i = 0; i < 2; ++i) ASSERT_EQ(NSFItemAppend(note, 0, "Dup", 3, ntype::Text, v.data() + 2, 1), 0);
  ASSERT_EQ(NSFItemDelete(note, "dup", 3), 0);
  ASSERT_EQ(NSFItemDelete(note, "DUP", 3), 0);
  EXPECT_EQ(NSFItemDelete(note, "Dup", 3), nerr::ItemNotFound);
  double a = 1, b = 2;
  ASSERT_EQ(NSFItemSetNumber(note, "N", &a), 0);
  ASSERT_EQ(NSFItemSetNumber(note, "n", &b), 0);  // replaces, whatever the case
  double got;
  ASSERT_TRUE(NSFItemGetNumber(note, "N", &got));
  EXPECT_EQ(got, 2);
  BLOCKID item, value;
  uint32_t length;
  ASSERT_EQ(NSFItemInfo(note, "N", 1, &item, nullptr, &value, &length), 0);
  EXPECT_TRUE(NSFItemInfoNext(note, item, "N", 1, nullptr, nullptr, nullptr, nullptr) == nerr::ItemNotFound);
  char buf[64];
  EXPECT_EQ(NSFItemConvertValueToText(ntype::Number, value, length, buf, sizeof buf, 0), 1u);
  EXPECT_STREQ(buf, "2");
  char name[32];
  uint16_t nameLength, flags, type;
  ASSERT_EQ(NSFItemQuery(note, item, name, sizeof name, &nameLength, &flags, &type, nullptr, nullptr), 0);
  EXPECT_STREQ(name, "n");
  EXPECT_EQ(flags & iflag::Summary, iflag::Summary);
  EXPECT_EQ(type, ntype::Number);
  // Missing items read as neutral values.
  EXPECT_EQ(NSFItemGetText(note, "Missing", buf, sizeof buf), 0u);
  EXPECT_FALSE(NSFItemGetNumber(note, "Missing", &got));
  EXPECT_EQ(NSFItemGetTextListEntries(note, "Missing"), 0u);
  EXPECT_EQ(NSFItemInfo(note, "Missing", 7, nullptr, nullptr, nullptr, nullptr), nerr::ItemNotFound);
  // Header item 4 is the posting time.
  TIMEDATE now;
  OSCurrentTIMEDATE(&now);
  ASSERT_EQ(MailAddHeaderItem(note, mailhdr::PostedDate, &now, sizeof now), 0);
  TIMEDATE posted;
  ASSERT_TRUE(NSFItemGetTime(note, "PostedDate", &posted));
  EXPECT_EQ(TimeDateCompare(posted, now), 0);
  NSFNoteClose(note);
  NSFDbClose(db);
}

TEST(NotesApiDocuments, ProfilesModifiedTablesAndAddressBooks) {
  TNotesTestWorld world(AclWorld());
  int64_t clock = int64_t(1700000000) * 100;
  NotesWorld::SetClock([&] { return clock; });
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("editor.nsf", &db), 0);
  TIMEDATE since, until;
  OSCurrentTIMEDATE(&since);
  DHANDLE table = 7;
  EXPECT_EQ(NSFDbGetModifiedNoteTable(db, nclass::Document, since, &until, &table), nerr::NoModifiedNotes);
  EXPECT_EQ(table, 0u);
  clock += 100;
  NOTEID ids[2];
  const char* user = "CN=Ann Lee/O=Acme";
  for (auto& id : ids) {
    NOTEHANDLE note;
    ASSERT_EQ(NSFNoteCreate(db, &note), 0);
    ASSERT_EQ(NSFProfileUpdate(note, "Settings", 8, user, uint16_t(std::strlen(user))), 0);
    NSFNoteGetInfo(note, noteinfo::Id, &id);
    NSFNoteClose(note);
  }
  // One profile per name and user: the second replaced the first.
  NOTEHANDLE note;
  EXPECT_EQ(NSFNoteOpen(db, ids[0], 0, &note), nerr::NoteDeleted);
  ASSERT_EQ(NSFDbGetModifiedNoteTable(db, nclass::Document, since, &until, &table), 0);
  EXPECT_EQ(IDEntries(table), 1u);
  EXPECT_TRUE(IDIsPresent(table, ids[1]));
  IDDestroyTable(table);
  EXPECT_EQ(TimeDateToUnix(until), 1700000001);
  NSFDbClose(db);
  NotesWorld::SetClock(nullptr);

  DHANDLE books;
  uint16_t count;
  ASSERT_EQ(NAMEGetAddressBooks(nullptr, kNameBooksWithTitles, &count, &books), 0);
  EXPECT_EQ(count, 2u);
  uint32_t size;
  ASSERT_EQ(OSMemGetSize(books, &size), 0);
  auto* p = static_cast<const char*>(OSLockObject(books));
  std::vector<std::string> parts;
  for (const char* q = p; q < p + size; q += std::strlen(q) + 1) parts.emplace_back(q);
  OSUnlockObject(books);
  OSMemFree(books);
  EXPECT_EQ(parts, (std::vector<std::string>{"pernames.nsf", "Personal", "names.nsf", "Address Book"}));
}

TEST(NotesApiDocuments, ExtractNeverWritesOutsideTheNamedTarget) {
  TNotesTestWorld world(json{{"databases",
                              json::array({{{"path", "shared.nsf"},
                                            {"documents", json::array({{{"items", {{"Form", "F"}}},
                                                                        {"attachments", json::array({{{"name", "../../evil.sh"}, {"content", "rm -rf"}},
                                                                                                     {{"name", "C:\\temp\\good.txt"}, {"content", "ok"}}})}}})}}})}});
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("shared.nsf", &db), 0);
  NOTEHANDLE note;
  ASSERT_EQ(NSFNoteOpen(db, FirstNote(db), 0, &note), 0);
  BLOCKID evil, good;
  char name[256];
  ASSERT_TRUE(MailGetMessageAttachmentInfo(note, 0, &evil, name, sizeof name, nullptr, nullptr, nullptr, nullptr));
  EXPECT_STREQ(name, "../../evil.sh");
  ASSERT_TRUE(MailGetMessageAttachmentInfo(note, 1, &good, name, sizeof name, nullptr, nullptr, nullptr, nullptr));
  fs::path out = fs::path(world.Dir()) / "a" / "b";
  fs::create_directories(out);
  // Into a folder: only the last component of the stored name is used.
  ASSERT_EQ(NSFNoteExtractFile(note, evil, out.c_str(), nullptr), 0);
  EXPECT_TRUE(fs::exists(out / "evil.sh"));
  EXPECT_FALSE(fs::exists(fs::path(world.Dir()) / "evil.sh"));
  ASSERT_EQ(NSFNoteExtractFile(note, good, out.c_str(), nullptr), 0);
  EXPECT_TRUE(fs::exists(out / "good.txt"));
  // The stored name passed back as the target counts as no target: the current folder, last
  // component only.
  fs::path cwd = fs::current_path();
  fs::current_path(out);
  EXPECT_EQ(NSFNoteExtractFile(note, evil, "../../evil.sh", nullptr), 0);
  fs::current_path(cwd);
  EXPECT_FALSE(fs::exists(fs::path(world.Dir()) / "evil.sh"));
  // To a file: exactly there.
  fs::path exact = out / "named.bin";
  ASSERT_EQ(NSFNoteExtractFile(note, evil, exact.c_str(), nullptr), 0);
  std::ifstream in(exact);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "rm -rf");
  // Detach takes the attachment away for good once saved.
  ASSERT_EQ(NSFNoteDetachFile(note, evil), 0);
  ASSERT_EQ(NSFNoteUpdate(note, 0), 0);
  NOTEID id;
  NSFNoteGetInfo(note, noteinfo::Id, &id);
  NSFNoteClose(note);
  ASSERT_EQ(NSFNoteOpen(db, id, 0, &note), 0);
  ASSERT_TRUE(MailGetMessageAttachmentInfo(note, 0, nullptr, name, sizeof name, nullptr, nullptr, nullptr, nullptr));
  EXPECT_STREQ(name, "C:\\temp\\good.txt");
  EXPECT_FALSE(MailGetMessageAttachmentInfo(note, 1, nullptr, name, sizeof name, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(NSFNoteAttachFile(note, "$FILE", 5, (world.Dir() + "/none").c_str(), nullptr, 1), nerr::FileIO);
  NSFNoteClose(note);
  NSFDbClose(db);
}

TEST(NotesApiDocuments, MalformedStoredValueRefusesTheNoteAndChangesNothing) {
  TNotesTestWorld world(json{{"databases", json::array({{{"path", "odd.nsf"},
                                                          {"documents", json::array({{{"items", {{"Tags", {"a", "b"}}}}}})}}})}});
  std::string file = world.Data() + "/odd.nsf";
  sqlite3* raw;
  ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
  // A list header announcing 9 entries in a 4-byte value, as a foreign writer might leave it.
  ASSERT_EQ(sqlite3_exec(raw, "UPDATE items SET value = x'09000100' WHERE uname = 'TAGS'", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(raw);
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("odd.nsf", &db), 0);
  NOTEID id = FirstNote(db);
  NOTEHANDLE note = 0;
  EXPECT_EQ(NSFNoteOpen(db, id, 0, &note), nerr::BadValue);
  EXPECT_EQ(note, 0u);
  NSFDbClose(db);
}

TEST(NotesApiDocuments, ScanRefusesAStoredItemNameLongerThanItsLengthCanSay) {
  TNotesTestWorld world(json{{"databases", json::array({{{"path", "odd.nsf"},
                                                          {"documents", json::array({{{"items", {{"Tags", {"a", "b"}}}}}})}}})}});
  std::string file = world.Data() + "/odd.nsf";
  sqlite3* raw;
  ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
  // 70,000 bytes would come out as 4,464 through a 16-bit length.
  const std::string sql = "UPDATE items SET name = '" + std::string(70000, 'N') + "' WHERE uname = 'TAGS'";
  ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(raw);
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("odd.nsf", &db), 0);
  NOTEHANDLE note = 0;
  ASSERT_EQ(NSFNoteOpen(db, FirstNote(db), 0, &note), 0);
  int calls = 0;
  auto cb = [](uint16_t, uint16_t, const char*, uint16_t, const void*, uint32_t, void* ctx) -> STATUS {
    ++*static_cast<int*>(ctx);
    return 0;
  };
  EXPECT_EQ(NSFItemScan(note, cb, &calls), nerr::ItemNameTooLong);
  EXPECT_EQ(calls, 0);
  char text[256];
  OSLoadString(0, nerr::ItemNameTooLong, text, sizeof text);
  EXPECT_STREQ(text, "An item name in the note is too long");
  NSFNoteClose(note);
  NSFDbClose(db);
}

TEST(NotesApiDocuments, UpdatesFollowTheStoredNote) {
  TNotesTestWorld world(AclWorld());
  DBHANDLE db, other;
  ASSERT_EQ(NSFDbOpen("author.nsf", &db), 0);
  auto ids = AllNotes(db);
  ASSERT_EQ(ids.size(), 2u);
  NOTEHANDLE mine, theirs;
  ASSERT_EQ(NSFNoteOpen(db, ids[0], 0, &mine), 0);
  ASSERT_EQ(NSFNoteOpen(db, ids[1], 0, &theirs), 0);
  double d = 1;
  NSFItemSetNumber(mine, "Edited", &d);
  EXPECT_EQ(NSFNoteUpdate(mine, 0), 0);
  // Adding oneself to the authors of someone else's note does not make the save allowed.
  auto authors = nsf::EncodeTextList({"CN=Ann Lee/O=Acme"});
  ASSERT_EQ(NSFItemAppend(theirs, iflag::ReadWriters, "MoreAuthors", 11, ntype::TextList, authors.data() + 2,
                          uint32_t(authors.size() - 2)), 0);
  EXPECT_EQ(NSFNoteUpdate(theirs, 0), nerr::NotAuthorized);
  NSFNoteClose(theirs);
  // A note deleted through another handle is not brought back by a later save.
  ASSERT_EQ(NSFDbOpen("author.nsf", &other), 0);
  ASSERT_EQ(NSFNoteDelete(other, ids[0], 0), 0);
  EXPECT_EQ(NSFNoteUpdate(mine, 0), nerr::NoteDeleted);
  NSFNoteClose(mine);
  NSFDbClose(other);
  NSFDbClose(db);
}
