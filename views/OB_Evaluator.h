#pragma once
// Formulas over grid cells: the evaluator (a one-field storage whose values are a formula
// evaluated record by record, the storage of every formula column), the cell-reference nodes
// through which formulas read other columns, the statistic functions and formula summaries that
// read the grid's group tree, and the formula column itself.
//
// Threads: grid workers read formula cells while the main thread paints, so every evaluating
// operation of an evaluator holds its lock for the whole evaluation (the nodes keep row state).
// A formula that reads another formula column takes that column's lock while holding its own;
// a cycle of formula columns would therefore recurse forever (or deadlock across threads), and
// is refused when a formula is set.
//
// Carrying a formula (TobGridMoveInfo, OB_Function.h): 0 it is cloned with its references
// re-bound by field name in the target, 1 only its values are copied, 2 nothing is carried.
#include <cstdint>
#include <mutex>
#include <vector>

#include "OB_Function.h"
#include "OB_GridColumns.h"
#include "OB_Storage.h"
#include "SRF_Funcs.h"

namespace dozo {

class TobCustomDBGrid;
class TobgComputableColumn;
class TobgSummary;

// Stops a dependency walk at the first node that refers to the column; never leaves it.
DOZO_DECLARE_EXCEPTION(EColumnDependsOn, Exception);
// A formula that would make formula columns read each other in a circle.
DOZO_DECLARE_EXCEPTION(EFormulaCycle, Exception);

TobGridMoveInfo MakeGridMoveInfo(uint8_t mode, TobCustomDBGrid* source, TobCustomDBGrid* target);
TobGridMoveInfo MakeCloneInfo(uint8_t mode, TobDataStorage* storage, TobCustomDBGrid* target);
// A grid reads a data file when one of its stored columns reads a data-file reader.
bool GridReadsDataFile(const TobCustomDBGrid* grid);
// The grid's first data column with the field name (exact), or nullptr.
TobgColumn* FindColumnByFieldName(const TobCustomDBGrid* grid, const AnsiString& fieldName);
// Binds every cell reference of the formula to the grid's column of its field name (storage and
// field index); false when some reference names no column of the grid.
bool RebindCellReferences(TobFunction& formula, const TobCustomDBGrid* grid);
// The name itself when no other data column of the grid has it, else the name with " (2)",
// " (3)" ... appended, the first free one.
AnsiString MakeUniqueFieldName(const TobCustomDBGrid* grid, const AnsiString& name, const TobgColumn* except);

// ---- evaluator --------------------------------------------------------------------------------

class TobEvaluator : public TobDataStorage {
 public:
  // Takes the formula (a null formula becomes a Null constant).
  explicit TobEvaluator(TobFunctionPtr formula);

  TobFunction& Formula() const { return *formula_; }
  // Replaces the formula under the lock; the former one is handed back.
  TobFunctionPtr ReplaceFormula(TobFunctionPtr formula);
  void UpdateResultTypes();

  int32_t CurrentRecord = -1;
  int32_t RecordCount = 0;
  int32_t FieldSize = 0;
  TobMvPosition Position = WholeValuePosition;
  TFieldType ResultFieldType = ftUnknown;
  uint8_t ResultDozoType = 0;
  AnsiString MvSeparator = ",";

