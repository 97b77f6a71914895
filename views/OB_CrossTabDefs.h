#pragma once
// What a pivot cell shows. A data definition is an aggregate of one source column (or a formula
// over the other totals of the same cell) with its own format, colour, font and alignment. Every
// data cell of the pivot holds one total per definition; a cell can show several definitions
// laid out in lines and positions (allocations).
//
// The definitions reach their pivot through IctPivotHost: colours, fonts, the locality, the
// grid's condition formats, the repaint and re-measure requests, and the undo recording. The
// pivot grid implements it; tests answer it with a double.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "GuiFont.h"
#include "GuiTypes.h"
#include "OBDBData.h"
#include "OB_GridBars.h"
#include "OB_CONSTS.h"
#include "OB_Function.h"
#include "OB_Total.h"
#include "OB_UtilPaint.h"
#include "RtlFieldTypes.h"
#include "RtlStrings.h"
#include "RtlVariant.h"
#include "TypedTrees.h"

namespace dozo {

class TctCellProgram;
class TobCrossDataDef;
class TobDataStorage;
class TobFilter;
class TobLocality;

// The appearance changes a definition records for undo before it makes them; the pivot turns
// each into its undo command (which reads the old state from the definition at that moment).
enum TctDataDefChange : uint8_t {
  ctdcAlignment,
  ctdcFormat,
  ctdcPrecision,
  ctdcColor,
  ctdcDefaultColor,
  ctdcFont,
  ctdcDefaultFont,
};

// What a data definition needs of its pivot grid.
class IctPivotHost {
 public:
  virtual ~IctPivotHost() = default;
  // The pivot as a grid control (the owner of its grid objects).
  virtual TobCustomDBGrid* GetGrid() = 0;
  virtual TColor GetGridColor() const = 0;
  virtual const TFont& GetGridFont() const = 0;
  virtual const TobLocality& GetLocality() const = 0;
  // The cell's own colour and font settings of the grid (Row, Col may be null for "no cell").
  virtual bool IsDefaultCellColor(TobgRow* row, TobgCol* col) const = 0;
  virtual TColor GetCellBackColor(TobgRow* row, TobgCol* col) const = 0;
  virtual bool IsDefaultCellFont(TobgRow* row, TobgCol* col) const = 0;
  virtual const TFont& GetCellFont(TobgRow* row, TobgCol* col) const = 0;
  // The format text of the first enabled condition format of this definition that matches the
  // cell; false when none does.
  virtual bool FindDataDefCondFormat(const TobCrossDataDef& def, TobgRow* row, TobgCol* col,
                                     WideString& formatText) const = 0;
  // Removes the condition formats that belong to the definition (it is going away).
  virtual void RemoveDataDefCondFormats(const TobCrossDataDef& def) = 0;
  // Called before an appearance change; records its undo command when recording is possible.
  virtual void RecordDataDefUndo(TctDataDefChange change, TobCrossDataDef& def) = 0;
  // The grid's update bracket.
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  // After an appearance change: stop the sizing thread, mark the grid modified, update the
  // layout and repaint; with remeasure, also mark the content for re-measuring and invalidate
  // the heights of the data row kinds.
  virtual void DataDefChanged(TobCrossDataDef& def, bool remeasure) = 0;
};

// The facts of a source column a definition keeps (the pivot reads them from the column).
struct TctSourceColumn {
  TobgColumn* Column = nullptr;  // the pivot's column, opaque here
  AnsiString Name;               // matched by FindByTypeAndName and by the formula binding
  WideString Caption;
  TFieldType FieldType = ftUnknown;
  uint8_t DozoType = 0;          // value type code of its values
  bool WideText = false;
  bool Numeric = false;          // the column's own numeric flag
  uint8_t Alignment = 0;         // 0 left, 1 right, 2 centre
  TobFormatRec TotalFormat;      // the column's format for the definition's total kind
  TobDataStorage* Storage = nullptr;
  int32_t FieldIndex = -1;
  TobMvPosition Position = WholeValuePosition;
};

// The name of a definition over a column: the total kind's name prefix for the field type, the
// caption, and for the running and percent kinds "_By_Row" or "_By_Level".
WideString DataDefName(TobTotalKind kind, TctInterLeveling interLeveling, TFieldType fieldType,
                       const WideString& caption);

class TobCrossDataDef : public TobgObject {
 public:
  // Over a column (Visible as given).
  TobCrossDataDef(IctPivotHost& grid, const TctSourceColumn& source, TobTotalKind kind,
                  TctInterLeveling interLeveling, int32_t line, int32_t position, bool visible);
  // Over a formula (taken; visible).
  TobCrossDataDef(IctPivotHost& grid, TobFunctionPtr formula, const WideString& caption, int32_t line,
                  int32_t position);
  ~TobCrossDataDef() override;

