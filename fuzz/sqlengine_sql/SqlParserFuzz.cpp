// Any SQL text either parses, or fails with "syntax error" or "yyparse stack overflow", or
// raises the date conversion error of a bad date literal: never a crash, never unbounded work.
// Building the statement model agrees: a text the grammar accepts gives a model unless a CREATE
// or ALTER TABLE check refuses it, and a refused text gives an error.
//
// Inputs "GEN ( n", "GEN S n", "GEN I n" and "GEN N n" are expanded here into n nested
// parentheses, n nested subqueries, an IN list of n values and a name of n characters ("GEN + n":
// a sum of n terms, whose text the actions extend in place), so the
// seeds for the deep and the long cases stay a few bytes in the repository.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "RtlExceptions.h"
#include "xqAnalyzer.h"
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
    case '+':
      out = "SELECT a";
      for (long k = 0; k < n; ++k) out += " + a";
      out += " FROM t";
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
  bool accepted = false;
  std::string model;
  try {
    accepted = XqCheckStatement(text, &message);
    model = XqDescribeStatement(text, "m/d/yyyy");
  } catch (const dozo::EConvertError&) {
    return 0;
  }
  const bool refused = model.rfind("Error: ", 0) == 0;
  if (accepted) {
    if (refused && model.rfind("Error: Duplicate field name", 0) != 0 &&
        model.rfind("Error: BLOB FIELD: wrong type (1-5)", 0) != 0 &&
        model.rfind("Error: PRIMARY KEY: field not found", 0) != 0)
      std::abort();
    return 0;
  }
  if (!refused) std::abort();
  if (message != "syntax error" && message != "yyparse stack overflow") std::abort();
  return 0;
}
