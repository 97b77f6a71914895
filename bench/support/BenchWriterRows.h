#pragma once
// The rows of the writer benchmark: N rows of 10 texts (10 % distinct values per field), 4 ints,
// 3 floats and 3 dates, each value a function of its field and row. The peer tables
// (bench/peers) are written from the same functions.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "RtlDateTime.h"

namespace dozo::bench {

constexpr int kWriterTexts = 10;
constexpr int kWriterInts = 4;
constexpr int kWriterFloats = 3;
constexpr int kWriterDates = 3;

class TWriterRows {
 public:
  explicit TWriterRows(int rows) : rows_(rows), distinct_(std::max(1, rows / 10)) {
    for (int f = 0; f < kWriterTexts; ++f) {
      std::vector<std::string> v;
      v.reserve(static_cast<size_t>(distinct_));
      for (int i = 0; i < distinct_; ++i)
        v.push_back("Field" + std::to_string(f) + " value " + std::to_string(i * 7919 % 1000003));
      texts_.push_back(std::move(v));
    }
  }
  int Rows() const { return rows_; }
  const std::string& Text(int f, int r) const {
    return texts_[static_cast<size_t>(f)][(uint64_t(r) * 2654435761u + static_cast<uint64_t>(f)) % static_cast<uint64_t>(distinct_)];
  }
  static int32_t Int(int f, int r) { return r * (f + 3) - 17; }
  static double Float(int f, int r) { return r * 0.25 + f; }
  // Field 0 is written as a date, the others as date-times.
  static double Date(int f, int r) { return 40000.0 + (r % 5000) + f * 0.125; }

 private:
  int rows_;
  int distinct_;
  std::vector<std::vector<std::string>> texts_;  // per text field: the distinct values
};

// "YYYY-MM-DD HH:MM:SS".
inline void WriterDateText(double dt, char* buf, size_t n) {
  int y, m, dd, h, mi, s, ms;
  DecodeDate(dt, y, m, dd);
  DecodeTime(dt, h, mi, s, ms);
  std::snprintf(buf, n, "%04d-%02d-%02d %02d:%02d:%02d", y, m, dd, h, mi, s);
}

}  // namespace dozo::bench
