// Runtime start, the status check and its message frame, text conversions, paths, IDs, times.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "Class_LotusNotes.h"
#include "NotesTestWorld.h"
#include "NotesWorld.h"
#include "RtlDateTime.h"
#include "Util_LnApiErr.h"

using namespace dozo;
using dozo::test::TNotesTestWorld;
using dozo::test::TZoneScope;
using json = nlohmann::ordered_json;

namespace {
// The exception CheckNotesStatus raises for a status (fails the test when none).
ELotusNotes Raised(uint32_t status) {
  try {
    CheckNotesStatus(status);
  } catch (const ELotusNotes& e) {
    return e;
  }
  ADD_FAILURE() << "no exception for " << std::hex << status;
  return ELotusNotes(0, "none");
}

class NotesRuntime : public ::testing::Test {
 protected:
  void SetUp() override { SetAnsiCodePage(1252); }
  TNotesTestWorld world_{json::object()};
};
}  // namespace

TEST_F(NotesRuntime, StatusCheckMessageFrame) {
  struct Case {
    uint32_t status;
    int32_t code;
    const char* message;
  };
  const Case cases[] = {
      {0x0103, 0x0103, "Error $0103:File does not exist"},
      {0x8000, 0x0000, "Error $0000:General Notes Error"},  // flag bits alone: number 0
      {0x9728, 0x1728, "Error $1728:Operation cancelled by the user"},
      {0x1234, 0x1234, "Error $1234:General Notes Error"},  // a number without a text
      {0x4F22, 0x0F22, "Error $0F22:No documents found"},
      {0x3E20, 0x3E20, "Error $3E20:Formula syntax error"},
  };
  for (const Case& c : cases) {
    ELotusNotes e = Raised(c.status);
    EXPECT_EQ(e.Code(), c.code) << c.message;
    EXPECT_EQ(std::string(e.what()), c.message);
    EXPECT_STREQ(e.ClassName(), "ELotusNotes");
  }
  EXPECT_NO_THROW(CheckNotesStatus(0));
  EXPECT_NO_THROW(CheckNotesStatus(0x70000));  // only the low 16 bits count
}

TEST_F(NotesRuntime, InitializationFailureCarriesTheRawStatus) {
  dozo::test::TTempDir empty;  // no notes.ini
  NotesWorld::SetProgramDirectory(empty.Path());
  try {
    InitNotes();
    ADD_FAILURE() << "InitNotes succeeded without notes.ini";
  } catch (const ELotusNotes& e) {
    EXPECT_EQ(e.Code(), nerr::IniNotFound);
    EXPECT_EQ(std::string(e.what()), "Initialization error");
  }
  NotesWorld::SetProgramDirectory(world_.Dir());
  EXPECT_NO_THROW(InitNotes());
  EXPECT_NO_THROW(InitNotes());  // any number of times
}

TEST_F(NotesRuntime, CompileErrorMessageFrame) {
  ELotusNotes caught = Raised(nerr::FormulaSyntax);
  ELnFormulaCompile e(caught, nerr::FormulaArguments, 7, 3);
  EXPECT_EQ(std::string(e.what()),
            "Error $3E20:Formula syntax error: Wrong number of arguments for @function (at 7:3)");
  EXPECT_EQ(e.Code(), int32_t(nerr::FormulaSyntax));
  EXPECT_EQ(e.CompileError(), nerr::FormulaArguments);
  EXPECT_EQ(e.CompileErrorText(), "Wrong number of arguments for @function");
  EXPECT_EQ(e.ErrorOffset(), 7);
  EXPECT_EQ(e.ErrorLength(), 3);
  EXPECT_STREQ(e.ClassName(), "ELnFormulaCompile");
  const ELotusNotes& base = e;
  EXPECT_EQ(base.Code(), int32_t(nerr::FormulaSyntax));
  EXPECT_STREQ(ELnUserCancel(-1, "x").ClassName(), "ELnUserCancel");
  EXPECT_STREQ(ELnInvalidFolder(0, "x").ClassName(), "ELnInvalidFolder");
}

