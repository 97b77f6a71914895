#pragma once
// Small services of the query engine: its exception, name bracketing and quoting helpers.
#include <cstdint>
#include <string>
#include <string_view>

#include "RtlExceptions.h"

namespace dozo::sqlengine {

// Every failure of the engine that is not the platform's own.
DOZO_DECLARE_EXCEPTION(ExQueryError, Exception);

// True for the expression language's reserved words and the SQL keywords a field name would
// clash with (compared without case).
bool IsReservedWord(std::string_view word);
// The name in square brackets when it is a reserved word, contains a character other than
// letters, digits and "_", or starts with a digit; "]" inside is doubled. Bracketed names stay.
std::string BracketName(std::string_view name);
// BracketName applied to the parts before and after the first ".".
std::string BracketQualifiedName(std::string_view text);
// Undoes BracketName: one pair of enclosing brackets removed, "]]" read as "]".
std::string StripBrackets(std::string_view text);
// One pair of enclosing single or double quotes removed (text of at least two characters).
std::string StripQuotes(std::string_view text);
// Every occurrence of oldText, found without case (ASCII letters), replaced by newText; nothing
// when the two are equal without case.
void ReplaceText(std::string& text, std::string_view oldText, std::string_view newText);

inline int IMax(int a, int b) { return a > b ? a : b; }
inline int IMin(int a, int b) { return a < b ? a : b; }

// A new unique file in the temporary folder, its name starting with prefix ("~xq").
std::string TempFileName(const std::string& prefix = "~xq");

}  // namespace dozo::sqlengine