  int32_t GetRecordCount() override { return RecordCount; }
  int32_t GetFieldCount() override { return 1; }
  uint8_t GetDozoType(int32_t) override { return ResultDozoType; }
  TFieldType GetFieldType(int32_t) override { return ResultFieldType; }
  void SetFieldType(int32_t, TFieldType) override {}
  uint8_t GetFieldDisplayKind(int32_t) override;
  int32_t GetFieldSize(int32_t) override { return FieldSize; }
  void SetFieldSize(int32_t, int32_t size) override { FieldSize = size; }
  int32_t GetValueCount(int32_t row, int32_t field) override;
  AnsiString GetMvSeparator(int32_t) override { return MvSeparator; }
  void SetMvSeparator(int32_t, const AnsiString& separator) override { MvSeparator = separator; }
  Variant GetItemAsVariant(int32_t row, int32_t field, int32_t itemIndex) override;
  bool IsNull(int32_t row, int32_t field) override;
  // Nulls pass as EFuncIsNull.
  AnsiString GetAsString(int32_t row, int32_t field) override;
  WideString GetDisplayWideText(int32_t row, int32_t field, const TobFormatRec& format, const TobLocality& locality,
                                const TobMvPosition& position) override;
  Variant GetAsVariant(int32_t row, int32_t field) override;
  TDozoVariant GetValue(int32_t row, int32_t field, const TobMvPosition& position) override;
  // EFuncIsNull gives the empty text, EIncorrectFuncParam and EVariantError "#VALUE!".
  AnsiString GetDisplayText(int32_t row, int32_t field, const TobFormatRec& format, const TobLocality& locality,
                            const TobMvPosition& position) override;
  AnsiString GetItemDisplayText(int32_t row, int32_t field, int32_t itemIndex, const TobFormatRec& format,
                                const TobLocality& locality) override;

  // The evaluation callback: the record into record-number nodes, the position into the rest.
  void SupplyContext(TobFunction& node);
  TobEvalCallback Callback() { return TobEvalCallback::Of<&TobEvaluator::SupplyContext>(this); }

 private:
  // Re-entrant on one thread: an operation may call another of the same evaluator.
  using TLock = std::unique_lock<std::recursive_mutex>;
  TLock Enter(int32_t record);
  TDozoVariant ValueLocked(const TobMvPosition& position);
  WideString DisplayWideLocked(const TobMvPosition& position, const TobLocality& locality, const TobFormatRec& rec);

  TobFunctionPtr formula_;
  std::recursive_mutex lock_;
};

// ---- link nodes ---------------------------------------------------------------------------------

class TobStorageLinkFunc : public TobFunction {
  DOZO_FUNC_CLASS(TobStorageLinkFunc, TobFunction)
  TobDataStorage* Storage = nullptr;  // not owned
  WideString GetFormulaText() const override;
  bool IsEqual(const TobFunction* other) const override;
  TobFunctionPtr Clone(const TobGridMoveInfo& info) const override;
  using TobFunction::Clone;

 protected:
  void AssignValue(const TobFunction& source) override { Storage = static_cast<const TobStorageLinkFunc&>(source).Storage; }
};

class TobColumnLinkFunc : public TobFunction {
  DOZO_FUNC_CLASS(TobColumnLinkFunc, TobFunction)
  TobgColumn* Column = nullptr;  // not owned; may be nil
  WideString GetFormulaText() const override;
  bool IsEqual(const TobFunction* other) const override;
  // Re-bound in the target: a formula column to the first one with an equal formula, another
  // column to the first stored column of the same field index and data type.
  TobFunctionPtr Clone(const TobGridMoveInfo& info) const override;
  using TobFunction::Clone;

 protected:
  void AssignValue(const TobFunction& source) override { Column = static_cast<const TobColumnLinkFunc&>(source).Column; }
};

// ---- cell references ---------------------------------------------------------------------------------

// Arguments: 0 row term, 1 field number (TobFieldNo), 2 caption (TobWideStringConst), 3 storage
// (TobStorageLinkFunc), 4 field name (TobStringConst), 5 position holder (TobMvInfoFunc).
class TobCellAsVariantEvaluator : public TobVariant {
  DOZO_FUNC_CLASS(TobCellAsVariantEvaluator, TobVariant)
  TobDataStorage* Storage() const;
  int32_t FieldIndex() const;
  AnsiString FieldName() const;
  WideString Caption() const;

  WideString GetFormulaText() const override;  // 'Caption'
  bool TryAsDozoValue(TobEvalCallback cb, TDozoVariant& out) override;
  bool TryAsVariant(TobEvalCallback cb, Variant& out) override;
  int32_t GetValueCount(TobEvalCallback cb) override;
  uint8_t GetDataDependency() const override { return 2; }
  uint8_t GetDataDependency(const TobGridMoveInfo& info) const override;
  // Mode 1: a TobTotalByFormula over the target's column of the field name. Mode 0: the field
  // number re-resolved by field name in the target (kept when the target has no such column).
  TobFunctionPtr Clone(const TobGridMoveInfo& info) const override;
  using TobFunction::Clone;

