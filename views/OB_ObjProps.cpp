#include "OB_ObjProps.h"

#include "OB_CrossTabDefs.h"

namespace dozo {

TobDataDefProperties::TobDataDefProperties(const TobCrossDataDef& def)
    : FieldName(def.Source ? def.Source->Name : AnsiString()),
      TotalKind(def.GetTotalKind()),
      Flags(static_cast<uint8_t>(def.TotalType >> 8)),
      Text1(def.Name),
      Text2(def.Formula ? def.Formula->GetFormulaText() : WideString()),
      Format(def.Format),
      Alignment(def.Alignment) {
  ClassName = "TobCrossDataDef";
  if (!def.DefaultColor) Color = def.Color;
  if (!def.DefaultFont) Font = std::make_unique<TFont>(def.GetFont());
}

}  // namespace dozo
