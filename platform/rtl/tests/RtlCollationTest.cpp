#include "RtlCollation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "RtlExceptions.h"

namespace dozo {
namespace {

struct Case {
  const char* a;
  const char* b;
  bool ignoreCase;
  int expected;
};

TEST(RtlCollation, CaseModesInTheUserLocale) {
  const Case cases[] = {
      {"abc", "ABC", false, -1},  // lower case first
      {"ABC", "abc", false, 1},   {"abc", "ABC", true, 0},   {"abc", "abd", true, -1},
      {"abc", "abc", false, 0},   {"", "a", false, -1},      {"a", "", true, 1},
      {"apple", "Banana", false, -1},  // alphabetical, not code-point order
      {"e", "\xC3\xA9", true, -1},    // accents still count when case does not
      {"\xC3\xA9", "\xC3\x89", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(CollateCompareW(Utf8ToWide(c.a), Utf8ToWide(c.b), c.ignoreCase), c.expected);
    EXPECT_EQ(CollateCompareW(Utf8ToWide(c.a), Utf8ToWide(c.b), c.ignoreCase, TCollationLocale::Invariant), c.expected);
    // The same texts in Windows-1252 give the same answers.
    EXPECT_EQ(CollateCompareA(WideToAnsi(Utf8ToWide(c.a)), WideToAnsi(Utf8ToWide(c.b)), c.ignoreCase), c.expected);
  }
}

TEST(RtlCollation, UserLocaleCanBeChanged) {
  std::string before = UserCollationLocale();
  // In Swedish a-umlaut sorts after z; in German beside a.
  SetUserCollationLocale("sv_SE");
  EXPECT_EQ(UserCollationLocale(), "sv_SE");
  EXPECT_EQ(CollateCompareW(u"\u00e4", u"z", false), 1);
  EXPECT_EQ(CollateCompareW(u"\u00e4", u"z", false, TCollationLocale::Invariant), -1);
  SetUserCollationLocale("de_DE");
  EXPECT_EQ(CollateCompareW(u"\u00e4", u"z", false), -1);
  SetUserCollationLocale(before);
}

TEST(RtlCollation, IllFormedUtf16NeverFailsAndOrdersConsistently) {
  std::mt19937 rng(11);
  const char16_t alphabet[] = {u'a', u'B', 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xFFFD, 0x00E9, u'-', 0};
  std::vector<WideString> texts;
  for (int i = 0; i < 300; ++i) {
    WideString s;
    for (unsigned n = rng() % 6; n > 0; --n) s += alphabet[rng() % (sizeof alphabet / sizeof alphabet[0])];
    texts.push_back(s);
  }
  for (bool ignoreCase : {false, true}) {
    for (const WideString& a : texts) {
      for (size_t j = 0; j < 20; ++j) {
        const WideString& b = texts[rng() % texts.size()];
        int ab = CollateCompareW(a, b, ignoreCase), ba = CollateCompareW(b, a, ignoreCase);
        ASSERT_EQ(ab, -ba);
        ASSERT_TRUE(ab >= -1 && ab <= 1);
      }
    }
    // A lone surrogate sorts as U+FFFD.
    WideString lone(1, static_cast<char16_t>(0xDC00));
    EXPECT_EQ(CollateCompareW(lone, u"\uFFFD", ignoreCase), 0);
    // Sorting with the comparison must give a consistent order.
    std::vector<WideString> sorted = texts;
    std::sort(sorted.begin(), sorted.end(),
              [&](const WideString& x, const WideString& y) { return CollateCompareW(x, y, ignoreCase) < 0; });
    for (size_t i = 1; i < sorted.size(); ++i) ASSERT_LE(CollateCompareW(sorted[i - 1], sorted[i], ignoreCase), 0);
  }
}

}  // namespace
}  // namespace dozo

namespace dozo {
namespace {

int KeyOrder(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  if (c != 0) return c < 0 ? -1 : 1;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

TEST(RtlCollation, SortKeysOrderAsTheComparison) {
  // Case, accents, digits, punctuation, ignorable and lone-surrogate texts, in both case modes
  // and both locales: every pair orders by its keys as the comparison orders it.
  const std::vector<WideString> texts = {
      u"", u"a", u"A", u"ab", u"aB", u"Ab", u"b", u"\u00E9", u"\u00C9", u"e", u"E", u"co-op", u"coop",
      u"Co op", u"10", u"9", u"z", u"\u00E4", u"ae", u"a\u00AD", u"a\u0301", u"\u00E1", WideString{u'x', char16_t(0xD800)},
      WideString{u'x', char16_t(0xDC00)}, u"x\uFFFD", u"\u4E2D", u"field value 12", u"field value 120", u"Field value 12"};
  for (TCollationLocale loc : {TCollationLocale::User, TCollationLocale::Invariant}) {
    for (bool ignoreCase : {false, true}) {
      std::vector<std::vector<uint8_t>> keys(texts.size());
      for (size_t i = 0; i < texts.size(); ++i) {
        keys[i].push_back(7);  // keys are appended after what is there
        const size_t n = CollateSortKeyW(texts[i], ignoreCase, keys[i], loc);
        ASSERT_EQ(keys[i].size(), n + 1);
        keys[i].erase(keys[i].begin());
      }
      for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = 0; j < texts.size(); ++j) {
          SCOPED_TRACE(WideToUtf8(texts[i]) + " / " + WideToUtf8(texts[j]));
          EXPECT_EQ(KeyOrder(keys[i], keys[j]), CollateCompareW(texts[i], texts[j], ignoreCase, loc));
        }
    }
  }
}

TEST(RtlCollation, AnsiSortKeysAreTheKeysOfTheWideText) {
  const std::vector<AnsiString> texts = {"", "abc", "ABC", "\xE9t\xE9", "\xC9T\xC9", "stra\xDF" "e", "strasse", "\x80 5"};
  for (const AnsiString& t : texts) {
    std::vector<uint8_t> a, w;
    CollateSortKeyA(t, false, a);
    CollateSortKeyW(AnsiToWide(t), false, w);
    EXPECT_EQ(a, w) << t;
  }
  for (const AnsiString& x : texts)
    for (const AnsiString& y : texts) {
      std::vector<uint8_t> kx, ky;
      CollateSortKeyA(x, false, kx);
      CollateSortKeyA(y, false, ky);
      EXPECT_EQ(KeyOrder(kx, ky), CollateCompareA(x, y, false)) << x << " / " << y;
    }
}

}  // namespace
}  // namespace dozo
