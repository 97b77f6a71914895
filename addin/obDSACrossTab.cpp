#include "obDSACrossTab.h"

#include "OB_CrossTabBars.h"

namespace dozo {

DOZO_CLASS_IMPL(TobgDSAWrapperCrossTab) {}
DOZO_CLASS_IMPL(TDSACrossTabSheet) {}

namespace {
constexpr TColor kFirstHead = 0xFFDBBF, kOtherSideHead = 0xD9C7B2, kOtherHeading = 0xDBCDBE, kLastRow = 0xB48753;
}  // namespace

TDSA_obCrossTabGrid::TDSA_obCrossTabGrid(TComponent* owner) : TobCrossTabGrid(owner) {
  TGridUpdateBracket bracket(*this);
  SetGridLineColor(0x808080);
  SetSizingMode(smBestFitColumn);
  TobBehaviourOptions b = BehaviourOptions;
  b.Exclude(boShowAllFilterValues);
  SetBehaviourOptions(b);
  SetAlternateColor(clWhite);
  SetFixedColor(kFirstHead);
}

void TDSA_obCrossTabGrid::ApplyHeadColors() {
  LockUndo();
  for (int32_t i = 0; i < SideHeads.Count(); ++i) SideHeads.Bar(i)->Color = i == 0 ? kFirstHead : kOtherSideHead;
  for (int32_t i = 0; i < Headings.Count(); ++i) Headings.Bar(i)->Color = i == 0 ? kFirstHead : kOtherHeading;
  if (GrandTotalColumn) GrandTotalColumn->Color = kFirstHead;
  if (GrandTotalRow) GrandTotalRow->Color = kLastRow;
  UnlockUndo();
}

void TDSA_obCrossTabGrid::PaintContent() {
  ApplyHeadColors();
  TobCrossTabGrid::PaintContent();
}

TColor TDSA_obCrossTabGrid::GetCellBackColor(TobgRow* row, TobgCol* col) {
  if (row && row == GrandTotalRow.get() && col && !dynamic_cast<TctSideHead*>(col)) {
    const TColor own = GetCellOwnColor(row, col);
    return own != static_cast<TColor>(kDefaultColorMarker) ? own : kLastRow;
  }
  return TobCrossTabGrid::GetCellBackColor(row, col);
}

TobCustomDBGrid* TobgDSAWrapperCrossTab::GridClass() { return CreateGrid<TDSA_obCrossTabGrid>(this); }

}  // namespace dozo
