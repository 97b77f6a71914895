#pragma once
// String routines with the platform's conventions: positions are 1-based, 0 means "not found",
// out-of-range indexes are clipped instead of failing. Every routine exists for AnsiString
// (8-bit, ANSI code page) and WideString (UTF-16); the argument type picks the overload.
//
// Case rules: UpperCase/LowerCase/CompareText/SameText fold only a..z (the platform's fast
// ASCII routines). The Ansi*/Wide* variants are Unicode-aware (ICU); the comparisons collate in
// the user's locale through the collation service of RtlCollation.h.
#include <cstdint>
#include <string>
#include <string_view>

#include "RtlStrings.h"

namespace dozo {

// ---- Positions, copies, edits (1-based) --------------------------------------------------

// Position of the first occurrence of sub in s, 0 when absent or sub is empty.
int Pos(std::string_view sub, std::string_view s);
int Pos(std::u16string_view sub, std::u16string_view s);
// As Pos, starting the search at offset (1-based); 0 when offset < 1 or beyond the end.
int PosEx(std::string_view sub, std::string_view s, int offset = 1);
int PosEx(std::u16string_view sub, std::u16string_view s, int offset = 1);
// Position of the last occurrence of sub, 0 when absent.
int LastPos(std::string_view sub, std::string_view s);
int LastPos(std::u16string_view sub, std::u16string_view s);

// Up to count characters from index (1-based). index < 1 counts as 1; count < 0 gives "".
AnsiString Copy(std::string_view s, int index, int count);
WideString Copy(std::u16string_view s, int index, int count);
// Everything from index to the end.
AnsiString Copy(std::string_view s, int index);
WideString Copy(std::u16string_view s, int index);
// Removes count characters at index; does nothing when index is outside 1..Length(s).
void Delete(AnsiString& s, int index, int count);
void Delete(WideString& s, int index, int count);
// Inserts source before position index; index < 1 inserts at the front, beyond the end appends.
void Insert(std::string_view source, AnsiString& s, int index);
void Insert(std::u16string_view source, WideString& s, int index);

AnsiString LeftStr(std::string_view s, int count);
WideString LeftStr(std::u16string_view s, int count);
AnsiString RightStr(std::string_view s, int count);
WideString RightStr(std::u16string_view s, int count);

// ---- Trimming (removes every character <= ' ', as the platform did) --------------------

AnsiString Trim(std::string_view s);
WideString Trim(std::u16string_view s);
AnsiString TrimLeft(std::string_view s);
WideString TrimLeft(std::u16string_view s);
AnsiString TrimRight(std::string_view s);
WideString TrimRight(std::u16string_view s);

// ---- Case ------------------------------------------------------------------------------

// a..z / A..Z only.
AnsiString UpperCase(std::string_view s);
WideString UpperCase(std::u16string_view s);
AnsiString LowerCase(std::string_view s);
WideString LowerCase(std::u16string_view s);
// Unicode simple case mapping, one character for one (the length never changes).
AnsiString AnsiUpperCase(std::string_view s);
AnsiString AnsiLowerCase(std::string_view s);
WideString WideUpperCase(std::u16string_view s);
WideString WideLowerCase(std::u16string_view s);

// ---- Comparison --------------------------------------------------------------------------

// Ordinal comparison after folding a..z; < 0, 0, > 0.
int CompareText(std::string_view a, std::string_view b);
int CompareText(std::u16string_view a, std::u16string_view b);
bool SameText(std::string_view a, std::string_view b);
bool SameText(std::u16string_view a, std::u16string_view b);
// Ordinal, case-sensitive; < 0, 0, > 0.
int CompareStr(std::string_view a, std::string_view b);
int CompareStr(std::u16string_view a, std::u16string_view b);

// Locale collation of the user's collation locale (RtlCollation.h, SetUserCollationLocale);
// results are exactly -1, 0 or 1. The *Text variants ignore case but not accents.
int AnsiCompareText(std::string_view a, std::string_view b);
int AnsiCompareStr(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);
bool AnsiSameStr(std::string_view a, std::string_view b);
int WideCompareStr(std::u16string_view a, std::u16string_view b);
int WideCompareText(std::u16string_view a, std::u16string_view b);
bool WideSameText(std::u16string_view a, std::u16string_view b);
bool WideSameStr(std::u16string_view a, std::u16string_view b);

// ---- Replacing, quoting --------------------------------------------------------------------

enum TReplaceFlag : unsigned { rfReplaceAll = 1u, rfIgnoreCase = 2u };
using TReplaceFlags = unsigned;

// Replaces the first (or with rfReplaceAll every) occurrence of oldPattern. rfIgnoreCase
// matches with the Unicode-aware upper case (AnsiUpperCase / WideUpperCase). An empty
// oldPattern replaces nothing.
AnsiString StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                         TReplaceFlags flags = 0);
WideString StringReplace(std::u16string_view s, std::u16string_view oldPattern,
                         std::u16string_view newPattern, TReplaceFlags flags = 0);

