#pragma once
// Condition formats: a rule over the cells of one column that gives the matching cells another
// background, other font attributes, another number format, or becomes the column's filter.
// The cells the rule held for at the last evaluation are kept in a cell tree, so painting,
// measuring and formatting only look the cell up. The concrete rules (a data-grid column, a
// cross-tab data definition) supply the column name, caption, copy, match test and evaluation.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "OB_CONSTS.h"
#include "OB_Function.h"
#include "OB_GridBars.h"
#include "OB_GridCellTrees.h"
#include "OB_UtilPaint.h"

namespace dozo {

// Flags of a condition format (bit numbers; the names are those of the grid's constant table).
enum TobCondFormatFlag : uint8_t {
  cfBackground = 0,   // "BkGroung"
  cfFontName = 1,     // "FontName"
  cfFontSize = 2,     // "FontSize"
  cfFontColor = 3,    // "FontColor"
  cfFontStyle = 4,    // "FontStyle": bold and italic
  cfFontEffects = 5,  // "FontEffects": underline and strike-out
  cfFormat = 6,       // "Format": number format
  cfFilter = 7,       // "Filter"
};
using TobCondFormatFlags = uint8_t;
constexpr TobCondFormatFlags CondFlag(TobCondFormatFlag f) { return TobCondFormatFlags(1u << f); }
// Any font attribute.
constexpr TobCondFormatFlags kCondFontMask = 0x3E;
// The attributes that change a text's size: name, size, style, effects, number format.
constexpr TobCondFormatFlags kCondMeasureMask = 0x76;
// "BkGroung", "FontName", ... ("" outside the table).
const char* CondFormatFlagName(int bit);

// Whether a formula refers to a column. Column links and cell readers belong to the views, so
// they install the test at start-up; without one no condition depends on a column.
using TobColumnDependencyTest = std::function<bool(TobFunction& formula, const TobgCol& col)>;
void SetColumnDependencyTest(TobColumnDependencyTest test);
// The installed test's answer (False without one); the filters ask it which columns to load.
bool FormulaReadsColumn(TobFunction& formula, const TobgCol& col);

class TobgConditionFormat : public TobgObject {
 public:
  // Copies font (a default font when nullptr) and takes the condition.
  TobgConditionFormat(TobCustomDBGrid* grid, const AnsiString& formatText, const TFont* font, TColor color,
                      TobCondFormatFlags flags, TobFunctionPtr condition);
  ~TobgConditionFormat() override;

  // Fields.
  TobCellTree MatchedCells;  // the cells the condition held for at the last evaluation
  TColor Color = 0;
  TFont Font;
  AnsiString FormatText;
  std::unique_ptr<TobBitmaps> Measurer;  // on Font's attributes applied to a base font
  TobCondFormatFlags Flags = 0;
  TobFunctionPtr Condition;

  // Same class (by name), colour, format text, flags, font (colour included) and an equal condition.
  virtual bool IsEqual(const TobgConditionFormat& other) const;
  virtual WideString GetColumnName() const = 0;
  virtual WideString GetCaption() const = 0;
  virtual std::unique_ptr<TobgConditionFormat> Clone() const = 0;
  // False here; concrete rules look the cell up in MatchedCells.
  virtual bool Matches(TobgRow* row, TobgCol* col) const { return false; }
  // Evaluates the condition for one cell, adding it to MatchedCells when it holds.
  virtual void Evaluate(TobgRow* row, TobgCol* col, const TobMvPosition& position) = 0;
  // The class name IsEqual compares.
  virtual const char* ClassName() const = 0;
  // Finds the rule's target again in its grid by name and re-binds what the condition reads to
  // the objects the grid holds now: undo and redo make columns anew, so a rule kept by an undo
  // item never trusts the pointers it was copied with. False when the target is gone. Each kind
  // of rule (a data-grid column's, a pivot data definition's) knows how to find its own.
  virtual bool FindTargetAgain() { return true; }

  bool HasNoMatches() const { return MatchedCells.Empty(); }
  bool IsValid() const { return Condition != nullptr && Flags != 0; }
  bool ChangesTextSize() const { return (Flags & kCondMeasureMask) != 0; }
  bool HasFlag(TobCondFormatFlag f) const { return (Flags & CondFlag(f)) != 0; }
  // The measurer's font of the slot takes base, then the flagged attributes of Font.
  TFont& ApplyFont(const TFont& base, int32_t slot);
  int32_t TextWidth(const WideString& text, const TFont& base, int32_t slot);
  int32_t TextHeight(const TFont& base, int32_t slot);
  // True when the condition refers to col (through the installed dependency test).
  bool DependsOn(const TobgCol& col) const;
  // Attaches the format to the grid's cells (evaluated anew) or detaches it; only for a format
  // with a column name that is in the grid's list.
  void SetAttached(bool value);
};

// Owns its formats, in priority order (the first match wins).
class TobConditionFormats {
 public:
  TobConditionFormats() = default;
  TobConditionFormats(const TobConditionFormats&) = delete;
  TobConditionFormats& operator=(const TobConditionFormats&) = delete;

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  TobgConditionFormat* GetItem(int32_t index) const;
  // Appends and attaches.
  void Add(std::unique_ptr<TobgConditionFormat> format);
  // Detaches and frees; nothing for a format not in the list.
  void Remove(TobgConditionFormat* format);
  // Detaches and frees the entry at index.
  void Delete(int32_t index);
  // Stores a clone of format, attached; the former entry is detached and freed.
  void SetItem(int32_t index, const TobgConditionFormat& format);
  // Clears the list and adds a clone of every format of source, in order.
  void Assign(const TobConditionFormats& source);
  void Clear();
  bool Contains(const TobgConditionFormat* format) const;
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<std::unique_ptr<TobgConditionFormat>> items_;
};

}  // namespace dozo