  WideString GetName() const override { return Name; }
  // A TobDataDefProperties snapshot (owned by the caller).
  std::unique_ptr<TobObjectProperties> CreateProperties() const override;
  // In an update bracket: format, alignment, colour (the marker resets it), font (none resets it).
  // Other snapshots are ignored.
  void ApplyProperties(const TobObjectProperties& props) override;

  IctPivotHost* Host;  // the pivot grid (Grid() is the same grid as a grid control)
  std::optional<TctSourceColumn> Source;  // empty for a formula definition
  uint16_t TotalType = 0;  // kind in the low byte, inter-leveling in the high byte
  WideString Name;
  int32_t Line = 0;
  int32_t Position = 0;
  TobFormatRec Format;
  std::unique_ptr<TobBitmaps> Bitmaps;
  TFieldType ValueType = ftUnknown;
  uint8_t Alignment = 0;
  bool WideText = false;
  bool Numeric = false;
  bool DefaultColor = true;
  bool DefaultFont = true;
  TColor Color = 0;
  TobFunctionPtr Formula;
  // The formula compiled for the cells' values, made as its references are bound; null: the
  // tree evaluates every cell.
  std::unique_ptr<TctCellProgram> CellProgram;
  bool Visible = true;

  bool IsFormula() const { return Formula != nullptr; }
  TobgColumn* SourceColumn() const { return Source ? Source->Column : nullptr; }
  TobTotalKind GetTotalKind() const { return static_cast<TobTotalKind>(TotalType & 0xFF); }
  TctInterLeveling GetInterLeveling() const { return static_cast<TctInterLeveling>(TotalType >> 8); }
  // The value type of the definition's totals: the formula's result type or the column's value
  // type, a multi-value type replaced by its item type.
  uint8_t GetTotalValueType() const;

  void SetAlignment(uint8_t alignment);
  void SetFormat(const TobFormatRec& format);
  void SetPrecision(int32_t precision);
  int32_t GetPrecision() const { return Format.Precision; }
  const WideString& GetDisplayFormat() const { return Format.Format; }
  void SetDisplayFormat(const WideString& text);
  void SetColor(TColor color);
  void ResetColor();
  const TFont& GetFont() const;
  void SetFont(const TFont& font);
  void ResetFont();
  void SwapLinePosition() { std::swap(Line, Position); }

  TColor GetCellColor(TobgRow* row, TobgCol* col) const;
  bool UsesDefaultColor(TobgRow* row, TobgCol* col) const;
  bool UsesDefaultFont(TobgRow* row, TobgCol* col) const;
  const TFont& GetCellFont(TobgRow* row, TobgCol* col) const;
  // The format in a cell: that of the first matching condition format, else Format.
  TobFormatRec GetCellFormat(TobgRow* row, TobgCol* col) const;
  // The source column's value at a record; null for a formula definition.
  void GetValue(int32_t record, TDozoVariant& out) const;

 private:
  void ApplyFont(const TFont& font);
};

// The definitions in display order: visible ones first, then by Line and Position.
class TobCrossDataDefs {
 public:
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // EListError outside the list.
  TobCrossDataDef* GetItem(int32_t index) const;
  TobCrossDataDef* operator[](int32_t index) const { return GetItem(index); }
  int32_t IndexOf(const TobCrossDataDef* def) const;

