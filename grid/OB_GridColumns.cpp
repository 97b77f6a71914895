#include "OB_GridColumns.h"

#include <charconv>
#include <cstddef>
#include <typeinfo>

#include "DbDataSet.h"
#include "OB_CustFilter.h"
#include "OB_FilterDlg.h"
#include "OB_Filter.h"
#include "OB_FunctionDateTime.h"
#include "OB_FunctionLists.h"
#include "OB_FunctionStrings.h"
#include "OB_Grid.h"
#include "OB_GridSelection.h"
#include "OB_GridBands.h"
#include "OB_GridGroups.h"
#include "OB_GridSummary.h"
#include "OB_GridThreads.h"
#include "OB_Locale.h"
#include "OB_Storage.h"
#include "OB_UNDOColumns.h"
#include "OB_Util.h"
#include "RtlMath.h"
#include "RtlNumbers.h"
#include "RtlServices.h"
#include "UiApplication.h"
#include "Util_XML.h"
#include "RtlStrUtils.h"
#include "SRF_Reader.h"
#include "SRF_Utils.h"
#include "qelDictionary.h"
#include "qelLocale.h"

namespace dozo {

// ---- rules that need no grid ----------------------------------------------------------------

uint16_t AllowedTotalKindsOfField(TFieldType fieldType, uint8_t displayKind) {
  if (displayKind == 1 || displayKind == 2) fieldType = displayKind == 1 ? ftString : ftWideString;
  switch (fieldType) {
    case ftString: case ftFixedChar: case ftWideString:
      return 0x0131;  // none, count, distinct count, running count
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD: case ftLargeint:
      return 0x07FF;  // none to running percent
    case ftBoolean: case ftDate: case ftTime: case ftDateTime:
      return 0x013D;  // none, min, max, count, distinct count, running count
    case ftBlob: case ftMemo: case ftGraphic:
      return 0x0111;  // none, count, running count
    default:
      return 0x0001;
  }
}

int32_t DateGroupCodeOfName(const WideString& text) {
  for (int32_t code = 0; code < DateGroupNameCount; ++code)
    if (SameText(text, AnsiToWide(AnsiString(DateGroupCaptions[code])))) return code;
  return -1;
}

void SplitFormatLabel(TobFormatRec& format) {
  if (!format.Prefix.empty()) return;
  WideString head, tail;
  SplitAtEqualsW(format.Format, head, tail);
  if (head.empty()) return;
  format.Prefix = head;
  format.Format = tail;
}

WideString SortOrderName(uint8_t order) {
  switch (order) {
    case 1: return u"Descending";
    case 2: return u"Ascending";
    default: return u"Unsorted";
  }
}

TobFunctionPtr BuildDateGroupCondition(int32_t operatorIndex, int32_t groupCode, TobFunctionPtr dateTerm) {
  auto group = std::make_unique<TobDateToDateGroup>();
  group->Args.Add(std::move(dateTerm));
  group->Args.Add(std::make_unique<TobBooleanConst>(false));  // not ISO-8601 weeks
  group->Args.Add(std::make_unique<TobBooleanConst>(true));   // future dates collapse into "Later"
  auto code = std::make_unique<TobDateGroupConst>();
  code->Value = groupCode;
  const bool negated = operatorIndex == 1 || operatorIndex == 3 || operatorIndex == 5;
  TobFunctionPtr test;
  if (negated)
    test = std::make_unique<TobNotEqual>();
  else
    test = std::make_unique<TobEqual>();
  test->Args.Add(std::move(group));
  test->Args.Add(std::move(code));
  return test;
}

WideString DateGroupOperatorMessage(int32_t operatorIndex, const WideString& text) {
  const WideString name = AnsiToWide(TobCustomFilter::OperatorClass(operatorIndex).Prototype().GetDisplayName());
  return u"Operator '" + name + u"' and argument '" + text + u"' are incompatible";
}

// =============================================================================================
// Columns
// =============================================================================================

namespace {

// The cell-row interface of a row. A cross-cast costs far more than the cell read itself, and
// every row of one class keeps the interface at the same offset, so the last class seen (per
// thread: the sizing thread reads cells too) keeps its answer.
const IobgCellRow* CellRowOf(const TobgRow& row) {
  struct TSeen {
    const std::type_info* type = nullptr;
    std::ptrdiff_t offset = 0;
    bool has = false;
  };
  thread_local TSeen seen;
  const std::type_info& type = typeid(row);
  if (seen.type != &type) {
    const IobgCellRow* cells = dynamic_cast<const IobgCellRow*>(&row);
    seen.type = &type;
    seen.has = cells != nullptr;
    seen.offset = cells ? reinterpret_cast<const char*>(cells) - reinterpret_cast<const char*>(&row) : 0;
    return cells;
  }
  return seen.has ? reinterpret_cast<const IobgCellRow*>(reinterpret_cast<const char*>(&row) + seen.offset) : nullptr;
}

TobCellFunctionMaker& CellFunctionMaker() {
  static TobCellFunctionMaker maker;
  return maker;
}

constexpr TobRowKinds KindsOf(std::initializer_list<int> kinds) {
  TobRowKinds set = 0;
  for (int k : kinds) set |= RowKindBit(k);
  return set;
}

}  // namespace

void SetColumnCellFunctionMaker(TobCellFunctionMaker maker) { CellFunctionMaker() = std::move(maker); }

// ---- TobgCol --------------------------------------------------------------------------------

TobgCol::TobgCol(TobCustomDBGrid* grid) : TobgVerticalBar(grid) {
  Alignment = 1;
  Format = DefaultNumberFormatRec;
  for (TobFormatRec& f : TotalFormats) f = DefaultNumberFormatRec;
  if (grid) {
    grid->StopThread();
    grid->InvalidateKinds(KindsOf({2, 4, 5, 6, 8}));
  }
  SavedWidth = GetWidth();
  Measurer = std::make_unique<TobBitmaps>(GetFont());
}

TobgCol::~TobgCol() {
  TobCustomDBGrid* g = Grid();
  if (g && !g->Destroying) {
    g->ForgetCellStyles(this);
    if (g->CurrentCol == this) g->CurrentCol = nullptr;
    if (g->AnchorCol == this) g->AnchorCol = nullptr;
    if (Band) Band->RemoveColumn(this);
    for (TobgVerticalBar* b : g->Bands)
      if (auto* band = dynamic_cast<TobgListBand*>(b)) band->Cols.Remove(this);
    g->Cols.Remove(this);
    g->AutoSizeQueue.Remove(this);
    if (g->State != gsLoadingData && g->State != gsSaving) g->ClearSelection();
    g->UnmeasuredCols.Remove(this);
    if (g->Indicator == this) g->Indicator = nullptr;
    g->LayoutPending = true;
  }
}

uint8_t TobgCol::GetTypeClass() const {
  try {
    return FieldTypeToDozoType(static_cast<int>(GetDataType()));
  } catch (const Exception&) {
    return 0;
  }
}

void TobgCol::GetCellText(TobgRow& row, AnsiString& s) const {
  const int kind = row.GetRowKind();
  s = IsCaptionRowKind(kind) ? WideToAnsi(GetCaption()) : AnsiString();
}

void TobgCol::GetCellWideText(TobgRow& row, WideString& w) const {
  const int kind = row.GetRowKind();
  w = IsCaptionRowKind(kind) ? GetCaption() : WideString();
}

bool TobgCol::IsCellEmpty(TobgRow& row) const {
  AnsiString s;
  GetCellText(row, s);
  return s.empty();
}

TobgCol::TCellRead TobgCol::ReadCell(TobgRow& row, bool, AnsiString& text) const {
  TCellRead read;
  read.Empty = IsCellEmpty(row);
  read.FieldKind = GetFieldKind();
  text.clear();
  return read;
}

WideString TobgCol::CellDisplayText(TobgRow& row) const {
  WideString w;
  GetCellWideText(row, w);
  return w;
}

bool TobgCol::IsMultiLine() const {
  return WordWrap || (MvDisplay.Mode == 1 && Format.MvSeparator == MvLineBreak);
}

AnsiString TobgCol::GetDisplayFormat() const { return WideToAnsi(Format.Format); }

bool TobgCol::InBandMode() const { return Band && Grid() && Grid()->ShowBands; }

TobgVerticalBar* TobgCol::GetBand() const { return InBandMode() ? Band : nullptr; }

int32_t TobgCol::GetBandLineTop(const TobgRow& row) const {
  if (!InBandMode()) return 0;
  int32_t top = 0;
  for (int32_t line = 0; line < RowIndex; ++line) top += Band->LineHeight(row, line);
  return top;
}

int32_t TobgCol::GetLeft() const { return InBandMode() ? Band->GetLeft() + BandLeft : Left; }

// ---- total requests ----

TobTotalRequest TobgCol::GetTotalInfo(int32_t summaryIndex, const TobgCol* groupCol) const {
  TobTotalRequest r;
  if (const TobTotalInfoNode* n = TotalInfos.Find(MakeTotalInfoKey(groupCol ? groupCol->Id : -1, summaryIndex)))
    r = n->Request;
  if (r.Kind == obtkCount && Grid() && Grid()->BehaviourOptions.Contains(boCountNullValues)) r.Kind = obtkTotalCount;
  return r;
}

void TobgCol::SetTotalInfo(int32_t summaryIndex, const TobgCol* groupCol, const TobTotalRequest& info) {
  if (!TotalKindInSet(GetAllowedTotalKinds(), info.Kind)) return;
  if (Grid() && Grid()->CanRecordUndo())
    Grid()->AddUndoItem(std::make_unique<TUndoColTotalInfo>(*this, info, groupCol, summaryIndex));
  const TobTotalInfoKey key = MakeTotalInfoKey(groupCol ? groupCol->Id : -1, summaryIndex);
  bool changed = false;
  if (info.Kind == obtkNone) {
    changed = TotalInfos.Remove(key);
  } else {
    TobTotalInfoNode* n = TotalInfos.Find(key);
    if (!n) n = TotalInfos.Add(key);
    changed = n->Request.Kind != info.Kind || n->Request.Level != info.Level;
    n->Request = info;
  }
  if (changed) TotalsChanged();
}

void TobgCol::TotalsChanged() {
  InvalidateTotalWidths();
  TobCustomDBGrid* g = Grid();
  if (!g) return;
  if (g->State != gsCreatingDefs && g->SizingMode >= 1 && g->SizingMode <= 3) {
    g->AutoSizeCol(*this);
    g->WidthsDirty = true;
  }
  g->UpdateLayout();
  g->SetModified();
}

TobFormatRec TobgCol::GetTotalFormat(uint8_t kind) const {
  if (kind > 12) return DefaultNumberFormatRec;
  const TobFormatRec& f = TotalFormats[kind];
  const bool keepsType = kind == obtkSum || kind == obtkMin || kind == obtkMax || kind == obtkAverage ||
                         kind == obtkRunningSum;
  if (keepsType && SameFormatRec(f, DefaultNumberFormatRec)) return Format;
  return f;
}

void TobgCol::SetTotalFormat(uint8_t kind, const TobFormatRec& format) {
  if (kind > 12) return;
  TobCustomDBGrid* g = Grid();
  if (g && g->CanRecordUndo()) g->AddUndoItem(std::make_unique<TUndoColSummaryFormat>(*this, format, kind));
  if (SameFormatRec(TotalFormats[kind], format)) return;
  {
    TGridUpdateBracket u(g);
    TotalFormats[kind] = format;
    InvalidateTotalWidths();
    if (g && g->SizingMode == smNone && g->State != gsCreatingDefs) SetWidth(CalcBestWidth(false));
  }
  if (g) {
    g->SetModified();
    g->UpdateLayout();
  }
}

void TobgCol::ResetFormats() {
  Format = DefaultNumberFormatRec;
  for (TobFormatRec& f : TotalFormats) f = DefaultNumberFormatRec;
}

void TobgCol::InvalidateTotalWidths() {
  TotalWidthsInvalid = true;
  WidestTotal = 0;
  LongestTotal = 0;
}

// ---- formats and texts ----

void TobgCol::StoreFormat(const TobFormatRec& format) {
  Format = format;
  SplitFormatLabel(Format);
}

void TobgCol::SetFormat(const TobFormatRec& format) {
  TobCustomDBGrid* g = Grid();
  if (g && g->CanRecordUndo()) g->AddUndoItem(std::make_unique<TUndoColFormat>(*this, format));
  if (SameFormatRec(format, Format)) return;
  TGridUpdateBracket u(g);
  StopWork();  // background work reads the format
  StoreFormat(format);
  if (g) g->SetModified();
  InvalidateCaptionWidth();
  InvalidateTotalWidths();
  FormatChanged();
  if (g) g->UpdateLayout();
}

void TobgCol::SetDisplayFormat(const WideString& formatText) {
  TobFormatRec f = Format;
  f.Format = formatText;
  f.Precision = DecimalsOfFormat(formatText);
  SetFormat(f);
}

void TobgCol::SetWordWrap(bool value) {
  if (value == WordWrap) return;
  TobCustomDBGrid* g = Grid();
  if (g && g->CanRecordUndo()) g->AddUndoItem(std::make_unique<TUndoColWordWrap>(*this, value));
  WordWrap = value;
  if (g) {
    g->StopThread();
    g->InvalidateKinds(KindsOf({2, 4, 5, 8}));
    if (GetVisible() && g->SizingMode != smNone) g->WidthsDirty = true;
    g->InvalidateRowHeights();
  }
  InvalidateCaptionWidth();
  InvalidateTotalWidths();
  MeasureCaption();
  if (g) {
    g->UpdateLayout();
    g->SetModified();
  }
}

void TobgCol::SetMvSeparator(const AnsiString& s) {
  if (s == Format.MvSeparator) return;
  TobCustomDBGrid* g = Grid();
  if (g && g->CanRecordUndo()) g->AddUndoItem(std::make_unique<TUndoColMvSeparator>(*this, s));
  TGridUpdateBracket u(g);
  const bool wasLines = MvDisplay.Mode == 1 && Format.MvSeparator == MvLineBreak;
  Format.MvSeparator = s;
  if (g && wasLines != (s == MvLineBreak)) {
    g->StopThread();
    g->InvalidateKinds(RowKindBit(rkDataRow));
    if (GetVisible() && g->SizingMode != smNone) g->WidthsDirty = true;
    g->InvalidateRowHeights();
  }
  InvalidateCaptionWidth();
  if (g) {
    g->AutoSizeCol(*this);
    g->UpdateLayout();
    g->SetModified();
  }
}

void TobgCol::SetMvDisplay(const TobMvPosition& value) {
  if (MvDisplay.Mode == 255) return;  // the field has no multi-values
  if (value.Mode == MvDisplay.Mode && value.ItemIndex == MvDisplay.ItemIndex) return;
  TobCustomDBGrid* g = Grid();
  TGridUpdateBracket u(g);
  const bool wasLines = MvDisplay.Mode == 1 && Format.MvSeparator == MvLineBreak;
  MvDisplay = value;
  if (g) {
    g->ResetCalculations();
    if (wasLines != (value.Mode == 1)) {
      g->StopThread();
      g->InvalidateKinds(RowKindBit(rkDataRow));
      g->InvalidateRowHeights();
    }
  }
  InvalidateCaptionWidth();
  if (g) {
    g->AutoSizeCol(*this);
    g->UpdateLayout();
    g->SetModified();
  }
}

void TobgCol::SetHideSummaryZeroes(bool value) {
  TobCustomDBGrid* g = Grid();
  if (g && g->CanRecordUndo()) g->AddUndoItem(std::make_unique<TUndoColHideSummaryZeroes>(*this, value));
  if (value == HideSummaryZeroes) return;
  HideSummaryZeroes = value;
  if (g) {
    g->SetModified();
    g->UpdateLayout();
  }
}

void TobgCol::SetNumberingStyle(uint8_t value) {
  if (value == NumberingStyle) return;
  NumberingStyle = value;
  if (Grid()) Grid()->NumberingStyleChanged();
}

void TobgCol::SetShowHyperlinks(bool value) {
  if (value == ShowHyperlinks) return;
  ShowHyperlinks = value;
  if (Grid()) {
    Grid()->SetModified();
    Grid()->UpdateLayout();
  }
}

void TobgCol::SetUseWideText(bool value) {
  if (value == UseWideText) return;
  UseWideText = value;
  InvalidateCaptionWidth();
  InvalidateTotalWidths();
}

// ---- snapshots ----

namespace {

void FillColSnapshot(const TobgCol& col, TobColProperties& p) {
  p.Color = col.DefaultColor ? static_cast<TColor>(kDefaultColorMarker) : col.GetColor();
  if (!col.HasDefaultFont()) p.Font = std::make_unique<TFont>(col.GetFont());
  p.Visible = p.ColVisible = col.Visible;
  p.Id = col.Id;
  p.Width = col.Grid() ? MulDiv(col.Width, col.Grid()->ScreenZoom, 100) : col.Width;
  p.Alignment = col.Alignment;
  p.Caption = col.Caption;
  p.RowIndex = col.RowIndex;
  p.ColIndex = col.ColIndex;
  p.Format = col.Format;
  p.HideSummaryZeroes = col.HideSummaryZeroes;
  p.WordWrap = col.WordWrap;
  p.UseWideText = col.UseWideText;
  p.NumberingStyle = col.NumberingStyle;
  for (int k = 0; k < 13; ++k) p.TotalFormats[k] = col.TotalFormats[k];
  p.BandName = col.Band ? col.Band->GetName() : WideString();
}

}  // namespace

std::unique_ptr<TobObjectProperties> TobgCol::CreateProperties() const {
  auto p = std::make_unique<TobColProperties>();
  FillClass(*p, "TobgCol");
  FillColSnapshot(*this, *p);
  return p;
}

void TobgCol::ApplyProperties(const TobObjectProperties& props) {
  TobCustomDBGrid* g = Grid();
  TGridUpdateBracket u(g);
  TobgVerticalBar::ApplyProperties(props);
  const auto* p = dynamic_cast<const TobColProperties*>(&props);
  if (!p) return;
  Format = p->Format;
  SetHideSummaryZeroes(p->HideSummaryZeroes);
  SetWordWrap(p->WordWrap);
  SetVisible(p->ColVisible);
  SetNumberingStyle(p->NumberingStyle);
  for (uint8_t k = 0; k < 13; ++k) SetTotalFormat(k, p->TotalFormats[k]);
  UseWideText = p->UseWideText;
  SetRowIndex(p->RowIndex);
  SetColIndex(p->ColIndex);
  // The snapshot's width wins over the best fit the caption asked for.
  if (g) g->AutoSizeQueue.Remove(this);
  StoreWidth(std::max(p->Width, 0));
  if (g) {
    if (!g->Cols.Contains(this)) g->Cols.Add(this);
    if (!p->BandName.empty())
      for (TobgVerticalBar* b : g->Bands)
        if (b->GetName() == p->BandName) static_cast<TobgListBand*>(b)->AddColumn(this);
  }
}

void TobgCol::LocaleChanged() {
  if (GetDataType() == 0 || !Grid() || !Grid()->Locality) return;
  const uint8_t t = GetTypeClass();
  SetUseWideText(Grid()->Locality->NativeDigits() && (t <= 2 || (t >= 4 && t <= 6)));
}

// ---- visibility, caption, identity ----

void TobgCol::SetVisible(bool value) {
  if (value == Visible) return;
  TobCustomDBGrid* g = Grid();
  if (g && g->CanRecordUndo()) g->AddUndoItem(std::make_unique<TUndoBarVisible>(*this, value));
  Visible = value;
  if (g) {
    TGridUpdateBracket u(g);
    bool invalidate = true;
    if (InBandMode()) {
      Band->Relayout(true);
      invalidate = !HasDefaultFont();
    }
    if (invalidate) {
      g->InvalidateKinds(Grouped ? RowKindBit(rkGroup) : KindsOf({4, 5, 6, 8}));
      g->InvalidateRowHeights();
    }
    g->WidthsDirty = true;
    g->UpdateLayout();
    if (!value && g->CurrentCol == this) g->CurrentCol = nullptr;
  }
  NotifyChanged(0);
  if (g) g->SetModified();
}

void TobgCol::SetColor(TColor color) {
  TobgVerticalBar::SetColor(color);
  NotifyChanged(3);
}

void TobgCol::ResetColor(bool recordUndo) {
  TobgVerticalBar::ResetColor(recordUndo);
  NotifyChanged(3);
}

void TobgCol::SetCaption(const WideString& text) {
  TobCustomDBGrid* g = Grid();
  TGridUpdateBracket u(g);
  const WideString old = Caption;
  TobgVerticalBar::SetCaption(text);
  if (Caption != old && g) {
    if (IsMultiLine()) g->InvalidateRowHeights();
    g->AutoSizeCol(*this);
  }
}

bool TobgCol::IdTaken(int32_t value) const {
  if (!Grid()) return false;
  for (TobgVerticalBar* c : Grid()->Cols)
    if (c != this && c && c->Id == value) return true;
  return false;
}

void TobgCol::SetId(int32_t value) {
  if (value == Id) return;
  if (IdTaken(value)) throw EobGridException(u"Duplicate Col Id assignment");
  Id = value;
  if (Grid()) Grid()->SetModified();
}

// ---- positions ----

// ---- the synchronised cluster ----
void TobgCol::NotifyChanged(int kind) {
  if (TobCustomDBGrid* g = Grid()) g->PropagateColumnProperty(*this, kind);
}

int32_t TobgCol::GetListIndex() const { return Grid() ? Grid()->Cols.IndexOf(this) : -1; }

void TobgCol::SetListIndex(int32_t index) {
  TobCustomDBGrid* g = Grid();
  if (!g) return;
  const int32_t current = GetListIndex();
  if (index == current) return;
  if (g->GroupCount > 0) throw EobGridException(u"Incorrect ListIndex assignment when data are grouped");
  if (index < 0 || index >= g->Cols.Count() || current < 0) return;
  {
    TGridUpdateBracket u(g);
    g->Lock.Enter();
    g->Cols.Move(current, index);
    g->Lock.Leave();
    // Plain columns follow one another.
    for (int32_t i = std::max(1, std::min(current, index)); i < g->Cols.Count(); ++i) {
      TobgVerticalBar* prev = g->Cols.Bar(i - 1);
      TobgVerticalBar* bar = g->Cols.Bar(i);
      const bool chained = prev->GetVisible() && !prev->GetBand();
      bar->Left = chained ? prev->GetLeft() + prev->GetWidth() : prev->GetLeft();
    }
    g->LayoutPending = true;
    g->WidthsDirty = true;
  }
  g->SetModified();
  g->UpdateLayout();
}

void TobgCol::SetRowIndex(int32_t value) {
  if (value == RowIndex) return;
  if (value < 0) throw EobGridException(u"Incorrect column's RowIndex value");
  TobCustomDBGrid* g = Grid();
  TGridUpdateBracket u(g);
  RowIndex = Band ? std::min(value, Band->MaxLines - 1) : value;
  if (Band) Band->AddColumn(this);
  if (g) {
    g->UpdateLayout();
    g->SetModified();
  }
}

void TobgCol::SetColIndex(int32_t value) {
  if (value == ColIndex) return;
  if (value < 0) throw EobGridException(u"Incorrect column's ColIndex value");
  TobCustomDBGrid* g = Grid();
  TGridUpdateBracket u(g);
  ColIndex = value;
  if (Band) Band->AddColumn(this);
  if (g) {
    g->UpdateLayout();
    g->SetModified();
  }
}

void TobgCol::MoveToNewBand() {
  TobCustomDBGrid* g = Grid();
  if (!g) return;
  TGridUpdateBracket u(g);
  if (Band) Band->RemoveColumn(this);
  auto* band = new TobgListBand(g);
  Band = BandBeforeGrouping = band;
  band->Visible = Visible;
  if (band->Caption.empty()) band->Caption = GetCaption();
  band->Left = Left;
  band->Width = std::max(band->GetMinWidth(), GetWidth() + BandLeft);
  g->Bands.Add(band);
  band->AddColumn(this);
}

void TobgCol::ResetPosition(int32_t listIndex, int32_t colIndex) {
  SetFormat(DefaultNumberFormatRec);
  SetListIndex(listIndex);
  RowIndex = 0;
  ColIndex = colIndex;
  if (Grid() && !Grid()->Bands.Empty()) Grid()->Bands.Items(0)->IndexOfOrAdd(this);
}

// ---- widths and painting ----

int32_t TobgCol::GetMinWidth() const {
  const int32_t min = Grid() ? Grid()->MinColWidth : 30;
  return std::max(min, HorzPadding() + CaptionMinWidth + GetButtonsWidth());
}

void TobgCol::SetWidth(int32_t value) {
  if (value < 1) throw EobGridException(WideString(u"Incorrect column width \"") + IntToStrW(value) + u"\"");
  TobCustomDBGrid* g = Grid();
  // A grouped column keeps the width it gets back when it is ungrouped.
  if (Grouped) {
    SavedWidth = std::max(14, std::min(value, GetMaxWidth()));
    return;
  }
  int32_t w = std::min(value, GetMaxWidth());
  if (IsScrollable()) w = std::max(GetMinWidth(), w);
  if (w == Width) {
    if (g && !g->InHorzSizing) g->AutoSizeQueue.Remove(this);
    return;
  }
  RecordWidthUndo(w);
  if (g && GetVisible() && IsScrollable() && !InBandMode()) g->PositionsDirty = true;
  StoreWidth(w);
  if (!g) return;
  if (!g->InHorzSizing) {
    g->SizingBar = this;
    // A width given outside the sizing pass wins over a best fit still queued.
    g->AutoSizeQueue.Remove(this);
    if (Scrollable && g->SizingMode != smLotusNotes)
      AfterWidthChange();
    else
      g->WidthsDirty = true;
    g->HorzLayoutDirty = true;
  } else {
    g->WidthsDirty = true;
  }
  if (NeedsRowHeights()) g->InvalidateKinds(KindsOf({2, 4, 5, 6, 8}));
  g->UpdateLayout();
  NotifyChanged(1);
  g->SetModified();
}

void TobgCol::MeasureCaption() {
  TobCustomDBGrid* g = Grid();
  if (!g) return;
  // Without a visible caption row the caption takes no room.
  const bool shown = g->ColCaptions && g->ColCaptions->GetVisible();
  CaptionWidth = !shown ? 0 : g->CaptionFont ? g->CaptionFont->WideTextWidthOf(GetCaption(), 0) : WideTextWidth(GetCaption());
  TobgVerticalBar::MeasureCaption();
}

void TobgCol::InvalidateCaptionWidth() {
  DataWidthsInvalid = true;
  WidestData = 0;
  LongestData = static_cast<int32_t>(GetCaption().size());
  if (Grid()) TobgVerticalBar::InvalidateCaptionWidth();
}

int32_t TobgCol::HorzPadding() const {
  TobCustomDBGrid* g = Grid();
  if (!g) return 4;
  return g->HorzMargins + (g->ShowOptions.Contains(soVertLines) ? 1 : 0);
}

bool TobgCol::IsIncludedIn(const TobOutputTarget& target) const {
  return TobgVerticalBar::IsIncludedIn(target) && (!Grouped || target.IncludesGroupedCols());
}

void TobgCol::MeasureDataWidths() {
  if (DataWidthsInvalid) CalcDataWidth(false);
}

int32_t TobgCol::CalcBestWidth(bool forPrint) {
  int32_t w = CalcDataWidth(forPrint);
  if (TobCustomDBGrid* g = Grid(); g && g->OnGetWidestText) g->OnGetWidestText(*g, this, w);
  if (Grouped) return Width;
  return std::max(HorzPadding() + w, GetMinWidth());
}

void TobgCol::FontChanged() {
  TobCustomDBGrid* g = Grid();
  // Only a change other than in colour needs new heights and widths.
  const bool differs = !SameFontIgnoringColor(Measurer->GetFont(), GetFont());
  Measurer->SetFont(GetFont());
  if (!g) {
    InvalidateCaptionWidth();
    InvalidateTotalWidths();
    return;
  }
  if (differs) {
    if (g->BehaviourOptions.Contains(boRowHeightAutoAdjust)) StopSizingThread(*g);
    g->InvalidateKinds(Grouped ? KindsOf({1, 3, 4, 5, 8}) : KindsOf({2, 4, 5, 6, 8}));
    g->InvalidateRowHeights();
    InvalidateCaptionWidth();
    InvalidateTotalWidths();
    if (g->State == gsNormal && g->SizingMode != smBestFitGrid && g->SizingMode != smLotusNotes && !g->FontPropagating)
      g->AutoSizeCol(*this);
  }
  g->UpdateLayout();
  g->SetModified();
  NotifyChanged(2);
}

int32_t TobgCol::MeasureCellHeight(TobgRow& row, bool inThread) {
  TobCustomDBGrid* g = Grid();
  const int32_t margins = g ? g->ZoomedVertPadding : 4;
  const int32_t lines = g && g->ShowOptions.Contains(soHorzLines) ? 1 : 0;
  if (IsCaptionRowKind(row.GetRowKind())) return row.GetTextHeight() + margins + lines;
  int32_t h = GetTextHeight();
  if (IsMultiLine()) {
    const WideString text = CellDisplayText(row);
    const int32_t w = std::max(1, GetWidth() - (g ? g->HorzMargins : 4));
    if (!text.empty()) h = std::max(h, Measurer->TextHeightInRect(text, inThread ? 1 : 0, TRect{0, 0, w, 0}, 100));
  }
  h += margins + lines;
  // A data row is at least the default row height: a document that raised it (a tall picture in
  // its rows) gets rows that tall, while text still never clips.
  const int kind = row.GetRowKind();
  if (g && (kind == rkDataRow || kind == rkCrossTabTotal)) h = std::max(h, g->ZoomedDefaultRowHeight);
  return h;
}

// ---- painting and measuring of the column's cells ----------------------------------------------

namespace {
TobgSummary* SummaryOf(TobgRow& row) { return dynamic_cast<TobgSummary*>(&row); }
bool IsSummaryKind(int kind) { return kind == rkGroupSummary || kind == rkReportFooter; }
}  // namespace

bool TobgCol::HasSelectedCells() const {
  if (!SelectedCells.empty()) return true;
  // A selection of whole rows takes in every visible column of them, for copying and printing.
  const TobCustomDBGrid* g = Grid();
  return g && g->SelectionKind == skRows && !g->SelectedRows.empty();
}

bool TobgCol::IsCellSelected(TobgRow& row) const {
  if (Selected || row.IsSelected()) return true;
  return std::find(SelectedCells.begin(), SelectedCells.end(), &row) != SelectedCells.end();
}

bool TobgCol::IsCellShownSelected(TobgRow& row) const {
  // The grid knows what the selection kind makes of the column's flag: the current column
  // carries it in every kind, but only a column selection shows the column selected.
  if (TobCustomDBGrid* g = Grid()) return g->IsSelected(&row, const_cast<TobgCol*>(this));
  return IsCellSelected(row);
}

std::vector<TobgCol*> TobgCol::LineColumns() const {
  std::vector<TobgCol*> line;
  TobCustomDBGrid* g = Grid();
  if (!g) return line;
  if (InBandMode()) {
    for (int32_t i = 0; i < Band->Cols.Count(); ++i) {
      TobgCol* c = Band->GetCol(i);
      if (c->RowIndex == RowIndex) line.push_back(c);
    }
    std::stable_sort(line.begin(), line.end(), [](TobgCol* a, TobgCol* b) { return a->ColIndex < b->ColIndex; });
    return line;
  }
  for (TobgVerticalBar* b : g->Cols)
    if (auto* c = dynamic_cast<TobgCol*>(b)) line.push_back(c);
  return line;
}

int32_t TobgCol::SpanLeft() const { return InBandMode() ? BandLeft : GetLeft(); }
int32_t TobgCol::SpanRight() const { return InBandMode() ? GetRightInBand() : GetRight(); }

int32_t TobgCol::GetSpanWidth(TobgRow& row) {
  int32_t w = GetWidth();
  TobCustomDBGrid* g = Grid();
  if (!g || !GetVisible() || !IsScrollable() || !g->BehaviourOptions.Contains(boCellsSpanning) ||
      row.GetRowKind() != rkDataRow)
    return w;
  const int32_t needed = MulDiv(g->MeasureCellWidth(&row, this), g->GetZoom(), 100) + g->ZoomedHorzPadding +
                         (g->ShowOptions.Contains(soVertLines) ? g->GetLineWidth() : 0);
  if (w >= needed) return w;
  const std::vector<TobgCol*> line = LineColumns();
  const auto self = std::find(line.begin(), line.end(), this);
  if (self == line.end()) return w;
  const int step = IsNotRightAligned() ? 1 : -1;
  const bool selected = IsCellShownSelected(row);
  for (ptrdiff_t i = (self - line.begin()) + step; i >= 0 && i < static_cast<ptrdiff_t>(line.size()) && w < needed;
       i += step) {
    TobgCol* n = line[static_cast<size_t>(i)];
    if (!n->GetVisible()) continue;
    if (!n->IsScrollable() || !n->IsCellEmpty(row) || (n->IsCellShownSelected(row) && !selected)) break;
    w += n->GetWidth();
  }
  return w;
}

bool TobgCol::PaintCell(TCanvas& canvas, TobgRow& row, const TRect& clip) {
  TobCustomDBGrid* g = Grid();
  if (g && g->BehaviourOptions.Contains(boCellsSpanning) && row.GetRowKind() == rkDataRow && IsScrollable()) {
    // A neighbour whose text runs into this cell paints it.
    const std::vector<TobgCol*> line = LineColumns();
    const auto self = std::find(line.begin(), line.end(), this);
    if (self != line.end()) {
      const bool selected = IsCellShownSelected(row);
      const ptrdiff_t at = self - line.begin();
      const ptrdiff_t first = InBandMode() ? 0 : 1;
      for (ptrdiff_t i = at - 1; i >= first; --i) {
        TobgCol* n = line[static_cast<size_t>(i)];
        if (!n->GetVisible()) continue;
        if (n->IsCellShownSelected(row) == selected && n->IsNotRightAligned() &&
            n->SpanLeft() + n->GetSpanWidth(row) > SpanLeft()) {
          int32_t width = 0;
          return n->PaintSpan(canvas, row, clip, width);
        }
        if (!n->IsCellEmpty(row)) break;
      }
      for (size_t i = static_cast<size_t>(at) + 1; i < line.size(); ++i) {
        TobgCol* n = line[i];
        if (!n->GetVisible()) continue;
        if (n->IsCellShownSelected(row) == selected && !n->IsNotRightAligned() &&
            n->SpanRight() - n->GetSpanWidth(row) < SpanRight()) {
          int32_t width = 0;
          return n->PaintSpan(canvas, row, clip, width);
        }
        if (!n->IsCellEmpty(row)) break;
      }
    }
  }
  int32_t width = 0;
  return PaintSpan(canvas, row, clip, width);
}

bool TobgCol::PaintSpan(TCanvas& canvas, TobgRow& row, const TRect& clip, int32_t& width) {
  width = 0;
  TobCustomDBGrid* g = Grid();
  if (!g || !GetVisible() || (g->HorzScrolling && !IsScrollable())) return true;
  // The group caption covers the columns after the group's own.
  if (row.GetRowKind() == rkGroup) {
    auto* grouper = row.AsGrouper();
    if (grouper && grouper->GroupColumn && g->Cols.IndexOf(this) > g->Cols.IndexOf(grouper->GroupColumn)) return true;
  }
  if (g->UpdateCount > 0 && ((g->LayoutPending && g->State != gsSelecting) || g->GroupingChanging ||
                             g->State == gsCreatingDefs || g->State == gsLoadingData || g->State == gsIndexing)) {
    g->LayoutPending = true;
    return true;
  }
  width = GetSpanWidth(row);
  TRect r;
  if (InBandMode()) {
    r = Band->CellRect(*this, row);
  } else {
    r.Top = row.GetTop();
    r.Bottom = r.Top + row.GetHeight();
  }
  if (IsNotRightAligned()) {
    r.Left = GetLeft();
    r.Right = r.Left + width;
  } else {
    r.Right = GetRight();
    r.Left = r.Right - width;
  }
  if (!g->RecordCellRects && r.Left >= clip.Right) return false;
  if (g->RecordCellRects || !IsScrollable() || r.Right > clip.Left) PaintOwnCell(canvas, row, r);
  return true;
}

void TobgCol::PaintOwnCell(TCanvas& canvas, TobgRow& row, const TRect& rect) {
  TobCustomDBGrid* g = Grid();
  if (!g) return;
  TRect r = rect;
  if (g->ShowOptions.Contains(soHorzLines) && !Grouped && !IsSideHead()) r.Bottom -= g->GetLineWidth();
  const bool selected = IsCellShownSelected(row) && row.GetRowKind() != rkGroupRoot;
  TFont font;
  g->AssignZoomedFont(font, g->GetCellFont(&row, this));
  if (selected && !Grouped) font.SetColor(g->HighlightFontColor);
  canvas.SetFont(font);
  // On screen only the visible part of the grid: a scrolling row stays inside the data area, a
  // scrolling column inside the scrolling area. A printed page has its own geometry, which the
  // page's clip already holds: the screen's areas must not cut its cells.
  TRect visible = r;
  if (!g->RecordCellRects && !g->Printing && !g->Previewing) {
    if (row.IsScrollable()) {
      visible.Top = std::max(visible.Top, g->DataRect.Top);
      visible.Bottom = std::min(visible.Bottom, g->DataRect.Bottom);
    }
    if (IsScrollable() && g->ScrollRect.Right > g->ScrollRect.Left) {
      visible.Left = std::max(visible.Left, g->ScrollRect.Left);
      visible.Right = std::min(visible.Right, g->ScrollRect.Right);
    }
  }
  if (visible.Left >= visible.Right || visible.Top >= visible.Bottom) return;
  canvas.SaveDC();
  try {
    canvas.IntersectClipRect(visible);
    DrawVertGridLine(canvas, row, r);
    if (row.GetRowKind() != rkGroupRoot && &row != g->ColCaptions) {
      TColor back;
      if (Grouped)
        back = g->GetCellBackColor(&row, this);
      else if (selected)
        back = g->Selection ? g->Selection->SelectionColor : g->HighlightColor;  // follows the focus
      else if (g->IsSearchHit(&row, this))
        back = g->SearchColor;
      else
        back = g->GetCellBackColor(&row, this);
      canvas.Brush().SetColor(back);
      canvas.Brush().SetStyle(TBrushStyle::bsSolid);
      g->FillCellBackground(canvas, r);
    }
    PaintCellContent(canvas, row, r);
  } catch (...) {
    canvas.RestoreDC();
    throw;
  }
  canvas.RestoreDC();
}

void TobgCol::DrawVertGridLine(TCanvas& canvas, TobgRow& row, TRect& rect) {
  TobCustomDBGrid* g = Grid();
  if (!g) return;
  const int32_t lw = g->GetLineWidth();
  bool draw;
  if (Grouped) {
    // Black-and-white output shows only the last grouping level's line, in data rows.
    draw = (g->Printing || g->Exporting) && g->PrintOptions.Contains(poWhiteBackground) &&
           row.GetRowKind() == rkDataRow && GroupingLevel() == g->GroupCount - 1;
  } else {
    draw = g->ShowOptions.Contains(soVertLines);
  }
  if (!draw) return;
  canvas.Pen().SetColor(g->GridLineColor);
  canvas.Pen().SetWidth(lw);
  const int32_t x = rect.Right - 1 - (lw - 1) / 2;
  canvas.MoveTo(x, rect.Top);
  canvas.LineTo(x, rect.Bottom);
  canvas.Pen().SetWidth(1);
  rect.Right -= lw;
}

int32_t TobgCol::GroupingLevel() const {
  TobCustomDBGrid* g = Grid();
  if (!g || !Grouped) return -1;
  int32_t level = 0;
  for (TobgVerticalBar* b : g->Cols) {
    if (b == this) return level;
    if (b->IsGrouped()) ++level;
  }
  return -1;
}

TobTextFlags TobgCol::GetTextFlags(TobgRow& row) const {
  TobCustomDBGrid* g = Grid();
  if (IsSummaryKind(row.GetRowKind())) return MakeTextFlags(IsMultiLine(), false, false);
  const bool link = g && g->IsCellHyperlink(&row, const_cast<TobgCol*>(this));
  return MakeTextFlags(IsMultiLine(), link, true);
}

bool TobgCol::ShowsSummaryButton() const {
  TobCustomDBGrid* g = Grid();
  return g && g->ShowOptions.Contains(soSummaryMenus) && (GetAllowedTotalKinds() & ~(1u << obtkNone)) != 0;
}

TRect TobgCol::SummaryButtonRect(const TRect& content) const {
  TobCustomDBGrid* g = Grid();
  const int32_t size = std::min(content.Height(), g ? g->ZoomedButtonWidth : 13);
  const int32_t top = content.Top + (content.Height() - size) / 2;
  const int32_t left = Alignment == 0 ? content.Right - size : content.Left;
  return TRect{left, top, left + size, top + size};
}

void TobgCol::DrawSummaryButton(TCanvas& canvas, TobgRow& row, const TRect& area, TRect& rect) {
  TobCustomDBGrid* g = Grid();
  const bool output = g->Printing || g->Exporting;
  TRect button = SummaryButtonRect(area);
  // Inside the summary frame the button keeps its row's height.
  if (Alignment == 0)
    button = TRect{rect.Right - button.Width(), button.Top, rect.Right, button.Bottom};
  else
    button = TRect{rect.Left, button.Top, rect.Left + button.Width(), button.Bottom};
  // The text keeps clear of the button.
  if (Alignment == 0)
    rect.Right = button.Left - 1;
  else
    rect.Left = button.Right + 1;
  if (output && !g->PrintOptions.Contains(poButtons)) return;
  TobgSummary* summary = SummaryOf(row);
  const TobTotalKind kind = summary ? summary->GetColTotalInfo(*this).Kind : obtkNone;
  const bool hot = !output && !g->VertScrolling && !g->HorzScrolling && g->HotRow == &row && g->HotSideHead == this &&
                   HitTest(&row, g->MouseDownPoint) != 0;
  TRect image = TRect{button.Left + 1, button.Top + 1, button.Right - 1, button.Bottom - 1};
  if (kind != obtkNone || hot) {
    TRect frame;
    // The frame is as large as the square (13 pixels zoomed, less in a low row).
    const int32_t size = std::max(1, MulDiv(button.Width(), 100, std::max(1, g->GetZoom())));
    g->DrawButtonFrame(canvas, button.Left, frame, static_cast<TColor>(kDefaultColorMarker), hot ? 8 : 0, size,
                       button.Top);
    const int32_t pen = g->GetFramePenWidth();
    if (kind != obtkNone) image = TRect{frame.Left + pen, frame.Top + pen, frame.Right - pen, frame.Bottom - pen};
  }
  const size_t k = std::min<size_t>(kind, g->SummaryImages.size() - 1);
  const TCopyMode saved = canvas.CopyMode();
  const TBitmap& bmp = g->SummaryImages[k];
  // The image is centred at 100 % and fills the button otherwise.
  TRect at = image;
  if (g->GetZoom() == 100) {
    at.Left += std::max(0, (image.Width() - bmp.Width()) / 2);
    at.Top += std::max(0, (image.Height() - bmp.Height()) / 2);
  }
  g->DrawZoomedImage(canvas, at, bmp, SRCAND);
  canvas.SetCopyMode(saved);
}

namespace {
// Runs an owner-draw handler clipped to Clip; true when it asks for the default drawing too.
bool OwnerDraws(const TobCustomDBGrid::TCustomDrawCellEvent& handler, TobCustomDBGrid& g, TobgCol* col,
                TCanvas& canvas, const TRect& clip, const TRect& content, TobgRow& row) {
  bool defaultDraw = false;
  canvas.SaveDC();
  canvas.IntersectClipRect(clip);
  try {
    handler(g, col, defaultDraw, content, canvas, &row);
  } catch (...) {
    canvas.RestoreDC();
    throw;
  }
  canvas.RestoreDC();
  return defaultDraw;
}
}  // namespace

void TobgCol::PaintCellContent(TCanvas& canvas, TobgRow& row, const TRect& rect) {
  TobCustomDBGrid* g = Grid();
  if (!g) return;
  if (g->RecordCellRects) LastPaintRect = rect;
  TRect content = rect;
  if (!Grouped) g->ApplyTextPadding(rect, content);
  if (g->OnCustomDrawCell && !OwnerDraws(g->OnCustomDrawCell, *g, this, canvas, rect, content, row)) return;
  canvas.Pen().SetColor(g->GridLineColor);
  const int kind = row.GetRowKind();
  const int32_t lw = g->GetLineWidth();
  auto leftLine = [&] { g->DrawVertLine(canvas, rect.Left, rect.Bottom, rect.Top); };
  if (Grouped) {
    const int32_t level = GroupingLevel();
    switch (kind) {
      case rkGroupingPanel:
        g->PaintColumnCaption(canvas, *this, 0, rect, row);
        break;
      case rkGroup: {
        auto* grouper = row.AsGrouper();
        if (!grouper) break;
        auto* groupCol = grouper->GroupColumn;
        if (groupCol && groupCol->GroupingLevel() >= level) leftLine();
        if (groupCol == this) {
          const int32_t side = std::min(content.Width(), content.Height());
          const int32_t x = content.Left + (content.Width() - side) / 2, y = content.Top + (content.Height() - side) / 2;
          g->DrawExpandButton(canvas, TRect{x, y, x + side, y + side}, row.GetColor(), grouper->Expanded, this, &row);
        }
        break;
      }
      case rkDataRow:
        leftLine();
        break;
      case rkGroupSummary: {
        TobgSummary* s = SummaryOf(row);
        TobgGrouper* grouper = s ? s->Grouper() : nullptr;
        const int32_t groupLevel = grouper && grouper->GroupColumn ? grouper->GroupColumn->GroupingLevel() : -1;
        if (grouper && (grouper->GroupColumn == this || level >= groupLevel)) {
          // Only the group's last summary row closes it.
          if (grouper->Summaries.Count() > 0 && grouper->Summaries.Bar(grouper->Summaries.Count() - 1) == s) {
            canvas.Pen().SetWidth(lw);
            if (level == 0) {
              canvas.MoveTo(rect.Left, rect.Bottom - 1);
              canvas.LineTo(rect.Right, rect.Bottom - 1);
            } else {
              g->DrawHorzLine(canvas, rect.Left, rect.Bottom - 1, rect.Right);
            }
            canvas.Pen().SetWidth(1);
          }
        } else {
          leftLine();
        }
        break;
      }
      default:
        break;
    }
    return;
  }
  switch (kind) {
    case rkGroupRoot:
      g->PaintColumnCaption(canvas, *this, 0, rect, row);
      break;
    case rkDataRow:
    case rkCrossTabTotal:
      if (IsDataColumn() && g->OnCustomDrawDataCell) {
        bool defaultDraw = false;
        g->OnCustomDrawDataCell(*g, this, defaultDraw, content, canvas, &row);
        if (!defaultDraw) break;
      }
      DrawCellContent(canvas, row, content);
      break;
    case rkGroupSummary:
    case rkReportFooter: {
      if (g->ShowOptions.Contains(soSummaryMenus)) {
        const TRect area = content;
        if (g->ShowOptions.Contains(soSummaryBorder)) {
          TRect frame{content.Left + lw, content.Top + lw, content.Right - lw, content.Bottom - lw};
          Frame3D(canvas, frame, g->GridLineColor, g->GridLineColor, lw);
          content = frame;
        }
        if (ShowsSummaryButton()) DrawSummaryButton(canvas, row, area, content);
      }
      if (g->OnCustomDrawSummary && !OwnerDraws(g->OnCustomDrawSummary, *g, this, canvas, content, content, row))
        break;
      WideString text;
      g->GetCellWideText(&row, this, text);
      canvas.Brush().SetStyle(TBrushStyle::bsClear);
      DrawWideText(canvas, content, text, Alignment, 1, GetTextFlags(row));
      canvas.Brush().SetStyle(TBrushStyle::bsSolid);
      break;
    }
    default:
      break;
  }
}

bool TobgCol::HoldsWideText() const {
  // Wide-text fields and formulas would lose every character outside the ANSI code page if
  // drawn or measured through 8-bit text.
  return GetFieldKind() == 2 || GetDataType() == ftWideString;
}

void TobgCol::DrawCellContent(TCanvas& canvas, TobgRow& row, const TRect& rect) {
  TobCustomDBGrid* g = Grid();
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  const TobTextFlags flags = GetTextFlags(row);
  if (!UseWideText) {
    if (HoldsWideText()) {
      WideString w;
      g->GetCellWideText(&row, this, w);
      DrawWideText(canvas, rect, w, Alignment, 0, flags);
    } else {
      AnsiString s;
      g->GetCellText(&row, this, s);
      DrawTextInRect(canvas, rect, s, Alignment, 0, flags);
    }
  } else if (!IsCellEmpty(row)) {
    WideString w;
    GetCellWideText(row, w);
    DrawWideText(canvas, rect, w, Alignment, 0, flags);
  }
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
}

void TobgCol::PrintCell(TCanvas& canvas, int32_t& x, TobgRow& row, int32_t y, int32_t& width) {
  TobCustomDBGrid* g = Grid();
  width = GetSpanWidth(row);
  const int32_t height = InBandMode() ? Band->CellRect(*this, row).Height() : row.GetHeight();
  TRect r{x, y, IsNotRightAligned() ? x + width : x + GetWidth(), y + height};
  if (!IsNotRightAligned()) r.Left = r.Right - width;
  if (g->ShowOptions.Contains(soHorzLines) && !Grouped && !IsSideHead()) r.Bottom -= g->GetLineWidth();
  TFont font;
  g->AssignZoomedFont(font, g->GetCellFont(&row, this));
  canvas.SetFont(font);
  canvas.SaveDC();
  try {
    if (InBandMode()) r.Right = std::min(r.Right, x - BandLeft + Band->GetWidth());
    canvas.IntersectClipRect(r);
    DrawVertGridLine(canvas, row, r);
    canvas.Brush().SetColor(g->GetCellBackColor(&row, this));
    g->FillCellBackground(canvas, r);
    if (IsIncluded() || GetScrollKind() == skGrouped) PaintCellContent(canvas, row, r);
  } catch (...) {
    canvas.RestoreDC();
    throw;
  }
  canvas.RestoreDC();
  x += GetWidth();
}

int TobgCol::HitTest(TobgRow* row, TPoint point) {
  TobCustomDBGrid* g = Grid();
  if (!g || !row) return 0;
  const int kind = row->GetRowKind();
  const int32_t top = row->GetTop(), bottom = top + row->GetHeight();
  if (kind == rkGroupRoot || row == g->ColCaptions) {
    auto* caps = dynamic_cast<TobgColCap*>(row);
    const uint8_t strip = caps ? caps->StripMode : 0;
    if ((strip == 1 || strip == 2) && point.Y > bottom - 7 && point.Y <= bottom) return 1;
    const int32_t stripHeight = strip == 2 ? 7 : 0;
    if (ShowsFilterButton() && g->BehaviourOptions.Contains(boColFiltering) && !Grouped &&
        point.X > GetRight() - row->GetHeight() - g->ZoomedMarginRight && point.Y < bottom - stripHeight)
      return 1;
    if (HostsClearFiltersButton && strip == 2 && point.X > GetLeft() &&
        point.X < GetLeft() + g->ZoomedMarginRight + g->ClearFiltersImages[0].Width())
      return 1;
    return 0;
  }
  if (kind == rkGroup) {
    auto* grouper = row->AsGrouper();
    return grouper && grouper->GroupColumn == this ? 1 : 0;
  }
  if (IsSummaryKind(kind)) {
    if (Grouped || !g->ShowOptions.Contains(soSummaryMenus)) return 0;
    TRect content;
    g->ApplyTextPadding(TRect{GetLeft(), top, GetRight() - (g->ShowOptions.Contains(soVertLines) ? 1 : 0), bottom},
                        content);
    TRect b = SummaryButtonRect(content);
    if (g->ShowOptions.Contains(soSummaryBorder)) {
      const int32_t lw = 2 * g->GetLineWidth();
      b = Alignment == 0 ? TRect{content.Right - lw - b.Width(), b.Top, content.Right - lw, b.Bottom}
                         : TRect{content.Left + lw, b.Top, content.Left + lw + b.Width(), b.Bottom};
    }
    return point.X >= b.Left && point.X < b.Right && point.Y >= b.Top && point.Y < b.Bottom ? 1 : 0;
  }
  return 0;
}

TRect TobgCol::GetCellRect(TobgRow& row) const {
  if (InBandMode()) {
    TRect r = Band->CellRect(*this, row);
    r.Left = GetLeft();
    r.Right = GetRight();
    return r;
  }
  return TRect{GetLeft(), row.GetTop(), GetRight(), row.GetTop() + row.GetHeight()};
}

TRect TobgCol::GetCaptionRect(bool full) const {
  TobCustomDBGrid* g = Grid();
  if (!g || !g->ColCaptions || !g->ColCaptions->GetVisible())
    return TRect{GetLeft(), g ? g->DataRect.Top : 0, GetRight(), g ? g->DataRect.Top : 0};
  TobgRow& caps = *g->ColCaptions;
  auto* colCap = dynamic_cast<TobgColCap*>(&caps);
  const int32_t strip = colCap ? colCap->GetStripHeight() : 0;
  TRect r = GetCellRect(caps);
  if (full) return r;
  // The strip lies under the last line of the caption row.
  const bool lastLine = !InBandMode() || RowIndex + 1 >= Band->LineCount();
  if (lastLine) r.Bottom = std::max(r.Top, std::min(r.Bottom, caps.GetTop() + caps.GetHeight() - strip));
  return r;
}

int32_t TobgCol::MultiLineHeight(TobgRow& row, int32_t indent, bool forPrint) {
  TobCustomDBGrid* g = Grid();
  if (!g) return 0;
  TRect inner;
  g->ApplyTextPadding(TRect{0, 0, GetWidth(), row.GetHeight()}, inner);
  inner.Right -= indent + (g->ShowOptions.Contains(soVertLines) ? g->GetLineWidth() : 0);
  inner.Right = std::max(inner.Left + 1, inner.Right);
  const int32_t slot = forPrint ? 1 : 0;
  Measurer->SetFontOf(g->GetCellFont(&row, this), slot);
  WideString text;
  g->GetCellWideText(&row, this, text);
  return Measurer->TextHeightInRect(text, slot, inner, g->GetZoom());
}

int32_t TobgCol::GetCellContentHeight(TobgRow& row, bool forPrint) {
  TobCustomDBGrid* g = Grid();
  if (!g) return 0;
  if (IsMultiLine() && g->BehaviourOptions.Contains(boRowHeightAutoAdjust)) return MultiLineHeight(row, 0, forPrint);
  return g->GetCellTextHeight(&row, this, forPrint ? 1 : 0);
}

// ---- measuring ----

void TobgCol::MeasureText(const WideString& text, TobgRow& row, bool forPrint, int32_t& widest, int32_t& longest) {
  TobCustomDBGrid* g = Grid();
  const int32_t length = static_cast<int32_t>(text.size());
  if (g->OnMeasureCell) {
    if (length <= 0) return;
  } else if (longest >= 2 * length) {
    return;  // at most half as long as the longest seen: it cannot be the widest
  }
  longest = std::max(longest, length);
  int32_t w = g->MeasureCellTextWidth(&row, this, forPrint ? 1 : 0, text);
  if (g->OnMeasureCell) g->OnMeasureCell(*g, this, w, text, &row);
  widest = std::max(widest, w);
}

void TobgCol::MeasureCell(TobgRow& row, bool forPrint) {
  TobCustomDBGrid* g = Grid();
  if (!g) return;
  WideString text;
  if (UseWideText || HoldsWideText()) {
    g->GetCellWideText(&row, this, text);
  } else {
    AnsiString s;
    // One read of the storage where the column gives its text that way, else the separate calls.
    if (ReadCell(row, true, s).HasText)
      g->ApplyCellTextEvents(&row, this, s);
    else
      g->GetCellText(&row, this, s);
    // In code page 1252 a text keeps its length when widened, so a text too short to be the
    // widest is skipped here without building its wide copy.
    if (!g->OnMeasureCell && GetAnsiCodePage() == 1252 && LongestData >= 2 * static_cast<int32_t>(s.size())) return;
    text = AnsiToWide(s);
  }
  MeasureText(text, row, forPrint, WidestData, LongestData);
}

void TobgCol::MeasureRows(TobgRow& row, bool forPrint) {
  if (row.GetRowKind() == rkDataRow) {
    MeasureCell(row, forPrint);
    return;
  }
  if (TobgGrouper* grouper = row.AsGrouper())
    for (TobgRow* child : grouper->Children)
      if (child->GetVisible()) MeasureRows(*child, forPrint);
}

void TobgCol::MeasureTotals(TobgRow& row, int32_t& count, bool forPrint) {
  TobgGrouper* grouper = row.AsGrouper();
  if (!grouper) return;
  for (int32_t i = 0; i < grouper->Summaries.Count(); ++i) {
    TobgSummary* s = grouper->Summaries.Items(i);
    if (!s->GetVisible() || GetTotalInfo(i, grouper->GroupColumn).Kind == obtkNone) continue;
    MeasureText(s->CellSummaryText(*this), *s, forPrint, WidestTotal, LongestTotal);
    ++count;
  }
  // Totals live only under groups: a data row is passed over without asking whether it is shown.
  for (TobgRow* child : grouper->Children)
    if (child->AsGrouper() && child->GetVisible()) MeasureTotals(*child, count, forPrint);
}

int32_t TobgCol::CalcDataWidth(bool forPrint) {
  TobCustomDBGrid* g = Grid();
  if (!g) return std::max(WidestData, WidestTotal);
  if (!g->PreRendering) {
    if (DataWidthsInvalid) {
      if (g->GroupRoot && g->GroupRoot->AsGrouper()) {
        MeasureRows(*g->GroupRoot, forPrint);
      } else if (g->DataRows) {
        for (TobgRow* r : *g->DataRows)
          if (r->GetVisible()) MeasureCell(*r, forPrint);
      }
      DataWidthsInvalid = false;
    }
    if (TotalWidthsInvalid) {
      int32_t count = 0;
      if (g->GroupRoot) MeasureTotals(*g->GroupRoot, count, forPrint);
      if (count > 0) {
        if (g->ShowOptions.Contains(soSummaryBorder)) WidestTotal += 6;
        if (ShowsSummaryButton()) WidestTotal += 15;
      }
      TotalWidthsInvalid = false;
    }
  }
  if (CaptionWidth == 0) MeasureCaption();
  int32_t w = std::max({WidestData, WidestTotal, GetButtonsWidth() + CaptionWidth});
  // The columns of the same name in the other grids of a cluster share the widest content.
  if (g->SyncCluster && g->SyncUpdateCount == 0) {
    ++g->SyncUpdateCount;
    try {
      for (TobCustomDBGrid* other : g->SyncCluster->Members()) {
        if (other == g || other->SyncUpdateCount > 0) continue;
        auto* col = dynamic_cast<TobgCol*>(other->FindColByName(GetName()));
        if (!col) continue;
        ++other->SyncUpdateCount;
        try {
          w = std::max(w, col->CalcDataWidth(forPrint));
        } catch (...) {
          --other->SyncUpdateCount;
          throw;
        }
        --other->SyncUpdateCount;
      }
    } catch (...) {
      --g->SyncUpdateCount;
      throw;
    }
    --g->SyncUpdateCount;
  }
  return w;
}

int32_t TobgCol::GetMaxWidth() const {
  TobCustomDBGrid* g = Grid();
  int32_t w = 10000000;
  if (g) {
    const int32_t line = g->ShowOptions.Contains(soVertLines) ? 1 : 0;
    if (g->SizingMode == smBestFitGrid) {
      w = g->ClientWidth() - line;
      for (TobgVerticalBar* b : g->Cols)
        if (b != this && b->GetVisible()) w -= b->IsScrollable() ? b->GetMinWidth() : b->GetWidth();
    } else if (InBandMode()) {
      w = Band->GetMaxWidth() - line;
      for (int32_t i = 0; i < Band->Cols.Count(); ++i) {
        TobgCol* c = Band->GetCol(i);
        if (c != this && c->GetVisible()) w -= c->GetMinWidth();
      }
    }
  }
  return std::max(w, GetMinWidth());
}

bool TobgCol::NeedsRowHeights() const {
  TobCustomDBGrid* g = Grid();
  return g && GetVisible() && g->BehaviourOptions.Contains(boRowHeightAutoAdjust) &&
         (IsMultiLine() || static_cast<bool>(g->OnMeasureRow));
}

void TobgCol::AfterWidthChange() {
  TobCustomDBGrid* g = Grid();
  if (!g) return;
  if (g->State != gsNormal && g->State != gsIndexing && !g->GroupingChanging) return;
  // The following columns move up to the right edge of the one before them.
  auto rechain = [&] {
    if (InBandMode()) {
      Band->Relayout(false);
      g->PositionsDirty = true;
      return;
    }
    const int32_t at = g->Cols.IndexOf(this);
    if (at < 0) {
      g->WidthsDirty = true;
      g->UpdateLayout();
      return;
    }
    for (int32_t i = at + 1; i < g->Cols.Count(); ++i) {
      TobgVerticalBar* prev = g->Cols.Bar(i - 1);
      g->Cols.Bar(i)->Left = prev->GetVisible() ? prev->Left + prev->Width : prev->Left;
    }
    g->PositionsDirty = g->HorzLayoutDirty = g->LayoutPending = true;
  };
  switch (g->SizingMode) {
    case smNone:
      if (InBandMode()) {
        TGridUpdateBracket bracket(g);
        Band->FitWidthToColumns();
        Band->Relayout(false);
        g->PositionsDirty = true;
      } else {
        rechain();
      }
      break;
    case smAutoSize:
    case smBestFitColumn:
      rechain();
      break;
    default:
      if (g->HorzScrolling) {
        rechain();
      } else if (!g->VertScrolling) {
        // The neighbours absorb the change: the layout's fit over the client width.
        TGridUpdateBracket bracket(g);
        g->WidthsDirty = true;
        g->PositionsDirty = true;
      }
      break;
  }
}

// ---- TobgColumn -----------------------------------------------------------------------------

TobgColumn::TobgColumn(TobCustomDBGrid* grid, TFieldType fieldType, int32_t fieldIndex, TobDataStorage* storage)
    : TobgCol(grid), Storage(storage) {
  Sortable = true;
  Movable = Stretchable = Scrollable = true;
  SortByCol = this;
  DataWidthsInvalid = TotalWidthsInvalid = true;
  Width = GetMinWidth();
  InvalidateCaptionWidth();
  InvalidateTotalWidths();
  FieldIndex = fieldIndex;
  if (Storage) Storage->SetFieldType(fieldIndex, fieldType);
  const uint8_t type = GetDataType();
  Alignment = (type == ftString || type == ftWideString) ? (PrefersRightAlign() ? 1 : 0) : 1;
  Filter = std::make_unique<TobFilter>(this);
  Filter->OnChange = [this](TobFilter&) { FilterChanged(); };
  if (auto* reader = dynamic_cast<TDozoReader*>(Storage))
    if (const TDozoFieldDef* def = reader->GetFieldDef(fieldIndex)) MvDisplay.Mode = def->MvMode < 0 ? 255 : uint8_t(def->MvMode);
  if (Storage) Format.MvSeparator = Storage->GetMvSeparator(fieldIndex);
  SavedMvDisplay = MvDisplay;
}

TobgColumn::TobgColumn(TobCustomDBGrid* grid, TField* field, int32_t fieldIndex, TobDataStorage* storage)
    : TobgColumn(grid, field->DataType(), fieldIndex, storage) {
  Field = field;
  FieldName = field->FieldName;
  Caption = field->DisplayName();
  Alignment = field->Alignment;
  if (auto* f = dynamic_cast<TFloatField*>(field)) Format.Precision = f->Precision;
  if (dynamic_cast<TMemoField*>(field)) WordWrap = true;
}

TobgColumn* TobgColumn::CreateNamed(TobCustomDBGrid* grid, bool ownsStorage, const AnsiString& fieldName,
                                    TFieldType fieldType, int32_t fieldIndex, TobDataStorage* storage) {
  auto* c = new TobgColumn(grid, fieldType, fieldIndex, storage);
  c->OwnsStorage = ownsStorage;
  c->FieldName = fieldName;
  c->SetCaption(AnsiToWide(fieldName));
  return c;
}

TobgColumn::~TobgColumn() {
  // The drop-down calls back into this column: it goes first (the grid owns it otherwise).
  if (FilterDialog && Grid() && !Grid()->Destroying) delete FilterDialog;
  FilterDialog = nullptr;
  Filter.reset();
  if (OwnsStorage) delete Storage;
  if (Grid() && Grid()->SortColumn == this) Grid()->SortColumn = nullptr;
  if (Grid() && !Grid()->Destroying) Grid()->RemoveConditionFormatsOf(GetName());
  if (Grid())
    for (TobgVerticalBar* b : Grid()->Cols)
      if (auto* c = dynamic_cast<TobgColumn*>(b); c && c != this && c->SortByCol == this) c->SortByCol = c;
}

std::unique_ptr<TobObjectProperties> TobgColumn::CreateProperties() const {
  auto p = std::make_unique<TobColumnProperties>();
  FillClass(*p, "TobgColumn");
  FillColSnapshot(*this, *p);
  p->FieldType = static_cast<TFieldType>(GetDataType());
  p->FieldIndex = FieldIndex;
  p->Storage = Storage;
  p->FieldName = FieldName;
  p->SortOrder = SortOrder;
  return p;
}

TobgObjectFactory TobgColumn::Factory() const {
  const TFieldType type = static_cast<TFieldType>(GetDataType());
  const int32_t field = FieldIndex;
  TobDataStorage* storage = Storage;
  return [type, field, storage](TobCustomDBGrid* grid) { return std::make_unique<TobgColumn>(grid, type, field, storage); };
}

void TobgColumn::ApplyProperties(const TobObjectProperties& props) {
  TGridUpdateBracket u(Grid());
  if (const auto* p = dynamic_cast<const TobColumnProperties*>(&props)) FieldName = p->FieldName;
  TobgCol::ApplyProperties(props);
  if (const auto* p = dynamic_cast<const TobColumnProperties*>(&props)) SetSortOrder(p->SortOrder);
}

WideString TobgColumn::GetName() const { return AnsiToWide(MakeValidIdent(FieldName)); }

bool TobgColumn::GetVisible() const {
  if (!Visible) return false;
  if (InBandMode()) return Band->Visible;
  return true;
}

uint8_t TobgColumn::GetDataType() const { return Storage ? static_cast<uint8_t>(Storage->GetFieldType(FieldIndex)) : 0; }
uint8_t TobgColumn::GetTypeClass() const { return Storage ? Storage->GetDozoType(FieldIndex) : 0; }
uint8_t TobgColumn::GetFieldKind() const { return Storage ? Storage->GetFieldDisplayKind(FieldIndex) : 0; }

uint16_t TobgColumn::GetAllowedTotalKinds() const {
  return AllowedTotalKindsOfField(static_cast<TFieldType>(GetDataType()), GetFieldKind());
}

void TobgColumn::ColumnChanged() {
  if (IsFiltered()) ClearFilter();
  FormatChanged();
}

const TobLocality& TobgColumn::GridLocality() const {
  if (Grid() && Grid()->Locality) return *Grid()->Locality;
  static const TobLocality fallback;  // a grid without its own locality formats as the system does
  return fallback;
}

TobMvPosition TobgColumn::CellPosition(const IobgCellRow& row) const {
  TobMvPosition p = MvDisplay;
  if (p.Mode == 2 || p.Mode == 3) p = TobMvPosition{0, std::max(0, row.CellItemIndex())};
  return p;
}

// The cell protocol, by the row's kind.
void TobgColumn::GetCellText(TobgRow& row, AnsiString& s) const {
  const int kind = row.GetRowKind();
  const IobgCellRow* cells = CellRowOf(row);
  if (kind == rkGroup) {
    s = cells && cells->CellGroupColumn() == this ? WideToAnsi(cells->CellGroupCaption()) : AnsiString();
    return;
  }
  if (kind == rkDataRow && cells && Storage && cells->CellRecord() >= 0) {
    s = Storage->GetDisplayText(cells->CellRecord(), FieldIndex, Format, GridLocality(), CellPosition(*cells));
    return;
  }
  TobgCol::GetCellText(row, s);
}

void TobgColumn::GetCellWideText(TobgRow& row, WideString& w) const {
  const int kind = row.GetRowKind();
  const IobgCellRow* cells = CellRowOf(row);
  if (kind == rkGroup) {
    w = cells && cells->CellGroupColumn() == this ? cells->CellGroupCaption() : WideString();
    return;
  }
  if (kind == rkDataRow && cells && Storage && cells->CellRecord() >= 0) {
    w = Storage->GetDisplayWideText(cells->CellRecord(), FieldIndex, Format, GridLocality(), CellPosition(*cells));
    return;
  }
  if ((kind == rkGroupSummary || kind == rkReportFooter) && cells) {
    w = cells->CellSummaryText(*this);
    return;
  }
  TobgCol::GetCellWideText(row, w);
}

bool TobgColumn::IsCellEmpty(TobgRow& row) const {
  const IobgCellRow* cells = CellRowOf(row);
  if (row.GetRowKind() == rkDataRow && cells && Storage && cells->CellRecord() >= 0)
    return Storage->IsNull(cells->CellRecord(), FieldIndex);
  return TobgCol::IsCellEmpty(row);
}

TobgCol::TCellRead TobgColumn::ReadCell(TobgRow& row, bool wantText, AnsiString& text) const {
  const IobgCellRow* cells = CellRowOf(row);
  if (row.GetRowKind() != rkDataRow || !cells || !Storage || cells->CellRecord() < 0)
    return TobgCol::ReadCell(row, wantText, text);
  const bool ansi = wantText && !UseWideText;
  const TobDataStorage::TCellText read = Storage->ReadDisplayText(cells->CellRecord(), FieldIndex, Format,
                                                                  GridLocality(), CellPosition(*cells), ansi, text);
  TCellRead out;
  out.Empty = read.IsNull;
  out.FieldKind = read.DisplayKind;
  out.HasText = ansi && !read.IsNull && read.DisplayKind == 0;
  return out;
}

void TobgColumn::GetCellVariant(TobgRow& row, Variant& v) const {
  const int kind = row.GetRowKind();
  const IobgCellRow* cells = CellRowOf(row);
  v = Variant::Null();
  if (IsCaptionRowKind(kind)) {
    v = Variant(GetCaption());
  } else if (kind == rkGroup) {
    if (cells && cells->CellGroupColumn() == this) v = DozoVariantToVariant(cells->CellGroupValue());
  } else if ((kind == rkDataRow || kind == rkCrossTabTotal) && cells && Storage && cells->CellRecord() >= 0) {
    v = Storage->GetAsVariant(cells->CellRecord(), FieldIndex);
  } else if ((kind == rkGroupSummary || kind == rkReportFooter) && cells) {
    v = DozoVariantToVariant(cells->CellSummaryTotal(*this));
  }
}

void TobgColumn::GetCellValue(TobgRow& row, TDozoVariant& value) const {
  const int kind = row.GetRowKind();
  const IobgCellRow* cells = CellRowOf(row);
  if (kind == rkDataRow && cells && Storage && cells->CellRecord() >= 0) {
    Storage->GetValueInto(cells->CellRecord(), FieldIndex, CellPosition(*cells), value);  // the hot path
    return;
  }
  value = TDozoVariant{};
  if (IsCaptionRowKind(kind)) {
    value.IsNull = false;
    value.DataType = 8;
    value.AsWideString = GetCaption();
  } else if (kind == rkGroup) {
    if (cells && cells->CellGroupColumn() == this) value = cells->CellGroupValue();
  } else if ((kind == rkDataRow || kind == rkCrossTabTotal) && cells && Storage && cells->CellRecord() >= 0) {
    value = Storage->GetValue(cells->CellRecord(), FieldIndex, CellPosition(*cells));
  } else if ((kind == rkGroupSummary || kind == rkReportFooter) && cells) {
    value = cells->CellSummaryTotal(*this);
  }
}

void TobgColumn::GetRawText(TobgRow& row, AnsiString& s) const {
  const IobgCellRow* cells = CellRowOf(row);
  s = cells && cells->CellRecord() >= 0 ? Storage->GetAsString(cells->CellRecord(), FieldIndex) : AnsiString();
}

void TobgColumn::GetRecordRawText(int32_t record, AnsiString& s) const { s = Storage->GetAsString(record, FieldIndex); }

void TobgColumn::GetRecordText(int32_t record, WideString& w) const {
  w = Storage->GetDisplayWideText(record, FieldIndex, DefaultNumberFormatRec, GridLocality(), MvDisplay);
}

int32_t TobgColumn::GetValueCount(TobgRow& row) const {
  const IobgCellRow* cells = CellRowOf(row);
  return cells && cells->CellRecord() >= 0 ? Storage->GetValueCount(cells->CellRecord(), FieldIndex) : 0;
}

void TobgColumn::GetMvVariant(TobgRow& row, int32_t index, Variant& v) const {
  const IobgCellRow* cells = CellRowOf(row);
  if (!cells || cells->CellRecord() < 0 || index >= GetValueCount(row)) {
    v = Variant::Null();
    return;
  }
  v = Storage->GetItemAsVariant(cells->CellRecord(), FieldIndex, index);
}

int32_t TobgColumn::GetButtonsWidth() const {
  int32_t w = 0;
  if (ShowsFilterButton() && Grid() && Grid()->BehaviourOptions.Contains(boColFiltering)) w += 14;
  if (Grid() && Grid()->SortColumn == this && SortOrder != 0) w += 13;
  else if (Grouped && SortOrder != 0) w += 13;
  return w;
}

void TobgColumn::SetWordWrap(bool value) {
  if (value == IsMultiLine()) return;
  TGridUpdateBracket u(Grid());
  TobgCol::SetWordWrap(value);
  if (Grid()) Grid()->AutoSizeCol(*this);
}

void TobgColumn::SetMvSeparator(const AnsiString& s) {
  if (Storage) Storage->SetMvSeparator(FieldIndex, s);
  TobgCol::SetMvSeparator(s);
}

void TobgColumn::ResetPosition(int32_t listIndex, int32_t colIndex) {
  SortOrder = 0;
  TobgCol::ResetPosition(listIndex, colIndex);
}

// ---- sort order and sort by ----

void TobgColumn::SetSortOrder(uint8_t order) {
  TobCustomDBGrid* g = Grid();
  if (!g) {
    SortOrder = order;
    return;
  }
  const bool isSortColumn = g->SortColumn == this;
  if (!(order != 0 || (!Grouped && isSortColumn))) return;
  if (!(order != SortOrder || (!Grouped && !isSortColumn))) return;
  ReportProgress(this, SortOrderName(SortOrder) + u"->" + SortOrderName(order));
  if (g->CanRecordUndo()) g->AddUndoItem(std::make_unique<TUndoColumnSortOrder>(*this, order));
  g->ResetCalculations();  // running totals follow the order
  if (Grouped) {
    SortOrder = order;
    // The level is the column's rank among the grouped columns (the indicator and other
    // columns before them in the list are no level).
    int32_t level = 0;
    for (int32_t i = 0; i < g->Cols.Count() && g->Cols.Bar(i) != this; ++i)
      if (g->Cols.Bar(i)->IsGrouped()) ++level;
    g->RequestRebuild(level, obrrSortOrderChanged);
  } else {
    TGridUpdateBracket u(g);
    const bool arrowChanges = (SortOrder == 0) != (order == 0);
    if (arrowChanges && g->ColCaptions && g->ColCaptions->GetVisible()) g->WidthsDirty = true;
    SortOrder = order;
    // Room for the arrow, measured once the column is the sort column (or the arrow's width is
    // left out here and counted by the next width given, a redo among them). The sort step
    // stands for it: its undo puts the widths back.
    if (order != 0) g->SortColumn = this;
    {
      TGridUndoLock undoLock(*g);
      SetWidth(std::max(GetWidth(), GetMinWidth()));
    }
    if (order != 0) {
      g->RequestRebuild(g->GroupCount, obrrSortOrderChanged);
    } else if (g->SortColumn && g->SortColumn != this) {
      g->RequestRebuild(g->GroupCount, obrrSortOrderChanged);
    } else {
      g->SortColumn = nullptr;
      if (g->GroupCount > 0)
        g->RequestRebuild(g->GroupCount - 1, obrrSortOrderChanged);
      else
        g->RequestRebuild(0, obrrIndexingReset);
    }
  }
  g->SetModified();
}

bool TobgColumn::CanSortBy(uint8_t kind, const TobgCol* col) const {
  if (!col) return false;
  if (kind > 15) return false;
  if (kind == obtkRunningSum || kind == obtkRunningCount || kind == obtkRunningPercentOf) return false;
  if (!TotalKindInSet(col->GetAllowedTotalKinds(), kind)) return false;
  TobCustomDBGrid* g = Grid();
  if (!g || g->State == gsCreatingDefs) return true;
  return g->Cols.IndexOf(col) >= g->Cols.IndexOf(this);
}

void TobgColumn::SetSortBy(uint8_t kind, TobgCol* col) {
  if (!CanSortBy(kind, col)) throw EobGridException(u"Incorrect \"Sort by\" setting");
  TobCustomDBGrid* g = Grid();
  if (g && g->CanRecordUndo()) g->AddUndoItem(std::make_unique<TUndoSortByColumn>(*this, kind, col));
  if (kind == SortByKind && col == SortByCol) return;
  SortByKind = kind;
  SortByCol = col;
  if (g) {
    if (Grouped) {
      // The column's grouping level (its place in the column list is no level).
      g->RequestRebuild(std::max(0, GroupingLevel()), obrrSortByChanged);
    }
    g->SetModified();
  }
}

// ---- filters ----

bool TobgColumn::IsFiltered() const { return Filter && !Filter->IsEmpty(); }

void TobgColumn::ClearFilter() {
  if (IsFiltered()) Filter->Clear();
}

void TobgColumn::FilterChanged() {
  IsLinkFilter = false;  // view links are a feature of the views built on the grid
  if (Grid()) Grid()->ApplyFilter(this, *Filter);
}

TobFunctionPtr TobgColumn::CreateCellFunction(bool asText) {
  const TobCellFunctionMaker& maker = CellFunctionMaker();
  return maker ? maker(*this, asText) : nullptr;
}

TobFunctionPtr TobgColumn::CreateCondition(int32_t operatorIndex, bool caseSensitive, const WideString& text) {
  const uint8_t typeClass = GetTypeClass();
  if (IsDateFilterClass(typeClass)) {
    TobNearestNDaysRange range;
    if (TobNearestNDays::ParseText(text, range)) return TobNearestNDays::BuildFilter(CreateCellFunction(false), range);
    const int32_t code = DateGroupCodeOfName(text);
    if (code >= 0) {
      if (operatorIndex > 5) {
        Dialogs().MessageBox(DateGroupOperatorMessage(operatorIndex, text), u"", mb::OK);
        return nullptr;
      }
      return BuildDateGroupCondition(operatorIndex, code, CreateCellFunction(false));
    }
  }
  // The value: a drop-down value shown with this text, else the text read as the column's type.
  TDozoVariant value;
  bool found = false;
  if (!text.empty() && (GetFieldKind() != 0 || !Format.Format.empty())) {
    CollectFilterValues();
    for (const TDozoVariant& v : FilterValues) {
      if (GetFieldKind() == 2) {
        found = v.DataType == 8 && v.AsWideString == text;
      } else {
        found = SameText(DozoVariantToWideStr(v, u","), text) ||
                SameText(TobLocale(GridLocality()).FormatDozoValue(v, Format), text);
      }
      if (found) {
        value = v;
        break;
      }
    }
  }
  if (!found) {
    if (operatorIndex >= 2 && operatorIndex <= 5) {
      value.IsNull = false;
      value.DataType = 8;
      value.AsWideString = text;
    } else {
      // A multi-value cell is compared item by item: the text is one item. A multi-value
      // constant would have no item at the positions past the first.
      TobLocale(GridLocality()).ParseDozoValue(text, MvTypeToItemType(typeClass), value);
    }
  }
  auto constant = [&] { return std::make_unique<TobDozoConst>(value); };
  const bool typedTerm = IsDateFilterClass(typeClass);
  // Equality compares values: a shown text ("50.00") is not the number's own text ("50").
  switch (operatorIndex) {
    case 0:
      return std::make_unique<TobEqual>(CreateCellFunction(false), constant());
    case 1:
      return std::make_unique<TobNotEqual>(CreateCellFunction(false), constant());
    case 2:
      return std::make_unique<TobLike>(CreateCellFunction(!typedTerm), constant(), caseSensitive);
    case 3:
      return std::make_unique<TobNotLike>(CreateCellFunction(!typedTerm), constant(), caseSensitive);
    case 4:
      return std::make_unique<TobContains>(CreateCellFunction(!typedTerm), false, constant());
    case 5:
      return std::make_unique<TobNotContains>(CreateCellFunction(!typedTerm), false, constant());
    default: {
      if (operatorIndex < 0 || operatorIndex >= TobCustomFilter::OperatorCount) return nullptr;
      TobFunctionPtr f = TobCustomFilter::OperatorClass(operatorIndex).New();
      f->Args.Add(CreateCellFunction(false));
      if (operatorIndex < 10) f->Args.Add(constant());
      return f;
    }
  }
}

void TobgColumn::SetFilterFromText(const WideString& text) {
  if (IsDateFilterClass(GetTypeClass())) {
    TobNearestNDaysRange range;
    if (TobNearestNDays::ParseText(text, range)) {
      Filter->SetFunction(TobNearestNDays::BuildFilter(CreateCellFunction(false), range));
      return;
    }
  }
  TobFunctionPtr f = TobCustomFilter::BuildFilter(
      this, FilterOperator, false, text,
      [](void* data, void*, int32_t op, bool matchCase, const WideString& value) {
        return static_cast<TobgColumn*>(data)->CreateCondition(op, matchCase, value);
      },
      this, [](void* arg, int32_t, int32_t) { return static_cast<TobgColumn*>(arg)->CreateCellFunction(false); }, this);
  Filter->SetFunction(std::move(f));
}

WideString TobgColumn::GetFilterText() const {
  if (!IsFiltered()) return {};
  TobNearestNDaysRange range;
  if (IsDateFilterClass(GetTypeClass()) && TobNearestNDays::Recognize(Filter->Func.get(), range))
    return TobNearestNDays::GetCaption(range);
  return TobCustomFilter::GetValueText(
      Filter->Func.get(),
      [](void* data, const TDozoVariant& v) { return static_cast<const TobgColumn*>(data)->ValueToText(v); },
      const_cast<TobgColumn*>(this));
}

WideString TobgColumn::ValueToText(const TDozoVariant& value) const {
  const uint8_t kind = GetFieldKind();
  if (kind == 1 || kind == 2) return DozoVariantToWideStr(value, u",");
  TobLocale locale(GridLocality());
  if (value.DataType != GetTypeClass() && !Format.Format.empty()) {
    const WideString w = locale.FormatDozoValue(value, Format);
    if (w == Format.Format) return locale.FormatDozoValue(value, DefaultNumberFormatRec);
    return w;
  }
  return locale.FormatDozoValue(value, Format);
}

TobFilterDlg* TobgColumn::CreateFilterDialog() {
  TobCustomDBGrid* g = Grid();
  TobFilterDlg* d = IsDateFilterClass(GetTypeClass()) ? new TobDateFilterDlg(g) : new TobFilterDlg(g);
  if (auto* dd = dynamic_cast<TobDateFilterDlg*>(d))
    dd->OnNearestDays = [this](TobFilterDlg& dialog, int32_t direction) { NearestDaysChosen(dialog, direction); };
  TobFilterSpecialSet specials = d->Specials;
  const TobFilterSpecialSet blanks = (1u << fsBlank) | (1u << fsNotBlank);
  specials = OffersBlankEntries ? (specials | blanks) : (specials & ~blanks);
  d->Specials = specials & TobCustomDBGrid::AllowedFilterEntries();
  d->DataType = GetTypeClass();
  d->Values = FilterValues;
  d->TextValues = GetFieldKind() == 1 || GetFieldKind() == 2;
  d->DefaultOperator = FilterOperator;
  d->Operators = FilterOperators;
  d->CellFunctionFactory = [this](bool asText) { return CreateCellFunction(asText); };
  d->ConditionFactory = [this](int32_t op, bool cs, const WideString& text) { return CreateCondition(op, cs, text); };
  d->ValueToText = [this](const TDozoVariant& v) { return ValueToText(v); };
  d->OnCustomFilter = [this](TobFilterDlg&) {
    if (Grid()) Grid()->PostMessage(WM_USER + 2, 0, reinterpret_cast<intptr_t>(this));
  };
  d->OnApply = [this](TobFilterDlg& dialog) { ApplyFromDialog(dialog); };
  d->TopNApplied = TopNApplied;
  d->SetFilterFunction(Filter->Func.get());
  if (g) d->GridFontName = g->Font().Name();
  return d;
}

void TobgColumn::ShowFilterDropDown() {
  TobCustomDBGrid* g = Grid();
  if (!g) return;
  CollectFilterValues();
  if (!FilterDialog) {
    FilterDialog = CreateFilterDialog();
    TranslateComponent(FilterDialog);
  } else {
    FilterDialog->Values = FilterValues;
    FilterDialog->SetFilterFunction(Filter->Func.get());
    FilterDialog->TopNApplied = TopNApplied;
  }
  FilterDialog->Rebuild();
  FilterDialog->SetTitle(Translate(this, GetCaption()));
  // The caption cell of the column (on its band line) in client coordinates.
  TRect r{GetLeft(), g->ColCaptions ? g->ColCaptions->GetTop() : 0, GetLeft() + GetWidth(),
          g->ColCaptions ? g->ColCaptions->GetTop() + g->ColCaptions->GetHeight() : 0};
  if (InBandMode() && g->ColCaptions) r = Band->CellRect(*this, *g->ColCaptions);
  const int32_t clientWidth = g->ClientWidth();
  if (r.Left >= 0 && r.Right < clientWidth && FilterDialog->Width() < r.Width()) FilterDialog->SetWidth(r.Width());
  const int32_t strip = FilterStripHeight ? FilterStripHeight() : 0;
  TPoint p{std::max(0, std::min(r.Right, clientWidth) - FilterDialog->Width()), r.Bottom - strip};
  p = g->ClientToScreen(p);
  FilterDialog->ShowAt(p, false);
}

void TobgColumn::ApplyFromDialog(TobFilterDlg& dialog) {
  Filter->SetFunction(dialog.TakeBuiltFunction());
  TobCustomDBGrid* g = Grid();
  if (!g) return;
  if (dialog.SpecialChosen(fsTopN)) {
    if (g->OnTopN) {
      TGridUpdateBracket u(g);
      g->OnTopN(*g, this);
    }
    g->SetModified();
  }
}

void TobgColumn::NearestDaysChosen(TobFilterDlg& dialog, int32_t direction) {
  TobNearestNDaysRange range;
  int32_t n = IsFiltered() && TobNearestNDays::Recognize(Filter->Func.get(), range) ? range.Days : 7;
  const WideString caption = Translate(this, GetCaption());
  const WideString prompt = Translate(this, direction == 0 ? WideString(u"Last N days") : WideString(u"Next N days"));
  WideString text = AnsiToWide(IntToStr(n));
  for (;;) {
    if (!Dialogs().InputQuery(caption, prompt, text, false)) return;
    const std::string a = WideToAnsi(Trim(text));
    int32_t v = 0;
    const auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), v);
    if (!a.empty() && ec == std::errc() && end == a.data() + a.size()) {
      n = v;
      break;
    }
    Dialogs().MessageBox(u"'" + text + u"' is not a valid integer value", u"", mb::OK);
  }
  if (n <= 0) return;
  TobFunctionPtr term = CreateCellFunction(false);
  if (!term) return;
  Filter->SetFunction(TobNearestNDays::BuildFilter(std::move(term), TobNearestNDays::MakeRange(n, direction == 1)));
}

