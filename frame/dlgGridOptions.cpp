#include "dlgGridOptions.h"

#include "OBDBGrid.h"
#include "OB_UNDO.h"
#include "OB_Wrapper.h"
#include "UiDialogs.h"
#include "UiStdCtrls.h"
#include "qelDictionary.h"

namespace dozo {
namespace {

WideString DlgText(const WideString& t) { return TranslateText("TdlgGridOptions", t); }

TUndoGridSettings::TColors ColorsOf(const TdlgGridOptions& d) {
  TUndoGridSettings::TColors c;
  c.GridLine = d.ColorAt(TdlgGridOptions::kGridLine);
  c.BandLine = d.ColorAt(TdlgGridOptions::kBandLine);
  c.Alternate = d.ColorAt(TdlgGridOptions::kAlternate);
  c.Background = d.ColorAt(TdlgGridOptions::kBackground);
  c.GroupingPanel = d.ColorAt(TdlgGridOptions::kGroupingPanel);
  return c;
}

bool Same(const TUndoGridSettings::TColors& a, const TUndoGridSettings::TColors& b) {
  return a.GridLine == b.GridLine && a.BandLine == b.BandLine && a.Alternate == b.Alternate &&
         a.Background == b.Background && a.GroupingPanel == b.GroupingPanel;
}

}  // namespace

DOZO_CLASS_IMPL(TdlgGridOptions) {}

TdlgGridOptions::TdlgGridOptions(TComponent* owner) : TobDialog(owner) {
  SetTitle(DlgText(u"Grid Settings"));
  SetBounds(0, 0, 320, 220);
  static constexpr const char16_t* kCaptions[kColorCount] = {u"Grid lines", u"Band lines", u"Alternate rows",
                                                             u"Background", u"Grouping panel"};
  for (int i = 0; i < kColorCount; ++i) {
    auto* label = new TLabel(this);
    label->SetParent(pnlClient);
    label->SetText(DlgText(kCaptions[i]));
    label->SetBounds(10, 12 + 26 * i, 120, 17);
    Swatches[size_t(i)] = new TPanel(this);
    Swatches[size_t(i)]->SetParent(pnlClient);
    Swatches[size_t(i)]->SetBounds(140, 10 + 26 * i, 40, 20);
    Buttons[size_t(i)] = new TButton(this);
    Buttons[size_t(i)]->SetParent(pnlClient);
    Buttons[size_t(i)]->SetText(u"...");
    Buttons[size_t(i)]->SetBounds(190, 10 + 26 * i, 30, 20);
    Buttons[size_t(i)]->OnClick = [this, i](TObject*) { ChooseColor(i); };
  }
}

TColor TdlgGridOptions::ColorAt(int index) const { return Swatches.at(size_t(index))->Color(); }
void TdlgGridOptions::SetColorAt(int index, TColor color) { Swatches.at(size_t(index))->SetColor(color); }

void TdlgGridOptions::ChooseColor(int index) {
  TColorDialog dialog(this);
  dialog.Color = ColorAt(index);
  if (dialog.Execute()) SetColorAt(index, dialog.Color);
}

bool TdlgGridOptions::Execute(TobgWrapper& wrapper, TCustomDoc&, const TFont&) {
  if (!wrapper.Grid) return false;
  TobCustomDBGrid& grid = *wrapper.Grid;
  const TUndoGridSettings::TColors old = TUndoGridSettings::Current(grid);
  SetColorAt(kGridLine, old.GridLine);
  SetColorAt(kBandLine, old.BandLine);
  SetColorAt(kAlternate, old.Alternate);
  SetColorAt(kBackground, old.Background);
  SetColorAt(kGroupingPanel, old.GroupingPanel);
  // Only a data grid has a grouping panel.
  const bool panel = dynamic_cast<TobDBGrid*>(&grid) != nullptr;
  Swatches[kGroupingPanel]->SetEnabled(panel);
  Buttons[kGroupingPanel]->SetEnabled(panel);
  bool ok = false;
  if (ShowDialog) {
    ok = ShowDialog(*this);
  } else {
    TPoint pos{kDefaultDialogPos, kDefaultDialogPos};
    ok = ShowAt(pos, true);
  }
  if (!ok) return false;
  const TUndoGridSettings::TColors now = ColorsOf(*this);
  if (Same(now, old)) return true;
  // One step: the compound records the old colours and puts them back on undo.
  if (grid.CanRecordUndo()) grid.AddUndoItem(std::make_unique<TUndoGridSettings>(grid, now));
  TGridUndoLock lock(grid);
  TUndoGridSettings::Apply(grid, now);
  return true;
}

}  // namespace dozo
