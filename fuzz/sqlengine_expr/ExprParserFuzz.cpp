// Any text given to the expression parser either parses (and then evaluates, row and batch
// alike) or raises ExQueryError: never a crash, never unbounded recursion.
//
// An input "GEN ( n" or "GEN + n" is expanded here into n nested parentheses or an n-operand
// chain, so the seeds for the deep and the long cases stay a few bytes in the repository.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "xqExpr.h"
#include "xqExprBatch.h"

using namespace dozo::sqlengine;

namespace {

class OneRowScope : public IExprScope, public IExprColumnSource {
 public:
  bool ResolveField(std::string_view table, std::string_view field, TExprFieldRef& ref) override {
    if (!table.empty() && table != "t") return false;
    static const char* names[] = {"a", "c", "s", "f"};
    static const TExprType types[] = {TExprType::ttInteger, TExprType::ttFloat, TExprType::ttString,
                                      TExprType::ttBoolean};
    for (int k = 0; k < 4; ++k) {
      if (field == names[k]) {
        ref.dataset = 0;
        ref.field = k;
        ref.type = types[k];
        ref.maxSize = 10;
        return true;
      }
    }
    return false;
  }
  TExprValue FieldValue(const TExprFieldRef& ref) override { return Value(ref.field); }
  void ReadColumn(const TExprFieldRef& ref, int64_t, int count, TExprColumn& out) override {
    if (ref.field == 2) {  // the text as views of a string kept here, as a column store serves it
      static const std::string text = Value(2).s;
      out.Reset(TExprColumn::Kind::Text, count);
      for (int r = 0; r < count; ++r) out.s[r] = text;
      return;
    }
    out.Reset(TExprColumn::Kind::Generic, count);
    for (int r = 0; r < count; ++r) out.g[r] = Value(ref.field);
  }
  static TExprValue Value(int k) {
    switch (k) {
      case 0: return TExprValue::Int(INT64_MAX);
      case 1: return TExprValue::Float(0.5);
      case 2: return TExprValue::Str("Ab%_");
      default: return TExprValue::Null(TExprType::ttBoolean);
    }
  }
};

std::string Expand(const std::string& text) {
  if (text.size() < 6 || text.compare(0, 4, "GEN ") != 0) return text;
  const char kind = text[4];
  long n = std::strtol(text.c_str() + 5, nullptr, 10);
  if (n < 0) n = 0;
  if (n > 300000) n = 300000;
  std::string out;
  if (kind == '(') {
    out.assign(n, '(');
    out += "1";
    out.append(n, ')');
  } else {
    out = "1";
    for (long k = 1; k < n; ++k) out += "+1";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string text = Expand(std::string(reinterpret_cast<const char*>(data), size));
  OneRowScope scope;
  TExprParser parser(&scope);
  parser.OnUDFCheck = [](const std::string& name, const std::vector<TExprType>&, TExprType& result, int&) {
    result = TExprType::ttInteger;
    return name == "UDF";
  };
  parser.OnUDFSolve = [](const std::string&, const TParameterList& args) {
    return TExprValue::Int(static_cast<int64_t>(args.size()));
  };
  try {
    parser.ParseExpression(text);
  } catch (const ExQueryError&) {
    return 0;
  }
  if (!parser.Expression()) return 0;
  const TExprValue row = parser.Expression()->Evaluate();
  TExprBatchProgram program(*parser.Expression());
  TExprColumn col;
  program.Run(scope, 0, 3, col);
  const TExprValue batch = col.Get(2);
  if (row.null != batch.null) std::abort();
  if (!row.null && row.type == TExprType::ttBoolean && batch.type == row.type && row.b != batch.b) std::abort();
  (void)parser.Expression()->GetMaxString();
  return 0;
}