// ---- copying ----

void TobgColumn::CopyAppearanceTo(TobgColumn& target) const {
  target.Caption = Caption;
  target.Width = Width;
  if (!DefaultColor) {
    target.Color = Color;
    target.DefaultColor = false;
  }
  if (!UsesDefaultFont) target.SetFont(GetFont());
  target.UseWideText = UseWideText;
  target.SortOrder = SortOrder;
  target.FieldName = FieldName;
  target.Field = Field;
  target.RowIndex = RowIndex;
  target.ColIndex = ColIndex;
  CopyFormatsTo(target);
}

void TobgColumn::CopyFormatsTo(TobgColumn& target) const {
  target.Alignment = Alignment;
  target.Format = Format;
  target.HideSummaryZeroes = HideSummaryZeroes;
  for (uint8_t k = 0; k < 13; ++k) target.TotalFormats[k] = TotalFormats[k];
  target.WordWrap = IsMultiLine();
  if (!DataWidthsInvalid && GetFont().Name() == target.GetFont().Name() && GetFont().Size() == target.GetFont().Size() &&
      GetFont().Style() == target.GetFont().Style()) {
    target.DataWidthsInvalid = false;
    target.WidestData = WidestData;
  } else {
    target.DataWidthsInvalid = true;
  }
}

