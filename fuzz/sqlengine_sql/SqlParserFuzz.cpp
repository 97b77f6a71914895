// Any SQL text either parses, or fails with "syntax error" or "yyparse stack overflow", or
// raises the date conversion error of a bad date literal: never a crash, never unbounded work.
//
// Inputs "GEN ( n", "GEN S n", "GEN I n" and "GEN N n" are expanded here into n nested
// parentheses, n nested subqueries, an IN list of n values and a name of n characters, so the
// seeds for the deep and the long cases stay a few bytes in the repository.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "RtlExceptions.h"
#include "xqParser.h"

using namespace dozo::sqlengine;

namespace {

std::string Expand(const std::string& text) {
  if (text.size() < 6 || text.compare(0, 4, "GEN ") != 0) return text;
  const char kind = text[4];
  long n = std::strtol(text.c_str() + 5, nullptr, 10);
  if (n < 0) n = 0;
  if (n > 1'000'000) n = 1'000'000;
  std::string out;
  switch (kind) {
    case '(':
      out = "SELECT " + std::string(n, '(') + "a" + std::string(n, ')') + " FROM t";
      break;
    case 'S':
      out = "SELECT a FROM t WHERE a IN ";
      for (long k = 0; k < n; ++k) out += "(SELECT a FROM t WHERE a IN ";
      out += "(1)";
      out.append(n, ')');
      break;
    case 'I':
      out = "SELECT a FROM t WHERE a IN (1";
      while (static_cast<long>(out.size()) < n) out += ", 12345";
      out += ")";
      break;
    default:
      out = "SELECT " + std::string(n, 'x') + " FROM t";
      break;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string text = Expand(std::string(reinterpret_cast<const char*>(data), size));
  std::string message;
  try {
    if (XqCheckStatement(text, &message)) return 0;
  } catch (const dozo::EConvertError&) {
    return 0;
  }
  if (message != "syntax error" && message != "yyparse stack overflow") std::abort();
  return 0;
}
