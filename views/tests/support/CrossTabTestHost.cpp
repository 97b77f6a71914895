#include "CrossTabTestHost.h"

#include "SRF_Utils.h"

namespace dozo::test {

TCrossTabTestHost::TCrossTabTestHost() {
  CellFont.SetName(u"Cell Font");
}

bool TCrossTabTestHost::FindDataDefCondFormat(const TobCrossDataDef& def, TobgRow*, TobgCol*,
                                              WideString& text) const {
  auto it = CondFormats.find(&def);
  if (it == CondFormats.end()) return false;
  text = it->second;
  return true;
}

TctSourceColumn SourceColumn(const WideString& caption, TFieldType fieldType) {
  TctSourceColumn s;
  s.Name = WideToAnsi(caption);
  s.Caption = caption;
  s.FieldType = fieldType;
  try {
    s.DozoType = FieldTypeToDozoType(fieldType);
  } catch (const Exception&) {
    s.DozoType = dzString;
  }
  s.Alignment = fieldType == ftString || fieldType == ftWideString ? 0 : 1;
  return s;
}

std::unique_ptr<TobCrossDataDef> ColumnDef(IctPivotHost& host, const WideString& caption, TobTotalKind kind,
                                           int32_t line, int32_t position, TctInterLeveling inter, TFieldType type,
                                           bool visible) {
  return std::make_unique<TobCrossDataDef>(host, SourceColumn(caption, type), kind, inter, line, position, visible);
}

}  // namespace dozo::test
