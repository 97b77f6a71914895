#include "OB_UNDOColumns.h"

#include "OB_Grid.h"
#include "OB_GridBands.h"
#include "OB_Total.h"
#include "qelDictionary.h"

namespace dozo {

namespace {

TobgCol* ColByName(TobCustomDBGrid* grid, const WideString& name) {
  if (!grid || name.empty()) return nullptr;
  for (TobgVerticalBar* b : grid->Cols)
    if (b && b->GetName() == name) return dynamic_cast<TobgCol*>(b);
  return nullptr;
}

TobgListBand* BandByName(TobCustomDBGrid* grid, const WideString& name) {
  if (!grid || name.empty()) return nullptr;
  for (TobgVerticalBar* b : grid->Bands)
    if (b && b->GetName() == name) return dynamic_cast<TobgListBand*>(b);
  return nullptr;
}

WideString CaptionOf(const TobgCol& col) { return col.GetCaption(); }

WideString KindCaption(uint8_t kind, const TobgCol& col) {
  return TotalKindCaption(static_cast<TobTotalKind>(kind), static_cast<TFieldType>(col.GetDataType()));
}

WideString Tr(const char16_t* text) { return Translate(nullptr, text); }

}  // namespace

TUndoColOperation::TUndoColOperation(TobgCol& col) : TobgUndoItem(col.Grid()), ColName(col.GetName()) {}
TobgCol* TUndoColOperation::FindCol() const { return ColByName(Grid(), ColName); }
TobgColumn* TUndoColOperation::FindColumn() const { return dynamic_cast<TobgColumn*>(FindCol()); }

TUndoColFormat::TUndoColFormat(TobgCol& col, const TobFormatRec& format)
    : TUndoColOperation(col), OldFormat(col.Format), NewFormat(format) {
  SetCaption(CaptionOf(col) + u" Format");
}
void TUndoColFormat::Undo() {
  if (TobgCol* c = FindCol()) c->SetFormat(OldFormat);
}
void TUndoColFormat::Redo() {
  if (TobgCol* c = FindCol()) c->SetFormat(NewFormat);
}

TUndoColSummaryFormat::TUndoColSummaryFormat(TobgCol& col, const TobFormatRec& format, uint8_t kind)
    : TUndoColOperation(col), Kind(kind), OldFormat(col.GetTotalFormat(kind)), NewFormat(format) {
  if (kind != obtkNone)
    SetCaption(u"Format " + KindCaption(kind, col) + u"(" + CaptionOf(col) + u")");
  else
    SetCaption(u"Format Summary Of " + CaptionOf(col));
}
void TUndoColSummaryFormat::Undo() {
  if (TobgCol* c = FindCol()) c->SetTotalFormat(Kind, OldFormat);
}
void TUndoColSummaryFormat::Redo() {
  if (TobgCol* c = FindCol()) c->SetTotalFormat(Kind, NewFormat);
}

TUndoColTotalInfo::TUndoColTotalInfo(TobgCol& col, const TobTotalRequest& request, const TobgCol* groupCol,
                                     int32_t summaryIndex)
    : TUndoColOperation(col),
      SummaryIndex(summaryIndex),
      GroupColName(groupCol ? groupCol->GetName() : WideString()),
      OldRequest(col.GetTotalInfo(summaryIndex, groupCol)),
      NewRequest(request) {
  if (OldRequest.Kind == obtkTotalCount) OldRequest.Kind = obtkCount;  // what the node holds
  if (request.Kind != obtkNone)
    SetCaption(KindCaption(request.Kind, col) + u"(" + CaptionOf(col) + u")");
  else if (OldRequest.Kind != obtkNone)
    SetCaption(u"Clear " + KindCaption(OldRequest.Kind, col) + u"(" + CaptionOf(col) + u")");
  else
    SetCaption(u"Clear Summary Of " + CaptionOf(col));
}
void TUndoColTotalInfo::Apply(const TobTotalRequest& request) {
  TobgCol* c = FindCol();
  if (!c) return;
  const TobgCol* group = GroupColName.empty() ? nullptr : ColByName(Grid(), GroupColName);
  if (!GroupColName.empty() && !group) return;
  c->SetTotalInfo(SummaryIndex, group, request);
}
void TUndoColTotalInfo::Undo() { Apply(OldRequest); }
void TUndoColTotalInfo::Redo() { Apply(NewRequest); }

TUndoColHideSummaryZeroes::TUndoColHideSummaryZeroes(TobgCol& col, bool value)
    : TUndoColOperation(col), OldValue(col.HideSummaryZeroes), NewValue(value) {
  SetCaption(CaptionOf(col) + (value ? u" Hide Summary Zeroes" : u" Show Summary Zeroes"));
}
void TUndoColHideSummaryZeroes::Undo() {
  if (TobgCol* c = FindCol()) c->SetHideSummaryZeroes(OldValue);
}
void TUndoColHideSummaryZeroes::Redo() {
  if (TobgCol* c = FindCol()) c->SetHideSummaryZeroes(NewValue);
}

TUndoColWordWrap::TUndoColWordWrap(TobgCol& col, bool value)
    : TUndoColOperation(col), OldValue(col.IsMultiLine()), NewValue(value) {
  SetCaption(CaptionOf(col) + u"Wrap Text");
}
void TUndoColWordWrap::Undo() {
  if (TobgCol* c = FindCol()) c->SetWordWrap(OldValue);
}
void TUndoColWordWrap::Redo() {
  if (TobgCol* c = FindCol()) c->SetWordWrap(NewValue);
}

TUndoColMvSeparator::TUndoColMvSeparator(TobgCol& col, const AnsiString& s)
    : TUndoColOperation(col), OldValue(col.GetMvSeparator()), NewValue(s) {
  SetCaption(CaptionOf(col) + u" Separator");
}
void TUndoColMvSeparator::Undo() {
  if (TobgCol* c = FindCol()) c->SetMvSeparator(OldValue);
}
void TUndoColMvSeparator::Redo() {
  if (TobgCol* c = FindCol()) c->SetMvSeparator(NewValue);
}

TUndoColPosition::TUndoColPosition(TobgCol& col, int32_t rowIndex, int32_t colIndex, TobgListBand* band)
    : TUndoColOperation(col),
      OldBand(col.Band ? col.Band->GetName() : WideString()),
      NewBand(band ? band->GetName() : WideString()),
      OldRow(col.RowIndex),
      OldCol(col.ColIndex),
      NewRow(rowIndex),
      NewCol(colIndex) {
  SetCaption(CaptionOf(col) + u" Position");
  if (col.Grid()) OldWidths.Take(*col.Grid());
}
void TUndoColPosition::Apply(const WideString& band, int32_t row, int32_t colIndex, bool redo) {
  TobgCol* c = FindCol();
  if (!c) return;
  TobCustomDBGrid* g = Grid();
  TGridUpdateBracket bracket(g);
  if (redo) {
    // The move again as the band made it: the place counted with the column still on its line.
    if (TobgListBand* b = BandByName(g, band)) {
      c->ColIndex = colIndex;
      c->RowIndex = row;
      b->AddColumn(c);
      g->WidthsDirty = true;
    }
    return;
  }
  if (c->Band) c->Band->RemoveColumn(c);
  c->SetColIndex(colIndex);
  c->SetRowIndex(row);
  if (TobgListBand* b = BandByName(g, band)) b->AddColumn(c);
}
void TUndoColPosition::Undo() {
  TGridUpdateBracket bracket(Grid());
  Apply(OldBand, OldRow, OldCol, false);
  if (!OldWidths.Cols.empty()) OldWidths.Restore(*Grid());
}
void TUndoColPosition::Redo() { Apply(NewBand, NewRow, NewCol, true); }

TUndoColumnSortOrder::TUndoColumnSortOrder(TobgColumn& column, uint8_t order)
    : TUndoColOperation(column), NewOrder(order), OwnOrder(column.SortOrder) {
  if (column.Grouped) {
    PrevName = column.GetName();
    PrevOrder = column.SortOrder;
  } else if (column.Grid() && column.Grid()->SortColumn) {
    PrevName = column.Grid()->SortColumn->GetName();
    PrevOrder = column.Grid()->SortColumn->SortOrder;
  }
  WideString caption = CaptionOf(column) + u" Sort Order";
  if (order == 1) caption += u" " + Tr(u"Descending");
  if (order == 2) caption += u" " + Tr(u"Ascending");
  SetCaption(caption);
  if (!column.Grouped) OldWidths.Take(column);
}
void TUndoColumnSortOrder::Undo() {
  TobgColumn* own = FindColumn();
  TGridUpdateBracket bracket(Grid());
  if (PrevName.empty()) {
    if (own) own->SetSortOrder(0);
  } else {
    auto* prev = dynamic_cast<TobgColumn*>(ColByName(Grid(), PrevName));
    // The column sorted by the step gives its order back too, or its arrow and the order stay.
    if (own && own != prev) own->SetSortOrder(OwnOrder);
    if (prev) prev->SetSortOrder(PrevOrder);
  }
  if (own && !own->Grouped && !OldWidths.ColName.empty()) OldWidths.Restore(*Grid());
}
void TUndoColumnSortOrder::Redo() {
  if (TobgColumn* c = FindColumn()) c->SetSortOrder(NewOrder);
}

TUndoSortByColumn::TUndoSortByColumn(TobgColumn& column, uint8_t kind, const TobgCol* sortByCol)
    : TUndoColOperation(column),
      OldKind(column.SortByKind),
      NewKind(kind),
      OldCol(column.SortByCol ? column.SortByCol->GetName() : WideString()),
      NewCol(sortByCol ? sortByCol->GetName() : WideString()) {
  WideString caption = CaptionOf(column) + u" Sort By";
  if (kind != obtkNone && sortByCol) caption += u" " + KindCaption(kind, *sortByCol) + u"(" + CaptionOf(*sortByCol) + u")";
  SetCaption(caption);
}
void TUndoSortByColumn::Apply(uint8_t kind, const WideString& col) {
  TobgColumn* c = FindColumn();
  if (!c) return;
  TobgCol* by = ColByName(Grid(), col);
  if (!by) by = c;
  if (c->CanSortBy(kind, by)) c->SetSortBy(kind, by);
}
void TUndoSortByColumn::Undo() { Apply(OldKind, OldCol); }
void TUndoSortByColumn::Redo() { Apply(NewKind, NewCol); }

}  // namespace dozo
