#pragma once
// Snapshots of the grid objects that belong to the data grid and the cross-tab (the bar, column
// and band snapshots live with the grid control).
#include <cstdint>
#include <memory>

#include "GuiFont.h"
#include "OB_CONSTS.h"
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

}  // namespace dozo
