// Time values: TIMEDATE is a Julian day number and hundredths of a second since midnight GMT.
// The machine's zone and its daylight rules come from the C library (TZ).
#include <cstdlib>
#include <ctime>
#include <string>

#include "NotesApi.h"
#include "NotesApiInternal.h"
#include "NotesWorld.h"

namespace dozo {
using namespace nsf;

namespace {
constexpr int64_t kJdnOf1970 = 2440588;
constexpr int64_t kHundredthsPerDay = 8640000;

int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}

void CivilFromDays(int64_t z, int32_t* y, int32_t* m, int32_t* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = int64_t(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = int32_t(doy - (153 * mp + 2) / 5 + 1);
  *m = int32_t(mp < 10 ? mp + 3 : mp - 9);
  *y = int32_t(yy + (*m <= 2));
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysInMonth(int y, int m) {
  static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : d[m - 1];
}

// Offset (seconds east) and daylight flag of the machine's zone at a GMT instant.
long MachineOffsetAt(int64_t utc, bool* isDst) {
  time_t t = time_t(utc);
  struct tm tm {};
  localtime_r(&t, &tm);
  if (isDst) *isDst = tm.tm_isdst > 0;
  return tm.tm_gmtoff;
}

// The machine's standard offset in minutes east and whether it observes daylight time.
void MachineZone(int32_t* zone, int32_t* dst) {
  int64_t now = NotesWorld::NowHundredths() / 100;
  int32_t y, m, d;
  CivilFromDays(now >= 0 ? now / 86400 : (now - 86399) / 86400, &y, &m, &d);
  // Every time value converted asks this, and the C library's answer is slow: it is kept per
  // thread for the year and the TZ setting it was found for.
  struct Known {
    bool valid = false;
    int32_t year = 0;
    bool hasTz = false;
    std::string tz;
    int32_t zone = 0, dst = 0;
  };
  thread_local Known known;
  const char* tz = std::getenv("TZ");
  if (known.valid && known.year == y && known.hasTz == (tz != nullptr) && (!tz || known.tz == tz)) {
    *zone = known.zone;
    *dst = known.dst;
    return;
  }
  int64_t jan = DaysFromCivil(y, 1, 1) * 86400 + 43200;
  int64_t jul = DaysFromCivil(y, 7, 1) * 86400 + 43200;
  bool dJan, dJul;
  long oJan = MachineOffsetAt(jan, &dJan), oJul = MachineOffsetAt(jul, &dJul);
  long standard = !dJan ? oJan : oJul;
  *zone = int32_t(standard / 60);
  *dst = (dJan || dJul || oJan != oJul) ? 1 : 0;
  known.valid = true;
  known.year = y;
  known.hasTz = tz != nullptr;
  known.tz = tz ? tz : "";
  known.zone = *zone;
  known.dst = *dst;
}

bool UsesMachineRules(const TIME& t) {
  int32_t z, d;
  MachineZone(&z, &d);
  return t.zone == z && t.dst == d;
}

bool DateWild(const TIME& t) { return t.year == -1 || t.month == -1 || t.day == -1; }
bool TimeWild(const TIME& t) { return t.hour == -1 || t.minute == -1 || t.second == -1 || t.hundredth == -1; }

bool ValidDate(const TIME& t) {
  return t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
         t.day <= DaysInMonth(t.year, t.month);
}
bool ValidTime(const TIME& t) {
  return t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 &&
         t.second <= 59 && t.hundredth >= 0 && t.hundredth <= 99;
}

void FillDate(TIME* t, int64_t daysSince1970) {
  CivilFromDays(daysSince1970, &t->year, &t->month, &t->day);
  int64_t wd = (daysSince1970 + 4) % 7;  // 1970-01-01 was a Thursday
  if (wd < 0) wd += 7;
  t->weekday = int32_t(wd + 1);
}

void FillTime(TIME* t, int64_t hundredths) {
  t->hour = int32_t(hundredths / 360000);
  t->minute = int32_t(hundredths / 6000 % 60);
  t->second = int32_t(hundredths / 100 % 60);
  t->hundredth = int32_t(hundredths % 100);
}

int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
}  // namespace

TIMEDATE TimeDateFromUnix(int64_t unixSeconds, int32_t hundredths) {
  int64_t h = unixSeconds * 100 + hundredths;
  int64_t days = FloorDiv(h, kHundredthsPerDay);
  int64_t tick = h - days * kHundredthsPerDay;
  return TIMEDATE{{uint32_t(tick), uint32_t(days + kJdnOf1970)}};
}

int64_t TimeDateToUnix(const TIMEDATE& td) {
  int64_t days = TimeDateIsWildDate(td) ? 0 : int64_t(td.Innards[1]) - kJdnOf1970;
  int64_t tick = TimeDateIsWildTime(td) ? 0 : td.Innards[0];
  return days * 86400 + tick / 100;
}

int TimeDateCompare(const TIMEDATE& a, const TIMEDATE& b) {
  uint64_t x = PackTime(a), y = PackTime(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

void OSCurrentTimeZone(int32_t* zone, int32_t* dst) {
  int32_t z, d;
  MachineZone(&z, &d);
  if (zone) *zone = z;
  if (dst) *dst = d;
}

void OSCurrentTIMEDATE(TIMEDATE* now) {
  if (!now) return;
  int64_t h = NotesWorld::NowHundredths();
  *now = TimeDateFromUnix(FloorDiv(h, 100), int32_t(h - FloorDiv(h, 100) * 100));
}

namespace nsf {
STATUS TimeLocalToGMImpl(TIME* t) {
  if (!t) return nerr::BadArgument;
  bool dw = DateWild(*t), tw = TimeWild(*t);
  if (dw && tw) {
    t->GM = TIMEDATE{{kAllDay, kAnyDay}};
    return 0;
  }
  if (!dw && !ValidDate(*t)) return nerr::BadTime;
  if (!tw && !ValidTime(*t)) return nerr::BadTime;
  int64_t tick = tw ? 0 : ((int64_t(t->hour) * 60 + t->minute) * 60 + t->second) * 100 + t->hundredth;
  if (dw) {  // a time of day alone stays local
    t->GM = TIMEDATE{{uint32_t(tick), kAnyDay}};
    return 0;
  }
  int64_t days = DaysFromCivil(t->year, unsigned(t->month), unsigned(t->day));
  if (tw) {  // a date alone keeps its local day
    t->GM = TIMEDATE{{kAllDay, uint32_t(days + kJdnOf1970)}};
    return 0;
  }
  int64_t localSeconds = days * 86400 + tick / 100;
  int64_t utc;
  if (UsesMachineRules(*t)) {
    struct tm tm {};
    tm.tm_year = t->year - 1900;
    tm.tm_mon = t->month - 1;
    tm.tm_mday = t->day;
    tm.tm_hour = t->hour;
    tm.tm_min = t->minute;
    tm.tm_sec = t->second;
    tm.tm_isdst = -1;
    time_t r = mktime(&tm);
    utc = r == time_t(-1) ? localSeconds - int64_t(t->zone) * 60 : int64_t(r);
  } else {
    utc = localSeconds - int64_t(t->zone) * 60;
  }
  t->GM = TimeDateFromUnix(utc, t->hundredth);
  return 0;
}

STATUS TimeGMToLocalZoneImpl(TIME* t) {
  if (!t) return nerr::BadArgument;
  const TIMEDATE& g = t->GM;
  bool dw = TimeDateIsWildDate(g), tw = TimeDateIsWildTime(g);
  if (!tw && g.Innards[0] >= uint32_t(kHundredthsPerDay)) return nerr::BadTime;
  if (dw) {
    t->year = t->month = t->day = t->weekday = -1;
    if (tw) {
      t->hour = t->minute = t->second = t->hundredth = -1;
    } else {
      FillTime(t, g.Innards[0]);
    }
    return 0;
  }
  int64_t days = int64_t(g.Innards[1]) - kJdnOf1970;
  if (tw) {
    FillDate(t, days);
    t->hour = t->minute = t->second = t->hundredth = -1;
    return 0;
  }
  int64_t utc = days * 86400 + g.Innards[0] / 100;
  int64_t offset;
  if (UsesMachineRules(*t)) {
    offset = MachineOffsetAt(utc, nullptr);
  } else {
    offset = int64_t(t->zone) * 60;
  }
  int64_t local = utc + offset;
  int64_t ldays = FloorDiv(local, 86400);
  FillDate(t, ldays);
  FillTime(t, (local - ldays * 86400) * 100 + g.Innards[0] % 100);
  return 0;
}

STATUS TimeGMToLocalImpl(TIME* t) {
  if (!t) return nerr::BadArgument;
  MachineZone(&t->zone, &t->dst);
  return TimeGMToLocalZoneImpl(t);
}
}  // namespace nsf

STATUS TimeLocalToGM(TIME* t) {
  NSF_REQUIRE_THREAD();
  return TimeLocalToGMImpl(t);
}
STATUS TimeGMToLocalZone(TIME* t) {
  NSF_REQUIRE_THREAD();
  return TimeGMToLocalZoneImpl(t);
}
STATUS TimeGMToLocal(TIME* t) {
  NSF_REQUIRE_THREAD();
  return TimeGMToLocalImpl(t);
}

namespace nsf {
std::string TimeDateToText(const TIMEDATE& td) {
  TIME t{};
  t.GM = td;
  if (TimeGMToLocalImpl(&t)) return "";
  char buf[64];
  if (t.year == -1 && t.hour == -1) return "";
  if (t.year == -1) {
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  } else if (t.hour == -1) {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
  } else {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
  }
  return buf;
}
}  // namespace nsf

}  // namespace dozo