  // Takes the definition and puts it in order; renumbers lines and positions; its new index.
  int32_t Insert(std::unique_ptr<TobCrossDataDef> def);
  // Takes the definition at the index out and inserts it again (after a change of Visible,
  // Line or Position); its new index.
  int32_t Reposition(int32_t index);
  // Frees the definition at the index, then renumbers and recounts.
  void Delete(int32_t index);
  void Clear();
  void Recount();
  int32_t VisibleCount() const;
  // One entry per definition: how many cell references of all formula definitions resolve to it.
  std::vector<int32_t> CountReferences() const;
  // The first definition over a column with both bytes of the total type equal and that column's
  // name equal (case-sensitively); -1 when none.
  int32_t FindByTypeAndName(uint16_t totalType, const AnsiString& columnName) const;
  // Every cell reference of every formula definition gets the index of the definition that
  // computes its total (FindByTypeAndName), or -1 when none does.
  void BindReferences();
  // A visible definition becomes hidden (Show: the reverse) and moves to its place; new index.
  int32_t Hide(int32_t index);
  int32_t Show(int32_t index);
  // Every definition's line and position exchanged: the list takes the order of the exchanged
  // places (visible ones first) and is renumbered once, so that a second exchange gives the
  // first layout back. The definitions in their new order.
  std::vector<TobCrossDataDef*> ExchangeLinesAndPositions();

  int32_t LineCount = 0;
  int32_t PositionCount = 1;

 private:
  int32_t Place(std::unique_ptr<TobCrossDataDef> def);
  void Renumber();
  std::vector<std::unique_ptr<TobCrossDataDef>> items_;
};

// One aggregate of one definition in one cell. Running and percent values follow the
// definition's inter-leveling along the chain of enclosing totals; the level keys of the base
// class are not used.
class TctTotal : public TobTotal {
 public:
  explicit TctTotal(TobCrossDataDef& def);
  // The totals of the grand total column (a transposition moves the flag with that column).
  // Declared first, so that it takes the padding at the end of the base.
  bool MasterColumn = false;
  TobCrossDataDef* DataDef;

  void Reset() override;

  virtual bool IsMasterColumnTotal() const { return MasterColumn; }

  void GetRunningSum(int32_t level, TDozoVariant& out) override;
  int32_t GetRunningCount(int32_t level) override;
  int32_t GetPercentOf(int32_t level) override;
  int32_t GetRunningPercentOf(int32_t level) override;
  // The value of the definition's total kind as a Variant (11 and 12 leave it unchanged).
  void GetVariant(Variant& out);

 private:
  // The totals whose carries add to the running values, by inter-leveling: this one only (2),
  // up to the first master total (1), or the whole chain (0).
  template <class F>
  void ForEachCarry(F&& f);
};

class TctMasterColumnTotal : public TctTotal {
 public:
  explicit TctMasterColumnTotal(TobCrossDataDef& def) : TctTotal(def) { MasterColumn = true; }
};

using TctTotals = std::vector<std::unique_ptr<TctTotal>>;

// The data cell of a body or total row in one data column: one total per definition, in the
// order of the definitions.
class TobTotalCell : public TobDataCell {
 public:
  TctTotals Totals;

  bool IsNull() const override { return Totals.empty(); }
  // The texts of all totals (the definitions' formats), each followed by a blank, trimmed.
  AnsiString AsString() const override;
  WideString AsWideString() const override;
  std::unique_ptr<TobDataCell> Clone() const override { return nullptr; }

  AnsiString GetTotalText(int32_t index, const TobFormatRec& format) const;
  WideString GetTotalWideText(int32_t index, const TobFormatRec& format) const;
  // A formula definition's value is its formula on this cell (null when it raises EFuncIsNull).
  TDozoVariant GetTotalValue(int32_t index) const;
  Variant GetTotalVariant(int32_t index) const;
  void ResetTotals(int32_t first, int32_t last);
  void FinishDistinctCounts(int32_t first, int32_t last);

