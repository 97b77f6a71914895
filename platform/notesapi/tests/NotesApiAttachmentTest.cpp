// Attachments streamed between files and the store: large files keep memory flat, bytes survive
// attach, update, reopen and extract, and attachments never saved leave nothing behind.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include <sqlite3.h>

#include "NotesApi.h"
#include "NotesTestWorld.h"
#include "NotesWorld.h"

using namespace dozo;
using dozo::test::TNotesTestWorld;
using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {
constexpr size_t kBlock = 1 << 20;

// Byte i of the pattern files: not periodic in any block size the store uses.
uint8_t PatternByte(uint64_t i) { return uint8_t((i * 2654435761u) >> 13); }

void WritePattern(const std::string& path, uint64_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> block(kBlock);
  for (uint64_t done = 0; done < size;) {
    size_t n = size_t(std::min<uint64_t>(kBlock, size - done));
    for (size_t i = 0; i < n; ++i) block[i] = PatternByte(done + i);
    ASSERT_EQ(std::fwrite(block.data(), 1, n, f), n);
    done += n;
  }
  std::fclose(f);
}

// Whether the file holds exactly the pattern of that size.
bool HoldsPattern(const std::string& path, uint64_t size) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> block(kBlock);
  uint64_t done = 0;
  bool same = true;
  while (same) {
    size_t n = std::fread(block.data(), 1, kBlock, f);
    if (n == 0) break;
    for (size_t i = 0; i < n && same; ++i) same = block[i] == PatternByte(done + i);
    done += n;
  }
  std::fclose(f);
  return same && done == size;
}

double PeakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

int64_t ObjectCount(const std::string& file) {
  sqlite3* db = nullptr;
  int64_t n = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM objects", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return n;
}

BLOCKID FirstAttachment(NOTEHANDLE note, uint32_t* size = nullptr) {
  BLOCKID b{};
  EXPECT_TRUE(MailGetMessageAttachmentInfo(note, 0, &b, nullptr, 0, size, nullptr, nullptr, nullptr));
  return b;
}
}  // namespace

TEST(NotesApiAttachment, ALargeFileStreamsThroughWithFlatMemory) {
  TNotesTestWorld world(json{{"databases", json::array({{{"path", "a.nsf"}}})}});
  const uint64_t size = 48ull << 20;
  std::string source = world.Dir() + "/big.bin";
  WritePattern(source, size);
  double before = PeakMegabytes();
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("a.nsf", &db), 0);
  NOTEHANDLE note;
  ASSERT_EQ(NSFNoteCreate(db, &note), 0);
  ASSERT_EQ(NSFNoteAttachFile(note, "$FILE", 5, source.c_str(), "big.bin", 1), 0);
  // Extracted before the note is saved, then after.
  std::string early = world.Dir() + "/early.bin";
  ASSERT_EQ(NSFNoteExtractFile(note, FirstAttachment(note), early.c_str(), nullptr), 0);
  ASSERT_EQ(NSFNoteUpdate(note, 0), 0);
  NOTEID id;
  ASSERT_EQ(NSFNoteGetInfo(note, noteinfo::Id, &id), 0);
  double one = 1;
  ASSERT_EQ(NSFItemSetNumber(note, "Count", &one), 0);
  ASSERT_EQ(NSFNoteUpdate(note, 0), 0);  // an update that keeps the attachment
  ASSERT_EQ(NSFNoteClose(note), 0);
  ASSERT_EQ(NSFNoteOpen(db, id, 0, &note), 0);
  uint32_t stored = 0;
  BLOCKID item = FirstAttachment(note, &stored);
  EXPECT_EQ(stored, size);
  std::string late = world.Dir() + "/late.bin";
  ASSERT_EQ(NSFNoteExtractFile(note, item, late.c_str(), nullptr), 0);
  NSFNoteClose(note);
  NSFDbClose(db);
  double growth = PeakMegabytes() - before;
  EXPECT_TRUE(HoldsPattern(early, size));
  EXPECT_TRUE(HoldsPattern(late, size));
  // Far below the file's 48 MB: the bytes never sit in memory whole.
  EXPECT_LT(growth, 16.0) << "peak grew by " << growth << " MB";
}

TEST(NotesApiAttachment, UnsavedAttachmentsLeaveNothingBehind) {
  TNotesTestWorld world(json{{"databases", json::array({{{"path", "a.nsf"}}})}});
  std::string source = world.Dir() + "/small.bin";
  WritePattern(source, 100000);
  std::string file = world.Data() + "/a.nsf";
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("a.nsf", &db), 0);
  NOTEHANDLE note;
  ASSERT_EQ(NSFNoteCreate(db, &note), 0);
  ASSERT_EQ(NSFNoteAttachFile(note, "$FILE", 5, source.c_str(), "one.bin", 1), 0);
  ASSERT_EQ(NSFNoteAttachFile(note, "$FILE", 5, source.c_str(), "two.bin", 1), 0);
  EXPECT_EQ(ObjectCount(file), 2);
  // Detached before the update: gone at once.
  ASSERT_EQ(NSFNoteDetachFile(note, FirstAttachment(note)), 0);
  EXPECT_EQ(ObjectCount(file), 1);
  // Closed without an update: gone with the note.
  ASSERT_EQ(NSFNoteClose(note), 0);
  EXPECT_EQ(ObjectCount(file), 0);
  // Saved, then detached and saved: gone with the second update; the source stays as it was.
  ASSERT_EQ(NSFNoteCreate(db, &note), 0);
  ASSERT_EQ(NSFNoteAttachFile(note, "$FILE", 5, source.c_str(), "three.bin", 1), 0);
  ASSERT_EQ(NSFNoteUpdate(note, 0), 0);
  EXPECT_EQ(ObjectCount(file), 1);
  ASSERT_EQ(NSFNoteDetachFile(note, FirstAttachment(note)), 0);
  EXPECT_EQ(ObjectCount(file), 1);
  ASSERT_EQ(NSFNoteUpdate(note, 0), 0);
  EXPECT_EQ(ObjectCount(file), 0);
  NSFNoteClose(note);
  NSFDbClose(db);
  EXPECT_TRUE(HoldsPattern(source, 100000));
  // A source that cannot be read adds nothing.
  ASSERT_EQ(NSFDbOpen("a.nsf", &db), 0);
  ASSERT_EQ(NSFNoteCreate(db, &note), 0);
  EXPECT_EQ(NSFNoteAttachFile(note, "$FILE", 5, (world.Dir() + "/missing.bin").c_str(), nullptr, 1), nerr::FileIO);
  EXPECT_EQ(NSFNoteAttachFile(note, "$FILE", 5, world.Dir().c_str(), nullptr, 1), nerr::FileIO);  // a folder
  EXPECT_FALSE(MailGetMessageAttachmentInfo(note, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr));
  NSFNoteClose(note);
  NSFDbClose(db);
  EXPECT_EQ(ObjectCount(file), 0);
}
