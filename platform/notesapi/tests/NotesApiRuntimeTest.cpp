// Status texts, character sets, notes.ini, paths, memory objects, lists, ID tables and times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "NotesApi.h"
#include "NotesApiInternal.h"
#include "NotesTestWorld.h"
#include "NotesWorld.h"
#include "RtlStrings.h"

using namespace dozo;
using dozo::test::StatusText;
using dozo::test::TNotesTestWorld;

TEST(NotesApiRuntime, EveryStatusHasItsText) {
  const STATUS tested[] = {0x0103, 0x0225, 0x023C, 0x0246, 0x0404, 0x0807, 0x0F02, 0x0F09, 0x0F22, 0x1C63, 0x1C77, 0x9728};
  const STATUS own[] = {nerr::ThreadNotInit, nerr::NotInitialized, nerr::IniNotFound, nerr::BadConfig,
                        nerr::InvalidHandle, nerr::ItemNotFound, nerr::InvalidNoteID, nerr::BufferTooSmall,
                        nerr::BadArgument, nerr::NotADatabase, nerr::DatabaseIO, nerr::HandlesExhausted,
                        nerr::BadPath, nerr::BadValue, nerr::NoMoreEntries, nerr::FileIO,
                        nerr::NotAnAttachment, nerr::BadTime, nerr::BadName, nerr::ReplicaNotFound,
                        nerr::NoteNotSaved};
  for (STATUS s : tested) EXPECT_FALSE(StatusText(ErrorNumber(s)).empty()) << std::hex << s;
  for (STATUS s : own) {
    EXPECT_FALSE(StatusText(s).empty()) << std::hex << s;
    for (STATUS t : tested) EXPECT_NE(ErrorNumber(s), ErrorNumber(t));
    EXPECT_EQ(ErrorNumber(s), s);  // fits the 14-bit error number
  }
  EXPECT_EQ(StatusText(0x0103), "File does not exist");
  EXPECT_EQ(StatusText(0x9728), StatusText(0x1728));
  char buf[8];
  EXPECT_EQ(OSLoadString(0, 0x0103, buf, sizeof buf), 7u);  // cut, with room for the NUL
  EXPECT_STREQ(buf, "File do");
  EXPECT_EQ(OSLoadString(0, 0x1234, buf, sizeof buf), 0u);
  EXPECT_STREQ(buf, "");
}

TEST(NotesApiRuntime, TranslateModes) {
  TNotesTestWorld world(nlohmann::ordered_json::object());
  SetAnsiCodePage(1252);
  const std::string utf8 = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC";  // Grüße €
  char out[64];
  uint16_t n = OSTranslate(xlate::OwnToNative, utf8.data(), uint16_t(utf8.size()), out, sizeof out);
  EXPECT_EQ(std::string(out, n), "Gr\xFC\xDF" "e \x80");
  char back[64];
  uint16_t m = OSTranslate(xlate::NativeToOwn, out, n, back, sizeof back);
  EXPECT_EQ(std::string(back, m), utf8);
  char wide[64];
  uint16_t w = OSTranslate(xlate::OwnToUnicode, utf8.data(), uint16_t(utf8.size()), wide, sizeof wide);
  EXPECT_EQ(w, 14u);
  m = OSTranslate(xlate::UnicodeToOwn, wide, w, back, sizeof back);
  EXPECT_EQ(std::string(back, m), utf8);
  // Short buffers never cut a character.
  EXPECT_EQ(OSTranslate(xlate::NativeToOwn, out, n, back, 3), 2u);
  EXPECT_EQ(OSTranslate(xlate::OwnToUnicode, "\xF0\x9F\x98\x80", 4, wide, 2), 0u);  // surrogate pair needs 4
  // A 65,000-byte text (the largest item piece) fits one call also as UTF-16.
  std::string big(65000, 'a');
  std::vector<char> big16(2 * big.size());
  EXPECT_EQ(OSTranslate(xlate::OwnToUnicode, big.data(), uint32_t(big.size()), big16.data(), uint32_t(big16.size())),
            130000u);
}

