#include "qelButtons.h"

#include <array>

#include "RtlStrUtils.h"

namespace dozo {

DOZO_CLASS_IMPL(TqelButton) {}

namespace {
HMODULE& ModuleVar() {
  static HMODULE module = kMainModule;
  return module;
}
}  // namespace

HMODULE TqelButton::ResourceModule() { return ModuleVar(); }
void TqelButton::SetResourceModule(HMODULE module) { ModuleVar() = module; }

TqelButton::TqelButton(TComponent* owner) : TobButton(owner) {
  TFont f = Font();
  f.SetColor(RGB(0, 0, 255));
  SetFont(f);
  SetTransparent(false);
  SetTabStop(false);
}

int32_t TqelButton::NumGlyphs() const { return ImageCount(); }

void TqelButton::SetNumGlyphs(int32_t value) {
  switch (value) {
    case 1: SetOptGlyphs({}); break;
    case 2: SetOptGlyphs({obbgDisabled}); break;
    case 3: SetOptGlyphs({obbgDisabled, obbgDown}); break;
    case 4: SetOptGlyphs({obbgDisabled, obbgDown, obbgHot}); break;
    default: break;
  }
}

const TBitmap& TqelButton::GetKindGlyph(TBitBtnKind kind, const WideString& resourceName) {
  static std::array<std::unique_ptr<TBitmap>, 11> cache;
  auto& slot = cache[size_t(kind)];
  if (!slot) {
    HMODULE module = ModuleVar();
    const auto bytes = FindResourceInModules(module, u"BITMAP", resourceName);
    if (!bytes) throw Exception(u"Resource " + resourceName + u" is not found!");
    ModuleVar() = module;
    auto b = std::make_unique<TBitmap>();
    b->LoadFromBytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
    slot = std::move(b);
  }
  return *slot;
}

}  // namespace dozo
