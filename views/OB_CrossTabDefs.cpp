#include "OB_CrossTabDefs.h"

#include <algorithm>
#include <string>

#include "OB_CT_Func.h"
#include "OB_Filter.h"
#include "OB_Locale.h"
#include "OB_ObjProps.h"
#include "OB_Storage.h"
#include "OB_Util.h"
#include "RtlStrUtils.h"
#include "SRF_Types.h"
#include "SRF_Utils.h"
#include "qelLocale.h"

namespace dozo {

namespace {

bool IsCountKind(TobTotalKind kind) {
  return kind == obtkCount || kind == obtkDistinctCount || kind == obtkRunningCount;
}

}  // namespace

WideString DataDefName(TobTotalKind kind, TctInterLeveling interLeveling, TFieldType fieldType,
                       const WideString& caption) {
  WideString name = TotalNamePrefix(kind, fieldType) + caption;
  if (kind >= obtkRunningSum && kind <= obtkRunningPercentOf) {
    if (interLeveling == ctilRow)
      name += u"_By_Row";
    else if (interLeveling == ctilOneColumnLevelAbove)
      name += u"_By_Level";
  }
  return name;
}

// ---- TobCrossDataDef -------------------------------------------------------------------------

TobCrossDataDef::TobCrossDataDef(IctPivotHost& grid, const TctSourceColumn& source, TobTotalKind kind,
                                 TctInterLeveling interLeveling, int32_t line, int32_t position, bool visible)
    : TobgObject(grid.GetGrid()),
      Host(&grid),
      Source(source),
      TotalType(MakeTotalType(kind, interLeveling)),
      Name(DataDefName(kind, interLeveling, source.FieldType, source.Caption)),
      Line(line),
      Position(position),
      Format(source.TotalFormat),
      Bitmaps(std::make_unique<TobBitmaps>(grid.GetGridFont())),
      WideText(source.WideText),
      Numeric(source.Numeric || IsNumericFieldType(source.FieldType)),
      Color(grid.GetGridColor()),
      Visible(visible) {
  if (IsCountKind(kind)) {
    ValueType = ftInteger;
    Alignment = 1;
  } else {
    ValueType = source.FieldType;
    Alignment = source.Alignment;
  }
}

TobCrossDataDef::TobCrossDataDef(IctPivotHost& grid, TobFunctionPtr formula, const WideString& caption, int32_t line,
                                 int32_t position)
    : TobgObject(grid.GetGrid()),
      Host(&grid),
      TotalType(MakeTotalType(obtkFormula, 0)),
      Name(caption),
      Line(line),
      Position(position),
      Bitmaps(std::make_unique<TobBitmaps>(grid.GetGridFont())),
      Color(grid.GetGridColor()),
      Formula(std::move(formula)),
      Visible(true) {
  const TFieldType type = Formula ? Formula->GetResultFieldType() : ftUnknown;
  WideText = type == ftWideString;
  Numeric = IsNumericFieldType(type);
  ValueType = type;
  Alignment = type == ftString || type == ftWideString ? 0 : 1;
}

TobCrossDataDef::~TobCrossDataDef() {
  Host->RemoveDataDefCondFormats(*this);
  Bitmaps.reset();
}

uint8_t TobCrossDataDef::GetTotalValueType() const {
  if (Formula) {
    try {
      return Formula->GetResultDozoType();
    } catch (const Exception&) {
      return DozoTypeCount;  // no DOZO type: the totals only count
    }
  }
  return Source ? MvTypeToItemType(Source->DozoType) : static_cast<uint8_t>(DozoTypeCount);
}

void TobCrossDataDef::SetAlignment(uint8_t alignment) {
  if (alignment == Alignment) return;
  Host->RecordDataDefUndo(ctdcAlignment, *this);
  Alignment = alignment;
  Host->DataDefChanged(*this, false);
}

void TobCrossDataDef::SetFormat(const TobFormatRec& format) {
  if (SameFormatRec(format, Format)) return;
  Host->RecordDataDefUndo(ctdcFormat, *this);
  Format = format;
  if (Format.Prefix.empty()) {
    const WideString text = Format.Format;
    SplitAtEqualsW(text, Format.Prefix, Format.Format);
  }
  Host->DataDefChanged(*this, true);
}

void TobCrossDataDef::SetPrecision(int32_t precision) {
  Host->RecordDataDefUndo(ctdcPrecision, *this);
  if (precision == Format.Precision) return;
  Format.Precision = precision;
  Host->DataDefChanged(*this, true);
}

void TobCrossDataDef::SetDisplayFormat(const WideString& text) {
  TobFormatRec rec = Format;
  rec.Format = text;
  SetFormat(rec);
}

void TobCrossDataDef::SetColor(TColor color) {
  if (color == Color) return;
  Host->RecordDataDefUndo(ctdcColor, *this);
  Color = color;
  DefaultColor = color == Host->GetGridColor();
  Host->DataDefChanged(*this, false);
}

void TobCrossDataDef::ResetColor() {
  if (DefaultColor) return;
  Host->RecordDataDefUndo(ctdcDefaultColor, *this);
  Color = Host->GetGridColor();
  DefaultColor = true;
  Host->DataDefChanged(*this, false);
}

const TFont& TobCrossDataDef::GetFont() const { return Bitmaps->GetFont(); }

void TobCrossDataDef::ApplyFont(const TFont& font) {
  Bitmaps->SetFont(font);
  DefaultFont = SameFont(font, Host->GetGridFont());
  Host->DataDefChanged(*this, true);
}

void TobCrossDataDef::SetFont(const TFont& font) {
  if (SameFont(font, GetFont())) return;
  Host->RecordDataDefUndo(ctdcFont, *this);
  ApplyFont(font);
}

void TobCrossDataDef::ResetFont() {
  // One undo step: the default-font command covers the font it puts back.
  Host->RecordDataDefUndo(ctdcDefaultFont, *this);
  const TFont& gridFont = Host->GetGridFont();
  if (SameFont(gridFont, GetFont())) {
    DefaultFont = true;
    return;
  }
  ApplyFont(gridFont);
}

std::unique_ptr<TobObjectProperties> TobCrossDataDef::CreateProperties() const {
  return std::make_unique<TobDataDefProperties>(*this);
}

void TobCrossDataDef::ApplyProperties(const TobObjectProperties& props) {
  const auto* p = dynamic_cast<const TobDataDefProperties*>(&props);
  if (!p) return;
  Host->BeginUpdate();
  try {
    SetFormat(p->Format);
    SetAlignment(p->Alignment);
    if (p->Color == static_cast<TColor>(kDefaultColorMarker))
      ResetColor();
    else
      SetColor(p->Color);
    if (p->Font)
      SetFont(*p->Font);
    else if (!DefaultFont)
      ResetFont();
  } catch (...) {
    Host->EndUpdate();
    throw;
  }
  Host->EndUpdate();
}

TColor TobCrossDataDef::GetCellColor(TobgRow* row, TobgCol* col) const {
  if (!DefaultColor && Host->IsDefaultCellColor(row, col)) return Color;
  return Host->GetCellBackColor(row, col);
}

bool TobCrossDataDef::UsesDefaultColor(TobgRow* row, TobgCol* col) const {
  return DefaultColor && Host->IsDefaultCellColor(row, col);
}

bool TobCrossDataDef::UsesDefaultFont(TobgRow* row, TobgCol* col) const {
  return DefaultFont && Host->IsDefaultCellFont(row, col);
}

const TFont& TobCrossDataDef::GetCellFont(TobgRow* row, TobgCol* col) const {
  if (!DefaultFont && Host->IsDefaultCellFont(row, col)) return GetFont();
  return Host->GetCellFont(row, col);
}

TobFormatRec TobCrossDataDef::GetCellFormat(TobgRow* row, TobgCol* col) const {
  WideString text;
  if (!Host->FindDataDefCondFormat(*this, row, col, text)) return Format;
  TobFormatRec rec;
  ParseFormatSpec(text, -1, rec);
  return rec;
}

void TobCrossDataDef::GetValue(int32_t record, TDozoVariant& out) const {
  if (!Source || !Source->Storage) {
    out = NullDozoVariant;
    return;
  }
  Source->Storage->GetValueInto(record, Source->FieldIndex, Source->Position, out);
}

// ---- TobCrossDataDefs ------------------------------------------------------------------------

TobCrossDataDef* TobCrossDataDefs::GetItem(int32_t index) const {
  if (index < 0 || index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return items_[static_cast<size_t>(index)].get();
}

int32_t TobCrossDataDefs::IndexOf(const TobCrossDataDef* def) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (items_[static_cast<size_t>(i)].get() == def) return i;
  return -1;
}

int32_t TobCrossDataDefs::Place(std::unique_ptr<TobCrossDataDef> def) {
  TobCrossDataDef* d = def.get();
  size_t at = items_.size();
  for (size_t i = 0; i < items_.size(); ++i) {
    const TobCrossDataDef& item = *items_[i];
    // A hidden definition never goes before a visible one, whatever its line.
    const bool mayPrecede = d->Visible || !item.Visible;
    if ((d->Visible && !item.Visible) || (d->Line < item.Line && mayPrecede) ||
        (d->Line == item.Line && item.Position >= d->Position && mayPrecede)) {
      at = i;
      break;
    }
  }
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::move(def));
  // Later items on the same line make room.
  for (size_t j = at + 1; j < items_.size() && items_[j]->Line == d->Line; ++j)
    if (items_[j]->Position <= items_[j - 1]->Position) items_[j]->Position = items_[j - 1]->Position + 1;
  Renumber();
  Recount();
  return IndexOf(d);
}

