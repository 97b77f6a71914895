#pragma once
// The opaque blue-text variant of the flat button, with a glyph count, whose stock glyphs are
// looked up in every module of the process.
#include "OB_Buttons.h"

namespace dozo {

class TqelButton : public TobButton {
  DOZO_CLASS(TqelButton, TobButton)
 public:
  explicit TqelButton(TComponent* owner = nullptr);
  // 1 + the options present; 1 to 4 set none, disabled, disabled and down, or all three.
  int32_t NumGlyphs() const;
  void SetNumGlyphs(int32_t value);
  // The module stock glyphs are loaded from; it moves to the module where one was found.
  static HMODULE ResourceModule();
  static void SetResourceModule(HMODULE module);

 protected:
  // Raises "Resource <name> is not found!" when no module has the bitmap.
  const TBitmap& GetKindGlyph(TBitBtnKind kind, const WideString& resourceName) override;
};

}  // namespace dozo
