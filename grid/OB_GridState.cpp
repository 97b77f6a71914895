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

std::unique_ptr<TobFuncLoader> TobCustomDBGrid::CreateFuncLoader() { return std::make_unique<TobFuncLoader>(); }

void TobCustomDBGrid::SaveToXML(const TXmlNode& node, int32_t options) {
  if (node.IsNull()) return;
  if (const auto& write = GridStateHooks().Write) write(*this, node, options);
}

void TobCustomDBGrid::LoadFromXML(const TXmlNode& node) {
  if (node.IsNull()) return;
  TGridUpdateBracket bracket(this);
  if (const auto& read = GridStateHooks().Read) read(*this, node);
}

}  // namespace dozo