void TobCrossDataDefs::Renumber() {
  // Compared by the lines before renumbering, so that definitions that shared a line keep
  // sharing it whatever number it gets.
  int32_t prevOld = 0, prevLine = 0, prevPos = 0;
  for (size_t k = 0; k < items_.size(); ++k) {
    TobCrossDataDef& d = *items_[k];
    const int32_t old = d.Line;
    if (k == 0) {
      d.Line = 0;
      d.Position = 0;
    } else if (old == prevOld) {
      d.Line = prevLine;
      d.Position = prevPos + 1;
    } else {
      d.Line = prevLine + 1;
      d.Position = 0;
    }
    prevOld = old;
    prevLine = d.Line;
    prevPos = d.Position;
  }
}

int32_t TobCrossDataDefs::Insert(std::unique_ptr<TobCrossDataDef> def) {
  if (!def) throw EListError("No data definition to insert");
  return Place(std::move(def));
}

std::vector<TobCrossDataDef*> TobCrossDataDefs::ExchangeLinesAndPositions() {
  for (auto& d : items_) d->SwapLinePosition();
  // Placing them one by one would renumber the ones not placed yet from their exchanged
  // numbers in the old order; sorting all first keeps every line together.
  std::stable_sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) {
    if (a->Visible != b->Visible) return a->Visible;
    if (a->Line != b->Line) return a->Line < b->Line;
    return a->Position < b->Position;
  });
  Renumber();
  Recount();
  std::vector<TobCrossDataDef*> order;
  for (auto& d : items_) order.push_back(d.get());
  return order;
}

