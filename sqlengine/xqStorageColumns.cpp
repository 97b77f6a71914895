#include "xqStorageColumns.h"

#include "RtlStrUtils.h"
#include "SRF_Types.h"

namespace dozo::sqlengine {

namespace {

TExprType TypeOf(uint8_t dozoType) {
  switch (dozoType & DozoTypeMask) {
    case dzInteger:
    case dzInt64: return TExprType::ttInteger;
    case dzFloat:
    case dzCurrency:
    case dzDate:
    case dzTime:
    case dzDateTime: return TExprType::ttFloat;
    case dzBoolean: return TExprType::ttBoolean;
    default: return TExprType::ttString;
  }
}

TExprValue FromDozo(const TDozoVariant& v, TExprType type) {
  if (v.IsNull) return TExprValue::Null(type);
  switch (type) {
    case TExprType::ttInteger:
      return TExprValue::Int((v.DataType & DozoTypeMask) == dzInt64 ? v.AsInt64() : v.AsInteger());
    case TExprType::ttFloat:
      if ((v.DataType & DozoTypeMask) == dzFloat || (v.DataType & DozoTypeMask) == dzDate)
        return TExprValue::Float(v.AsDouble());
      return TExprValue::Float(DozoVariantToVariant(v).AsDouble());
    case TExprType::ttBoolean: return TExprValue::Bool(v.AsInteger() != 0);
    case TExprType::ttString: return TExprValue::Str(WideToUtf8(DozoVariantToWideStr(v, u",")));
  }
  return TExprValue::Null(type);
}

}  // namespace

TStorageScope::TStorageScope(TobDataStorage& storage, std::vector<std::string> fieldNames, std::string tableName)
    : storage_(storage), names_(std::move(fieldNames)), table_(std::move(tableName)) {}

bool TStorageScope::ResolveField(std::string_view table, std::string_view field, TExprFieldRef& ref) {
  if (!table.empty() && !SameText(table, table_)) return false;
  const int32_t count = std::min<int32_t>(storage_.GetFieldCount(), static_cast<int32_t>(names_.size()));
  for (int32_t f = 0; f < count; ++f) {
    if (!SameText(names_[f], field)) continue;
    ref.dataset = 0;
    ref.field = f;
    ref.type = TypeOf(storage_.GetDozoType(f));
    ref.maxSize = storage_.GetFieldSize(f);
    return true;
  }
  return false;
}

TExprValue TStorageScope::FieldValue(const TExprFieldRef& ref) {
  return FromDozo(storage_.GetValue(row_, ref.field, WholeValuePosition), ref.type);
}

void TStorageScope::ReadColumn(const TExprFieldRef& ref, int64_t first, int count, TExprColumn& out) {
  using Kind = TExprColumn::Kind;
  storage_.ReadCells(ref.field, static_cast<int32_t>(first), count, batch_);
  switch (batch_.Kind) {
    case TobCellBatch::bkInt32:
      if (ref.type == TExprType::ttBoolean) {
        out.Reset(Kind::Bool, count);
        for (int r = 0; r < count; ++r) out.b[r] = batch_.Ints[r] != 0;
      } else {
        out.Reset(Kind::Int, count);
        for (int r = 0; r < count; ++r) out.i[r] = batch_.Ints[r];
      }
      for (int r = 0; r < count; ++r) out.null[r] = batch_.Nulls[r];
      return;
    case TobCellBatch::bkInt64:
      out.Reset(Kind::Int, count);
      for (int r = 0; r < count; ++r) {
        out.i[r] = batch_.Int64s[r];
        out.null[r] = batch_.Nulls[r];
      }
      return;
    case TobCellBatch::bkDouble:
      out.Reset(Kind::Float, count);
      for (int r = 0; r < count; ++r) {
        out.f[r] = batch_.Doubles[r];
        out.null[r] = batch_.Nulls[r];
      }
      return;
    case TobCellBatch::bkValue:
      out.Reset(Kind::Generic, count);
      for (int r = 0; r < count; ++r)
        out.g[r] = batch_.IsNull(r) ? TExprValue::Null(ref.type) : FromDozo(batch_.Values[r], ref.type);
      return;
  }
}

}  // namespace dozo::sqlengine