TEST(NotesApiRuntime, IniValuesAndPaths) {
  TNotesTestWorld world(nlohmann::ordered_json{{"ini", {{"MailFile", "mail\\ann.nsf"}, {"EDITIMP1", "Microsoft RTF,0,_IRTF,,.RTF"}}}});
  char buf[256];
  ASSERT_TRUE(OSGetEnvironmentString("mailfile", buf, sizeof buf));
  EXPECT_STREQ(buf, "mail\\ann.nsf");
  ASSERT_TRUE(OSGetEnvironmentString("EDITIMP1", buf, sizeof buf));
  EXPECT_STREQ(buf, "Microsoft RTF,0,_IRTF,,.RTF");
  EXPECT_FALSE(OSGetEnvironmentString("MailServer", buf, sizeof buf));
  EXPECT_STREQ(buf, "");
  ASSERT_TRUE(OSGetEnvironmentString("Directory", buf, sizeof buf));
  EXPECT_EQ(std::string(buf), world.Dir() + "/data");
  EXPECT_EQ(NotesWorld::DataDirectory(), world.Dir() + "/data/");
  ASSERT_EQ(OSPathNetConstruct(nullptr, "Srv/Acme", "a\\b.nsf", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "Srv/Acme!!a\\b.nsf");
  ASSERT_EQ(OSPathNetConstruct(nullptr, "", "b.nsf", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "b.nsf");
  EXPECT_EQ(OSPathNetConstruct(nullptr, "Srv", "b.nsf", buf, 5), nerr::BufferTooSmall);
}

TEST(NotesApiRuntime, DatabaseOpensAndClosesAreCounted) {
  TNotesTestWorld world(nlohmann::ordered_json{{"databases", nlohmann::ordered_json::array({{{"path", "c.nsf"}}})}});
  const uint64_t opens = NotesWorld::DbOpenCount(), closes = NotesWorld::DbCloseCount();
  DBHANDLE db = 0;
  ASSERT_EQ(NSFDbOpen("c.nsf", &db), 0);
  DBHANDLE missing = 0;
  EXPECT_NE(NSFDbOpen("missing.nsf", &missing), 0);  // a failed open is not counted
  EXPECT_EQ(NotesWorld::DbOpenCount(), opens + 1);
  DBHANDLE again = 0;
  ASSERT_EQ(NSFDbOpen("c.nsf", &again), 0);
  EXPECT_EQ(NSFDbClose(again), 0);
  EXPECT_NE(NSFDbClose(again), 0);  // nor a close of a closed handle
  EXPECT_EQ(NotesWorld::DbOpenCount(), opens + 2);
  EXPECT_EQ(NotesWorld::DbCloseCount(), closes + 1);
  EXPECT_EQ(NSFDbClose(db), 0);
  EXPECT_EQ(NotesWorld::DbCloseCount(), closes + 2);
}

TEST(NotesApiRuntime, MissingIniFailsInit) {
  dozo::test::TTempDir dir;
  NotesWorld::SetProgramDirectory(dir.Path());
  EXPECT_EQ(NotesInit(), nerr::IniNotFound);
  std::ofstream(dir.Path() + "/notes.ini") << "[Notes]\nDirectory=d\n";
  std::ofstream(dir.Path() + "/notes-world.json") << "{ not json";
  EXPECT_EQ(NotesWorld::Reload(), nerr::BadConfig);
  std::ofstream(dir.Path() + "/notes-world.json") << "{}";
  EXPECT_EQ(NotesWorld::Reload(), 0);
  EXPECT_EQ(NotesInit(), 0);
}

TEST(NotesApiRuntime, MemoryListsAndIdTables) {
  TNotesTestWorld world(nlohmann::ordered_json::object());
  size_t before = NotesWorld::LiveHandleCount();
  DHANDLE mem;
  ASSERT_EQ(OSMemAlloc(0, 16, &mem), 0);
  EXPECT_EQ(NotesWorld::LiveHandleCount(), before + 1);
  ASSERT_NE(OSLockObject(mem), nullptr);
  EXPECT_TRUE(OSUnlockObject(mem));
  ASSERT_EQ(OSMemFree(mem), 0);
  EXPECT_EQ(OSMemFree(mem), nerr::InvalidHandle);
  EXPECT_EQ(OSLockObject(mem), nullptr);

  // A list with a type word in front, entries inserted out of order.
  DHANDLE list;
  uint16_t size;
  ASSERT_EQ(ListAllocate(0, 100, true, &list, nullptr, &size), 0);
  EXPECT_EQ(size, 4u);
  ASSERT_EQ(ListAddEntry(list, true, &size, 0, "b", 1), 0);
  ASSERT_EQ(ListAddEntry(list, true, &size, 0, "a", 1), 0);
  ASSERT_EQ(ListAddEntry(list, true, &size, 2, "cc", 2), 0);
  EXPECT_EQ(ListAddEntry(list, true, &size, 9, "x", 1), nerr::NoMoreEntries);
  EXPECT_EQ(size, 2u + 2 + 3 * 2 + 4);
  auto* p = static_cast<uint8_t*>(OSLockObject(list));
  EXPECT_EQ(p[0] | (p[1] << 8), ntype::TextList);
  EXPECT_EQ(ListGetNumEntries(p, true), 3u);
  const char* t;
  uint16_t len;
  std::string joined;
  for (uint16_t i = 0; i < 3; ++i) {
    ASSERT_EQ(ListGetText(p, true, i, &t, &len), 0);
    joined += std::string(t, len) + "|";
  }
  EXPECT_EQ(joined, "a|b|cc|");
  OSUnlockObject(list);
  OSMemFree(list);

  DHANDLE table;
  ASSERT_EQ(IDCreateTable(4, &table), 0);
  bool inserted;
  for (NOTEID id : {0x10Cu, 0x104u, 0x108u, 0x104u}) ASSERT_EQ(IDInsert(table, id, &inserted), 0);
  EXPECT_FALSE(inserted);
  EXPECT_EQ(IDEntries(table), 3u);
  EXPECT_TRUE(IDIsPresent(table, 0x108));
  std::vector<NOTEID> scanned;
  NOTEID id;
  for (bool first = true; IDScan(table, first, &id); first = false) scanned.push_back(id);
  EXPECT_EQ(scanned, (std::vector<NOTEID>{0x104, 0x108, 0x10C}));
  EXPECT_FALSE(IDScan(table, false, &id));
  ASSERT_EQ(IDDestroyTable(table), 0);
  EXPECT_EQ(IDDestroyTable(table), nerr::InvalidHandle);
  EXPECT_EQ(NotesWorld::LiveHandleCount(), before);
}

TEST(NotesApiRuntime, SummaryBufferLookupAndStructureSizes) {
  // Item table: total length, count, per item name length and value length, then names and values.
  std::vector<uint8_t> buf;
  auto u16 = [&](uint16_t x) {
    buf.push_back(uint8_t(x));
    buf.push_back(uint8_t(x >> 8));
  };
  u16(0);
  u16(2);
  u16(6);
  u16(2 + 3);
  u16(5);
  u16(2 + 8);
  for (char c : std::string("$TITLE")) buf.push_back(uint8_t(c));
  u16(ntype::Text);
  for (char c : std::string("abc")) buf.push_back(uint8_t(c));
  for (char c : std::string("Count")) buf.push_back(uint8_t(c));
  u16(ntype::Number);
  double d = 7;
  buf.insert(buf.end(), reinterpret_cast<uint8_t*>(&d), reinterpret_cast<uint8_t*>(&d) + 8);
  uint16_t total = uint16_t(buf.size());
  std::memcpy(buf.data(), &total, 2);
  const uint8_t* value;
  uint16_t length, type;
  ASSERT_TRUE(NSFLocateSummaryValue(buf.data(), "$title", &value, &length, &type));
  EXPECT_EQ(type, ntype::Text);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(value), length), "abc");
  ASSERT_TRUE(NSFLocateSummaryValue(buf.data(), "Count", &value, &length, &type));
  EXPECT_EQ(length, 8u);
  EXPECT_FALSE(NSFLocateSummaryValue(buf.data(), "Missing", &value, &length, &type));
  buf[0] = 10;  // a total length that cuts the table: nothing is read past it
  EXPECT_FALSE(NSFLocateSummaryValue(buf.data(), "Count", &value, &length, &type));

  EXPECT_EQ(ODSLength(ods::NoteId), 4u);
  EXPECT_EQ(ODSLength(ods::DbReplicaInfo), sizeof(DBREPLICAINFO));
  EXPECT_EQ(ODSLength(ods::OriginatorId), sizeof(ORIGINATORID));
  EXPECT_EQ(ODSLength(ods::FileObject), fileobj::NameOffset);
  EXPECT_EQ(ODSLength(ods::CDPabDefinition), 70u);
  EXPECT_EQ(ODSLength(ods::CDText), 8u);
  EXPECT_EQ(ODSLength(9999), 0u);
}