  int32_t Record(TobEvalCallback cb);
  TobMvPosition CurrentPosition(TobEvalCallback cb);
};

// The typed references: one argument, a TobCellAsVariantEvaluator. The typed constructors check
// the field's type first and raise EIncorrectFuncParam before anything is built.
#define DOZO_CELL_REFERENCE_COMMON(Name, Base)                                                              \
  DOZO_FUNC_CLASS(Name, Base)                                                                               \
  static std::unique_ptr<Name> CreateWith(TobDataStorage* storage, const AnsiString& fieldName,             \
                                          const WideString& caption, TobFunctionPtr fieldNo, TobFunctionPtr row); \
  static std::unique_ptr<Name> CreateForField(TobDataStorage* storage, const AnsiString& fieldName,         \
                                              const WideString& caption, int32_t fieldIndex);               \
  static std::unique_ptr<Name> CreateForColumn(TobgColumn& column);                                         \
  static void CheckFieldType(TobDataStorage* storage, int32_t fieldIndex);                                  \
  std::span<const TFieldType> GetArgTypes() const override;                                                 \
  WideString GetFormulaText() const override { return Args.GetItem(0) ? Arg(0).GetFormulaText() : WideString(); } \
  TobCellAsVariantEvaluator& Cell() const { return static_cast<TobCellAsVariantEvaluator&>(Arg(0)); }      \
  bool TryAsVariant(TobEvalCallback cb, Variant& out) override { return Arg(0).TryAsVariant(cb, out); }

class TobCellAsVariant : public TobVariant {
  DOZO_CELL_REFERENCE_COMMON(TobCellAsVariant, TobVariant)
  bool TryAsDozoValue(TobEvalCallback cb, TDozoVariant& out) override { return Arg(0).TryAsDozoValue(cb, out); }
};
class TobCellAsWideString : public TobWideString {
  DOZO_CELL_REFERENCE_COMMON(TobCellAsWideString, TobWideString)
  bool TryAsWideString(TobEvalCallback cb, WideString& out) override;
};
class TobCellAsFloat : public TobFloat {
  DOZO_CELL_REFERENCE_COMMON(TobCellAsFloat, TobFloat)
  bool TryAsFloat(TobEvalCallback cb, double& out) override;
};
class TobCellAsInteger : public TobInteger {
  DOZO_CELL_REFERENCE_COMMON(TobCellAsInteger, TobInteger)
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;
};
class TobCellAsDateTime : public TobDateTime {
  DOZO_CELL_REFERENCE_COMMON(TobCellAsDateTime, TobDateTime)
  bool TryAsDateTime(TobEvalCallback cb, double& out) override;
};
class TobCellAsBoolean : public TobBoolean {
  DOZO_CELL_REFERENCE_COMMON(TobCellAsBoolean, TobBoolean)
  bool TryAsBoolean(TobEvalCallback cb, bool& out) override;
};

// ---- statistic functions -----------------------------------------------------------------------------

// Arguments: 0 the numeric column's cell reference, 1 a TobColumnLinkFunc of the group column
// (nil: none), 2 a TobColumnLinkFunc of the numeric column, 3 the group column's field name.
// They read the grid's group tree, so they never move to another grid nor into a summary.
class TobStatistic : public TobCellAsFloat {
  DOZO_FUNC_CLASS(TobStatistic, TobCellAsFloat)
  // "Wrong argument type. A float value is expected." for a non-numeric column.
  static void Build(TobStatistic& node, TobgColumn& numeric, TobgColumn* group);
  TobgColumn* NumericColumn() const;
  TobgColumn* GroupColumn() const;
  std::span<const TFieldType> GetArgTypes() const override;
  AnsiString GetArgTypeName(int32_t i) const override;
  AnsiString GetArgCaption(int32_t i) const override;
  bool HasDefaultArg(int32_t i) const override { return i == 1; }
  uint8_t GetCategory() const override { return fcStatistical; }
  uint8_t GetPrecedence() const override { return PrecFunction; }
  WideString GetFormulaText() const override;
  bool TryAsFloat(TobEvalCallback cb, double& out) override;
  bool TryAsDozoValue(TobEvalCallback cb, TDozoVariant& out) override;
  uint8_t GetDataDependency(const TobGridMoveInfo& info) const override;
  using TobFunction::GetDataDependency;

