#pragma once
// Snapshots of the grid objects that belong to the data grid and the cross-tab (the bar, column
// and band snapshots live with the grid control).
#include <cstdint>
#include <memory>
#include <vector>

#include "GuiFont.h"
#include "OB_CONSTS.h"
#include "OB_Function.h"
#include "OB_GridColumns.h"
#include "OB_GridBars.h"
#include "OB_GridTypes.h"
#include "RtlStrings.h"

namespace dozo {

class TobCrossDataDef;

// The appearance of a pivot data definition and what it is defined over.
class TobDataDefProperties : public TobObjectProperties {
 public:
  explicit TobDataDefProperties(const TobCrossDataDef& def);

  AnsiString FieldName;  // the source column's name; empty for a formula definition
  uint8_t TotalKind = 0;
  uint8_t Flags = 0;     // the second byte of the total type (the inter-leveling)
  WideString Text1;      // the definition's name
  WideString Text2;      // the formula's text; empty for a column definition
  TobFormatRec Format;
  uint8_t Alignment = 0;
  TColor Color = static_cast<TColor>(kDefaultColorMarker);  // the marker: the default colour
  std::unique_ptr<TFont> Font;                              // nullptr: the default font
};

// A formula column: its formula, bound again by field name when the column is made anew (the
// columns it read may have been made anew themselves in the meantime).
class TobComputableColumnProperties : public TobColumnProperties {
 public:
  std::shared_ptr<const TobFunction> Formula;  // a copy, never evaluated
  // The field names of the columns its column links held, in the order of a pre-order walk
  // (empty for a link without a column).
  std::vector<AnsiString> LinkNames;
};

}  // namespace dozo
