#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "RtlCollation.h"
#include "RtlStrUtils.h"

using namespace dozo;

namespace {
std::string U(const WideString& w) { return WideToUtf8(w); }
}  // namespace

TEST(RtlStrUtils, PositionsAreOneBased) {
  struct Case {
    const char* sub;
    const char* s;
    int offset;
    int pos;
  } cases[] = {
      {"b", "abcb", 1, 2}, {"b", "abcb", 3, 4}, {"b", "abcb", 5, 0}, {"b", "abcb", 0, 0}, {"x", "abc", 1, 0},
      {"", "abc", 1, 0},   {"abc", "ab", 1, 0}, {"cb", "abcb", 4, 0}, {"a", "", 1, 0},   {"bc", "abcbc", 3, 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PosEx(c.sub, c.s, c.offset), c.pos) << c.sub << " in " << c.s << " from " << c.offset;
    EXPECT_EQ(PosEx(W(c.sub), W(c.s), c.offset), c.pos) << c.sub << " in " << c.s;
  }
  EXPECT_EQ(Pos("lo", "hello lo"), 4);
  EXPECT_EQ(LastPos("lo", "hello lo"), 7);
  EXPECT_EQ(Pos(u"\u00FC", u"gr\u00FCn"), 3);
}

TEST(RtlStrUtils, CopyDeleteInsertClipLikeThePlatform) {
  struct CopyCase {
    int index, count;
    const char* out;
  } copies[] = {{1, 3, "abc"}, {2, 2, "bc"}, {0, 2, "ab"}, {-5, 2, "ab"}, {4, 10, "def"}, {7, 1, ""},
                {3, 0, ""},    {3, -1, ""},  {6, 1, "f"},  {1, 2147483647, "abcdef"}};
  for (const auto& c : copies) {
    EXPECT_EQ(Copy("abcdef", c.index, c.count), c.out) << c.index << "," << c.count;
    EXPECT_EQ(U(Copy(u"abcdef", c.index, c.count)), c.out) << c.index << "," << c.count;
  }
  EXPECT_EQ(Copy("abcdef", 3), "cdef");
  struct DelCase {
    int index, count;
    const char* out;
  } dels[] = {{2, 2, "adef"}, {1, 100, ""}, {0, 2, "abcdef"}, {7, 1, "abcdef"}, {6, 5, "abcde"}, {3, 0, "abcdef"}};
  for (const auto& c : dels) {
    AnsiString a = "abcdef";
    WideString w = u"abcdef";
    Delete(a, c.index, c.count);
    Delete(w, c.index, c.count);
    EXPECT_EQ(a, c.out) << c.index << "," << c.count;
    EXPECT_EQ(U(w), c.out);
  }
  struct InsCase {
    int index;
    const char* out;
  } ins[] = {{1, "XYabc"}, {2, "aXYbc"}, {4, "abcXY"}, {99, "abcXY"}, {0, "XYabc"}, {-3, "XYabc"}};
  for (const auto& c : ins) {
    AnsiString a = "abc";
    Insert("XY", a, c.index);
    EXPECT_EQ(a, c.out) << c.index;
    WideString w = u"abc";
    Insert(u"XY", w, c.index);
    EXPECT_EQ(U(w), c.out) << c.index;
  }
  EXPECT_EQ(LeftStr("abc", 2), "ab");
  EXPECT_EQ(RightStr("abc", 2), "bc");
  EXPECT_EQ(RightStr("abc", 9), "abc");
}

TEST(RtlStrUtils, TrimRemovesControlCharactersAndBlanks) {
  const std::string s = std::string("\t\r\n ") + "a b" + std::string("\x01 \0", 3);
  EXPECT_EQ(Trim(s), "a b");
  EXPECT_EQ(TrimLeft(s), std::string("a b\x01 \0", 6));
  EXPECT_EQ(TrimRight(s), "\t\r\n a b");
  EXPECT_EQ(Trim(""), "");
  EXPECT_EQ(Trim("   "), "");
  // Only characters up to the blank count: a no-break space stays.
  EXPECT_EQ(U(Trim(u"\u00A0 x \t")), "\xC2\xA0 x");
  EXPECT_EQ(Trim("\xA0x"), "\xA0x");
}

TEST(RtlStrUtils, AsciiCaseAgainstUnicodeCase) {
  EXPECT_EQ(UpperCase("abc\xE4z"), "ABC\xE4Z");  // ä untouched
  EXPECT_EQ(LowerCase("ABC\xC4Z"), "abc\xC4z");
  EXPECT_EQ(AnsiUpperCase("abc\xE4\xFF"), "ABC\xC4\x9F");  // ä -> Ä, ÿ -> Ÿ (0x9F in Windows-1252)
  EXPECT_EQ(AnsiLowerCase("\xC4\x8A"), "\xE4\x9A");        // Ä -> ä, Š -> š
  EXPECT_EQ(AnsiUpperCase("\xB5\xDF"), "\xB5\xDF");        // µ and ß have no upper case in the code page
  EXPECT_EQ(U(WideUpperCase(u"stra\u00DFe \u0101 \u03C9")), "STRA\xC3\x9F" "E \xC4\x80 \xCE\xA9");
  EXPECT_EQ(U(WideLowerCase(u"\u0130X")), "ix");  // one for one, even where full mapping grows
  EXPECT_EQ(U(WideUpperCase(u"\U00010428")), "\xF0\x90\x90\x80");  // Deseret, outside the BMP
  EXPECT_EQ(U(UpperCase(u"\u00E4a")), "\xC3\xA4" "A");
}

