#pragma once
// Row i of the table on which the peer queries of filters, sorts and grouping run (bench/peers,
// roads.csv): ints A, B, C (A + B * 2 > C holds for about half the rows), a float X, a text T
// (about one row in four contains "ab"), G20 with 20 int values, G6 with 6 texts, and N, null
// in every row. A benchmark of ours that pairs with one of those queries builds its rows from
// this function, so both sides see the same values.
#include <cstdint>
#include <string>

namespace dozo::bench {

struct TPeerRoadsRow {
  int32_t A, B, C;
  double X;
  std::string T;
  int32_t G20;
  const char* G6;
};

inline uint64_t PeerRoadsMix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

inline TPeerRoadsRow PeerRoadsRow(int i) {
  static const char* const kG6[] = {"North", "South", "East", "West", "Centre", "Abroad"};
  static const char* const kSyllables[] = {"ka", "lo", "mi", "ne", "ru", "ab", "to", "se"};
  const uint64_t h = PeerRoadsMix(static_cast<uint64_t>(i));
  TPeerRoadsRow r;
  r.A = static_cast<int32_t>(h % 1000);
  r.B = static_cast<int32_t>((h >> 10) % 1000);
  r.C = static_cast<int32_t>((h >> 20) % 3000);
  r.X = static_cast<double>((h >> 32) % 1000000) / 100.0;
  r.T = std::string(kSyllables[(h >> 40) % 8]) + kSyllables[(h >> 43) % 8] + "-" + std::to_string((h >> 46) % 100000);
  r.G20 = static_cast<int32_t>((h >> 52) % 20);
  r.G6 = kG6[(h >> 57) % 6];
  return r;
}

}  // namespace dozo::bench