 protected:
  // The data row's grouper of the group column (the root without one); EIncorrectFuncParam
  // naming the caller when there is none.
  TobgGrouper& FindGrouper(TobEvalCallback cb, const char16_t* caller);
};

class TobPercentage : public TobStatistic {
  DOZO_FUNC_CLASS(TobPercentage, TobStatistic)
  static std::unique_ptr<TobPercentage> Create(TobgColumn& numeric, TobgColumn* group);
  AnsiString GetDescription() const override {
    return "the value for each cell as a percentage of the total of the given grouped column";
  }
  // cell / group sum * 100; a failing division (a zero total) raises EIncorrectFuncParam.
  bool TryAsVariant(TobEvalCallback cb, Variant& out) override;
  // The same over typed values, as a double: an int32 cell over the total's 64-bit integer, an
  // int64 or double cell over the total's double, a currency cell over its amount; any other
  // cell type (and a null cell) has no value.
  bool TryAsDozoValue(TobEvalCallback cb, TDozoVariant& out) override;
};

class TobRunningSum : public TobStatistic {
  DOZO_FUNC_CLASS(TobRunningSum, TobStatistic)
  static std::unique_ptr<TobRunningSum> Create(TobgColumn& numeric, TobgColumn* group);
  AnsiString GetDisplayName() const override { return "Running Sum"; }
  AnsiString GetDescription() const override {
    return "the cumulative sum of all preceding column values including current cell value";
  }
  // The running value of the record in display order (visible rows only; reset at every group
  // of the group column). Built in one pass and kept until Reset.
  bool TryAsVariant(TobEvalCallback cb, Variant& out) override;
  void Reset() override { Cache.clear(); }
  std::vector<Variant> Cache;

