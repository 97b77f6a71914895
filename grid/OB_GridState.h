#pragma once
// The grid's view state under "V3-OPTIONS" (numbering, sort-by settings, control rows,
// expansion, per-cell styles, condition formats) is written and read by the views built on the
// grid, which know the data grid and the cross-tab; they install the writer and the reader here
// at start-up. TobCustomDBGrid::SaveToXML and LoadFromXML call them.
#include <cstdint>
#include <functional>

#include "XmlDom.h"

namespace dozo {

class TobCustomDBGrid;

struct TobGridStateHooks {
  // (grid, node, options): bit 0 the control rows, bit 1 the per-cell styles.
  std::function<void(TobCustomDBGrid& grid, const TXmlNode& node, int32_t options)> Write;
  std::function<void(TobCustomDBGrid& grid, const TXmlNode& node)> Read;
};
void SetGridStateHooks(TobGridStateHooks hooks);
const TobGridStateHooks& GridStateHooks();

}  // namespace dozo