TEST_F(NotesRuntime, TextConversionsRoundTrip) {
  const WideString wide = u"Gr\u00FC\u00DFe \u20AC \u65E5\u672C \U0001F600 end";
  const std::string utf8 = WideToUtf8(wide);  // the stand-in's own character set
  EXPECT_EQ(WideToLMBCS(wide), utf8);
  EXPECT_EQ(LMBCSToWide(utf8), wide);
  EXPECT_EQ(LMBCSBufToWide(utf8.data(), 2), u"Gr");
  // Native is the ANSI code page: what 1252 cannot hold becomes '?'.
  EXPECT_EQ(LMBCSToNative(utf8), "Gr\xFC\xDF" "e \x80 ?? ?? end");
  EXPECT_EQ(NativeToLMBCS("Gr\xFC\xDF" "e \x80"), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
  EXPECT_EQ(LMBCSBufToNative("abc", 2), "ab");
  // Results end at the first NUL of the translated text.
  const std::string withNul("ab\0cd", 5);
  EXPECT_EQ(LMBCSToNative(withNul), "ab");
  EXPECT_EQ(LMBCSToWide(withNul), u"ab");
  EXPECT_EQ(NativeToLMBCS(withNul), "ab");
  EXPECT_EQ(WideToLMBCS(std::u16string_view(u"ab\0cd", 5)), "ab");
  // Empty in, empty out.
  EXPECT_EQ(WideToLMBCS(u""), "");
  EXPECT_EQ(LMBCSToWide(""), u"");
  EXPECT_EQ(LMBCSBufToNative(nullptr, 4), "");
}

TEST_F(NotesRuntime, LongWideTextIsTranslatedInPiecesWithoutGaps) {
  // 50,000 characters: pieces of 21845, 21845 and 6310, distinct per position.
  WideString wide;
  for (int i = 0; i < 50000; ++i) wide += char16_t(i % 2 ? u'\u00E9' : u'a' + i % 26);
  EXPECT_EQ(WideToLMBCS(wide), WideToUtf8(wide));
  EXPECT_EQ(LMBCSToWide(WideToLMBCS(wide)), wide);
  // A surrogate pair across the first piece boundary stays one character.
  WideString seam = wide;
  seam[kWidePiece - 1] = 0xD83D;
  seam[kWidePiece] = 0xDE00;
  const std::string lmbcs = WideToLMBCS(seam);
  EXPECT_EQ(lmbcs, WideToUtf8(seam));
  EXPECT_EQ(lmbcs.find("\xEF\xBF\xBD"), std::string::npos);  // no replacement character
  EXPECT_EQ(LMBCSToWide(lmbcs), seam);
}

TEST_F(NotesRuntime, NetPathAndDataDirectory) {
  EXPECT_EQ(NetPath(u"Srv/Acme", u"a\\b.nsf"), u"Srv/Acme!!a\\b.nsf");
  EXPECT_EQ(NetPath(u"", u"mail\\\u00E4nn.nsf"), u"mail\\\u00E4nn.nsf");
  try {
    NetPath(u"Srv", WideString(1100, u'x'));  // longer than the 1024-byte buffer
    ADD_FAILURE() << "no exception";
  } catch (const ELotusNotes& e) {
    EXPECT_EQ(e.Code(), nerr::BufferTooSmall);
    EXPECT_NE(std::string(e.what()).find("$3E08:"), std::string::npos);
  }
  EXPECT_EQ(NotesDataDirectory(), world_.Dir() + "/data/");
}

TEST_F(NotesRuntime, DataDirectoryAbsentOrWithDelimiter) {
  dozo::test::TTempDir dir;
  auto withIni = [&](const std::string& ini) {
    std::ofstream(dir.Path() + "/notes.ini") << ini;
    NotesWorld::SetProgramDirectory(dir.Path());
    InitNotes();
  };
  withIni("[Notes]\nKeyFileName=user.id\n");
  EXPECT_EQ(NotesDataDirectory(), "");
  withIni("[Notes]\nDirectory=C:\\Notes\\Data\n");
  EXPECT_EQ(NotesDataDirectory(), "C:\\Notes\\Data\\");
  withIni("[Notes]\nDirectory=/srv/data/\n");
  EXPECT_EQ(NotesDataDirectory(), "/srv/data/");
  NotesWorld::SetProgramDirectory(world_.Dir());
  InitNotes();
}

TEST_F(NotesRuntime, UNIDToTextBothForms) {
  UNID u{};
  u.File.Innards[0] = 1;
  u.File.Innards[1] = 2;
  u.Note.Innards[0] = 3;
  u.Note.Innards[1] = 4;
  EXPECT_EQ(UNIDToText(u, false), "00000002000000010000000400000003");
  EXPECT_EQ(UNIDToText(u, true), "00000002:00000001-00000004:00000003");
  u.File.Innards[1] = 0xABCDEF01;
  EXPECT_EQ(UNIDToText(u, true).substr(0, 9), "ABCDEF01:");
}

TEST_F(NotesRuntime, WideComparisonsAndCopy) {
  EXPECT_EQ(WideCompareStr(u"a", u"B"), -1);
  EXPECT_EQ(WideCompareText(u"a", u"B"), -1);
  EXPECT_EQ(WideCompareStr(u"b", u"a"), 1);
  EXPECT_NE(WideCompareStr(u"abc", u"ABC"), 0);
  EXPECT_EQ(WideCompareText(u"abc", u"ABC"), 0);
  EXPECT_EQ(WideCompareText(u"\u00E4", u"\u00C4"), 0);
  WideChar buf[8];
  EXPECT_EQ(WideString(WideStrLCopy(buf, u"abcdef", 3)), u"abc");
  EXPECT_EQ(WideString(WideStrLCopy(buf, u"ab\0cd", 5)), u"ab");
  EXPECT_EQ(WideString(WideStrLCopy(buf, u"xy", 7)), u"xy");
  EXPECT_EQ(WideString(WideStrLCopy(buf, nullptr, 7)), u"");
}

// Local date-times to GMT and back in two zones, on both sides of each zone's DST change.
TEST_F(NotesRuntime, TimeRoundTripsAcrossDaylightSavingChanges) {
  struct Case {
    const char* zone;
    int y, m, d, h, mi;
    int64_t gmtHourOffset;  // local - GMT in hours
  };
  const Case cases[] = {
      {"Europe/Berlin", 2024, 3, 31, 1, 30, 1}, {"Europe/Berlin", 2024, 3, 31, 3, 30, 2},
      {"Europe/Berlin", 2024, 10, 27, 4, 15, 1}, {"Europe/Berlin", 2024, 7, 1, 12, 0, 2},
      {"America/New_York", 2024, 3, 10, 1, 30, -5}, {"America/New_York", 2024, 3, 10, 3, 30, -4},
      {"America/New_York", 2024, 11, 3, 2, 30, -5}, {"America/New_York", 2024, 1, 15, 23, 59, -5},
  };
  for (const Case& c : cases) {
    TZoneScope zone(c.zone);
    const TDateTime local = EncodeDateTime(c.y, c.m, c.d, c.h, c.mi, 12, 340);
    const TIMEDATE td = DateTimeToTIMEDATE(local);
    const int64_t gmt = TimeDateToUnix(td);
    int64_t localSeconds = int64_t(std::llround((local - 25569.0) * 86400.0 * 100)) / 100;
    EXPECT_EQ(localSeconds - gmt, c.gmtHourOffset * 3600) << c.zone << " " << c.m << "/" << c.d;
    const TDateTime back = TIMEDATEToDateTime(td);
    EXPECT_NEAR(back, local, 1e-7) << c.zone << " " << c.m << "/" << c.d;  // within 10 ms
    EXPECT_EQ(MilliSecondOf(back), 340);
  }
}

TEST_F(NotesRuntime, WildcardsAndInvalidTimes) {
  TZoneScope zone("Europe/Berlin");
  // A time of day without a date: date part 0, the local time of day.
  TIMEDATE timeOnly{{(13 * 3600 + 45 * 60 + 30) * 100 + 50, kAnyDay}};
  EXPECT_NEAR(TIMEDATEToDateTime(timeOnly), EncodeTime(13, 45, 30, 500), 1e-9);
  // A date without a time: that day at midnight.
  TIMEDATE dateOnly = TimeDateFromUnix(1709164800);  // 2024-02-29 00:00 GMT
  dateOnly.Innards[0] = kAllDay;
  EXPECT_EQ(TIMEDATEToDateTime(dateOnly), EncodeDate(2024, 2, 29));
  // Both wild, or a time of day past midnight: nothing to convert.
  EXPECT_EQ(TIMEDATEToDateTime(TIMEDATE{{kAllDay, kAnyDay}}), 0);
  EXPECT_EQ(TIMEDATEToDateTime(TIMEDATE{{9000000, 2460000}}), 0);
  // A record whose fields are wild counts them as 0.
  TIME t{};
  t.GM = TIMEDATE{{kAllDay, kAnyDay}};
  OSCurrentTimeZone(&t.zone, &t.dst);
  EXPECT_EQ(TimeToDateTime(t), 0);
  // A date-time before the first representable day gives the accumulated 0, never raises.
  EXPECT_NO_THROW(DateTimeToTIMEDATE(-700000.0));
}
