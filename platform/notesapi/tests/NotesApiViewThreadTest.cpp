// Collections, formula searches and full-text searches used from several threads at once, with a
// writer saving documents meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "NotesApi.h"
#include "NotesTestWorld.h"

using namespace dozo;
using json = nlohmann::ordered_json;

namespace {
uint32_t ReadView(HCOLLECTION coll) {
  COLLECTIONPOSITION pos{};
  uint16_t signal = 0;
  uint32_t total = 0;
  do {
    DHANDLE buf = 0;
    uint32_t n = 0;
    if (NIFReadEntries(coll, &pos, nav::Next, 1, nav::Next, kReadAll, readmask::NoteId | readmask::SummaryValues, &buf,
                       nullptr, &n, &signal))
      return 0;
    if (buf) OSMemFree(buf);
    total += n;
  } while (signal & kSignalMoreToDo);
  return total;
}
}  // namespace

TEST(NotesApiViewThread, ReadersSearchersAndAWriterAtOnce) {
  dozo::test::TNotesTestWorld world(json{{"databases", json::array({{{"path", "s.nsf"}, {"stock", "sales"}, {"count", 400}, {"fulltext", true}}})}});
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("s.nsf", &db), 0);
  NOTEID viewId;
  ASSERT_EQ(NIFFindDesignNote(db, "By Region", nclass::View, &viewId), 0);
  HCOLLECTION shared;
  ASSERT_EQ(NIFOpenCollection(db, db, viewId, 0, &shared), 0);
  uint32_t expected = ReadView(shared);
  ASSERT_GT(expected, 400u);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&, t] {
      NotesInitThread();
      DBHANDLE mine;
      if (NSFDbOpen("s.nsf", &mine)) {
        ++failures;
        return;
      }
      for (int round = 0; round < 5; ++round) {
        if (ReadView(shared) != expected) ++failures;
        if (t == 0 && NIFUpdateCollection(shared)) ++failures;
        FTHANDLE search;
        FTOpenSearch(&search);
        DHANDLE results = 0;
        uint32_t hits = 0;
        if (FTSearch(mine, &search, 0, "Widget OR Gadget", 0, 0, 0, &hits, &results) || hits == 0) ++failures;
        if (results) OSMemFree(results);
        FTCloseSearch(search);
      }
      NSFDbClose(mine);
      NotesTermThread();
    });
  threads.emplace_back([&] {
    NotesInitThread();
    DBHANDLE mine;
    if (NSFDbOpen("s.nsf", &mine)) {
      ++failures;
      return;
    }
    for (int i = 0; i < 10; ++i) {
      NOTEHANDLE note;
      NSFNoteCreate(mine, &note);
      NSFItemAppend(note, iflag::Summary, "Form", 4, ntype::Text, "Memo", 4);
      NSFItemAppend(note, iflag::Summary, "Subject", 7, ntype::Text, "Widget memo", 11);
      if (NSFNoteUpdate(note, 0)) ++failures;
      NSFNoteClose(note);
    }
    NSFDbClose(mine);
    NotesTermThread();
  });
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  // Memos are not in the view: after an update it reads as before.
  ASSERT_EQ(NIFUpdateCollection(shared), 0);
  EXPECT_EQ(ReadView(shared), expected);
  NIFCloseCollection(shared);
  NSFDbClose(db);
}

TEST(NotesApiViewThread, ReopenedViewsFollowAWriterOnAnotherConnection) {
  dozo::test::TNotesTestWorld world(json{{"databases", json::array({{{"path", "s.nsf"}, {"stock", "sales"}, {"count", 200}}})}});
  DBHANDLE db;
  ASSERT_EQ(NSFDbOpen("s.nsf", &db), 0);
  NOTEID viewId;
  ASSERT_EQ(NIFFindDesignNote(db, "All", nclass::View, &viewId), 0);
  auto count = [&]() -> uint32_t {
    HCOLLECTION coll;
    if (NIFOpenCollection(db, db, viewId, 0, &coll)) return 0;
    uint32_t n = ReadView(coll);
    NIFCloseCollection(coll);
    return n;
  };
  const uint32_t base = count();
  ASSERT_GT(base, 0u);
  constexpr uint32_t kAdded = 20;
  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  // Readers reopen the view on the shared handle (and so share its cached index) while the
  // writer saves orders through its own connection: counts never go back, and never pass what
  // was committed.
  std::atomic<uint32_t> committed{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t)
    readers.emplace_back([&] {
      NotesInitThread();
      uint32_t last = base;
      while (!done) {
        uint32_t n = count();
        // The writer counts a save once it returned: one more may already show.
        uint32_t upper = base + committed.load() + 1;
        if (n < last || n > upper) ++failures;
        last = n;
      }
      NotesTermThread();
    });
  std::thread writer([&] {
    NotesInitThread();
    DBHANDLE mine;
    if (NSFDbOpen("s.nsf", &mine)) {
      ++failures;
    } else {
      for (uint32_t i = 0; i < kAdded; ++i) {
        NOTEHANDLE note;
        NSFNoteCreate(mine, &note);
        NSFItemAppend(note, iflag::Summary, "Form", 4, ntype::Text, "Order", 5);
        if (NSFNoteUpdate(note, 0)) ++failures;
        ++committed;
        NSFNoteClose(note);
      }
      NSFDbClose(mine);
    }
    NotesTermThread();
  });
  writer.join();
  done = true;
  for (auto& r : readers) r.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(count(), base + kAdded);
  NSFDbClose(db);
}
