#include "OB_Storage.h"

#include <string>

#include "OB_Locale.h"
#include "SRF_Utils.h"
#include "qelLocale.h"

namespace dozo {

uint8_t TobDataStorage::GetDozoType(int32_t field) { return FieldTypeToDozoType(GetFieldType(field)); }

WideString TobDataStorage::GetDisplayWideText(int32_t row, int32_t field, const TobFormatRec& format,
                                              const TobLocality& locality, const TobMvPosition& position) {
  if (format.Format.empty()) return TobLocale(locality).FormatDozoValue(GetValue(row, field, position), format);
  return locality.ToNativeDigits(GetDisplayText(row, field, format, locality, position));
}

TDozoVariant TobDataStorage::GetValue(int32_t row, int32_t field, const TobMvPosition& position) {
  TDozoVariant v;
  v.IsNull = true;
  return v;
}

void TobDataStorage::RaiseRowRange(int32_t row, int32_t n) {
  throw ERangeError("Row index " + std::to_string(row) + " out of range (" + std::to_string(n) + " rows)");
}

void TobDataStorage::RaiseFieldRange(int32_t field, int32_t n) {
  throw ERangeError("Field index " + std::to_string(field) + " out of range (" + std::to_string(n) + " fields)");
}

}  // namespace dozo