 private:
  TctTotal& TotalAt(int32_t index) const;
};

// A heading or side-head cell: a value and an optional display text.
class TctHeadCell : public TobBiValueCell {
 public:
  TctHeadCell(const TDozoVariant& value, const WideString& caption);
  // A cell showing a fixed text such as "Total" (no display text).
  explicit TctHeadCell(const WideString& text);

  bool ShowsText = true;
  bool LineBefore = true;  // the line flags used when painting merged heading cells
  bool LineAfter = true;
  bool HotButton = false;

  AnsiString AsString() const override;
  WideString AsWideString() const override;
  AnsiString AsFormatted(const TobFormatRec& format, const TobLocality& locality) const override;
  std::unique_ptr<TobDataCell> Clone() const override;
};

// A caption cell of the corner area.
class TctTitleCell : public TobDozoCellOf<TctTitleCell> {
 public:
  using TobDozoCellOf<TctTitleCell>::TobDozoCellOf;
  explicit TctTitleCell(const WideString& text);
};

// Leaf sets filled when first read.
class TctBaseInfoTree;
// The records that reached a leaf of one dimension through single values only, kept by record
// while a pivot indexes (one number per record, not one list entry per record and leaf). When any
// leaf set of the dimension is first read, one pass in record order fills them all.
class TctLeafFiller {
 public:
  TctLeafFiller(int32_t levels, size_t records) : Levels(levels), LeafOf(records, -1) {}
  void Register(int32_t leaf, TctBaseInfoTree* tree);
  void Forget(int32_t leaf) {
    if (leaf >= 0 && static_cast<size_t>(leaf) < Trees.size()) Trees[static_cast<size_t>(leaf)] = nullptr;
  }
  void FillAll();

  const int32_t Levels;
  std::vector<int32_t> LeafOf;  // per record, -1 when not deferred
 private:
  std::vector<TctBaseInfoTree*> Trees;  // by leaf, null when gone
  bool filled_ = false;
};

// The membership of a row or column leaf: sorted triples (source record, level, item index),
// item index MvSingleValueItem for a single value. The triples are kept packed, 12 bytes each,
// and sorted once when first read after additions (a leaf of a large pivot holds a triple per
// record and level); the node walk (FirstTriple, NextTriple) moves them into the tree.
class TctBaseInfoTree : public TWordArrTree {
 public:
  using TTriple = std::array<uint32_t, 3>;
  // Leaf sets filled when first read.
  TctBaseInfoTree() = default;
  TctBaseInfoTree(const TctBaseInfoTree&) = delete;
  TctBaseInfoTree& operator=(const TctBaseInfoTree&) = delete;
  ~TctBaseInfoTree() override;
  // The leaf's single-valued records come from the filler when the set is first read.
  void DeferTo(std::shared_ptr<TctLeafFiller> filler, int32_t leaf);
  void AddTriple(int32_t record, int32_t level, int32_t item) {
    Add3(static_cast<uint32_t>(record), static_cast<uint32_t>(level), static_cast<uint32_t>(item));
  }
  void Add3(uint32_t record, uint32_t level, uint32_t item) {
    if (!packed_.empty()) {
      // Records come in ascending order while a pivot indexes: mostly an append.
      const TTriple& b = packed_.back();
      if (record != b[0] ? record < b[0] : level != b[1] ? level < b[1] : item <= b[2]) {
        if (record == b[0] && level == b[1] && item == b[2]) return;
        sorted_ = false;
      }
    }
    packed_.push_back(TTriple{record, level, item});
  }
  // The triples (record, l, MvSingleValueItem) for l below levels: a record that reached the leaf
  // through single values only. Kept as the record alone until the triples are first read.
  void AddSingleValuedRecord(int32_t record, int32_t levels) {
    const auto r = static_cast<uint32_t>(record);
    if (levels <= 0) return;
    if (plainLevels_ != 0 && plainLevels_ != levels) {
      for (int32_t l = 0; l < levels; ++l) AddTriple(record, l, MvSingleValueItem);
      return;
    }
    plainLevels_ = levels;
    // The last record is kept beside the list: reading it back would wait on the list's memory.
    if (!plain_.empty() && r <= lastPlain_) {
      if (r == lastPlain_) return;
      plainSorted_ = false;
    }
    lastPlain_ = r;
    plain_.push_back(r);
  }
  // The number of distinct triples.
  int32_t Count() const {
    Settle();
    return static_cast<int32_t>(packed_.size());
  }
  bool IsEmpty() const {
    Unpack();
    return packed_.empty() && plain_.empty() && TWordArrTree::IsEmpty();
  }
  // Key order (NextTriple searches from the root; ForEachTriple walks in one pass).
  TWordArrNode* FirstTriple() const;
  TWordArrNode* NextTriple(const TWordArrNode* node) const;
  // Calls f(record, level, item) for the triples in key order until it returns false.
  template <class F>
  void ForEachTriple(F&& f) const {
    Settle();
    for (const TTriple& t : packed_)
      if (!f(static_cast<int32_t>(t[0]), static_cast<int32_t>(t[1]), static_cast<int32_t>(t[2]))) return;
  }
  bool Contains(int32_t record, int32_t level) const;
  // False as soon as a triple of the level passes the filter for its record at {0, item}.
  bool NoneAccepted(int32_t level, TobFilter& filter) const;