TEST(RtlStrUtils, AsciiComparison) {
  EXPECT_EQ(CompareText("abc", "ABC"), 0);
  EXPECT_LT(CompareText("abc", "abd"), 0);
  EXPECT_GT(CompareText("b", "A"), 0);
  EXPECT_LT(CompareText("ab", "abc"), 0);
  EXPECT_TRUE(SameText("Hello", "hELLO"));
  EXPECT_FALSE(SameText("\xE4", "\xC4"));  // only a..z fold
  EXPECT_TRUE(SameText(u"Abc", u"aBC"));
  EXPECT_FALSE(SameText(u"\u00E4", u"\u00C4"));
  EXPECT_LT(CompareStr("A", "a"), 0);
}

TEST(RtlStrUtils, LocaleCollation) {
  SetUserCollationLocale("de_DE");
  EXPECT_EQ(WideCompareText(u"\u00C4pfel", u"\u00E4PFEL"), 0);
  EXPECT_EQ(WideCompareStr(u"a", u"a"), 0);
  EXPECT_NE(WideCompareStr(u"a", u"A"), 0);
  EXPECT_EQ(WideCompareStr(u"a", u"b"), -1);
  EXPECT_EQ(WideCompareStr(u"b", u"a"), 1);
  EXPECT_EQ(WideCompareText(u"\u00E4", u"b"), -1);  // ä sorts with a, not after z
  EXPECT_EQ(WideCompareText(u"a", u"\u00E4"), -1);  // accents still count
  EXPECT_TRUE(WideSameText(u"STRASSE", u"strasse"));
  EXPECT_FALSE(WideSameText(u"a", u"\u00E4"));
  EXPECT_TRUE(AnsiSameText("\xC4pfel", "\xE4PFEL"));
  EXPECT_FALSE(AnsiSameStr("a", "A"));
  std::vector<WideString> words = {u"zebra", u"\u00C4rger", u"Apfel", u"apfel", u"Birne"};
  std::sort(words.begin(), words.end(), [](const WideString& a, const WideString& b) { return WideCompareStr(a, b) < 0; });
  std::vector<std::string> sorted;
  for (const auto& w : words) sorted.push_back(U(w));
  EXPECT_EQ(sorted, (std::vector<std::string>{"apfel", "Apfel", "\xC3\x84rger", "Birne", "zebra"}));
  SetUserCollationLocale("sv_SE");  // Swedish sorts ä after z
  EXPECT_EQ(WideCompareText(u"\u00E4", u"z"), 1);
  SetUserCollationLocale("de_DE");
}

