#include "NetDates.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace dozo {

namespace {

int MonthOf(const std::string& word) {
  static const char* const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                      "jul", "aug", "sep", "oct", "nov", "dec"};
  if (word.size() < 3) return 0;
  std::string w;
  for (size_t i = 0; i < 3; ++i) w += static_cast<char>(std::tolower(static_cast<unsigned char>(word[i])));
  for (int m = 0; m < 12; ++m)
    if (w == names[m]) return m + 1;
  return 0;
}

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

bool TryParseInternetDate(std::string_view text, TDateTime& utc) {
  if (text.size() > 256) return false;
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == ',' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  int day = 0, month = 0, year = -1, hour = -1, minute = 0, second = 0, offset = 0;
  for (std::string w : words) {
    if (w.find(':') != std::string::npos) {
      int h = 0, m = 0, s = 0;
      char extra = 0;
      const int n = std::sscanf(w.c_str(), "%2d:%2d:%2d%c", &h, &m, &s, &extra);
      if (n < 2 || n > 3 || h > 23 || m > 59 || s > 60 || h < 0 || m < 0 || s < 0) return false;
      hour = h, minute = m, second = n == 3 ? std::min(s, 59) : 0;
    } else if ((w[0] == '+' || w[0] == '-') && w.size() == 5 && AllDigits(w.substr(1))) {
      const int v = std::stoi(w.substr(1));
      offset = (v / 100 * 60 + v % 100) * (w[0] == '+' ? 1 : -1);
    } else if (AllDigits(w)) {
      if (w.size() > 4) return false;
      const int v = std::stoi(w);
      if (day == 0 && w.size() <= 2 && v >= 1 && v <= 31 && !(month != 0 && year >= 0)) {
        day = v;
      } else if (year < 0 && (w.size() == 2 || w.size() == 4)) {
        year = w.size() == 2 ? (v < 70 ? 2000 + v : 1900 + v) : v;
      } else {
        return false;
      }
    } else if (int m = MonthOf(w); m != 0 && month == 0 && w.size() <= 9) {
      month = m;
    }
    // Week days and the zone names (GMT, UTC, UT, Z) carry nothing further.
  }
  if (day == 0 || month == 0 || year < 0 || hour < 0) return false;
  TDateTime value;
  if (!TryEncodeDateTime(year, month, day, hour, minute, second, 0, value)) return false;
  utc = value - offset / 1440.0;
  return true;
}

}  // namespace dozo
