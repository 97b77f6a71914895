#pragma once
// Master-detail links between two views: selecting rows, groups or cells in the master grid
// filters the detail grid. A link pairs two views by name and holds column links, each a
// condition template over the detail's columns in which master references stand for the values
// of a selected master row. The master's selection becomes one condition per linked detail
// column: the instances over the selected rows joined with OR, several links to one detail
// column joined with AND.
//
//   <LINKING_INFO>
//     <LINKED_VIEWS Master="orders.dozo" Detail="items.dozo">
//       <LINK_DEF Master="OrderID" Detail="OrderID">
//         <TEMPLATE Id="IntegerEqual"> <ARG Index="0" Id="CellAsInteger" Column="OrderID"/>
//           <ARG Index="1" Id="CellAsInteger" Master="" Column="OrderID"/> </TEMPLATE>
//       </LINK_DEF>
//     </LINKED_VIEWS>
//   </LINKING_INFO>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "OB_Evaluator.h"
#include "OB_Function.h"
#include "OB_FunctionDateTime.h"
#include "XmlDom.h"

namespace dozo {

class TobCustomDBGrid;
class TobgColumn;
class TobgRow;

// ---- master references -------------------------------------------------------------------------

// A formula node whose value is taken from the master grid's row while a condition is
// instantiated. Argument 0 is a TobColumnLinkFunc of the master column.
class IobMasterReference {
 public:
  virtual ~IobMasterReference() = default;
  // The id of the cell reference it is written as ("CellAsString", ...).
  virtual const char16_t* CellId() const = 0;
  virtual TobgColumn* MasterColumn() const = 0;
  // Takes the master grid's value of the row in the master column.
  virtual void Fill(TobCustomDBGrid& master, TobgRow& row) = 0;
};

#define DOZO_MASTER_REFERENCE(Name, Base, IdText)                                                   \
  DOZO_FUNC_CLASS(Name, Base)                                                                       \
  static std::unique_ptr<Name> Create(TobgColumn* masterColumn);                                    \
  const char16_t* CellId() const override { return IdText; }                                        \
  TobgColumn* MasterColumn() const override;                                                        \
  void Fill(TobCustomDBGrid& master, TobgRow& row) override;                                        \
  WideString GetFormulaText() const override { return Args.GetItem(0) ? Arg(0).GetFormulaText() : WideString(); } \
  std::span<const TFieldType> GetArgTypes() const override;

// The cell's display text.
class TobMasterAsString : public TobStringVariable, public IobMasterReference {
  DOZO_MASTER_REFERENCE(TobMasterAsString, TobStringVariable, u"CellAsString")
};
// The cell's wide display text; written as "CellAsWideString".
class TobMasterAsWideString : public TobWideStringVariable, public IobMasterReference {
  DOZO_MASTER_REFERENCE(TobMasterAsWideString, TobWideStringVariable, u"CellAsWideString")
  // The text taken from the row (no callback is needed).
  bool TryAsWideString(TobEvalCallback cb, WideString& out) override;
};
// The cell's value converted to the type.
class TobMasterAsInteger : public TobIntegerVariable, public IobMasterReference {
  DOZO_MASTER_REFERENCE(TobMasterAsInteger, TobIntegerVariable, u"CellAsInteger")
};
class TobMasterAsFloat : public TobFloatVariable, public IobMasterReference {
  DOZO_MASTER_REFERENCE(TobMasterAsFloat, TobFloatVariable, u"CellAsFloat")
};
class TobMasterAsDateTime : public TobDateTimeVariable, public IobMasterReference {
  DOZO_MASTER_REFERENCE(TobMasterAsDateTime, TobDateTimeVariable, u"CellAsDateTime")
};
// Starts true.
class TobMasterAsBoolean : public TobBooleanVariable, public IobMasterReference {
  DOZO_MASTER_REFERENCE(TobMasterAsBoolean, TobBooleanVariable, u"CellAsBoolean")
  TobMasterAsBoolean() { Value = true; }
};
// The value unchanged; starts Null.
class TobMasterAsVariant : public TobVariantVariable, public IobMasterReference {
  DOZO_MASTER_REFERENCE(TobMasterAsVariant, TobVariantVariable, u"CellAsVariant")
  TobMasterAsVariant() { Value = Variant::Null(); }
};

// The master reference for a cell-reference class (exact class), nullptr for others.
TobFunctionPtr CreateMasterReference(const TobFuncClass& cellClass, TobgColumn* masterColumn);
// True when the function or any argument, recursively, is a master reference or a master value set.
bool ContainsMasterReference(const TobFunction* function);
// Joins the conditions with OR as a balanced tree (depth about log2 of their number); nullptr
// for none, the condition itself for one.
TobFunctionPtr JoinWithOr(std::vector<TobFunctionPtr> conditions);

// The OR of a link's equality instances over many master rows as one node: Equal(x, m1) OR
// Equal(x, m2) OR ... answers, row by row, what that tree answers (the same Variant equality,
// nulls and conversion errors), but x is read once and looked up among the master values
// hashed, instead of being compared with each. Argument 0 is the detail expression x. Written,
// and shown as text, as the OR tree it stands for, so files hold what they held before.
class TobMasterValueSet : public TobComparison {
  DOZO_FUNC_CLASS(TobMasterValueSet, TobComparison)
  // True for an instance that can join a set: Equal(x, m), m a master reference and x free of them.
  static bool Fits(const TobFunction& instance);
  // Takes the instances (each one Fits), in the order the OR tree would join them.
  static std::unique_ptr<TobMasterValueSet> Create(std::vector<TobFunctionPtr> instances);
  int32_t Count() const;
  // The balanced OR tree of copies of the instances (JoinWithOr).
  TobFunctionPtr Expand() const;

