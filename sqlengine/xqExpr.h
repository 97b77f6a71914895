#pragma once
// The expression language of the query engine: lexer, parser and the parsed tree with its
// evaluation for the current record. Names resolve through a scope the caller implements (the
// analyzer: default dataset, tables by name or alias, null rows of outer joins, parameters).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xqLexRuntime.h"
#include "xqMiscel.h"
#include "xqParseRuntime.h"

namespace dozo::sqlengine {

enum class TExprType : uint8_t { ttString, ttFloat, ttInteger, ttBoolean };

// A value: a NULL, or one of the four types. Dates are day numbers (floats).
struct TExprValue {
  TExprType type = TExprType::ttString;
  bool null = true;
  int64_t i = 0;
  double f = 0;
  bool b = false;
  std::string s;  // UTF-8

  static TExprValue Null(TExprType t = TExprType::ttString) {
    TExprValue v;
    v.type = t;
    return v;
  }
  static TExprValue Int(int64_t x) {
    TExprValue v;
    v.type = TExprType::ttInteger;
    v.null = false;
    v.i = x;
    return v;
  }
  static TExprValue Float(double x) {
    TExprValue v;
    v.type = TExprType::ttFloat;
    v.null = false;
    v.f = x;
    return v;
  }
  static TExprValue Bool(bool x) {
    TExprValue v;
    v.type = TExprType::ttBoolean;
    v.null = false;
    v.b = x;
    return v;
  }
  static TExprValue Str(std::string x) {
    TExprValue v;
    v.type = TExprType::ttString;
    v.null = false;
    v.s = std::move(x);
    return v;
  }
};

// A field an expression reads, as the scope resolved it.
struct TExprFieldRef {
  int dataset = -1;  // the scope's number of the dataset
  int field = -1;    // the scope's number of the field in it
  TExprType type = TExprType::ttString;
  int maxSize = 0;   // longest string value (string fields)
  std::string name;  // as written
};

class IExprScope {
 public:
  virtual ~IExprScope() = default;
  // table is empty for an unqualified name. False when there is no such field.
  virtual bool ResolveField(std::string_view table, std::string_view field, TExprFieldRef& ref) = 0;
  // The field's value in the current record of its dataset (null on the null side of a join).
  virtual TExprValue FieldValue(const TExprFieldRef& ref) = 0;
  // Parameters ":name".
  virtual bool ResolveParam(std::string_view name, TExprType& type);
  virtual TExprValue ParamValue(std::string_view name);
  // {Aggregate n}, {Subquery n}, (Subquery n).
  virtual bool ResolvePlaceholder(bool aggregate, int n, TExprType& type);
  virtual TExprValue PlaceholderValue(bool aggregate, int n);
};

// Functions the engine does not know are offered to the caller: check gives the result type (and
// the longest string) or declines; solve computes the value from the evaluated arguments.
using TParameterList = std::vector<TExprValue>;
using TUDFCheck = std::function<bool(const std::string& name, const std::vector<TExprType>& args,
                                     TExprType& result, int& maxString)>;
using TUDFSolve = std::function<TExprValue(const std::string& name, const TParameterList& args)>;

enum class TExprNodeKind : uint8_t {
  Const, Field, Param, Placeholder, Chain, Compare, Not, Negate, Func, Case, Udf
};

enum class TExprFunc : uint8_t {
  Year, Month, Day, Hour, Minute, Second, Trim, Copy, Length, Like, NotLike, IsNull, Left, Right,
  Upper, DummyDate, DummyBoolean
};

// Operators of chains and comparisons (tokens of the language).
enum class TExprOp : uint8_t { Or, And, Add, Sub, Mul, FDiv, Mod, IDiv, Shl, Shr, Pow, Eq, Lt, Gt, Ne, Le, Ge };

struct TExprNode {
  TExprNodeKind kind = TExprNodeKind::Const;
  TExprType type = TExprType::ttString;
  bool closed = false;  // in parentheses: a chain of the same level starts a new node
  int level = 0;        // chain level
  TExprFunc func = TExprFunc::Year;
  std::vector<int> kids;
  std::vector<TExprOp> ops;  // ops[k] joins kids[k] and kids[k + 1] (chains, comparisons)
  TExprValue value;          // constants
  TExprFieldRef field;
  std::string name;          // parameters, UDFs
  int number = 0;            // placeholders
  bool aggregate = false;
  int maxString = 0;
};

namespace exprops {
class TLikeMatcher;
}

class TExpression {
 public:
  TExpression(std::vector<TExprNode> nodes, int root, IExprScope* scope, TUDFSolve udf);

