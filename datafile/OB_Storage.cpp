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

TobDataStorage::TCellText TobDataStorage::ReadDisplayText(int32_t row, int32_t field, const TobFormatRec& format,
                                                         const TobLocality& locality, const TobMvPosition& position,
                                                         bool wantText, AnsiString& text) {
  TCellText out;
  out.IsNull = IsNull(row, field);
  out.DisplayKind = GetFieldDisplayKind(field);
  if (wantText && !out.IsNull && out.DisplayKind == 0)
    text = GetDisplayText(row, field, format, locality, position);
  else
    text.clear();
  return out;
}

bool TobDataStorage::ReadAsString(int32_t row, int32_t field, AnsiString& text) {
  if (IsNull(row, field)) {
    text.clear();
    return true;
  }
  text = GetAsString(row, field);
  return false;
}

TDozoVariant TobDataStorage::GetValue(int32_t row, int32_t field, const TobMvPosition& position) {
  TDozoVariant v;
  v.IsNull = true;
  return v;
}

// ---- batches of cells ------------------------------------------------------------------------

TobCellBatch::TKind TobCellBatch::KindOf(uint8_t dataType) {
  switch (dataType & DozoTypeMask) {
    case dzInteger:
    case dzBoolean:
      return bkInt32;
    case dzInt64:
      return bkInt64;
    case dzFloat:
    case dzDate:
      return bkDouble;
    default:
      return bkValue;
  }
}

void TobCellBatch::Reset(uint8_t dataType, int32_t firstRow, int32_t count) {
  DataType = dataType;
  Kind = KindOf(dataType);
  FirstRow = firstRow;
  Count = count;
  const size_t n = static_cast<size_t>(count);
  Nulls.assign(n, 1);
  Ints.clear();
  Int64s.clear();
  Doubles.clear();
  switch (Kind) {
    case bkInt32: Ints.assign(n, 0); break;
    case bkInt64: Int64s.assign(n, 0); break;
    case bkDouble: Doubles.assign(n, 0); break;
    // Whole values keep their elements (and the memory of their texts) from batch to batch:
    // the reader of the batch stores every cell.
    case bkValue: Values.resize(n); break;
  }
  if (Kind != bkValue) Values.clear();
}

void TobCellBatch::Set(int32_t i, const TDozoVariant& value) {
  const size_t at = static_cast<size_t>(i);
  Nulls[at] = value.IsNull ? 1 : 0;
  switch (Kind) {
    case bkInt32:
      Ints[at] = (value.DataType & DozoTypeMask) == dzBoolean ? (value.AsBoolean() ? 1 : 0) : value.AsInteger();
      break;
    case bkInt64: Int64s[at] = value.AsInt64(); break;
    case bkDouble: Doubles[at] = value.AsDouble(); break;
    case bkValue:
      if (!value.IsNull || !SkipNullValues) Values[at] = value;
      break;
  }
}

void TobDataStorage::CheckCellRun(int32_t field, int32_t firstRow, int32_t count, int32_t rows, int32_t fields) {
  CheckFieldIn(field, fields);
  if (firstRow < 0 || count < 0 || firstRow > rows || count > rows - firstRow) RaiseRunRange(firstRow, count, rows);
}

void TobDataStorage::ReadCells(int32_t field, int32_t firstRow, int32_t count, TobCellBatch& out) {
  CheckCellRun(field, firstRow, count, GetRecordCount(), GetFieldCount());
  out.Reset(GetDozoType(field), firstRow, count);
  for (int32_t i = 0; i < count; ++i) out.Set(i, GetValue(firstRow + i, field, WholeValuePosition));
}

void TobDataStorage::RaiseRunRange(int32_t firstRow, int32_t count, int32_t n) {
  throw ERangeError("Rows " + std::to_string(firstRow) + " to " + std::to_string(int64_t{firstRow} + count - 1) +
                    " out of range (" + std::to_string(n) + " rows)");
}

void TobDataStorage::RaiseRowRange(int32_t row, int32_t n) {
  throw ERangeError("Row index " + std::to_string(row) + " out of range (" + std::to_string(n) + " rows)");
}

void TobDataStorage::RaiseFieldRange(int32_t field, int32_t n) {
  throw ERangeError("Field index " + std::to_string(field) + " out of range (" + std::to_string(n) + " fields)");
}

}  // namespace dozo
