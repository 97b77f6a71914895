#include "OB_GridSqnNoCol.h"

#include <vector>

#include "OB_Grid.h"
#include "OBDBData.h"
#include "OB_GridBands.h"
#include "OB_GridDataRows.h"
#include "OB_GridGroups.h"
#include "OB_Util.h"
#include "qelLocale.h"

namespace dozo {

AnsiString SeqNoText(const TobgDataRow& row) {
  const TobCustomDBGrid& g = *row.Grid();
  const uint8_t style = g.NumberingStyle;
  AnsiString text = NumberText(row.SeqNumber, style);
  if (text.empty() || g.NumberingMode != nmMultiLevel) return text;
  std::vector<const TobgGrouper*> groups;
  for (const TobgGrouper* p = row.Parent; p && p->GroupColumn; p = p->Parent) groups.push_back(p);
  AnsiString prefix;
  for (auto it = groups.rbegin(); it != groups.rend(); ++it) prefix += NumberText((*it)->Number, style) + ".";
  return prefix + text;
}

TobgSqnNoCol::TobgSqnNoCol(TobCustomDBGrid* grid) : TobgCol(grid) {
  Caption = u"Seq.No.";
  Sortable = false;
  Visible = grid && grid->ShowOptions.Contains(soSequenceNumber);
}

bool TobgSqnNoCol::GetVisible() const {
  if (!TobgCol::GetVisible()) return false;
  const TobCustomDBGrid* g = Grid();
  return !(g && g->ShowBands && !Band);
}

void TobgSqnNoCol::SetVisible(bool value) {
  TobCustomDBGrid* g = Grid();
  TGridUpdateBracket bracket(g);
  const bool was = Visible;
  TobgCol::SetVisible(value);
  if (!was && Visible && PlaceAtStart) {
    RowIndex = 0;
    ColIndex = 0;
  }
}

void TobgSqnNoCol::GetCellText(TobgRow& row, AnsiString& s) const {
  if (auto* d = row.AsDataRow()) {
    s = SeqNoText(*d);
    return;
  }
  TobgCol::GetCellText(row, s);
}

void TobgSqnNoCol::GetCellWideText(TobgRow& row, WideString& w) const {
  auto* d = row.AsDataRow();
  if (!d) {
    TobgCol::GetCellWideText(row, w);
    return;
  }
  const TobCustomDBGrid& g = *Grid();
  if (g.NumberingStyle == nsArabic && g.NumberingMode == nmThrough && g.Locality) {
    w = g.Locality->FormatIntegerRec(d->SeqNumber, Format);
    return;
  }
  const AnsiString text = SeqNoText(*d);
  w = g.Locality ? g.Locality->ToNativeDigits(text) : AnsiToWide(text);
}

void TobgSqnNoCol::GetCellVariant(TobgRow& row, Variant& v) const {
  if (auto* d = row.AsDataRow())
    v = Variant(d->SeqNumber);
  else if (&row == Grid()->ColCaptions)
    v = Variant(GetCaption());
  else
    v = Variant::Null();
}

void TobgSqnNoCol::GetCellValue(TobgRow& row, TDozoVariant& value) const {
  value = TDozoVariant{};
  if (auto* d = row.AsDataRow()) {
    value.DataType = dzInteger;
    value.IsNull = false;
    value.SetAsInteger(d->SeqNumber);
  } else if (&row == Grid()->ColCaptions) {
    if (auto cell = TobDozoCell::CreateFromWideString(GetCaption())) value = cell->Value;
  }
}

void TobgSqnNoCol::Detach() {
  Band = nullptr;
  PlaceAtStart = true;
}

}  // namespace dozo
