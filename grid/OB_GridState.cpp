#include "OB_GridState.h"

#include "OB_FuncXML.h"
#include "OB_Grid.h"

namespace dozo {

namespace {
TobGridStateHooks& Hooks() {
  static TobGridStateHooks hooks;
  return hooks;
}
}  // namespace

void SetGridStateHooks(TobGridStateHooks hooks) { Hooks() = std::move(hooks); }
const TobGridStateHooks& GridStateHooks() { return Hooks(); }

void TobCustomDBGrid::SaveToXML(const TXmlNode& node, int32_t options) {
  if (node.IsNull()) return;
  if (const auto& write = GridStateHooks().Write) write(*this, node, options);
  // The filters that belong to no column travel with the state.
  SaveFiltersToXML(node);
}

void TobCustomDBGrid::LoadFromXML(const TXmlNode& node) {
  if (node.IsNull()) return;
  TGridUpdateBracket bracket(this);
  if (const auto& read = GridStateHooks().Read) read(*this, node);
  LoadFiltersFromXML(node);
}

}  // namespace dozo