  std::span<const TFieldType> GetArgTypes() const override;
  AnsiString GetDisplayName() const override { return "In"; }
  WideString GetFormulaText() const override;
  bool TryAsBoolean(TobEvalCallback cb, bool& out) override;
  bool TryAsVariant(TobEvalCallback cb, Variant& out) override;

 protected:
  bool IsEqualValue(const TobFunction& other) const override;
  void AssignValue(const TobFunction& source) override;

 private:
  struct TData;
  // Shared by copies: it never changes once built.
  std::shared_ptr<const TData> data_;
};

// ---- links -------------------------------------------------------------------------------------

class TobMDLink {
 public:
  virtual ~TobMDLink() = default;
  WideString Master, Detail;
};

class TobMDColumnLink : public TobMDLink {
 public:
  TobMDColumnLink();
  ~TobMDColumnLink() override;
  TobgColumn* MasterColumn() const { return masterColumn_; }
  TobgColumn* DetailColumn() const { return detailColumn_; }
  // A different column recompiles the condition.
  void SetMasterColumn(TobgColumn* column);
  void SetDetailColumn(TobgColumn* column);
  // A copy of the "TEMPLATE" element (null: none).
  std::unique_ptr<TXmlDocument> Template;
  TobFunction* Condition() const { return condition_.get(); }
  bool HasCondition() const { return condition_ != nullptr; }
  // The condition with every master reference filled from the master row; the constant true
  // when that fails; nullptr without a condition.
  TobFunctionPtr Instantiate(TobCustomDBGrid& master, TobgRow& row) const;
  // Loads the template over the two columns' grids: EBadFunction, or a result that is not
  // Boolean, leaves no condition.
  void Compile();

 private:
  TobgColumn* masterColumn_ = nullptr;
  TobgColumn* detailColumn_ = nullptr;
  TobFunctionPtr condition_;
};

class TobMDViewLink : public TobMDLink {
 public:
  // The view names with the extension replaced by ".dozo".
  WideString MasterFile() const;
  WideString DetailFile() const;
  TobCustomDBGrid* MasterGrid = nullptr;  // not owned
  TobCustomDBGrid* DetailGrid = nullptr;  // not owned
  std::vector<std::unique_ptr<TobMDColumnLink>> ColumnLinks;
  void Load(const TXmlNode& node);
  void Save(const TXmlNode& node) const;
  // The master's selection becomes the detail's filters.
  void Apply();
};

class TobMDViewLinker {
 public:
  TobMDViewLinker() = default;
  // Clears the selection event of every attached master grid.
  ~TobMDViewLinker();
  TobMDViewLinker(const TobMDViewLinker&) = delete;
  TobMDViewLinker& operator=(const TobMDViewLinker&) = delete;

  std::vector<std::unique_ptr<TobMDViewLink>> Links;
  // A copy of the element loaded from (null before a load).
  std::unique_ptr<TXmlDocument> Source;

  // Keeps a copy of node; each "LINKED_VIEWS" child becomes one link, in order.
  void Load(const TXmlNode& node);
  void Save(const TXmlNode& node) const;
  // The first link whose Master (then Detail) equals name, ignoring case, takes the grid; that
  // link is then activated.
  void AttachGrid(const WideString& name, TobCustomDBGrid* grid);
  // Applies every link whose master is grid, unless the user is still selecting.
  void SelectionChanged(TobCustomDBGrid& grid);

 private:
  void Activate(TobMDViewLink& link);
};

}  // namespace dozo
