#pragma once
// Locale-aware ordering of texts, as the platform's CompareString gave it: by the collation of
// the user's default locale, or of the invariant locale, with or without case. Keyed trees,
// sorted lists and dictionaries order their texts through these routines, so two texts that one
// call finds equal are one key everywhere.
//
// The collators are shared and immutable, so any number of threads may compare at once.
// Ill-formed UTF-16 (a lone surrogate) never fails: each such unit sorts as U+FFFD.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "RtlStrings.h"

namespace dozo {

enum class TCollationLocale : uint8_t { User, Invariant };

// -1, 0 or +1. Case-sensitive comparison puts a lower-case letter before its upper-case form.
int CollateCompareW(std::u16string_view a, std::u16string_view b, bool ignoreCase,
                    TCollationLocale locale = TCollationLocale::User);
// 8-bit text in the ANSI code page, compared as its UTF-16 form.
int CollateCompareA(std::string_view a, std::string_view b, bool ignoreCase,
                    TCollationLocale locale = TCollationLocale::User);

// The text's sort key, appended to out; returns its length. Two keys compared byte by byte
// (memcmp over the shorter length, then the shorter first) order their texts exactly as
// CollateCompareW / CollateCompareA do with the same case mode and locale, and are equal exactly
// when those find the texts equal. Sorting many texts by their keys saves the collation work
// of comparing them pairwise.
size_t CollateSortKeyW(std::u16string_view s, bool ignoreCase, std::vector<uint8_t>& out,
                       TCollationLocale locale = TCollationLocale::User);
size_t CollateSortKeyA(std::string_view s, bool ignoreCase, std::vector<uint8_t>& out,
                       TCollationLocale locale = TCollationLocale::User);

// The locale behind TCollationLocale::User, as an ICU locale name ("de_DE"). Until it is set,
// the process's default locale (root collation when that is the POSIX locale). A name ICU has
// no collation for falls back to root; a name it cannot open at all raises EConvertError and
// keeps the previous locale.
void SetUserCollationLocale(std::string_view icuLocaleName);
std::string UserCollationLocale();

}  // namespace dozo