 private:
  void BuildCache();
};

// "RunningSum" over an integer column: the same running values as integers.
class TobIntRunningSum : public TobRunningSum {
  DOZO_FUNC_CLASS(TobIntRunningSum, TobRunningSum)
  static std::unique_ptr<TobIntRunningSum> Create(TobgColumn& numeric, TobgColumn* group);
  TFieldType GetResultFieldType() const override { return ftInteger; }
  uint8_t GetResultDozoType() const override { return dzInteger; }
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;
  bool TryAsDozoValue(TobEvalCallback cb, TDozoVariant& out) override;
};

// ---- formula summaries -------------------------------------------------------------------------------

// Holds the summary row under evaluation; the summary's callback fills it. Never carried.
class TobSummaryLinkFunc : public TobFunction {
  DOZO_FUNC_CLASS(TobSummaryLinkFunc, TobFunction)
  TobgSummary* Summary = nullptr;
  uint8_t GetDataDependency(const TobGridMoveInfo&) const override { return mdNotCarried; }
  using TobFunction::GetDataDependency;
};

// Arguments: 0 a TobSummaryLinkFunc, 1 a TobColumnLinkFunc of the summarised column. The value
// is the column's total for the summary row's group (its own definition, else its sum).
class TobTotalByFormula : public TobVariant {
  DOZO_FUNC_CLASS(TobTotalByFormula, TobVariant)
  static TobFunctionPtr Create(TobgColumn* column);
  bool TryAsVariant(TobEvalCallback cb, Variant& out) override;
  uint8_t GetDataDependency(const TobGridMoveInfo&) const override { return mdNotCarried; }
  using TobFunction::GetDataDependency;
};

// The formula summary of a formula column for one summary row (the grid's formula total kind).
// EIncorrectTotalParams "N/A" when the column does not offer formula totals.
void EvaluateFormulaTotal(TobgComputableColumn& column, TobgSummary& summary, TDozoVariant& result);

// The cell text as the column shows it. Arguments: 0 row term, 1 column (TobColumnLinkFunc),
// 2 the column's field name (TobStringConst), 3 position holder (TobMvInfoFunc). The text comes
// from the column's storage (formatted with the column's format and the grid's locality), not
// from the grid's rows, so workers may read it.
class TobCellAsStringEvaluator : public TobString {
  DOZO_FUNC_CLASS(TobCellAsStringEvaluator, TobString)
  TobgColumn* Column() const;
  std::span<const TFieldType> GetArgTypes() const override;
  WideString GetFormulaText() const override { return Args.GetItem(1) ? Arg(1).GetFormulaText() : WideString(); }
  bool TryAsString(TobEvalCallback cb, AnsiString& out) override;
  int32_t GetValueCount(TobEvalCallback cb) override;
  uint8_t GetDataDependency() const override { return 2; }
  uint8_t GetDataDependency(const TobGridMoveInfo& info) const override;
};

class TobCellAsString : public TobString {
  DOZO_FUNC_CLASS(TobCellAsString, TobString)
  static std::unique_ptr<TobCellAsString> Create(TobgColumn& column);
  std::span<const TFieldType> GetArgTypes() const override;
  WideString GetFormulaText() const override { return Args.GetItem(0) ? Arg(0).GetFormulaText() : WideString(); }
  bool TryAsString(TobEvalCallback cb, AnsiString& out) override { return Arg(0).TryAsString(cb, out); }
};

// ---- pivot cells ---------------------------------------------------------------------------------

class TobCrossDataDef;

// The value of one pivot data definition in the cell under evaluation: the pivot grid stores it
// through the evaluation callback (Value is Null until then). Argument 0: the definition's caption.
class TobCrossTabCell : public TobVariantVariable {
  DOZO_FUNC_CLASS(TobCrossTabCell, TobVariantVariable)
  WideString Caption() const;
  WideString GetFormulaText() const override { return u"'" + Caption() + u"'"; }
};

// The typed pivot cells: one argument, a TobCrossTabCell; Null raises EFuncIsNull.
#define DOZO_CROSSTAB_CELL_COMMON(Name, Base)                                                        \
  DOZO_FUNC_CLASS(Name, Base)                                                                        \
  static std::unique_ptr<Name> Create(const TobCrossDataDef& def);                                   \
  static std::unique_ptr<Name> Create(const WideString& caption);                                    \
  std::span<const TFieldType> GetArgTypes() const override;                                          \
  WideString GetFormulaText() const override { return Args.GetItem(0) ? Arg(0).GetFormulaText() : WideString(); } \
  TobCrossTabCell& Cell() const { return static_cast<TobCrossTabCell&>(Arg(0)); }

class TobCrossTabCellAsVariant : public TobVariant {
  DOZO_CROSSTAB_CELL_COMMON(TobCrossTabCellAsVariant, TobVariant)
  bool TryAsVariant(TobEvalCallback cb, Variant& out) override;
};
class TobCrossTabCellAsDateTime : public TobDateTime {
  DOZO_CROSSTAB_CELL_COMMON(TobCrossTabCellAsDateTime, TobDateTime)
  bool TryAsDateTime(TobEvalCallback cb, double& out) override;
};
class TobCrossTabCellAsFloat : public TobFloat {
  DOZO_CROSSTAB_CELL_COMMON(TobCrossTabCellAsFloat, TobFloat)
  bool TryAsFloat(TobEvalCallback cb, double& out) override;
};
class TobCrossTabCellAsInteger : public TobInteger {
  DOZO_CROSSTAB_CELL_COMMON(TobCrossTabCellAsInteger, TobInteger)
  bool TryAsInteger(TobEvalCallback cb, int32_t& out) override;
};
class TobCrossTabCellAsBoolean : public TobBoolean {
  DOZO_CROSSTAB_CELL_COMMON(TobCrossTabCellAsBoolean, TobBoolean)
  bool TryAsBoolean(TobEvalCallback cb, bool& out) override;
};

// True when some node of the formula refers to the column (a column link holding it, or a cell
// reference to its storage and field index).
bool FormulaDependsOnColumn(TobFunction& formula, const TobgColumn& column);

// ---- references the grid's formulas are made of -------------------------------------------------------

class TobExprParser;

// What a column caption stands for in a formula: an integer reference for 32- and 64-bit
// integers, a float reference for doubles and currency, a date-time reference for dates and
// times, an Ansi text for Ansi strings, a wide text for wide strings, a Boolean for Booleans;
// nullptr for other types (multi-values among them).
TobFunctionPtr MakeColumnReference(TobgColumn& column);
// A data column's own cell function (filters, highlight rules): its text (wide or Ansi by its
// wide-text flag) when text is asked, else a date-time reference for date and time columns
// (multi-valued ones too), else the cell as a Variant.
TobFunctionPtr MakeColumnCellFunction(TobgColumn& column, bool asText);
// Lets the parser read the grid: a word or a quoted name is the data column of that caption
// (first match; a caption without a usable type is an error naming it), and "RunningSum" and
// "Percentage" are built over the columns their arguments name, "RunningSum" over an integer
// column as the integer form.
void InstallGridReferences(TobExprParser& parser, TobCustomDBGrid& grid);

// Registers the cell references and the statistic functions and installs the data columns'
// cell function factory and the grid's formula-total hook. Idempotent; after
// StartupFormulaFunctions().
void StartupEvaluatorFunctions();

// ---- formula column ----------------------------------------------------------------------------------

class TobgComputableColumn : public TobgColumn {
 public:
  // A null formula becomes a Null constant. The column owns its evaluator; add it to the grid's
  // columns (Cols.Add) before reading it.
  TobgComputableColumn(TobCustomDBGrid* grid, const AnsiString& fieldName, TobFunctionPtr formula);
  ~TobgComputableColumn() override;

