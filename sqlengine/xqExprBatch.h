#pragma once
// Batch evaluation: an expression run over column vectors of up to 1,024 rows at once. Numbers,
// booleans, comparisons, logic and LIKE with a constant pattern run as loops over the vectors;
// every other node runs row by row over the same vectors with the row evaluation's operations,
// so each row's value equals what TExpression gives for that record.
#include <cstdint>
#include <string_view>
#include <vector>

#include "xqExpr.h"

namespace dozo::sqlengine {

constexpr int kExprBatchRows = 1024;

struct TExprColumn {
  // Text: views of strings the source keeps (no copy per row); they must stay valid until the
  // batch has been evaluated, so a source serves them only from its own rows, never from a scratch
  // buffer that its next ReadColumn reuses.
  enum class Kind : uint8_t { Int, Float, Bool, Text, Generic };
  Kind kind = Kind::Generic;
  int count = 0;
  std::vector<uint8_t> null;  // typed kinds: 1 for a NULL row
  std::vector<int64_t> i;
  std::vector<double> f;
  std::vector<uint8_t> b;
  std::vector<std::string_view> s;  // Text (UTF-8)
  std::vector<TExprValue> g;  // Generic: the values themselves

  void Reset(Kind k, int rows);
  TExprValue Get(int row) const;
  void ToGeneric();
};

// Where the rows come from: a dataset's stored cells, or any other column store.
class IExprColumnSource {
 public:
  virtual ~IExprColumnSource() = default;
  // Rows first .. first + count - 1 of the field into out (count <= kExprBatchRows).
  virtual void ReadColumn(const TExprFieldRef& ref, int64_t first, int count, TExprColumn& out) = 0;
};

class TExprBatchProgram {
 public:
  // The expression must outlive the program. Parameters and placeholders are read from its scope
  // once per batch.
  explicit TExprBatchProgram(const TExpression& expression);

  // Evaluates rows first .. first + count - 1 into out.
  void Run(IExprColumnSource& source, int64_t first, int count, TExprColumn& out) const;

 private:
  void Eval(int node, IExprColumnSource& source, int64_t first, int count, TExprColumn& out) const;

  const TExpression& expr_;
  std::vector<std::unique_ptr<exprops::TLikeMatcher>> likes_;  // per node: a constant pattern
};

}  // namespace dozo::sqlengine