TEST(RtlStrUtils, StringReplaceTable) {
  struct Case {
    const char* s;
    const char* from;
    const char* to;
    TReplaceFlags flags;
    const char* out;
  } cases[] = {
      {"aXbXc", "X", "-", 0, "a-bXc"},
      {"aXbXc", "X", "-", rfReplaceAll, "a-b-c"},
      {"axbXc", "X", "-", rfReplaceAll, "axb-c"},
      {"axbXc", "X", "-", rfReplaceAll | rfIgnoreCase, "a-b-c"},
      {"axbXc", "X", "-", rfIgnoreCase, "a-bXc"},
      {"aaa", "aa", "b", rfReplaceAll, "ba"},
      {"abc", "", "x", rfReplaceAll, "abc"},
      {"abc", "abc", "", 0, ""},
      {"\xE4\xC4", "\xC4", "o", rfReplaceAll | rfIgnoreCase, "oo"},
      {"a.b.c", ".", "..", rfReplaceAll, "a..b..c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StringReplace(c.s, c.from, c.to, c.flags), c.out) << c.s;
    EXPECT_EQ(U(StringReplace(AnsiToWide(c.s), AnsiToWide(c.from), AnsiToWide(c.to), c.flags)), U(AnsiToWide(c.out)))
        << c.s;
  }
}

TEST(RtlStrUtils, Quoting) {
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(QuotedStr(""), "''");
  EXPECT_EQ(U(QuotedStr(u"a'b")), "'a''b'");
  EXPECT_EQ(AnsiQuotedStr("say \"hi\"", '"'), "\"say \"\"hi\"\"\"");
  struct Case {
    const char* src;
    const char* text;
    const char* rest;
  } cases[] = {
      {"'ab''c' tail", "ab'c", " tail"}, {"'abc", "abc", ""}, {"abc", "", "abc"}, {"''", "", ""}, {"'a'''", "a'", ""},
  };
  for (const auto& c : cases) {
    std::string_view src = c.src;
    EXPECT_EQ(AnsiExtractQuotedStr(src, '\''), c.text) << c.src;
    EXPECT_EQ(src, c.rest) << c.src;
    std::u16string w = W(c.src);
    std::u16string_view wsrc = w;
    EXPECT_EQ(U(WideExtractQuotedStr(wsrc, u'\'')), c.text);
    EXPECT_EQ(U(WideString(wsrc)), c.rest);
  }
  EXPECT_EQ(AnsiDequotedStr("'a''b'", '\''), "a'b");
  EXPECT_EQ(AnsiDequotedStr("'a' b", '\''), "'a' b");
  EXPECT_EQ(AnsiDequotedStr("ab", '\''), "ab");
  EXPECT_EQ(StringOfChar('-', 3), "---");
  EXPECT_EQ(StringOfChar('-', -1), "");
  EXPECT_EQ(U(StringOfChar(u'\u00E4', 2)), "\xC3\xA4\xC3\xA4");
  EXPECT_EQ(DupeString("ab", 3), "ababab");
}

TEST(RtlStrUtils, Delimiters) {
  EXPECT_TRUE(IsDelimiter(",;", "a,b", 2));
  EXPECT_FALSE(IsDelimiter(",;", "a,b", 1));
  EXPECT_FALSE(IsDelimiter(",;", "a,b", 0));
  EXPECT_FALSE(IsDelimiter(",;", "a,b", 4));
  EXPECT_EQ(LastDelimiter(",;", "a,b;c"), 4);
  EXPECT_EQ(LastDelimiter(",;", "abc"), 0);
  EXPECT_EQ(LastDelimiter(u"\\/", u"a/b\\c"), 4);
}

TEST(RtlStrUtils, FileNamesWithEitherSeparator) {
  struct Case {
    const char* path;
    const char* name;
    const char* folder;
    const char* dir;
    const char* ext;
    const char* changed;  // extension replaced by ".bak"
  } cases[] = {
      {"C:\\data\\file.txt", "file.txt", "C:\\data\\", "C:\\data", ".txt", "C:\\data\\file.bak"},
      {"/home/u/file.tar.gz", "file.tar.gz", "/home/u/", "/home/u", ".gz", "/home/u/file.tar.bak"},
      {"C:\\dir.x\\file", "file", "C:\\dir.x\\", "C:\\dir.x", "", "C:\\dir.x\\file.bak"},
      {"mixed/dir\\name.ini", "name.ini", "mixed/dir\\", "mixed/dir", ".ini", "mixed/dir\\name.bak"},
      {"C:file.doc", "file.doc", "C:", "C:", ".doc", "C:file.bak"},
      {"C:\\", "", "C:\\", "C:\\", "", "C:\\.bak"},
      {"/a", "a", "/", "/", "", "/a.bak"},
      {"name.", "name.", "", "", ".", "name.bak"},
      {"", "", "", "", "", ".bak"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
    EXPECT_EQ(ExtractFileDir(c.path), c.dir) << c.path;
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
    EXPECT_EQ(ChangeFileExt(c.path, ".bak"), c.changed) << c.path;
    EXPECT_EQ(U(ExtractFileName(W(c.path))), c.name) << c.path;
    EXPECT_EQ(U(ExtractFilePath(W(c.path))), c.folder) << c.path;
    EXPECT_EQ(U(ExtractFileDir(W(c.path))), c.dir) << c.path;
    EXPECT_EQ(U(ExtractFileExt(W(c.path))), c.ext) << c.path;
    EXPECT_EQ(U(ChangeFileExt(W(c.path), u".bak")), c.changed) << c.path;
  }
  EXPECT_EQ(ChangeFileExt("a.txt", ""), "a");
  EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\data"), "C:\\data\\");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp"), "/tmp/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp/"), "/tmp/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\data\\"), "C:\\data\\");
  EXPECT_EQ(U(IncludeTrailingBackslash(u"x")), "x/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("C:\\data\\"), "C:\\data");
  EXPECT_EQ(ExcludeTrailingBackslash("/tmp/"), "/tmp");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("abc"), "abc");
}

TEST(RtlStrUtils, WrapTextBreaksAfterBlankHyphenOrTab) {
  struct Case {
    const char* in;
    int maxCol;
    const char* out;
  } cases[] = {
      {"aa bb cc", 5, "aa \r\nbb cc"},
      {"aa bb cc", 8, "aa bb cc"},
      {"one-two-three", 5, "one-\r\ntwo-\r\nthree"},
      {"a\tbcdef", 3, "a\t\r\nbcdef"},
      // No break within the limit: the line breaks after the first break beyond it.
      {"abcdefgh ij", 3, "abcdefgh \r\nij"},
      {"abcdefgh", 3, "abcdefgh"},
      // A line break already there starts a new line.
      {"aa\r\nbb cc dd", 5, "aa\r\nbb \r\ncc dd"},
      {"", 4, ""},
      {"aa bb", 0, "aa bb"},
      // A trailing blank beyond the limit adds no empty line.
      {"abcdef ", 3, "abcdef "},
  };
  for (const Case& c : cases) EXPECT_EQ(WrapText(c.in, c.maxCol), c.out) << c.in << " / " << c.maxCol;
}