  TobFunctionPtr SummaryFormula;
  TobgSummary* CurrentSummary = nullptr;

  TobEvaluator& Evaluator() const { return *static_cast<TobEvaluator*>(Storage); }
  TobFunction& GetFormula() const { return Evaluator().Formula(); }
  // Takes the formula. An equal formula is discarded and nothing happens; a formula that would
  // make formula columns read each other in a circle raises EFormulaCycle naming them, and the
  // column keeps its formula.
  void SetFormula(TobFunctionPtr formula);
  void UpdateResultType();
  void Refresh();
  void ResetFormula() { GetFormula().Reset(); }
  void CollectSourceColumns(std::vector<TobgColumn*>& list) const;
  bool DependsOn(const TobgColumn& column) const { return FormulaDependsOnColumn(GetFormula(), column); }
  // 0, 1 or 2 (see the top of this file).
  uint8_t DropDependency(TobCustomDBGrid* target) const;
  // The column carried into the target (nullptr for answer 2); allRows false carries the
  // visible data rows only.
  TobgColumn* CloneInto(TobCustomDBGrid* target, TobDataStorage* storage, bool allRows, int32_t fieldIndex) const;

  // Only the caption changes: the field name is the column's identity for undo items, layouts
  // and formulas, and stays what it was made with (UTF-8, unique among the grid's columns).
  void SetCaption(const WideString& text) override;
  uint16_t GetAllowedTotalKinds() const override;
  // A TobComputableColumnProperties snapshot; its factory makes a formula column of the field
  // name over a copy of the formula, re-bound by field name in the grid it is made for.
  std::unique_ptr<TobObjectProperties> CreateProperties() const override;
  // Bound to the grid's data once the snapshot is applied (a column made anew by undo).
  void ApplyProperties(const TobObjectProperties& props) override;
  TobgObjectFactory Factory() const override;
  // The formula is Year Of, QuarterYear Of, MonthName Of, Week Of, Day Of The Month, DayName Of
  // The Week, Hour Of, Minute Of, Second Of or Date Of (part 0 .. 9) over the source column's
  // date-time cell: the column an earlier calendar grouping made.
  bool IsDatePartOf(int32_t part, const TobgColumn& source) const;
  bool CanDropInto(TobCustomDBGrid* grid) const override { return DropDependency(grid) != 2; }
  TobgColumn* Clone(TobCustomDBGrid* grid, TobDataStorage* storage, int32_t fieldIndex) const override {
    return CloneInto(grid, storage, true, fieldIndex);
  }

 private:
  void CheckNoCycle(TobFunction& formula) const;
};

}  // namespace dozo