  int GetMaxString() const;
  std::string GetAsString() const;
  double GetAsFloat() const;
  int64_t GetAsInteger() const;
  bool GetAsBoolean() const;
  TExprType GetExprType() const;
  // True when the value is NULL or an empty string.
  bool IsNull() const;

  TExprValue Evaluate() const { return Eval(root_); }
  TExprValue Eval(int node) const;

  const std::vector<TExprNode>& Nodes() const { return nodes_; }
  int Root() const { return root_; }
  IExprScope* Scope() const { return scope_; }
  const TUDFSolve& Udf() const { return udf_; }

 private:
  std::vector<TExprNode> nodes_;
  int root_;
  IExprScope* scope_;
  TUDFSolve udf_;
  // Per node: the matcher of a LIKE with a constant pattern and escape, prepared once.
  std::vector<std::shared_ptr<const exprops::TLikeMatcher>> likes_;
};

// Operations shared by row and batch evaluation, so the two give the same values.
namespace exprops {
TExprValue Arith(TExprOp op, const TExprValue& a, const TExprValue& b);
TExprValue Compare(TExprOp op, const TExprValue& a, const TExprValue& b);
TExprValue Logic(TExprOp op, const TExprValue& a, const TExprValue& b);
TExprValue Negate(const TExprValue& a);
TExprValue NotOf(const TExprValue& a);
TExprValue Function(TExprFunc f, const std::vector<TExprValue>& args);
bool Like(std::string_view text, std::string_view pattern, std::string_view escape);
// A LIKE pattern folded once, for matching many texts.
class TLikeMatcher {
 public:
  // literals: prepare the search for literals (worth it when the matcher serves many texts).
  TLikeMatcher(std::string_view pattern, std::string_view escape, bool literals = true);
  bool Match(std::string_view text) const;

 private:
  bool MatchPieces(std::string_view text) const;

  std::u32string pattern_;
  char32_t escape_ = 0;
  bool hasEscape_ = false;
  // An ASCII pattern of literals and "%" only: its literals (upper case) between the "%"s, so
  // ASCII texts match by searching for them instead of walking the pattern.
  bool pieces_ = false;
  bool pieceLetters_ = false;  // a literal holds a letter
  std::vector<std::string> piece_;
  std::vector<uint8_t> letters_;  // per literal
};
std::string ToString(const TExprValue& v);
double ToFloat(const TExprValue& v);
int64_t ToInteger(const TExprValue& v);
bool ToBoolean(const TExprValue& v);
}  // namespace exprops

class TExprLexer : public TCustomLexer {
 public:
  using TCustomLexer::TCustomLexer;
  int yylex() override;
};

// The compiled-in tables of the expression grammar.
const TParseTables& ExprParseTables();

class TExprParser : public TCustomParser {
 public:
  explicit TExprParser(IExprScope* scope);
  ~TExprParser() override;

  // An empty text leaves the parser unchanged; otherwise parses and keeps the new tree, or raises
  // ExQueryError (" %s at line : %d, Column: %d, token: %s" for syntax errors).
  void ParseExpression(const std::string& text);
  // The same parse without raising: true when the text parsed.
  bool CheckExpression(const std::string& text);

  TExpression* Expression() const { return expression_.get(); }
  const std::vector<std::string>& FieldNames() const { return fieldNames_; }
  const std::vector<TExprFieldRef>& Fields() const { return fields_; }
  bool IsSingleField() const { return singleField_; }
  // Distinct datasets the expression reads, in order of first appearance.
  const std::vector<int>& ReferencedDatasets() const { return datasets_; }
  // Attached by the caller beforehand (or none): a successful parse adds its datasets to it.
  TReferencedDatasetList* ReferencedDatasetList = nullptr;

  TUDFCheck OnUDFCheck;
  TUDFSolve OnUDFSolve;

 protected:
  void yyaction(int rule, const std::string* values, int len) override;

 private:
  int Add(TExprNode n);
  int Pop();
  void Chain(int level, TExprOp op);
  void Binary(TExprOp op);
  void MakeFunction(const std::string& name, int argCount);
  void AddField(const TExprFieldRef& ref);
  [[noreturn]] void Fail(const std::string& message);

  IExprScope* scope_;
  TExprLexer lexer_;
  std::unique_ptr<TExpression> expression_;
  std::vector<TExprNode> nodes_;
  std::vector<int> stack_;
  std::vector<int> argCounts_;
  std::vector<std::string> fieldNames_;
  std::vector<TExprFieldRef> fields_;
  std::vector<int> datasets_;
  bool singleField_ = false;
};

}  // namespace dozo::sqlengine
