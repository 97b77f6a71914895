#pragma once
// Formula trees evaluated a batch of rows at a time at the whole-value position. A tree built only
// of the nodes covered here (number and integer constants, field terms over single integer or
// float fields, + - * /, the ordering comparisons, Contains and NotContains over a text field
// term and a constant, = and <> between a stored text value and a text constant, And, Or, Not) compiles into a program of steps over columns: each field
// term reads its cells once per batch through the storage's ReadCells, each operator runs over
// the whole column. Rows where the tree would raise (overflow, division by zero, an invalid
// operation) are marked for the tree itself, so that results and errors stay those of
// row-by-row evaluation; a tree with any other node does not compile and callers evaluate it
// row by row. Field terms of the layers above (a grid's cell references) compile too when that
// layer describes them through SetBatchTermReader at its start-up.
#include <cstdint>
#include <memory>
#include <vector>

#include "OB_Storage.h"

namespace dozo {

class TobFunction;

// What a field term of a layer above the data file reads: one storage field at the evaluated row
// at the whole-value position, as a number or a text.
struct TobBatchTerm {
  // tkValue: a text field's stored value as the storage gives it (GetValueInto, GetAsVariant).
  enum TKind : uint8_t { tkNone, tkNumber, tkText, tkWideText, tkValue };
  TKind Kind = tkNone;
  TobDataStorage* Storage = nullptr;
  int32_t Field = -1;
  // Number terms: the term's value is the field's (an integer field an integer, unless AsFloat).
  bool AsFloat = false;
  // A number that the term only gives as its TryAsDozoValue (not as TryAsFloat / TryAsInteger).
  bool DozoValueOnly = false;
  // A text term: an empty text has no value either (a null cell never has one).
  bool EmptyIsNull = false;
};
// Describes node as a field term of its layer (false: not one it knows).
using TobBatchTermReader = bool (*)(const TobFunction& node, TobBatchTerm& out);
// Installed once by the layer's start-up routine; filter programs consult it.
void SetBatchTermReader(TobBatchTermReader reader);

class TobBatchProgram {
 public:
  // Rows of one Run at most.
  static constexpr int32_t MaxRows = 1024;

  // The value of a number formula as its TryAsDozoValue gives it (an integer or a float by the
  // root's result type): null when a node is not covered (the root must be + - * or /).
  static std::unique_ptr<TobBatchProgram> CompileNumber(TobFunction& root);
  // The decision of a row filter (as TobFilter::Accepts at the whole-value position): null when
  // a node is not covered.
  static std::unique_ptr<TobBatchProgram> CompileFilter(TobFunction& root);
  ~TobBatchProgram();
  TobBatchProgram(const TobBatchProgram&) = delete;
  TobBatchProgram& operator=(const TobBatchProgram&) = delete;

  // True when every field term's storage has the rows firstRow .. firstRow + count - 1.
  bool Covers(int32_t firstRow, int32_t count) const;
  // Evaluates count (<= MaxRows) rows from firstRow. A failure of a storage read passes on and
  // leaves no rows held.
  void Run(int32_t firstRow, int32_t count);
  // The rows of the last Run.
  int32_t FirstRow() const { return first_; }
  int32_t Count() const { return count_; }
  bool Holds(int32_t row) const { return row >= first_ && row - first_ < count_; }
  void Forget() { count_ = 0; }

  // Results for row FirstRow() + i. NeedsTree: the tree must evaluate that row itself.
  bool NeedsTree(int32_t i) const { return bad_[i] != 0; }
  // Number programs: whether the value is an integer, the value, and whether the formula
  // signalled null.
  bool IsInteger() const;
  double Value(int32_t i) const { return value_[i]; }
  bool IsNull(int32_t i) const { return sig_[i] != 0; }
  // Filter programs: whether the row is accepted.
  bool Accepted(int32_t i) const { return !sig_[i] && value_[i] != 0; }
  // Whether the tree must evaluate any of the first n rows; the acceptance of the first n rows
  // into out (one byte each, 1 accepted), for a run in which none needs the tree.
  bool AnyNeedsTree(int32_t n) const;
  void AcceptedInto(int32_t n, uint8_t* out) const;

 private:
  struct TReg;
  struct TStep;

 public:
  struct TCodeVerdicts;

 private:
  TobBatchProgram();
  enum TRequest : uint8_t { rmFloat, rmInteger, rmDozo };
  int32_t CompileNumberNode(TobFunction& node, TRequest request);
  int32_t CompileTermNode(TobFunction& node, TRequest request);
  int32_t CompileDecision(TobFunction& node);
  int32_t NewReg();
  void RunStep(TStep& s, int32_t n);
  // A Contains step decided per code of its field; false when the storage has no codes.
  bool RunContainsByCode(TStep& s, int32_t firstRow, int32_t n);
  // An equality step: decided once per code of its field where the storage has codes, else
  // cell by cell.
  void RunEqual(TStep& s, int32_t firstRow, int32_t n);

  std::vector<std::unique_ptr<TReg>> regs_;
  std::vector<std::unique_ptr<TStep>> steps_;
  int32_t result_ = -1;
  // The result register's columns.
  const double* value_ = nullptr;
  const uint8_t* sig_ = nullptr;
  const uint8_t* bad_ = nullptr;
  bool filter_ = false;  // a filter program (the terms of other layers are read)
  void SetResult(int32_t reg);
  int32_t first_ = 0;
  int32_t count_ = 0;
};

}  // namespace dozo