 private:
  // One sorted, duplicate-free packed list (the tree's nodes joined in).
  void Settle() const;
  // Moves the single-valued records into the packed triples.
  void Unpack() const;
  mutable std::vector<TTriple> packed_;
  mutable bool sorted_ = true;
  mutable std::vector<uint32_t> plain_;
  mutable bool plainSorted_ = true;
  int32_t plainLevels_ = 0;
  uint32_t lastPlain_ = 0;
  // Leaf sets filled when first read.
  friend class TctLeafFiller;
  mutable std::shared_ptr<TctLeafFiller> filler_;
  int32_t leaf_ = -1;
};

// The space of one definition inside a cell.
class TobAllocation {
 public:
  explicit TobAllocation(TobCrossDataDef& def) : Def(&def) {}
  TobCrossDataDef* Def;
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t TextLength = 0;  // characters of the longest text measured

  // Zeroes the measures; with measureCaption measures the definition's name in the grid font.
  void Reset(int32_t slot, bool measureCaption);
  void Measure(const TFont& font, const AnsiString& text, int32_t slot);
  void Measure(const TFont& font, const WideString& text, int32_t slot);

 private:
  void Take(int32_t width, int32_t length, int32_t slot);
};

struct TctCellMargins {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
};

// One allocation per definition, in the order of the definitions.
class TobAllocations {
 public:
  TobAllocations() = default;
  explicit TobAllocations(const TobCrossDataDefs& defs);

  int32_t TotalWidth = 0;
  int32_t TotalHeight = 0;
  int32_t MaxTextLength = 0;

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  TobAllocation& GetItem(int32_t index) const;
  // Kept at the same index as the definitions when they are added, removed or moved.
  void Insert(int32_t index, TobCrossDataDef& def);
  void Delete(int32_t index);
  void Move(int32_t from, int32_t to);

  void ResetAll(int32_t slot, bool measureCaptions);
  // Measures one cell shown with these allocations: each visible definition's text in the cell's
  // format (a matching condition format first), wide or ANSI by the definition's WideText.
  void MeasureCell(const TobTotalCell& cell, TobgRow* row, TobgCol* col, int32_t slot);
  void Layout(const TctCellMargins& margins);
  // Re-measures from scratch over the cells shown with these allocations (the visible rows that
  // use them): the captions are measured too when more than one definition exists (the caption
  // row is shown then); then Layout.
  struct TctShownCell {
    const TobTotalCell* Cell;
    TobgRow* Row;
    TobgCol* Col;
  };
  void Remeasure(std::span<const TctShownCell> cells, const TctCellMargins& margins, int32_t slot);
  // The definition at a point relative to the cell; the last one when none matches; null for an
  // empty list.
  TobCrossDataDef* DefinitionAt(int32_t x, int32_t y) const;

 private:
  std::vector<std::unique_ptr<TobAllocation>> items_;
};

}  // namespace dozo
