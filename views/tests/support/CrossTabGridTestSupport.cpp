#include "CrossTabGridTestSupport.h"

#include <cmath>
#include <limits>

#include "SRF_Types.h"
#include "UiApplication.h"

namespace dozo::test {

TDozoVariant MakeValue(const TCellValue& v) {
  TDozoVariant out;
  if (std::holds_alternative<TNull>(v)) return out;
  out.IsNull = false;
  if (auto* i = std::get_if<int32_t>(&v)) {
    out.DataType = dzInteger;
    out.SetAsInteger(*i);
  } else if (auto* d = std::get_if<double>(&v)) {
    out.DataType = dzFloat;
    out.SetAsDouble(*d);
  } else if (auto* s = std::get_if<std::string>(&v)) {
    out.DataType = dzString;
    out.AsString = *s;
  } else {
    const auto& list = std::get<std::vector<std::string>>(v);
    out.DataType = dzMvString;
    TDozoMvVarArray items;
    for (const std::string& t : list) {
      TDozoMvVariant item;
      item.IsNull = false;
      item.DataType = dzString;
      item.AsString = t;
      items.push_back(item);
    }
    out.SetItems(std::move(items));
  }
  return out;
}

int32_t TTypedRAMStorage::GetValueCount(int32_t row, int32_t field) {
  const TDozoVariant v = TobRAMStorage::GetValue(row, field, WholeValuePosition);
  if (v.IsNull) return 0;
  return v.Items ? static_cast<int32_t>(v.ItemCount()) : 1;
}

TDozoVariant TTypedRAMStorage::GetValue(int32_t row, int32_t field, const TobMvPosition& position) {
  TDozoVariant v = TobRAMStorage::GetValue(row, field, position);
  if (position.Mode != 0 || !v.Items) return v;
  if (position.ItemIndex < 0 || static_cast<size_t>(position.ItemIndex) >= v.ItemCount()) return TDozoVariant{};
  TDozoVariant item;
  static_cast<TDozoValueBase&>(item) = (*v.Items)[static_cast<size_t>(position.ItemIndex)];
  return item;
}

AnsiString TTypedRAMStorage::GetItemAsString(int32_t row, int32_t field, int32_t itemIndex) {
  const TDozoVariant v = GetValue(row, field, TobMvPosition{0, itemIndex});
  return v.IsNull ? AnsiString() : v.AsString;
}

Variant TTypedRAMStorage::GetItemAsVariant(int32_t row, int32_t field, int32_t itemIndex) {
  const TDozoVariant v = GetValue(row, field, TobMvPosition{0, itemIndex});
  if (v.IsNull) return Variant::Null();
  return Variant(AnsiString(v.AsString));
}

std::vector<AnsiString> FieldNamesOf(const std::vector<std::string>& fields) {
  std::vector<AnsiString> names;
  for (const std::string& f : fields) names.push_back(f.substr(0, f.find(':')));
  return names;
}

std::unique_ptr<TTypedRAMStorage> MakeSource(const std::vector<std::string>& fields,
                                             const std::vector<std::vector<TCellValue>>& rows) {
  auto s = std::make_unique<TTypedRAMStorage>();
  for (size_t f = 0; f < fields.size(); ++f) {
    const std::string type = fields[f].substr(fields[f].find(':') + 1);
    const auto i = static_cast<int32_t>(f);
    if (type == "int") {
      s->SetFieldType(i, ftInteger);
      s->Types.push_back(dzInteger);
    } else if (type == "float") {
      s->SetFieldType(i, ftFloat);
      s->Types.push_back(dzFloat);
    } else if (type == "mtext") {
      s->SetFieldType(i, ftString);
      s->Types.push_back(dzMvString);
    } else {
      s->SetFieldType(i, ftString);
      s->Types.push_back(dzString);
    }
  }
  for (const auto& row : rows) {
    auto rec = std::make_unique<TobDataRecord>(static_cast<int32_t>(row.size()));
    for (const TCellValue& v : row) rec->Add(std::make_unique<TobDozoCell>(MakeValue(v)));
    s->AddRecord(std::move(rec));
  }
  return s;
}

TPivotHost::TPivotHost(int32_t width, int32_t height) {
  EnsureUiApplication();
  window_ = std::make_unique<TCustomControl>();
  window_->SetBounds(0, 0, width, height);
  window_->Show();
  grid_ = CreateGrid<TobCrossTabGrid>(nullptr);
  grid_->SetBounds(0, 0, width, height);
  grid_->SetParent(window_.get());
}

TPivotHost::~TPivotHost() {
  delete grid_;
  window_.reset();
}

TobCrossTabGrid& TPivotHost::Open(const std::vector<std::string>& fields,
                                  const std::vector<std::vector<TCellValue>>& rows) {
  grid_->SetSourceData(MakeSource(fields, rows), FieldNamesOf(fields));
  return *grid_;
}

// A head cell's key text also where a merged run shows it in another cell.
static std::string KeyText(TobDataCell* cell) {
  auto* head = dynamic_cast<TctHeadCell*>(cell);
  if (!head) return cell ? WideToAnsi(cell->AsWideString()) : std::string();
  const bool shows = head->ShowsText;
  head->ShowsText = true;
  std::string s = WideToAnsi(head->AsWideString());
  head->ShowsText = shows;
  return s;
}

std::vector<std::string> RowCaptions(TobCustomCrossTabGrid& grid) {
  std::vector<std::string> out;
  for (TobgRow* r : grid.PivotRows) {
    std::string s;
    const int32_t rec = static_cast<TobgDataRow*>(r)->RecordNo;
    for (int32_t i = 0; i < grid.SideCells.CellCount(rec); ++i) {
      if (i) s += "|";
      s += KeyText(grid.SideCells.FindCell(rec, i));
    }
    out.push_back(s);
  }
  return out;
}

std::vector<std::string> ColumnCaptions(TobCustomCrossTabGrid& grid) {
  std::vector<std::string> out;
  for (TctGenericColumn* c : grid.DataColumns()) {
    std::string s;
    for (int32_t h = 0; h < grid.Headings.Count(); ++h) {
      if (h) s += "|";
      if (TobDataCell* cell = grid.DataCells.FindCell(h, c->FieldIndex)) s += KeyText(cell);
    }
    out.push_back(s);
  }
  return out;
}

double TotalNumber(TobCustomCrossTabGrid& grid, TobgRow& row, TobgCol& column, int32_t def, TobTotalKind kind) {
  TctTotal* t = grid.GetTotal(row, column, def);
  if (!t) return std::numeric_limits<double>::quiet_NaN();
  auto num = [](const TDozoVariant& v) {
    if (v.IsNull) return std::numeric_limits<double>::quiet_NaN();
    switch (v.DataType) {
      case dzInteger: return static_cast<double>(v.AsInteger());
      case dzInt64: return static_cast<double>(v.AsInt64());
      case dzCurrency: return v.AsCurrency();
      default: return v.AsDouble();
    }
  };
  switch (kind) {
    case obtkSum: return num(t->Sum);
    case obtkMin: return num(t->Min());
    case obtkMax: return num(t->Max());
    case obtkCount: return t->Count;
    case obtkDistinctCount: return t->DistinctCount;
    case obtkAverage: return num(t->GetAverage());
    case obtkRunningSum: {
      TDozoVariant v;
      t->GetRunningSum(-1, v);
      return num(v);
    }
    case obtkRunningCount: return t->GetRunningCount(-1);
    case obtkPercentOf: return t->GetPercentOf(-1);
    default: return std::numeric_limits<double>::quiet_NaN();
  }
}

}  // namespace dozo::test