int32_t TobCrossDataDefs::Reposition(int32_t index) {
  GetItem(index);
  std::unique_ptr<TobCrossDataDef> owned = std::move(items_[static_cast<size_t>(index)]);
  items_.erase(items_.begin() + index);
  return Place(std::move(owned));
}

void TobCrossDataDefs::Delete(int32_t index) {
  GetItem(index);
  items_.erase(items_.begin() + index);
  // The places close up as an insertion opened them, so that undoing a definition gives the
  // others the places they had before it came.
  Renumber();
  Recount();
}

void TobCrossDataDefs::Clear() {
  items_.clear();
  Recount();
}

void TobCrossDataDefs::Recount() {
  LineCount = items_.empty() ? 0 : 1;
  int32_t maxPos = 0;
  for (const auto& d : items_) {
    if (d->Line >= LineCount) ++LineCount;
    maxPos = std::max(maxPos, d->Position);
  }
  PositionCount = std::max(1, maxPos + 1);
}

int32_t TobCrossDataDefs::VisibleCount() const {
  int32_t n = 0;
  while (n < Count() && items_[static_cast<size_t>(n)]->Visible) ++n;
  return n;
}

std::vector<int32_t> TobCrossDataDefs::CountReferences() const {
  std::vector<int32_t> counts(items_.size(), 0);
  for (const auto& d : items_) {
    if (!d->Formula) continue;
    d->Formula->ForEachNode([&](TobFunction& node) {
      if (const auto* ref = NodeAs<TobCT_Cell>(&node)) {
        const int32_t i = FindByTypeAndName(ref->TotalType, ref->FieldName);
        if (i >= 0) ++counts[static_cast<size_t>(i)];
      }
    });
  }
  return counts;
}

int32_t TobCrossDataDefs::FindByTypeAndName(uint16_t totalType, const AnsiString& columnName) const {
  for (int32_t i = 0; i < Count(); ++i) {
    const TobCrossDataDef& d = *items_[static_cast<size_t>(i)];
    if (d.TotalType == totalType && d.Source && d.Source->Name == columnName) return i;
  }
  return -1;
}

