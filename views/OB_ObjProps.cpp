#include "OB_ObjProps.h"

#include "OB_CrossTabDefs.h"

namespace dozo {

TobDataDefProperties::TobDataDefProperties(const TobCrossDataDef& def)
    : FieldName(def.Source ? def.Source->Name : AnsiString()),
      TotalKind(def.GetTotalKind()),
      Flags(static_cast<uint8_t>(def.TotalType >> 8)),
      Text1(def.Name),
      Text2(def.Formula ? def.Formula->GetFormulaText() : WideString()),
      Line(def.Line),
      Position(def.Position),
      Format(def.Format),
      Alignment(def.Alignment) {
  ClassName = "TobCrossDataDef";
  if (def.Formula) Formula = std::shared_ptr<const TobFunction>(def.Formula->Clone());
  if (!def.DefaultColor) Color = def.Color;
  if (!def.DefaultFont) Font = std::make_unique<TFont>(def.GetFont());
}

void TMassObjectsProperties::Add(const TobgObject& object) {
  auto props = object.CreateProperties();
  if (!props) return;
  Names.push_back(object.GetName());
  Props.Add(std::move(props));
}

void TMassObjectsProperties::Restore() const {
  if (!finder_) return;
  for (size_t i = 0; i < Names.size(); ++i)
    if (TobgObject* object = finder_(Names[i])) object->ApplyProperties(*Props.Items(static_cast<int32_t>(i)));
}

}  // namespace dozo