// 'text' with embedded quotes doubled.
AnsiString QuotedStr(std::string_view s);
WideString QuotedStr(std::u16string_view s);
AnsiString AnsiQuotedStr(std::string_view s, char quote);
WideString WideQuotedStr(std::u16string_view s, WideChar quote);
// Reads a quoted text from the front of src (which must start with quote; otherwise the result
// is "" and src is unchanged). Doubled quotes become one; the text ends at the first single
// quote (or at the end of src when unterminated). src is advanced past what was read.
AnsiString AnsiExtractQuotedStr(std::string_view& src, char quote);
WideString WideExtractQuotedStr(std::u16string_view& src, WideChar quote);
// The text without its quotes when it is quoted with quote, else the text unchanged.
AnsiString AnsiDequotedStr(std::string_view s, char quote);
WideString WideDequotedStr(std::u16string_view s, WideChar quote);

AnsiString StringOfChar(char c, int count);
WideString StringOfChar(WideChar c, int count);
AnsiString DupeString(std::string_view s, int count);
WideString DupeString(std::u16string_view s, int count);

// ---- Wrapping ------------------------------------------------------------------------------

// Breaks lines longer than maxCol characters by inserting CR LF after the last blank, hyphen or
// tab that keeps the line within maxCol (or, when the line has none there, after the first one
// beyond it). Existing line breaks start a new line; maxCol below 1 changes nothing.
AnsiString WrapText(std::string_view line, int maxCol);

// ---- Delimiters ----------------------------------------------------------------------------

// Whether the character at index (1-based) is one of delimiters; false when index is outside s.
bool IsDelimiter(std::string_view delimiters, std::string_view s, int index);
bool IsDelimiter(std::u16string_view delimiters, std::u16string_view s, int index);
// Position of the last character of s that is one of delimiters, 0 when none.
int LastDelimiter(std::string_view delimiters, std::string_view s);
int LastDelimiter(std::u16string_view delimiters, std::u16string_view s);

// ---- File names (both '\\' and '/' separate folders; ':' ends a drive) --------------------

AnsiString ExtractFileName(std::string_view path);
WideString ExtractFileName(std::u16string_view path);
// The folder including its trailing separator ("" when there is none).
AnsiString ExtractFilePath(std::string_view path);
WideString ExtractFilePath(std::u16string_view path);
// The folder without its trailing separator.
AnsiString ExtractFileDir(std::string_view path);
WideString ExtractFileDir(std::u16string_view path);
// The extension with its dot (".txt"), "" when the name has none.
AnsiString ExtractFileExt(std::string_view path);
WideString ExtractFileExt(std::u16string_view path);
// Replaces the extension (extension includes its dot; "" removes it).
AnsiString ChangeFileExt(std::string_view path, std::string_view extension);
WideString ChangeFileExt(std::u16string_view path, std::u16string_view extension);
// Appends the separator when the path does not end with one. The separator appended is '\\'
// when the path contains a '\\' (and no '/'), else '/'.
AnsiString IncludeTrailingPathDelimiter(std::string_view path);
WideString IncludeTrailingPathDelimiter(std::u16string_view path);
AnsiString ExcludeTrailingPathDelimiter(std::string_view path);
WideString ExcludeTrailingPathDelimiter(std::u16string_view path);
// The platform's older names of the two routines above.
inline AnsiString IncludeTrailingBackslash(std::string_view p) { return IncludeTrailingPathDelimiter(p); }
inline WideString IncludeTrailingBackslash(std::u16string_view p) { return IncludeTrailingPathDelimiter(p); }
inline AnsiString ExcludeTrailingBackslash(std::string_view p) { return ExcludeTrailingPathDelimiter(p); }
inline WideString ExcludeTrailingBackslash(std::u16string_view p) { return ExcludeTrailingPathDelimiter(p); }

}  // namespace dozo