void TobCrossDataDefs::BindReferences() {
  for (const auto& d : items_) {
    if (!d->Formula) continue;
    d->Formula->ForEachNode([&](TobFunction& node) {
      if (auto* ref = NodeAs<TobCT_Cell>(&node)) ref->DataDefIndex = FindByTypeAndName(ref->TotalType, ref->FieldName);
    });
    d->CellProgram = TctCellProgram::Compile(*d->Formula);
  }
}

int32_t TobCrossDataDefs::Hide(int32_t index) {
  TobCrossDataDef* d = GetItem(index);
  if (!d->Visible) return index;
  d->Visible = false;
  return Reposition(index);
}

int32_t TobCrossDataDefs::Show(int32_t index) {
  TobCrossDataDef* d = GetItem(index);
  if (d->Visible) return index;
  d->Visible = true;
  return Reposition(index);
}

// ---- TctTotal --------------------------------------------------------------------------------

// A pivot keeps one total per definition in each of up to millions of cells: the flag fills the
// base's tail padding, so a total stays in an 80-byte heap chunk.
static_assert(sizeof(TctTotal) <= 72);

TctTotal::TctTotal(TobCrossDataDef& def) : TobTotal(def.GetTotalValueType()), DataDef(&def) {
  // A cell's totals are read only through their definition's kind, which stays what it was made
  // with: the extremes and the carry are kept only by the kinds that read them.
  const TobTotalKind kind = def.GetTotalKind();
  SetKept(kind == obtkMin || kind == obtkMax, kind == obtkRunningSum || kind == obtkRunningPercentOf);
  if (kind != obtkDistinctCount) FinishDistinctCount();
}

void TctTotal::Reset() {
  TobTotal::Reset();
  // Only a distinct count reads the distinct values; other kinds skip collecting them.
  if (DataDef->GetTotalKind() != obtkDistinctCount) FinishDistinctCount();
}

namespace {

bool IsMaster(const TobTotal* t) {
  const auto* ct = dynamic_cast<const TctTotal*>(t);
  return ct && ct->IsMasterColumnTotal();
}

}  // namespace

template <class F>
void TctTotal::ForEachCarry(F&& f) {
  switch (DataDef->GetInterLeveling()) {
    case ctilOneColumnLevelAbove: f(*this); return;
    case ctilRow:
      for (TobTotal* t = this; t && !IsMaster(t); t = t->Parent) f(*t);
      return;
    default:
      for (TobTotal* t = this; t; t = t->Parent) f(*t);
      return;
  }
}

void TctTotal::GetRunningSum(int32_t, TDozoVariant& out) {
  out = EmptySum();
  if (!HasSum()) return;
  if (!Sum.IsNull) AddToSum(out, Sum);
  ForEachCarry([&](TobTotal& t) {
    if (const TobTotalExtras* e = t.KeepsCarry() ? t.Extras() : nullptr; e && !e->SumBefore.IsNull)
      AddToSum(out, e->SumBefore);
  });
}

