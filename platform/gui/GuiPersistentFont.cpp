#include "GuiPersistentFont.h"

namespace dozo {

DOZO_CLASS_IMPL(TPersistentFont) {
  p.Prop("Charset", &TPersistentFont::Charset, &TPersistentFont::SetCharset);
  p.Prop("Color", &TPersistentFont::Color, &TPersistentFont::SetColor);
  p.Prop("Height", &TPersistentFont::Height, &TPersistentFont::SetHeight);
  p.Prop("Name", &TPersistentFont::Name, &TPersistentFont::SetName);
  p.Prop("Pitch", &TPersistentFont::Pitch, &TPersistentFont::SetPitch);
  p.Prop("Size", &TPersistentFont::Size, &TPersistentFont::SetSize);
  p.Prop("Style", &TPersistentFont::Style, &TPersistentFont::SetStyle);
}

void TPersistentFont::Assign(const TPersistent* source) {
  if (auto* src = dynamic_cast<const TPersistentFont*>(source)) {
    font_.Assign(src->font_);
    return;
  }
  TPersistent::Assign(source);
}

}  // namespace dozo
