#pragma once
// The view state of a grid that the column and band layout does not cover, under the layout's
// "V3-OPTIONS" element: numbering, group sort-by settings, control rows, expansion, the
// cross-tab's heads, data definitions, column and cell styles, and the condition formats with
// their formulas. Also the grid's side of function trees as XML: a saver that writes cell
// references by field name and loaders that bind those names to this grid's columns, pivot
// cells or a master grid's columns again.
//
// Element and attribute names, their order and their defaults are those other installations
// wrote and read; names are written in the case shown and read through the case-insensitive
// XML model.
#include <cstdint>
#include <functional>
#include <memory>

#include "OB_FuncXML.h"
#include "OB_Grid.h"
#include "OB_GridTypes.h"
#include "XmlDom.h"

namespace dozo {

class TobDBGrid;
class TobCustomCrossTabGrid;
class TobCrossDataDef;
class TobgColumn;

// ---- option-set strings of the wrapper's settings ------------------------------------------------

// 12 characters "0"/"1", option i at position i.
WideString EncodeShowOptions(TobShowOptions options);
// Option i for each "1" at positions 0 to 15; the rest is ignored.
TobShowOptions DecodeShowOptions(const WideString& text);
// 30 characters for options 0 to 29.
WideString EncodeBehaviourOptions(TobBehaviourOptions options);
// Option i for each "1" at positions 0 to 31.
TobBehaviourOptions DecodeBehaviourOptions(const WideString& text);

// ---- function trees --------------------------------------------------------------------------

// Writes cell references as a reference only: "Column" (the field name) for the column cell
// references, "Column"/"MasterColumn" for statistics, "DataDef" for pivot cells; master
// references as their cell-reference id with an empty "Master" and "Column"; master value sets
// as the OR tree they stand for. Everything else as the base saver writes it.
class TqelFuncSaver : public TobFuncSaver {
 public:
  bool SaveNode(const TXmlNode& element, const TobFunction& function) override;
};

// Binds cell references, statistics and first-truth lists to the grid's columns.
class TobgFuncLoader : public TobFuncLoader {
 public:
  explicit TobgFuncLoader(TobCustomDBGrid& grid) : grid_(grid) {}
  TobFunctionPtr LoadNode(const TobFuncClass& cls, const TXmlNode& element) override;
  // "Column" by field name (ignoring case), else by caption when that is a data column;
  // EBadFunction "Incorrect column reference in function" otherwise.
  virtual TobgColumn& ResolveColumn(const TXmlNode& element);
  TobCustomDBGrid& Grid() const { return grid_; }

 protected:
  TobCustomDBGrid& grid_;
};

// Adds the pivot cells ("DataDef", exact name) and the pivot's data columns.
class TobgCrossTabFuncLoader : public TobgFuncLoader {
 public:
  explicit TobgCrossTabFuncLoader(TobCustomCrossTabGrid& grid);
  TobFunctionPtr LoadNode(const TobFuncClass& cls, const TXmlNode& element) override;
  TobgColumn& ResolveColumn(const TXmlNode& element) override;
};

// A detail grid's loader that turns cell references carrying a "Master" attribute (other than
// "No Master Ref") into references to the master grid's current row.
class TqelMasterDetailFuncLoader : public TobgFuncLoader {
 public:
  TqelMasterDetailFuncLoader(TobCustomDBGrid* master, TobCustomDBGrid& detail) : TobgFuncLoader(detail), master_(master) {}
  TobFunctionPtr LoadNode(const TobFuncClass& cls, const TXmlNode& element) override;

 private:
  TobCustomDBGrid* master_;
};

void SaveGridFunction(const TXmlNode& node, const TobFunction* function);
// With the loader the grid makes (CreateFuncLoader).
TobFunctionPtr LoadGridFunction(const TXmlNode& node, TobCustomDBGrid& grid);
TobFunctionPtr LoadMasterDetailFunction(const TXmlNode& node, TobCustomDBGrid* master, TobCustomDBGrid& detail);
// A new model whose document element "FUNCTION" holds the tree; the caller owns it.
std::unique_ptr<TXmlDocument> FunctionToXmlModel(const TobFunction* function);
TobFunctionPtr FunctionFromXmlModel(const TXmlDocument& model, TobCustomDBGrid& grid);

// ---- the state ---------------------------------------------------------------------------------

// Options bit 0: "V3_ROWS"; bit 1: "V3_CELLS" (cross-tab only).
void WriteGridState(TobCustomDBGrid& grid, const TXmlNode& node, int32_t options);
// Applies the state by grid class. Row and cell elements that fail are skipped; a condition
// format flag that is not a Boolean, or a numbering text that is not a number, ends the read
// with EConvertError.
void ReadGridState(TobCustomDBGrid& grid, const TXmlNode& node);

// The per-cell colours and fonts under "V3_CELLS": one element per column (its name made an
// identifier), one per row under it with "Color" and "font".
class TobCellInfoSaver {
 public:
  explicit TobCellInfoSaver(TobCustomDBGrid& grid) : grid_(grid) {}
  void AddColors(const TobColorCellTree& tree);
  void AddFonts(const TobFontCellTree& tree);
  void Save(const TXmlNode& node) const;

 private:
  struct TRowInfo {
    TobgRow* Row;
    TColor Color;
    const TFont* Font;
  };
  TRowInfo& Find(TobgRow* row, TobgCol* col);
  TobCustomDBGrid& grid_;
  std::vector<std::pair<TobgCol*, std::vector<TRowInfo>>> cols_;
};

// Makers of the concrete condition formats the reader creates (the data grid's highlight rules
// and the pivot's data-definition formats belong to the units that define them, which install
// their makers). Without a maker a format read is dropped. DataDefOf answers the definition of
// a pivot format (nullptr for other formats).
struct TobStateCondFormatMakers {
  std::function<std::unique_ptr<TobgConditionFormat>(TobDBGrid& grid, const AnsiString& formatText, const TFont* font,
                                                     TColor color, TobCondFormatFlags flags, TobFunctionPtr condition,
                                                     const WideString& columnName)>
      Column;
  std::function<std::unique_ptr<TobgConditionFormat>(TobCustomCrossTabGrid& grid, const AnsiString& formatText,
                                                     const TFont* font, TColor color, TobCondFormatFlags flags,
                                                     TobFunctionPtr condition, TobCrossDataDef& def)>
      DataDef;
  std::function<TobCrossDataDef*(const TobgConditionFormat& format)> DataDefOf;
};
void SetStateCondFormatMakers(TobStateCondFormatMakers makers);
const TobStateCondFormatMakers& StateCondFormatMakers();

// Installs the grid's state hooks (OB_GridState.h) and the evaluator's functions. Idempotent.
void StartupXMLToolsV3();

}  // namespace dozo