int32_t TctTotal::GetRunningCount(int32_t) {
  int64_t n = Count;
  ForEachCarry([&](TobTotal& t) { n += t.CountBefore; });
  return static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

int32_t TctTotal::GetPercentOf(int32_t) {
  if (Sum.IsNull) return 0;
  if (!Parent) return 100;
  TobTotal* divisor = Parent;
  switch (DataDef->GetInterLeveling()) {
    case ctilOneColumnLevelAbove: break;
    case ctilRow:
      if (IsMasterColumnTotal()) return 100;
      while (!IsMaster(divisor) && divisor->Parent) divisor = divisor->Parent;
      break;
    default:
      while (divisor->Parent) divisor = divisor->Parent;
      break;
  }
  // The exact percentage of the totals: 0 for a null or zero divisor.
  return Percent(Sum, divisor->Sum);
}

int32_t TctTotal::GetRunningPercentOf(int32_t) {
  if (!Parent) return Sum.IsNull ? 0 : 100;
  if (!HasSum()) return 0;
  TDozoVariant running = EmptySum();
  if (!Sum.IsNull) AddToSum(running, Sum);
  if (DataDef->GetInterLeveling() == ctilOneColumnLevelAbove) {
    if (Parent->Sum.IsNull) return 0;
    if (const TobTotalNumber carry = SumBefore(); !carry.IsNull) AddToSum(running, carry);
    return Percent(TobTotalNumber::Of(running), Parent->Sum);
  }
  const bool byRow = DataDef->GetInterLeveling() == ctilRow;
  // The stop total: the last of the chain, or by row the first master total.
  TobTotal* t = this;
  for (;;) {
    if (byRow && IsMaster(t)) break;
    if (!t->Parent) break;
    if (const TobTotalNumber carry = t->SumBefore(); !carry.IsNull) AddToSum(running, carry);
    t = t->Parent;
  }
  if (t->Sum.IsNull) return 0;
  return Percent(TobTotalNumber::Of(running), t->Sum);
}

void TctTotal::GetVariant(Variant& out) {
  switch (DataDef->GetTotalKind()) {
    case obtkNone: out = Variant::Null(); return;
    case obtkSum: out = DozoVariantToVariant(Sum); return;
    case obtkMin: out = DozoVariantToVariant(Min()); return;
    case obtkMax: out = DozoVariantToVariant(Max()); return;
    case obtkCount: out = Variant(Count); return;
    case obtkDistinctCount: out = Variant(DistinctCount); return;
    case obtkAverage: out = DozoVariantToVariant(GetAverage()); return;
    case obtkRunningSum: {
      TDozoVariant v;
      GetRunningSum(-1, v);
      out = DozoVariantToVariant(v);
      return;
    }
    case obtkRunningCount: out = Variant(GetRunningCount(-1)); return;
    case obtkPercentOf: out = Variant(GetPercentOf(-1)); return;
    case obtkRunningPercentOf: out = Variant(GetRunningPercentOf(-1)); return;
    default: return;
  }
}

// ---- TobTotalCell ----------------------------------------------------------------------------

TctTotal& TobTotalCell::TotalAt(int32_t index) const {
  if (index < 0 || index >= static_cast<int32_t>(Totals.size()))
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return *Totals[static_cast<size_t>(index)];
}

namespace {
// One named result on every road, so that it is built in the caller's place.
TDozoVariant FormulaValue(const TobTotalCell& cell, const TobCrossDataDef& def) {
  TDozoVariant v;
  if (def.CellProgram && def.CellProgram->Run(cell, v)) return v;
  if (!TobFunction::ReadDozoValue(*def.Formula, CTCellCallback(const_cast<TobTotalCell&>(cell)), v)) {
    v = NullDozoVariant;
    v.IsNull = true;
  }
  return v;
}
}  // namespace

TDozoVariant TobTotalCell::GetTotalValue(int32_t index) const {
  TctTotal& t = static_cast<size_t>(index) < Totals.size() ? *Totals[static_cast<size_t>(index)] : TotalAt(index);
  const TobCrossDataDef& def = *t.DataDef;
  if (def.Formula) return FormulaValue(*this, def);
  return t.GetValue(MakeTotalRequest(def.GetTotalKind(), def.GetInterLeveling()));
}

Variant TobTotalCell::GetTotalVariant(int32_t index) const {
  TctTotal& t = TotalAt(index);
  if (t.DataDef->Formula) return DozoVariantToVariant(GetTotalValue(index));
  Variant v;
  t.GetVariant(v);
  return v;
}

WideString TobTotalCell::GetTotalWideText(int32_t index, const TobFormatRec& format) const {
  TctTotal& t = TotalAt(index);
  TobCrossDataDef& def = *t.DataDef;
  const TobLocality& locality = def.Host->GetLocality();
  if (def.Formula) {
    const TDozoVariant v = GetTotalValue(index);
    if (v.IsNull) return {};
    return TobLocale(locality).FormatDozoValue(v, format);
  }
  if (!format.Format.empty()) return locality.ToNativeDigits(GetTotalText(index, format));
  Variant v;
  t.GetVariant(v);
  return locality.FormatVariant(v, def.ValueType);
}

AnsiString TobTotalCell::GetTotalText(int32_t index, const TobFormatRec& format) const {
  TctTotal& t = TotalAt(index);
  TobCrossDataDef& def = *t.DataDef;
  const TobLocality& locality = def.Host->GetLocality();
  if (def.Formula) {
    const TDozoVariant v = GetTotalValue(index);
    if (v.IsNull) return {};
    return WideToAnsi(TobLocale(locality).FormatDozoValue(v, format));
  }
  WideString text;
  t.GetDisplayText(format, MakeTotalRequest(def.GetTotalKind(), def.GetInterLeveling()), text, locality, false);
  return WideToAnsi(text);
}

AnsiString TobTotalCell::AsString() const {
  // One definition, the common case, needs no joining (best fit asks for every cell's text).
  if (Totals.size() == 1) return Trim(GetTotalText(0, Totals.front()->DataDef->Format));
  AnsiString s;
  for (int32_t i = 0; i < static_cast<int32_t>(Totals.size()); ++i)
    s += GetTotalText(i, Totals[static_cast<size_t>(i)]->DataDef->Format) + " ";
  return Trim(s);
}

WideString TobTotalCell::AsWideString() const {
  if (Totals.size() == 1) return Trim(GetTotalWideText(0, Totals.front()->DataDef->Format));
  WideString s;
  for (int32_t i = 0; i < static_cast<int32_t>(Totals.size()); ++i)
    s += GetTotalWideText(i, Totals[static_cast<size_t>(i)]->DataDef->Format) + u" ";
  return Trim(s);
}

void TobTotalCell::ResetTotals(int32_t first, int32_t last) {
  for (int32_t i = std::max(0, first); i <= last && i < static_cast<int32_t>(Totals.size()); ++i)
    Totals[static_cast<size_t>(i)]->Reset();
}

void TobTotalCell::FinishDistinctCounts(int32_t first, int32_t last) {
  for (int32_t i = std::max(0, first); i <= last && i < static_cast<int32_t>(Totals.size()); ++i)
    Totals[static_cast<size_t>(i)]->FinishDistinctCount();
}

// ---- heading cells ---------------------------------------------------------------------------

TctHeadCell::TctHeadCell(const TDozoVariant& value, const WideString& caption) : TobBiValueCell(value, caption) {}

TctHeadCell::TctHeadCell(const WideString& text) : TobBiValueCell(NullDozoVariant, WideString()) {
  Value.DataType = dzWideString;
  Value.AsWideString = text;
  Value.IsNull = text.empty();
}

AnsiString TctHeadCell::AsString() const {
  if (!ShowsText) return {};
  if (DisplayKind == 1 || DisplayKind == 2) return WideToAnsi(Text);
  return DozoVariantToStr(Value, ",");
}

WideString TctHeadCell::AsWideString() const {
  if (!ShowsText) return {};
  if (DisplayKind == 1 || DisplayKind == 2) return Text;
  return DozoVariantToWideStr(Value, u",");
}

AnsiString TctHeadCell::AsFormatted(const TobFormatRec& format, const TobLocality& locality) const {
  if (DisplayKind == 1 || DisplayKind == 2)
    return WideToAnsi(TobLocale(locality).FormatStringValue(WideToAnsi(Text), format));
  return WideToAnsi(TobLocale(locality).FormatDozoValue(Value, format));
}

std::unique_ptr<TobDataCell> TctHeadCell::Clone() const {
  auto c = std::make_unique<TctHeadCell>(Value, Text);
  c->DisplayKind = DisplayKind;
  c->ShowsText = ShowsText;
  c->LineBefore = LineBefore;
  c->LineAfter = LineAfter;
  c->HotButton = HotButton;
  return c;
}

TctTitleCell::TctTitleCell(const WideString& text) : TobDozoCellOf<TctTitleCell>(NullDozoVariant) {
  Value.DataType = dzWideString;
  Value.AsWideString = text;
  Value.IsNull = text.empty();
}

// ---- TctBaseInfoTree -------------------------------------------------------------------------

namespace {

bool KeyLess(const TDWordArr& a, const TDWordArr& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace

// Leaf sets filled when first read.
void TctLeafFiller::Register(int32_t leaf, TctBaseInfoTree* tree) {
  if (leaf < 0) return;
  if (static_cast<size_t>(leaf) >= Trees.size()) Trees.resize(static_cast<size_t>(leaf) + 1, nullptr);
  Trees[static_cast<size_t>(leaf)] = tree;
}

void TctLeafFiller::FillAll() {
  if (filled_) return;
  filled_ = true;
  for (size_t r = 0; r < LeafOf.size(); ++r) {
    const int32_t leaf = LeafOf[r];
    if (leaf >= 0 && static_cast<size_t>(leaf) < Trees.size())
      if (TctBaseInfoTree* t = Trees[static_cast<size_t>(leaf)]) t->AddSingleValuedRecord(static_cast<int32_t>(r), Levels);
  }
  LeafOf.clear();
  LeafOf.shrink_to_fit();
  // The trees let go of the filler last: one of them may hold the last reference.
  std::vector<TctBaseInfoTree*> trees;
  trees.swap(Trees);
  for (TctBaseInfoTree* t : trees)
    if (t) t->filler_.reset();
}

TctBaseInfoTree::~TctBaseInfoTree() {
  if (filler_) filler_->Forget(leaf_);
}

void TctBaseInfoTree::DeferTo(std::shared_ptr<TctLeafFiller> filler, int32_t leaf) {
  if (filler_) filler_->Forget(leaf_);
  filler_ = std::move(filler);
  leaf_ = leaf;
  if (filler_) filler_->Register(leaf, this);
}

void TctBaseInfoTree::Unpack() const {
  // Leaf sets filled when first read.
  if (filler_) {
    const std::shared_ptr<TctLeafFiller> keep = filler_;
    keep->FillAll();
  }
  if (plain_.empty()) return;
  // Ascending records after ascending triples stay in order; anything else is sorted by Settle.
  if (!packed_.empty() && (!plainSorted_ || packed_.back()[0] >= plain_.front())) sorted_ = false;
  if (!plainSorted_) sorted_ = false;
  packed_.reserve(packed_.size() + plain_.size() * static_cast<size_t>(plainLevels_));
  for (const uint32_t r : plain_)
    for (int32_t l = 0; l < plainLevels_; ++l)
      packed_.push_back(TTriple{r, static_cast<uint32_t>(l), static_cast<uint32_t>(MvSingleValueItem)});
  plain_.clear();
  plain_.shrink_to_fit();
  plainSorted_ = true;
}

void TctBaseInfoTree::Settle() const {
  Unpack();
  if (!TWordArrTree::IsEmpty()) {
    for (TAVLNode* n = TWordArrTree::First(); n; n = n->Next) {
      const auto* w = static_cast<const TWordArrNode*>(n);
      packed_.push_back({w->GetItem(0), w->GetItem(1), w->GetItem(2)});
    }
    const_cast<TctBaseInfoTree*>(this)->TWordArrTree::Clear();
    sorted_ = false;
  }
  if (sorted_) return;
  std::sort(packed_.begin(), packed_.end());
  packed_.erase(std::unique(packed_.begin(), packed_.end()), packed_.end());
  sorted_ = true;
}

TWordArrNode* TctBaseInfoTree::FirstTriple() const {
  Unpack();
  if (!packed_.empty()) {
    auto* self = const_cast<TctBaseInfoTree*>(this);
    for (const TTriple& t : packed_) self->TWordArrTree::Add3(t[0], t[1], t[2]);
    packed_.clear();
    sorted_ = true;
  }
  TAVLNode* n = Root();
  if (!n) return nullptr;
  while (n->Left) n = n->Left;
  return static_cast<TWordArrNode*>(n);
}

TWordArrNode* TctBaseInfoTree::NextTriple(const TWordArrNode* node) const {
  if (!node) return nullptr;
  if (node->Right) {
    TAVLNode* n = node->Right;
    while (n->Left) n = n->Left;
    return static_cast<TWordArrNode*>(n);
  }
  // No parent links: the successor is the last node below which the search went left.
  TAVLNode* succ = nullptr;
  for (TAVLNode* n = Root(); n && n != node;) {
    const auto* w = static_cast<TWordArrNode*>(n);
    if (KeyLess(node->Key, w->Key)) {
      succ = n;
      n = n->Left;
    } else {
      n = n->Right;
    }
  }
  return static_cast<TWordArrNode*>(succ);
}

bool TctBaseInfoTree::Contains(int32_t record, int32_t level) const {
  Settle();
  const TTriple key{static_cast<uint32_t>(record), static_cast<uint32_t>(level), 0};
  auto it = std::lower_bound(packed_.begin(), packed_.end(), key);
  return it != packed_.end() && (*it)[0] == key[0] && (*it)[1] == key[1];
}

bool TctBaseInfoTree::NoneAccepted(int32_t level, TobFilter& filter) const {
  bool none = true;
  ForEachTriple([&](int32_t record, int32_t l, int32_t item) {
    if (l == level && filter.Accepts(record, TobMvPosition{0, item})) none = false;
    return none;
  });
  return none;
}

// ---- allocations -----------------------------------------------------------------------------

void TobAllocation::Reset(int32_t slot, bool measureCaption) {
  Width = Height = TextLength = 0;
  if (measureCaption) Measure(Def->Host->GetGridFont(), Def->Name, slot);
}

void TobAllocation::Take(int32_t width, int32_t length, int32_t slot) {
  Width = std::max(Width, width);
  Height = Def->Bitmaps->TextHeightOf(slot);
  TextLength = std::max(TextLength, length);
}

void TobAllocation::Measure(const TFont& font, const AnsiString& text, int32_t slot) {
  if (!Def->Visible) return;
  Def->Bitmaps->SetFontOf(Def->DefaultFont ? font : Def->GetFont(), slot);
  Take(Def->Bitmaps->TextWidthOf(text, slot), static_cast<int32_t>(text.size()), slot);
}

void TobAllocation::Measure(const TFont& font, const WideString& text, int32_t slot) {
  if (!Def->Visible) return;
  Def->Bitmaps->SetFontOf(Def->DefaultFont ? font : Def->GetFont(), slot);
  Take(Def->Bitmaps->WideTextWidthOf(text, slot), static_cast<int32_t>(text.size()), slot);
}

TobAllocations::TobAllocations(const TobCrossDataDefs& defs) {
  for (int32_t i = 0; i < defs.Count(); ++i) items_.push_back(std::make_unique<TobAllocation>(*defs.GetItem(i)));
}

TobAllocation& TobAllocations::GetItem(int32_t index) const {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return *items_[static_cast<size_t>(index)];
}

void TobAllocations::Insert(int32_t index, TobCrossDataDef& def) {
  index = std::clamp(index, 0, Count());
  items_.insert(items_.begin() + index, std::make_unique<TobAllocation>(def));
}

void TobAllocations::Delete(int32_t index) {
  GetItem(index);
  items_.erase(items_.begin() + index);
}

void TobAllocations::Move(int32_t from, int32_t to) {
  GetItem(from);
  GetItem(to);
  std::unique_ptr<TobAllocation> a = std::move(items_[static_cast<size_t>(from)]);
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, std::move(a));
}

void TobAllocations::ResetAll(int32_t slot, bool measureCaptions) {
  for (auto& a : items_) a->Reset(slot, measureCaptions);
}

void TobAllocations::MeasureCell(const TobTotalCell& cell, TobgRow* row, TobgCol* col, int32_t slot) {
  const int32_t n = std::min(Count(), static_cast<int32_t>(cell.Totals.size()));
  for (int32_t i = 0; i < n; ++i) {
    TobAllocation& a = *items_[static_cast<size_t>(i)];
    TobCrossDataDef& def = *a.Def;
    if (!def.Visible) continue;
    const TobFormatRec format = def.GetCellFormat(row, col);
    const TFont& font = def.Host->GetCellFont(row, col);
    if (def.WideText)
      a.Measure(font, cell.GetTotalWideText(i, format), slot);
    else
      a.Measure(font, cell.GetTotalText(i, format), slot);
  }
}

void TobAllocations::Remeasure(std::span<const TctShownCell> cells, const TctCellMargins& margins, int32_t slot) {
  ResetAll(slot, Count() > 1);
  for (const TctShownCell& c : cells)
    if (c.Cell) MeasureCell(*c.Cell, c.Row, c.Col, slot);
  Layout(margins);
}

void TobAllocations::Layout(const TctCellMargins& m) {
  TotalWidth = TotalHeight = MaxTextLength = 0;
  int32_t lineHeight = 0, x = 0, lineIndex = 0;
  const int32_t n = Count();
  for (int32_t j = 0; j < n; ++j) {
    TobAllocation& a = *items_[static_cast<size_t>(j)];
    a.Left = x;
    a.Top = TotalHeight;
    const bool visible = a.Def->Visible;
    if (visible) {
      lineHeight = std::max(lineHeight, a.Height);
      MaxTextLength = std::max(MaxTextLength, a.TextLength);
      x += m.Left + a.Width + m.Right;
    }
    if (j + 1 < n && items_[static_cast<size_t>(j + 1)]->Def->Line <= lineIndex) {
      if (visible) ++x;  // the separating line
      continue;
    }
    TotalWidth = std::max(TotalWidth, x);
    for (int32_t k = j; k >= 0 && items_[static_cast<size_t>(k)]->Def->Line == a.Def->Line; --k)
      items_[static_cast<size_t>(k)]->Height = lineHeight;
    if (lineHeight > 0) TotalHeight += lineHeight + m.Top + m.Bottom + 1;
    lineHeight = 0;
    x = 0;
    ++lineIndex;
  }
  TotalWidth = std::max(0, TotalWidth - 1);
  TotalHeight = std::max(0, TotalHeight - 1);
}

TobCrossDataDef* TobAllocations::DefinitionAt(int32_t x, int32_t y) const {
  if (items_.empty()) return nullptr;
  for (size_t i = 0; i < items_.size(); ++i) {
    const TobAllocation& a = *items_[i];
    if (a.Left > x || a.Top > y) continue;
    if (i + 1 == items_.size()) return a.Def;
    if (x <= a.Left + a.Width && y <= a.Top + a.Height) return a.Def;
  }
  return items_.back()->Def;
}

}  // namespace dozo
