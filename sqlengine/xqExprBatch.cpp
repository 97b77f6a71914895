#include "xqExprBatch.h"

#include <cmath>

namespace dozo::sqlengine {

using namespace exprops;
using Kind = TExprColumn::Kind;

void TExprColumn::Reset(Kind k, int rows) {
  kind = k;
  count = rows;
  null.assign(k == Kind::Generic ? 0 : rows, 0);
  i.clear();
  f.clear();
  b.clear();
  s.clear();
  g.clear();
  switch (k) {
    case Kind::Int: i.resize(rows); break;
    case Kind::Float: f.resize(rows); break;
    case Kind::Bool: b.resize(rows); break;
    case Kind::Text: s.resize(rows); break;
    case Kind::Generic: g.resize(rows); break;
  }
}

TExprValue TExprColumn::Get(int row) const {
  switch (kind) {
    case Kind::Int: return null[row] ? TExprValue::Null(TExprType::ttInteger) : TExprValue::Int(i[row]);
    case Kind::Float: return null[row] ? TExprValue::Null(TExprType::ttFloat) : TExprValue::Float(f[row]);
    case Kind::Bool: return null[row] ? TExprValue::Null(TExprType::ttBoolean) : TExprValue::Bool(b[row] != 0);
    case Kind::Text: return null[row] ? TExprValue::Null(TExprType::ttString) : TExprValue::Str(std::string(s[row]));
    case Kind::Generic: return g[row];
  }
  return TExprValue::Null();
}

void TExprColumn::ToGeneric() {
  if (kind == Kind::Generic) return;
  std::vector<TExprValue> values(count);
  for (int r = 0; r < count; ++r) values[r] = Get(r);
  Reset(Kind::Generic, count);
  g = std::move(values);
}

namespace {

void Broadcast(const TExprValue& v, int count, TExprColumn& out) {
  if (!v.null && v.type == TExprType::ttInteger) {
    out.Reset(Kind::Int, count);
    std::fill(out.i.begin(), out.i.end(), v.i);
  } else if (!v.null && v.type == TExprType::ttFloat) {
    out.Reset(Kind::Float, count);
    std::fill(out.f.begin(), out.f.end(), v.f);
  } else if (!v.null && v.type == TExprType::ttBoolean) {
    out.Reset(Kind::Bool, count);
    std::fill(out.b.begin(), out.b.end(), v.b);
  } else {
    out.Reset(Kind::Generic, count);
    std::fill(out.g.begin(), out.g.end(), v);
  }
}

bool Numeric(Kind k) { return k == Kind::Int || k == Kind::Float; }

double F(const TExprColumn& c, int r) { return c.kind == Kind::Int ? static_cast<double>(c.i[r]) : c.f[r]; }

// Integer + - * over two integer columns; false (out untouched) when a row overflows, so the
// caller takes the row road, where that row continues as a float.
bool IntArith(TExprOp op, const TExprColumn& a, const TExprColumn& b, TExprColumn& out) {
  const int n = a.count;
  TExprColumn r;
  r.Reset(Kind::Int, n);
  bool over = false;
  for (int k = 0; k < n; ++k) {
    int64_t v = 0;
    bool o = op == TExprOp::Add   ? __builtin_add_overflow(a.i[k], b.i[k], &v)
             : op == TExprOp::Sub ? __builtin_sub_overflow(a.i[k], b.i[k], &v)
                                  : __builtin_mul_overflow(a.i[k], b.i[k], &v);
    const uint8_t nul = a.null[k] | b.null[k];
    r.null[k] = nul;
    r.i[k] = v;
    over |= o && !nul;
  }
  if (over) return false;
  out = std::move(r);
  return true;
}

bool NumericArith(TExprOp op, const TExprColumn& a, const TExprColumn& b, TExprColumn& out) {
  if (!Numeric(a.kind) || !Numeric(b.kind)) return false;
  if (a.kind == Kind::Int && b.kind == Kind::Int) {
    if (op == TExprOp::Add || op == TExprOp::Sub || op == TExprOp::Mul) return IntArith(op, a, b, out);
    if (op != TExprOp::FDiv) return false;
  }
  if (op != TExprOp::Add && op != TExprOp::Sub && op != TExprOp::Mul && op != TExprOp::FDiv) return false;
  const int n = a.count;
  TExprColumn r;
  r.Reset(Kind::Float, n);
  for (int k = 0; k < n; ++k) {
    const double x = F(a, k), y = F(b, k);
    uint8_t nul = a.null[k] | b.null[k];
    double v = 0;
    switch (op) {
      case TExprOp::Add: v = x + y; break;
      case TExprOp::Sub: v = x - y; break;
      case TExprOp::Mul: v = x * y; break;
      default:
        if (y == 0) nul = 1;
        else v = x / y;
        break;
    }
    r.null[k] = nul;
    r.f[k] = v;
  }
  out = std::move(r);
  return true;
}

bool Logic3(TExprOp op, const TExprColumn& a, const TExprColumn& b, TExprColumn& out) {
  if (a.kind != Kind::Bool || b.kind != Kind::Bool) return false;
  const int n = a.count;
  TExprColumn r;
  r.Reset(Kind::Bool, n);
  const bool isOr = op == TExprOp::Or;
  for (int k = 0; k < n; ++k) {
    const bool at = !a.null[k] && a.b[k], bt = !b.null[k] && b.b[k];
    const bool af = !a.null[k] && !a.b[k], bf = !b.null[k] && !b.b[k];
    if (isOr) {
      r.b[k] = at || bt;
      r.null[k] = !(at || bt) && (a.null[k] || b.null[k]);
    } else {
      r.b[k] = !(af || bf);
      r.null[k] = !(af || bf) && (a.null[k] || b.null[k]);
      if (r.null[k]) r.b[k] = 0;
    }
  }
  out = std::move(r);
  return true;
}

template <class T>
bool Cmp(TExprOp op, T x, T y) {
  switch (op) {
    case TExprOp::Eq: return x == y;
    case TExprOp::Ne: return x != y;
    case TExprOp::Lt: return x < y;
    case TExprOp::Gt: return x > y;
    case TExprOp::Le: return x <= y;
    default: return x >= y;
  }
}

bool NumericCompare(TExprOp op, const TExprColumn& a, const TExprColumn& b, TExprColumn& out) {
  if (!Numeric(a.kind) || !Numeric(b.kind)) return false;
  const int n = a.count;
  TExprColumn r;
  r.Reset(Kind::Bool, n);
  if (a.kind == Kind::Int && b.kind == Kind::Int) {
    for (int k = 0; k < n; ++k) r.b[k] = Cmp(op, a.i[k], b.i[k]);
  } else {
    for (int k = 0; k < n; ++k) {
      // As the row road: unordered (NaN) compares as equal.
      const double x = F(a, k), y = F(b, k);
      const int c = x < y ? -1 : x > y ? 1 : 0;
      r.b[k] = Cmp(op, c, 0);
    }
  }
  for (int k = 0; k < n; ++k) {
    r.null[k] = a.null[k] | b.null[k];
    if (r.null[k]) r.b[k] = 0;
  }
  out = std::move(r);
  return true;
}

}  // namespace

TExprBatchProgram::TExprBatchProgram(const TExpression& expression) : expr_(expression) {
  const auto& nodes = expr_.Nodes();
  likes_.resize(nodes.size());
  for (size_t k = 0; k < nodes.size(); ++k) {
    const TExprNode& n = nodes[k];
    if (n.kind != TExprNodeKind::Func || (n.func != TExprFunc::Like && n.func != TExprFunc::NotLike)) continue;
    const TExprNode& pat = nodes[n.kids[1]];
    const TExprNode& esc = nodes[n.kids[2]];
    if (pat.kind == TExprNodeKind::Const && esc.kind == TExprNodeKind::Const && !pat.value.null && !esc.value.null)
      likes_[k] = std::make_unique<TLikeMatcher>(ToString(pat.value), ToString(esc.value));
  }
}

void TExprBatchProgram::Run(IExprColumnSource& source, int64_t first, int count, TExprColumn& out) const {
  Eval(expr_.Root(), source, first, count, out);
}

void TExprBatchProgram::Eval(int index, IExprColumnSource& source, int64_t first, int count,
                             TExprColumn& out) const {
  const TExprNode& n = expr_.Nodes()[index];
  switch (n.kind) {
    case TExprNodeKind::Const: Broadcast(n.value, count, out); return;
    case TExprNodeKind::Field: source.ReadColumn(n.field, first, count, out); return;
    case TExprNodeKind::Param: Broadcast(expr_.Scope()->ParamValue(n.name), count, out); return;
    case TExprNodeKind::Placeholder:
      Broadcast(expr_.Scope()->PlaceholderValue(n.aggregate, n.number), count, out);
      return;
    case TExprNodeKind::Chain: {
      Eval(n.kids[0], source, first, count, out);
      TExprColumn rhs, next;
      for (size_t k = 0; k < n.ops.size(); ++k) {
        const TExprOp op = n.ops[k];
        Eval(n.kids[k + 1], source, first, count, rhs);
        const bool logic = op == TExprOp::Or || op == TExprOp::And;
        if (logic ? Logic3(op, out, rhs, next) : NumericArith(op, out, rhs, next)) {
          std::swap(out, next);
          continue;
        }
        out.ToGeneric();
        for (int r = 0; r < count; ++r)
          out.g[r] = logic ? Logic(op, out.g[r], rhs.Get(r)) : Arith(op, out.g[r], rhs.Get(r));
      }
      return;
    }
    case TExprNodeKind::Compare: {
      TExprColumn a, b;
      Eval(n.kids[0], source, first, count, a);
      Eval(n.kids[1], source, first, count, b);
      if (NumericCompare(n.ops[0], a, b, out)) return;
      out.Reset(Kind::Bool, count);
      for (int r = 0; r < count; ++r) {
        const TExprValue v = Compare(n.ops[0], a.Get(r), b.Get(r));
        out.null[r] = v.null;
        out.b[r] = v.b;
      }
      return;
    }
    case TExprNodeKind::Not: {
      TExprColumn a;
      Eval(n.kids[0], source, first, count, a);
      out.Reset(Kind::Bool, count);
      for (int r = 0; r < count; ++r) {
        const TExprValue v = NotOf(a.Get(r));
        out.null[r] = v.null;
        out.b[r] = v.b;
      }
      return;
    }
    case TExprNodeKind::Negate: {
      Eval(n.kids[0], source, first, count, out);
      if (out.kind == Kind::Float) {
        for (int r = 0; r < count; ++r) out.f[r] = -out.f[r];
        return;
      }
      out.ToGeneric();
      for (int r = 0; r < count; ++r) out.g[r] = exprops::Negate(out.g[r]);
      return;
    }
    case TExprNodeKind::Func:
      if (likes_[index]) {
        TExprColumn text;
        Eval(n.kids[0], source, first, count, text);
        out.Reset(Kind::Bool, count);
        const bool positive = n.func == TExprFunc::Like;
        const TLikeMatcher& like = *likes_[index];
        if (text.kind == Kind::Text) {
          for (int r = 0; r < count; ++r) {
            out.null[r] = text.null[r];
            out.b[r] = !text.null[r] && like.Match(text.s[r]) == positive;
          }
          return;
        }
        for (int r = 0; r < count; ++r) {
          if (text.kind == Kind::Generic) {
            const TExprValue& v = text.g[r];
            if (v.null) {
              out.null[r] = 1;
              continue;
            }
            out.b[r] = like.Match(v.type == TExprType::ttString ? v.s : ToString(v)) == positive;
            continue;
          }
          const TExprValue v = text.Get(r);
          if (v.null) {
            out.null[r] = 1;
            continue;
          }
          out.b[r] = like.Match(ToString(v)) == positive;
        }
        return;
      }
      [[fallthrough]];
    case TExprNodeKind::Udf:
    case TExprNodeKind::Case: {
      // Row by row over the argument vectors, with the row road's operations.
      std::vector<TExprColumn> args(n.kids.size());
      for (size_t k = 0; k < n.kids.size(); ++k) Eval(n.kids[k], source, first, count, args[k]);
      out.Reset(Kind::Generic, count);
      std::vector<TExprValue> values(n.kids.size());
      for (int r = 0; r < count; ++r) {
        for (size_t k = 0; k < n.kids.size(); ++k) values[k] = args[k].Get(r);
        if (n.kind == TExprNodeKind::Func) {
          out.g[r] = Function(n.func, values);
        } else if (n.kind == TExprNodeKind::Udf) {
          out.g[r] = expr_.Udf() ? expr_.Udf()(n.name, values) : TExprValue::Null(n.type);
        } else {
          TExprValue v = TExprValue::Null(n.type);
          bool done = false;
          for (size_t k = 0; k + 1 < values.size(); k += 2) {
            if (!values[k].null && ToBoolean(values[k])) {
              v = values[k + 1];
              done = true;
              break;
            }
          }
          if (!done && values.size() % 2 == 1) v = values.back();
          if (n.type == TExprType::ttFloat && v.type == TExprType::ttInteger) {
            v.type = TExprType::ttFloat;  // as the row road: integers of a float CASE are floats
            v.f = static_cast<double>(v.i);
          }
          out.g[r] = std::move(v);
        }
      }
      return;
    }
  }
}

}  // namespace dozo::sqlengine