TEST(NotesApiRuntime, TimesWithWildcardsAndFixedZones) {
  dozo::test::TZoneScope zone("Europe/Berlin");
  TNotesTestWorld world(nlohmann::ordered_json::object());
  int32_t z, dst;
  OSCurrentTimeZone(&z, &dst);
  EXPECT_EQ(z, 60);
  EXPECT_EQ(dst, 1);
  struct Case { int y, mo, d, h, mi; int zone, dst; int64_t unix; } cases[] = {
      {2024, 1, 15, 12, 0, 60, 1, 1705316400},    // winter, machine rules
      {2024, 7, 15, 12, 0, 60, 1, 1721037600},    // summer, machine rules
      {2024, 7, 15, 12, 0, 60, 0, 1721041200},    // the same zone without daylight time
      {2024, 7, 15, 12, 0, -300, 0, 1721062800},  // a fixed zone west of GMT
      {2024, 10, 27, 4, 0, 60, 1, 1729998000},    // after the autumn change
  };
  for (const auto& c : cases) {
    TIME t{};
    t.year = c.y;
    t.month = c.mo;
    t.day = c.d;
    t.hour = c.h;
    t.minute = c.mi;
    t.zone = c.zone;
    t.dst = c.dst;
    ASSERT_EQ(TimeLocalToGM(&t), 0);
    EXPECT_EQ(TimeDateToUnix(t.GM), c.unix) << c.mo << "/" << c.d << " zone " << c.zone << " dst " << c.dst;
    TIME back{};
    back.GM = t.GM;
    back.zone = c.zone;
    back.dst = c.dst;
    ASSERT_EQ(TimeGMToLocalZone(&back), 0);
    EXPECT_EQ(back.hour, c.h);
    EXPECT_EQ(back.day, c.d);
  }
  // A date alone keeps its local day; a time alone stays local.
  TIME date{};
  date.year = 2024;
  date.month = 2;
  date.day = 29;
  date.hour = date.minute = date.second = date.hundredth = -1;
  ASSERT_EQ(TimeLocalToGM(&date), 0);
  EXPECT_TRUE(TimeDateIsWildTime(date.GM));
  TIME r{};
  r.GM = date.GM;
  ASSERT_EQ(TimeGMToLocal(&r), 0);
  EXPECT_EQ(r.day, 29);
  EXPECT_EQ(r.hour, -1);
  EXPECT_EQ(r.weekday, 5);  // a Thursday
  TIME clock{};
  clock.year = clock.month = clock.day = -1;
  clock.hour = 23;
  clock.minute = 30;
  ASSERT_EQ(TimeLocalToGM(&clock), 0);
  EXPECT_TRUE(TimeDateIsWildDate(clock.GM));
  r = TIME{};
  r.GM = clock.GM;
  ASSERT_EQ(TimeGMToLocal(&r), 0);
  EXPECT_EQ(r.year, -1);
  EXPECT_EQ(r.hour, 23);
  EXPECT_EQ(r.minute, 30);
  // Out-of-range fields are refused.
  TIME bad{};
  bad.year = 2023;
  bad.month = 2;
  bad.day = 29;
  EXPECT_EQ(TimeLocalToGM(&bad), nerr::BadTime);
  // Values compare in time order.
  EXPECT_LT(TimeDateCompare(TimeDateFromUnix(-86400), TimeDateFromUnix(0)), 0);
  EXPECT_EQ(TimeDateToUnix(TimeDateFromUnix(-1)), -1);
  // The clock is a service.
  NotesWorld::SetClock([] { return int64_t(1700000000) * 100 + 42; });
  TIMEDATE now;
  OSCurrentTIMEDATE(&now);
  EXPECT_EQ(TimeDateToUnix(now), 1700000000);
  EXPECT_EQ(now.Innards[0] % 100, 42u);
  NotesWorld::SetClock(nullptr);
}

TEST(NotesApiRuntime, CollectionHandlesFitSixteenBits) {
  TNotesTestWorld world(nlohmann::ordered_json::object());
  size_t before = NotesWorld::LiveHandleCount();
  std::vector<uint32_t> small, large;
  for (int i = 0; i < 300; ++i) {
    uint32_t h;
    ASSERT_EQ(nsf::AddHandle(std::make_shared<nsf::HandleObject>(), true, &h), 0);
    EXPECT_GT(h, 0u);
    EXPECT_LE(h, 0xFFFFu);
    small.push_back(h);
    ASSERT_EQ(nsf::AddHandle(std::make_shared<nsf::HandleObject>(), false, &h), 0);
    EXPECT_GT(h, 0xFFFFu);
    large.push_back(h);
  }
  std::sort(small.begin(), small.end());
  EXPECT_EQ(std::unique(small.begin(), small.end()), small.end());
  for (uint32_t h : small) EXPECT_TRUE(nsf::RemoveHandle(h));
  for (uint32_t h : large) EXPECT_TRUE(nsf::RemoveHandle(h));
  EXPECT_EQ(NotesWorld::LiveHandleCount(), before);
}