bool TobgColumn::IsReferenced() const {
  if (!Grid()) return false;
  for (TobgVerticalBar* b : Grid()->Cols)
    if (auto* c = dynamic_cast<const TobgColumn*>(b); c && c != this && c->SortByCol == this) return true;
  return false;
}

TobgColumn* TobgColumn::Clone(TobCustomDBGrid* grid, TobDataStorage* storage, int32_t fieldIndex) const {
  TobgColumn* c = CreateNamed(grid, false, FieldName, static_cast<TFieldType>(GetDataType()), fieldIndex, storage);
  CopyAppearanceTo(*c);
  return c;
}

// ---- TobgSideHead ---------------------------------------------------------------------------

TobgSideHead::TobgSideHead(TobCustomDBGrid* grid) : TobgCol(grid) {
  Focusable = false;
  if (grid) {
    Left = grid->ContentRect0.Left;
    Visible = grid->ShowOptions.Contains(soIndicator);
    if (!grid->Indicator) grid->Indicator = this;
  }
}

void TobgSideHead::PaintOwnCell(TCanvas& canvas, TobgRow& row, const TRect& rect) {
  if (!Grid()) return;
  canvas.Pen().SetColor(Grid()->BandLineColor);
  canvas.MoveTo(rect.Left - 1, rect.Bottom - 1);
  canvas.LineTo(rect.Right, rect.Bottom - 1);
}

}  // namespace dozo
